// What keeping a big show's temporary copy costs the main thread, and how far
// the copy lags behind a burst of edits. A saved show of N cues on a patch of
// C channels (every cue sets every channel) takes one edit a second for five
// seconds, as an operator correcting cues does; a watcher thread notes when
// the copy on disk holds each edit. Printed per show: the main thread's
// longest stall while the copies are made (the longest gap between two turns
// of a 1 ms timer) and its longest step (the most CPU one event took), its
// CPU time over the burst and until the copy holds the last edit, how long
// after the last edit the copy held it, and what a snapshot taken whole holds
// the main thread for. Then a fader that never pauses (below, runShow).
// BENCH_COPY_SHOWS lists the shows as "cues x channels" pairs (default
// "2000x512,10000x512").
#include "cues/QZCue.h"
#include "cues/QZCueList.h"
#include "document/QZCueDocument.h"
#include "document/QZTemporaryCopyChanges.h"
#include "document/QZShowSettings.h"
#include "foundation/CTLog.h"
#include "foundation/CTXMLObject.h"
#include "foundation/QZBackgroundFileWriter.h"
#include "platform/CTError.h"
#include "platform/CTUndoManager.h"
#include "platform/CTUserDefaults.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

using namespace tessaline;
using Clock = std::chrono::steady_clock;

namespace {

double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

double processCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The main thread's longest step: the most CPU it spent on one event (a
// slice of the copy's snapshot, an edit, a timer), which a busy machine's
// waits for a core do not swell as they do the stalls.
class TimedApplication : public QCoreApplication
{
public:
    using QCoreApplication::QCoreApplication;
    bool notify(QObject *receiver, QEvent *event) override
    {
        const double start = threadCpuSeconds();
        const bool handled = QCoreApplication::notify(receiver, event);
        if (QThread::currentThread() == thread())
            longestEventMs = std::max(longestEventMs, (threadCpuSeconds() - start) * 1000);
        return handled;
    }
    inline static double longestEventMs = 0;
};

// The fader moves channel 1 of the first of the last this many cues, which
// hold it at one level, so each move runs on into the others (tracking).
constexpr int kFaderRun = 100;

void fill(QZCueDocument &doc, int cues, int channels)
{
    doc.windowControllerDidLoadNib();
    doc.setUndoableNumberOfChannels(channels);
    doc.patchOneToOne();
    const auto setup = doc.channelsSetup();
    for (int i = 1; i <= cues; ++i) {
        auto cue = doc.cues()->cueForCueNumberCreateChannelsSetup(float(i), true, setup.get());
        for (int n = 1; n <= channels; ++n)
            cue->setChannelSubindexLevel(n, 0, n == 1 && i > cues - kFaderRun ? 30.0f : float((n + i) % 101));
    }
    doc.undoManager().removeAllActions();
}

QByteArray readWhole(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Polls the copy off the main thread and notes when it first holds the text.
class CopyWatcher
{
public:
    explicit CopyWatcher(QString path) : m_path(std::move(path)), m_thread([this] { run(); }) {}
    ~CopyWatcher()
    {
        m_stop = true;
        m_thread.join();
    }
    void expect(const QByteArray &text)
    {
        std::lock_guard guard(m_lock);
        m_expected = text;
        m_heldAt.reset();
    }
    std::optional<Clock::time_point> heldAt()
    {
        std::lock_guard guard(m_lock);
        return m_heldAt;
    }
    // Each copy seen holding a fader step: when, and the step.
    std::vector<std::pair<Clock::time_point, int>> faderSteps()
    {
        std::lock_guard guard(m_lock);
        return m_faderSteps;
    }
    static constexpr char kFaderStep[] = "Fader step ";

private:
    void run()
    {
        // A big show's copy is kept up by changes beside it: the copy holds
        // what the two hold together.
        const QString changesPath = QZTemporaryCopyChanges::changesPath(m_path);
        std::pair<QDateTime, QDateTime> seen;
        while (!m_stop) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            const QFileInfo info(m_path);
            const QFileInfo changesInfo(changesPath);
            const std::pair<QDateTime, QDateTime> times{info.lastModified(), changesInfo.lastModified()};
            if (!info.exists() || times == seen)
                continue;
            seen = times;
            const QByteArray whole = readWhole(m_path);
            const auto withChanges = changesInfo.exists()
                                         ? QZTemporaryCopyChanges::applied(whole, readWhole(changesPath), nullptr)
                                         : std::nullopt;
            const QByteArray bytes = withChanges ? *withChanges : whole;
            // Searched outside the lock: a big show's copy takes a good part
            // of a second to search, and the main thread asks in between.
            QByteArray expected;
            {
                std::lock_guard guard(m_lock);
                if (!m_heldAt)
                    expected = m_expected;
            }
            if (!expected.isEmpty() && bytes.contains(expected)) {
                std::lock_guard guard(m_lock);
                if (!m_heldAt && expected == m_expected)
                    m_heldAt = Clock::now();
            }
            const qsizetype at = bytes.indexOf(kFaderStep);
            if (at >= 0) {
                const int step = std::atoi(bytes.constData() + at + qsizetype(sizeof(kFaderStep)) - 1);
                std::lock_guard guard(m_lock);
                if (m_faderSteps.empty() || m_faderSteps.back().second != step)
                    m_faderSteps.emplace_back(Clock::now(), step);
            }
            // A copy written again within the file time's resolution is read again.
            seen = {};
        }
    }

    QString m_path;
    std::mutex m_lock;
    QByteArray m_expected;
    std::optional<Clock::time_point> m_heldAt;
    std::vector<std::pair<Clock::time_point, int>> m_faderSteps;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

void runShow(const QString &folder, int cues, int channels)
{
    QZCueDocument doc;
    QElapsedTimer made;
    made.start();
    fill(doc, cues, channels);
    CTError error;
    const QString show = QStringLiteral("%1/show-%2x%3.qzcues").arg(folder).arg(cues).arg(channels);
    if (!doc.saveDocumentAs(show, &error)) {
        std::printf("could not save %s\n", qPrintable(show));
        return;
    }
    QZBackgroundFileWriter::shared().waitUntilIdle();
    std::printf("%d cues x %d channels: made and saved in %.1f s\n", cues, channels, made.elapsed() / 1000.0);
    // The first copy after the show opens: every cue's text made, and made
    // again tidied for the comparison with the file. Its CPU over every
    // thread (best of three opened shows: a busy machine swells single takes).
    {
        const QString opened = QStringLiteral("%1/opened-%2x%3.qzcues").arg(folder).arg(cues).arg(channels);
        const QString type = QString::fromLatin1(QZCueDocument::kShowFileType);
        double bestCpu = 1e9, bestMs = 1e9;
        if (doc.saveDocumentTo(opened, type, &error)) {
            for (int i = 0; i < 3; ++i) {
                QZCueDocument first;
                if (!first.readFromURLOfTypeError(opened, type, &error))
                    break;
                first.windowControllerDidLoadNib();
                first.undoManager().beginUndoGrouping();
                first.settings().setUndoableShow(QStringLiteral("First copy"));
                first.undoManager().endUndoGrouping();
                const double cpu = processCpuSeconds();
                const Clock::time_point start = Clock::now();
                first.saveTemporaryFile();
                QZBackgroundFileWriter::shared().waitUntilIdle();
                bestMs = std::min(bestMs, msSince(start));
                bestCpu = std::min(bestCpu, processCpuSeconds() - cpu);
            }
            std::printf("  the first copy after opening: %.0f ms of CPU, done in %.0f ms (best of 3)\n",
                        bestCpu * 1000, bestMs);
        }
    }
    // For comparison: the copy's whole text made at once on the main
    // thread, as it once was at every copy.
    const Clock::time_point whole = Clock::now();
    const auto tree = doc.xmlObject();
    const double treeMs = msSince(whole);
    const QByteArray text = tree->nsdataWithDocType(QString());
    std::printf("  the copy's text made whole on the main thread: %.0f ms (%.1f MB): its tree %.0f ms, the text "
                "of the tree %.0f ms\n",
                msSince(whole), double(text.size()) / 1e6, treeMs, msSince(whole) - treeMs);

    // The main thread's longest stall: the longest gap between turns of a 1 ms timer.
    double longestStallMs = 0;
    Clock::time_point lastTick = Clock::now();
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longestStallMs = std::max(longestStallMs, msSince(lastTick));
        lastTick = Clock::now();
    });
    const auto spin = [&](double ms) {
        const Clock::time_point until = Clock::now() + std::chrono::microseconds(qint64(ms * 1000));
        while (Clock::now() < until)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    };
    CopyWatcher watcher(QZCueDocument::temporaryFilePathForShow(show));
    spin(200);
    lastTick = Clock::now();
    TimedApplication::longestEventMs = 0;
    ticker.start();
    const double cpuStart = threadCpuSeconds();
    constexpr int kEdits = 5;
    Clock::time_point lastEdit;
    for (int i = 1; i <= kEdits; ++i) {
        const QString name = QStringLiteral("Burst edit %1").arg(i);
        if (i == kEdits)
            watcher.expect(name.toUtf8());
        doc.undoManager().beginUndoGrouping();
        doc.settings().setUndoableShow(name);
        doc.undoManager().endUndoGrouping();
        lastEdit = Clock::now();
        if (i < kEdits)
            spin(1000);
    }
    const Clock::time_point limit = Clock::now() + std::chrono::seconds(120);
    while (!watcher.heldAt() && Clock::now() < limit)
        spin(20);
    const double cpu = threadCpuSeconds() - cpuStart;
    ticker.stop();
    const auto held = watcher.heldAt();
    std::printf("  main thread: longest stall %.1f ms (its longest step %.1f ms of CPU), CPU %.2f s over the burst "
                "and the copy\n",
                longestStallMs, TimedApplication::longestEventMs, cpu);
    if (held)
        std::printf("  the copy held the last edit %.2f s after it\n",
                    std::chrono::duration<double>(*held - lastEdit).count());
    else
        std::printf("  the copy did not hold the last edit within 120 s\n");
    QZBackgroundFileWriter::shared().waitUntilIdle();
    // A snapshot taken whole (a close, or changes that never let the slices
    // finish): what it holds the main thread for, taken a few times after an
    // edit of no cue (a busy machine makes single takes vary).
    std::vector<double> takes;
    for (int i = 0; i < 7; ++i) {
        doc.undoManager().beginUndoGrouping();
        doc.settings().setUndoableShow(QStringLiteral("Whole %1").arg(i));
        doc.undoManager().endUndoGrouping();
        const Clock::time_point snapshot = Clock::now();
        doc.saveTemporaryFile();
        takes.push_back(msSince(snapshot));
        QZBackgroundFileWriter::shared().waitUntilIdle();
    }
    std::sort(takes.begin(), takes.end());
    std::printf("  a snapshot taken whole holds the main thread %.0f ms (median of %zu; %.0f-%.0f)\n",
                takes[takes.size() / 2], takes.size(), takes.front(), takes.back());

    // A fader that never pauses: channel 1 of a cue moved at 44 Hz for
    // BENCH_FADER_SECONDS (default 15), tracking on into the cues after it,
    // each step naming the show after itself so the copy tells which step it
    // holds. Printed: the main thread's longest stall, and the longest any
    // step waited for a copy holding it (from the copies seen).
    const char *faderEnv = std::getenv("BENCH_FADER_SECONDS");
    const double faderSeconds = faderEnv && *faderEnv ? std::atof(faderEnv) : 15.0;
    if (faderSeconds <= 0 || cues < kFaderRun)
        return;
    doc.setTrackingMode(true);
    const auto faderCue = doc.cues()->existingCueForCueNumber(float(cues - kFaderRun + 1));
    std::vector<Clock::time_point> stepTimes;
    spin(500);
    longestStallMs = 0;
    TimedApplication::longestEventMs = 0;
    lastTick = Clock::now();
    ticker.start();
    const Clock::time_point faderStart = Clock::now();
    const auto period = std::chrono::microseconds(1000000 / 44);
    while (msSince(faderStart) < faderSeconds * 1000) {
        const int step = int(stepTimes.size());
        doc.undoManager().beginUndoGrouping();
        doc.recordCueChannelSubindexLevel(faderCue, 1, 0, float(20 + step % 60));
        doc.settings().setUndoableShow(QStringLiteral("%1%2").arg(QLatin1String(CopyWatcher::kFaderStep)).arg(step));
        doc.undoManager().endUndoGrouping();
        stepTimes.push_back(Clock::now());
        const Clock::time_point due = faderStart + period * (step + 1);
        while (Clock::now() < due)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 1);
    }
    const double faderStallMs = longestStallMs;
    const double faderStepMs = TimedApplication::longestEventMs;
    const int lastStep = int(stepTimes.size()) - 1;
    while (msSince(stepTimes.back()) < 30000
           && (watcher.faderSteps().empty() || watcher.faderSteps().back().second != lastStep))
        spin(20);
    ticker.stop();
    // Each copy seen: the first step it holds that the copy before lacked
    // had waited from its own time until then.
    double longestBehind = 0;
    int lacked = 0;
    for (const auto &[seen, step] : watcher.faderSteps()) {
        if (step < lacked || lacked >= int(stepTimes.size()))
            continue;
        longestBehind = std::max(longestBehind, std::chrono::duration<double>(seen - stepTimes[lacked]).count());
        lacked = step + 1;
    }
    const auto seen = watcher.faderSteps();
    std::printf("  a fader at 44 Hz for %.0f s (%d steps, tracked into %d cues; channel 1 of the last cue %.0f): "
                "main thread's longest stall %.1f ms (its longest step %.1f ms of CPU); %zu copies seen, a step waited at most %.2f s for a copy "
                "holding it%s\n",
                faderSeconds, lastStep + 1, kFaderRun - 1,
                doc.cues()->existingCueForCueNumber(float(cues))->levelForChannelSubindex(1, 0), faderStallMs,
                faderStepMs, seen.size(), longestBehind,
                !seen.empty() && seen.back().second == lastStep ? "" : " (the last step never held)");
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    setenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toLocal8Bit().constData(), 1);
    setenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toLocal8Bit().constData(), 1);
    TimedApplication app(argc, argv);
    auto &defaults = CTUserDefaults::standardUserDefaults();
    defaults.setObjectForKey(home.filePath(QStringLiteral("snapshots")), QStringLiteral("snapshot_directory"));
    defaults.setBoolForKey(true, QStringLiteral("save_tmp_on_record"));
    const char *shows = std::getenv("BENCH_COPY_SHOWS");
    const QString list = QString::fromLatin1(shows && *shows ? shows : "2000x512,10000x512");
    for (const QString &shape : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList sizes = shape.split(QLatin1Char('x'));
        if (sizes.size() == 2)
            runShow(home.path(), sizes[0].toInt(), sizes[1].toInt());
    }
    QZBackgroundFileWriter::shutdownShared();
    return 0;
}
