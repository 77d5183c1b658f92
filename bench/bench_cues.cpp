// The cue model's output-thread paths: a cue's levels into the fade buffer's
// slot arrays, and every sub mixed into the sub and inhibit buffers.
#include "cues/QZCue.h"
#include "cues/QZSub.h"
#include "cues/QZSubList.h"
#include "document/QZCueDocument.h"
#include "patch/QZChannelTemplate.h"
#include "patch/QZChannelsSetup.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace tessaline;

namespace {

// 512 channels one-to-one; every fourth channel a mover with eight parameters.
struct Show
{
    Show()
    {
        setup = doc.channelsSetup();
        setup->setNumberOfChannels(512);
        setup->patchOneToOne();
        // Channels 4, 8 and so on up to 512 make 128 movers, so the inner call runs 1,024 times.
        for (qint64 n = 4; n <= 512; n += 4)
            for (qint64 subindex : {2, 4, 6, 7, 16, 17, 18, 20})
                setup->channelTemplateForNumber(n)->subchannelForSubindexPartCreateKey(subindex, -1, true, QString());
        // Runs once the patch is complete; BM_CueToSlotBuffers sizes its slot arrays from the
        // number of refs.
        setup->makeSubchannelRefs();
    }
    std::shared_ptr<QZCue> filledCue()
    {
        auto cue = std::make_shared<QZCue>(&doc, setup.get());
        // Channel numbers start at 1 but channels() is indexed from 0. All levels of a channel get
        // the same value: channel 99 gets 99, channel 100 gets 0 and channel 512 gets 12.
        for (qint64 n = 1; n <= 512; ++n)
            for (const QZQLevel &level : cue->channels()[size_t(n - 1)].levels())
                cue->setChannelSubindexLevel(n, level.subindex(), float(n % 100));
        cue->markAll(true);
        return cue;
    }
    QZCueDocument doc;
    // Declared after doc, so this reference is dropped before doc is destroyed.
    std::shared_ptr<QZChannelsSetup> setup;
};

void BM_CueToSlotBuffers(benchmark::State &state)
{
    Show show;
    const auto cue = show.filledCue();
    std::vector<double> levels(size_t(show.setup->numberOfSubchannelRefs()));
    // A plain bool array, because a std::vector of bool packs its bits and can't be viewed as a
    // span of bool.
    std::unique_ptr<bool[]> htp(new bool[levels.size()]);
    for (auto _ : state) {
        const qint64 n = cue->addAllChannelLevelsToCueBufferHtpBufferMax(
            levels, std::span<bool>(htp.get(), levels.size()), qint64(levels.size()));
        benchmark::DoNotOptimize(n);
    }
    state.SetItemsProcessed(state.iterations() * qint64(levels.size()));
}
BENCHMARK(BM_CueToSlotBuffers);

void BM_MixTwentyFourSubs(benchmark::State &state)
{
    Show show;
    QZSubList subs(&show.doc);
    const auto look = show.filledCue();
    // Masters run from 4 to 96. Subs 6, 12, 18 and 24 are inhibitive and the other 20 are not, so
    // the mix meets both kinds.
    for (int i = 1; i <= 24; ++i) {
        auto sub = std::dynamic_pointer_cast<QZSub>(subs.cueForCueNumberCreateChannelsSetup(float(i), true, show.setup.get()));
        sub->copyLevelsFromCue(*look);
        sub->markAll(true);
        sub->setMasterLevel(i * 4);
        sub->setInhibitive(i % 6 == 0);
    }
    QZCue subBuffer(&show.doc, show.setup.get());
    QZCue inhibitBuffer(&show.doc, show.setup.get());
    for (auto _ : state) {
        // Both clears are inside the timed loop, so their cost is part of the result and no pass
        // mixes on top of the previous one.
        subBuffer.clearLevelsForSubindex(-2);
        inhibitBuffer.clearLevelsForSubindex(-3);
        subs.updateSubBufferCueInhibitBufferCueLiveCueMaster(subBuffer, inhibitBuffer, nullptr, 0.8);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MixTwentyFourSubs);

} // namespace

BENCHMARK_MAIN();
