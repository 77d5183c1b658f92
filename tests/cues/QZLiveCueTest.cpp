/*
 * Exercises the live cue inside a show document: how it picks the next cue, passes its time
 * accessors on to that cue, and pins output slots when a level is changed during a fade. The
 * fixture gives the document a recording fade buffer; a test switches its fading flag by hand and
 * then reads which slots the live cue pinned. The accessors have no effect until a next cue
 * exists, so tests set the current or next cue first.
 */
#include "CueFixture.h"

#include "cues/QZFadeBufferInterface.h"
#include "cues/QZGroupList.h"

#include <gtest/gtest.h>

#include <vector>

using namespace tessaline;
using tessaline::test::ShowFixture;

namespace {

// A fade buffer that records the slots pinned while it fades.
class RecordingFadeBuffer : public QZFadeBufferInterface
{
public:
    bool fading() const override { return m_fading; }
    void overrideFadeForChannelIndexLevel(qint64 index, double level) override
    {
        overrides.emplace_back(index, level);
    }
    void initProfiles() override {}
    bool profilesAreDefault() const override { return true; }
    QString profilesStringRepresentation() const override { return QString(); }
    void setProfilesFromString(const QString &) override {}
    QString bufferStateString() const override { return QString(); }
    bool m_fading = false;
    // Output index and level of each pinned slot, in call order.
    std::vector<std::pair<qint64, double>> overrides;
};

struct LiveFixture : ShowFixture
{
    LiveFixture() : ShowFixture(4)
    {
        // Gives channel 2 a level at subindex 2, the slot that the override tests write to.
        addParameters(2, {2});
        for (float n : {1, 2, 3})
            cue(n);
        doc.setFadeBuffer(&fadeBuffer);
    }
    // The buffer is a member of this struct and is destroyed before the document in the base, so
    // the document has to let go of its pointer here.
    ~LiveFixture() { doc.setFadeBuffer(nullptr); }
    QZLiveCue &live() { return *doc.liveCue(); }
    RecordingFadeBuffer fadeBuffer;
};

} // namespace

TEST(QZLiveCue, NextCueFollowsOrderLinksAndWraps)
{
    LiveFixture show;
    QZCueList &list = *show.doc.cues();
    show.live().setCurrentQZCue(list.existingCueForCueNumber(3));
    // Cue 3 is the last in the list, so the next one wraps round to cue 1.
    EXPECT_EQ(show.live().nextCue()->number(), 1);
    list.existingCueForCueNumber(1)->setLink(3);
    // Making a cue current is what picks the next one, so the link is set first; it then wins over
    // list order and skips cue 2.
    show.live().setCurrentQZCue(list.existingCueForCueNumber(1));
    EXPECT_EQ(show.live().nextCue()->number(), 3);
    // The label names the current cue, whereas the number string names the next one.
    EXPECT_EQ(show.live().labelStringWithLabel("Cue "), "Cue 1");
    EXPECT_EQ(show.live().numberString(), "3");
}

TEST(QZLiveCue, EmptyListMakesTheInitialCue)
{
    ShowFixture show(2);
    // With no cue to go to, the update creates cue 1 and adds it to the list instead of leaving
    // the next cue null.
    show.doc.liveCue()->updateNextCueForCurrentCue();
    ASSERT_TRUE(show.doc.liveCue()->nextCue());
    EXPECT_EQ(show.doc.liveCue()->nextCue()->number(), 1);
    EXPECT_EQ(show.doc.cues()->count(), 1);
}

TEST(QZLiveCue, AccessorsReadTheNextCue)
{
    LiveFixture show;
    QZLiveCue &live = show.live();
    // No next cue exists yet, so the value is dropped and the readers fall back to 0, a null
    // pointer or text without content.
    live.setUp(4);
    EXPECT_EQ(live.up(), 0);
    EXPECT_EQ(live.numberString(), "");
    EXPECT_FALSE(live.what());
    EXPECT_TRUE(live.upStringForCurrentPart().isNull());
    EXPECT_EQ(live.labelStringWithLabel("Cue "), "");

    auto two = show.doc.cues()->existingCueForCueNumber(2);
    live.setNextCue(two);
    live.setUp(4);
    EXPECT_EQ(two->up(), 4);
    EXPECT_EQ(live.upStringForCurrentPart(), "4");
    EXPECT_EQ(live.timeDescriptionString(), "4 / 5");
    EXPECT_FALSE(live.hasPresets());
}

TEST(QZLiveCue, LevelDuringAFadePinsTheSlot)
{
    LiveFixture show;
    QZLiveCue &live = show.live();
    live.setChannelSubindexLevel(2, 2, 40);
    EXPECT_EQ(live.levelForChannelSubindex(2, 2), 40);
    // Outside a fade only the live cue takes the level and no slot is pinned.
    EXPECT_TRUE(show.fadeBuffer.overrides.empty());

    show.fadeBuffer.m_fading = true;
    live.setChannelSubindexLevel(2, 2, 50);
    ASSERT_EQ(show.fadeBuffer.overrides.size(), 1u);
    // The slot is named by its output index in the setup, not by its channel number.
    EXPECT_EQ(show.fadeBuffer.overrides[0].first, show.setup->outputIndexForChannelSubindex(2, 2));
    EXPECT_EQ(show.fadeBuffer.overrides[0].second, 50);
    // The live cue holds the level too, so a GO during the fade keeps it.
    EXPECT_EQ(live.levelForChannelSubindex(2, 2), 50);
    // Pinning a slot does not put the live cue into its overriding state.
    EXPECT_FALSE(live.isOverriding());
}

TEST(QZLiveCue, NoSlotMeansNoOverride)
{
    LiveFixture show;
    // Fading is on, so an empty record can only mean that no slot was found, not that no fade was
    // running.
    show.fadeBuffer.m_fading = true;
    // A missing subindex and channels outside the patch have no slot ("not found").
    for (auto [channel, subindex] : {std::pair<qint64, qint64>{1, 2}, {0, 0}, {5, 0}, {-3, 0}, {2, 999}})
        show.live().setChannelSubindexLevel(channel, subindex, 70);
    EXPECT_TRUE(show.fadeBuffer.overrides.empty());
}

TEST(QZLiveCue, CopyTakesChannelsAndCues)
{
    LiveFixture show;
    show.live().setChannelSubindexLevel(1, 0, 33);
    show.live().setCurrentQZCue(show.doc.cues()->existingCueForCueNumber(2));
    show.live().setIsRunning(true);
    auto copy = std::dynamic_pointer_cast<QZLiveCue>(show.live().copy());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->levelForChannelSubindex(1, 0), 33);
    EXPECT_EQ(copy->currentCue(), show.live().currentCue());
    EXPECT_EQ(copy->nextCue(), show.live().nextCue());
    // The running state stays behind although it was set on the source.
    EXPECT_FALSE(copy->isRunning());
}

TEST(QZLiveCue, LiveEditsOfPresetLevelsChangeTheGroup)
{
    LiveFixture show;
    QZGroupList groups(&show.doc);
    auto group = groups.cueForCueNumberCreateChannelsSetup(1, true, show.setup.get());
    group->setChannelSubindexLevel(3, 0, 20);
    group->setChannelSubindexMark(3, 0, true);
    auto current = show.doc.cues()->existingCueForCueNumber(1);
    current->setPresets({"1@50"});
    show.live().setCurrentQZCue(current);
    show.live().setChannelSubindexLevel(3, 0, 40);
    show.live().updateCurrentCuePresets(groups);
    // The live level is divided by the preset's share: 40 at 50 percent needs 40 / 0.5 = 80 in the
    // group.
    EXPECT_EQ(group->levelForChannelSubindex(3, 0), 80);
}
