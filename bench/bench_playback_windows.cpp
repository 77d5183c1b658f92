// The output loop's start jitter (p99 of |pass spacing - period|) while 32
// effects chase over 100 channels and the main thread moves all nine faders
// without pause: once headless, once with the live controls, the faders pane
// and the effects window open (offscreen), redrawn by the show's display
// refresh. Goal: the same figure both ways. Each run lasts
// BENCH_JITTER_SECONDS (default 10) of the real loop.
#include "ChasingEffects.h"
#include "PassStarts.h"

#include "cues/QZSub.h"
#include "playback/QZEffect.h"
#include "playback/QZEffectList.h"
#include "playback/QZFaderList.h"
#include "ui/playback/QZEffectsWindow.h"
#include "ui/playback/QZPlaybackPanes.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMainWindow>

#include <cstdio>
#include <cstdlib>

using namespace tessaline;

namespace {

constexpr int kEffects = 32;
constexpr int kFaders = 9;

// A fading show with four step cues, 32 effects chasing them and subs 1-9
// under the faders.
struct EffectsShow : FadingShow
{
    explicit EffectsShow(QZFadeBufferManager &manager) : FadingShow(manager)
    {
        const auto setup = doc.channelsSetup();
        for (int n = 1; n <= kFaders; ++n) {
            auto sub = doc.subs()->cueForCueNumberCreateChannelsSetup(float(n), true, setup.get());
            for (int c = n * 10; c < n * 10 + 10; ++c)
                sub->setChannelSubindexLevel(c, 0, 100);
        }
        startChasingEffects(doc, playback->effectList(), 100, kEffects);
    }
};

double secondsPerRun()
{
    const char *env = std::getenv("BENCH_JITTER_SECONDS");
    return env ? std::atof(env) : 10.0;
}

// The real loop for the given seconds; the main thread moves every fader on
// each turn of its event loop.
double loopJitter(double seconds, bool windows, int *passes)
{
    QZFadeBufferManager manager;
    QZFadeBufferManager::setSharedFadeBufferManager(&manager);
    auto out = std::make_shared<PassStarts>();
    manager.setInterfacesForDMXOutput({out});
    double jitter = 0;
    {
        EffectsShow show(manager);
        std::unique_ptr<QMainWindow> window;
        std::unique_ptr<QZPlaybackPanes> panes;
        if (windows) {
            window = std::make_unique<QMainWindow>();
            panes = installPlaybackPanes(*window, *show.playback, nullptr);
            window->resize(1200, 800);
            window->show();
            panes->showEffectsWindow();
            QCoreApplication::processEvents();
        }
        QZFaderList &faders = show.playback->faderList();
        const auto start = PassStarts::Clock::now();
        const auto end = start + std::chrono::duration_cast<PassStarts::Clock::duration>(std::chrono::duration<double>(seconds));
        int turn = 0;
        for (auto now = start; now < end; now = PassStarts::Clock::now()) {
            ++turn;
            for (int f = 0; f < kFaders; ++f)
                faders.setLevelFaderIndex(double((turn + f * 11) % 101), f);
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        const double period = manager.outputSpeed();
        show.playback->effectList().stopAllEffects();
        manager.stopALL();
        panes.reset();
        window.reset();
        show.playback.reset();
        *passes = out->count();
        jitter = out->p99JitterUs(period);
    }
    QZFadeBufferManager::setSharedFadeBufferManager(nullptr);
    return jitter;
}

void BM_OutputLoopJitterWithPlaybackWindows(benchmark::State &state)
{
    const bool windows = state.range(0) != 0;
    double jitter = 0;
    int passes = 0;
    for (auto _ : state)
        jitter = loopJitter(secondsPerRun(), windows, &passes);
    state.counters["jitter_p99_us"] = jitter;
    state.counters["passes"] = passes;
    state.SetLabel(windows ? "live controls, faders pane, effects window open" : "headless");
}
BENCHMARK(BM_OutputLoopJitterWithPlaybackWindows)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv)
{
    // Offscreen unless a display was asked for.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
