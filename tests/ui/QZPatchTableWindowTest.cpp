#include "ui/Screenshot.h"
#include "ui/ShowWindowFixture.h"

#include "app/patch/QZPatchTableController.h"
#include "cues/QZCueList.h"
#include "document/QZCueDocument.h"
#include "dmx/QZDMXPagesConfig.h"
#include "patch/QZChannelPart.h"
#include "patch/QZChannelTemplate.h"
#include "patch/QZChannelsSetup.h"
#include "patch/QZSubchannel.h"
#include "platform/CTNotificationCenter.h"
#include "platform/CTUndoManager.h"
#include "ui/QZCueView.h"
#include "ui/QZShowFileActions.h"
#include "ui/QZShowWindowController.h"
#include "commandline/QZCommandLineController.h"
#include "ui/patch/PatchWindows.h"
#include "app/tables/QZFunctionTableModel.h"
#include "ui/patch/QZPatchTableView.h"
#include "ui/patch/QZPatchTableWindow.h"

#include "common/ShippedHead.h"
#include "common/WaitFor.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QMenuBar>
#include <QHeaderView>
#include <QLabel>
#include <QScreen>
#include <QTest>

#include <algorithm>

namespace tessaline::test {
namespace {

class QZPatchTableWindowTest : public ShowWindowFixture
{
protected:
    void SetUp() override
    {
        ShowWindowFixture::SetUp();
        if (HasFatalFailure())
            return;
        window = openPatchTable(*show);
        ASSERT_TRUE(window);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        table = window->tableView();
    }

    QZChannelsSetup &patch() const { return *show->document().channelsSetup(); }
    qint64 addressOfChannel(qint64 channel) const
    {
        return patch().subchannelForNumberSubindex(channel, 0)->address();
    }
    QModelIndex cell(int row, const char *identifier) const
    {
        return table->model()->index(row, window->columnOfIdentifier(QLatin1String(identifier)));
    }
    // Types a value into a cell as a person would: F2 opens the editor, the
    // text replaces what it held, Return commits.
    void typeIntoCell(const QModelIndex &index, const QString &text)
    {
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        table->setFocus();
        table->setCurrentIndex(index);
        QTest::keyClick(table, Qt::Key_F2);
        QLineEdit *editor = openEditor();
        ASSERT_TRUE(editor) << "an editor opened";
        editor->selectAll();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        // The delegate commits on its next event.
        drainEvents();
    }
    QLineEdit *openEditor() const
    {
        for (QLineEdit *editor : table->viewport()->findChildren<QLineEdit *>())
            if (editor->isVisible())
                return editor;
        return nullptr;
    }
    QString shown(const QModelIndex &index) const { return table->model()->data(index, Qt::DisplayRole).toString(); }

    // The next ArtDmx packet of the page, once one carries the value at the slot.
    bool nextPacketOfPageCarries(int page, int slot, quint8 value)
    {
        return nextPacketCarries(slot, value,
                                 QZDMXPagesConfig::sharedDMXPagesConfig()->artNetOutLowBytePortAddressForPage(page));
    }

    QZPatchTableWindow *window = nullptr;
    QZPatchTableView *table = nullptr;
};

TEST_F(QZPatchTableWindowTest, OpensFromThePatchMenuOnce)
{
    QAction *item = nullptr;
    for (QAction *menu : show->mainWindow()->menuBar()->actions())
        if (menu->menu() && menu->text() == QStringLiteral("&Patch"))
            item = menu->menu()->actions().value(0);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->text(), QStringLiteral("Patch Table"));
    item->trigger();
    // One patch window of its own (the inspector's patch tab holds another table, not a window).
    const auto tables = show->mainWindow()->findChildren<QZPatchTableWindow *>();
    EXPECT_EQ(std::count_if(tables.begin(), tables.end(), [](const QZPatchTableWindow *w) { return w->isWindow(); }), 1);
    // A new show's 100 channels, one dimmer each, patched one to one.
    EXPECT_EQ(table->model()->rowCount(), 100);
    EXPECT_EQ(shown(cell(4, "chan")), QStringLiteral("5"));
    EXPECT_EQ(shown(cell(4, "patch")), patch().subchannelForNumberSubindex(5, 0)->patchTableString());

    if (const QString shot = qEnvironmentVariable("TESSALINE_PATCH_SCREENSHOT"); !shot.isEmpty()) {
        // The picture: a few groups and colours typed into the table.
        const std::pair<const char *, const char *> rows[] = {{"group", "Front"}, {"group", "Front"},
                                                              {"group", "Back"},  {"color", "R02"},
                                                              {"color", "L201"},  {"patch", "600"}};
        for (int row = 0; row < int(std::size(rows)); ++row) {
            typeIntoCell(cell(row, rows[row].first), QLatin1String(rows[row].second));
            if (QLineEdit *editor = openEditor())
                QTest::keyClick(editor, Qt::Key_Escape);
        }
        table->clearSelection();
        table->setCurrentIndex(QModelIndex());
        window->resize(640, 420);
        drainEvents();
        window->grab().save(shot);
    }
}

// Typed into the table: the patch changes, the next packet of universe 2
// carries the channel's level at its new address, Return moved on to the
// next row, and one undo puts the channel back.
TEST_F(QZPatchTableWindowTest, ChannelPatchedInTheTableLeavesOnItsNewAddress)
{
    ASSERT_TRUE(waitFor([&] { return manager.isWaiting(); }));
    QLineEdit *command = show->mainWindow()->commandField();
    command->setFocus();
    QTest::keyClicks(command, QStringLiteral("5@50"));
    QTest::keyClick(command, Qt::Key_Return);
    ASSERT_TRUE(nextPacketOfPageCarries(0, 5, 128));

    typeIntoCell(cell(4, "patch"), QStringLiteral("600"));
    EXPECT_EQ(window->message(), QString());
    EXPECT_EQ(addressOfChannel(5), 600);
    EXPECT_EQ(shown(cell(4, "patch")), patch().subchannelForNumberSubindex(5, 0)->patchTableString());
    EXPECT_TRUE(nextPacketOfPageCarries(1, 88, 128)) << "address 600 is slot 88 of universe 2";

    // Return opened the same column one row lower.
    QLineEdit *editor = openEditor();
    ASSERT_TRUE(editor);
    EXPECT_EQ(table->currentIndex(), cell(5, "patch"));
    QTest::keyClick(editor, Qt::Key_Escape);

    show->document().undoManager().undo();
    EXPECT_EQ(addressOfChannel(5), 5);
    EXPECT_TRUE(nextPacketOfPageCarries(0, 5, 128)) << "back on address 5";
}

// The Level cells follow the cue the show steps to with the toolbar's
// arrow: what the window shows on screen changes with it, not at some later
// refresh.
TEST_F(QZPatchTableWindowTest, TheLevelCellsFollowTheCueSteppedTo)
{
    QZCueDocument &doc = show->document();
    doc.setModeToLive(false);
    doc.setDisplayMode(0);
    for (const auto &[number, level] : {std::pair{1.0f, 30.0f}, std::pair{2.0f, 0.0f}}) {
        const auto cue = doc.cues()->cueForCueNumberCreateChannelsSetup(number, true, doc.channelsSetup().get());
        doc.setCueChannelSubindexLevel(cue, 22, 0, level);
        doc.setCueChannelSubindexMark(cue, 22, 0, true);
    }
    doc.setCurrentQZCue(doc.cueForCueNumber(1));
    show->updateDisplay();
    table->scrollTo(cell(21, "level"));
    ASSERT_EQ(shown(cell(21, "level")), QStringLiteral("30"));
    // What the screen holds of the cell: the window's last painting, not a
    // fresh one.
    const auto onScreen = [&] {
        QCoreApplication::processEvents();
        const QRect rect = table->visualRect(cell(21, "level"));
        const QPoint origin = table->viewport()->mapTo(window, rect.topLeft());
        return window->screen()->grabWindow(window->winId()).toImage().copy(QRect(origin, rect.size()));
    };
    const QImage before = onScreen();

    QAction *next = show->mainWindow()->findChild<QAction *>(QStringLiteral("nextCueButton"));
    ASSERT_TRUE(next);
    next->trigger();
    ASSERT_EQ(doc.currentQZCue(), doc.cueForCueNumber(2));
    EXPECT_NE(shown(cell(21, "level")), QStringLiteral("30"));
    EXPECT_NE(onScreen(), before) << "the cell on screen still shows cue 1's level";
}

// A level typed into a channel's level cell shows in the channel display
// and leaves on the wire at once, not at some later command; undo takes it
// back from both.
TEST_F(QZPatchTableWindowTest, LevelTypedInTheTableReachesTheDisplayAndTheWire)
{
    ASSERT_TRUE(waitFor([&] { return manager.isWaiting(); }));
    const auto shownInDisplay = [&](qint64 channel) {
        const auto &boxes = show->cueView()->shownAppearances();
        return size_t(channel) <= boxes.size() ? boxes[size_t(channel - 1)].level : QString();
    };
    ASSERT_TRUE(waitFor([&] { return shownInDisplay(4) == QStringLiteral("0"); }));

    typeIntoCell(cell(3, "level"), QStringLiteral("FL"));
    EXPECT_EQ(window->message(), QString());
    EXPECT_EQ(shown(cell(3, "level")), QStringLiteral("FL"));
    EXPECT_TRUE(waitFor([&] { return shownInDisplay(4) == QStringLiteral("FL"); }));
    EXPECT_TRUE(nextPacketOfPageCarries(0, 4, 255));

    if (QLineEdit *editor = openEditor())
        QTest::keyClick(editor, Qt::Key_Escape);
    show->document().undoManager().undo();
    EXPECT_TRUE(waitFor([&] { return shownInDisplay(4) == QStringLiteral("0"); }));
    EXPECT_TRUE(nextPacketOfPageCarries(0, 4, 0));
}

// A dimmer profile given on the command line changes what leaves at once,
// not at the next level change.
TEST_F(QZPatchTableWindowTest, ADimmerProfileFromTheCommandLineLeavesAtOnce)
{
    ASSERT_TRUE(waitFor([&] { return manager.isWaiting(); }));
    QLineEdit *command = show->mainWindow()->commandField();
    command->setFocus();
    QTest::keyClicks(command, QStringLiteral("4@50"));
    QTest::keyClick(command, Qt::Key_Return);
    ASSERT_TRUE(nextPacketOfPageCarries(0, 4, 128));

    QTest::keyClicks(command, QStringLiteral("m4p2"));
    EXPECT_EQ(command->text(), QStringLiteral("dimmer: 4profile2"));
    QTest::keyClick(command, Qt::Key_Return);
    EXPECT_TRUE(nextPacketOfPageCarries(0, 4, 255)) << "non-dim: full while the level is up";
}

// Nodes › RDM › "Patch Highlighted Channel to This Device" hands the
// device's start address to the show: the open patch table shows the new
// address, the level leaves there, and undo puts the channel back.
TEST_F(QZPatchTableWindowTest, TheRDMPatchShowsInTheOpenTable)
{
    QLineEdit *command = show->mainWindow()->commandField();
    command->setFocus();
    QTest::keyClicks(command, QStringLiteral("5@50"));
    QTest::keyClick(command, Qt::Key_Return);
    QTest::keyClicks(command, QStringLiteral("5"));
    ASSERT_TRUE(patch().highlightForChannelAtNumber(5));
    const QString before = shown(cell(4, "patch"));

    CTNotification device;
    device.name = QLatin1String(QZCueDocument::kPatchHilitedToNotification);
    device.payload = QStringLiteral("60");
    CTNotificationCenter::defaultCenter().postNotification(device);
    EXPECT_EQ(addressOfChannel(5), 60);
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown(cell(4, "patch")) != before; }, 5000));
    EXPECT_EQ(shown(cell(4, "patch")), patch().subchannelForNumberSubindex(5, 0)->patchTableString());
    EXPECT_TRUE(nextPacketOfPageCarries(0, 60, 128));
    saveScreenshot(*window, "patch-table-rdm.png");

    doc().undoManager().undo();
    EXPECT_EQ(addressOfChannel(5), 5);
}

// The note under the table that a channel lost its addresses goes once
// Undo gave them back: it says what is true of the patch now.
TEST_F(QZPatchTableWindowTest, TheLostAddressNoteGoesWhenUndoGivesTheAddressBack)
{
    typeIntoCell(cell(4, "patch"), QStringLiteral("40"));
    if (QLineEdit *editor = openEditor())
        QTest::keyClick(editor, Qt::Key_Escape);
    ASSERT_TRUE(window->message().contains(QStringLiteral("lost its addresses"))) << window->message().toStdString();
    doc().undoManager().undo();
    EXPECT_EQ(addressOfChannel(40), 40);
    EXPECT_EQ(window->message(), QString());
}

// Values outside their range are refused with a message; the cell shows its
// old value and the patch is unchanged.
TEST_F(QZPatchTableWindowTest, OutOfRangeValuesAreRefused)
{
    const QString before = shown(cell(5, "patch"));
    typeIntoCell(cell(5, "patch"), QStringLiteral("7000"));
    EXPECT_TRUE(window->message().contains(QStringLiteral("7000"))) << window->message().toStdString();
    EXPECT_EQ(addressOfChannel(6), 6);
    EXPECT_EQ(shown(cell(5, "patch")), before);
    EXPECT_FALSE(show->document().undoManager().canUndo()) << "a refusal leaves no undo step";
    // Return after a refusal opens no other cell.
    EXPECT_FALSE(openEditor());
    EXPECT_EQ(table->currentIndex(), cell(5, "patch"));

    // A locked patch refuses the edit the same way.
    show->document().setPatchIsLocked(true);
    typeIntoCell(cell(5, "patch"), QStringLiteral("77"));
    EXPECT_EQ(addressOfChannel(6), 6);
    EXPECT_EQ(shown(cell(5, "patch")), before);
    EXPECT_FALSE(openEditor());
    EXPECT_EQ(table->currentIndex(), cell(5, "patch"));
    show->document().setPatchIsLocked(false);
    if (QLineEdit *editor = openEditor())
            QTest::keyClick(editor, Qt::Key_Escape);

    struct Case {
        const char *column;
        const char *typed;
    } cases[] = {{"level", "140"}, {"park", "-3"}};
    for (const Case &c : cases) {
        typeIntoCell(cell(2, c.column), QLatin1String(c.typed));
        EXPECT_FALSE(window->message().isEmpty()) << c.column;
        EXPECT_EQ(shown(cell(2, c.column)), c.column == QLatin1String("park") ? QString() : QStringLiteral("0"));
        if (QLineEdit *editor = openEditor())
            QTest::keyClick(editor, Qt::Key_Escape);
    }

    // By address: a channel that does not exist.
    window->controller().setAddressOrder(true);
    ASSERT_TRUE(waitFor([&] { return table->model()->rowCount() == 6144; }));
    typeIntoCell(cell(699, "chan"), QStringLiteral("9999"));
    EXPECT_TRUE(window->message().contains(QStringLiteral("9999")));
    EXPECT_EQ(shown(cell(699, "chan")), QString());
    EXPECT_EQ(shown(cell(699, "patch")), QStringLiteral("2.188"));
}

// An RGB light's use cell shows its mode ("3 channel") while it has no use:
// an editor starts from the use itself, so a label typed is the whole use.
TEST_F(QZPatchTableWindowTest, ALabelTypedForAColourMixerIsItsWholeUse)
{
    const auto led = shippedHeadAtAddress(QStringLiteral("RGB LED"), 300);
    ASSERT_TRUE(led);
    ASSERT_TRUE(patch().replaceChannelTemplateAtIndex(4, led));
    patch().makeSubchannelRefs();
    show->document().updateForChangeToPatchTable();
    window->controller().reloadChannelTable();
    drainEvents();
    ASSERT_EQ(shown(cell(4, "use")), QStringLiteral("3 channel"));

    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    table->setFocus();
    table->setCurrentIndex(cell(4, "use"));
    QTest::keyClick(table, Qt::Key_F2);
    QLineEdit *editor = openEditor();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->text(), QString());
    QTest::keyClicks(editor, QStringLiteral("Wash"));
    QTest::keyClick(editor, Qt::Key_Return);
    drainEvents();
    EXPECT_EQ(led->parts().first()->use(), QStringLiteral("Wash"));
    EXPECT_EQ(shown(cell(4, "use")), QStringLiteral("Wash"));
}

// By address: typing a channel into an address row patches it there; an
// unpatched address shows only its address.
TEST_F(QZPatchTableWindowTest, ByAddressRowsPatchTheChannelTypedIntoThem)
{
    // The "patch" header switches the order.
    QTest::mouseClick(table->horizontalHeader()->viewport(), Qt::LeftButton, {},
                      QPoint(table->columnViewportPosition(window->columnOfIdentifier(QStringLiteral("patch"))) + 5, 5));
    ASSERT_TRUE(waitFor([&] { return table->model()->rowCount() == 6144; }));
    EXPECT_TRUE(window->controller().addressOrder());
    EXPECT_EQ(shown(cell(4, "chan")), QStringLiteral("5"));
    EXPECT_EQ(shown(cell(199, "chan")), QString());

    typeIntoCell(cell(199, "chan"), QStringLiteral("7"));
    EXPECT_EQ(addressOfChannel(7), 200);
    EXPECT_EQ(shown(cell(199, "chan")), QStringLiteral("7"));
    EXPECT_EQ(shown(cell(6, "chan")), QString()) << "taken from its old address";
}

// "?" (find) typed in the command field selects rows of the shown patch table:
// by channel the next part whose note or use matches (from the top again
// after the last), by address the address's row or the next address whose
// part matches; a text nothing matches is said under the command field.
TEST_F(QZPatchTableWindowTest, FindTypedInTheCommandFieldSelectsRows)
{
    for (qint64 channel : {4, 9})
        patch().channelTemplateForNumber(channel)->partForPartRowIndex(0)->setNote(QStringLiteral("Front wash"));
    patch().channelTemplateForNumber(12)->partForPartRowIndex(0)->subchannels().first()->setUse(QStringLiteral("Side"));
    QLineEdit *command = show->mainWindow()->commandField();
    auto find = [&](const QString &text) {
        command->setFocus();
        QTest::keyClicks(command, text);
        QTest::keyClick(command, Qt::Key_Return);
        const QModelIndexList rows = table->selectionModel()->selectedRows();
        return rows.isEmpty() ? -1 : rows.first().row();
    };
    const auto said = [&] { return show->mainWindow()->commandStatus()->text(); };
    EXPECT_EQ(find(QStringLiteral("?wash")), 3);
    EXPECT_EQ(find(QStringLiteral("?wash")), 8);
    EXPECT_EQ(find(QStringLiteral("?wash")), 3) << "after the last match, the first again";
    EXPECT_EQ(find(QStringLiteral("?Side")), 11) << "a use text";
    EXPECT_EQ(find(QStringLiteral("?Nowhere")), 11) << "nothing matches: the selection stays";
    EXPECT_EQ(said(), QStringLiteral("No row of the patch table matches \"Nowhere\"."));

    window->controller().setAddressOrder(true);
    ASSERT_TRUE(waitFor([&] { return table->model()->rowCount() == 6144; }));
    EXPECT_EQ(find(QStringLiteral("?600")), 599);
    const qint64 sideAddress = patch().channelTemplateForNumber(12)->partForPartRowIndex(0)->subchannels().first()->address();
    ASSERT_GT(sideAddress, 0);
    EXPECT_EQ(find(QStringLiteral("?Side")), sideAddress - 1) << "a use text, by address";
}


// An ASCII show without patch lines, patched by typing addresses into the
// Patch column: the window shows no patch fault, the CSV export names each
// channel at its typed address, and the output sends it there. Typing one
// channel's address into another's row names the channel that lost it.
TEST_F(QZPatchTableWindowTest, AnUnpatchedAsciiShowPatchedByTypingAgreesInTheCheckTheExportAndTheOutput)
{
    // The reading options are answered as the operator would (the patch
    // taken), and the read notes are kept rather than shown in a sheet.
    QZShowFileActions::Dialogs dialogs;
    dialogs.runAsciiOptions = [](QWidget *, bool) {
        CTUserDefaults::standardUserDefaults().setBoolForKey(true, QStringLiteral("ascii_patch_enabled"));
        return true;
    };
    dialogs.showReadNotes = [](QWidget *, const QString &, const QString &) {};
    QZShowFileActions::setDialogs(std::move(dialogs));
    struct StandardDialogs
    {
        ~StandardDialogs() { QZShowFileActions::setDialogs({}); }
    } restore;

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("unpatched.asc"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Ident 3:0\nSet Channels 6\nCue 1\nChan 1@50 2@50 3@50 4@50 5@50 6@50\nEnddata\n");
    file.close();
    ASSERT_TRUE(shows.openDocumentAtPath(path));
    // Cue text opens as a new, untitled show beside the first.
    QZShowWindowController *ascii = shows.showAt(1);
    ASSERT_TRUE(ascii);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(ascii->mainWindow()));
    window = openPatchTable(*ascii);
    ASSERT_TRUE(window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    table = window->tableView();
    const auto setup = [&] { return ascii->document().channelsSetup(); };
    ASSERT_EQ(setup()->numberOfChannels(), 6);
    ASSERT_EQ(table->model()->rowCount(), 6);

    for (int row = 0; row < 6; ++row)
        typeIntoCell(cell(row, "patch"), QString::number(row + 1));
    EXPECT_TRUE(window->message().isEmpty()) << window->message().toStdString();
    EXPECT_TRUE(setup()->checkPatch().isEmpty()) << setup()->checkPatch().toStdString();
    EXPECT_EQ(setup()->csvPatchSynchStringString().toStdString(),
              "1,1,1,1,0\n2,1,2,1,1\n3,1,3,1,2\n4,1,4,1,3\n5,1,5,1,4\n6,1,6,1,5\n");
    // The output sends each channel at its typed address.
    ascii->document().setModeToLive(true);
    ascii->commandLine()->interpretExternalCommandString(QStringLiteral("1>6@100"));
    for (int slot = 1; slot <= 6; ++slot)
        EXPECT_TRUE(nextPacketCarries(slot, 255)) << "slot " << slot;

    // Channel 1 typed onto address 3: channel 3 is named as having lost it.
    typeIntoCell(cell(0, "patch"), QStringLiteral("3"));
    EXPECT_TRUE(window->message().startsWith(QStringLiteral("Channel 3 lost its addresses")))
        << window->message().toStdString();
    EXPECT_FALSE(window->message().contains(QStringLiteral("Patch error"))) << window->message().toStdString();
}

} // namespace
} // namespace tessaline::test
