/*
 * Checks the live scene list against a fake owner, which supplies cue texts, submaster texts and
 * the undo manager the list registers its edits with. The tests change the list by adding,
 * editing, removing, moving or dropping scenes, then read back the cue strings and labels. Tests
 * that undo put each edit in an undo group of its own, because one undo() takes back one whole
 * group. The last test takes the list through XML instead.
 */
#include "FakeWindowAttributesOwner.h"

#include "document/QZLiveScene.h"
#include "document/QZLiveScenes.h"

#include <gtest/gtest.h>

#include <tuple>

using namespace tessaline;

namespace {

// Collects the cue strings in list order, so one comparison checks both which scenes are there and
// how they are ordered.
QStringList cueStrings(const QZLiveScenes &scenes)
{
    QStringList out;
    for (const auto &scene : scenes.scenes())
        out << scene->cueString();
    return out;
}

// One undo group around an edit, as one user action.
template <typename F>
void asOneEdit(CTUndoManager &undo, F edit)
{
    undo.beginUndoGrouping();
    edit();
    undo.endUndoGrouping();
}

} // namespace

// A new scene takes the number of the scene at the end of the list plus one, not the highest
// number in use: after 12.5 and then 7 the next is 8.0. An empty list starts at "1", without a
// decimal.
TEST(QZLiveScenes, NewScenesNumberOnFromTheLastAndTakeTheCueText)
{
    FakeWindowAttributesOwner owner;
    owner.cues.insert(QStringLiteral("1"), QStringLiteral("Preset"));
    QZLiveScenes scenes(&owner);
    int reloads = 0;
    scenes.setReloadHandler([&] { ++reloads; });

    scenes.addNewScene();
    EXPECT_EQ(scenes.sceneAtIndex(0)->cueString(), QStringLiteral("1"));
    EXPECT_EQ(scenes.sceneAtIndex(0)->label(), QStringLiteral("Preset"));
    // This edits the scene itself and not through the list, so the reload handler isn't called;
    // the three reloads counted at the end are the three adds.
    scenes.sceneAtIndex(0)->setCueString(QStringLiteral("12.5"));
    scenes.addNewScene();
    EXPECT_EQ(scenes.sceneAtIndex(1)->cueString(), QStringLiteral("13.5"));
    EXPECT_EQ(scenes.sceneAtIndex(1)->label(), QStringLiteral("13.5")); // no such cue: its number
    scenes.sceneAtIndex(1)->setCueString(QStringLiteral("7"));
    scenes.addNewScene();
    EXPECT_EQ(scenes.sceneAtIndex(2)->cueString(), QStringLiteral("8.0"));
    EXPECT_EQ(reloads, 3);
}

TEST(QZLiveScenes, CueStringEditsFollowTheLabelRulesAndUndoBoth)
{
    FakeWindowAttributesOwner owner;
    owner.cues.insert(QStringLiteral("4"), QStringLiteral(" ")); // no usable text
    owner.cues.insert(QStringLiteral("5"), QStringLiteral("Sunrise"));
    owner.subs.insert(QStringLiteral("3"), QStringLiteral("Blue wash"));
    QZLiveScenes scenes(&owner);
    scenes.addSceneAtIndex(QZLiveScene::liveScene(), 0);

    // The prefix SUB- sends the lookup to the submasters, so number 3 is found in owner.subs.
    scenes.setSceneAtIndexCueString(0, QStringLiteral("SUB-3"));
    EXPECT_EQ(scenes.sceneAtIndex(0)->label(), QStringLiteral("Blue wash"));
    scenes.setSceneAtIndexCueString(0, QStringLiteral("99"));
    EXPECT_EQ(scenes.sceneAtIndex(0)->label(), QStringLiteral("??"));
    scenes.setSceneAtIndexCueString(0, QStringLiteral("4"));
    EXPECT_EQ(scenes.sceneAtIndex(0)->label(), QStringLiteral("Untitled"));
    scenes.setSceneAtIndexLabel(0, QStringLiteral("By hand"));
    // Cue 4 has only a blank text, and giving it again leaves the label typed by hand. Cue 5 below
    // has a text and replaces that label.
    scenes.setSceneAtIndexCueString(0, QStringLiteral("4"));
    EXPECT_EQ(scenes.sceneAtIndex(0)->label(), QStringLiteral("By hand"));

    // The edit changes cue string and label in one group, so the single undo below must bring back
    // both "4" and "By hand".
    asOneEdit(owner.undo, [&] { scenes.setSceneAtIndexCueString(0, QStringLiteral("5")); });
    EXPECT_EQ(scenes.sceneAtIndex(0)->label(), QStringLiteral("Sunrise"));
    owner.undo.undo();
    EXPECT_EQ(scenes.sceneAtIndex(0)->cueString(), QStringLiteral("4"));
    EXPECT_EQ(scenes.sceneAtIndex(0)->label(), QStringLiteral("By hand"));

    // Edits beyond the list are ignored and register nothing.
    owner.undo.removeAllActions();
    // The list holds one scene, so 5, -1 and 1 (just past the end) are all outside it. The group
    // closes empty, and an empty group must not count as something to undo.
    asOneEdit(owner.undo, [&] {
        scenes.setSceneAtIndexLabel(5, QStringLiteral("x"));
        scenes.setSceneAtIndexCueString(-1, QStringLiteral("x"));
        scenes.removeSceneAtIndex(1);
    });
    EXPECT_FALSE(owner.undo.canUndo());
}

// Three groups are undone in reverse: the removed "1" returns to the front, then both adds go. One
// redo repeats the first add only.
TEST(QZLiveScenes, AddAndRemoveUndoEachOther)
{
    FakeWindowAttributesOwner owner;
    QZLiveScenes scenes(&owner);
    asOneEdit(owner.undo, [&] { scenes.addNewScene(); });
    asOneEdit(owner.undo, [&] { scenes.addNewScene(); });
    asOneEdit(owner.undo, [&] { scenes.removeSceneAtIndex(0); });
    EXPECT_EQ(cueStrings(scenes), QStringList{QStringLiteral("2.0")});
    owner.undo.undo();
    EXPECT_EQ(cueStrings(scenes), (QStringList{QStringLiteral("1"), QStringLiteral("2.0")}));
    owner.undo.undo();
    owner.undo.undo();
    EXPECT_EQ(scenes.count(), 0);
    owner.undo.redo();
    EXPECT_EQ(cueStrings(scenes), QStringList{QStringLiteral("1")});
}

TEST(QZLiveScenes, MovesAndDropsIgnoreIndexesOutsideTheList)
{
    FakeWindowAttributesOwner owner;
    QZLiveScenes scenes(&owner);
    for (const char *name : {"0", "1", "2", "3"}) {
        auto scene = QZLiveScene::liveScene();
        scene->setCueString(QString::fromLatin1(name));
        scenes.addSceneAtIndex(scene, scenes.count());
    }
    // The target row is counted before the dragged row is taken out: "0" dropped at 3 lands in
    // front of "3", which is index 2 afterwards.
    ASSERT_TRUE(scenes.acceptDropDataRow(QZLiveScenes::dragDataForRows({0}), 3));
    EXPECT_EQ(cueStrings(scenes), (QStringList{"1", "2", "0", "3"}));
    scenes.moveSceneAtIndexToIndex(3, 0);
    EXPECT_EQ(cueStrings(scenes), (QStringList{"3", "1", "2", "0"}));

    // A drag from another, longer list; drops past the end; garbage data.
    scenes.moveSceneAtIndexToIndex(7, 0);
    scenes.moveSceneAtIndexToIndex(0, 9);
    scenes.moveSceneAtIndexToIndex(-1, 0);
    // The length is given because the data holds a zero byte, where a plain C string would end.
    EXPECT_FALSE(scenes.acceptDropDataRow(QByteArray("\xff\x00", 2), 0));
    EXPECT_FALSE(scenes.acceptDropDataRow(QByteArray(), 0));
    EXPECT_EQ(cueStrings(scenes), (QStringList{"3", "1", "2", "0"}));

    // With no scenes even index 0 is outside the list.
    QZLiveScenes empty(&owner);
    empty.moveSceneAtIndexToIndex(0, 0);
    EXPECT_EQ(empty.count(), 0);
}

// Undo after a reorder puts the order back first, so the undo of the add
// before it removes the scene that was added, not the one now at its index.
TEST(QZLiveScenes, MovesUndoBeforeTheAddsBeforeThem)
{
    FakeWindowAttributesOwner owner;
    QZLiveScenes scenes(&owner);
    for (const char *name : {"0", "1", "2"}) {
        auto scene = QZLiveScene::liveScene();
        scene->setCueString(QString::fromLatin1(name));
        // Each add is a group of its own, so the third undo below removes only scene "2".
        owner.undo.beginUndoGrouping();
        scenes.addSceneAtIndex(scene, scenes.count());
        owner.undo.endUndoGrouping();
    }
    // Row 3 is the end of a three-scene list and a valid target: "0" goes last. The second drop
    // takes it from index 2 back to the front.
    for (const auto &[from, to, order] : {std::tuple{0, 3, QStringList{"1", "2", "0"}},
                                          std::tuple{2, 0, QStringList{"0", "1", "2"}}}) {
        owner.undo.beginUndoGrouping();
        ASSERT_TRUE(scenes.acceptDropDataRow(QZLiveScenes::dragDataForRows({from}), to));
        owner.undo.endUndoGrouping();
        EXPECT_EQ(cueStrings(scenes), order);
    }
    owner.undo.undo();
    EXPECT_EQ(cueStrings(scenes), (QStringList{"1", "2", "0"}));
    owner.undo.undo();
    EXPECT_EQ(cueStrings(scenes), (QStringList{"0", "1", "2"}));
    owner.undo.undo();
    EXPECT_EQ(cueStrings(scenes), (QStringList{"0", "1"}));
    // The two redos repeat the add of "2" and the first drop; the second drop stays undone.
    owner.undo.redo();
    owner.undo.redo();
    EXPECT_EQ(cueStrings(scenes), (QStringList{"1", "2", "0"}));
}

// The second scene has no q child. It reads as an empty cue string and is written back as an empty
// q element, so the output is one child longer than the input.
TEST(QZLiveScenes, XMLRoundTripAndMissingChildren)
{
    const auto root = CTXMLObject::rootWithString(QStringLiteral(
        "<live_scenes>\n<scene>\n<label>Top</label>\n<q>5</q>\n</scene>\n<scene>\n<label>B</label>\n</scene>\n"
        "</live_scenes>\n"));
    ASSERT_TRUE(root);
    FakeWindowAttributesOwner owner;
    QZLiveScenes scenes(&owner);
    scenes.setupWithXMLObject(*root);
    ASSERT_EQ(scenes.count(), 2);
    EXPECT_EQ(scenes.sceneAtIndex(1)->cueString(), QStringLiteral(""));
    EXPECT_EQ(scenes.objectValueForTableColumnRow(QStringLiteral("label"), 0), QStringLiteral("Top"));
    // Row 2 is one past the end; like an unknown column, it answers a null value.
    EXPECT_TRUE(scenes.objectValueForTableColumnRow(QStringLiteral("label"), 2).isNull());
    EXPECT_TRUE(scenes.objectValueForTableColumnRow(QStringLiteral("other"), 0).isNull());
    EXPECT_EQ(scenes.xmlobject()->xmlString(),
              QStringLiteral("<live_scenes>\n<scene>\n<label>Top</label>\n<q>5</q>\n</scene>\n<scene>\n<label>B</label>\n"
                             "<q></q>\n</scene>\n</live_scenes>\n"));
}
