// The update script's coalescing of run requests, on a clock the test drives;
// runs are recorded and completed by hand. Then a live show's GO: passes run
// by hand on a test clock, the script runs recorded.
#include "app/QZShowRemoteControl.h"
#include "app/scripting/QZScriptManager.h"
#include "app/scripting/QZUpdateScript.h"
#include "cues/QZCue.h"
#include "cues/QZCueList.h"
#include "cues/QZLiveCue.h"
#include "document/QZCueDocument.h"
#include "patch/QZChannelsSetup.h"
#include "platform/CTNotificationCenter.h"
#include "platform/CTUserDefaults.h"
#include "playback/QZDocumentPlayback.h"
#include "playback/QZFadeBufferManager.h"
#include "playback/QZLiveController.h"
#include "playback/QZPlaybackClock.h"

#include "common/WaitFor.h"

#include <gtest/gtest.h>

#include <thread>

using namespace tessaline;
using namespace std::chrono_literals;

namespace {

class UpdateScript : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CTUserDefaults::standardUserDefaults().setObjectForKey(QStringLiteral("Follow"),
                                                               QLatin1String(QZUpdateScript::kUpdateScriptKey));
    }
    void complete()
    {
        CTNotificationCenter::defaultCenter().postNotificationName(
            QLatin1String(QZScriptManager::kScriptCompleteNotification));
    }

    std::chrono::steady_clock::time_point now{};
    QStringList runs;
    QZUpdateScript script{nullptr, [this] { return now; }, [this](const QString &title) { runs << title; }};
};

TEST_F(UpdateScript, SwitchedOffAsksForNothing)
{
    script.runUpdateScript();
    EXPECT_TRUE(runs.isEmpty());
    script.start();
    EXPECT_EQ(runs, QStringList{QStringLiteral("Follow")});
}

TEST_F(UpdateScript, BurstWhileRunningGivesOneMoreRun)
{
    script.setUpdateScriptActive(true);
    script.runUpdateScript();
    ASSERT_EQ(runs.size(), 1);
    for (int i = 0; i < 20; ++i) {
        now += 50ms;
        script.runUpdateScript();
    }
    EXPECT_EQ(runs.size(), 1);
    complete();
    EXPECT_EQ(runs.size(), 2);
    complete();
    EXPECT_EQ(runs.size(), 2);
    EXPECT_FALSE(script.runnerActive());
}

TEST_F(UpdateScript, HungRunIsAbandonedAfterTenSeconds)
{
    script.setUpdateScriptActive(true);
    script.runUpdateScript();
    now += 9s;
    script.runUpdateScript();
    EXPECT_EQ(runs.size(), 1);
    // The request past 10 s starts over and runs the pending one.
    now += 1s;
    script.runUpdateScript();
    EXPECT_EQ(runs.size(), 2);
    // Without a pending run the replacement ends at once; the next request runs.
    now += 10s;
    script.runUpdateScript();
    EXPECT_EQ(runs.size(), 2);
    script.runUpdateScript();
    EXPECT_EQ(runs.size(), 3);
}

TEST_F(UpdateScript, ImmediateRunSkipsTheNextRequestOnly)
{
    script.setUpdateScriptActive(true);
    script.runUpdateScriptImmediately();
    EXPECT_EQ(runs.size(), 1);
    script.runUpdateScript();
    EXPECT_EQ(runs.size(), 1);
    script.runUpdateScript();
    EXPECT_EQ(runs.size(), 2);
}

TEST_F(UpdateScript, RequestsFromAnotherThreadRunOnTheMainThread)
{
    script.setUpdateScriptActive(true);
    std::thread output([this] { script.runUpdateScript(); });
    output.join();
    EXPECT_TRUE(waitFor([&] { return runs.size() == 1; }));
}

// A live show with its remote side (which hands playback's requests to the
// shared update script), passes run by hand on a test clock.
class UpdateScriptFollowsTheShow : public UpdateScript
{
protected:
    void SetUp() override
    {
        UpdateScript::SetUp();
        CTUserDefaults::standardUserDefaults().setBoolForKey(false, QStringLiteral("allow_fade2run_script"));
        QZFadeBufferManager::setSharedFadeBufferManager(&manager);
        const auto setup = doc.channelsSetup();
        setup->initializeNumberOfChannels(100);
        setup->patchOneToOne();
        setup->makeSubchannelRefs();
        doc.liveCue()->setupWithQZChannelsSetup(setup.get());
        doc.setModeToLive(true);
        playback = std::make_unique<QZDocumentPlayback>(doc, clock, &manager);
        remote = std::make_unique<QZShowRemoteControl>(doc, *playback, clock);
        ASSERT_EQ(QZUpdateScript::shared(), &script);
    }
    void TearDown() override
    {
        remote.reset();
        playback.reset();
        QZFadeBufferManager::setSharedFadeBufferManager(nullptr);
        CTUserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("allow_fade2run_script"));
    }
    // A pass at t seconds, then the main thread's share of it.
    void passAt(double t)
    {
        clock->set(1000 + t);
        manager.runPass();
        drainEvents();
    }

    std::shared_ptr<QZTestClock> clock = std::make_shared<QZTestClock>();
    QZFadeBufferManager manager{false, clock};
    QZCueDocument doc;
    std::unique_ptr<QZDocumentPlayback> playback;
    std::unique_ptr<QZShowRemoteControl> remote;
};

// With the script not following fade steps, a 5 s GO runs it once: when
// the display refreshes after the fade, with the new levels on stage.
TEST_F(UpdateScriptFollowsTheShow, AGoRunsTheScriptOnceItsFadeHasEnded)
{
    auto cue = doc.cues()->cueForCueNumberCreateChannelsSetup(1, true, doc.channelsSetup().get());
    for (int ch = 1; ch <= 10; ++ch) {
        doc.setCueChannelSubindexLevel(cue, ch, 0, 100);
        doc.setCueChannelSubindexMark(cue, ch, 0, true);
    }
    cue->setUp(5);
    cue->setDown(5);
    playback->setLiveCueNextCue(cue);
    passAt(0);
    passAt(0.5);
    script.setUpdateScriptActive(true);
    runs.clear();

    playback->liveController().go();
    for (double t = 1; t < 5.5; t += 0.25)
        passAt(t);
    EXPECT_TRUE(runs.isEmpty()) << "the fade's steps run nothing";
    for (double t = 6; t < 7 && doc.liveCue()->isRunning(); t += 0.25)
        passAt(t);
    ASSERT_FALSE(doc.liveCue()->isRunning());
    for (double t = 7; t < 8; t += 0.25)
        passAt(t);
    EXPECT_EQ(runs, QStringList{QStringLiteral("Follow")});
    EXPECT_DOUBLE_EQ(doc.liveCue()->levelForChannelSubindex(10, 0), 100);
}

} // namespace
