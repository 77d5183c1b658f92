/*
 * Works the display options sheet in a show window and checks that its changes reach the
 * document's display configurations and the drawn channel boxes while it is still open. OK leaves
 * the changes as one undo step, and Cancel puts the earlier list back. The fixture sets channel 1
 * to 50, which gives the level modes something to format. Tests open the sheet from the menu, find
 * its controls by object name, and use waitFor where the display or the table catches up later.
 */
#include "ui/ShowWindowFixture.h"

#include "app/QZShowRemoteControl.h"
#include "app/display/QZDisplayOptionsSheetController.h"
#include "app/scripting/QZShowScripting.h"
#include "document/ChannelDisplayQueries.h"
#include "document/QZChannelBox.h"
#include "document/QZCueDocument.h"
#include "document/QZDisplayConfig.h"
#include "document/QZDisplayConfigManager.h"
#include "platform/CTUndoManager.h"
#include "ui/QZConsoleMainWindow.h"
#include "ui/QZCueView.h"
#include "ui/QZShowWindowController.h"
#include "ui/display/QZDisplayOptionsSheet.h"

#include "common/WaitFor.h"

#include <gtest/gtest.h>


#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

namespace tessaline::test {
namespace {

class QZDisplayOptionsSheetTest : public ShowWindowFixture
{
protected:
    QZDisplayOptionsSheetTest()
        : ShowWindowFixture(Output::None)
    {
    }
    void SetUp() override
    {
        ShowWindowFixture::SetUp();
        // A fatal failure in the base SetUp() only leaves that function, so without this check the
        // code below could use a show that was never opened.
        if (HasFatalFailure())
            return;
        // The level is typed as a command, so it takes the same way into the show as an operator's
        // input.
        QLineEdit *command = show->mainWindow()->commandField();
        command->setFocus();
        QTest::keyClicks(command, QStringLiteral("1@50"));
        QTest::keyClick(command, Qt::Key_Return);
        show->updateCueDisplay();
    }
    // Opens the sheet as a person does: from the Display menu.
    QZDisplayOptionsSheet *openFromMenu()
    {
        // Looks at the direct entries of each top-level menu and compares the whole text, ellipsis
        // character included. If the item is renamed or moved into a submenu, nothing is triggered
        // and the function returns null, which the tests assert on.
        for (QAction *menu : show->mainWindow()->menuBar()->actions())
            if (menu->menu())
                for (QAction *item : menu->menu()->actions())
                    if (item->text() == QStringLiteral("Display Options…"))
                        item->trigger();
        auto *sheet = show->mainWindow()->findChild<QZDisplayOptionsSheet *>();
        if (sheet) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(sheet));
        }
        return sheet;
    }
    // Finds a control by type and object name. A wrong name or type gives null, and the callers
    // use the result unchecked, so the names here must match those set in the sheet.
    template <typename T>
    T *child(QWidget *sheet, const char *name)
    {
        return sheet->findChild<T *>(QLatin1String(name));
    }
    QString levelShown(qint64 channel) const
    {
        // Appearances count from 0 and channels from 1, so channel 1 reads entry 0.
        const QZCueView *view = show->cueView();
        return view->display().appearances(view->display().channelBoxContext()).at(size_t(channel - 1)).level;
    }
};

// The level mode chosen in the sheet reaches the channel display at once;
// one undo (or Cancel) brings percent back.
TEST_F(QZDisplayOptionsSheetTest, HexLevelModeShowsInTheChannelDisplay)
{
    ASSERT_EQ(levelShown(1), QStringLiteral("50"));
    QZCueView *view = show->cueView();
    const QRect box1 = view->display().widgetRectForBox(view->display().channelBoxes().front());
    // Taken before the sheet opens, as the picture to compare the box with once the mode has
    // changed.
    const QImage percentBox = view->grab(box1).toImage();
    QZDisplayOptionsSheet *sheet = openFromMenu();
    ASSERT_TRUE(sheet);
    auto *hex = child<QRadioButton>(sheet, "hexButton");
    EXPECT_TRUE(child<QRadioButton>(sheet, "percentButton")->isChecked());
    QTest::mouseClick(hex, Qt::LeftButton);
    EXPECT_TRUE(hex->isChecked());
    // The document already has the new mode, though OK has not been pressed.
    EXPECT_EQ(show->document().currentDisplayConfig()->levelDisplayMode(), QZDisplayConfig::kHexLevels);
    if (const QString shot = qEnvironmentVariable("TESSALINE_DISPLAY_OPTIONS_SCREENSHOT"); !shot.isEmpty())
        sheet->grab().save(shot);
    const QString hexFifty = displayStringForLevel(50, QZDisplayConfig::kHexLevels);
    // If both modes gave the same text, the wait below would succeed without any change.
    EXPECT_NE(hexFifty, QStringLiteral("50"));
    ASSERT_TRUE(waitFor([&] { return levelShown(1) == hexFifty; })) << levelShown(1).toStdString();
    // What is drawn changed with it.
    EXPECT_TRUE(waitFor([&] { return view->grab(box1).toImage() != percentBox; }));

    QTest::mouseClick(child<QDialogButtonBox>(sheet, "buttonBox")->button(QDialogButtonBox::Ok), Qt::LeftButton);
    // The sheet is found as long as it is a child of the window, so this waits until it is really
    // gone and not just hidden.
    ASSERT_TRUE(waitFor([&] { return show->mainWindow()->findChild<QZDisplayOptionsSheet *>() == nullptr; }));
    EXPECT_EQ(show->document().undoManager().undoActionName(), QStringLiteral("Display Options"));
    // A single undo has to take back what was done in the sheet.
    show->document().undoManager().undo();
    EXPECT_EQ(show->document().currentDisplayConfig()->levelDisplayMode(), QZDisplayConfig::kPercentLevels);
    ASSERT_TRUE(waitFor([&] { return levelShown(1) == QStringLiteral("50"); }));
}

TEST_F(QZDisplayOptionsSheetTest, CancelPutsBackTheListTheSheetOpenedWith)
{
    // Kept as a pointer: the comparison after Cancel asks for this very list object, not for an
    // equal copy.
    const auto opened = show->document().userDisplayManager();
    QZDisplayOptionsSheet *sheet = openFromMenu();
    ASSERT_TRUE(sheet);
    QTest::mouseClick(child<QRadioButton>(sheet, "dmxButton"), Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>(sheet, "addCopyButton"), Qt::LeftButton);
    // The copy is in the document's list at once, so Cancel has a structural change to take back
    // as well as changed settings.
    EXPECT_EQ(show->document().userDisplayManager()->configurations().size(), 2);
    QTest::mouseClick(child<QCheckBox>(sheet, "compactButton"), Qt::LeftButton);
    // Wide channels are the opposite of the compact box. Comparing with the box avoids assuming
    // which state it started in.
    EXPECT_EQ(show->document().currentDisplayConfig()->wideChannels(), !child<QCheckBox>(sheet, "compactButton")->isChecked());

    QTest::mouseClick(child<QDialogButtonBox>(sheet, "buttonBox")->button(QDialogButtonBox::Cancel), Qt::LeftButton);
    EXPECT_EQ(show->document().userDisplayManager(), opened);
    ASSERT_TRUE(waitFor([&] { return levelShown(1) == QStringLiteral("50"); }));
}

// Rows: selecting one shows its settings without making it current; the
// "current" column makes it current; the last configuration cannot go.
TEST_F(QZDisplayOptionsSheetTest, TheTableChoosesWhatIsShownAndWhatIsCurrent)
{
    QZDisplayOptionsSheet *sheet = openFromMenu();
    ASSERT_TRUE(sheet);
    QZDisplayOptionsSheetController &model = sheet->controller();
    model.addConfiguration(false);
    // The configuration was added through the controller, past the sheet's own buttons, so the
    // sheet has to be told to reload its table.
    sheet->refresh();
    auto *table = child<QTableView>(sheet, "configTable");
    ASSERT_TRUE(waitFor([&] { return table->model()->rowCount() == 2; }));
    table->selectRow(1);
    QTest::mouseClick(child<QRadioButton>(sheet, "hexButton"), Qt::LeftButton);
    // Used only up to the next click. Later checks ask the document again, since a change may put
    // another list in its place.
    const auto &list = *show->document().userDisplayManager();
    // The hex mode went to the selected row 1, while row 0 is still current and the channel
    // display keeps showing percent.
    EXPECT_EQ(list.currentIndex(), 0u);
    EXPECT_EQ(list.configurations().at(1)->levelDisplayMode(), QZDisplayConfig::kHexLevels);
    EXPECT_EQ(levelShown(1), QStringLiteral("50")) << "the current configuration is unchanged";

    // Column 0 is the "current" column. visualRect() gives viewport coordinates, so the click is
    // sent to the viewport and not to the table itself.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(table->model()->index(1, 0)).center());
    EXPECT_EQ(show->document().userDisplayManager()->currentIndex(), 1u);
    ASSERT_TRUE(waitFor([&] { return levelShown(1) == displayStringForLevel(50, QZDisplayConfig::kHexLevels); }));

    // Deleting the selected row; the last one stays.
    QTest::mouseClick(child<QPushButton>(sheet, "deleteButton"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return table->model()->rowCount() == 1; }));
    table->selectRow(0);
    EXPECT_FALSE(child<QPushButton>(sheet, "deleteButton")->isEnabled());
    // A disabled button cannot be clicked, so the controller is called directly: it has to keep
    // the last configuration by itself.
    model.deleteSelectedConfiguration();
    EXPECT_EQ(show->document().userDisplayManager()->configurations().size(), 1);
}

// An imported layout is fitted to the channel display's visible area, from
// the sheet and from a script alike.
TEST_F(QZDisplayOptionsSheetTest, AnImportedLayoutIsZoomedToFitTheChannelDisplay)
{
    QZDisplayOptionsSheet *sheet = openFromMenu();
    ASSERT_TRUE(sheet);
    QZDisplayConfig wide;
    wide.setName(QStringLiteral("Wide"));
    // The only box ends at 1950 + 50 = 2000, which makes the layout 2000 wide; with the height of
    // 400 these are the divisors used below.
    wide.setChannelBoxes(QZDisplayConfig::ChannelBoxes{std::make_shared<QZChannelBox>(1, QRectF(1950, 0, 50, 30))});
    wide.setChannelBoxesHeight(400);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("wide.qzdconfig"));
    ASSERT_TRUE(QZDisplayConfigManager::writeDisplayConfigToFile(wide, path));

    ASSERT_TRUE(sheet->importDisplayConfigFromFile(path));
    const auto &configurations = sheet->controller().manager().configurations();
    ASSERT_EQ(configurations.size(), 2);
    // The parent is the area the channel display is seen through, and its size, not the view's,
    // decides the zoom.
    const QWidget *visible = show->cueView()->parentWidget();
    ASSERT_TRUE(visible);
    // The smaller ratio wins, so the whole layout fits, with 10 pixels kept free in each
    // direction. A visible area of 1010 by 410 gives 1000 / 2000 = 0.5 and 400 / 400 = 1, so the
    // zoom is 0.5.
    const double expected = std::min(float(visible->width() - 10) / 2000.0f, float(visible->height() - 10) / 400.0f);
    ASSERT_GT(expected, 0);
    EXPECT_NEAR(configurations.last()->zoom(), expected, 1e-5);
    // Rules out a window size whose fitted zoom happens to be 1, which a layout that was never
    // fitted could have too.
    EXPECT_NE(configurations.last()->zoom(), 1.0);
    EXPECT_FALSE(sheet->importDisplayConfigFromFile(dir.filePath(QStringLiteral("missing.qzdconfig"))));
    // Drops the configuration imported through the sheet, so the script import below is checked on
    // its own.
    sheet->reject();

    QZShowRemoteControl *remote = show->remoteControl();
    ASSERT_TRUE(remote);
    // The script hands over the XML text itself instead of a file path, and the imported layout
    // becomes the current one.
    remote->scripting().importDisplayConfigurationXML(QZDisplayConfigManager::xmlStringOfDisplayConfig(wide));
    const auto &current = show->document().currentDisplayConfig();
    EXPECT_EQ(current->name(), QStringLiteral("Wide"));
    EXPECT_NEAR(current->zoom(), expected, 1e-5);
}

} // namespace
} // namespace tessaline::test
