// Edits of a large tracking show: 2,000 cues of 512 channels, channels
// 1-412 set in cue 1 and tracking on unmarked through cue 2000, channels
// 413-512 changing (marked) in every cue. Tracking on, cue display.
//
// - BM_TrackedEditCommand: "1>512@50" in cue 1 through the command line (the
//   path a typed command, D-Bus and OSC commands take), with the event-loop
//   pass that follows it; BM_TrackSheetRange: the Track Sheet's "Set in
//   Selected Cues" of channels 1-400 at 60 in cues 1-100, through its
//   controller; BM_TrackedEditUndo and BM_TrackedEditRedo: Edit ›
//   Undo and Redo of that edit. Main-thread time per operation, and what it
//   leaves allocated (heap_added_MB: the allocator's bytes in use after
//   against before, which holds the undo record) and the resident memory it
//   added (rss_added_MB). The show's temporary copy, which follows an edit on
//   a timer, is switched off here.
// - BM_OSCChannelFader: one move of an OSC channel fader ("/qzchannel/1")
//   in cue display on cue 1901, through the OSC dispatch on the main thread
//   into the document (tracked on into the 99 cues after it), with the pass
//   that follows; frame_share_percent is its time as a share of one 1/44 s
//   step of a fader moved at 44 Hz, which is the share of a core it costs.
//   Then the same fader moved at 44 Hz in real time for BENCH_FADER_SECONDS
//   (default 5) with the event loop running, as in the program, the show's
//   preferences registered (its temporary copy kept in a private folder):
//   prints the main thread's and the whole process's CPU, as a share of one
//   core, against the same time without the fader.
// With --write-show=PATH it writes this show as a file (on cue 1901), and with
// --write-small-show=PATH one of 12 channels and 3 cues, and with
// --write-track-sheet-show=PATH the big one opening with its track sheet, for
// scripts/bench-edits.
#include "OSCRemoteShow.h"
#include "ResidentMemory.h"

#include "app/QZPrefsController.h"
#include "app/QZRemoteCommandLineAdapter.h"
#include "app/tables/QZTrackSheetWindowController.h"
#include "commandline/QZCommandLineController.h"
#include "cues/QZCue.h"
#include "cues/QZCueList.h"
#include "document/QZCueDocWindowAttributes.h"
#include "patch/QZChannelsSetup.h"
#include "platform/CTError.h"
#include "platform/CTUndoManager.h"
#include "platform/CTUserDefaults.h"
#include "remote/QZOSCMessage.h"
#include "remote/QZRemoteControl.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>

using namespace tessaline;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kCues = 2000;
constexpr qint64 kChannels = 512;
constexpr qint64 kTrackingChannels = 412;
constexpr float kFaderCue = 1901;

class NullOutput : public QZDMXOutputInterface
{
public:
    void prepareBufferForWrite() override {}
    void writeToBufferAddressUseProfiles(Levels, QZDMXAddressUse, Levels) override {}
    void addToBufferAddressUseProfiles(Levels, QZDMXAddressUse, Levels) override {}
    void finishBufferWrite() override {}
};

double heapInUseMegabytes()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

// Cue 1 sets every channel (marked); the first trackedChannels track
// unmarked through every later cue, the others change (marked) in each cue.
// Tracking on, cue display on the given cue.
void fillTrackingShow(QZCueDocument &doc, int cues, qint64 channels, qint64 trackedChannels, float current)
{
    const auto setup = doc.channelsSetup();
    for (int i = 1; i <= cues; ++i) {
        const auto cue = doc.cues()->cueForCueNumberCreateChannelsSetup(float(i), true, setup.get());
        for (qint64 n = 1; n <= channels; ++n) {
            const bool tracked = n <= trackedChannels;
            cue->setChannelSubindexLevel(n, 0, tracked ? 30.0f : float((n + i) % 97));
            cue->setChannelSubindexMark(n, 0, !tracked || i == 1);
        }
    }
    doc.setModeToLive(false);
    doc.setDisplayMode(0);
    doc.setTrackingMode(true);
    doc.setCurrentQZCue(doc.cues()->existingCueForCueNumber(current));
}

struct TrackingShow
{
    TrackingShow()
    {
        QZCueDocument &doc = show.doc;
        doc.windowControllerDidLoadNib();
        fillTrackingShow(doc, kCues, kChannels, kTrackingChannels, 1);
        doc.undoManager().removeAllActions();
    }
    ~TrackingShow()
    {
        // The command line holds the playback, which the show takes down.
        show.remote.reset();
        adapter.reset();
        commandLine.reset();
    }

    QZCueDocument &doc() { return show.doc; }
    // The operation, then the event-loop pass that ends its undo group and
    // runs what it posted to the main thread.
    double timed(const std::function<void()> &operation)
    {
        const Clock::time_point start = Clock::now();
        operation();
        QCoreApplication::processEvents();
        return std::chrono::duration<double>(Clock::now() - start).count();
    }

    std::unique_ptr<QZCommandLineController> commandLine;
    std::unique_ptr<QZRemoteCommandLineAdapter> adapter;
    OSCRemoteShow<QZRemoteControl> show{std::make_shared<NullOutput>(),
                                        [this](QZCueDocument &doc, QZDocumentPlayback &playback) {
                                            commandLine = std::make_unique<QZCommandLineController>(doc, &playback);
                                            adapter = std::make_unique<QZRemoteCommandLineAdapter>(*commandLine);
                                            return std::make_unique<QZRemoteControl>(
                                                QZRemoteShow{doc, playback, adapter.get()});
                                        },
                                        int(kChannels)};
};

TrackingShow *g_show = nullptr;

// Times step (and measures what it added) between untimed steps before and after.
void measured(benchmark::State &state, const std::function<void()> &before, const std::function<void()> &step,
              const std::function<void()> &after)
{
    double heapAdded = 0;
    double rssAdded = 0;
    long long runs = 0;
    for (auto _ : state) {
        g_show->timed(before);
        const double heap = heapInUseMegabytes();
        const double rss = residentMegabytes();
        state.SetIterationTime(g_show->timed(step));
        heapAdded += heapInUseMegabytes() - heap;
        rssAdded += residentMegabytes() - rss;
        ++runs;
        g_show->timed(after);
    }
    state.counters["heap_added_MB"] = heapAdded / double(std::max(runs, 1LL));
    state.counters["rss_added_MB"] = rssAdded / double(std::max(runs, 1LL));
}

void command()
{
    g_show->commandLine->interpretExternalCommandString(QStringLiteral("1>512@50"));
}
void undo()
{
    g_show->doc().undoManager().undo();
}
void redo()
{
    g_show->doc().undoManager().redo();
}
void nothing() {}

void BM_TrackedEditCommand(benchmark::State &state)
{
    measured(state, nothing, command, undo);
    // The edit reached the last cue on a tracking channel, and stopped on the others.
    command();
    const auto last = g_show->doc().cues()->existingCueForCueNumber(kCues);
    state.counters["last_cue_channel_1"] = last->levelForChannelSubindex(1, 0);
    state.counters["last_cue_channel_512"] = last->levelForChannelSubindex(512, 0);
    undo();
}
BENCHMARK(BM_TrackedEditCommand)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_TrackSheetRange(benchmark::State &state)
{
    QZTrackSheetWindowController sheet(*g_show->commandLine);
    QList<qsizetype> rows;
    for (qsizetype row = 0; row < 100; ++row)
        rows.append(row);
    const auto range = [&] { sheet.setLevelsInRows(rows, QStringLiteral("1>400"), QStringLiteral("60")); };
    measured(state, nothing, range, undo);
    range();
    state.counters["last_cue_channel_1"] =
        g_show->doc().cues()->existingCueForCueNumber(kCues)->levelForChannelSubindex(1, 0);
    undo();
}
BENCHMARK(BM_TrackSheetRange)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_TrackedEditUndo(benchmark::State &state)
{
    measured(state, command, undo, nothing);
}
BENCHMARK(BM_TrackedEditUndo)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_TrackedEditRedo(benchmark::State &state)
{
    measured(
        state, [] { command(); undo(); }, redo, undo);
}
BENCHMARK(BM_TrackedEditRedo)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_OSCChannelFader(benchmark::State &state)
{
    QZCueDocument &doc = g_show->doc();
    doc.setCurrentQZCue(doc.cues()->existingCueForCueNumber(kFaderCue));
    QCoreApplication::processEvents();
    int step = 0;
    double total = 0;
    for (auto _ : state) {
        QZOSCMessage message(QStringLiteral("/qzchannel/1"));
        message.addArgument(QZOSCArgument::argumentWithFloat(float(20 + step++ % 60) / 100.0f));
        const double seconds = g_show->timed([&] { g_show->show.remote->dispatcher().oscMessageReceived(message); });
        state.SetIterationTime(seconds);
        total += seconds;
    }
    state.counters["frame_share_percent"] = 100.0 * total / double(std::max<long long>(state.iterations(), 1)) * 44.0;
    state.counters["last_cue_channel_1"] =
        doc.cues()->existingCueForCueNumber(kCues)->levelForChannelSubindex(1, 0);
    doc.setCurrentQZCue(doc.cues()->existingCueForCueNumber(1));
}
BENCHMARK(BM_OSCChannelFader)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200);

double cpuSeconds(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Runs the event loop for the given time, moving the fader on channel 1 at
// 44 Hz when asked; prints the CPU the main thread and the process used.
void faderInRealTime(TrackingShow &show, double seconds, bool moving)
{
    QZCueDocument &doc = show.doc();
    doc.setCurrentQZCue(doc.cues()->existingCueForCueNumber(kFaderCue));
    QEventLoop loop;
    const Clock::time_point start = Clock::now();
    const Clock::duration period = std::chrono::microseconds(1000000 / 44);
    const Clock::time_point end = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    int step = 0;
    std::function<void()> tick;
    tick = [&] {
        const Clock::time_point now = Clock::now();
        if (now >= end) {
            loop.quit();
            return;
        }
        if (moving) {
            QZOSCMessage message(QStringLiteral("/qzchannel/1"));
            message.addArgument(QZOSCArgument::argumentWithFloat(float(20 + step % 60) / 100.0f));
            show.show.remote->dispatcher().oscMessageReceived(message);
        }
        ++step;
        const Clock::time_point due = start + period * step;
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(std::max(due - Clock::now(), Clock::duration(0)));
        QTimer::singleShot(int(wait.count()), Qt::PreciseTimer, &loop, tick);
    };
    const double thread0 = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    const double process0 = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    QTimer::singleShot(0, &loop, tick);
    loop.exec();
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("%s for %.1f s (%d steps): main thread %.1f %% of a core, process %.1f %%\n",
                moving ? "OSC channel fader at 44 Hz in cue display" : "the same show, no fader", wall, step,
                100.0 * (cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - thread0) / wall,
                100.0 * (cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - process0) / wall);
    std::fflush(stdout);
    doc.setCurrentQZCue(doc.cues()->existingCueForCueNumber(1));
}

} // namespace

// For scripts/bench-edits: a show file of the given size, patched one to one,
// filled as the show above, on fromCue.
bool writeTrackingShow(const QString &path, int cues, qint64 channels, qint64 trackedChannels, float fromCue,
                       bool trackSheet = false)
{
    QZCueDocument doc;
    // Laid out as the benchmark's show is, before the window loads.
    const auto setup = doc.channelsSetup();
    setup->initializeNumberOfChannels(channels);
    setup->patchOneToOne();
    setup->makeSubchannelRefs();
    doc.windowControllerDidLoadNib();
    fillTrackingShow(doc, cues, channels, trackedChannels, fromCue);
    if (trackSheet) {
        // The track sheet opens with the show.
        QZCueDocWindowAttributes &attributes = doc.windowAttributes();
        attributes.setWindowFlags(attributes.windowFlags() | (1 << 3));
        attributes.setTrackSheetFrame(QRectF(0, 0, 1400, 800));
    }
    CTError error;
    return doc.saveDocumentAs(path, &error);
}

int main(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        const bool big = arg.startsWith("--write-show=");
        const bool sheet = arg.startsWith("--write-track-sheet-show=");
        if (big || sheet || arg.startsWith("--write-small-show=")) {
            QCoreApplication core(argc, argv);
            std::setlocale(LC_NUMERIC, "C");
            const QString path = QString::fromLocal8Bit(arg.mid(arg.indexOf('=') + 1));
            return (big || sheet ? writeTrackingShow(path, kCues, kChannels, kTrackingChannels, kFaderCue, sheet)
                                 : writeTrackingShow(path, 3, 12, 12, 1))
                       ? 0
                       : 1;
        }
    }
    // Preferences and the show's temporary copy go to a private folder, never the user's.
    QTemporaryDir home;
    setenv("HOME", home.path().toLocal8Bit().constData(), 1);
    setenv("XDG_DATA_HOME", home.path().toLocal8Bit().constData(), 1);
    setenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toLocal8Bit().constData(), 1);
    QCoreApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QZPrefsController::registerStandardDefaults();
    {
        TrackingShow show;
        g_show = &show;
        // The temporary copy that follows an edit on a timer is no part of
        // the edit: it is measured with the fader in real time below.
        CTUserDefaults &defaults = CTUserDefaults::standardUserDefaults();
        const QString copyKey = QStringLiteral("save_tmp_on_record");
        const bool copies = defaults.boolForKey(copyKey);
        defaults.setBoolForKey(false, copyKey);
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        defaults.setBoolForKey(copies, copyKey);
        const char *env = std::getenv("BENCH_FADER_SECONDS");
        const double seconds = env ? std::atof(env) : 5.0;
        faderInRealTime(show, seconds, false);
        faderInRealTime(show, seconds, true);
        g_show = nullptr;
    }
    return 0;
}
