/*
 * Mixes numbered subs with masters into cue buffers and checks the levels that come out, then
 * checks that groups carry no times. The fixture builds a six-channel show, a sub list on its
 * document and two plain cues that serve as buffers. A test creates subs, sets levels and marks,
 * and calls the mix helper, which clears both buffers before the list fills them. Ordinary subs
 * land in one buffer, limits from inhibitive subs in the other, and some non-intensity levels go
 * to the live cue instead.
 */
#include "CueFixture.h"

#include "cues/QZGroup.h"
#include "cues/QZGroupList.h"
#include "cues/QZSub.h"
#include "cues/QZSubList.h"

#include <gtest/gtest.h>

using namespace tessaline;
using tessaline::test::ShowFixture;

namespace {

// The list takes the address of the document owned by the base, so it has to be a member here: the
// base is built before it and destroyed after it.
struct SubFixture : ShowFixture
{
    SubFixture() : ShowFixture(6), subs(&doc)
    {
        // Gives channel 5 a parameter at subindex 2 beside its intensity at subindex 0; the
        // non-intensity test needs both on one channel.
        addParameters(5, {2});
        subBuffer = std::make_shared<QZCue>(&doc, setup.get());
        inhibitBuffer = std::make_shared<QZCue>(&doc, setup.get());
    }

    std::shared_ptr<QZSub> sub(float number, double master)
    {
        auto made = std::dynamic_pointer_cast<QZSub>(subs.cueForCueNumberCreateChannelsSetup(number, true, setup.get()));
        made->setMasterLevel(master);
        return made;
    }

    // Takes the overall master as a fraction, while a sub's own master runs from 0 to 100.
    // Clearing first lets a test mix repeatedly without levels left from the pass before.
    void mix(double master)
    {
        subBuffer->clearLevelsForSubindex(-2);
        inhibitBuffer->clearLevelsForSubindex(-3);
        subs.updateSubBufferCueInhibitBufferCueLiveCueMaster(*subBuffer, *inhibitBuffer, doc.liveCue().get(), master);
    }

    QZSubList subs;
    std::shared_ptr<QZCue> subBuffer;
    std::shared_ptr<QZCue> inhibitBuffer;
};

} // namespace

TEST(QZSubList, NewListsAndSubs)
{
    SubFixture show;
    EXPECT_EQ(show.subs.defaultUpTime(), 0);
    EXPECT_EQ(show.subs.numberForInitialCue(), 0);
    auto sub = show.sub(1, 0);
    EXPECT_FALSE(sub->independent());
    EXPECT_FALSE(sub->inhibitive());
    EXPECT_TRUE(sub->nonIntensityMode());
    EXPECT_FALSE(sub->nonIntensitySetsLive());
    EXPECT_TRUE(sub->effectString().isNull());
    EXPECT_FALSE(sub->when());
    EXPECT_TRUE(show.subs.classMatchesCue(*sub));
    EXPECT_FALSE(show.doc.cues()->classMatchesCue(*sub));

    sub->setInhibitive(true);
    sub->setIndependent(true);
    // Each value set here differs from the default checked above, so a copy that dropped one would
    // show.
    sub->setMasterLevel(40);
    sub->setEffectString("chase");
    auto copy = std::dynamic_pointer_cast<QZSub>(sub->copy());
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->inhibitive());
    EXPECT_TRUE(copy->independent());
    EXPECT_EQ(copy->masterLevel(), 40);
    EXPECT_EQ(copy->effectString(), "chase");
}

TEST(QZSubList, MasterFactors)
{
    // With the sub at 50 and the overall master at 0.5, a level of 100 gives 100 x 0.5 x 0.5 = 25.
    // An independent sub ignores the overall master and stays at 50.
    const struct { bool independent; double expected; } cases[] = {{false, 25}, {true, 50}};
    for (const auto &c : cases) {
        SubFixture show;
        auto sub = show.sub(1, 50);
        sub->setIndependent(c.independent);
        sub->setChannelSubindexLevel(1, 0, 100);
        show.mix(0.5);
        EXPECT_EQ(show.subBuffer->levelForChannelSubindex(1, 0), c.expected) << c.independent;
    }
}

TEST(QZSubList, InhibitiveSubsLimit)
{
    SubFixture show;
    auto sub = show.sub(1, 0);
    sub->setInhibitive(true);
    sub->setChannelSubindexLevel(2, 0, 60);
    sub->setChannelSubindexMark(2, 0, true);
    show.mix(1);
    EXPECT_EQ(show.inhibitBuffer->levelForChannelSubindex(2, 0), 0); // at master 0 it still counts
    // Channel 3 has neither level nor mark in the inhibitive sub, so its limit stays at 100,
    // meaning no reduction.
    EXPECT_EQ(show.inhibitBuffer->levelForChannelSubindex(3, 0), 100);
    sub->setMasterLevel(100);
    show.mix(1);
    // The limit is the recorded level scaled by the sub's master: 60 at full, 0 at master 0.
    EXPECT_EQ(show.inhibitBuffer->levelForChannelSubindex(2, 0), 60);
}

TEST(QZSubList, NonIntensityLevels)
{
    SubFixture show;
    int sends = 0;
    show.doc.setSendCurrentCueHandler([&sends] { ++sends; });
    auto sub = show.sub(1, 0);
    sub->setChannelSubindexLevel(5, 2, 70);
    sub->setChannelSubindexMark(5, 2, true);
    sub->setChannelSubindexLevel(5, 0, 40);
    show.mix(1);
    EXPECT_EQ(show.subBuffer->levelForChannelSubindex(5, 2), 0); // master 0: nothing at all
    EXPECT_EQ(sends, 0);

    sub->setMasterLevel(50);
    show.mix(1);
    EXPECT_EQ(show.subBuffer->levelForChannelSubindex(5, 2), 70); // nimode: unscaled
    EXPECT_EQ(show.subBuffer->levelForChannelSubindex(5, 0), 20);

    sub->setNonIntensitySetsLive(true);
    show.mix(1);
    EXPECT_EQ(show.doc.liveCue()->levelForChannelSubindex(5, 2), 70);
    // The mix before left 70 in this buffer; now the value goes to the live cue alone, while the
    // intensity on the same channel still takes the buffer route.
    EXPECT_EQ(show.subBuffer->levelForChannelSubindex(5, 2), 0);
    EXPECT_EQ(show.subBuffer->levelForChannelSubindex(5, 0), 20);
    EXPECT_GT(sends, 0);
}

TEST(QZSubList, RecordKeepsMarkedCueLevels)
{
    SubFixture show;
    auto sub = show.sub(1, 100);
    sub->setChannelSubindexLevel(5, 0, 60);
    sub->setChannelSubindexLevel(4, 0, 30);
    // An inhibitive sub scales rather than caps: 100 at master 50 is a factor of one half, so 30
    // becomes 15. A plain cap at 50 would have left 30 untouched.
    auto limit = show.sub(2, 50);
    limit->setInhibitive(true);
    limit->setChannelSubindexLevel(4, 0, 100);
    limit->setChannelSubindexMark(4, 0, true);
    auto cue = show.cue(1);
    cue->setChannelSubindexLevel(5, 0, 10);
    // The mark protects the cue's own 10 from the sub's 60. Channel 4 is unmarked in the cue and
    // so takes the mixed level.
    cue->setChannelSubindexMark(5, 0, true);
    show.subs.recordToSubBufferCue(*cue);
    EXPECT_EQ(cue->levelForChannelSubindex(5, 0), 10);
    EXPECT_EQ(cue->levelForChannelSubindex(4, 0), 15); // 30 limited to half
}

// Clearing means no effect on the output, so an ordinary sub goes to 0 but an inhibitive one goes
// to 100. The handler is called with each sub's new level.
TEST(QZSubList, ClearMasterLevelsTellsTheDocument)
{
    SubFixture show;
    auto plain = show.sub(1, 70);
    auto limit = show.sub(2, 10);
    limit->setInhibitive(true);
    std::vector<std::pair<float, float>> told;
    show.doc.setSubChangedHandler([&](QZSub &sub, float level) { told.emplace_back(sub.number(), level); });
    show.subs.clearMasterLevels();
    EXPECT_EQ(plain->masterLevel(), 0);
    EXPECT_EQ(limit->masterLevel(), 100);
    EXPECT_EQ(told, (std::vector<std::pair<float, float>>{{1, 0}, {2, 100}}));
    EXPECT_EQ(show.subs.masterLevelForSubNamed("2"), 100);
    // An unknown name reads as 0, the same answer as for a sub that is down.
    EXPECT_EQ(show.subs.masterLevelForSubNamed("9"), 0);
    plain->setWhat(CTAttributedString("Front wash\nwarm"));
    // The description is the first line of the text only; an unknown name gives a null string.
    EXPECT_EQ(show.subs.descriptionForSubNamed("1"), "Front wash");
    EXPECT_TRUE(show.subs.descriptionForSubNamed("9").isNull());
    QString csv;
    plain->addCSVSummaryToMutableString(csv);
    EXPECT_EQ(csv, "1,Front wash\nwarm\n");
}

TEST(QZGroupList, GroupsHaveNoTimes)
{
    ShowFixture show(2);
    QZGroupList groups(&show.doc);
    EXPECT_EQ(groups.defaultUpTime(), -1);
    // The setter has no effect on a group list: the up time reads -1 before and after.
    groups.setDefaultUpTime(4);
    EXPECT_EQ(groups.defaultUpTime(), -1);
    EXPECT_EQ(groups.defaultDelayTime(), 0);
    auto group = groups.cueForCueNumberCreateChannelsSetup(3, true, show.setup.get());
    ASSERT_TRUE(dynamic_cast<QZGroup *>(group.get()));
    EXPECT_FALSE(group->hasPresets());
    EXPECT_FALSE(group->when());
    auto copies = groups.copy();
    ASSERT_EQ(copies->count(), 1);
    // Copying keeps the derived type and makes a new group object, as the pointer comparison below
    // confirms.
    EXPECT_TRUE(dynamic_cast<QZGroup *>(copies->cues()[0].get()));
    EXPECT_NE(copies->cues()[0], group);
}
