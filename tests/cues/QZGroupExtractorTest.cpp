/*
 * Checks how the group names set on channels become channel lists, group cues and subs. setGroups
 * writes the names into the setup, the extractor gathers channel numbers under each name, and the
 * maker turns each group into a numbered entry with its channels at full. The order of first
 * appearance carries through all of these steps.
 */
#include "CueFixture.h"

#include "cues/QZAutoSubMaker.h"
#include "cues/QZGroupExtractor.h"
#include "cues/QZGroupList.h"
#include "cues/QZSubList.h"
#include "patch/QZChannelPart.h"

#include <gtest/gtest.h>

namespace {

using namespace tessaline;
using tessaline::test::ShowFixture;

// Names subindex 0 of channel i + 1 after entry i, because channels count from 1. Each entry needs
// a channel that exists in the fixture.
void setGroups(ShowFixture &show, const QStringList &groups)
{
    for (qsizetype i = 0; i < groups.size(); ++i)
        show.setup->partForChannelNumberSubindex(i + 1, 0)->setGroup(groups.at(i));
}

TEST(QZGroupExtractorTest, GroupsInOrderOfFirstChannel)
{
    ShowFixture show(6);
    setGroups(show, {"A", "B", "A", " ", "", "B"});
    const QZGroupExtractor groups(show.setup.get());
    EXPECT_EQ(groups.groupList(), QStringList({"A", "B"}));
    EXPECT_EQ(groups.channelList(), QList<QList<qint64>>({{1, 3}, {2, 6}}));
    EXPECT_EQ(groups.indexOfGroup("B"), 1);
    // Names are compared with case, and -1 means the group is not there.
    EXPECT_EQ(groups.indexOfGroup("a"), -1);

    // Without a setup the extractor starts empty but can still be filled by hand; blank and null
    // names are dropped, so channel 4 ends up only under "X".
    QZGroupExtractor empty(nullptr);
    EXPECT_TRUE(empty.groupList().isEmpty());
    empty.addGroupChannel(" ", 4);
    empty.addGroupChannel(QString(), 4);
    empty.addGroupChannel("X", 4);
    EXPECT_EQ(empty.groupList(), QStringList({"X"}));

    // Extracting again gathers afresh rather than adding the channels twice.
    QZGroupExtractor again(show.setup.get());
    again.extractGroupsFromChannelsSetup();
    EXPECT_EQ(again.channelList(), groups.channelList());
}

TEST(QZAutoSubMakerTest, GroupsAndSubsFromThePatch)
{
    ShowFixture show(4);
    setGroups(show, {"A", "B", "A", " "});
    const auto maker = QZAutoSubMaker::subMakerWithChannelsSetup(show.setup.get());

    const std::shared_ptr<QZGroupList> groups = maker->makeGroupListWithOwner(&show.doc);
    ASSERT_EQ(groups->count(), 2);
    const auto a = groups->cueAtIndex(0);
    const auto b = groups->cueAtIndex(1);
    // Entries are numbered from 1 in group order, one more than their index.
    EXPECT_EQ(a->number(), 1.0f);
    EXPECT_EQ(b->number(), 2.0f);
    ASSERT_TRUE(a->what());
    EXPECT_EQ(a->what()->string(), "A");
    EXPECT_EQ(a->what()->attributesAtIndex(0)->fontFamily, "Helvetica");
    EXPECT_EQ(a->what()->attributesAtIndex(0)->fontSize, 10);
    // Members get a mark as well as the level, while channels of other groups or of none stay at 0
    // or unmarked.
    for (qint64 channel : {1, 3}) {
        EXPECT_EQ(a->levelForChannelSubindex(channel, 0), 100);
        EXPECT_TRUE(a->markForChannelSubindex(channel, 0));
    }
    EXPECT_EQ(a->levelForChannelSubindex(2, 0), 0);
    EXPECT_FALSE(a->markForChannelSubindex(4, 0));
    EXPECT_EQ(b->levelForChannelSubindex(2, 0), 100);
    EXPECT_EQ(b->levelForChannelSubindex(1, 0), 0);

    const std::shared_ptr<QZSubList> subs = maker->makeSubListWithOwner(&show.doc);
    ASSERT_EQ(subs->count(), 2);
    EXPECT_EQ(subs->cueAtIndex(1)->levelForChannelSubindex(2, 0), 100);

    // An entry of the group's number is reused.
    maker->addGroupsToCueList(*groups);
    EXPECT_EQ(groups->count(), 2);
}

} // namespace
