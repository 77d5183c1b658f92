// The cue list as the show file stores it: 1,000 cues over a full
// 2,048-channel patch written as its "cues" element (text included) and read
// back into a fresh show. Prints wall time and peak resident memory per
// direction.
#include "PeakMemory.h"
#include "ThousandCueShow.h"

#include "foundation/CTXMLObject.h"

#include <benchmark/benchmark.h>

using namespace tessaline;

namespace {

using Show = ThousandCueShow;

const QByteArray &listBytes()
{
    static const QByteArray bytes = [] {
        Show show;
        show.fill();
        return show.doc.cues()->xmlObject()->nsdataWithDocType(QString());
    }();
    return bytes;
}

void BM_CueListXMLWrite(benchmark::State &state)
{
    Show show;
    show.fill();
    const PeakMemory memory;
    for (auto _ : state) {
        const QByteArray bytes = show.doc.cues()->xmlObject()->nsdataWithDocType(QString());
        benchmark::DoNotOptimize(bytes.size());
    }
    memory.report(state);
}
BENCHMARK(BM_CueListXMLWrite)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CueListXMLRead(benchmark::State &state)
{
    const QByteArray &bytes = listBytes();
    const PeakMemory memory;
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
    memory.report(state);
}
BENCHMARK(BM_CueListXMLRead)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
