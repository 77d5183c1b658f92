#include "ShowFixture.h"

#include "platform/CTUndoManager.h"
#include "platform/MainThread.h"
#include "playback/QZDisplayRefresh.h"
#include "playback/QZDisplayRefreshObserver.h"

#include <gtest/gtest.h>

#include <thread>

using namespace tessaline;
using namespace tessaline::test;

namespace {

struct CountingObserver : QZDisplayRefreshObserver
{
    void cueDisplayNeedsRefresh() override { ++refreshes; }
    void cueDisplayNeedsRedraw() override { ++redraws; }
    void sequencesTableNeedsReload() override { ++reloads; }
    std::atomic<int> refreshes{0};
    std::atomic<int> redraws{0};
    std::atomic<int> reloads{0};
};

// A refresh driven by hand: the test is the output loop (passes) and the
// main thread (draining events) at once, on a test clock.
class DisplayRefresh : public ::testing::Test
{
protected:
    void SetUp() override { refresh.addObserver(&observer); }
    void TearDown() override { refresh.removeObserver(&observer); }

    // One output pass at the clock's time; answers whether it wants more.
    bool pass() { return refresh.updateDisplayOnOutputLoop(); }

    std::shared_ptr<QZTestClock> clock = std::make_shared<QZTestClock>();
    int wakes = 0;
    bool suspended = false;
    QZDisplayRefresh refresh{clock, [this] { ++wakes; }, [this] { return suspended; }};
    CountingObserver observer;
};

TEST_F(DisplayRefresh, RequestsEveryMillisecondRefreshAtMostTenTimesASecond)
{
    for (int i = 0; i < 1000; ++i) {
        clock->advance(0.001);
        refresh.cueDisplayNeedsUpdate();
        pass();
        drainEvents();
    }
    EXPECT_EQ(wakes, 1000); // each request wakes the output loop
    EXPECT_GE(refresh.fullRefreshCount(), 9u);
    EXPECT_LE(refresh.fullRefreshCount(), 10u);
    EXPECT_EQ(observer.refreshes, int(refresh.fullRefreshCount()));

    for (int i = 0; i < 1000; ++i) {
        clock->advance(0.001);
        refresh.cueDisplayNeedsSimpleUpdate();
        refresh.setSequencesTableNeedsUpdate();
        pass();
        drainEvents();
    }
    EXPECT_GE(refresh.simpleRefreshCount(), 12u);
    EXPECT_LE(refresh.simpleRefreshCount(), 14u);
    EXPECT_EQ(observer.redraws, int(refresh.simpleRefreshCount()));
    EXPECT_EQ(refresh.sequencesTableRefreshCount(), refresh.simpleRefreshCount());
    EXPECT_EQ(wakes, 2000); // the sequences table never wakes the loop
}

TEST_F(DisplayRefresh, ABusyMainThreadGetsOneRefreshNotAQueue)
{
    refresh.cueDisplayNeedsUpdate();
    // A second of passes while the main thread handles nothing.
    for (int i = 0; i < 100; ++i) {
        clock->advance(0.01);
        EXPECT_TRUE(pass()); // the full refresh is still wanted
        refresh.cueDisplayNeedsUpdate();
    }
    EXPECT_TRUE(refresh.refreshPosted());
    EXPECT_EQ(refresh.fullRefreshCount(), 0u);
    drainEvents();
    EXPECT_EQ(refresh.fullRefreshCount(), 1u);
    EXPECT_FALSE(refresh.refreshPosted());
    EXPECT_FALSE(refresh.cueDisplayNeedsUpdateFlag());
    EXPECT_FALSE(pass());
}

TEST_F(DisplayRefresh, AFullRefreshTakesThePlaceOfASimpleOne)
{
    refresh.cueDisplayNeedsUpdate();
    refresh.cueDisplayNeedsSimpleUpdate();
    EXPECT_TRUE(pass());
    drainEvents();
    EXPECT_EQ(refresh.fullRefreshCount(), 1u);
    EXPECT_FALSE(refresh.cueDisplayNeedsSimpleUpdateFlag());
    clock->advance(1);
    EXPECT_FALSE(pass());
    drainEvents();
    EXPECT_EQ(refresh.simpleRefreshCount(), 0u);
}

TEST_F(DisplayRefresh, ARequestSoonAfterARefreshWaitsForItsInterval)
{
    refresh.cueDisplayNeedsUpdate();
    pass();
    drainEvents();
    ASSERT_EQ(refresh.fullRefreshCount(), 1u);
    clock->advance(0.05);
    refresh.cueDisplayNeedsUpdate();
    // Passes every 23 ms: held back until 0.1 s after the refresh ran.
    const double start = clock->now() - 0.05;
    while (clock->now() - start <= QZDisplayRefresh::kFullRefreshInterval) {
        EXPECT_TRUE(pass());
        EXPECT_FALSE(refresh.refreshPosted());
        clock->advance(0.023);
    }
    EXPECT_TRUE(pass());
    EXPECT_TRUE(refresh.refreshPosted());
    drainEvents();
    EXPECT_EQ(refresh.fullRefreshCount(), 2u);
}

// The last step of a fade asks for a redraw just after one ran: the loop
// keeps looking until that redraw is drawn, then may go idle.
TEST_F(DisplayRefresh, ARedrawHeldBackByItsIntervalIsNotLost)
{
    refresh.cueDisplayNeedsSimpleUpdate();
    pass();
    drainEvents();
    ASSERT_EQ(refresh.simpleRefreshCount(), 1u);
    clock->advance(0.01);
    refresh.cueDisplayNeedsSimpleUpdate();
    EXPECT_TRUE(pass()) << "the held-back redraw would be lost when the loop goes idle";
    clock->advance(QZDisplayRefresh::kSimpleRefreshInterval);
    EXPECT_TRUE(pass());
    drainEvents();
    EXPECT_EQ(refresh.simpleRefreshCount(), 2u);
    EXPECT_FALSE(pass());
}

// A redraw the main thread wants for its own work runs at once when due,
// with no wake of either thread; within its interval, or with a refresh on
// its way, it waits for the throttle like any request.
TEST_F(DisplayRefresh, AMainThreadRedrawRunsAtOnceWhenDue)
{
    refresh.redrawFromMainThread();
    EXPECT_EQ(refresh.simpleRefreshCount(), 1u);
    EXPECT_EQ(wakes, 0);
    EXPECT_FALSE(pass()) << "nothing left to draw";

    clock->advance(0.01);
    refresh.redrawFromMainThread();
    EXPECT_EQ(refresh.simpleRefreshCount(), 1u) << "within its interval";
    clock->advance(QZDisplayRefresh::kSimpleRefreshInterval);
    EXPECT_TRUE(pass());
    drainEvents();
    EXPECT_EQ(refresh.simpleRefreshCount(), 2u);

    // The read-back that asks comes on the output thread's beat, a little
    // less than an interval after the last redraw ran: it still joins.
    clock->advance(QZDisplayRefresh::kSimpleRefreshInterval - 0.01);
    refresh.redrawFromMainThread();
    EXPECT_EQ(refresh.simpleRefreshCount(), 3u);

    clock->advance(1);
    refresh.cueDisplayNeedsSimpleUpdate();
    pass();
    refresh.redrawFromMainThread();
    EXPECT_EQ(refresh.simpleRefreshCount(), 3u) << "a posted redraw is on its way";
    drainEvents();
    EXPECT_EQ(refresh.simpleRefreshCount(), 4u);
    EXPECT_FALSE(pass());
}

TEST_F(DisplayRefresh, NothingWhileTheShowClosesOrReverts)
{
    refresh.cueDisplayNeedsUpdate();
    pass(); // posted, not yet run
    suspended = true;
    const int wakesBefore = wakes;
    refresh.cueDisplayNeedsSimpleUpdate();
    refresh.setSequencesTableNeedsUpdate();
    EXPECT_EQ(wakes, wakesBefore);
    EXPECT_FALSE(refresh.cueDisplayNeedsSimpleUpdateFlag());
    EXPECT_FALSE(refresh.sequencesTableNeedsUpdateFlag());
    drainEvents(); // the queued refresh does nothing
    EXPECT_EQ(observer.refreshes, 0);
    EXPECT_EQ(refresh.fullRefreshCount(), 0u);
}

// Undoable edits bracketed by the document's hooks refresh once per undo
// group, after all of the group's changes are undone or redone.
TEST(DisplayRefreshUndo, EditsOfOneUndoGroupRefreshOnce)
{
    QZCueDocument doc;
    const auto setup = doc.channelsSetup();
    setup->initializeNumberOfChannels(10);
    setup->patchOneToOne();
    const auto cue = doc.cues()->cueForCueNumberCreateChannelsSetup(1, true, setup.get());
    int requests = 0;
    int windowRefreshes = 0;
    int sends = 0;
    std::vector<float> levelsSeen;
    doc.setCueDisplayNeedsUpdateHandler([&] {
        ++requests;
        levelsSeen.push_back(float(cue->levelForChannelSubindex(3, 0)));
    });
    doc.setUndoRefreshHandler([&] { ++windowRefreshes; });
    doc.setSendCurrentCueHandler([&] { ++sends; });

    CTUndoManager &undo = doc.undoManager();
    undo.setGroupsByEvent(false);
    undo.beginUndoGrouping();
    doc.updateDisplayForUndo();
    for (int channel = 1; channel <= 3; ++channel)
        doc.setCueChannelSubindexLevel(cue, channel, 0, 50);
    doc.updateDisplayNowForRedo();
    undo.endUndoGrouping();
    EXPECT_EQ(requests, 1);

    // One request, one window refresh and one send, seeing the level at its end.
    auto expectOneRefresh = [&](void (CTUndoManager::*step)(), float level, int round) {
        requests = windowRefreshes = sends = 0;
        levelsSeen.clear();
        (undo.*step)();
        EXPECT_EQ(requests, 1) << round;
        EXPECT_EQ(windowRefreshes, 1) << round;
        EXPECT_EQ(sends, 1) << round;
        EXPECT_EQ(levelsSeen, std::vector<float>{level}) << round;
    };
    for (int round = 0; round < 3; ++round) {
        expectOneRefresh(&CTUndoManager::undo, 0, round);
        expectOneRefresh(&CTUndoManager::redo, 50, round);
    }
}

// The real output thread: requests from another thread reach the window
// observers on the main thread, a few times, never once per request.
TEST(DisplayRefreshThreads, RequestsFromAnyThreadRefreshOnTheMainThread)
{
    QZFadeBufferManager manager(true);
    QZFadeBufferManager::setSharedFadeBufferManager(&manager);
    {
        Show show(QZPlaybackClock::steadyClock(), &manager);
        struct MainThreadObserver : CountingObserver
        {
            void cueDisplayNeedsRefresh() override
            {
                onMain = onMain && isMainThread();
                CountingObserver::cueDisplayNeedsRefresh();
            }
            std::atomic<bool> onMain{true};
        } observer;
        show.playback->displayRefresh().addObserver(&observer);
        std::thread requester([&] {
            for (int i = 0; i < 2000; ++i)
                show.doc.cueDisplayNeedsUpdate();
        });
        requester.join();
        EXPECT_TRUE(waitFor([&] { return observer.refreshes.load() >= 1; }));
        EXPECT_TRUE(waitFor([&] { return !show.playback->displayRefresh().cueDisplayNeedsUpdateFlag(); }));
        EXPECT_TRUE(observer.onMain);
        EXPECT_LT(observer.refreshes.load(), 100);
        show.playback->displayRefresh().removeObserver(&observer);
        show.playback->setClosing(true);
    }
    QZFadeBufferManager::setSharedFadeBufferManager(nullptr);
}

} // namespace
