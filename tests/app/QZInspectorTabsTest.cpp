/*
 * Checks which edit commands the inspector's tabs pass on to a list, and how stored window heights
 * are read back. A list registers for a tab; handlesMenuItem and perform then depend on what the
 * list of the shown tab says it can do. A recording list with switchable answers takes the place
 * of the real tables, so a test sees exactly which calls got through. The height functions are
 * static and need no tabs object.
 */
#include "app/inspector/QZInspectorListTab.h"
#include "app/inspector/QZInspectorTabs.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <cmath>

namespace tessaline::test {
namespace {

struct RecordingList : QZInspectorListTab
{
    bool canCutCopy() const override { return cutCopy; }
    bool canPaste() const override { return pasteTaken; }
    void deleteCue() override { calls << QStringLiteral("delete"); }
    void cut() override { calls << QStringLiteral("cut"); }
    void copy() override { calls << QStringLiteral("copy"); }
    void paste() override { calls << QStringLiteral("paste"); }
    void exportChannelData() override { calls << QStringLiteral("export"); }
    // Read by canCutCopy and canPaste at the moment of asking, so a test can change the answer
    // while the list stays registered.
    bool cutCopy = true;
    bool pasteTaken = true;
    QStringList calls;
};

TEST(InspectorTabs, EditItemsActOnTheListOfTheShownTabOnly)
{
    using Item = QZInspectorTabs::MenuItem;
    QZInspectorTabs tabs;
    RecordingList cues, groups;
    tabs.setListTab(QZInspectorTabs::CueList, &cues);
    tabs.setListTab(QZInspectorTabs::Groups, &groups);
    tabs.setListTab(QZInspectorTabs::Patch, &cues); // not a list tab: ignored

    // None of these selections leads to a list, so all five items must be refused. cues stays
    // untouched although it was offered for the Patch tab.
    for (int tab : {0, 1, 2, 3, 6, 7, 8}) {
        tabs.setSelectedTab(tab);
        for (Item item : {Item::DeleteCue, Item::Cut, Item::Copy, Item::Paste, Item::ExportChannelData}) {
            EXPECT_FALSE(tabs.handlesMenuItem(item)) << tab;
            EXPECT_FALSE(tabs.perform(item)) << tab;
        }
    }
    EXPECT_TRUE(cues.calls.isEmpty());

    tabs.setSelectedTab(QZInspectorTabs::Groups);
    EXPECT_EQ(tabs.titleForMenuItem(Item::DeleteCue), QStringLiteral("Delete Group"));
    EXPECT_EQ(tabs.titleForMenuItem(Item::ExportChannelData), QStringLiteral("Table as CSV"));
    EXPECT_TRUE(tabs.perform(Item::DeleteCue));
    EXPECT_TRUE(tabs.perform(Item::Paste));
    groups.cutCopy = false;
    EXPECT_FALSE(tabs.handlesMenuItem(Item::Copy));
    EXPECT_FALSE(tabs.perform(Item::Cut));
    groups.pasteTaken = false;
    EXPECT_FALSE(tabs.handlesMenuItem(Item::Paste)) << "a list that cannot take the paste greys it";
    EXPECT_FALSE(tabs.perform(Item::Paste));
    // Paste was performed twice but recorded once, and Cut not at all: a refusal stops before the
    // list is called.
    EXPECT_EQ(groups.calls, (QStringList{"delete", "paste"}));

    tabs.setSelectedTab(QZInspectorTabs::CueList);
    EXPECT_EQ(tabs.titleForMenuItem(Item::DeleteCue), QStringLiteral("Delete Cue"));
    tabs.perform(Item::Copy);
    tabs.perform(Item::ExportChannelData);
    EXPECT_EQ(cues.calls, (QStringList{"copy", "export"}));
    tabs.setSelectedTab(42);
    EXPECT_EQ(tabs.selectedTab(), QZInspectorTabs::CueList) << "no such tab";
}

TEST(InspectorTabs, TheScenesTabExistsOnlyInSceneMode)
{
    QZInspectorTabs tabs;
    RecordingList cues;
    tabs.setListTab(QZInspectorTabs::CueList, &cues);
    tabs.setSelectedTab(QZInspectorTabs::CueList);
    tabs.setSelectedTab(QZInspectorTabs::Scenes);
    EXPECT_EQ(tabs.selectedTab(), QZInspectorTabs::CueList) << "no scenes tab yet";
    tabs.setHasScenesTab(true);
    tabs.setSelectedTab(QZInspectorTabs::Scenes);
    EXPECT_EQ(tabs.selectedTab(), QZInspectorTabs::Scenes);
    EXPECT_EQ(QZInspectorTabs::titleForTab(QZInspectorTabs::Scenes), QStringLiteral("Scenes"));
    EXPECT_FALSE(tabs.handlesMenuItem(QZInspectorTabs::MenuItem::Paste)) << "no list on the scenes tab";
    // Removing the tab while it is shown must move the selection, and it goes to CueInfo, not back
    // to the earlier cue list.
    tabs.setHasScenesTab(false);
    EXPECT_EQ(tabs.selectedTab(), QZInspectorTabs::CueInfo);
    EXPECT_EQ(QZInspectorTabs::liveControlsHeight(false), 263);
    EXPECT_EQ(QZInspectorTabs::liveControlsHeight(true), 0);
}

TEST(InspectorTabs, AStoredPositionBelowTwentyOpensAtTheStandardHeight)
{
    EXPECT_EQ(QZInspectorTabs::openHeightForStoredPosition(0), 185);
    EXPECT_EQ(QZInspectorTabs::openHeightForStoredPosition(19.9), 185);
    EXPECT_EQ(QZInspectorTabs::openHeightForStoredPosition(-1), 185);
    // NaN makes every less-than test false, so a plain check for a value below 20 would let it
    // through.
    EXPECT_EQ(QZInspectorTabs::openHeightForStoredPosition(std::nan("")), 185);
    // The fraction is dropped, not rounded, so 240.7 gives 240 and not 241.
    EXPECT_EQ(QZInspectorTabs::openHeightForStoredPosition(240.7), 240);
    // A position from a damaged file stays a height a window can have.
    EXPECT_EQ(QZInspectorTabs::openHeightForStoredPosition(1e12), QZInspectorTabs::kMaximumStoredPosition);
    EXPECT_EQ(QZInspectorTabs::splitPositionForStoredPosition(-5), 0);
    // 160 is the lowest height that counts as open; the standard 185 lies above it.
    EXPECT_FALSE(QZInspectorTabs::isOpenHeight(159));
    EXPECT_TRUE(QZInspectorTabs::isOpenHeight(160));
}

} // namespace
} // namespace tessaline::test
