// The record of a show's live state: taken while the show runs, gone at a
// clean close, and put back, fade and all, when a show opens after a session
// that ended without one.
#include "ShowFixture.h"

#include "foundation/QZBackgroundFileWriter.h"
#include "playback/QZLiveStateKeeper.h"

#include <QDir>
#include <QFile>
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

} // namespace
