// The cue list as the show file stores it: 1,000 cues over a full
// 2,048-channel patch written as its "cues" element (text included) and read
// back into a fresh show. Prints wall time per direction and the process's
// peak resident memory.
#include "cues/QZCue.h"
#include "cues/QZCueList.h"
#include "document/QZCueDocument.h"
#include "foundation/CTXMLObject.h"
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

const QByteArray &listBytes()
{
    static const QByteArray bytes = [] {
        Show show;
        show.fill();
        return show.doc.cues()->xmlObject()->nsdataWithDocType(QString());
    }();
    return bytes;
}

void reportPeak(benchmark::State &state)
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_MB"] = double(usage.ru_maxrss) / 1024.0;
}

void BM_CueListXMLWrite(benchmark::State &state)
{
    Show show;
    show.fill();
    for (auto _ : state) {
        const QByteArray bytes = show.doc.cues()->xmlObject()->nsdataWithDocType(QString());
        benchmark::DoNotOptimize(bytes.size());
    }
    reportPeak(state);
}
BENCHMARK(BM_CueListXMLWrite)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CueListXMLRead(benchmark::State &state)
{
    const QByteArray &bytes = listBytes();
    for (auto _ : state) {
        state.PauseTiming();
        auto show = std::make_unique<Show>();
        state.ResumeTiming();
        const auto root = CTXMLObject::rootWithData(bytes);
        auto list = QZCueList::cueListWithXMLObjectChannelsOwner(*root, show->setup.get(), &show->doc);
        benchmark::DoNotOptimize(list->count());
        state.PauseTiming();
        list.reset();
        show.reset();
        state.ResumeTiming();
    }
    state.counters["bytes"] = double(bytes.size());
    reportPeak(state);
}
BENCHMARK(BM_CueListXMLRead)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
