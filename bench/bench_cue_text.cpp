// The show file's text of every cue, as the temporary copy makes it on its
// threads: 2,000 cues of 512 channels, as the big show of the edit benchmarks
// holds them (channels 1-412 at 30 %, a level the hex steps give back as
// 30.196 %, so each sits in the cue's exact levels too; channels 413-512 at
// whole percents that change from cue to cue, marked).
// - BM_CueCopyTexts: a copy of each cue and its element's text, then the
//   text again tidied as for the comparison with the saved file (here the
//   line break the cue's text begins with dropped, which is what the show's
//   tidy changes in a cue). The texts are kept until all are made, as the
//   copy keeps them. CPU of the texts alone (the copies are made untimed,
//   as the main thread makes them).
// - BM_CueElement: each cue's element alone (the tree before its text).
#include "cues/QZCue.h"
#include "cues/QZCueList.h"
#include "document/QZCueCopy.h"
#include "document/QZCueDocument.h"
#include "foundation/CTXMLObject.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace tessaline;

namespace {

constexpr qint64 kChannels = 512;
constexpr qint64 kSameInEveryCue = 412;
constexpr int kCues = 2000;

struct BigShow
{
    BigShow()
    {
        doc.windowControllerDidLoadNib();
        doc.setUndoableNumberOfChannels(kChannels);
        doc.patchOneToOne();
        const auto setup = doc.channelsSetup();
        for (int i = 1; i <= kCues; ++i) {
            auto cue = doc.cues()->cueForCueNumberCreateChannelsSetup(float(i), true, setup.get());
            for (qint64 n = 1; n <= kChannels; ++n) {
                const bool changes = n > kSameInEveryCue;
                cue->setChannelSubindexLevel(n, 0, changes ? float((n + i) % 97) : 30.0f);
                cue->setChannelSubindexMark(n, 0, changes);
            }
        }
    }
    QZCueDocument doc;
};

BigShow &show()
{
    static BigShow made;
    return made;
}

void BM_CueCopyTexts(benchmark::State &state)
{
    const auto &cues = show().doc.cues()->cues();
    const auto tidy = [](CTXMLObject &element) {
        if (const auto ascii = element.oneChildWithIdent(QStringLiteral("ascii"))) {
            QString cut = ascii->data();
            ascii->setData(QString());
            ascii->setData(cut.remove(0, 1));
        }
    };
    qsizetype bytes = 0;
    for (auto _ : state) {
        // The copies are the main thread's, made before the texts.
        state.PauseTiming();
        std::vector<std::unique_ptr<QZCueCopy>> copies;
        copies.reserve(cues.size());
        for (const auto &cue : cues)
            copies.push_back(std::make_unique<QZCueCopy>(*cue));
        state.ResumeTiming();
        bytes = 0;
        for (const auto &copy : copies) {
            const QZCueCopy::Texts texts = copy->texts(tidy);
            bytes += texts.file.size() + texts.tidied.size();
        }
        state.PauseTiming();
        copies.clear();
        state.ResumeTiming();
    }
    state.counters["MB"] = double(bytes) / 1e6;
}
BENCHMARK(BM_CueCopyTexts)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_CueElement(benchmark::State &state)
{
    const auto &cues = show().doc.cues()->cues();
    for (auto _ : state)
        for (const auto &cue : cues)
            benchmark::DoNotOptimize(cue->xmlObject());
}
BENCHMARK(BM_CueElement)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

} // namespace

BENCHMARK_MAIN();
