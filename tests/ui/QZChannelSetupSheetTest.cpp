/*
 * Drives the channel setup sheet through its real widgets in an untitled show and checks what
 * reaches the patch. A test opens the sheet by mouse or through openChannelSetupSheet, edits in
 * its tables, menus and choosers, and ends with OK, Cancel or reject. Until OK the edits live in
 * the template held by the sheet's controller, so checks read that for work in progress and
 * patch() for the result. Widgets and windows react through the event loop, which is why waitFor
 * and drainEvents stand between many actions and their checks. User defaults, the fade buffer
 * manager, the log and the sorting flag are shared by the process, so tests set or restore them.
 */
#include "app/patch/QZChannelProfileFiles.h"
#include "document/QZCueDocument.h"
#include "foundation/CTLog.h"
#include "foundation/QZApplicationSupport.h"
#include "document/QZDisplayConfig.h"
#include "patch/QZDMXTableEntry.h"
#include "patch/QZChannelPart.h"
#include "patch/QZChannelSetupSheetController.h"
#include "patch/QZChannelTemplate.h"
#include "patch/QZDMXTable.h"
#include "patch/QZChannelsSetup.h"
#include "foundation/CTXMLObject.h"
#include "patch/QZSubchannel.h"
#include "platform/CTUndoManager.h"
#include "platform/CTUserDefaults.h"
#include "playback/QZFadeBufferManager.h"
#include "ui/CTMessageWindowController.h"
#include "ui/QZConsoleMainWindow.h"
#include "ui/QZCueView.h"
#include "ui/QZShowWindowController.h"
#include "ui/QZShowWindows.h"
#include "ui/patch/CTItemChooser.h"
#include "ui/patch/PatchWindows.h"
#include "ui/patch/QZChannelSetupSheet.h"
#include "app/tables/QZFunctionTableModel.h"
#include "ui/patch/QZPatchTableView.h"
#include "ui/patch/QZPatchTableWindow.h"

#include "common/WaitFor.h"
#include "patch/QZSubindexList.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QItemSelectionModel>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include <algorithm>

namespace tessaline::test {
namespace {

// Gives a test its own show with a fresh patch. GoogleTest builds a new fixture object for each
// test, so members start clean, while the process-wide state has to be reset by SetUp and
// TearDown.
class QZChannelSetupSheetTest : public ::testing::Test
{
protected:
    // A failed ASSERT here makes GoogleTest skip the test body but still run TearDown, so TearDown
    // has to work even when no show was opened.
    void SetUp() override
    {
        // Defaults outlive a fixture. Without this, the double-click mode or the report header
        // setting stored by one test would steer the next.
        CTUserDefaults::standardUserDefaults().removePersistentDomain();
        // The previous TearDown left the shared pointer null, so the manager is registered before
        // a document opens.
        QZFadeBufferManager::setSharedFadeBufferManager(&manager);
        ASSERT_TRUE(shows.openUntitledDocument());
        show = shows.showAt(0);
        // Synthetic mouse events need windows that are laid out, so the window has to be on screen
        // before a test computes click positions.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(show->mainWindow()));
    }
    void TearDown() override
    {
        // Documents close while the manager is still registered; clearing the pointer first would
        // leave a closing show without one.
        shows.closeAllDocuments();
        QZFadeBufferManager::setSharedFadeBufferManager(nullptr);
    }
    // The document's own patch, not the copy the sheet edits. Reading it while a sheet is open
    // shows the state before OK.
    QZChannelsSetup &patch() const { return *show->document().channelsSetup(); }
    // Types into a cell of one of the sheet's tables and commits with Return.
    static void typeIntoCell(QAbstractItemView *view, const QModelIndex &index, const QString &text)
    {
        // Opens the cell's editor as a user would and replaces its text. A failed ASSERT leaves
        // this helper only, and the calling test carries on, so callers still check the outcome
        // themselves.
        view->setFocus();
        view->setCurrentIndex(index);
        view->edit(index);
        // Item views make their editors children of the viewport, so the search starts there. It
        // comes back null when the cell can't be edited.
        QLineEdit *editor = view->viewport()->findChild<QLineEdit *>();
        ASSERT_TRUE(editor);
        // Selecting the old text first makes the typed keys replace it instead of adding to it.
        editor->selectAll();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        // Qt's item delegate commits on Return through a queued call, so the model has the new
        // text only once pending events have run.
        drainEvents();
    }
    // The sheet's parts, found by name as its form names them.
    struct Parts {
        // The pointers are borrowed from the sheet and end with it. After OK, Cancel or reject has
        // closed the sheet, a Parts object must no longer be used.
        explicit Parts(QZChannelSetupSheet *sheet)
            : partsTable(sheet->findChild<QTableView *>(QStringLiteral("partsTable"))),
              subchannelTable(sheet->findChild<QTableView *>(QStringLiteral("subchannelTable"))),
              panelTabs(sheet->findChild<QTabWidget *>(QStringLiteral("panelTabs"))),
              editPartButton(sheet->findChild<QPushButton *>(QStringLiteral("editPartButton"))),
              doneButton(sheet->findChild<QPushButton *>(QStringLiteral("doneButton"))),
              buttonBox(sheet->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox")))
        {
        }
        QTableView *partsTable;
        QTableView *subchannelTable;
        QTabWidget *panelTabs;
        QPushButton *editPartButton;
        QPushButton *doneButton;
        QDialogButtonBox *buttonBox;
    };
    // Finds a column by its visible header, so tests keep working when columns move. The
    // comparison is exact, including case.
    static int column(QAbstractItemView *view, const char *title)
    {
        for (int c = 0; c < view->model()->columnCount(); ++c)
            if (view->model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString() == QLatin1String(title))
                return c;
        // With no match the result is -1, and a model index built from that is invalid, so typing
        // into it would find no editor.
        return -1;
    }

    // Declared before shows, so it is destroyed after it. SetUp hands out its address, and it has
    // to outlive the shows that may use it.
    QZFadeBufferManager manager{false};
    QZShowWindows shows;
    // Set by SetUp and good until closeAllDocuments in TearDown.
    QZShowWindowController *show = nullptr;
};

// A right click on a patch table row opens its channel's sheet; edits in the
// sheet reach the patch only with OK, as one undo step.
TEST_F(QZChannelSetupSheetTest, RightClickInThePatchTableSetsUpThatChannel)
{
    QZPatchTableWindow *window = openPatchTable(*show);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QZPatchTableView *table = window->tableView();
    // Rows count from zero and channels from one, so row 2 is channel 3. The rectangle is in
    // viewport coordinates, which is why the click goes to the viewport and not to the table.
    const QRect row3 = table->visualRect(table->model()->index(2, 0));
    QTest::mouseClick(table->viewport(), Qt::RightButton, {}, row3.center());
    // The sheet is looked for below the show's main window, although the click was in the patch
    // window: it belongs to the show.
    auto *sheet = show->mainWindow()->findChild<QZChannelSetupSheet *>();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
    EXPECT_TRUE(patch().highlightForChannelAtNumber(3));

    Parts ui(sheet);
    ASSERT_EQ(ui.partsTable->model()->rowCount(), 1);
    typeIntoCell(ui.partsTable, ui.partsTable->model()->index(0, column(ui.partsTable, "Group")), QStringLiteral("Front"));
    EXPECT_EQ(patch().channelTemplateForNumber(3)->parts().first()->group(), QString()) << "a copy is edited";

    // The part's parameters on the second tab; Done returns.
    ui.partsTable->selectRow(0);
    QTest::mouseClick(ui.editPartButton, Qt::LeftButton);
    EXPECT_EQ(ui.panelTabs->currentIndex(), 1);
    // Switching tabs alone doesn't prove that the parameter table follows the selected part, so
    // the test waits for its single row.
    ASSERT_TRUE(waitFor([&] { return ui.subchannelTable->model()->rowCount() == 1; }));
    EXPECT_EQ(ui.subchannelTable->model()->index(0, 0).data().toString(), QStringLiteral("0"));
    QTest::mouseClick(ui.doneButton, Qt::LeftButton);
    EXPECT_EQ(ui.panelTabs->currentIndex(), 0);

    QTest::mouseClick(ui.buttonBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
    // The sheet goes away through the event loop, not within the click. From here on ui points to
    // widgets that no longer exist.
    ASSERT_TRUE(waitFor([&] { return show->mainWindow()->findChild<QZChannelSetupSheet *>() == nullptr; }));
    EXPECT_EQ(patch().channelTemplateForNumber(3)->parts().first()->group(), QStringLiteral("Front"));
    // Changing the group must leave the type alone. Adding a parameter, in a later test, is what
    // turns "dimmer" into "device".
    EXPECT_EQ(patch().channelTemplateForNumber(3)->parts().first()->typeName(), QStringLiteral("dimmer"));
    // The open patch table has to follow the change too. Its column is found by identifier, since
    // the table window offers that lookup.
    EXPECT_EQ(table->model()->index(2, window->columnOfIdentifier(QStringLiteral("group"))).data().toString(),
              QStringLiteral("Front"));

    show->document().undoManager().undo();
    // The template is looked up afresh after the undo, so the check holds whether undo changes the
    // old object or puts another in its place.
    EXPECT_EQ(show->document().channelsSetup()->channelTemplateForNumber(3)->parts().first()->group(), QString());
}

// A right click adds its row's channel to the highlighted ones, and the
// sheet changes them all: the table shows every one of them selected and the
// sheet's title names them. With one part the part buttons act on it, and a
// double click on its address edits the address.
TEST_F(QZChannelSetupSheetTest, TheSheetNamesEveryChannelItChanges)
{
    // Three channels are highlighted beforehand; the right click on row 18 adds channel 19, which
    // makes the four in the title.
    for (qint64 channel : {10, 13, 16})
        patch().setHighlightForChannelAtNumber(true, channel);
    QZPatchTableWindow *window = openPatchTable(*show);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QZPatchTableView *table = window->tableView();
    // Row 18 may lie below the visible part of the table, where its rectangle would give a click
    // position outside the viewport.
    table->scrollTo(table->model()->index(18, 0));
    QTest::mouseClick(table->viewport(), Qt::RightButton, {}, table->visualRect(table->model()->index(18, 0)).center());
    auto *sheet = show->mainWindow()->findChild<QZChannelSetupSheet *>();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
    EXPECT_EQ(sheet->windowTitle(), QStringLiteral("Set Up Channels 10, 13, 16, 19"));
    QList<int> selected;
    for (const QModelIndex &row : table->selectionModel()->selectedRows())
        selected.append(row.row());
    // The selection model doesn't promise rows in ascending order, so they are sorted before the
    // comparison. Channels 10, 13, 16 and 19 are rows 9, 12, 15 and 18.
    std::sort(selected.begin(), selected.end());
    EXPECT_EQ(selected, (QList<int>{9, 12, 15, 18}));

    Parts ui(sheet);
    ASSERT_EQ(ui.partsTable->model()->rowCount(), 1);
    auto *setType = sheet->findChild<QMenu *>(QStringLiteral("setTypeMenu"));
    ASSERT_TRUE(setType);
    // Sending the signal by hand lets the menu prepare its entries without popping it up, which
    // would take over the mouse.
    Q_EMIT setType->aboutToShow();
    // No row has been selected in the parts table, so the placeholder must be missing purely
    // because the channel has a single part.
    for (QAction *action : setType->actions())
        EXPECT_NE(action->text(), QStringLiteral("Select a part first"));
    EXPECT_TRUE(ui.editPartButton->isEnabled());

    const QModelIndex address = ui.partsTable->model()->index(0, column(ui.partsTable, "Address"));
    const QPoint cell = ui.partsTable->visualRect(address).center();
    // The click makes the address cell current before the double click, as happens with a real
    // mouse.
    QTest::mouseClick(ui.partsTable->viewport(), Qt::LeftButton, {}, cell);
    QTest::mouseDClick(ui.partsTable->viewport(), Qt::LeftButton, {}, cell);
    drainEvents();
    EXPECT_EQ(ui.panelTabs->currentIndex(), 0) << "the address is edited where it is";
    auto *editor = ui.partsTable->viewport()->findChild<QLineEdit *>();
    // An editor that exists but is hidden would accept the keys below without the user ever having
    // seen it, so visibility is checked as well.
    ASSERT_TRUE(editor && editor->isVisible());
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("110"));
    QTest::keyClick(editor, Qt::Key_Return);
    drainEvents();
    QTest::mouseClick(ui.buttonBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return show->mainWindow()->findChild<QZChannelSetupSheet *>() == nullptr; }));
    // The first of the four channels takes the typed address unchanged; the addresses of the other
    // three are not checked here.
    EXPECT_EQ(patch().channelTemplateForNumber(10)->parts().first()->baseAddress(), 110);
    EXPECT_EQ(show->document().undoManager().undoActionName(), QStringLiteral("Set Up Channels 10, 13, 16, 19"));
}

// Set Type → RGB LED on two channels: the address step reads the three
// addresses the LED takes. "Virtual intensity" alone gives the part its
// intensity, without an address of its own.
TEST_F(QZChannelSetupSheetTest, TheAddressStepFollowsTheTypeAndVirtualIntensityAddsTheIntensity)
{
    // Channel 10 is highlighted and the sheet is opened for 13, so the sheet works on two channels
    // and an address step between them has a meaning.
    patch().setHighlightForChannelAtNumber(true, 10);
    QZChannelSetupSheet *sheet = openChannelSetupSheet(*show, 13);
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
    Parts ui(sheet);
    const int step = column(ui.partsTable, "Address step");
    ASSERT_GE(step, 0);
    // A fresh part takes one address, so the step starts at 1. This pins the starting point, so
    // that the 3 further down is known to come from the type.
    ASSERT_EQ(ui.partsTable->model()->index(0, step).data().toString(), QStringLiteral("1"));
    auto *setType = sheet->findChild<QMenu *>(QStringLiteral("setTypeMenu"));
    ASSERT_TRUE(setType);
    Q_EMIT setType->aboutToShow();
    QAction *rgb = nullptr;
    for (QAction *action : setType->actions())
        if (action->text() == QStringLiteral("RGB LED"))
            rgb = action;
    ASSERT_TRUE(rgb);
    rgb->trigger();
    drainEvents();
    // Fetched after the type is set, because taking on a profile can put a new part in the place
    // of the old one. A part fetched earlier might no longer belong to the template.
    const auto part = sheet->controller().channelTemplate()->parts().first();
    // Offsets count from zero, so the number of addresses is the highest offset plus one: offsets
    // 0, 1 and 2 make three.
    ASSERT_EQ(part->maxOffset() + 1, 3);
    EXPECT_EQ(ui.partsTable->model()->index(0, step).data().toString(), QStringLiteral("3"));

    ui.partsTable->selectRow(0);
    QTest::mouseClick(ui.editPartButton, Qt::LeftButton);
    // The LED must start without parameter 0; otherwise finding it after the click would prove
    // nothing.
    ASSERT_FALSE(part->subchannelForSubindex(0));
    auto *virtualIntensity = sheet->findChild<QCheckBox *>(QStringLiteral("virtualIntensityButton"));
    ASSERT_TRUE(virtualIntensity);
    // click() acts as a user's click and emits clicked, which setChecked() would not.
    virtualIntensity->click();
    EXPECT_TRUE(virtualIntensity->isChecked());
    const auto intensity = part->subchannelForSubindex(0);
    ASSERT_TRUE(intensity) << "the part has its intensity";
    // Offset 0 together with address 0 marks a parameter that takes up no address. It therefore
    // leaves the highest offset at 2 and the total at three.
    EXPECT_EQ(intensity->offset(), 0);
    EXPECT_EQ(intensity->address(), 0) << "no address of its own";
    EXPECT_EQ(part->maxOffset() + 1, 3) << "still three addresses";
    drainEvents();
    // Three colours and the added intensity make four rows.
    EXPECT_EQ(ui.subchannelTable->model()->rowCount(), 4);
    // Closes the sheet without touching the patch, so TearDown finds no open sheet.
    sheet->reject();
}

// With the double-click preference at 1, a double click on a box opens the
// channel's sheet.
TEST_F(QZChannelSetupSheetTest, DoubleClickOnAChannelBoxOpensItsSheet)
{
    CTUserDefaults::standardUserDefaults().setObjectForKey(QStringLiteral("1"),
                                                           QLatin1String(QZCueView::kDoubleClickModeKey));
    QZCueView *view = show->cueView();
    // The boxes read below come from the current display, so it is brought up to date first.
    show->updateCueDisplay();
    // Boxes count from zero, so index 6 is channel 7. The box is converted to widget coordinates
    // because the click is sent to the view itself.
    const QPoint box7 = view->display().widgetRectForBox(view->display().channelBoxes().at(6)).center();
    QTest::mouseDClick(view, Qt::LeftButton, {}, box7);
    auto *sheet = show->mainWindow()->findChild<QZChannelSetupSheet *>();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(patch().highlightForChannelAtNumber(7));
    // The neighbour is checked too, so that a box lookup that is off by one would show.
    EXPECT_FALSE(patch().highlightForChannelAtNumber(6));
    sheet->reject();
}

// Adding a parameter and choosing its resolution through the choosers; on
// OK the channel has them and its type has become "device".
TEST_F(QZChannelSetupSheetTest, ParametersAreAddedThroughTheChoosers)
{
    QZChannelSetupSheet *sheet = openChannelSetupSheet(*show, 8);
    ASSERT_TRUE(sheet);
    Parts ui(sheet);
    ui.partsTable->selectRow(0);
    QTest::mouseClick(ui.editPartButton, Qt::LeftButton);

    // The call returns while the chooser is still open, which lets the test pick an entry and
    // press OK itself.
    CTItemChooser *chooser = sheet->addSubindex();
    ASSERT_TRUE(chooser);
    // MatchFixedString ignores case, so the entry may be written "Pan" or "pan".
    const int pan = chooser->popup()->findText(QStringLiteral("pan"), Qt::MatchFixedString);
    ASSERT_GE(pan, 0) << "the standard parameters are offered";
    chooser->popup()->setCurrentIndex(pan);
    QTest::mouseClick(chooser->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return ui.subchannelTable->model()->rowCount() == 2; }));
    // The resolution chosen next goes to the selected parameter, so the new row has to be selected
    // first, or the intensity in row 0 might get it.
    ASSERT_TRUE(waitFor([&] { return sheet->controller().selectedSubchannel() != nullptr; }));

    chooser = sheet->setSubchannelResolution();
    ASSERT_TRUE(chooser);
    chooser->popup()->setCurrentIndex(chooser->popup()->findText(QStringLiteral("2-byte-rev")));
    QTest::mouseClick(chooser->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    // The cell joins the resolution and the fine offset with a slash. The same 2 and -1 are read
    // one by one from the patch after OK.
    EXPECT_EQ(ui.subchannelTable->model()->index(1, 4).data().toString(), QStringLiteral("2/-1"));

    QTest::mouseClick(ui.buttonBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
    // The patch is read without waiting for the sheet to close, so OK has to store the edits
    // before the click returns.
    const auto part = patch().channelTemplateForNumber(8)->parts().first();
    ASSERT_EQ(part->subchannels().size(), 2);
    EXPECT_EQ(part->subchannels().at(1)->resolution(), 2);
    EXPECT_EQ(part->subchannels().at(1)->fineOffset(), -1);
    EXPECT_EQ(part->typeName(), QStringLiteral("device"));
}

TEST_F(QZChannelSetupSheetTest, CancelLeavesThePatchAlone)
{
    QZChannelSetupSheet *sheet = openChannelSetupSheet(*show, 4);
    ASSERT_TRUE(sheet);
    Parts ui(sheet);
    typeIntoCell(ui.partsTable, ui.partsTable->model()->index(0, column(ui.partsTable, "Note")), QStringLiteral("R02"));
    QTest::mouseClick(ui.buttonBox->button(QDialogButtonBox::Cancel), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return show->mainWindow()->findChild<QZChannelSetupSheet *>() == nullptr; }));
    EXPECT_EQ(patch().channelTemplateForNumber(4)->parts().first()->note(), QString());
    // The show is new, so an undo step here could come only from opening, editing or cancelling
    // the sheet, and none of them may leave one.
    EXPECT_FALSE(show->document().undoManager().canUndo());

    show->document().setPatchIsLocked(true);
    EXPECT_EQ(openChannelSetupSheet(*show, 4), nullptr) << "a locked patch opens no sheet";
}

// Picks the file in the sheet's file panel, typed as the operator would.
void choosePath(QWidget *sheet, const QString &path)
{
    // Works with Qt's own file dialog as a child of the sheet, whose name field is called
    // "fileNameEdit"; a native panel has no such widget. A failed wait returns from this helper
    // but not from the test.
    QFileDialog *panel = nullptr;
    ASSERT_TRUE(waitFor([&] { return (panel = sheet->findChild<QFileDialog *>()) != nullptr && panel->isVisible(); }));
    panel->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(path);
    // QFileDialog declares accept() as protected, while QDialog has it public. The call is
    // virtual, so the file dialog's own version still runs.
    static_cast<QDialog *>(panel)->accept();
}

// A part saved as a profile comes back from a file of several profiles
// through the chooser, unpatched; a file that is no profile changes nothing.
TEST_F(QZChannelSetupSheetTest, ProfilesAreSavedAndLoaded)
{
    QZChannelSetupSheet *sheet = openChannelSetupSheet(*show, 8);
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
    Parts ui(sheet);
    QTemporaryDir dir;
    ui.partsTable->selectRow(0);
    // A type other than the default "dimmer" lets the test recognise the part when it comes back
    // from the file.
    sheet->controller().selectedPart()->setTypeName(QStringLiteral("scroller"));
    const QString saved = dir.filePath(QStringLiteral("scroller.qzprofile"));
    QTest::mouseClick(sheet->findChild<QPushButton *>(QStringLiteral("exportProfile")), Qt::LeftButton);
    choosePath(sheet, saved);
    const auto chan = CTXMLObject::rootFromFilename(saved);
    ASSERT_TRUE(chan);
    EXPECT_EQ(chan->ident(), QStringLiteral("chan"));

    // Two profiles, the second without a name.
    auto profiles = CTXMLObject::objectWithIdent(QStringLiteral("profiles"));
    auto first = profiles->addChildWithIdent(QStringLiteral("profile"));
    first->addChildWithIdentData(QStringLiteral("name"), QStringLiteral("Scroller"));
    // The saved file is read anew for each profile, so the two adopt separate trees instead of
    // sharing one.
    first->adoptChild(CTXMLObject::rootFromFilename(saved));
    profiles->addChildWithIdent(QStringLiteral("profile"))->adoptChild(CTXMLObject::rootFromFilename(saved));
    const QString several = dir.filePath(QStringLiteral("several.qzprofile"));
    ASSERT_TRUE(profiles->writeToFileWithDocType(several, QString()));

    // Without a selection the import has no part to replace, so the profile must arrive as a
    // second part.
    ui.partsTable->clearSelection();
    ASSERT_FALSE(sheet->controller().selectedPart());
    QTest::mouseClick(sheet->findChild<QPushButton *>(QStringLiteral("importProfile")), Qt::LeftButton);
    choosePath(sheet, several);
    CTItemChooser *chooser = nullptr;
    // A file with several profiles asks which one to take. A file with one profile needs no
    // chooser, as the import further down shows.
    ASSERT_TRUE(waitFor([&] { return (chooser = sheet->findChild<CTItemChooser *>()) != nullptr; }));
    ASSERT_EQ(chooser->popup()->count(), 2);
    EXPECT_EQ(chooser->popup()->itemText(0), QStringLiteral("Scroller"));
    // A profile without a name is listed by its position, counted from one: the second becomes
    // "profile-2".
    EXPECT_EQ(chooser->popup()->itemText(1), QStringLiteral("profile-2"));
    chooser->popup()->setCurrentIndex(1);
    QTest::mouseClick(chooser->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return ui.partsTable->model()->rowCount() == 2; }));
    const auto added = sheet->controller().channelTemplate()->parts().at(1);
    EXPECT_EQ(added->typeName(), QStringLiteral("scroller"));
    EXPECT_EQ(added->lowestPatchedAddress(), 0) << "added parts are unpatched";

    // Set Type: the selected part takes the profile, keeping its address, group, note and use.
    ui.partsTable->selectRow(0);
    const auto old = sheet->controller().selectedPart();
    ASSERT_TRUE(old);
    old->setGroup(QStringLiteral("Front"));
    // Noted before the import, since the part that holds it is about to leave the template.
    const qint64 base = old->baseAddress();
    // With true the profile replaces the selected part, with false it is added as a new one. Null
    // means that no chooser was opened, which happens on success and on refusal alike, so the
    // parts themselves are checked afterwards.
    EXPECT_EQ(sheet->importChannelSetupFromPath(saved, true), nullptr);
    ASSERT_EQ(sheet->controller().channelTemplate()->numberOfParts(), 2);
    const auto replaced = sheet->controller().channelTemplate()->parts().at(0);
    EXPECT_NE(replaced, old);
    EXPECT_EQ(replaced->group(), QStringLiteral("Front"));
    EXPECT_EQ(replaced->baseAddress(), base);
    EXPECT_EQ(sheet->controller().channelTemplate()->parts().at(1), added);

    // The Add Part menu ends with "Choose File…".
    QMenu *menu = sheet->findChild<QMenu *>(QStringLiteral("addPartMenu"));
    ASSERT_TRUE(menu);
    sheet->fillPartTypeMenu(*menu, false);
    ASSERT_FALSE(menu->actions().isEmpty());
    EXPECT_EQ(menu->actions().last()->text(), QStringLiteral("Choose File…"));
    EXPECT_EQ(menu->actions().last()->data().toLongLong(), 65535);

    // Neither XML nor a profile: refused, nothing added.
    const QString bad = dir.filePath(QStringLiteral("bad.qzprofile"));
    QFile file(bad);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The root is the expected one, but the text stops before the elements are closed, so it can't
    // be parsed.
    file.write("<chan><parts><part>");
    // Closing flushes the buffered bytes, so the import sees this text and not an empty file.
    file.close();
    EXPECT_EQ(sheet->importChannelSetupFromPath(bad, false), nullptr);
    EXPECT_EQ(sheet->importChannelSetupFromPath(dir.filePath(QStringLiteral("missing.qzprofile")), false), nullptr);
    // A null result also follows a successful import, so the unchanged row count is what proves
    // that both files were refused.
    EXPECT_EQ(ui.partsTable->model()->rowCount(), 2);
    sheet->reject();
}

// The profiles that come with the program are offered by "Add Part…" by
// name, and a 16-bit moving light is one choice away; "User" lists the
// user's profiles folder, not the rest of the user's files.
TEST_F(QZChannelSetupSheetTest, ShippedProfilesAreOfferedAndUserListsTheProfilesFolder)
{
    const QString userFolder = QZApplicationSupport::userSupportPath();
    ASSERT_TRUE(QDir().mkpath(userFolder + QStringLiteral("/channel_setups")));
    // This sibling folder is there to be left out: if "User" listed the whole support folder,
    // "logs" would turn up in it.
    ASSERT_TRUE(QDir().mkpath(userFolder + QStringLiteral("/logs")));
    // QFile::copy refuses to overwrite, so a copy left by an earlier run would make the next step
    // fail. The file may well be absent, so the result is ignored.
    QFile::remove(userFolder + QStringLiteral("/channel_setups/Mine.qzprofile"));
    ASSERT_TRUE(QFile::copy(QZApplicationSupport::appSupportPath() + QStringLiteral("/channel_setups/Dimmer.qzprofile"),
                            userFolder + QStringLiteral("/channel_setups/Mine.qzprofile")));

    QZChannelSetupSheet *sheet = openChannelSetupSheet(*show, 8);
    ASSERT_TRUE(sheet);
    QMenu *menu = sheet->findChild<QMenu *>(QStringLiteral("addPartMenu"));
    ASSERT_TRUE(menu);
    sheet->fillPartTypeMenu(*menu, false);
    QStringList titles;
    QMenu *user = nullptr;
    for (QAction *action : menu->actions()) {
        titles << action->text();
        if (action->text() == QStringLiteral("User"))
            user = action->menu();
    }
    for (const char *shipped : {"Dimmer", "RGB LED", "RGBW LED", "RGBA LED", "CMY with Dimmer", "Moving Spot 16-bit",
                                "Moving Wash 16-bit"})
        EXPECT_TRUE(titles.contains(QLatin1String(shipped))) << shipped << " in " << titles.join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(user);
    ASSERT_EQ(user->actions().size(), 1) << "only the profiles folder";
    // The copied Dimmer appears under its file name without the suffix.
    EXPECT_EQ(user->actions().first()->text(), QStringLiteral("Mine"));

    // The spot: 16-bit pan and tilt, a colour wheel and a gobo wheel with their values.
    QAction *spot = nullptr;
    for (QAction *action : menu->actions())
        if (action->text() == QStringLiteral("Moving Spot 16-bit"))
            spot = action;
    ASSERT_TRUE(spot);
    // The added part is read straight after the trigger, so a shipped profile has to load at once,
    // without asking.
    spot->trigger();
    ASSERT_EQ(sheet->controller().channelTemplate()->numberOfParts(), 2);
    const auto part = sheet->controller().channelTemplate()->parts().at(1);
    EXPECT_EQ(part->typeName(), QStringLiteral("Spot"));
    // Subindex 2 is pan and 4 is tilt; resolution 2 stands for the 16 bits.
    for (qint64 si : {2, 4}) {
        ASSERT_TRUE(part->subchannelForSubindex(si)) << si;
        EXPECT_EQ(part->subchannelForSubindex(si)->resolution(), 2) << si;
    }
    ASSERT_TRUE(part->subchannelForSubindex(1));
    EXPECT_EQ(part->subchannelForSubindex(1)->key(), QStringLiteral("Frame"));
    ASSERT_TRUE(part->subchannelForSubindex(9));
    EXPECT_GE(part->subchannelForSubindex(9)->values()->numberOfEntries(), 6);
    EXPECT_EQ(part->maxOffset() + 1, 9) << "nine DMX addresses";
    sheet->reject();

    // Every shipped profile loads.
    const QDir shipped(QZApplicationSupport::appSupportPath() + QStringLiteral("/channel_setups"));
    const QStringList files = shipped.entryList({QStringLiteral("*.qzprofile")}, QDir::Files);
    // Seven matches the names looked for in the menu above. The bound also keeps the loops below
    // from passing on an empty list.
    EXPECT_GE(files.size(), 7);
    for (const QString &file : files)
        EXPECT_EQ(QZChannelProfileFiles::profilesInFile(shipped.filePath(file)).size(), 1) << file.toStdString();
    // A shipped parameter goes by the name the parameter lists give it, so
    // that the toolbar, Choose Parameters and the setup sheet say one word.
    const QRegularExpression named(QStringLiteral("<sc si=\"(\\d+)\">\\s*<k>([^<]*)</k>"));
    // The pattern captures the subindex and the key text that follows it. For the spot's parameter
    // 1 that gives "1" and "Frame". A parameter with further attributes, or with another element
    // before its key, isn't matched and so isn't compared.
    for (const QString &file : files) {
        QFile profile(shipped.filePath(file));
        ASSERT_TRUE(profile.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(profile.readAll());
        for (const QRegularExpressionMatch &match : named.globalMatch(text)) {
            const qint64 subindex = match.captured(1).toLongLong();
            EXPECT_EQ(match.captured(2), QZSubindexList::keyForStandardSubindex(subindex))
                << file.toStdString() << " subindex " << subindex;
        }
    }
}

// Parameters and (where they are not kept sorted) defined values are dragged
// into a new order; the level pop-up starts at the display's level mode; the
// mix-type box offers the mix types and shows the part's detected one.
TEST_F(QZChannelSetupSheetTest, RowsAreDraggedIntoOrderAndTheSheetStartsFromTheShow)
{
    // Set before the sheet opens, because the sheet takes its starting mode from the display.
    show->document().currentDisplayConfig()->setLevelDisplayMode(QZDisplayConfig::kDMXLevels);
    QZChannelSetupSheet *sheet = openChannelSetupSheet(*show, 8);
    ASSERT_TRUE(sheet);
    // The index is compared with the enum value, so the pop-up's entries have to keep the order of
    // the enum.
    EXPECT_EQ(sheet->findChild<QComboBox *>(QStringLiteral("levelDisplayPopup"))->currentIndex(),
              int(QZDisplayConfig::kDMXLevels));
    auto *mix = sheet->findChild<QComboBox *>(QStringLiteral("mixTypeComboBox"));
    EXPECT_GE(mix->count(), 20);
    EXPECT_GE(mix->findText(QStringLiteral("rgbw")), 0);

    const QString spot = QZApplicationSupport::appSupportPath() + QStringLiteral("/channel_setups/Moving Spot 16-bit.qzprofile");
    Parts ui(sheet);
    ui.partsTable->selectRow(0);
    ASSERT_EQ(sheet->importChannelSetupFromPath(spot, true), nullptr);
    // The import put a new part into row 0, so the row is selected again before the edit button
    // acts on it.
    ui.partsTable->selectRow(0);
    QTest::mouseClick(ui.editPartButton, Qt::LeftButton);
    drainEvents();
    ASSERT_EQ(ui.panelTabs->currentIndex(), 1);
    const auto part = sheet->controller().selectedPart();
    ASSERT_TRUE(part);
    auto *params = qobject_cast<QZFunctionTableModel *>(ui.subchannelTable->model());
    ASSERT_TRUE(params);
    EXPECT_TRUE(params->flags(params->index(0, 0)) & Qt::ItemIsDragEnabled);
    // The colour wheel (third) is dragged to the top: it takes offset 0.
    const qint64 wheelRow = part->subchannels().indexOf(part->subchannelForSubindex(1));
    // mimeData() hands its result to the caller, so it is kept in a unique_ptr.
    std::unique_ptr<QMimeData> drag(params->mimeData({params->index(int(wheelRow), 0)}));
    ASSERT_TRUE(drag);
    // The drop is handed to the model directly, without a mouse drag. Row 0 with an invalid parent
    // means "insert before the first row".
    params->dropMimeData(drag.get(), Qt::MoveAction, 0, 0, QModelIndex());
    drainEvents();
    EXPECT_EQ(part->subchannels().first()->subindex(), 1);
    // Offsets follow the new order: the wheel moves to 0 and pan, now second, gets 1.
    EXPECT_EQ(part->subchannelForSubindex(1)->offset(), 0);
    EXPECT_EQ(part->subchannelForSubindex(2)->offset(), 1) << "pan moves down behind it";

    // Gobo values are kept sorted: no dragging; pan's are not.
    auto *values = qobject_cast<QZFunctionTableModel *>(sheet->findChild<QTableView *>(QStringLiteral("definedValueTable"))->model());
    ASSERT_TRUE(values);
    ui.subchannelTable->selectRow(int(part->subchannels().indexOf(part->subchannelForSubindex(9))));
    // The flag is static, so it is one setting for all tables, and it follows the parameter
    // selected in the sheet.
    EXPECT_TRUE(QZDMXTable::shouldKeepSorted());
    EXPECT_FALSE(values->flags(values->index(0, 0)) & Qt::ItemIsDragEnabled);
    const auto pan = part->subchannelForSubindex(2);
    // Pan gets a fresh table with two entries before it is selected, so the values table has
    // something to show. Labelling the second one makes the move visible.
    pan->setValues(QZDMXTable::DMXTableWithOwner(nullptr));
    pan->values()->addNewDMXTableEntryWithUndo(nullptr);
    pan->values()->addNewDMXTableEntryWithUndo(nullptr);
    pan->values()->dmxTableEntryAtIndex(1)->setLabel(QStringLiteral("Front"));
    ui.subchannelTable->selectRow(int(part->subchannels().indexOf(pan)));
    drainEvents();
    EXPECT_FALSE(QZDMXTable::shouldKeepSorted());
    ASSERT_EQ(values->rowCount(), 2);
    drag.reset(values->mimeData({values->index(1, 0)}));
    ASSERT_TRUE(drag);
    values->dropMimeData(drag.get(), Qt::MoveAction, 0, 0, QModelIndex());
    EXPECT_EQ(pan->values()->dmxTableEntryAtIndex(0)->label(), QStringLiteral("Front"));
    sheet->reject();
    // Selecting pan left the shared flag false. It is put back so that later tests don't start
    // with sorting turned off.
    QZDMXTable::setShouldKeepSorted(true);
}

// Defined values go to a file and come back; a file without values keeps
// the ones the parameter has.
TEST_F(QZChannelSetupSheetTest, DefinedValuesAreExportedAndImported)
{
    QZChannelSetupSheet *sheet = openChannelSetupSheet(*show, 8);
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
    Parts ui(sheet);
    ui.partsTable->selectRow(0);
    QTest::mouseClick(ui.editPartButton, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return ui.subchannelTable->model()->rowCount() == 1; }));
    // Until a parameter row is chosen there are no values to import into.
    auto *importValues = sheet->findChild<QPushButton *>(QStringLiteral("importValues"));
    ASSERT_TRUE(importValues);
    // Checked before a row is selected. The tool tip has to say something while the button is
    // disabled.
    EXPECT_FALSE(importValues->isEnabled());
    EXPECT_FALSE(importValues->toolTip().isEmpty());
    ui.subchannelTable->selectRow(0);
    ASSERT_TRUE(sheet->controller().selectedSubchannel());
    EXPECT_TRUE(importValues->isEnabled());
    auto *values = sheet->findChild<QTableView *>(QStringLiteral("definedValueTable"));
    QTest::mouseClick(sheet->findChild<QPushButton *>(QStringLiteral("addDefinedValueButton")), Qt::LeftButton);
    QTest::mouseClick(sheet->findChild<QPushButton *>(QStringLiteral("addDefinedValueButton")), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return values->model()->rowCount() >= 1; }));
    // The count is noted instead of being taken as two, and later serves as the measure for what
    // the import brings back.
    const int rows = values->model()->rowCount();

    // Without the header line, which the reader would take for a value.
    CTUserDefaults::standardUserDefaults().setBoolForKey(false, QStringLiteral("exportReportHeaders"));
    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("values.csv"));
    QTest::mouseClick(sheet->findChild<QPushButton *>(QStringLiteral("exportValues")), Qt::LeftButton);
    choosePath(sheet, csv);
    QFile written(csv);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // Trimming keeps a file with nothing but line breaks from passing as an export.
    EXPECT_FALSE(written.readAll().trimmed().isEmpty());

    sheet->controller().selectedSubchannel()->setValues(nullptr);
    // The values were taken away behind the sheet's back, so its table has to be reloaded by hand;
    // -1 selects no row. Starting again from zero rows proves that the later ones come from the
    // file.
    sheet->reloadDMXTableSelectingRow(-1);
    ASSERT_TRUE(waitFor([&] { return values->model()->rowCount() == 0; }));
    QTest::mouseClick(sheet->findChild<QPushButton *>(QStringLiteral("importValues")), Qt::LeftButton);
    choosePath(sheet, csv);
    ASSERT_TRUE(sheet->controller().selectedSubchannel()->values());
    EXPECT_TRUE(waitFor([&] { return values->model()->rowCount() == rows; }));

    const QString empty = dir.filePath(QStringLiteral("empty.txt"));
    QFile none(empty);
    // Opening for writing and closing at once creates a file of zero length.
    ASSERT_TRUE(none.open(QIODevice::WriteOnly));
    none.close();
    QTest::mouseClick(sheet->findChild<QPushButton *>(QStringLiteral("importValues")), Qt::LeftButton);
    choosePath(sheet, empty);
    ASSERT_TRUE(sheet->controller().selectedSubchannel()->values());
    // Importing the empty file must not clear the values: they are still there, with the same
    // number of rows.
    EXPECT_EQ(values->model()->rowCount(), rows);
    sheet->reject();
}

// The patch is checked when the sheet's OK has changed it: a fault is
// logged and the messages window comes up with it; a sound patch leaves the
// window where it was.
TEST_F(QZChannelSetupSheetTest, APatchFaultAfterOKBringsUpTheMessagesWindow)
{
    // Status messages reach the window while a log is open.
    QTemporaryDir logs;
    CTLog::beginSharedCTLogWithPathStartMessage(logs.filePath(QStringLiteral("tessaline.log")), QStringLiteral("test"));
    // The shared controller has to be made before sharedMessages() is asked for it.
    CTMessageWindowController::makeSharedMessages();
    CTMessageWindowController *messages = CTMessageWindowController::sharedMessages();
    ASSERT_TRUE(messages);
    // Opens a channel's sheet and presses OK without an edit, which is enough to have the patch
    // checked. Draining events at the end gives a messages window that is about to open the chance
    // to do so before it is tested.
    const auto accept = [&](qint64 channel) {
        QZChannelSetupSheet *sheet = openChannelSetupSheet(*show, channel);
        ASSERT_TRUE(sheet);
        QTest::mouseClick(Parts(sheet).buttonBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return show->mainWindow()->findChild<QZChannelSetupSheet *>() == nullptr; }));
        drainEvents();
    };
    // The sound patch goes first: once the window had come up for a fault, its absence could no
    // longer be shown.
    accept(5);
    EXPECT_FALSE(messages->window()->isVisible()) << "a sound patch opens nothing";

    // Channel 2 shares channel 1's address (the patch answers the conflict, and keeps both).
    patch().channelTemplateForNumber(2)->parts().first()->patchBaseAddress(1);
    // Makes sure the patch really reports a fault; a null string means there is none.
    ASSERT_FALSE(patch().checkPatch().isNull());
    // Channel 5 has nothing to do with the conflict between 1 and 2, so this also shows that the
    // whole patch is checked and not just the channel that was edited.
    accept(5);
    EXPECT_TRUE(waitFor([&] { return messages->window()->isVisible(); }));
    EXPECT_TRUE(waitFor([&] { return messages->plainText().contains(QStringLiteral("Patch error channel 2")); }))
        << messages->plainText().toStdString();
    // The controller and the log are shared, so both are ended here instead of reaching into later
    // tests. The log ends before its temporary folder is removed at the end of the test.
    CTMessageWindowController::applicationWillTerminate();
    CTLog::endSharedCTLog();
}

} // namespace
} // namespace tessaline::test
