// Readers of many records: USITT ASCII cues, show-file cues, the parts of
// one cue and a colour library, each read with 10k, 50k and 100k records.
// Besides the wall time, "us_per_record" gives the time per record: it stays
// about flat as the count grows when a reader takes linear (or n log n) time.
#include "ThousandCueShow.h"

#include "cues/QZCueListParser.h"
#include "foundation/CTXMLObject.h"
#include "patch/QZColorEntry.h"
#include "patch/QZColorLibrary.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>

using namespace tessaline;

namespace {

constexpr qint64 kChannels = 8;

// Runs read once per iteration on fresh state made untimed by make; reports
// the time per record of the timed part.
void timeReads(benchmark::State &state, const std::function<std::function<void()>()> &make)
{
    const auto records = double(state.range(0));
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::function<void()> read = make();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        read();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["us_per_record"] = seconds * 1e6 / (records * double(state.iterations()));
}

QString asciiCues(int count)
{
    QString text;
    for (int i = 1; i <= count; ++i)
        text += QStringLiteral("Cue %1\nUp 5\nDown 5\nChan 1@%2 2@H80\n\n").arg(i).arg(i % 100);
    return text + QStringLiteral("ENDDATA\n");
}

// USITT ASCII text read into a fresh show each time.
void readAsciiText(benchmark::State &state, const QString &text)
{
    std::unique_ptr<ThousandCueShow> show;
    timeReads(state, [&] {
        show = std::make_unique<ThousandCueShow>(kChannels);
        return [&] {
            QZCueListParser parser(show->doc.cues(), show->setup, false, nullptr);
            parser.setHighestChannel(kChannels);
            benchmark::DoNotOptimize(parser.processString(text));
        };
    });
}

void BM_ReadAsciiCues(benchmark::State &state)
{
    readAsciiText(state, asciiCues(int(state.range(0))));
}

QByteArray showFileCues(int count)
{
    ThousandCueShow show(kChannels);
    for (int i = 1; i <= count; ++i)
        show.doc.cues()
            ->cueForCueNumberCreateChannelsSetup(float(i), true, show.setup.get())
            ->setChannelSubindexLevel(1, 0, float(i % 100));
    return show.doc.cues()->xmlObject()->nsdataWithDocType(QString());
}

void BM_ReadShowFileCues(benchmark::State &state)
{
    const QByteArray bytes = showFileCues(int(state.range(0)));
    std::unique_ptr<ThousandCueShow> show;
    timeReads(state, [&] {
        show = std::make_unique<ThousandCueShow>(kChannels);
        return [&] {
            const auto root = CTXMLObject::rootWithData(bytes);
            auto list = QZCueList::cueListWithXMLObjectChannelsOwner(*root, show->setup.get(), &show->doc);
            benchmark::DoNotOptimize(list->count());
        };
    });
}

QString partsOfOneCue(int count)
{
    QString text = QStringLiteral("Cue 1\nUp 5\nDown 5\n");
    for (int p = 2; p <= count + 1; ++p)
        text += QStringLiteral("Part %1\nUp 3\nChan %2@50\n").arg(p).arg(1 + p % kChannels);
    return text + QStringLiteral("ENDDATA\n");
}

void BM_ReadPartsOfOneCue(benchmark::State &state)
{
    readAsciiText(state, partsOfOneCue(int(state.range(0))));
}

QByteArray colourLibrary(int count)
{
    auto library = QZColorLibrary::library();
    for (int i = 0; i < count; ++i) {
        auto entry = QZColorEntry::colorEntry();
        entry->setName(QStringLiteral("C%1").arg(i));
        entry->setFullName(QStringLiteral("Colour %1").arg(i));
        library->insertEntryAtIndex(entry, -1);
    }
    return library->xmlObject()->nsdataWithDocType(QString());
}

void BM_ReadColourLibrary(benchmark::State &state)
{
    const QByteArray bytes = colourLibrary(int(state.range(0)));
    timeReads(state, [&] {
        return [&] { benchmark::DoNotOptimize(QZColorLibrary::libraryWithXMLData(bytes)); };
    });
}

void records(benchmark::internal::Benchmark *b)
{
    b->ArgName("records")->Arg(10000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_ReadAsciiCues)->Apply(records);
BENCHMARK(BM_ReadShowFileCues)->Apply(records);
BENCHMARK(BM_ReadPartsOfOneCue)->Apply(records);
BENCHMARK(BM_ReadColourLibrary)->Apply(records);

} // namespace

BENCHMARK_MAIN();
