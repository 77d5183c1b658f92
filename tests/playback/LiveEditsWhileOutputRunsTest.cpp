// The main thread edits a show while the real Main Output Loop plays it:
// levels and marks of subs and the live cue, unmark on GO with marks over
// subs, subs made and removed, and part times of the running cue. Built
// under ThreadSanitizer by scripts/test, where any unguarded access fails
// the run; here each test also checks that the output ends up right.
#include "ShowFixture.h"

#include "cues/QZSub.h"
#include "cues/QZSubList.h"
#include "platform/CTUserDefaults.h"
#include "playback/QZEffect.h"
#include "playback/QZEffectList.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <thread>

using namespace tessaline;
using namespace tessaline::test;

namespace {

// The first universe as the last pass wrote it, readable from the main thread.
class WatchedOutput : public QZDMXOutputInterface
{
public:
    void prepareBufferForWrite() override {}
    void writeToBufferAddressUseProfiles(Levels l, QZDMXAddressUse, Levels) override
    {
        for (size_t i = 0; i < m_levels.size(); ++i)
            m_levels[i].store(l[i], std::memory_order_relaxed);
    }
    void addToBufferAddressUseProfiles(Levels, QZDMXAddressUse, Levels) override {}
    void finishBufferWrite() override {}
    int level(int address) const { return m_levels[size_t(address - 1)].load(std::memory_order_relaxed); }

private:
    std::array<std::atomic<quint8>, 512> m_levels{};
};

class LiveEdits : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CTUserDefaults &defaults = CTUserDefaults::standardUserDefaults();
        defaults.setBoolForKey(true, QStringLiteral("unmark_on_go"));
        defaults.setBoolForKey(true, QStringLiteral("mark_over_sub"));
        QZFadeBufferManager::setSharedFadeBufferManager(&manager);
        manager.setInterfacesForDMXOutput({out});
        show = std::make_unique<Show>(QZPlaybackClock::steadyClock(), &manager);
        show->playback->readPreferences();
        show->live().windowDidBecomeKey();
    }
    void TearDown() override
    {
        show.reset();
        manager.stopALL();
        QZFadeBufferManager::setSharedFadeBufferManager(nullptr);
        CTUserDefaults &defaults = CTUserDefaults::standardUserDefaults();
        defaults.removeObjectForKey(QStringLiteral("unmark_on_go"));
        defaults.removeObjectForKey(QStringLiteral("mark_over_sub"));
    }
    std::shared_ptr<QZSub> sub(float number)
    {
        return std::dynamic_pointer_cast<QZSub>(
            show->doc.subs()->cueForCueNumberCreateChannelsSetup(number, true, show->doc.channelsSetup().get()));
    }
    // Lets the loop run a few passes alongside the edits.
    void letPassesRun(quint64 passes = 2)
    {
        const quint64 target = manager.passCount() + passes;
        ASSERT_TRUE(waitFor([&] { return manager.passCount() >= target; }));
    }

    QZFadeBufferManager manager;
    std::shared_ptr<WatchedOutput> out = std::make_shared<WatchedOutput>();
    std::unique_ptr<Show> show;
};

TEST_F(LiveEdits, SubLevelsMarksAndMembershipWhileTheLoopMixesThem)
{
    show->cue(1, 1, 10, 100, 0, 0);
    show->live().goToCueNamed(QStringLiteral("1"));
    const auto main = sub(1);
    show->playback->setSubMasterLevel(*main, 100);
    QZCueDocument &doc = show->doc;
    for (int i = 0; i < 200; ++i) {
        const int channel = 11 + i % 40;
        doc.setCueChannelSubindexLevel(main, channel, 0, float(i % 100));
        doc.setCueChannelSubindexMark(main, channel, 0, i % 2 == 0);
        // Subs come and go while the pass walks the list (the list grows past
        // its capacity more than once).
        const auto extra = sub(float(100 + i));
        doc.setCueChannelSubindexLevel(extra, 60, 0, 100);
        show->playback->setSubMasterLevel(*extra, 50);
        if (i % 3 == 0)
            doc.subs()->deleteCue(extra);
        show->playback->setSubForStringMasterLevel(QStringLiteral("1"), float(50 + i % 50));
        if (i % 20 == 0)
            letPassesRun(1);
    }
    doc.setCueChannelSubindexLevel(main, 70, 0, 100);
    show->playback->setSubMasterLevel(*main, 100);
    EXPECT_TRUE(waitFor([&] { return out->level(70) == 255 && out->level(1) == 255; }));
}

TEST_F(LiveEdits, LiveLevelsMarksAndUnmarkOnGoWhileTheLoopSendsThem)
{
    show->cue(1, 1, 10, 100, 0, 0);
    const auto pan = sub(1);
    pan->setNonIntensitySetsLive(true);
    show->playback->setSubMasterLevel(*pan, 100);
    show->live().goToCueNamed(QStringLiteral("1"));
    ASSERT_TRUE(waitFor([&] { return out->level(1) == 255; }));
    QZCueDocument &doc = show->doc;
    const std::shared_ptr<QZCue> live = doc.liveCue();
    for (int i = 0; i < 200; ++i) {
        const int channel = 20 + i % 30;
        doc.setCueChannelSubindexLevel(live, channel, 0, float(i % 100));
        doc.setCueChannelSubindexMark(live, channel, 0, true);
        doc.sendCurrentCueToDMXInterface();
        show->playback->updateSubBuffer();
        // A sub GO unmarks the whole live cue while the pass reads its marks.
        if (i % 25 == 0)
            show->live().goToSubNamed(QStringLiteral("1"));
        if (i % 20 == 0)
            letPassesRun(1);
    }
    // Once the last fade has ended on the main thread too, a level is stored again.
    ASSERT_TRUE(waitFor([&] { return !show->buffer().fading() && !doc.liveCue()->isRunning(); }));
    doc.setCueChannelSubindexLevel(live, 90, 0, 100);
    doc.sendCurrentCueToDMXInterface();
    EXPECT_TRUE(waitFor([&] { return out->level(90) == 255; }));
}

TEST_F(LiveEdits, PartTimesWhileTheirCueFades)
{
    const auto cue = show->cue(1, 1, 10, 100, 0.5, 0.5);
    cue->addNewPartWithIDName(1);
    for (int channel = 1; channel <= 5; ++channel)
        cue->setChannelSubindexPart(channel, 0, 1);
    cue->setUpPart(0.5, 1);
    show->live().goToCueNamed(QStringLiteral("1"));
    for (int i = 0; i < 200 && show->buffer().fading(); ++i) {
        cue->setUpPart(0.2 + 0.01 * (i % 10), 1);
        cue->setDownPart(0.3, 1);
        if (i % 20 == 0)
            letPassesRun(1);
    }
    // The running fade keeps the times it started with and ends on time.
    EXPECT_TRUE(waitFor([&] { return !show->buffer().fading(); }));
    EXPECT_TRUE(waitFor([&] { return out->level(1) == 255 && out->level(10) == 255; }));
}

} // namespace

namespace {

// Records the threads that ask the output to get ready for a fade.
class PreparingOutput : public WatchedOutput
{
public:
    void prepareForFade() override
    {
        if (std::this_thread::get_id() != m_main)
            m_offMain.fetch_add(1);
        m_prepared.fetch_add(1);
    }
    int prepared() const { return m_prepared.load(); }
    int preparedOffMain() const { return m_offMain.load(); }

private:
    const std::thread::id m_main = std::this_thread::get_id();
    std::atomic<int> m_prepared{0};
    std::atomic<int> m_offMain{0};
};

TEST_F(LiveEdits, EffectsStepOnTheLoopWhileTheirListAndStepsChange)
{
    auto preparing = std::make_shared<PreparingOutput>();
    manager.setInterfacesForDMXOutput({preparing});
    for (int n = 1; n <= 4; ++n)
        show->cue(float(n), n, n, 100, 0, 0);
    QZEffectList &effects = show->playback->effectList();
    for (int i = 0; i < 4; ++i) {
        effects.addNewPresetEffect();
        const auto effect = effects.effectAtIndex(i);
        effect->setOverrideTime(true);
        effect->setEffectTime(QZCueTime::cueTimeWithUpTimeDownTimeFollowTime(0, 0, 0.03));
        effect->setPresetReferences({1, 2, 3, 4});
        effect->startEffect();
    }
    for (int round = 0; round < 20; ++round) {
        const auto effect = effects.effectAtIndex(round % 4);
        effect->setPresetReferences(round % 2 ? QList<double>{1, 2} : QList<double>{3, 4});
        effect->setMasterLevel(50 + round);
        effect->setRate(0.5 + round % 3);
        effects.addNewPresetEffect();
        effects.effectAtIndex(4)->setPresetReferences({1});
        effects.effectAtIndex(4)->startEffect();
        letPassesRun(1);
        effects.removeEffectAtIndex(4);
    }
    effects.executeEFXScript(QStringLiteral("EFXStopALL"));
    // Cleared: nothing of the effects stays on stage.
    EXPECT_TRUE(waitFor([&] {
        return preparing->level(1) + preparing->level(2) + preparing->level(3) + preparing->level(4) == 0;
    }));
    // Outputs got ready on the main thread, once per start, never per step.
    EXPECT_GT(preparing->prepared(), 0);
    EXPECT_EQ(preparing->preparedOffMain(), 0);
}

} // namespace
