// What keeping the live-state record costs the show: one show of 2,048
// channels patched one to one on the real Main Output Loop, idle and while
// every channel fades (a 5 s fade to full), with and without the show's
// live-state keeper. For each it prints the main thread's and the output
// thread's CPU time (% of one core), the longest interval between two output
// passes while levels move (a missed frame is one over two periods) and the
// records written. The keeper's cost is the difference between the rows
// with and without it. For comparison, keeper 2 is the record as it was
// once taken: the whole output formatted as text under the fade buffer's
// lock every 200 ms (twice: the levels and the targets), which the output
// thread waits for in its pass; the main thread's longest hold of the lock
// is printed with it. BENCH_RECORD_SECONDS (default 5) sets each window.
#include "cues/QZCue.h"
#include "cues/QZCueList.h"
#include "cues/QZLiveCue.h"
#include "document/QZCueDocument.h"
#include "foundation/QZBackgroundFileWriter.h"
#include "patch/QZChannelsSetup.h"
#include "platform/CTNumberText.h"
#include "playback/QZFadeBuffer.h"
#include "playback/QZDMXOutputInterface.h"
#include "playback/QZDocumentPlayback.h"
#include "playback/QZFadeBufferManager.h"
#include "playback/QZLiveController.h"
#include "playback/QZLiveStateKeeper.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <ctime>
#include <memory>

using namespace tessaline;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kChannels = 2048;

double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// An output that notes, on the output thread, when each pass wrote and how
// much CPU time that thread had used by then.
class TimingOutput : public QZDMXOutputInterface
{
public:
    void prepareBufferForWrite() override
    {
        const auto now = Clock::now();
        const qint64 ns = std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count();
        const qint64 last = m_lastPass.exchange(ns);
        if (last != 0 && m_measuring.load())
            m_longestGap.store(std::max(m_longestGap.load(), ns - last));
        m_outputCpu.store(threadCpuSeconds());
        m_passes.fetch_add(1);
    }
    void writeToBufferAddressUseProfiles(Levels, QZDMXAddressUse, Levels) override {}
    void addToBufferAddressUseProfiles(Levels, QZDMXAddressUse, Levels) override {}
    void finishBufferWrite() override {}

    void beginMeasuring()
    {
        m_lastPass.store(0);
        m_longestGap.store(0);
        m_measuring.store(true);
    }
    double outputCpu() const { return m_outputCpu.load(); }
    double longestGapMs() const { return double(m_longestGap.load()) / 1e6; }
    quint64 passes() const { return m_passes.load(); }

private:
    std::atomic<qint64> m_lastPass{0};
    std::atomic<qint64> m_longestGap{0};
    std::atomic<bool> m_measuring{false};
    std::atomic<double> m_outputCpu{0};
    std::atomic<quint64> m_passes{0};
};

// The show's file is one path in a temporary folder (never written: the
// record only names it).
struct RecordBenchShow
{
    explicit RecordBenchShow(QZFadeBufferManager &manager, const QString &file)
    {
        doc.setFileURL(file);
        const auto setup = doc.channelsSetup();
        setup->initializeNumberOfChannels(kChannels);
        setup->patchOneToOne();
        setup->makeSubchannelRefs();
        doc.liveCue()->setupWithQZChannelsSetup(setup.get());
        playback = std::make_unique<QZDocumentPlayback>(doc, QZPlaybackClock::steadyClock(), &manager);
        auto cue = doc.cues()->cueForCueNumberCreateChannelsSetup(1, true, setup.get());
        for (int c = 1; c <= kChannels; ++c)
            cue->setChannelSubindexLevel(c, 0, 100);
        cue->setUp(5);
        cue->setDown(5);
    }
    ~RecordBenchShow() { playback->setClosing(true); }
    QZCueDocument doc;
    std::unique_ptr<QZDocumentPlayback> playback;
};

// The record as it was once taken: every 200 ms, whatever changed, each
// slot of the output formatted as text while holding the buffer's lock.
class FormerSampling
{
public:
    explicit FormerSampling(QZFadeBuffer &buffer) : m_buffer(buffer)
    {
        m_timer.setInterval(200);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] {
            for (int i = 0; i < 2; ++i) {
                const auto start = Clock::now();
                std::lock_guard<std::mutex> guard(m_buffer.bufferLock());
                QStringList values;
                const auto levels = m_buffer.cueBuffer();
                values.reserve(qsizetype(levels.size()));
                for (const double level : levels)
                    values.append(stringWithFormat("%3.2f", level * 255 / 100));
                m_text = values.join(QLatin1Char(','));
                m_longestHold = std::max(m_longestHold, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            }
        });
        m_timer.start();
    }
    double longestHoldMs() const { return m_longestHold; }

private:
    QZFadeBuffer &m_buffer;
    QTimer m_timer;
    QString m_text;
    double m_longestHold = 0;
};

// Runs the main thread's event loop for the window; its CPU seconds.
double runMainLoop(double seconds)
{
    const double before = threadCpuSeconds();
    QEventLoop loop;
    QTimer::singleShot(int(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
    return threadCpuSeconds() - before;
}

void BM_LiveStateRecord(benchmark::State &state)
{
    const bool fade = state.range(1) != 0;
    const double seconds = std::getenv("BENCH_RECORD_SECONDS") ? std::atof(std::getenv("BENCH_RECORD_SECONDS")) : 5.0;
    QTemporaryDir dir;
    for (auto _ : state) {
        QZFadeBufferManager manager(true);
        QZFadeBufferManager::setSharedFadeBufferManager(&manager);
        auto out = std::make_shared<TimingOutput>();
        manager.setInterfacesForDMXOutput({out});
        {
            RecordBenchShow show(manager, dir.filePath(QStringLiteral("record.qzcues")));
            std::unique_ptr<QZLiveStateKeeper> keeper;
            std::unique_ptr<FormerSampling> former;
            if (state.range(0) == 1)
                keeper = std::make_unique<QZLiveStateKeeper>(*show.playback);
            else if (state.range(0) == 2)
                former = std::make_unique<FormerSampling>(*show.playback->fadeBuffer());
            show.playback->sendCurrentCueToDMXInterface();
            runMainLoop(0.3);
            out->beginMeasuring();
            if (fade) {
                show.playback->liveController().setGoCueFieldText(QStringLiteral("1"));
                show.playback->liveController().go();
            }
            const quint64 recordsBefore = keeper ? keeper->recordsMade() : 0;
            const double outputBefore = out->outputCpu();
            const quint64 passesBefore = out->passes();
            const double mainCpu = runMainLoop(seconds);
            // The output thread's time up to its last pass (none while idle).
            const double outputCpu = out->passes() > passesBefore + 1 ? out->outputCpu() - outputBefore : 0;
            state.counters["main_cpu_%"] = 100 * mainCpu / seconds;
            state.counters["output_cpu_%"] = 100 * outputCpu / seconds;
            state.counters["longest_pass_gap_ms"] = fade ? out->longestGapMs() : 0;
            state.counters["passes"] = double(out->passes() - passesBefore);
            if (keeper)
                state.counters["records"] = double(keeper->recordsMade() - recordsBefore);
            if (former)
                state.counters["longest_lock_hold_ms"] = former->longestHoldMs();
            show.playback->liveController().stop();
            keeper.reset();
            former.reset();
        }
        QZBackgroundFileWriter::shared().waitUntilIdle();
        QZFadeBufferManager::setSharedFadeBufferManager(nullptr);
    }
}

} // namespace

// keeper (0 none, 1 kept, 2 the former sampling), fading (0 idle, 1 all
// 2,048 channels fading)
BENCHMARK(BM_LiveStateRecord)
    ->ArgNames({"keeper", "fading"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({2, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({2, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

int main(int argc, char **argv)
{
    // The record goes to a private support folder, never the user's.
    QTemporaryDir home;
    setenv("XDG_DATA_HOME", home.path().toLocal8Bit().constData(), 1);
    setenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toLocal8Bit().constData(), 1);
    QDir().mkpath(home.path() + QStringLiteral("/tessaline/live"));
    QCoreApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
