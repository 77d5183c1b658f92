/*
 * Checks the menus of named values, what choosing a name does to the highlighted channels, the
 * setup sheet that patches several channels at once, and the patch check. The first fixture gives
 * channels 5 and 6 the same value tables and highlights both, so a choice made on one can be seen
 * on the other. Sheet edits are collected in the controller first and reach the document through
 * the values editor. PatchCheckTest starts from the plain command line fixture, without those
 * tables.
 */
#include "CommandLineFixture.h"

#include "commandline/QZDefinedValueEditor.h"
#include "patch/QZChannelPart.h"
#include "patch/QZChannelSetupSheetController.h"
#include "patch/QZChannelTemplate.h"
#include "patch/QZDMXTable.h"
#include "patch/QZSubchannel.h"

using namespace tessaline;
using namespace tessaline::test;

namespace {

// Channel 5 is a moving light with defined values for pan, tilt and gobo;
// channels 5 and 6 are highlighted in the current cue.
class DefinedValueEditorTest : public CommandLineTest
{
protected:
    DefinedValueEditorTest()
    {
        doc.setModeToLive(false);
        doc.setDisplayMode(0);
        const auto setup = doc.channelsSetup();
        for (qint64 channel : {5, 6}) {
            auto light = setup->channelTemplateForNumber(channel);
            // A row holds the level in percent, the DMX value and the name: 25 percent of 255 is
            // 63.75, written as 64.
            define(light, 2, {{"25", "64", "Center"}, {"0", "0", "Left"}});
            define(light, 4, {{"50", "128", "Center"}});
            define(light, 130, {{"10", "26", "Stars"}, {"20", "51", "Breakup"}});
        }
        doc.updateAllForChannelsSetup();
        setup->setHighlightForChannelAtNumber(true, 5);
        setup->setHighlightForChannelAtNumber(true, 6);
        // No undo group is opened by these tests, so a single undo() works only if the editor
        // groups its own edits.
        doc.undoManager().setGroupsByEvent(false);
    }
    // Fetches the subchannel of part 1, creating it if needed, and gives it a table made from
    // rows. The table receives a raw pointer to that subchannel, so it must not outlive it.
    static void define(const std::shared_ptr<QZChannelTemplate> &light, qint64 subindex, const QList<QStringList> &rows)
    {
        auto sc = light->subchannelForSubindexPartCreateKey(subindex, 1, true, QString());
        sc->setValues(QZDMXTable::DMXTableWithDataArray(rows, sc.get()));
    }
    QZDefinedValueEditor values{cl->editor()};
};

} // namespace

TEST_F(DefinedValueEditorTest, MenusFollowTheCurrentSubindex)
{
    const auto all = values.definedValueMenuForChannelAtNumber(5);
    ASSERT_TRUE(all.has_value());
    // No parameter has been made current yet, so each of the three tables gets a submenu, in the
    // order 130, 4, 2.
    ASSERT_EQ(all->submenus.size(), 3);
    // The last parameter comes first.
    EXPECT_EQ(all->submenus.at(0).subindex, 130);
    // An item is the position counted from 1, the DMX value and the name. The percent column is
    // left out, so row 10, 26, Stars reads "1 26 Stars".
    EXPECT_EQ(all->submenus.at(0).items, (QStringList{"1 26 Stars", "2 51 Breakup"}));
    EXPECT_EQ(all->submenus.at(2).subindex, 2);

    // With one parameter current the menu is flat: its two rows become items and there are no
    // submenus.
    doc.setCurrentSubindex(130);
    const auto gobo = values.definedValueMenuForChannelAtNumber(5);
    ASSERT_TRUE(gobo.has_value());
    EXPECT_TRUE(gobo->submenus.isEmpty());
    EXPECT_EQ(gobo->items.size(), 2);

    // A channel without the parameter has no menu.
    EXPECT_FALSE(values.definedValueMenuForChannelAtNumber(7).has_value());
    doc.setCurrentSubindex(0);
    EXPECT_FALSE(values.definedValueMenuForChannelAtNumber(7).has_value());
}

TEST_F(DefinedValueEditorTest, PositionValuesApplyTheGroupToEveryHighlightedChannelInOneUndo)
{
    const QByteArray before = showFile();
    // Tilt (4) chosen from a menu still applies pan and tilt.
    values.definedValueSelectedForChannelSubindex(QStringLiteral("Center"), 5, 4);
    for (qint64 channel : {5, 6}) {
        // Each parameter looks the name up in its own table, so Center means 25 for pan and 50 for
        // tilt.
        EXPECT_NEAR(level(channel, 2), 25, 0.01) << channel;
        EXPECT_NEAR(level(channel, 4), 50, 0.01) << channel;
    }
    // One undo has to take back four levels, pan and tilt on both channels.
    doc.undoManager().undo();
    EXPECT_EQ(showFile(), before);

    values.definedGoboValueSelectedForChannel(QStringLiteral("Breakup"), 5);
    EXPECT_NEAR(level(6, 130), 20, 0.01);
    // The gobo was chosen on channel 5 and reached 6 through the highlight. It is applied alone,
    // so pan stays at 0.
    EXPECT_NEAR(level(6, 2), 0, 0.01);
}

TEST_F(DefinedValueEditorTest, SetupSheetPatchesHighlightedChannelsAtSteppedAddresses)
{
    const auto setup = doc.channelsSetup();
    // Channels 5 and 6 are still highlighted by the fixture and would be patched along with 10 to
    // 12.
    setup->unhilightAllChannelTemplates();
    for (qint64 channel : {10, 11, 12})
        setup->setHighlightForChannelAtNumber(true, channel);
    ASSERT_TRUE(values.setupHilitedChannels());
    EXPECT_EQ(values.channelToSetup(), 10);
    auto sheet = values.channelSetupSheetController();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->settingUpMultipleChannels());
    sheet->setPartsObjectValue(QStringLiteral("100"), QStringLiteral("baseAddress"), 0);
    // The step from one channel to the next: base address 100 and step 8 give 100, 108 and 116.
    sheet->setPartsObjectValue(QStringLiteral("8"), QStringLiteral("+A"), 0);
    EXPECT_EQ(sheet->addressOffsetAtIndex(0), 8);
    // Nothing was entered for index 5, and a missing step reads as 1.
    EXPECT_EQ(sheet->addressOffsetAtIndex(5), 1);
    sheet->okClicked();
    // Taken after okClicked(), so undo is measured against the document as the sheet left it.
    const QByteArray before = showFile();

    values.setupHighlightedChannelsWithSetupController(*sheet);
    // Fetched again instead of reusing setup, so the checks hold even if patching put another
    // setup object in place.
    const auto patched = doc.channelsSetup();
    EXPECT_EQ(patched->channelTemplateForNumber(10)->parts().at(0)->baseAddress(), 100);
    EXPECT_EQ(patched->channelTemplateForNumber(11)->parts().at(0)->baseAddress(), 108);
    EXPECT_EQ(patched->channelTemplateForNumber(12)->parts().at(0)->baseAddress(), 116);
    // Exclusively: the channel patched one-to-one at 100 loses its address.
    EXPECT_FALSE(patched->hasPatchForNumberSubindex(100, 0));

    doc.undoManager().undo();
    EXPECT_EQ(showFile(), before);
}

TEST_F(DefinedValueEditorTest, StepNeverOverlapsTheLastParameterAndIsClamped)
{
    // The sheet works on a copy, so nothing entered here touches the show.
    auto channelTemplate = doc.channelsSetup()->channelTemplateForNumber(5)->copy();
    QZChannelSetupSheetController sheet;
    sheet.setupWithChannelTemplateMultipleChannels(channelTemplate, true);
    // The next channel may start no earlier than the address after the last one in use. If the
    // highest offset were 3, the smallest step would be 4.
    const qint64 least = channelTemplate->parts().at(0)->maxOffset() + 1;
    EXPECT_EQ(sheet.addressOffsetAtIndex(0), least);
    sheet.setPartsObjectValue(QStringLiteral("0"), QStringLiteral("+A"), 0);
    EXPECT_EQ(sheet.addressOffsetAtIndex(0), least);
    sheet.setPartsObjectValue(QStringLiteral("9999"), QStringLiteral("+A"), 0);
    // A DMX universe has 512 addresses, so 511 is the largest distance between two of them.
    EXPECT_EQ(sheet.partsObjectValue(QStringLiteral("+A"), 0).toLongLong(), 511);
    EXPECT_FALSE(sheet.partsShouldEdit(QStringLiteral("typeName")));
}

class PatchCheckTest : public CommandLineTest
{
protected:
    QZDefinedValueEditor values{cl->editor()};
};

TEST_F(PatchCheckTest, ReportsAndOpensMessagesOnlyOnAFault)
{
    int shown = 0;
    // The handler only counts, so the test sees whether the messages would open without any
    // window.
    values.setShowMessagesHandler([&] { ++shown; });
    values.checkPatch();
    EXPECT_EQ(shown, 0);
    // Two channels on one address.
    doc.channelsSetup()->patchAddressStringToSubchannel(
        QStringLiteral("1"), doc.channelsSetup()->subchannelForNumberSubindex(2, 0).get());
    values.checkPatch();
    EXPECT_EQ(shown, 1);
}
