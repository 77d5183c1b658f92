// How far a chase drifts from its rate: an effect of four steps, each 0.5 s
// after the one before, runs 1,000 steps on the output loop's pass rules
// (passes one output period apart on a clock the benchmark drives, once on
// the exact grid and once with every pass up to half a period late, as a
// busy machine makes them). Prints, for each, the drift of the 1,000th
// step's start from 1,000 x 0.5 s and the latest any step took over on the
// wire after its time; the goal is a drift under one output period. A cue
// list of 1,000 follow-ons is measured the same way. Google Benchmark then
// times a run of 100 steps.
#include "cues/QZCue.h"
#include "cues/QZCueList.h"
#include "cues/QZLiveCue.h"
#include "document/QZCueDocument.h"
#include "patch/QZChannelsSetup.h"
#include "playback/QZDMXOutputInterface.h"
#include "playback/QZDocumentPlayback.h"
#include "playback/QZEffect.h"
#include "playback/QZEffectList.h"
#include "playback/QZFXBuffer.h"
#include "playback/QZFadeBuffer.h"
#include "playback/QZFadeBufferManager.h"
#include "playback/QZLiveController.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>

using namespace tessaline;

namespace {

constexpr double kStep = 0.5;
constexpr double kPeriod = QZFadeBufferManager::kMinimumOutputSpeed;

class NoOutput : public QZDMXOutputInterface
{
public:
    void prepareBufferForWrite() override {}
    void writeToBufferAddressUseProfiles(Levels, QZDMXAddressUse, Levels) override {}
    void addToBufferAddressUseProfiles(Levels, QZDMXAddressUse, Levels) override {}
    void finishBufferWrite() override {}
};

struct Drift
{
    double driftSeconds = 0; // the last step's start against its time
    double latestSeconds = 0; // the latest a step took over after its time
    int steps = 0;
};

// A show of 16 channels on a manager without a thread, driven by the clock.
struct Bench
{
    std::shared_ptr<QZTestClock> clock = std::make_shared<QZTestClock>();
    QZFadeBufferManager manager{false, clock};
    QZCueDocument doc;
    std::unique_ptr<QZDocumentPlayback> playback;

    Bench()
    {
        QZFadeBufferManager::setSharedFadeBufferManager(&manager);
        manager.setInterfacesForDMXOutput({std::make_shared<NoOutput>()});
        const auto setup = doc.channelsSetup();
        setup->initializeNumberOfChannels(16);
        setup->patchOneToOne();
        setup->makeSubchannelRefs();
        doc.liveCue()->setupWithQZChannelsSetup(setup.get());
        playback = std::make_unique<QZDocumentPlayback>(doc, clock, &manager);
    }
    ~Bench()
    {
        playback.reset();
        QZFadeBufferManager::setSharedFadeBufferManager(nullptr);
    }
    std::shared_ptr<QZCue> cue(float number, double follow)
    {
        auto c = doc.cues()->cueForCueNumberCreateChannelsSetup(number, true, doc.channelsSetup().get());
        c->setChannelSubindexLevel(int(number) % 16 + 1, 0, 100);
        c->setUp(0.1);
        c->setDown(0.1);
        c->setFollowon(follow);
        return c;
    }
    // Passes one period apart (each up to lateness x period late) until the
    // buffer has started steps more fades; each start is timed.
    Drift run(const QZFadeBuffer &buffer, int steps, double lateness)
    {
        std::mt19937 random(7);
        std::uniform_real_distribution<double> late(0, lateness * kPeriod);
        const double first = buffer.startTime();
        quint64 generation = buffer.generation();
        Drift drift;
        for (int pass = 1; drift.steps < steps && pass < steps * 100; ++pass) {
            clock->set(first + pass * kPeriod + late(random));
            manager.runPass();
            QCoreApplication::processEvents();
            if (buffer.generation() == generation)
                continue;
            generation = buffer.generation();
            ++drift.steps;
            drift.latestSeconds = std::max(drift.latestSeconds, clock->now() - (first + kStep * drift.steps));
        }
        drift.driftSeconds = buffer.startTime() - (first + kStep * drift.steps);
        return drift;
    }
};

Drift chaseDrift(int steps, double lateness)
{
    Bench bench;
    for (int n = 1; n <= 4; ++n)
        bench.cue(float(n), -1);
    auto &effects = bench.playback->effectList();
    effects.addNewPresetEffect();
    const auto effect = effects.effectAtIndex(0);
    effect->setOverrideTime(true);
    effect->setEffectTime(QZCueTime::cueTimeWithUpTimeDownTimeFollowTime(0.1, 0.1, kStep));
    effect->setPresetReferences({1, 2, 3, 4});
    bench.clock->set(1000);
    effect->startEffect();
    return bench.run(*effect->fxBuffer().fadeBuffer(), steps, lateness);
}

Drift followOnDrift(int steps, double lateness)
{
    Bench bench;
    for (int n = 1; n <= steps + 1; ++n)
        bench.cue(float(n), n <= steps ? kStep : -1);
    bench.clock->set(1000);
    bench.playback->liveController().goToCueNamed(QStringLiteral("1"));
    return bench.run(*bench.playback->fadeBuffer(), steps, lateness);
}

void print(const char *what, const Drift &d)
{
    std::printf("  %-34s %4d steps: drift %+8.2f ms (%s one %.0f ms period), latest take-over %6.2f ms after its time\n",
                what, d.steps, d.driftSeconds * 1000, std::abs(d.driftSeconds) < kPeriod ? "under" : "OVER",
                kPeriod * 1000, d.latestSeconds * 1000);
}

void BM_ChaseHundredSteps(benchmark::State &state)
{
    for (auto _ : state) {
        const Drift d = chaseDrift(100, 0.5);
        benchmark::DoNotOptimize(d.driftSeconds);
        state.counters["drift_ms"] = d.driftSeconds * 1000;
    }
}
BENCHMARK(BM_ChaseHundredSteps)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::printf("chase of 0.5 s steps, passes every %.0f ms:\n", kPeriod * 1000);
    print("effect, passes on the grid", chaseDrift(1000, 0));
    print("effect, passes up to 1/2 period late", chaseDrift(1000, 0.5));
    print("cue follow-ons, passes on the grid", followOnDrift(1000, 0));
    print("cue follow-ons, up to 1/2 period late", followOnDrift(1000, 0.5));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
