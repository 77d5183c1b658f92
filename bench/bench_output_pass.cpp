// One pass of the Main Output Loop over two shows merged: each has 2048
// channels on all 6144 addresses (every channel's intensity patched at three
// addresses), a fade running on every slot and a submaster mixed in every
// pass. Prints the median and p99 time per pass and the heap allocations per
// pass (must be 0). Then runs the real loop, fading while the main thread
// edits, and prints the p99 jitter of the pass starts against their period
// (BENCH_JITTER_SECONDS, default 60), the frames it missed and the pass times
// it measured. The pass is measured once more with 32 effects running over
// all 2048 channels of one show, their steps starting on the loop. Google
// Benchmark runs the pass last.
#include "ChasingEffects.h"

#include "cues/QZCue.h"
#include "cues/QZCueList.h"
#include "cues/QZLiveCue.h"
#include "cues/QZSub.h"
#include "cues/QZSubList.h"
#include "document/QZCueDocument.h"
#include "patch/QZChannelPart.h"
#include "patch/QZChannelTemplate.h"
#include "patch/QZChannelsSetup.h"
#include "patch/QZSubchannel.h"
#include "playback/QZDMXOutputInterface.h"
#include "playback/QZDocumentPlayback.h"
#include "playback/QZEffect.h"
#include "playback/QZEffectList.h"
#include "playback/QZFadeBuffer.h"
#include "playback/QZFadeBufferManager.h"
#include "playback/QZLiveController.h"

#include <QCoreApplication>

#include "AllocationCounter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <thread>
#include <vector>

using namespace tessaline;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kChannels = 2048;
// Used for the printed percentages alone; the jitter and missed frames are measured against the
// manager's own outputSpeed().
constexpr double kFramePeriodUs = 22700.0;

// An output that merges like a network interface and notes when each pass began.
class BenchOutput : public QZDMXOutputInterface
{
public:
    // Stores the start before raising the count, so that a reader below count() finds it written.
    // After 200,000 passes both stop, and later passes are not noted.
    void prepareBufferForWrite() override
    {
        const int n = m_count.load();
        if (n < int(m_starts.size())) {
            m_starts[size_t(n)] = Clock::now();
            m_count.store(n + 1);
        }
    }
    // Replaces the whole frame, so nothing of the previous pass is left. Both this and the add
    // below expect l to have as many levels as m_frame.
    void writeToBufferAddressUseProfiles(Levels l, QZDMXAddressUse u, Levels) override
    {
        std::copy(l.begin(), l.end(), m_frame.begin());
        m_use = u;
    }
    // The higher level wins in each slot: 120 from one show and 200 from the other give 200. The
    // addresses in use are joined the same way, with the larger addr_max and the flags of both.
    void addToBufferAddressUseProfiles(Levels l, QZDMXAddressUse u, Levels) override
    {
        for (size_t i = 0; i < m_frame.size(); ++i)
            m_frame[i] = std::max(m_frame[i], l[i]);
        m_use.addr_max = std::max(m_use.addr_max, u.addr_max);
        m_use.univ_flags |= u.univ_flags;
    }
    void finishBufferWrite() override {}
    void resetStarts() { m_count.store(0); }
    int count() const { return m_count.load(); }
    Clock::time_point start(int i) const { return m_starts[size_t(i)]; }
    const QZDMXAddressUse &use() const { return m_use; }

private:
    std::array<quint8, DMXAddressCount> m_frame{};
    QZDMXAddressUse m_use;
    // Allocated when the output is made, so that noting a start adds nothing to the allocations
    // counted per pass. At 22.7 ms a pass it lasts about 75 minutes.
    std::vector<Clock::time_point> m_starts = std::vector<Clock::time_point>(200000);
    std::atomic<int> m_count{0};
};

// playback is built on doc and declared after it, so it is destroyed first; the order of the
// members matters.
struct BenchShow
{
    QZCueDocument doc;
    std::unique_ptr<QZDocumentPlayback> playback;
    std::shared_ptr<QZCue> cue;

    // Patches the channels, records cue 1 and submaster 1, then starts the cue, so the show is
    // already fading when the constructor returns. Different seeds give the shows different
    // levels, so that merging them has a real choice to make.
    BenchShow(std::shared_ptr<const QZPlaybackClock> clock, QZFadeBufferManager &manager, int seed)
    {
        const auto setup = doc.channelsSetup();
        setup->setNumberOfChannels(kChannels);
        for (int c = 1; c <= kChannels; ++c) {
            for (int p = 1; p <= 3; ++p) {
                auto part = setup->channelTemplateForNumber(c)->partForNumberCreate(p, true);
                part->addSubchannelWithSubindexKey(0, QString());
                part->assignOffsets();
                // Part p takes the p-th block of 2048 addresses: channel 5 gets 5, 2053 and 4101,
                // and channel 2048 ends at 6144. No address is used twice.
                const qint64 address = c + (p - 1) * kChannels;
                part->setBaseAddress(address);
                for (const auto &sc : part->subchannels())
                    sc->setAddress(address);
            }
        }
        // Comes after all parts have their addresses and before the live cue, playback and cues
        // are set up from this setup.
        setup->makeSubchannelRefs();
        doc.liveCue()->setupWithQZChannelsSetup(setup.get());
        playback = std::make_unique<QZDocumentPlayback>(doc, std::move(clock), &manager);
        cue = doc.cues()->cueForCueNumberCreateChannelsSetup(1, true, setup.get());
        auto sub = std::dynamic_pointer_cast<QZSub>(
            playback->subList()->cueForCueNumberCreateChannelsSetup(1, true, setup.get()));
        for (int c = 1; c <= kChannels; ++c) {
            // Spreads the levels over 0 to 100: with seed 1, channel 10 gets 71 in the cue and 131
            // % 101 = 30 in the submaster.
            cue->setChannelSubindexLevel(c, 0, float((c * 7 + seed) % 101));
            sub->setChannelSubindexLevel(c, 0, float((c * 13 + seed) % 101));
        }
        // Far longer than any run here (2,000 passes of 0.023 s are 46 s), so that no slot reaches
        // its level and drops out of the fade while it is measured.
        cue->setUp(100000);
        cue->setDown(100000);
        playback->setSubMasterLevel(*sub, 50);
        playback->liveController().setGoCueFieldText(QStringLiteral("1"));
        playback->liveController().go();
    }
};

struct Figures
{
    double medianUs;
    double p99Us;
    double allocationsPerPass;
};

// Runs the passes by hand on this thread, with a test clock that moves just when told to. passes
// must be at least 1, as the results are picked out of the sorted times.
Figures measurePasses(int passes)
{
    auto clock = std::make_shared<QZTestClock>();
    QZFadeBufferManager manager(false, clock);
    auto out = std::make_shared<BenchOutput>();
    manager.setInterfacesForDMXOutput({out});
    BenchShow a(clock, manager, 1), b(clock, manager, 2);
    std::vector<double> times;
    times.reserve(size_t(passes));
    long long allocations = 0;
    for (int n = 0; n < passes; ++n) {
        // Without this step the fade would stand still and each pass would work out the same
        // levels again.
        clock->advance(0.023);
        // The submasters are brought up to date before the timer starts, so their cost is not part
        // of the pass.
        a.playback->updateSubBuffer();
        b.playback->updateSubBuffer();
        // The counter is read outside the two clock readings, and the time is stored after the
        // difference is taken, so neither adds to what is measured.
        const long long before = g_allocations.load();
        const auto start = Clock::now();
        manager.runPass();
        const auto end = Clock::now();
        allocations += g_allocations.load() - before;
        times.push_back(std::chrono::duration<double, std::micro>(end - start).count());
        // Lets the main thread's pending events run now and then, outside the timed part.
        if (n % 64 == 0)
            QCoreApplication::processEvents();
    }
    std::sort(times.begin(), times.end());
    // With 2,000 sorted times the median is entry 1,000 and the p99 entry 1,980, so 19 passes were
    // slower or as slow.
    return {times[times.size() / 2], times[std::min(times.size() - 1, times.size() * 99 / 100)],
            double(allocations) / passes};
}

// One show with 32 effects chasing four cues over all its channels, each step
// fading in 0.05 s and the next starting 0.1 s after the last: steps start on
// the loop in most passes.
Figures measureEffectPasses(int passes)
{
    auto clock = std::make_shared<QZTestClock>();
    QZFadeBufferManager manager(false, clock);
    QZFadeBufferManager::setSharedFadeBufferManager(&manager);
    auto out = std::make_shared<BenchOutput>();
    manager.setInterfacesForDMXOutput({out});
    Figures figures{};
    {
        // Lives in a block of its own so that the show and its effects are gone before the shared
        // manager is unset below.
        BenchShow show(clock, manager, 3);
        QZEffectList &effects = show.playback->effectList();
        startChasingEffects(show.doc, effects, kChannels, 32);
        std::vector<double> times;
        times.reserve(size_t(passes));
        long long allocations = 0;
        for (int n = 0; n < passes; ++n) {
            // Unlike measurePasses(), this does not refresh the submasters between passes; what
            // changes here is the effects' steps, which start inside runPass() and so count in its
            // time.
            clock->advance(0.023);
            const long long before = g_allocations.load();
            const auto start = Clock::now();
            manager.runPass();
            const auto end = Clock::now();
            allocations += g_allocations.load() - before;
            times.push_back(std::chrono::duration<double, std::micro>(end - start).count());
            if (n % 64 == 0)
                QCoreApplication::processEvents();
        }
        std::sort(times.begin(), times.end());
        figures = {times[times.size() / 2], times[std::min(times.size() - 1, times.size() * 99 / 100)],
                   double(allocations) / passes};
        // Stopped while the show and the manager still exist, since both go away right after.
        effects.stopAllEffects();
    }
    // The manager is a local object, so the shared pointer must be cleared before it is destroyed.
    QZFadeBufferManager::setSharedFadeBufferManager(nullptr);
    return figures;
}

struct LoopFigures
{
    int passes = 0;
    int missedFrames = 0;
    double jitterP99Us = 0;
    double passP50Us = 0;
    double passP99Us = 0;
    quint64 overruns = 0;
};

// Takes a copy, so sorting leaves the caller's order alone. 200 values at 99 % give entry 198; the
// min keeps 100 % from reading past the end, and an empty list gives 0.
double percentile(std::vector<double> values, int percent)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, values.size() * size_t(percent) / 100)];
}

// The real loop for the given seconds while the main thread edits a cue
// level and a sub master as fast as it can: frames missed (start gaps of more
// than a period count the periods they skipped), p99 of |start spacing -
// period|, and the pass times the output thread measured (sampled by a
// watcher thread, each pass once).
LoopFigures measureLoop(double seconds)
{
    QZFadeBufferManager manager;
    QZFadeBufferManager::setSharedFadeBufferManager(&manager);
    auto out = std::make_shared<BenchOutput>();
    manager.setInterfacesForDMXOutput({out});
    auto clock = QZPlaybackClock::steadyClock();
    BenchShow a(clock, manager, 1), b(clock, manager, 2);
    // Drops the starts noted while the two shows were being built, when the main thread was busy
    // with other work.
    out->resetStarts();
    std::vector<double> passTimes;
    passTimes.reserve(200000);
    std::atomic<bool> watching{true};
    std::thread watcher([&] {
        // Looks about every half millisecond, many times in a frame, and notes a time when the
        // pass count has moved. The count it starts from is not a new pass, so that one is left
        // out.
        quint64 seen = manager.passCount();
        while (watching.load()) {
            const quint64 now = manager.passCount();
            if (now != seen) {
                seen = now;
                passTimes.push_back(manager.lastPassSeconds() * 1e6);
            }
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    });
    const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    int edit = 0;
    while (Clock::now() < end) {
        ++edit;
        // Walks through the channels and levels: edit 2,050 sets channel 3 to 50.
        a.doc.setCueChannelSubindexLevel(a.cue, 1 + edit % kChannels, 0, float(edit % 100));
        b.playback->setSubForStringMasterLevel(QStringLiteral("1"), float(edit % 100));
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    watching.store(false);
    // passTimes has no lock of its own, so it may be read once the watcher has ended and not
    // before.
    watcher.join();
    const double period = manager.outputSpeed();
    LoopFigures figures;
    figures.overruns = manager.overrunCount();
    // The loop is stopped before the playbacks it plays are destroyed and before the starts are
    // read, so nothing changes under either.
    manager.stopALL();
    a.playback.reset();
    b.playback.reset();
    QZFadeBufferManager::setSharedFadeBufferManager(nullptr);
    std::vector<double> jitter;
    const int n = out->count();
    for (int i = 1; i < n; ++i) {
        const double gap = std::chrono::duration<double>(out->start(i) - out->start(i - 1)).count();
        jitter.push_back(std::abs(gap - period) * 1e6);
        // Rounds the gap to whole periods and takes off the one expected: at 23 ms, a gap of 46 ms
        // is one missed frame and one of 30 ms is none. The max keeps a gap under half a period,
        // which rounds to 0, from counting as minus one.
        figures.missedFrames += std::max(0, int(std::lround(gap / period)) - 1);
    }
    figures.passes = n;
    figures.jitterP99Us = percentile(jitter, 99);
    figures.passP50Us = percentile(passTimes, 50);
    figures.passP99Us = percentile(passTimes, 99);
    return figures;
}

// Times the clock step and both submaster updates along with the pass, so its figure is not the
// same as the median from measurePasses().
void BM_OutputPassTwoShows(benchmark::State &state)
{
    auto clock = std::make_shared<QZTestClock>();
    QZFadeBufferManager manager(false, clock);
    manager.setInterfacesForDMXOutput({std::make_shared<BenchOutput>()});
    BenchShow a(clock, manager, 1), b(clock, manager, 2);
    for (auto _ : state) {
        clock->advance(0.023);
        a.playback->updateSubBuffer();
        b.playback->updateSubBuffer();
        benchmark::DoNotOptimize(manager.runPass());
    }
}
BENCHMARK(BM_OutputPassTwoShows);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const Figures pass = measurePasses(2000);
    std::printf("output pass, 2 shows x 2048 channels on 6144 addresses, every slot fading, subs mixed:\n"
                "  median %8.2f us  p99 %8.2f us  (%5.3f %% / %5.3f %% of a 22.7 ms frame)  "
                "allocations per pass %.2f\n",
                pass.medianUs, pass.p99Us, 100.0 * pass.medianUs / kFramePeriodUs,
                100.0 * pass.p99Us / kFramePeriodUs, pass.allocationsPerPass);
    const Figures effects = measureEffectPasses(2000);
    std::printf("output pass, 1 show x 2048 channels, 32 effects running (steps starting on the loop):\n"
                "  median %8.2f us  p99 %8.2f us  (%5.3f %% / %5.3f %% of a 22.7 ms frame)  "
                "allocations per pass %.2f\n",
                effects.medianUs, effects.p99Us, 100.0 * effects.medianUs / kFramePeriodUs,
                100.0 * effects.p99Us / kFramePeriodUs, effects.allocationsPerPass);
    const char *env = std::getenv("BENCH_JITTER_SECONDS");
    // Text that isn't a number reads as 0, which ends the editing at once and leaves next to
    // nothing to measure.
    const double seconds = env ? std::atof(env) : 60.0;
    const LoopFigures loop = measureLoop(seconds);
    std::printf("real loop %.0f s while the main thread edits: %d passes, %d frames missed, start jitter p99 %.1f us, "
                "pass p50 %.1f us p99 %.1f us (%5.3f %% of a frame), %llu overruns\n",
                seconds, loop.passes, loop.missedFrames, loop.jitterP99Us, loop.passP50Us, loop.passP99Us,
                100.0 * loop.passP99Us / kFramePeriodUs, static_cast<unsigned long long>(loop.overruns));
    // Comes after the three printed measurements, so Google Benchmark's flags have no effect on
    // them.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
