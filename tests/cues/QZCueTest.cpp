/*
 * Checks what one cue holds and how it gives it out: levels, marks, parts, times, texts, presets
 * and actions. Values are written by channel and subindex, or as text, and read back through
 * another route such as a summary, a playback array or the document's undo. The fixture's channels
 * setup decides which channel and subindex pairs exist, so tests that need extra parameters add
 * them before making their cues. Presets tie a cue to a separate group list that is handed in with
 * the call.
 */
#include "CueFixture.h"

#include "cues/QZChannelLevelRef.h"
#include "cues/QZCueAction.h"
#include "cues/QZCuePartRef.h"
#include "cues/QZGroup.h"
#include "cues/QZGroupList.h"
#include "platform/CTColor.h"
#include "platform/CTUndoManager.h"
#include "platform/CTUserDefaults.h"

#include "cues/QZCueActions.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tessaline;
using tessaline::test::ShowFixture;

TEST(QZCue, NewCue)
{
    ShowFixture show(12);
    QZCue cue(&show.doc, show.setup.get());
    EXPECT_EQ(cue.number(), 0);
    // A link of -1 means no link. As text that is the empty string, and setting an empty string
    // leads back to -1.
    EXPECT_EQ(cue.link(), -1);
    EXPECT_EQ(cue.numberOfParts(), 0);
    EXPECT_EQ(cue.currentPartIndex(), 0);
    // The text starts as a single space rather than empty, so there is a first character whose
    // attributes can carry the font.
    ASSERT_TRUE(cue.what());
    EXPECT_EQ(cue.what()->string(), " ");
    EXPECT_EQ(cue.what()->attributesAtIndex(0)->fontFamily, "Helvetica");
    ASSERT_TRUE(cue.when());
    EXPECT_EQ(cue.when()->string(), "Warning:\t\n\nStandby:\t\n\nGo:\t\t");
    EXPECT_EQ(cue.numberOfChannels(), 12);
    EXPECT_EQ(cue.numberOfPresets(), 0);
    EXPECT_EQ(cue.linkString(), "");
    cue.setLinkString("12.5");
    EXPECT_EQ(cue.linkString(), "12.5");
    cue.setLinkString("");
    EXPECT_EQ(cue.link(), -1);
}

TEST(QZCue, PartsByName)
{
    ShowFixture show;
    // This is set before any part exists because a new part takes its up time from the list's
    // default, as the 3 further down shows.
    show.doc.cues()->setDefaultUpTime(3);
    auto cue = show.cue(1);
    // The name "1" means the main cue, which is index 0, so no part is made even though creation
    // is allowed.
    EXPECT_EQ(cue->indexOfPartNameCreate("1", true), 0);
    EXPECT_EQ(cue->numberOfParts(), 0);
    // Name, index and idname are three different things: the part named "3" is the first one made,
    // so its index is 1, while its idname is 2, one below the name.
    EXPECT_EQ(cue->indexOfPartNameCreate("3", true), 1);
    ASSERT_EQ(cue->numberOfParts(), 1);
    EXPECT_EQ(cue->partForPartIndex(1)->idname(), 2);
    EXPECT_EQ(cue->partForPartIndex(1)->cuetime().up(), 3);
    EXPECT_EQ(cue->indexOfPartNameCreate("3", true), 1);
    EXPECT_EQ(cue->numberOfParts(), 1);
    // Index 0 is the main cue, which has no part object, so the result is null.
    EXPECT_EQ(cue->partForPartIndex(0), nullptr);
    // An index past the last part is refused and the current part stays as it was.
    EXPECT_FALSE(cue->setCurrentPart(2));
    EXPECT_EQ(cue->currentPartIndex(), 0);
    EXPECT_TRUE(cue->setCurrentPart(1));

    // A channel's part is given by name but stored as an index, so part "3" reads back as 1.
    cue->setChannelSubindexPartString(2, 0, "3");
    EXPECT_EQ(cue->partForChannelSubindex(2, 0), 1);
    cue->setChannelSubindexPartString(99, 0, "5"); // no channel: no part made
    EXPECT_EQ(cue->numberOfParts(), 1);
    // Flattening also has to reset the current part, which was 1, and the part of each assigned
    // channel, since the indexes they held no longer lead anywhere.
    cue->flattenParts();
    EXPECT_EQ(cue->numberOfParts(), 0);
    EXPECT_EQ(cue->currentPartIndex(), 0);
    EXPECT_EQ(cue->partForChannelSubindex(2, 0), 0);
}

TEST(QZCue, TimeTexts)
{
    ShowFixture show;
    auto cue = show.cue(1);
    // Empty text means different things for the two times: a delay becomes -1, a down time becomes
    // 0. The null part name addresses the main cue.
    cue->setDownDelayStringPart("", QString());
    EXPECT_EQ(cue->downDelay(), -1);
    cue->setDownStringPart("", QString());
    EXPECT_EQ(cue->down(), 0);
    cue->setUpStringPart("3", QString());
    cue->setDownStringPart("3", QString());
    // Equal up and down times are written once; they are split with a slash as soon as they
    // differ.
    EXPECT_EQ(cue->timeDescriptionString(), "3");
    cue->setDown(5);
    EXPECT_EQ(cue->timeDescriptionString(), "3 / 5");
    cue->setFollowonString("2");
    EXPECT_EQ(cue->timeDescriptionString(), "3 / 5 => 2");
    // Setting a time for a part that does not exist makes the part.
    cue->setUpStringPart("1:15", "2");
    ASSERT_EQ(cue->numberOfParts(), 1);
    EXPECT_EQ(cue->upStringForPart(1), "1:15");
    // There is no part 7, so the cue's own up time is given instead.
    EXPECT_EQ(cue->upStringForPart(7), "3");
    // Once the cue has a part, the description shows the part's time and no longer the cue's own 3
    // / 5. The summary below still writes the cue's own times.
    EXPECT_EQ(cue->timeDescriptionString(), "PT 1:15 => 2");

    QString csv;
    cue->addCSVSummaryToMutableString(csv);
    EXPECT_EQ(csv, "1,3,5,2,,,\n");
    QString sheet;
    cue->setWhat(CTAttributedString("Open\r\nlights"));
    // Line breaks are taken out without a space in their place, so "Open" and "lights" run
    // together, while the tabs of the standby text stay.
    cue->addCSVCueSheetSummaryToMutableString(sheet);
    EXPECT_EQ(sheet, "1,3/5=>2,\"Openlights\",\"Warning:\tStandby:\tGo:\t\t\"\n");
}

TEST(QZCue, PartReferences)
{
    ShowFixture show;
    auto cue = show.cue(7);
    QList<std::shared_ptr<QZCuePartRef>> rows;
    // A cue without parts still gives one row, for the cue itself.
    cue->addReferencesToCuePartsList(rows);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0]->numberString(), "7");
    EXPECT_TRUE(rows[0]->isMainPart());

    cue->setUp(4);
    cue->setUpStringPart("8", "2");
    cue->setUpStringPart("9", "3");
    // The main cue comes first, followed by its parts, whose numbers are the cue number, a "p" and
    // the part name.
    rows = show.doc.cues()->cuePartsList();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0]->numberString(), "7");
    EXPECT_EQ(rows[0]->upString(), "4");
    EXPECT_EQ(rows[1]->numberString(), "7p2");
    EXPECT_EQ(rows[1]->upString(), "8");
    EXPECT_EQ(rows[2]->numberString(), "7p3");
    EXPECT_EQ(rows[2]->upString(), "9");
}

TEST(QZCue, Presets)
{
    ShowFixture show;
    auto cue = show.cue(1);
    // A group appears once in the presets, so giving it again replaces its level. "++" takes it to
    // full, which is written with no level, and "--" removes it.
    cue->includePresetString("4");
    cue->includePresetString("4@50");
    EXPECT_EQ(cue->presets(), QStringList{"4@50"});
    cue->includePresetString("4@++");
    EXPECT_EQ(cue->presets(), QStringList{"4"});
    cue->includePresetString("7");
    EXPECT_EQ(cue->presets(), (QStringList{"4", "7"}));
    cue->includePresetString("4@--");
    EXPECT_EQ(cue->presets(), QStringList{"7"});

    cue->setPresets({"1", "3"});
    // Refused because group 3 already stands at index 1 and would appear twice. Index 2 is refused
    // as it lies past the end, but replacing group 3 at its own index works.
    EXPECT_FALSE(cue->setPresetAtIndex("3@20", 0));
    EXPECT_FALSE(cue->setPresetAtIndex("5", 2));
    EXPECT_TRUE(cue->setPresetAtIndex("3@20", 1));
    cue->setPresets({"a", "b", "c"});
    // The target index counts before the move: "a" goes in front of whatever was at index 2, which
    // is "c", and so ends up at index 1.
    cue->movePresetAtIndexToIndex(0, 2);
    EXPECT_EQ(cue->presets(), (QStringList{"b", "a", "c"}));
    // The ".0" is dropped from a bare number, but text with a level is left as it is.
    EXPECT_EQ(QZCue::standarizePresetString("5.0"), "5");
    EXPECT_EQ(QZCue::standarizePresetString("5.0@20"), "5.0@20");
}

TEST(QZCue, PresetGroups)
{
    ShowFixture show(4);
    QZGroupList groups(&show.doc);
    auto g1 = groups.cueForCueNumberCreateChannelsSetup(1, true, show.setup.get());
    auto g2 = groups.cueForCueNumberCreateChannelsSetup(2, true, show.setup.get());
    g1->setChannelSubindexLevel(3, 0, 80);
    g1->setChannelSubindexMark(3, 0, true);
    g2->setChannelSubindexLevel(3, 0, 40);
    g2->setChannelSubindexMark(3, 0, true);

    auto cue = show.cue(1);
    cue->setPresets({"1@50", "2"});
    cue->updateWithPresets(groups);
    EXPECT_EQ(cue->levelForChannelSubindex(3, 0), 40); // 2 at full overwrites 1 at half
    // Both presets come to 40 here, 80 at half and 40 at full, so this answer is what tells which
    // group set the channel last. A channel no preset touches gives -1.
    EXPECT_EQ(cue->channelSubindexIsSetByPresets(3, 0, groups), 2);
    EXPECT_EQ(cue->channelSubindexIsSetByPresets(4, 0, groups), -1);

    cue->setPresets({"1@50"});
    // The group level is worked back from the cue's level and the preset's: 30 at 50 percent needs
    // 60. For 80 at 50 it would be 160, which is held at 100. With a reference of 0 there is
    // nothing to divide by, so a lit channel gives 100 and a dark one 0.
    const struct { float cueLevel; float reference; double group; } cases[] = {
        {80, 50, 100}, {30, 50, 60}, {30, 0, 100}, {0, 0, 0},
    };
    for (const auto &c : cases) {
        cue->setPresets({QStringLiteral("1@%1").arg(c.reference)});
        auto live = show.cue(9);
        live->setChannelSubindexLevel(3, 0, c.cueLevel);
        // The level comes from the second cue and the reference from the first cue's preset; the
        // result is written into the group.
        cue->updatePresetsWithCue(groups, *live);
        EXPECT_EQ(g1->levelForChannelSubindex(3, 0), c.group) << c.cueLevel << "@" << c.reference;
    }
}

TEST(QZCue, OutOfRangeChannelsAreIgnored)
{
    ShowFixture show(3);
    auto cue = show.cue(1);
    // Channels count from 1, so with three channels these lie just below, below and just above the
    // range. Writing to them is silently ignored, and reading gives 0, false or a null string.
    for (qint64 channel : {0, -1, 4}) {
        cue->setChannelSubindexLevel(channel, 0, 50);
        cue->setChannelSubindexMark(channel, 0, true);
        EXPECT_EQ(cue->levelForChannelSubindex(channel, 0), 0);
        EXPECT_FALSE(cue->markForChannelSubindex(channel, 0));
        EXPECT_TRUE(cue->levelStringForChannelSubindex(channel, 0).isNull());
    }
    EXPECT_EQ(cue->markedChannelString(), "");
}

TEST(QZCue, MarksText)
{
    ShowFixture show(5);
    show.addParameters(4, {2});
    auto cue = show.cue(1);
    EXPECT_EQ(cue->markedChannelString(), "");
    cue->setChannelSubindexMark(3, 0, true);
    EXPECT_EQ(cue->markedChannelString(), "3");
    // A parameter is written as channel, dot and subindex, while subindex 0 is written as the
    // channel alone.
    cue->setChannelSubindexMark(4, 2, true);
    EXPECT_EQ(cue->markedChannelString(), "3,4.2");
    // The marks are cleared first, so that the result below can come from the text alone.
    cue->markAll(false);
    cue->setMarkedChannelsWithString("all");
    EXPECT_EQ(cue->markedChannelString(), "all");
    cue->markAll(false);
    cue->setMarkedChannelsWithString("1,4.2");
    EXPECT_EQ(cue->markedChannelString(), "1,4.2");
    // The range filter drops 1 and 9. It keeps 5.2 although channel 5 has no such parameter in
    // this setup, and each kept entry ends in a comma. "all" is spelled out from the setup
    // instead, so channel 4 also brings 4.2.
    EXPECT_EQ(cue->markedChannelsWithStringLowChannelHighChannel("1,5.2,9", 2, 8), "5.2,");
    EXPECT_EQ(cue->markedChannelsWithStringLowChannelHighChannel("all", 3, 4), "3,4,4.2,");
}

TEST(QZCue, SelectionAndBlackout)
{
    ShowFixture show(6);
    show.addParameters(1, {2});
    auto cue = show.cue(1);
    EXPECT_TRUE(cue->isBlackout());
    // Blackout depends on intensity, which is subindex 0, so a raised parameter alone does not end
    // it.
    cue->setChannelSubindexLevel(1, 2, 80);
    EXPECT_TRUE(cue->isBlackout()); // pan only
    cue->setChannelSubindexLevel(2, 0, 10);
    cue->setChannelSubindexLevel(5, 0, 1);
    EXPECT_FALSE(cue->isBlackout());
    // Channel 1 is not selected although its parameter is at 80, because intensity decides here as
    // well. The selection text also becomes the document's last command.
    cue->hiliteNonZeroChannels();
    EXPECT_EQ(show.setup->highlightedChannelsString(), "2&5");
    EXPECT_EQ(show.doc.lastCommand(), "2&5");

    CTUserDefaults::standardUserDefaults().setFloatForKey(5, "unselected_dim_level");
    // Channels 2 and 5 are still selected from above, so channel 3 drops from 50 to the dim level
    // of 5 while channel 2 keeps its 10.
    cue->setChannelSubindexLevel(3, 0, 50);
    cue->dimUnselectedChannels();
    EXPECT_EQ(cue->levelForChannelSubindex(3, 0), 5);
    EXPECT_EQ(cue->levelForChannelSubindex(2, 0), 10);

    // The old selection has to go first, or the final check could not tell that the call below
    // selected channel 4 by itself.
    show.setup->unhilightAllChannelTemplates();
    auto other = show.cue(2);
    other->setChannelSubindexLevel(4, 0, 30);
    other->setChannelSubindexMark(4, 0, true);
    // The level is taken at 50 percent, so 30 arrives as 15.
    cue->setLevelsFromCueSubindexLevelHtp(*other, 0, 50, false);
    EXPECT_EQ(cue->levelForChannelSubindex(4, 0), 15);
    EXPECT_EQ(show.setup->highlightedChannelsString(), "4");
}

TEST(QZCue, DictionariesFollowTheFamily)
{
    ShowFixture show(3);
    show.addParameters(2, {2, 4, 502});
    auto cue = show.cue(1);
    cue->setChannelSubindexLevel(2, 4, 25);
    QVariantList array;
    // The index counts from 0, so 1 is channel 2. Subindex 504 is not one of that channel's
    // parameters, yet it brings the channel's parameters 2, 4 and 502, without the intensity.
    cue->addChannelDictionariesToMutableArrayForIndexSubindex(array, 1, 504);
    ASSERT_EQ(array.size(), 3);
    EXPECT_EQ(array[0].toMap().value("si").toLongLong(), 2);
    EXPECT_EQ(array[1].toMap().value("si").toLongLong(), 4);
    EXPECT_EQ(array[1].toMap().value("lv").toFloat(), 25.0f);
    EXPECT_EQ(array[2].toMap().value("si").toLongLong(), 502);
    EXPECT_EQ(array[0].toMap().value("cn").toLongLong(), 2);

    // Pasting into the selected channels goes through the document's undo.
    auto target = show.cue(2);
    // The dictionary below names no channel, so the selection decides where the level goes.
    show.setup->setHighlightForChannelAtNumber(true, 3);
    target->setLevelsInHilitedChannelsForDocumentLevelDictionaryArray(
        show.doc, {QVariantMap{{"si", 0}, {"lv", 60.0f}}});
    EXPECT_EQ(target->levelForChannelSubindex(3, 0), 60);
    EXPECT_TRUE(target->markForChannelSubindex(3, 0));
    // One undo takes back the level and the mark together.
    show.doc.undoManager().undo();
    EXPECT_EQ(target->levelForChannelSubindex(3, 0), 0);
    EXPECT_FALSE(target->markForChannelSubindex(3, 0));
}

TEST(QZCue, PatchResizeKeepsLevels)
{
    ShowFixture show(12);
    auto cue = show.cue(1);
    cue->setChannelSubindexLevel(10, 0, 42);
    cue->setChannelSubindexLevel(12, 0, 99);
    // The order matters: the setup is cut down and patched again first, and only then is the cue
    // told to follow it. Channel 10 is the last to remain and keeps its level.
    show.setup->setNumberOfChannels(10);
    show.setup->patchOneToOne();
    cue->updateForChannelsSetup();
    EXPECT_EQ(cue->numberOfChannels(), 10);
    EXPECT_EQ(cue->levelForChannelSubindex(10, 0), 42);
}

TEST(QZCue, DisplayStringBlocks)
{
    // A row holds 20 channels of four characters each, which gives the 80 checked below. With 25
    // channels the last five open a second block.
    ShowFixture show(25);
    auto cue = show.cue(1);
    cue->setChannelSubindexLevel(21, 0, 100);
    const QStringList lines = cue->displayString().split('\n');
    ASSERT_GE(lines.size(), 6);
    EXPECT_TRUE(lines[0].startsWith("   1   2"));
    EXPECT_EQ(lines[0].size(), 80);
    EXPECT_EQ(lines[3], "  21  22  23  24  25");
    EXPECT_EQ(lines[4], "  FL   0   0   0   0");
}

TEST(QZCue, CopyAndSetWithCue)
{
    ShowFixture show(3);
    auto cue = show.cue(4);
    cue->setUp(2);
    cue->setLink(9);
    cue->setChannelSubindexLevel(1, 0, 30);
    cue->setUpStringPart("6", "2");
    cue->setPresets({"1@20"});
    // The copy is deep: it has parts of its own, and changing its level to 90 leaves the 30 in the
    // source alone.
    auto copy = cue->copy();
    EXPECT_EQ(copy->number(), 4);
    EXPECT_EQ(copy->up(), 2);
    EXPECT_EQ(copy->link(), 9);
    EXPECT_EQ(copy->levelForChannelSubindex(1, 0), 30);
    ASSERT_EQ(copy->numberOfParts(), 1);
    EXPECT_NE(copy->partForPartIndex(1), cue->partForPartIndex(1));
    EXPECT_EQ(copy->presets(), cue->presets());
    copy->setChannelSubindexLevel(1, 0, 90);
    EXPECT_EQ(cue->levelForChannelSubindex(1, 0), 30);

    // From the live cue only the channels come.
    auto live = show.doc.liveCue();
    live->setChannelSubindexLevel(2, 0, 55);
    auto target = show.cue(5);
    target->setUp(7);
    // The target keeps its number 5 and its up time 7, so a cue can take over what is live without
    // losing its own settings.
    target->setWithCue(*live);
    EXPECT_EQ(target->levelForChannelSubindex(2, 0), 55);
    EXPECT_EQ(target->number(), 5);
    EXPECT_EQ(target->up(), 7);
}

TEST(QZCue, PlaybackArraysAndBuffers)
{
    ShowFixture show(3);
    // The slots in order are 1, 2, 2.20 and 3, so slot 2 in the checks below is the parameter and
    // not a channel.
    show.addParameters(2, {20});
    auto cue = show.cue(1);
    cue->setChannelSubindexLevel(2, 20, 40);
    cue->setChannelSubindexMark(2, 20, true);
    cue->setChannelSubindexLevel(1, 0, 10);
    cue->setChannelSubindexPartString(1, 0, "2");

    const auto refs = cue->allChannelLevels();
    ASSERT_EQ(refs.size(), 4);
    // Naming part "2" for channel 1 made the part, and the level reference points to that same
    // object.
    EXPECT_EQ(refs[0]->part(), cue->partForPartIndex(1));
    // Channel 1 has a level but no mark, so its flag is off; 2.20 is marked and has it on.
    EXPECT_FALSE(refs[0]->htp());
    EXPECT_TRUE(refs[2]->htp());

    const auto included = cue->allChannelLevelsIncludingNonIntensityIfMarked();
    EXPECT_EQ(included[2]->level(), 40);
    EXPECT_TRUE(included[2]->take());

    double levels[8] = {};
    bool htp[8] = {};
    EXPECT_EQ(cue->addAllChannelLevelsToCueBufferHtpBufferMax(levels, htp, 8), 4);
    EXPECT_EQ(levels[2], 40);
    // The maximum limits what is written, and the return value is the number of slots filled: 0
    // with no room and 2 with room for two.
    EXPECT_EQ(cue->addAllChannelLevelsToCueBufferHtpBufferMax(levels, htp, 0), 0);
    EXPECT_EQ(cue->addAllChannelLevelsToCueBufferHtpBufferMax(levels, htp, 2), 2);

    // Channels at zero, here 2 and 3, are left out of the list after its first entry. With no sub
    // buffer and a master of 1.0 the levels come through unchanged.
    const QStringList feedback = cue->channelLevelsWithSubBufferMasterLevel(nullptr, 1.0f);
    EXPECT_EQ(feedback, (QStringList{"-1", "1.0=10.000000", "2.20=40.000000"}));
    const auto blocks = cue->channelLevelDataArrayWithSubBufferMasterLevel(nullptr, 1.0f);
    ASSERT_EQ(blocks.size(), 1);
    EXPECT_EQ(blocks[0].size(), 24);
}

TEST(QZCue, DocumentLevelSettersUndo)
{
    ShowFixture show(3);
    auto cue = show.cue(1);
    // This is the one call of the three that takes effect. Neither the channel outside the patch
    // nor the null cue leaves an undo step, so a single undo reaches back to this level.
    show.doc.setCueChannelSubindexLevel(cue, 2, 0, 75);
    show.doc.setCueChannelSubindexLevel(cue, 4, 0, 75); // outside the patch
    show.doc.setCueChannelSubindexLevel(nullptr, 1, 0, 75);
    EXPECT_EQ(cue->levelForChannelSubindex(2, 0), 75);
    show.doc.undoManager().undo();
    EXPECT_EQ(cue->levelForChannelSubindex(2, 0), 0);
    show.doc.undoManager().redo();
    EXPECT_EQ(cue->levelForChannelSubindex(2, 0), 75);
}

TEST(QZCue, DimmerLevelsForAPart)
{
    ShowFixture empty(0);
    auto bare = std::make_shared<QZCue>(&empty.doc, empty.setup.get());
    // With no channels at all the result is still 25 zeros rather than an empty list.
    EXPECT_EQ(bare->dimmerLevelsForPart(0), QList<double>(25, 0.0));

    ShowFixture show(30);
    auto cue = show.cue(1);
    cue->setChannelSubindexLevel(3, 0, 40);
    cue->setChannelSubindexPartString(4, 0, "2");
    const QList<double> main = cue->dimmerLevelsForPart(0);
    ASSERT_EQ(main.size(), 30);
    // The list counts from 0, so entry 2 is channel 3.
    EXPECT_EQ(main[2], 40);
    EXPECT_EQ(main[3], 0);
    const QList<double> second = cue->dimmerLevelsForPart(1);
    // Channel 4 belongs to this part but has no level, which reads -1. Channel 3 belongs to the
    // main cue and reads 0 here, although its level is 40.
    EXPECT_EQ(second[3], -1); // untouched level of a named part
    EXPECT_EQ(second[2], 0);
}

TEST(QZCue, RichTextsAndCueListCell)
{
    ShowFixture show(2);
    auto cue = show.cue(3);
    const CTAttributedString cell = cue->cueListString();
    EXPECT_EQ(cell.string(), "3\n5");
    const CTTextAttributes *number = cell.attributesAtIndex(0);
    ASSERT_TRUE(number);
    // The underline and the dark red single out a cue with no intensity. One lit channel brings
    // back the normal text color, and the cell has to be built again to show it.
    EXPECT_EQ(number->underlineStyle, 2); // blackout
    EXPECT_EQ(number->color, CTColor::colorWithCalibratedRed(0.5, 0, 0, 1));
    cue->setChannelSubindexLevel(1, 0, 10);
    EXPECT_EQ(cue->cueListString().attributesAtIndex(0)->foreground, CTTextAttributes::Foreground::TextColor);
    EXPECT_EQ(cue->labelStringWithLabel("Cue "), "Cue 3");

    CTTextAttributes plain;
    plain.fontFamily = "Courier";
    cue->setWhat(CTAttributedString("Sunset\nslow", plain));
    // The text stays and its font goes, leaving the color as the sole attribute.
    cue->setWhatToTextColor();
    EXPECT_EQ(cue->what()->string(), "Sunset\nslow");
    EXPECT_EQ(*cue->what()->attributesAtIndex(0), CTTextAttributes::textColorOnly());
    EXPECT_EQ(cue->whatHTMLString(), "Sunset<BR>slow");
    // Just the first line is given here, while the HTML form keeps both and turns the line break
    // into a tag.
    EXPECT_EQ(cue->whatAsciiTextString(), "Sunset");
    // With no text at all, the call below puts in a single space, so the result can be
    // dereferenced.
    cue->setWhen(std::nullopt);
    cue->setWhenToTextColor();
    EXPECT_EQ(cue->when()->string(), " ");
    // Held by value, so the check compares the text before and after the second call and not the
    // cue with itself.
    const CTAttributedString kept = *cue->what();
    cue->setWhatToTextColor();
    EXPECT_EQ(*cue->what(), kept);
}

TEST(QZCue, ActionsRunThroughTheDocument)
{
    ShowFixture show(1);
    auto cue = show.cue(1);
    // Actions are separated by semicolons, and the colon splits the kind of action from its
    // parameter. The same text must come back when read.
    cue->setActionsWithString("cuestart:2;osc:/go");
    EXPECT_EQ(cue->actionsStringRepresentation(), "cuestart:2;osc:/go");
    QStringList ran;
    // The cue hands each action to the document's handler in list order, so the handler has to be
    // set before the actions run.
    show.doc.setCueActionHandler([&](const QZCueAction &action) { ran.append(action.stringValue()); });
    cue->executeActions();
    EXPECT_EQ(ran, (QStringList{"cuestart:2", "osc:/go"}));
    EXPECT_EQ(cue->copy()->actionsStringRepresentation(), "cuestart:2;osc:/go");
}

TEST(QZCue, VerifyActionsFindsScriptsBesideTheShow)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QFile script(folder.filePath("go.sh"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.close();
    ShowFixture show(1);
    // The show's path gives the folder in which scripts are looked for, so it has to be set before
    // the actions are verified. The show file itself is never created here.
    show.doc.setFileURL(folder.filePath("show.qzcues"));
    auto cue = show.cue(1);
    auto moved = std::make_shared<QZCueAction>();
    moved->setActionType(QZCueAction::kScriptAction);
    // This path does not exist, but a file of the same name lies in the show's folder.
    moved->setParameter("/nowhere/else/go.sh");
    auto lost = std::make_shared<QZCueAction>();
    lost->setActionType(QZCueAction::kScriptAction);
    lost->setParameter("/nowhere/else/gone.sh");
    cue->actions()->addAction(moved);
    cue->actions()->addAction(lost);
    // A missing script is looked up by its file name beside the show. "go.sh" is found there and
    // its path rewritten; "gone.sh" is not, so its action is turned into no action. Both results
    // show through the pointers held here, as the cue shares these objects.
    cue->verifyActions();
    EXPECT_EQ(moved->parameter(), folder.filePath("go.sh"));
    EXPECT_EQ(moved->actionType(), QZCueAction::kScriptAction);
    EXPECT_EQ(lost->actionType(), QZCueAction::kNoAction);
}

TEST(QZCue, ReadLevelsFromArrays)
{
    ShowFixture show(3);
    show.addParameters(2, {2});
    auto cue = show.cue(1);
    // Values go in slot order, channel 1, 2, 2.2 and 3, so the third one lands in the parameter
    // and the fourth in channel 3.
    const double slots[] = {10, 20, 30, 40};
    EXPECT_EQ(cue->readLevelsFromArrayInitialIndexMaxlength(slots, 0, 4), 4);
    EXPECT_EQ(cue->levelForChannelSubindex(2, 2), 30);
    EXPECT_EQ(cue->levelForChannelSubindex(3, 0), 40);
    // The start index applies to the array and not to the channels, so 20 goes into channel 1. The
    // result is the index where reading stopped, 2, and not the count, which is 1.
    EXPECT_EQ(cue->readLevelsFromArrayInitialIndexMaxlength(slots, 1, 2), 2); // stops at max
    EXPECT_EQ(cue->levelForChannelSubindex(1, 0), 20);

    const quint8 dmx[] = {255, 0, 51};
    cue->readLevelsFromArrayInitialIndexMaxIndexUniverse(dmx, 0, 10, 1); // past the bytes and the patch
    EXPECT_EQ(cue->levelForChannelSubindex(2, 0), 100);
    EXPECT_EQ(cue->levelForChannelSubindex(3, 0), 0);
    // Bytes are scaled from 0 to 255 down to 0 to 100, so 51 in the third slot gives 20 for 2.2.
    EXPECT_EQ(cue->readLevelsFromDMXArrayInitialIndexMaxlength(dmx, 0, 3), 3);
    EXPECT_EQ(cue->levelForChannelSubindex(2, 2), 20);
}
