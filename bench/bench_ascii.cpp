// USITT ASCII cue text of a large show: 1,000 cues over a full 2,048-channel
// patch, written as text and read back into a fresh show. Prints wall time
// per direction and the process's peak resident memory.
#include "cues/QZCue.h"
#include "cues/QZCueAsciiWriter.h"
#include "cues/QZCueList.h"
#include "cues/QZCueListParser.h"
#include "document/QZCueDocument.h"
#include "patch/QZChannelsSetup.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

using namespace tessaline;

namespace {

constexpr qint64 kChannels = 2048;
constexpr int kCues = 1000;

struct Show
{
    Show()
    {
        setup = doc.channelsSetup();
        setup->setNumberOfChannels(kChannels);
        setup->patchOneToOne();
        setup->makeSubchannelRefs();
    }
    // Every channel of every cue at a level.
    void fill()
    {
        for (int i = 1; i <= kCues; ++i) {
            auto cue = doc.cues()->cueForCueNumberCreateChannelsSetup(float(i), true, setup.get());
            for (qint64 n = 1; n <= kChannels; ++n)
                cue->setChannelSubindexLevel(n, 0, float((n + i) % 101));
        }
    }
    QZCueDocument doc;
    std::shared_ptr<QZChannelsSetup> setup;
};

const QString &showText()
{
    static const QString text = [] {
        Show show;
        show.fill();
        return QZCueAsciiWriter::asciiStringWithOptions(*show.doc.cues(), QZCueAsciiWriter::kShowFileOptions)
            + QStringLiteral("ENDDATA\n");
    }();
    return text;
}

void reportPeak(benchmark::State &state)
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_MB"] = double(usage.ru_maxrss) / 1024.0;
}

void BM_AsciiWriteThousandCues(benchmark::State &state)
{
    Show show;
    show.fill();
    for (auto _ : state) {
        const QString text =
            QZCueAsciiWriter::asciiStringWithOptions(*show.doc.cues(), QZCueAsciiWriter::kShowFileOptions);
        benchmark::DoNotOptimize(text.size());
    }
    reportPeak(state);
}
BENCHMARK(BM_AsciiWriteThousandCues)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AsciiReadThousandCues(benchmark::State &state)
{
    const QString &text = showText();
    for (auto _ : state) {
        state.PauseTiming();
        auto show = std::make_unique<Show>();
        QZCueListParser parser(show->doc.cues(), show->setup, false, nullptr);
        state.ResumeTiming();
        benchmark::DoNotOptimize(parser.processString(text));
        state.PauseTiming();
        show.reset();
        state.ResumeTiming();
    }
    state.counters["bytes"] = double(text.size());
    reportPeak(state);
}
BENCHMARK(BM_AsciiReadThousandCues)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
