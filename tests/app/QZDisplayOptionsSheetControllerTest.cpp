/*
 * Checks the display options sheet against a bare document: when it asks before dropping a layout,
 * how its changes are undone, and how configurations are managed as rows. The sheet installs
 * changed copies of the configuration list in the document, so tests compare the document's
 * current state with lists they held on to earlier. The selected row, which edits go to, and the
 * current row, which the show uses, are separate.
 */
#include "app/display/QZDisplayOptionsSheetController.h"
#include "document/QZCueDocument.h"
#include "document/QZDisplayConfig.h"
#include "document/QZDisplayConfigManager.h"
#include "platform/CTUndoManager.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace tessaline::test {
namespace {

class QZDisplayOptionsSheetControllerTest : public ::testing::Test
{
protected:
    // Asks the document on each call, because a change can install another configuration. Don't
    // keep the reference across a change.
    const QZDisplayConfig &current() const { return *doc.currentDisplayConfig(); }

    QZCueDocument doc;
};

// Turning automatic layout on drops a stored custom layout: it asks first,
// and a "no" changes nothing.
TEST_F(QZDisplayOptionsSheetControllerTest, AutomaticLayoutAsksBeforeDroppingACustomLayout)
{
    QZDisplayOptionsSheetController sheet(doc);
    int asked = 0;
    // The callback counts the question and then gives its answer, here yes. Passing false turns
    // automatic layout off, which sets the custom layout flag.
    EXPECT_TRUE(sheet.setAutomaticLayout(false, [&] { return ++asked, true; }));
    EXPECT_TRUE(current().channelDisplayFlag(QZDisplayConfig::kCustomLayoutFlag));
    EXPECT_EQ(asked, 0) << "no stored layout yet: nothing to ask";

    // Stores a layout of one channel box by editing a copy and applying it, so that there is now
    // something to lose.
    auto list = doc.userDisplayManager()->copy();
    list->currentDisplayConfig()->setChannelBoxes(
        QZDisplayConfig::ChannelBoxes{std::make_shared<QZChannelBox>(1, QRectF(0, 0, 40, 40))});
    doc.applyDisplayConfigurations(list);
    EXPECT_FALSE(sheet.setAutomaticLayout(true, [&] { return ++asked, false; }));
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(current().channelDisplayFlag(QZDisplayConfig::kCustomLayoutFlag));
    // Same request, answered with yes: now the custom layout flag goes.
    EXPECT_TRUE(sheet.setAutomaticLayout(true, [&] { return ++asked, true; }));
    EXPECT_FALSE(current().channelDisplayFlag(QZDisplayConfig::kCustomLayoutFlag));
}

// Every change is one undo step; Cancel installs the list the sheet opened
// with, itself undoably.
TEST_F(QZDisplayOptionsSheetControllerTest, EachChangeIsOneUndoStepAndCancelRestores)
{
    // Held to show two things later: edits leave this list alone, and Cancel puts back this same
    // object.
    const auto opened = doc.userDisplayManager();
    QZDisplayOptionsSheetController sheet(doc);
    // One click each, as the sheet's events group them.
    CTUndoManager &undo = doc.undoManager();
    const auto click = [&undo](const std::function<void()> &change) {
        // Each change is closed in its own group, so that one undo takes back one click and not
        // all three.
        undo.beginUndoGrouping();
        change();
        undo.endUndoGrouping();
    };
    click([&] { sheet.setLevelDisplayMode(QZDisplayConfig::kDMXLevels); });
    click([&] { sheet.setChannelDisplayFlag(QZDisplayConfig::kColumnsFlag, true); });
    click([&] { sheet.setColor(QZDisplayConfig::ColorRole::LabelDisplay, CTColor::colorWithCalibratedRed(1, 0, 0)); });
    EXPECT_EQ(current().levelDisplayMode(), QZDisplayConfig::kDMXLevels);
    EXPECT_EQ(opened->currentDisplayConfig()->levelDisplayMode(), QZDisplayConfig::kPercentLevels)
        << "the list the show had is not edited in place";

    // Takes back the colour, the last click, while the columns flag set before it stays.
    doc.undoManager().undo();
    EXPECT_FALSE(current().colorForLabelDisplay() == CTColor::colorWithCalibratedRed(1, 0, 0));
    EXPECT_TRUE(current().channelDisplayFlag(QZDisplayConfig::kColumnsFlag));

    click([&] { sheet.cancel(); });
    EXPECT_EQ(doc.userDisplayManager(), opened);
    doc.undoManager().undo();
    EXPECT_EQ(current().levelDisplayMode(), QZDisplayConfig::kDMXLevels) << "the cancel undone";
}

// Follows one configuration from being added, through a file, to being imported as a further row,
// then deletes rows until one is left.
TEST_F(QZDisplayOptionsSheetControllerTest, ConfigurationsAreAddedRenamedExportedAndImported)
{
    QZDisplayOptionsSheetController sheet(doc);
    sheet.addConfiguration(true);
    ASSERT_EQ(sheet.numberOfRows(), 2);
    sheet.setNameAtRow(1, QStringLiteral("Wide"));
    sheet.setSelectedRow(1);
    // Goes to the selected row 1. Row 0 is still current, so the show keeps its percent levels.
    sheet.setLevelDisplayMode(QZDisplayConfig::kHexLevels);
    EXPECT_FALSE(sheet.isCurrentRow(1));
    EXPECT_EQ(current().levelDisplayMode(), QZDisplayConfig::kPercentLevels);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("wide.qzdconfig"));
    ASSERT_TRUE(sheet.exportSelectedDisplayConfigToFile(path));
    // A file that can't be read returns false and adds no row: the good import after it brings the
    // count to 3, not 4.
    EXPECT_FALSE(sheet.importDisplayConfigFromFile(dir.filePath(QStringLiteral("missing.qzdconfig"))));
    ASSERT_TRUE(sheet.importDisplayConfigFromFile(path));
    ASSERT_EQ(sheet.numberOfRows(), 3);
    // The imported configuration keeps its name although row 1 is already called "Wide".
    EXPECT_EQ(sheet.nameAtRow(2), QStringLiteral("Wide"));
    EXPECT_EQ(doc.userDisplayManager()->configurations().at(2)->levelDisplayMode(), QZDisplayConfig::kHexLevels);
    EXPECT_TRUE(sheet.isCurrentRow(0)) << "an import does not become current";

    sheet.setCurrentRow(2);
    EXPECT_EQ(current().name(), QStringLiteral("Wide"));
    // Row 0 is selected again before each deletion, so the test doesn't depend on what is selected
    // afterwards. Three rows become two, then one, and the third attempt changes nothing.
    sheet.setSelectedRow(0);
    sheet.deleteSelectedConfiguration();
    sheet.setSelectedRow(0);
    sheet.deleteSelectedConfiguration();
    ASSERT_EQ(sheet.numberOfRows(), 1);
    sheet.setSelectedRow(0);
    sheet.deleteSelectedConfiguration();
    EXPECT_EQ(sheet.numberOfRows(), 1) << "the last one stays";
}

} // namespace
} // namespace tessaline::test
