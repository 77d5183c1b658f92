// The channel controls: one slider move that sets a parameter on 48
// highlighted moving lights (pan, tilt, intensity each), timed on the main
// thread from the move to the output pass that writes it, the tab's reload
// (the display refresh of the controls) included. Reports the time in output
// periods as a counter; the goal is below one period.
#include "app/inspector/QZLightTuningController.h"
#include "commandline/QZDocumentEditor.h"
#include "cues/QZLiveCue.h"
#include "document/QZCueDocument.h"
#include "patch/QZChannelTemplate.h"
#include "patch/QZChannelsSetup.h"
#include "platform/CTUndoManager.h"
#include "playback/QZDMXOutputInterface.h"
#include "playback/QZDocumentPlayback.h"
#include "playback/QZFadeBufferManager.h"
#include "playback/QZPlaybackClock.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <chrono>

using namespace tessaline;

namespace {

constexpr qint64 kLights = 48;
// The shortest output period.
constexpr double kOutputPeriod = 0.023;

class NullOutput : public QZDMXOutputInterface
{
public:
    void prepareBufferForWrite() override {}
    void writeToBufferAddressUseProfiles(Levels l, QZDMXAddressUse, Levels) override { last = l[0]; }
    void addToBufferAddressUseProfiles(Levels l, QZDMXAddressUse, Levels) override { last = l[0]; }
    void finishBufferWrite() override {}
    quint8 last = 0;
};

void BM_SliderMoveOn48Lights(benchmark::State &state)
{
    auto clock = std::make_shared<QZTestClock>();
    QZFadeBufferManager manager(false, clock);
    auto out = std::make_shared<NullOutput>();
    manager.setInterfacesForDMXOutput({out});
    QZFadeBufferManager::setSharedFadeBufferManager(&manager);
    {
        QZCueDocument doc;
        doc.windowControllerDidLoadNib();
        const auto setup = doc.channelsSetup();
        for (qint64 ch = 1; ch <= kLights; ++ch) {
            for (qint64 s : {2, 4})
                setup->channelTemplateForNumber(ch)->subchannelForSubindexPartCreateKey(s, 1, true, QString());
            setup->setHighlightForChannelAtNumber(true, ch);
        }
        doc.updateAllForChannelsSetup();
        doc.setModeToLive(true);
        doc.undoManager().setLevelsOfUndo(8);
        QZDocumentPlayback playback(doc, clock, &manager);
        QZDocumentEditor editor(doc);
        editor.setPlayback(&playback);
        QZLightTuningController tab(doc, editor);
        tab.reload();
        double level = 0;
        for (auto _ : state) {
            level = level >= 99 ? 0 : level + 1;
            tab.beginDrag();
            tab.setSubindexLevelUpdate(QZLightTuningController::kPan, level, true);
            tab.endDrag();
            QCoreApplication::processEvents(); // the tab's reload
            clock->set(clock->now() + kOutputPeriod);
            manager.runPass();
        }
        state.counters["pan_of_light_48"] = doc.liveCue()->levelForChannelSubindex(kLights, 2);
        state.counters["periods_per_move"] = benchmark::Counter(
            double(state.iterations()) * kOutputPeriod, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }
    QZFadeBufferManager::setSharedFadeBufferManager(nullptr);
}
BENCHMARK(BM_SliderMoveOn48Lights)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
