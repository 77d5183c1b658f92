// How the real program comes back after it ended with unsaved changes: a
// stop from the system (SIGTERM) is a clean end, a kill is not. Whatever
// happened, the relaunched show answers its doors before anything is asked,
// and the window opens whatever the operator answers.
//
// Art-Net goes to the fixed port, so these run in a network namespace of
// their own, with a private X server and session bus (the rehearsal rig).
#include "RehearsalRig.h"

#include "common/PlaceShow.h"

#include "cues/QZCue.h"
#include "cues/QZCueList.h"
#include "document/QZCueDocument.h"
#include "platform/CTError.h"
#include "playback/QZLiveStateRecord.h"

#include <QDateTime>
#include <QDirIterator>
#include <QElapsedTimer>

#include <optional>
#include <tuple>
#include <utility>
#include <vector>

namespace tessaline::test {
namespace {

// A saved show: cue 1 sets channel 1 to 40 %.
QString writeShow(const QString &path)
{
    QZCueDocument doc;
    doc.windowControllerDidLoadNib();
    const auto cue = doc.cues()->cueForCueNumberCreateChannelsSetup(1, true, doc.channelsSetup().get());
    cue->setChannelSubindexLevel(1, 0, 40);
    CTError error;
    return doc.saveDocumentAs(path, &error) ? QString() : error.description();
}

QStringList filesNamed(const QString &folder, const QString &pattern)
{
    QStringList found;
    QDirIterator it(folder, {pattern}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << it.next();
    return found;
}

// Whether a live-state record left under the home holds every one of those
// channels (from 1) above zero: one of the show whose file name is given, or
// of an untitled show when none is; and, when given, that cue on stage and
// that cue next.
bool recordHolds(RehearsalRig &rig, const QString &showName, const std::vector<int> &channels,
                 const QString &cue = {}, const QString &next = {})
{
    for (const QString &path : filesNamed(rig.path(QStringLiteral("data/tessaline/live")), QStringLiteral("*.xml"))) {
        if (path.contains(QLatin1String("/set-aside/")))
            continue;
        QFile file(path);
        const auto record =
            file.open(QIODevice::ReadOnly) ? QZLiveStateRecord::fromBytes(file.readAll(), nullptr) : std::nullopt;
        if (!record || (showName.isEmpty() ? !record->show.isEmpty() : QFileInfo(record->show).fileName() != showName))
            continue;
        if ((!cue.isEmpty() && record->cue != cue) || (!next.isEmpty() && record->next != next))
            continue;
        bool all = true;
        for (const int channel : channels)
            all = all && int(record->levels.size()) >= channel && record->levels[size_t(channel - 1)] > 0;
        if (all)
            return true;
    }
    return false;
}

// The frames that arrive within the time.
std::vector<std::vector<int>> framesFor(RehearsalRig &rig, int ms)
{
    std::vector<std::vector<int>> frames;
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired())
        if (std::vector<int> frame = rig.nextFrame(int(std::max<qint64>(1, deadline.remainingTime())));
            !frame.empty())
            frames.push_back(std::move(frame));
    return frames;
}

// The frames after a relaunch: the first comes, and it and every one in
// the few seconds after carry the look (no channel of it goes dark).
::testing::AssertionResult lookHolds(RehearsalRig &rig, const Wire &look)
{
    std::vector<int> frame = rig.nextFrame(kTimeoutMs);
    if (frame.empty())
        return ::testing::AssertionFailure() << "nothing on the wire after the relaunch";
    QDeadlineTimer seconds(3000);
    for (int n = 1; !frame.empty(); ++n, frame = seconds.hasExpired() ? std::vector<int>() : rig.nextFrame(1000))
        for (const auto &[slot, value] : look)
            if (frame[size_t(slot - 1)] != value)
                return ::testing::AssertionFailure() << "frame " << n << ": slot " << slot << " at "
                                                     << frame[size_t(slot - 1)] << ", not " << value;
    return ::testing::AssertionSuccess();
}

// The program's alerts: a show's question is titled "<show> - Tessaline",
// the program's own "Tessaline".
constexpr auto kAlert = "Tessaline$";

// Answers every alert that shows with Return, one after the other (one that
// comes a moment after the last went too); true when none is left. A
// question asked while another is open is on top and alone takes keys: the
// alerts are tried newest first.
bool answerEveryAlert(RehearsalRig &rig)
{
    for (int answered = 0; answered < 5; ++answered) {
        if (!waitFor([&] { return rig.shows(QLatin1String(kAlert)); }, 1500))
            return true;
        const QStringList alerts = rig.windowsTitled(QLatin1String(kAlert));
        bool one = false;
        for (auto id = alerts.crbegin(); id != alerts.crend() && !one; ++id)
            one = rig.keysTo(*id, {QStringLiteral("Return")}) && waitFor([&] {
                      return rig.windowsTitled(QLatin1String(kAlert)).size() < alerts.size();
                  });
        if (!one)
            return false;
    }
    return false;
}

// Seconds a started program takes to answer on the bus.
double secondsToAnswer(RehearsalRig &rig, const QStringList &arguments)
{
    QElapsedTimer clock;
    clock.start();
    if (!rig.startProgram(arguments))
        return 1e9;
    return double(clock.elapsed()) / 1000;
}

class Relaunch : public ::testing::Test
{
protected:
    // The first session: the show opened, a level typed and kept in its
    // temporary copy, not saved.
    bool editWithoutSaving(const QStringList &arguments)
    {
        if (!rig.startProgram(arguments))
            return false;
        // Cue display: the level goes into the current cue, cue 1. A copy
        // of the last session on offer holds the show's doors until it is
        // answered (Return: Open Copy).
        const auto cueDisplay = [&] { return rig.show(QStringLiteral("setMode"), {QStringLiteral("cues")}).code == 0; };
        if (!cueDisplay()
            && (rig.waitForWindow(QLatin1String(kAlert)).isEmpty() || !answerEveryAlert(rig) || !cueDisplay()))
            return false;
        if (rig.show(QStringLiteral("doCommandFromScript"), {QStringLiteral("2@50")}).code != 0)
            return false;
        return waitFor([&] { return !filesNamed(rig.path(QString()), QStringLiteral("*~tmp.qzcues")).isEmpty(); },
                       kTimeoutMs);
    }

    // A first session of an untitled show: cue 2 recorded with channels 1-2 at 80 %.
    bool recordAnUntitledCue()
    {
        return rig.startProgram() && rig.show(QStringLiteral("setMode"), {QStringLiteral("cues")}).code == 0
               && rig.show(QStringLiteral("doCommandFromScript"), {QStringLiteral("1>2@80")}).code == 0
               && rig.show(QStringLiteral("doCommandFromScript"), {QStringLiteral("record cue:2")}).code == 0;
    }

    // Two saved shows, n1 and n2, opened together; in each the mode set and
    // its command typed (show 1 first). False when a step failed.
    bool openTwoShowsAndType(const QString &mode, const QStringList &commands)
    {
        const QString n1 = rig.path(QStringLiteral("n1.qzcues")), n2 = rig.path(QStringLiteral("n2.qzcues"));
        if (!writeShow(n1).isEmpty() || !writeShow(n2).isEmpty() || !rig.startProgram({n1, n2}))
            return false;
        for (const int show : {1, 2}) {
            if (!waitFor([&] { return rig.showNumber(show, QStringLiteral("setMode"), {mode}).code == 0; }, kTimeoutMs)
                || rig.showNumber(show, QStringLiteral("doCommandFromScript"), {commands[show - 1]}).code != 0)
                return false;
        }
        return true;
    }

    void kill9()
    {
        ::kill(pid_t(rig.program().processId()), SIGKILL);
        rig.program().waitForFinished(kTimeoutMs);
    }

    RehearsalRig rig;
};

// SIGTERM with unsaved changes ends as a quit does: nothing blocks, the end
// is clean, and the next start names the show and answers at once; then
// the kept changes are offered in the window (again after a stop that came
// while they were offered), and declined they are kept
// aside where the question said, never offered again nor written over. A
// kill after the same edit is an unclean end: the show answers first, then
// the copy is offered in the window.
TEST_F(Relaunch, AStopFromTheSystemIsACleanEndAKillOffersTheCopyAfterTheShowAnswers)
{
    if (!startedInOwnNamespace(rig))
        return;
    const QString show = rig.path(QStringLiteral("show.qzcues"));
    ASSERT_EQ(writeShow(show), QString());

    ASSERT_TRUE(editWithoutSaving({show}));
    ASSERT_TRUE(rig.stopProgram()) << "SIGTERM ends the program with status 0";
    EXPECT_TRUE(filesNamed(rig.path(QStringLiteral("data")), QStringLiteral("*.xml")).filter(QStringLiteral("/live/")).isEmpty())
        << "a stop from the system is a clean end";
    EXPECT_LT(secondsToAnswer(rig, {show}), 10.0) << "the show answers on D-Bus at once";
    ASSERT_FALSE(rig.waitForWindow(QLatin1String(kAlert)).isEmpty()) << "the kept changes are offered";
    // A stop while the question is open answers nothing: offered again.
    ASSERT_TRUE(rig.stopProgram());
    EXPECT_LT(secondsToAnswer(rig, {show}), 10.0);
    ASSERT_FALSE(rig.waitForWindow(QLatin1String(kAlert)).isEmpty()) << "offered again after a stop while asked";
    ASSERT_TRUE(rig.keys(QLatin1String(kAlert), {QStringLiteral("Escape")})); // Open Show File
    EXPECT_TRUE(waitFor([&] { return !filesNamed(rig.path(QString()), QStringLiteral("show unsaved *.qzcues")).isEmpty(); },
                        kTimeoutMs))
        << "declined, the changes are kept aside";
    EXPECT_NEAR(rig.level(QStringLiteral("1"), QStringLiteral("2")), 0, 0.2) << "the show file as it was saved";
    ASSERT_TRUE(rig.stopProgram());
    EXPECT_LT(secondsToAnswer(rig, {show}), 10.0);
    QThread::msleep(1500);
    EXPECT_FALSE(rig.shows(QLatin1String(kAlert))) << "offered once; " << rig.windowTitles();
    ASSERT_TRUE(rig.stopProgram());

    ASSERT_TRUE(editWithoutSaving({show}));
    kill9();
    EXPECT_LT(secondsToAnswer(rig, {show}), 10.0) << "the show answers on D-Bus before anything is asked";
    ASSERT_FALSE(rig.waitForWindow(QLatin1String(kAlert)).isEmpty()) << "the copy is offered after a kill";
    // D-Bus answers while the question is open.
    EXPECT_EQ(rig.show(QStringLiteral("exportCSVPatch")).code, 0);
    ASSERT_TRUE(rig.keys(QLatin1String(kAlert), {QStringLiteral("Return")})); // Open Copy
    EXPECT_TRUE(waitFor([&] { return std::abs(rig.level(QStringLiteral("1"), QStringLiteral("2")) - 50) < 0.3; },
                        kTimeoutMs))
        << "the copy's level is in the show";
    EXPECT_TRUE(rig.running());
    EXPECT_FALSE(rig.waitForWindow(QStringLiteral("^show")).isEmpty()) << rig.windowTitles();
    kill9();
}

// Killed with cue 6 on stage and a change not saved: whatever the answer to
// the newer copy's question (Open Copy, Open Show File, Escape), cue 6's look
// stays on the wire and the next GO runs cue 7. The copy brings the
// programming alone; the stage and the place are the crash's.
TEST_F(Relaunch, EveryAnswerToTheCopyQuestionKeepsTheLookAndTheNextCue)
{
    if (!startedInOwnNamespace(rig))
        return;
    const QString show = rig.path(QStringLiteral("place.qzcues"));
    const Wire cue6{{1, 0}, {6, 255}, {7, 0}};
    const struct
    {
        const char *name;
        QStringList keys;
        bool copyTaken;
    } answers[] = {
        {"Open Copy", {QStringLiteral("Return")}, true},
        {"Open Show File", {QStringLiteral("Tab"), QStringLiteral("space")}, false},
        {"Escape", {QStringLiteral("Escape")}, false},
    };
    for (const auto &answer : answers) {
        SCOPED_TRACE(answer.name);
        // Nothing of the last round is left to offer.
        for (const QString &left : filesNamed(rig.path(QString()), QStringLiteral("*.qzcues")) +
                                       filesNamed(rig.path(QStringLiteral("data/tessaline/live")), QStringLiteral("*")))
            QFile::remove(left);
        ASSERT_EQ(writePlaceShow(show), QString());
        ASSERT_TRUE(rig.startProgram({show}));
        // Cue display: channel 8 of cue 1 changed, kept in the temporary copy alone.
        ASSERT_EQ(rig.show(QStringLiteral("setMode"), {QStringLiteral("cues")}).code, 0);
        ASSERT_EQ(rig.show(QStringLiteral("doCommandFromScript"), {QStringLiteral("8@50")}).code, 0);
        ASSERT_TRUE(waitFor([&] { return !filesNamed(rig.path(QString()), QStringLiteral("place~*~tmp.qzcues")).isEmpty(); },
                            kTimeoutMs));
        ASSERT_EQ(rig.show(QStringLiteral("setMode"), {QStringLiteral("live")}).code, 0);
        ASSERT_EQ(rig.callUntilTaken(QStringLiteral("liveGo"), "GO").code, 0);
        ASSERT_TRUE(rig.waitForWire({{1, 255}}));
        // Pressed again until it runs, as an operator would: right after a GO it is refused.
        ASSERT_TRUE(waitFor([&] {
            return rig.show(QStringLiteral("doCommandFromScript"), {QStringLiteral("GoToCue:6")}).code == 0
                   && rig.waitForWire(cue6, 3000);
        }, kTimeoutMs));
        // What a kill at once brings back is judged elsewhere: here the
        // record has taken the change.
        ASSERT_TRUE(waitFor([&] { return recordHolds(rig, QStringLiteral("place.qzcues"), {6}, QStringLiteral("6"),
                                                     QStringLiteral("7")); }, kTimeoutMs));
        kill9();
        rig.drainWire();

        ASSERT_TRUE(rig.startProgram());
        EXPECT_TRUE(lookHolds(rig, cue6)) << "before the answer";
        ASSERT_TRUE(rig.keys(QLatin1String(kAlert), answer.keys)) << rig.windowTitles();
        ASSERT_TRUE(rig.waitForWindowGone(QLatin1String(kAlert))) << rig.windowTitles();
        EXPECT_TRUE(lookHolds(rig, cue6)) << "after the answer";
        EXPECT_NEAR(rig.level(QStringLiteral("1"), QStringLiteral("8")), answer.copyTaken ? 50 : 0, 0.3)
            << "the copy's change is in the show only when the copy was opened";
        ASSERT_EQ(rig.callUntilTaken(QStringLiteral("liveGo"), "GO after the answer").code, 0);
        EXPECT_TRUE(rig.waitForWire({{6, 0}, {7, 255}})) << "the GO runs cue 7";
        ASSERT_TRUE(rig.stopProgram());
    }
}

// A show whose file name is as long as the disk allows keeps its unsaved
// work as any other: its temporary copy is written, a stop from the system
// then offers it, declined it is kept aside under the name the question
// gave, and after a kill the copy brings the level back.
TEST_F(Relaunch, AShowWithALongNameLosesNothingAtAStopOrAKill)
{
    if (!startedInOwnNamespace(rig))
        return;
    // 245 bytes with the suffix.
    const QString stem(238, u'L');
    const QString show = rig.path(stem + QStringLiteral(".qzcues"));
    ASSERT_EQ(writeShow(show), QString());

    ASSERT_TRUE(editWithoutSaving({show})) << "the temporary copy is written";
    ASSERT_TRUE(rig.stopProgram());
    ASSERT_TRUE(rig.startProgram({show}));
    const QString offer = rig.waitForWindow(QLatin1String(kAlert));
    ASSERT_FALSE(offer.isEmpty()) << "the kept changes are offered; " << rig.windowTitles();
    ASSERT_TRUE(rig.keys(QLatin1String(kAlert), {QStringLiteral("Escape")})); // Open Show File
    QStringList kept;
    EXPECT_TRUE(waitFor([&] {
        kept = filesNamed(rig.path(QString()), QStringLiteral("LLL* unsaved *.qzcues"));
        return !kept.isEmpty();
    }, kTimeoutMs)) << "declined, the changes are kept aside";
    if (!kept.isEmpty()) {
        QFile file(kept.first());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_GT(file.readAll().size(), 0);
        EXPECT_LE(QFileInfo(kept.first()).fileName().toUtf8().size(), 255);
    }
    ASSERT_TRUE(rig.stopProgram());

    ASSERT_TRUE(editWithoutSaving({show}));
    kill9();
    ASSERT_TRUE(rig.startProgram({show}));
    ASSERT_TRUE(rig.keys(QLatin1String(kAlert), {QStringLiteral("Return")})) << rig.windowTitles(); // Open Copy
    EXPECT_TRUE(waitFor([&] { return std::abs(rig.level(QStringLiteral("1"), QStringLiteral("2")) - 50) < 0.3; },
                        kTimeoutMs))
        << "the level typed before the kill is back";
    kill9();
}

// Save As (Ctrl+Shift+S) onto the file another window holds: the file
// panel's "replace?" answered Yes, the save is still refused with the
// reason in a window, the untitled show stays untitled and the file stays
// as the other window saved it.
TEST_F(Relaunch, SaveAsOntoAShowOpenInAnotherWindowIsRefused)
{
    if (!startedInOwnNamespace(rig))
        return;
    const QString n1 = rig.path(QStringLiteral("n1.qzcues"));
    ASSERT_EQ(writeShow(n1), QString());
    const auto bytesOfN1 = [&] {
        QFile file(n1);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray before = bytesOfN1();
    ASSERT_TRUE(rig.startProgram({n1}));
    ASSERT_FALSE(rig.waitForWindow(QStringLiteral("^n1")).isEmpty()) << rig.windowTitles();
    ASSERT_TRUE(rig.keys(QStringLiteral("^n1"), {QStringLiteral("ctrl+n")}));
    ASSERT_FALSE(rig.waitForWindow(QStringLiteral("^Untitled")).isEmpty()) << rig.windowTitles();
    ASSERT_TRUE(rig.keys(QStringLiteral("^Untitled"), {QStringLiteral("ctrl+shift+s")}));
    ASSERT_TRUE(rig.type(QStringLiteral("Save Show As"), QStringLiteral("n1.qzcues")));
    ASSERT_TRUE(rig.keys(QStringLiteral("Save Show As"), {QStringLiteral("Return")}));
    // The panel asks before replacing a file: Yes.
    ASSERT_TRUE(rig.keys(QStringLiteral("Save Show As"), {QStringLiteral("alt+y")}));
    EXPECT_FALSE(rig.waitForWindow(QStringLiteral("Tessaline$")).isEmpty()) << "refused in a window; "
                                                                            << rig.windowTitles();
    EXPECT_TRUE(rig.shows(QStringLiteral("^Untitled"))) << rig.windowTitles();
    EXPECT_EQ(bytesOfN1(), before) << "the other window's file is as it saved it";
    kill9();
}

// Started with no arguments ("reopen the last show" is on as shipped), the
// console ends with the show's window open whatever is answered; the copy
// is offered only after a kill, and a Discard at a clean quit discards it.
TEST_F(Relaunch, WithNoArgumentsTheShowAlwaysOpensAndADiscardedCopyIsNotOffered)
{
    if (!startedInOwnNamespace(rig))
        return;
    const QString show = rig.path(QStringLiteral("show.qzcues"));
    ASSERT_EQ(writeShow(show), QString());

    // Each answer to the offer after a kill leaves the show open.
    for (const QString &answer : {QStringLiteral("Return"), QStringLiteral("Escape")}) {
        ASSERT_TRUE(editWithoutSaving(answer == QLatin1String("Return") ? QStringList{show} : QStringList{}));
        kill9();
        ASSERT_TRUE(rig.startProgram());
        ASSERT_TRUE(rig.keys(QLatin1String(kAlert), {answer})) << "offered after a kill; " << rig.windowTitles();
        QThread::msleep(500);
        EXPECT_TRUE(rig.running()) << "answered with " << answer.toStdString();
        EXPECT_FALSE(rig.waitForWindow(QStringLiteral("^show")).isEmpty()) << rig.windowTitles();
        kill9();
    }

    // Ctrl+Q, Discard: a clean end with the changes thrown away. This start
    // follows a kill too, but the copy declined last time was kept aside:
    // nothing is offered again.
    ASSERT_TRUE(rig.startProgram());
    QThread::msleep(1500);
    EXPECT_FALSE(rig.shows(QLatin1String(kAlert))) << "a declined copy is not offered again; " << rig.windowTitles();
    EXPECT_EQ(filesNamed(rig.path(QString()), QStringLiteral("show unsaved *.qzcues")).size(), 1);
    ASSERT_EQ(rig.show(QStringLiteral("setMode"), {QStringLiteral("cues")}).code, 0);
    ASSERT_EQ(rig.show(QStringLiteral("doCommandFromScript"), {QStringLiteral("6@70")}).code, 0);
    ASSERT_TRUE(rig.keys(QStringLiteral("^show"), {QStringLiteral("ctrl+q")}));
    // Save is the default button; Discard is the next one.
    ASSERT_TRUE(rig.keys(QStringLiteral("^Unsaved Changes$"), {QStringLiteral("Tab"), QStringLiteral("space")}))
        << rig.windowTitles();
    ASSERT_TRUE(rig.program().waitForFinished(kTimeoutMs));
    EXPECT_TRUE(filesNamed(rig.path(QString()), QStringLiteral("show~*~tmp.qzcues")).isEmpty())
        << "the discarded changes' copy goes";
    ASSERT_TRUE(rig.startProgram());
    QThread::msleep(1500);
    EXPECT_FALSE(rig.shows(QLatin1String(kAlert))) << "nothing offered after a clean quit; " << rig.windowTitles();
    EXPECT_FALSE(rig.waitForWindow(QStringLiteral("^show")).isEmpty()) << rig.windowTitles();
    EXPECT_NEAR(rig.level(QStringLiteral("1"), QStringLiteral("6")), 0, 0.2);
    kill9();
}

// An untitled show, never saved, killed: the relaunch with no arguments
// brings it back under its own key with its cues, and says so; a second
// untitled show made then has a copy of its own.
TEST_F(Relaunch, AnUntitledShowKilledComesBackWithItsCues)
{
    if (!startedInOwnNamespace(rig))
        return;
    ASSERT_TRUE(recordAnUntitledCue());
    ASSERT_TRUE(waitFor([&] { return !filesNamed(rig.path(QString()), QStringLiteral("Untitled~*~tmp.qzcues")).isEmpty(); },
                        kTimeoutMs));
    const QStringList copies = filesNamed(rig.path(QString()), QStringLiteral("Untitled~*~tmp.qzcues"));
    kill9();

    ASSERT_TRUE(rig.startProgram());
    EXPECT_NEAR(rig.level(QStringLiteral("2"), QStringLiteral("1")), 80, 0.3) << "the unsaved cue is back";
    EXPECT_FALSE(rig.waitForWindow(QLatin1String(kAlert)).isEmpty()) << "the operator is told; " << rig.windowTitles();
    ASSERT_TRUE(rig.keys(QLatin1String(kAlert), {QStringLiteral("Return")}));
    EXPECT_TRUE(rig.waitForWindowGone(QLatin1String(kAlert))) << rig.windowTitles();
    // Edits go on into the same copy, not over another show's.
    ASSERT_EQ(rig.show(QStringLiteral("doCommandFromScript"), {QStringLiteral("3@30")}).code, 0);
    QThread::msleep(1000);
    EXPECT_EQ(filesNamed(rig.path(QString()), QStringLiteral("Untitled~*~tmp.qzcues")), copies);
    kill9();
}

// An untitled show saved under a name for the first time, then killed: the
// launch with no arguments brings back the saved show with its cue and its
// look, not an empty untitled one. A launch naming it opens it alone, even
// with an untitled show's record left beside it.
TEST_F(Relaunch, AShowKilledAfterItsFirstSaveAsComesBackAsTheSavedShow)
{
    if (!startedInOwnNamespace(rig))
        return;
    ASSERT_TRUE(recordAnUntitledCue());
    ASSERT_TRUE(rig.keys(QStringLiteral("^Untitled"), {QStringLiteral("ctrl+s")}));
    ASSERT_TRUE(rig.type(QStringLiteral("Save Show As"), QStringLiteral("n1.qzcues")));
    ASSERT_TRUE(rig.keys(QStringLiteral("Save Show As"), {QStringLiteral("Return")}));
    ASSERT_FALSE(rig.waitForWindow(QStringLiteral("^n1")).isEmpty()) << rig.windowTitles();
    const QString live = rig.path(QStringLiteral("data/tessaline/live"));
    EXPECT_TRUE(waitFor([&] { return filesNamed(live, QStringLiteral("untitled-*.xml")).isEmpty(); }, kTimeoutMs))
        << "the record moved to the saved show at once";
    kill9();

    ASSERT_TRUE(rig.startProgram());
    EXPECT_FALSE(rig.waitForWindow(QStringLiteral("^n1")).isEmpty()) << rig.windowTitles();
    EXPECT_NEAR(rig.level(QStringLiteral("2"), QStringLiteral("1")), 80, 0.3) << "the saved show's cue";
    EXPECT_FALSE(rig.shows(QStringLiteral("^Untitled"))) << rig.windowTitles();
    kill9();

    // An untitled show's record with a look, left by some earlier crash.
    {
        QZLiveStateRecord record;
        record.key = QStringLiteral("untitled-00000000beef");
        record.writtenMs = QDateTime::currentMSecsSinceEpoch();
        record.levels = {0, 0, 0, 55};
        QFile file(live + QStringLiteral("/untitled-00000000beef.xml"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(record.bytes());
    }
    ASSERT_TRUE(rig.startProgram({rig.path(QStringLiteral("n1.qzcues"))}));
    ASSERT_FALSE(rig.waitForWindow(QStringLiteral("^n1")).isEmpty()) << rig.windowTitles();
    QThread::msleep(1500);
    EXPECT_FALSE(rig.shows(QStringLiteral("^Untitled"))) << "only the named show opens; " << rig.windowTitles();
    kill9();
}

// A saved show and an untitled one open at a kill, each with a look of its
// own: the relaunch with no arguments brings both back, and no frame goes
// out with either one's channels dark.
TEST_F(Relaunch, ASavedAndAnUntitledShowKilledBothComeBackWithTheirLooks)
{
    if (!startedInOwnNamespace(rig))
        return;
    ASSERT_TRUE(rig.startProgram());
    ASSERT_EQ(rig.show(QStringLiteral("setMode"), {QStringLiteral("live")}).code, 0);
    ASSERT_EQ(rig.show(QStringLiteral("doCommandFromScript"), {QStringLiteral("1@40")}).code, 0);
    ASSERT_TRUE(rig.keys(QStringLiteral("^Untitled"), {QStringLiteral("ctrl+s")}));
    ASSERT_TRUE(rig.type(QStringLiteral("Save Show As"), QStringLiteral("n2.qzcues")));
    ASSERT_TRUE(rig.keys(QStringLiteral("Save Show As"), {QStringLiteral("Return")}));
    ASSERT_FALSE(rig.waitForWindow(QStringLiteral("^n2")).isEmpty()) << rig.windowTitles();
    ASSERT_TRUE(rig.keys(QStringLiteral("^n2"), {QStringLiteral("ctrl+n")}));
    ASSERT_TRUE(waitFor([&] { return rig.showNumber(2, QStringLiteral("setMode"), {QStringLiteral("live")}).code == 0; },
                        kTimeoutMs));
    ASSERT_EQ(rig.showNumber(2, QStringLiteral("doCommandFromScript"), {QStringLiteral("7@80")}).code, 0);
    ASSERT_EQ(rig.show(QStringLiteral("doCommandFromScript"), {QStringLiteral("5@60")}).code, 0);
    const Wire look{{1, 102}, {5, 153}, {7, 204}};
    ASSERT_TRUE(rig.waitForWire(look)) << "both looks on the wire";
    ASSERT_TRUE(waitFor([&] {
        return recordHolds(rig, QStringLiteral("n2.qzcues"), {1, 5}) && recordHolds(rig, QString(), {7});
    }, kTimeoutMs)) << "each show's look recorded";
    kill9();
    rig.drainWire();

    ASSERT_TRUE(rig.startProgram());
    EXPECT_TRUE(lookHolds(rig, look));
    EXPECT_FALSE(rig.waitForWindow(QStringLiteral("^n2")).isEmpty()) << rig.windowTitles();
    EXPECT_FALSE(rig.waitForWindow(QStringLiteral("^Untitled")).isEmpty()) << rig.windowTitles();
    kill9();
}

// Two saved shows with unsaved changes, stopped from the system: the
// relaunch with no arguments opens both (the last one last), and each
// one's kept changes are offered and taken.
TEST_F(Relaunch, TwoSavedShowsStoppedFromTheSystemBothComeBackWithTheirChangesOffered)
{
    if (!startedInOwnNamespace(rig))
        return;
    ASSERT_TRUE(openTwoShowsAndType(QStringLiteral("cues"), {QStringLiteral("2@50"), QStringLiteral("3@50")}));
    ASSERT_TRUE(waitFor([&] { return filesNamed(rig.path(QString()), QStringLiteral("n?~*~tmp.qzcues")).size() == 2; },
                        kTimeoutMs));
    ASSERT_TRUE(rig.stopProgram());

    ASSERT_TRUE(rig.startProgram());
    EXPECT_FALSE(rig.waitForWindow(QStringLiteral("^n1")).isEmpty()) << rig.windowTitles();
    EXPECT_FALSE(rig.waitForWindow(QStringLiteral("^n2")).isEmpty()) << rig.windowTitles();
    // Each copy offered, and taken (Open Copy): n1 came back first, n2
    // (the last show) after it.
    ASSERT_FALSE(rig.waitForWindow(QLatin1String(kAlert)).isEmpty()) << "offered; " << rig.windowTitles();
    ASSERT_TRUE(answerEveryAlert(rig)) << rig.windowTitles();
    EXPECT_TRUE(waitFor([&] {
        return std::abs(rig.level(QStringLiteral("1"), QStringLiteral("2"), 1) - 50) < 0.3
               && std::abs(rig.level(QStringLiteral("1"), QStringLiteral("3"), 2) - 50) < 0.3;
    }, kTimeoutMs)) << "each copy is in its show";
    kill9();
}

// Two saved shows open at a kill; the relaunch names one: that one comes
// back with its look, and the window says the other waits. Opened later
// from its file, the other's old stage is asked about before it goes out,
// and goes out when put back.
TEST_F(Relaunch, ANamedLaunchLeavesTheOtherShowWaitingAndItsStageGoesOutOnlyWhenAsked)
{
    if (!startedInOwnNamespace(rig))
        return;
    const QString n1 = rig.path(QStringLiteral("n1.qzcues")), n2 = rig.path(QStringLiteral("n2.qzcues"));
    ASSERT_TRUE(openTwoShowsAndType(QStringLiteral("live"), {QStringLiteral("1@40"), QStringLiteral("5@60")}));
    ASSERT_TRUE(rig.waitForWire({{1, 102}, {5, 153}}));
    ASSERT_TRUE(waitFor([&] {
        return recordHolds(rig, QStringLiteral("n1.qzcues"), {1}) && recordHolds(rig, QStringLiteral("n2.qzcues"), {5});
    }, kTimeoutMs));
    kill9();
    rig.drainWire();

    ASSERT_TRUE(rig.startProgram({n1}));
    EXPECT_TRUE(rig.waitForWire({{1, 102}})) << "the named show's look";
    ASSERT_FALSE(rig.waitForWindow(QLatin1String(kAlert)).isEmpty()) << "told what waits; " << rig.windowTitles();
    ASSERT_TRUE(answerEveryAlert(rig)) << rig.windowTitles();
    EXPECT_FALSE(rig.shows(QStringLiteral("^n2"))) << rig.windowTitles();

    ASSERT_TRUE(rig.keys(QStringLiteral("^n1"), {QStringLiteral("ctrl+o")}));
    ASSERT_TRUE(rig.type(QStringLiteral("^Open Show"), n2));
    ASSERT_TRUE(rig.keys(QStringLiteral("^Open Show"), {QStringLiteral("Return")}));
    ASSERT_FALSE(rig.waitForWindow(QStringLiteral("^n2")).isEmpty()) << rig.windowTitles();
    ASSERT_FALSE(rig.waitForWindow(QLatin1String(kAlert)).isEmpty()) << "asked; " << rig.windowTitles();
    // Nothing of n2's old stage went out while the question is open.
    for (const std::vector<int> &frame : framesFor(rig, 1500))
        ASSERT_EQ(frame[4], 0) << "n2's stage went out unasked";
    // Its newer copy (a level typed live) is offered too: Open Copy, Put On Stage.
    ASSERT_TRUE(answerEveryAlert(rig)) << rig.windowTitles();
    EXPECT_TRUE(rig.waitForWire({{1, 102}, {5, 153}})) << "put back when asked";
    kill9();
}

// A show left waiting by a named launch and opened later with File › Open
// offers its newer temporary copy as a launch does: the copy is kept aside
// before the question is up, no door programs the show while it is asked,
// and Open Copy brings its unsaved level back.
TEST_F(Relaunch, FileOpenOfAWaitingShowOffersItsCopyAndNoDoorWritesOverIt)
{
    if (!startedInOwnNamespace(rig))
        return;
    const QString n1 = rig.path(QStringLiteral("n1.qzcues")), n2 = rig.path(QStringLiteral("n2.qzcues"));
    ASSERT_TRUE(openTwoShowsAndType(QStringLiteral("cues"), {QStringLiteral("2@50"), QStringLiteral("3@50")}));
    ASSERT_TRUE(waitFor([&] { return filesNamed(rig.path(QString()), QStringLiteral("n?~*~tmp.qzcues")).size() == 2; },
                        kTimeoutMs));
    kill9();

    ASSERT_TRUE(rig.startProgram({n1}));
    ASSERT_FALSE(rig.waitForWindow(QLatin1String(kAlert)).isEmpty()) << "told what waits; " << rig.windowTitles();
    ASSERT_TRUE(answerEveryAlert(rig)) << rig.windowTitles();
    ASSERT_TRUE(rig.keys(QStringLiteral("^n1"), {QStringLiteral("ctrl+o")}));
    ASSERT_TRUE(rig.type(QStringLiteral("^Open Show"), n2));
    ASSERT_TRUE(rig.keys(QStringLiteral("^Open Show"), {QStringLiteral("Return")}));
    ASSERT_FALSE(rig.waitForWindow(QStringLiteral("^n2")).isEmpty()) << rig.windowTitles();
    EXPECT_TRUE(waitFor([&] { return !filesNamed(rig.path(QString()), QStringLiteral("n2 unsaved *.qzcues")).isEmpty(); },
                        kTimeoutMs))
        << "the offered copy is kept aside";
    ASSERT_FALSE(rig.waitForWindow(QLatin1String(kAlert)).isEmpty()) << rig.windowTitles();
    const Reply edit = rig.showNumber(2, QStringLiteral("doCommandFromScript"), {QStringLiteral("4@70")});
    EXPECT_NE(edit.code, 0) << "a door programs the show while its copy is offered";
    EXPECT_TRUE(edit.err.contains(QLatin1String(QZShowScripting::kQuestionOpenError))) << edit.err.toStdString();
    ASSERT_TRUE(answerEveryAlert(rig)) << rig.windowTitles(); // Open Copy, Put On Stage
    EXPECT_TRUE(waitFor([&] { return std::abs(rig.level(QStringLiteral("1"), QStringLiteral("3"), 2) - 50) < 0.3; },
                        kTimeoutMs))
        << "the copy's level is in the show";
    EXPECT_NEAR(rig.level(QStringLiteral("1"), QStringLiteral("4"), 2), 0, 0.2) << "the refused edit changed nothing";
    kill9();
}

// A second console started on the home of one that runs: it says so in a
// window, takes nothing of the first's, and its stop sends no frame over
// the first's stage nor takes its record: the first, killed later, comes
// back with its look.
TEST_F(Relaunch, ASecondConsoleOnTheSameHomeLeavesTheFirstOnesStageAndRecordAlone)
{
    if (!startedInOwnNamespace(rig))
        return;
    ASSERT_TRUE(rig.startProgram());
    ASSERT_EQ(rig.show(QStringLiteral("setMode"), {QStringLiteral("live")}).code, 0);
    ASSERT_EQ(rig.show(QStringLiteral("doCommandFromScript"), {QStringLiteral("1>2@80")}).code, 0);
    const Wire look{{1, 204}, {2, 204}};
    ASSERT_TRUE(rig.waitForWire(look));
    ASSERT_TRUE(waitFor([&] { return recordHolds(rig, QString(), {1, 2}); }, kTimeoutMs));

    std::unique_ptr<QProcess> first = rig.takeProgram();
    ASSERT_TRUE(rig.startProgram({}, false));
    ASSERT_TRUE(rig.keys(QLatin1String(kAlert), {QStringLiteral("Return")})) << "the second says so; " << rig.windowTitles();
    rig.drainWire();
    ASSERT_TRUE(rig.stopProgram());
    for (const std::vector<int> &frame : framesFor(rig, 1500))
        ASSERT_TRUE(frame[0] == 204 && frame[1] == 204) << "a frame over the first's stage: " << frame[0];
    EXPECT_TRUE(recordHolds(rig, QString(), {1, 2})) << "the first's record is there";

    rig.putProgramBack(std::move(first));
    kill9();
    rig.drainWire();
    ASSERT_TRUE(rig.startProgram());
    EXPECT_TRUE(lookHolds(rig, look));
    kill9();
}

// A big show's stage comes back before its cues are read: after a kill, the
// first frame carries the look of the crash while the log does not yet say
// the cues are read, no frame after it goes dark while they are, and once
// they are the place is the crash's (GO runs cue 2).
TEST_F(Relaunch, ABigShowsStageComesBackBeforeItsCuesAreRead)
{
    if (!startedInOwnNamespace(rig))
        return;
    const QString show = rig.path(QStringLiteral("big.qzcues"));
    {
        QZCueDocument doc;
        doc.windowControllerDidLoadNib();
        doc.setUndoableNumberOfChannels(24);
        const auto setup = doc.channelsSetup();
        for (int i = 1; i <= 10000; ++i) {
            const auto cue = doc.cues()->cueForCueNumberCreateChannelsSetup(float(i), true, setup.get());
            cue->setUp(0);
            cue->setDown(0);
            for (int n = 4; n <= 24; ++n)
                cue->setChannelSubindexLevel(n, 0, float((n + i) % 101));
        }
        const auto level = [&](int number, int channel, float percent) {
            doc.cues()->existingCueForCueNumber(float(number))->setChannelSubindexLevel(channel, 0, percent);
        };
        for (const auto &[number, channel, percent] : {std::tuple{1, 1, 40.0f}, {1, 2, 60.0f}, {1, 3, 80.0f},
                                                       {2, 1, 100.0f}, {2, 3, 20.0f}})
            level(number, channel, percent);
        CTError error;
        ASSERT_TRUE(doc.saveDocumentAs(show, &error)) << error.description().toStdString();
    }
    ASSERT_TRUE(rig.startProgram({show}));
    // Refused until the remembered output is on; once taken, never pressed again.
    ASSERT_EQ(rig.callUntilTaken(QStringLiteral("liveGo"), "GO").code, 0);
    const Wire look{{1, 102}, {2, 153}, {3, 204}};
    ASSERT_TRUE(rig.waitForWire(look));
    ASSERT_TRUE(waitFor([&] { return recordHolds(rig, QStringLiteral("big.qzcues"), {1, 2, 3}); }, kTimeoutMs));
    kill9();
    rig.drainWire();

    const QString cuesRead = QStringLiteral("The cues of \u201cbig.qzcues\u201d are read");
    const auto log = [&] {
        QFile file(rig.path(QStringLiteral("data/tessaline/logs/tessaline.log")));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    ASSERT_TRUE(rig.startProgram({}, false));
    const std::vector<int> first = rig.nextFrame(kTimeoutMs);
    const bool readBefore = log().contains(cuesRead);
    ASSERT_FALSE(first.empty()) << "nothing on the wire after the relaunch";
    EXPECT_FALSE(readBefore) << "the first frame waited for the cues";
    for (const auto &[slot, value] : look)
        EXPECT_EQ(first[size_t(slot - 1)], value) << "slot " << slot << " of the first frame";
    QDeadlineTimer limit(kTimeoutMs);
    bool read = false;
    while (!read && !limit.hasExpired()) {
        for (const std::vector<int> &frame : framesFor(rig, 200))
            for (const auto &[slot, value] : look)
                ASSERT_EQ(frame[size_t(slot - 1)], value) << "slot " << slot << " while the cues were read";
        read = log().contains(cuesRead);
    }
    EXPECT_TRUE(read) << "the cues are read after the stage";
    ASSERT_TRUE(rig.waitForBus());
    ASSERT_EQ(rig.callUntilTaken(QStringLiteral("liveGo"), "GO after the relaunch").code, 0);
    EXPECT_TRUE(rig.waitForWire({{1, 255}, {2, 0}, {3, 51}})) << "GO runs cue 2: the place is the crash's";
    kill9();
}

} // namespace
} // namespace tessaline::test
