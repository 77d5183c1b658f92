// A big show edited in a burst and killed in the middle of it, as the real
// program meets it: the temporary copy offered at the relaunch keeps up with
// the burst. Judged in the copy's bytes, read as a show.
//
// The program runs on a session bus of its own (its scripting doors) with a
// private home and no network output.
#include "common/ConsoleProcess.h"
#include "common/PrivateSessionBus.h"
#include "common/WaitFor.h"

#include "app/scripting/QZShowScripting.h"
#include "cues/QZCue.h"
#include "cues/QZCueList.h"
#include "document/QZCueDocument.h"
#include "platform/CTError.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <cmath>
#include <cstdio>
#include <memory>

namespace tessaline::test {
namespace {

constexpr int kTimeoutMs = 60000;

// The show: kCues cues on kChannels channels. Channel 1 holds one level in
// each run of kRun cues, and another in the next run, so an edit of it in
// cue 1 tracks through the first run (kRun cues change) and stops at the
// next; the other channels differ from cue to cue.
constexpr int kCues = 10000;
constexpr int kChannels = 48;
constexpr int kRun = 100;
constexpr float kFirstLevel = 5;
constexpr float kNextRunLevel = 55;

// Edit n of the burst sets channel 1 of cue 1 to this level.
float levelOfEdit(int n)
{
    return kFirstLevel + float(n);
}

QString writeShow(const QString &path)
{
    QZCueDocument doc;
    doc.windowControllerDidLoadNib();
    doc.setUndoableNumberOfChannels(kChannels);
    doc.patchOneToOne();
    const auto setup = doc.channelsSetup();
    for (int i = 1; i <= kCues; ++i) {
        const auto cue = doc.cues()->cueForCueNumberCreateChannelsSetup(float(i), true, setup.get());
        cue->setChannelSubindexLevel(1, 0, (i - 1) / kRun % 2 == 0 ? kFirstLevel : kNextRunLevel);
        for (int n = 2; n <= kChannels; ++n)
            cue->setChannelSubindexLevel(n, 0, float((n + i) % 101));
    }
    CTError error;
    return doc.saveDocumentAs(path, &error) ? QString() : error.description();
}

class BurstOfEdits : public ::testing::Test
{
protected:
    void TearDown() override
    {
        QDBusConnection::disconnectFromBus(QStringLiteral("burst"));
        killProcesses({program.get(), &bus});
    }

    void prepare()
    {
        ASSERT_TRUE(home.isValid());
        busAddress = startSessionBus(bus, kTimeoutMs);
        ASSERT_FALSE(busAddress.isEmpty());
        ASSERT_TRUE(writeConsolePreferences(
            home, "remember_live_status=true\nreopen_last_file=true\nsave_tmp_on_record=true\n"));
    }

    void start(const QStringList &arguments = {})
    {
        program = startConsole(home, busAddress, arguments, kTimeoutMs);
        ASSERT_TRUE(program);
    }

    // A method of show 1's scripting interface; true when it answered success.
    bool callShow(const QString &method, const QStringList &arguments = {})
    {
        QDBusConnection connection = QDBusConnection::connectToBus(busAddress, QStringLiteral("burst"));
        QDBusMessage message = QDBusMessage::createMethodCall(
            QLatin1String(QZShowScripting::kServiceName), QStringLiteral("/shows/1"),
            QLatin1String(QZShowScripting::kInterfaceName), method);
        for (const QString &argument : arguments)
            message << argument;
        return connection.call(message, QDBus::Block, kTimeoutMs).type() == QDBusMessage::ReplyMessage;
    }

    // Files under the program's home whose names match.
    QStringList filesNamed(const QString &pattern) const
    {
        QStringList found;
        QDirIterator it(home.path(), {pattern}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            found << it.next();
        return found;
    }

    QTemporaryDir home;
    QProcess bus;
    QString busAddress;
    std::unique_ptr<QProcess> program;
};

// An edit a second on a big show, each tracked through a hundred cues, killed
// in the middle of the burst: the copy offered at the relaunch holds one of
// the burst's recent edits, whole (the run's last cue holds what its first
// does), not the first edit of the burst. How far behind the kill it is, is
// printed; what is judged is only that it holds an edit made well before the
// kill.
TEST_F(BurstOfEdits, AKillInTheMiddleLeavesACopyOfARecentEdit)
{
    constexpr int kEdits = 20;
    // The copy holds at least the edit made this many edits (seconds) before
    // the last: the copy is a few seconds behind at most; the rest is the
    // room a loaded machine and a sanitizer's build need.
    constexpr int kMostMissing = 10;

    ASSERT_NO_FATAL_FAILURE(prepare());
    const QString show = home.filePath(QStringLiteral("show.qzcues"));
    ASSERT_EQ(writeShow(show), QString());
    ASSERT_NO_FATAL_FAILURE(start({show}));
    ASSERT_TRUE(waitFor([&] { return callShow(QStringLiteral("exportCSVPatch")) || program->state() != QProcess::Running; },
                        kTimeoutMs)
                && program->state() == QProcess::Running)
        << "the show answers on its door";
    // Cue display: a level typed goes into the current cue, cue 1.
    ASSERT_TRUE(callShow(QStringLiteral("setMode"), {QStringLiteral("cues")}));

    QElapsedTimer burst;
    burst.start();
    for (int n = 1; n <= kEdits; ++n) {
        // One a second, from the burst's start (an edit that took longer
        // is followed at once).
        while (burst.elapsed() < qint64(n - 1) * 1000)
            QThread::msleep(10);
        ASSERT_TRUE(callShow(QStringLiteral("doCommandFromScript"),
                             {QStringLiteral("1@%1").arg(double(levelOfEdit(n)))}))
            << "edit " << n;
    }
    const qint64 burstMs = burst.elapsed();
    ::kill(pid_t(program->processId()), SIGKILL);
    ASSERT_TRUE(program->waitForFinished(kTimeoutMs));

    // Relaunched as the operator does, with nothing named: the show reopens
    // and its newer copy is offered, kept aside while it is asked about.
    ASSERT_NO_FATAL_FAILURE(start());
    QStringList copies;
    ASSERT_TRUE(waitFor([&] { return !(copies = filesNamed(QStringLiteral("show unsaved *.qzcues"))).isEmpty(); },
                        kTimeoutMs))
        << "no copy offered after the relaunch";
    ASSERT_EQ(copies.size(), 1);
    QZCueDocument offered;
    CTError error;
    ASSERT_TRUE(offered.readFromURLOfTypeError(copies[0], QLatin1String(QZCueDocument::kShowFileType), &error))
        << error.description().toStdString();
    const auto first = offered.cues()->existingCueForCueNumber(1);
    const auto last = offered.cues()->existingCueForCueNumber(float(kRun));
    const auto next = offered.cues()->existingCueForCueNumber(float(kRun + 1));
    ASSERT_TRUE(first && last && next);
    const double level = first->levelForChannelSubindex(1, 0);
    const int held = int(std::lround(level - kFirstLevel));
    ASSERT_TRUE(held >= 1 && held <= kEdits && std::abs(level - levelOfEdit(held)) < 0.01)
        << "the copy holds channel 1 at " << level << ", no edit's level";
    EXPECT_NEAR(last->levelForChannelSubindex(1, 0), level, 0.01)
        << "the copy's cue " << kRun << " holds another state of the show than its cue 1";
    EXPECT_NEAR(next->levelForChannelSubindex(1, 0), kNextRunLevel, 0.01) << "the edits tracked past the run";
    std::printf("the copy holds edit %d of %d (the burst took %.1f s)\n", held, kEdits, double(burstMs) / 1000);
    EXPECT_GE(held, kEdits - kMostMissing) << "the copy lags the burst";

    ::kill(pid_t(program->processId()), SIGKILL);
    program->waitForFinished(kTimeoutMs);
}

} // namespace
} // namespace tessaline::test
