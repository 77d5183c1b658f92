// The record of a show's live state: taken while the show runs, gone at a
// clean close, and put back, fade and all, when a show opens after a session
// that ended without one.
#include "ShowFixture.h"

#include "foundation/CTLog.h"
#include "foundation/QZBackgroundFileWriter.h"
#include "playback/QZLiveRecordQuickCopy.h"
#include "playback/QZLiveStateKeeper.h"

#include <QDateTime>

#include <algorithm>
#include <cstring>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tessaline;
using namespace tessaline::test;

namespace {

// One show on its own output loop (run pass by pass) and output.
struct RunningShow
{
    RunningShow(const QString &file)
    {
        manager.setInterfacesForDMXOutput({out});
        show.doc.setFileURL(file);
        show.cue(1, 1, 10, 100, 4, 4);
        show.live().windowDidBecomeKey();
    }
    void passAt(double t)
    {
        clock->set(1000 + t);
        manager.runPass();
        drainEvents();
    }
    std::shared_ptr<QZTestClock> clock = std::make_shared<QZTestClock>();
    QZFadeBufferManager manager{false, clock};
    std::shared_ptr<CapturingOutput> out = std::make_shared<CapturingOutput>();
    Show show{clock, &manager};
};

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What a crash leaves: the record on disk as the crashed session wrote it.
void leaveRecord(const QString &path, const QByteArray &bytes)
{
    QZBackgroundFileWriter::shared().waitUntilIdle();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile put(path);
    ASSERT_TRUE(put.open(QIODevice::WriteOnly));
    put.write(bytes);
}

// The shared log written to a file the test reads back.
struct LogCapture
{
    LogCapture() { CTLog::beginSharedCTLogWithPathStartMessage(path, QString()); }
    ~LogCapture() { CTLog::endSharedCTLog(); }
    QString text() const { return QString::fromUtf8(readAll(path)); }
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("test.log"));
};

// The record a session of show.qzcues leaves with cue 1 (channels 1-10 to
// full in 4 s, channel 30 to 60 % in it, unsaved) halfway: the crashed
// session's keeper ends without its clean end.
QByteArray recordOfAFadeHalfway(const QString &file)
{
    RunningShow crashed(file);
    const auto cue = crashed.show.doc.cues()->existingCueForCueNumber(1);
    crashed.show.doc.setCueChannelSubindexLevel(cue, 30, 0, 60);
    QZLiveStateKeeper keeper(*crashed.show.playback);
    crashed.show.live().goToCueNamed(QStringLiteral("1"));
    crashed.passAt(2);
    EXPECT_EQ(crashed.out->levels[0], 128);
    EXPECT_NEAR(crashed.out->levels[29], 77, 1);
    // Taken again now: the show's clock ran 2 s that the wall clock did not.
    keeper.recordNow();
    QZBackgroundFileWriter::shared().waitUntilIdle();
    return readAll(QZLiveStateKeeper::recordPathForShow(file));
}

TEST(LiveStateKeeper, ACrashedSessionsStageComesBackAndItsFadeEndsAtItsTarget)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("show.qzcues"));
    const QString record = QZLiveStateKeeper::recordPathForShow(file);
    ASSERT_FALSE(record.isEmpty());
    QByteArray leftBehind;
    {
        RunningShow crashed(file);
        QZFadeBufferManager::setSharedFadeBufferManager(&crashed.manager);
        QZLiveStateKeeper keeper(*crashed.show.playback);
        EXPECT_FALSE(keeper.restoredAfterUncleanEnd());
        // Channel 20 captured at 40 %, cue 1 halfway up (channel 20 halfway to its 40 %).
        {
            std::lock_guard<std::recursive_mutex> guard(crashed.show.doc.liveStateLock());
            crashed.show.doc.liveCue()->setChannelSubindexLevel(20, 0, 40);
            crashed.show.doc.setCueChannelSubindexMark(crashed.show.doc.liveCue(), 20, 0, true);
        }
        crashed.show.live().goToCueNamed(QStringLiteral("1"));
        crashed.passAt(2);
        ASSERT_EQ(crashed.out->levels[0], 128);
        keeper.recordNow();
        QZBackgroundFileWriter::shared().waitUntilIdle();
        leftBehind = readAll(record);
        ASSERT_FALSE(leftBehind.isEmpty());
        EXPECT_TRUE(QZLiveStateKeeper::hasRecordForShow(file));
        QZFadeBufferManager::setSharedFadeBufferManager(nullptr);
    }
    // The keeper's end is a clean close: the record is gone.
    EXPECT_FALSE(QZLiveStateKeeper::hasRecordForShow(file));

    // A crash leaves it where it was.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(record).absolutePath()));
    QFile put(record);
    ASSERT_TRUE(put.open(QIODevice::WriteOnly));
    put.write(leftBehind);
    put.close();

    RunningShow relaunched(file);
    QZFadeBufferManager::setSharedFadeBufferManager(&relaunched.manager);
    {
        QZLiveStateKeeper keeper(*relaunched.show.playback);
        EXPECT_TRUE(keeper.restoredAfterUncleanEnd());
        // From the first pass on: the levels reached, never less, up to the target.
        int last = 0;
        for (double t = 0; t <= 4.5; t += 0.5) {
            relaunched.passAt(t);
            EXPECT_GE(relaunched.out->levels[0], 127) << "at " << t << " s";
            EXPECT_GE(relaunched.out->levels[0], last) << "at " << t << " s";
            last = relaunched.out->levels[0];
            EXPECT_GE(relaunched.out->levels[19], 51) << "the captured level, at " << t << " s";
        }
        EXPECT_EQ(relaunched.out->levels[0], 255);
        EXPECT_EQ(relaunched.out->levels[19], 102) << "the captured level reaches its own target";
        EXPECT_FALSE(relaunched.show.doc.liveCue()->isRunning());
        // GO goes on from there.
        ASSERT_TRUE(relaunched.show.doc.liveCue()->currentCue());
        EXPECT_FLOAT_EQ(relaunched.show.doc.liveCue()->currentCue()->number(), 1);
    }
    QZFadeBufferManager::setSharedFadeBufferManager(nullptr);
    QZBackgroundFileWriter::shared().waitUntilIdle();
    EXPECT_FALSE(QZLiveStateKeeper::hasRecordForShow(file));
}

// The fade at the crash goes on from where it stands with the time it has
// left, to the targets it had: channel 30's level, never saved, is not
// dropped for the cue as the reopened file has it.
TEST(LiveStateKeeper, AFadeGoesOnToTheRecordedTargetsWithTheTimeItHasLeft)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("show.qzcues"));
    const QByteArray left = recordOfAFadeHalfway(file);
    ASSERT_FALSE(left.isEmpty());
    leaveRecord(QZLiveStateKeeper::recordPathForShow(file), left);

    RunningShow relaunched(file);
    relaunched.manager.holdOutput();
    QZLiveStateKeeper keeper(*relaunched.show.playback);
    ASSERT_TRUE(keeper.restoredAfterUncleanEnd());
    EXPECT_FALSE(relaunched.manager.outputHeld()) << "the restored stage goes out at once";
    relaunched.passAt(0);
    // Where the fade stands (2 s of 4, and the moments the relaunch took),
    // not from the start or at the end.
    EXPECT_GE(relaunched.out->levels[0], 127);
    EXPECT_LE(relaunched.out->levels[0], 160);
    EXPECT_GE(relaunched.out->levels[29], 76);
    EXPECT_LE(relaunched.out->levels[29], 96);
    relaunched.passAt(1);
    EXPECT_GE(relaunched.out->levels[0], 190);
    EXPECT_LT(relaunched.out->levels[0], 230);
    relaunched.passAt(2.1);
    EXPECT_EQ(relaunched.out->levels[0], 255);
    EXPECT_EQ(relaunched.out->levels[29], 153) << "the unsaved level stays on stage";
    relaunched.passAt(5);
    EXPECT_EQ(relaunched.out->levels[29], 153);
    EXPECT_FALSE(relaunched.show.doc.liveCue()->isRunning());
}

// Keeping the record costs nothing while nothing changes: a running fade
// and an idle stage make no record; a GO makes one, a burst of level sets
// two (its first change at once, its last when it settles), and a change
// that leaves the stage as recorded none.
TEST(LiveStateKeeper, RecordsOnlyWhatChangesTheStage)
{
    QTemporaryDir dir;
    RunningShow show(dir.filePath(QStringLiteral("show.qzcues")));
    // The show as opened settles first (cue 1, just made, becomes next).
    show.passAt(0);
    QZLiveStateKeeper keeper(*show.show.playback);
    const quint64 first = keeper.recordsMade();
    for (double t = 0; t < 1; t += 0.05)
        show.passAt(t);
    QCoreApplication::processEvents();
    EXPECT_EQ(keeper.recordsMade(), first) << "idle";
    show.show.live().goToCueNamed(QStringLiteral("1"));
    EXPECT_EQ(keeper.recordsMade(), first + 1) << "the GO";
    for (double t = 1; t < 4.9; t += 0.05)
        show.passAt(t);
    EXPECT_EQ(keeper.recordsMade(), first + 1) << "the fade's steps";
    show.passAt(5.5);
    EXPECT_EQ(keeper.recordsMade(), first + 2) << "the fade's end";
    for (double t = 6; t < 6.5; t += 0.05)
        show.passAt(t);
    for (int level = 10; level <= 50; level += 10) {
        std::lock_guard<std::recursive_mutex> guard(show.show.doc.liveStateLock());
        show.show.doc.liveCue()->setChannelSubindexLevel(40, 0, level);
        show.show.playback->sendCurrentCueToDMXInterface();
    }
    // The burst's first change at once, its last once it settled.
    EXPECT_EQ(keeper.recordsMade(), first + 3);
    ASSERT_TRUE(waitFor([&] { return keeper.recordsMade() == first + 4; }));
    // Told of a change that left the stage as it was (an edit of a cue not
    // on stage): the record in place says it all.
    show.show.playback->sendCurrentCueToDMXInterface();
    EXPECT_EQ(keeper.recordsMade(), first + 4) << "the stage as recorded";
    show.passAt(7);
    QZBackgroundFileWriter::shared().waitUntilIdle();
    const auto record = QZLiveStateRecord::fromBytes(readAll(QZLiveStateKeeper::recordPathForKey(keeper.recordKey())), nullptr);
    ASSERT_TRUE(record);
    ASSERT_GE(record->levels.size(), 40u);
    EXPECT_DOUBLE_EQ(record->levels[39], 50);
    EXPECT_DOUBLE_EQ(record->levels[0], 100);
}

// Hold stops the fade on the output at its next pass, and its release sets
// it going again: each is recorded at once, even in a burst of level sets
// whose record waits for the burst to settle, so a crash a moment after
// never brings the fade back running past the look on stage, or held.
TEST(LiveStateKeeper, HoldAndItsReleaseAreRecordedAtOnce)
{
    QTemporaryDir dir;
    RunningShow show(dir.filePath(QStringLiteral("show.qzcues")));
    QZLiveStateKeeper keeper(*show.show.playback);
    show.show.live().goToCueNamed(QStringLiteral("1"));
    show.passAt(1);
    const auto recorded = [&] {
        QZBackgroundFileWriter::shared().waitUntilIdle();
        return QZLiveStateRecord::fromBytes(readAll(QZLiveStateKeeper::recordPathForKey(keeper.recordKey())), nullptr);
    };
    for (const bool holding : {true, false}) {
        SCOPED_TRACE(holding ? "Hold" : "its release");
        // A level set just before: the burst's record is still waiting.
        {
            std::lock_guard<std::recursive_mutex> guard(show.show.doc.liveStateLock());
            show.show.doc.liveCue()->setChannelSubindexLevel(40, 0, holding ? 30 : 40);
            show.show.playback->sendCurrentCueToDMXInterface();
        }
        show.show.live().toggleHold();
        show.passAt(holding ? 2 : 3);
        const auto record = recorded();
        ASSERT_TRUE(record);
        ASSERT_TRUE(record->fade);
        EXPECT_EQ(record->fade->heldElapsed.has_value(), holding);
    }
    drainEvents();
}

// A cue that goes at once can be over on the output before the main thread
// hears of it: a record taken then holds that cue's look and its place,
// not the look from before its GO.
TEST(LiveStateKeeper, ARecordTakenAfterTheOutputEndedAFadeHoldsItsLook)
{
    QTemporaryDir dir;
    RunningShow show(dir.filePath(QStringLiteral("show.qzcues")));
    show.show.cue(2, 11, 20, 100, 0, 0);
    show.show.cue(3, 21, 30, 100, 0, 0);
    QZLiveStateKeeper keeper(*show.show.playback);
    show.show.live().goToCueNamed(QStringLiteral("2"));
    // The output's pass ends the fade; nothing of it has reached the main thread.
    show.clock->set(1001);
    show.manager.runPass();
    ASSERT_EQ(show.out->levels[10], 255);
    keeper.recordNow();
    QZBackgroundFileWriter::shared().waitUntilIdle();
    const auto record =
        QZLiveStateRecord::fromBytes(readAll(QZLiveStateKeeper::recordPathForKey(keeper.recordKey())), nullptr);
    ASSERT_TRUE(record);
    const std::vector<double> &levels = record->fade ? record->fade->to : record->levels;
    ASSERT_GE(levels.size(), 11u);
    EXPECT_DOUBLE_EQ(levels[10], 100) << "channel 11 as cue 2 sent it";
    EXPECT_EQ(record->cue, QStringLiteral("2"));
    EXPECT_EQ(record->next, QStringLiteral("3"));
    drainEvents();
}

// A record that cannot be read, names another show, holds a value out of
// range or was left days ago changes nothing on stage: the outputs stay
// held (nothing is sent) until the operator acts, and the log says why.
TEST(LiveStateKeeper, ARecordThatCannotBeTakenChangesNothingOnStageAndSaysWhy)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("show.qzcues"));
    const QByteArray good = recordOfAFadeHalfway(file);
    ASSERT_FALSE(good.isEmpty());
    QByteArray manyEffects = good;
    {
        QByteArray names;
        for (int i = 0; i < 20000; ++i)
            names += "<effect>fx " + QByteArray::number(i) + "</effect>";
        manyEffects.replace("</tessaline_live_state>", names + "</tessaline_live_state>");
    }
    const auto replaced = [&](const char *from, const char *to) {
        QByteArray bytes = good;
        const qsizetype start = bytes.indexOf(QByteArray("<") + from + ">");
        const qsizetype end = bytes.indexOf(QByteArray("</") + from + ">", start);
        EXPECT_GE(start, 0) << from;
        bytes.replace(start, end - start, QByteArray("<") + from + ">" + to);
        return bytes;
    };
    // The stage with no level at all, with no fade or in one.
    QByteArray noLevels = good;
    {
        const qsizetype start = noLevels.indexOf("<fade>");
        const qsizetype end = noLevels.indexOf("</fade>") + qsizetype(strlen("</fade>"));
        EXPECT_GT(start, 0);
        noLevels.replace(start, end - start, "<levels></levels>");
    }
    QByteArray fadeWithNoLevels = good;
    for (const char *element : {"from", "to"}) {
        const qsizetype start = fadeWithNoLevels.indexOf(QByteArray("<") + element + ">") + qsizetype(strlen(element)) + 2;
        fadeWithNoLevels.remove(start, fadeWithNoLevels.indexOf(QByteArray("</") + element + ">", start) - start);
    }
    const qint64 daysAgo = QDateTime::currentMSecsSinceEpoch() - 3LL * 24 * 3600 * 1000;
    const qint64 hourAhead = QDateTime::currentMSecsSinceEpoch() + 3600LL * 1000;
    const struct
    {
        const char *name;
        QByteArray bytes;
        const char *reason;
    } cases[] = {
        {"empty", QByteArray(), "the file is empty"},
        {"truncated", good.left(good.size() / 2), "not a complete record"},
        {"random", QByteArray::fromHex("9f3c00ffe17a4b2201d8c3aa"), "not a complete record"},
        {"master nan", replaced("master", "nan"), "master is \u201cnan\u201d"},
        {"cue master nan", replaced("cue_master", "nan"), "cue_master is \u201cnan\u201d"},
        {"master above full", replaced("master", "7"), "master is \u201c7\u201d"},
        {"level inf", replaced("to", "inf,100"), "level 1 is \u201cinf\u201d"},
        {"no levels", noLevels, "no levels"},
        {"a fade with no levels", fadeWithNoLevels, "no levels"},
        {"another show", replaced("show", "/elsewhere/other.qzcues"), "another show"},
        {"days ago", replaced("written", QByteArray::number(daysAgo)), "too long ago"},
        {"an hour ahead", replaced("written", QByteArray::number(hourAhead)), "later than the clock"},
        {"fade after its record", replaced("started", QByteArray::number(hourAhead)), "after the record was written"},
        {"20,000 effects", manyEffects, "more than 1024"},
        {"larger than any record", good + QByteArray(QZLiveStateRecord::kMaxBytes, ' '), "larger than any record"},
        {"terminal escapes", QByteArray("\x1b[2J\x1b]0;owned\x07<tessaline_live_state>\x9b\xff\x00"), "bytes that are not text"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        leaveRecord(QZLiveStateKeeper::recordPathForShow(file), c.bytes);
        RunningShow relaunched(file);
        relaunched.manager.holdOutput();
        {
            QZLiveStateKeeper keeper(*relaunched.show.playback);
            EXPECT_FALSE(keeper.restoredAfterUncleanEnd());
            for (double t = 0; t < 1; t += 0.1)
                relaunched.passAt(t);
            EXPECT_EQ(relaunched.out->writes.load(), 0) << "nothing sent until the operator acts";
            EXPECT_FLOAT_EQ(relaunched.show.playback->masterLevel(), 1);
            EXPECT_FLOAT_EQ(relaunched.show.playback->cueMasterLevel(), 1);
            const QString said = log.text();
            EXPECT_TRUE(said.contains(QStringLiteral("is not put back: ")) && said.contains(QString::fromUtf8(c.reason)))
                << said.toStdString();
            // Whatever the file held, the log quotes only printable text.
            EXPECT_FALSE(std::any_of(said.begin(), said.end(), [](QChar ch) {
                return (ch.unicode() < 0x20 && ch != u'\n' && ch != u'\t') || ch == QChar::ReplacementCharacter;
            })) << said.toStdString();
            EXPECT_TRUE(keeper.refusal().contains(QString::fromUtf8(c.reason))) << keeper.refusal().toStdString();
            // The operator acts: the stage is theirs.
            relaunched.show.live().goToCueNamed(QStringLiteral("1"));
            EXPECT_TRUE(keeper.refusal().isEmpty());
            relaunched.passAt(5.5);
            EXPECT_GT(relaunched.out->writes.load(), 0);
            EXPECT_EQ(relaunched.out->levels[0], 255);
        }
    }
}

// An untitled show's record has a key of its own: another untitled show
// never takes or overwrites it, and the show that is given its key gets
// its stage back.
TEST(LiveStateKeeper, AnUntitledShowsRecordIsKeptUnderAKeyOfItsOwn)
{
    QByteArray left;
    QString key;
    {
        RunningShow crashed{QString()};
        QZLiveStateKeeper keeper(*crashed.show.playback);
        key = keeper.recordKey();
        EXPECT_TRUE(key.startsWith(QStringLiteral("untitled-")));
        crashed.show.live().goToCueNamed(QStringLiteral("1"));
        crashed.passAt(5);
        keeper.recordNow();
        QZBackgroundFileWriter::shared().waitUntilIdle();
        left = readAll(QZLiveStateKeeper::recordPathForKey(key));
    }
    ASSERT_FALSE(left.isEmpty());
    leaveRecord(QZLiveStateKeeper::recordPathForKey(key), left);
    const auto listed = QZLiveStateKeeper::uncleanUntitledRecords();
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed[0].key, key);
    {
        RunningShow other{QString()};
        QZLiveStateKeeper keeper(*other.show.playback);
        EXPECT_NE(keeper.recordKey(), key);
        EXPECT_FALSE(keeper.restoredAfterUncleanEnd());
        other.show.live().goToCueNamed(QStringLiteral("1"));
        QZBackgroundFileWriter::shared().waitUntilIdle();
        EXPECT_EQ(readAll(QZLiveStateKeeper::recordPathForKey(key)), left) << "never overwritten by another show";
    }
    RunningShow relaunched{QString()};
    relaunched.show.doc.adoptUntitledKey(QZLiveStateKeeper::untitledShowKeyOfRecord(key));
    QZLiveStateKeeper keeper(*relaunched.show.playback);
    EXPECT_EQ(keeper.recordKey(), key);
    EXPECT_TRUE(keeper.restoredAfterUncleanEnd());
    relaunched.passAt(0);
    EXPECT_EQ(relaunched.out->levels[0], 255);
}

// An untitled show saved under a name, then another, then the first again:
// each record is taken under the key of the file the show has then, and the
// record under the key before goes.
TEST(LiveStateKeeper, TheRecordFollowsTheShowFromNameToName)
{
    QTemporaryDir dir;
    RunningShow show{QString()};
    QZLiveStateKeeper keeper(*show.show.playback);
    const QString untitled = QZLiveStateKeeper::recordPathForKey(keeper.recordKey());
    show.show.live().goToCueNamed(QStringLiteral("1"));
    show.passAt(5);
    QZBackgroundFileWriter::shared().waitUntilIdle();
    ASSERT_FALSE(readAll(untitled).isEmpty());
    const QString first = dir.filePath(QStringLiteral("first.qzcues"));
    const QString second = dir.filePath(QStringLiteral("second.qzcues"));
    for (const QString &file : {first, second, first}) {
        show.show.doc.setFileURL(file);
        keeper.recordNow();
        QZBackgroundFileWriter::shared().waitUntilIdle();
        EXPECT_EQ(keeper.recordKey(), QZCueDocument::showPathKey(file));
        EXPECT_FALSE(readAll(QZLiveStateKeeper::recordPathForShow(file)).isEmpty()) << file.toStdString();
    }
    EXPECT_FALSE(QFile::exists(untitled));
    EXPECT_FALSE(QFile::exists(QZLiveStateKeeper::recordPathForShow(second)));
}

// A level set moments before a crash is in the record: the first change
// of a burst is handed to the writer at once, not after the burst's delay.
TEST(LiveStateKeeper, ALoneLevelSetIsRecordedAtOnce)
{
    QTemporaryDir dir;
    RunningShow show(dir.filePath(QStringLiteral("show.qzcues")));
    QZLiveStateKeeper keeper(*show.show.playback);
    {
        std::lock_guard<std::recursive_mutex> guard(show.show.doc.liveStateLock());
        show.show.doc.liveCue()->setChannelSubindexLevel(40, 0, 70);
    }
    show.show.playback->sendCurrentCueToDMXInterface();
    // No event is handled between the change and the crash.
    QZBackgroundFileWriter::shared().waitUntilIdle();
    const auto record = QZLiveStateRecord::fromBytes(readAll(QZLiveStateKeeper::recordPathForKey(keeper.recordKey())), nullptr);
    ASSERT_TRUE(record);
    ASSERT_GE(record->levels.size(), 40u);
    EXPECT_DOUBLE_EQ(record->levels[39], 70);
}

// The clock set back between the crash and the relaunch (the record seems
// written a little ahead of now): the fade goes on from at least where it
// stood when it was recorded, never again from its start.
TEST(LiveStateKeeper, AClockSetBackNeverReplaysAFadeFromItsStart)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("show.qzcues"));
    QByteArray left = recordOfAFadeHalfway(file);
    auto record = QZLiveStateRecord::fromBytes(left, nullptr);
    ASSERT_TRUE(record && record->fade);
    const qint64 ahead = 30 * 1000;
    record->fade->startedMs += double(ahead);
    record->writtenMs += ahead;
    leaveRecord(QZLiveStateKeeper::recordPathForShow(file), record->bytes());

    RunningShow relaunched(file);
    QZLiveStateKeeper keeper(*relaunched.show.playback);
    ASSERT_TRUE(keeper.restoredAfterUncleanEnd());
    relaunched.passAt(0);
    EXPECT_GE(relaunched.out->levels[0], 127) << "no dip back to the fade's start";
    relaunched.passAt(2.1);
    EXPECT_EQ(relaunched.out->levels[0], 255);
}

// A cue whose fade was put back after a crash follows into the next cue at
// its follow-on time counted from the original GO; a follow that fell due
// while the console was down runs at once.
TEST(LiveStateKeeper, ARestoredFadesFollowOnRunsAtItsTime)
{
    const struct
    {
        const char *name;
        double startedSecondsEarlier; // added to how long ago the GO was
        double beforeFollow;          // a pass at this time still shows cue 1 alone
        double afterFollow;           // and by this one cue 2 is on stage
    } cases[] = {
        {"halfway", 0, 0.5, 2.5},
        {"follow due while down", 60, -1, 0.2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("show.qzcues"));
        QByteArray left;
        {
            RunningShow crashed(file);
            crashed.show.cue(1, 1, 10, 100, 4, 4, 3); // follows after 3 s
            crashed.show.cue(2, 11, 20, 100, 0, 0);
            QZLiveStateKeeper keeper(*crashed.show.playback);
            crashed.show.live().goToCueNamed(QStringLiteral("1"));
            crashed.passAt(1);
            keeper.recordNow();
            QZBackgroundFileWriter::shared().waitUntilIdle();
            left = readAll(QZLiveStateKeeper::recordPathForShow(file));
        }
        auto record = QZLiveStateRecord::fromBytes(left, nullptr);
        ASSERT_TRUE(record && record->fade);
        record->fade->startedMs -= c.startedSecondsEarlier * 1000;
        leaveRecord(QZLiveStateKeeper::recordPathForShow(file), record->bytes());

        RunningShow relaunched(file);
        relaunched.show.cue(1, 1, 10, 100, 4, 4, 3);
        relaunched.show.cue(2, 11, 20, 100, 0, 0);
        QZLiveStateKeeper keeper(*relaunched.show.playback);
        ASSERT_TRUE(keeper.restoredAfterUncleanEnd());
        if (c.beforeFollow >= 0) {
            relaunched.passAt(c.beforeFollow);
            EXPECT_EQ(relaunched.out->levels[10], 0) << "cue 2 waits for its time";
        }
        for (double t = std::max(c.beforeFollow, 0.0); t <= c.afterFollow; t += 0.05)
            relaunched.passAt(t);
        relaunched.passAt(c.afterFollow + 0.1);
        EXPECT_EQ(relaunched.out->levels[10], 255) << "cue 2 followed";
        ASSERT_TRUE(relaunched.show.doc.liveCue()->currentCue());
        EXPECT_FLOAT_EQ(relaunched.show.doc.liveCue()->currentCue()->number(), 2);
    }
}

} // namespace

// The live pane's place comes back with the stage: "Finished:" (or
// "Running:") and the cue on stage, Last the cue before it, and Back
// returns there as it would have before the crash.
TEST(LiveStateKeeper, TheLivePanesPlaceComesBackAndBackReturnsToTheCueBefore)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("show.qzcues"));
    for (const bool stillFading : {false, true}) {
        SCOPED_TRACE(stillFading ? "cue 2 still fading" : "cue 2 finished");
        QByteArray left;
        {
            RunningShow crashed(file);
            crashed.show.cue(2, 11, 12, 100, 4, 4);
            QZLiveStateKeeper keeper(*crashed.show.playback);
            crashed.show.live().goToCueNamed(QStringLiteral("1"));
            crashed.passAt(5);
            crashed.show.live().goToCueNamed(QStringLiteral("2"));
            crashed.passAt(stillFading ? 6 : 10);
            ASSERT_EQ(crashed.show.live().lastCueField(), QStringLiteral("1"));
            keeper.recordNow();
            QZBackgroundFileWriter::shared().waitUntilIdle();
            left = readAll(QZLiveStateKeeper::recordPathForShow(file));
        }
        leaveRecord(QZLiveStateKeeper::recordPathForShow(file), left);

        RunningShow relaunched(file);
        relaunched.show.cue(2, 11, 12, 100, 4, 4);
        QZLiveStateKeeper keeper(*relaunched.show.playback);
        ASSERT_TRUE(keeper.restoredAfterUncleanEnd());
        relaunched.passAt(0);
        const QZLiveController &live = relaunched.show.live();
        EXPECT_EQ(live.runningCueLabel(), stillFading ? QStringLiteral("Running:") : QStringLiteral("Finished:"));
        EXPECT_EQ(live.runningCueField(), QStringLiteral("2"));
        EXPECT_EQ(live.lastCueField(), QStringLiteral("1"));

        relaunched.passAt(10);
        relaunched.show.live().back();
        relaunched.passAt(20);
        ASSERT_TRUE(relaunched.show.doc.liveCue()->currentCue());
        EXPECT_FLOAT_EQ(relaunched.show.doc.liveCue()->currentCue()->number(), 1) << "Back went to the cue before";
        EXPECT_EQ(relaunched.out->levels[0], 255);
        EXPECT_EQ(relaunched.out->levels[10], 0);
    }
}

// The copy of a record kept in memory takes the place of its record on disk
// at the next launch when the disk had not taken it yet (a crash a moment
// after a GO), and only then; a copy whose record went goes with it.
TEST(LiveStateKeeper, ARecordsCopyInMemoryTakesItsPlaceOnlyWhenTheDiskHadNotTakenIt)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("live"));
    ASSERT_TRUE(QDir().mkpath(folder));
    if (QZLiveRecordQuickCopy::folderFor(folder).isEmpty())
        GTEST_SKIP() << "no memory-backed storage on this machine";
    const QDateTime now = QDateTime::currentDateTime();
    struct Case
    {
        const char *name;
        const char *onDisk; // nullptr: none
        const char *copy;   // nullptr: none (removed with its record)
        int diskAgeSeconds; // how much older the record on disk is than its copy
        const char *after;  // on disk after the launch
    };
    const Case cases[] = {
        {"the GO's record not on disk yet", "before the GO", "after the GO", 1, "after the GO"},
        {"the first record not on disk yet", nullptr, "after the GO", 0, "after the GO"},
        {"the disk took a newer one", "newer on disk", "after the GO", -1, "newer on disk"},
        {"the same on both", "after the GO", "after the GO", 0, "after the GO"},
        {"the record gone with its copy", "set aside", nullptr, 0, "set aside"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.name);
        const QString record = QDir(folder).filePath(QStringLiteral("show-%1.xml").arg(i));
        if (c.copy) {
            ASSERT_TRUE(QZLiveRecordQuickCopy::write(record, c.copy));
        } else {
            ASSERT_TRUE(QZLiveRecordQuickCopy::write(record, "an old copy"));
            QZLiveRecordQuickCopy::remove(record);
        }
        if (c.onDisk) {
            leaveRecord(record, c.onDisk);
            QFile file(record);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            const QString copyPath = QDir(QZLiveRecordQuickCopy::folderFor(folder)).filePath(QFileInfo(record).fileName());
            QFile copy(copyPath);
            const QDateTime copied = now.addSecs(-10);
            if (copy.open(QIODevice::ReadWrite))
                copy.setFileTime(copied, QFileDevice::FileModificationTime);
            file.setFileTime(copied.addSecs(-c.diskAgeSeconds), QFileDevice::FileModificationTime);
        }
    }
    QZLiveRecordQuickCopy::takeBack(folder);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(readAll(QDir(folder).filePath(QStringLiteral("show-%1.xml").arg(i))), QByteArray(cases[i].after));
    }
    for (size_t i = 0; i < std::size(cases); ++i)
        QZLiveRecordQuickCopy::remove(QDir(folder).filePath(QStringLiteral("show-%1.xml").arg(i)));
    QDir(QZLiveRecordQuickCopy::folderFor(folder)).removeRecursively();
}
