#include "ui/Screenshot.h"
#include "commandline/QZEditActions.h"
#include "ui/tables/QZGroupSubListTableView.h"
#include "app/tables/QZGroupSubListWindowController.h"
#include "foundation/AlertPresenter.h"
#include "app/tables/QZCueListWindowController.h"
#include "app/tables/QZShowTables.h"
#include "app/tables/QZTrackSheetWindowController.h"
#include "cues/QZCue.h"
#include "cues/QZCueList.h"
#include "document/QZCueDocWindowAttributes.h"
#include "document/QZCueDocument.h"
#include "document/QZShowSettings.h"
#include "platform/CTUndoManager.h"
#include "platform/CTUserDefaults.h"
#include "playback/QZFadeBufferManager.h"
#include "remote/QZHTTPResponse.h"
#include "ui/QZConsoleMainWindow.h"
#include "ui/QZCueView.h"
#include "ui/QZShowWindowController.h"
#include "ui/QZShowWindows.h"
#include "ui/QZTextViewSheetController.h"
#include "ui/ScrollBarLook.h"
#include "ui/tables/QZCueListTableView.h"
#include "ui/tables/QZCueSheetTextDelegate.h"
#include "ui/tables/QZCueListWindow.h"
#include "ui/tables/QZCueTimesTableView.h"
#include "ui/tables/CTNotesWindow.h"
#include "platform/CTError.h"
#include "document/CTNote.h"
#include "document/CTNotes.h"
#include "ui/tables/QZShowPrinting.h"
#include "ui/tables/QZTableWindows.h"
#include "app/tables/QZCueTimesWindowController.h"
#include "ui/tables/QZTrackSheetWindow.h"
#include "ui/tables/TablePrinting.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QStyle>
#include <QBuffer>
#include <QDialogButtonBox>
#include <QTextCursor>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QFileDialog>
#include <QPrinter>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QScopeGuard>
#include <QTest>

#include "PdfWords.h"
#include "common/WaitFor.h"
#include "ui/tables/PageSetupPrinting.h"

namespace tessaline::test {
namespace {

// One show with cues 1 to 5 (channel 3 at 50 in cues 1 and 2, 20 after;
// channel 4 rising to 30 in cue 4), cue 1 current, in cue display mode.
class TableWindowsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A new show takes its tracking mode from the preferences once a
        // window frame is kept there: start from none, whatever ran before.
        CTUserDefaults::standardUserDefaults().removePersistentDomain();
        QZFadeBufferManager::setSharedFadeBufferManager(&manager);
        ASSERT_TRUE(shows.openUntitledDocument());
        show = shows.showAt(0);
        QZCueDocument &doc = show->document();
        doc.setModeToLive(false);
        doc.setDisplayMode(0);
        doc.undoManager().setGroupsByEvent(false);
        doc.undoManager().disableUndoRegistration();
        doc.settings().setShow(QStringLiteral("The Tempest"));
        doc.settings().setVenue(QStringLiteral("Globe"));
        for (int n = 1; n <= 5; ++n) {
            const auto cue = doc.cues()->cueForCueNumberCreateChannelsSetup(float(n), true, doc.channelsSetup().get());
            // Levels recorded in the cue (marked), as a tracking show keeps them.
            doc.setCueChannelSubindexLevel(cue, 3, 0, n <= 2 ? 50 : 20);
            doc.setCueChannelSubindexMark(cue, 3, 0, true);
            if (n >= 4) {
                doc.setCueChannelSubindexLevel(cue, 4, 0, 30);
                doc.setCueChannelSubindexMark(cue, 4, 0, true);
            }
            cue->setWhat(CTAttributedString(QStringLiteral("Storm %1: the ship splits, thunder and lightning").arg(n)));
            cue->setWhen(CTAttributedString(QStringLiteral("On Prospero's line %1").arg(n)));
        }
        doc.undoManager().enableUndoRegistration();
        doc.setCurrentQZCue(cue(1));
        QZTableWindows::reloadTables(*show);
    }
    void TearDown() override
    {
        shows.closeAllDocuments();
        QZFadeBufferManager::setSharedFadeBufferManager(nullptr);
    }
    std::shared_ptr<QZCue> cue(float number) { return show->document().cues()->existingCueForCueNumber(number); }

    QZFadeBufferManager manager{false};
    QZShowWindows shows;
    QZShowWindowController *show = nullptr;
};

TEST_F(TableWindowsTest, TypingAnUpTimeIntoTheCueListEditsTheCueAsOneUndoStep)
{
    QZCueTimesTableView &table = QZTableWindows::openCueTimes(*show);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(table.window()));
    const QModelIndex up = table.model()->index(1, 1);
    table.setCurrentIndex(up);
    table.edit(up);
    auto *editor = table.viewport()->findChild<QLineEdit *>();
    ASSERT_TRUE(editor);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("7"));
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents(); // the delegate commits through a queued call
    EXPECT_DOUBLE_EQ(cue(2)->up(), 7);
    EXPECT_EQ(table.model()->data(up).toString(), cue(2)->upString());
    CTUndoManager &undo = show->document().undoManager();
    undo.undo();
    EXPECT_DOUBLE_EQ(cue(2)->up(), 5);
    EXPECT_FALSE(undo.canUndo());

    // A click on a row makes its cue the show's cue.
    const QRect row = table.visualRect(table.model()->index(3, 0));
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, row.center());
    EXPECT_EQ(show->document().currentQZCue(), cue(4));
}

// Answers each question with the next button given, by its title, and keeps
// what was asked.
class AnsweringAlerts : public AlertPresenter
{
public:
    int runModal(const AlertRequest &request) override
    {
        asked << request.messageText + QLatin1Char('|') + request.informativeText;
        const QString answer = answers.isEmpty() ? QString() : answers.takeFirst();
        return std::max(0, int(request.buttonTitles.indexOf(answer)));
    }
    QStringList answers, asked;
};

// A cue's Up cell clicked and typed into, Tab to its Down cell and typed
// into: each number lands in the cell the operator typed it in (the click
// makes the cue current, and the table keeps the clicked cell), and the
// undo step names that cell.
TEST_F(TableWindowsTest, TabMovesTheEditFromACuesUpCellToItsDownCell)
{
    QZCueTimesTableView &table = QZTableWindows::openCueTimes(*show);
    table.window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(table.window()));
    const double firstDown = cue(1)->down();
    const QRect up = table.visualRect(table.model()->index(2, 1));
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, up.center());
    drainEvents();
    EXPECT_EQ(show->document().currentQZCueForCuesheet(), cue(3)) << "the click makes cue 3 current";
    QTest::keyClicks(&table, QStringLiteral("3"));
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    ASSERT_TRUE(editor);
    EXPECT_EQ(table.currentIndex(), table.model()->index(2, 1)) << "the typing opened cue 3's Up cell";
    QTest::keyClick(editor, Qt::Key_Tab);
    drainEvents();
    editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    ASSERT_TRUE(editor);
    EXPECT_EQ(table.currentIndex(), table.model()->index(2, 2)) << "Tab goes to cue 3's Down cell";
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("4"));
    QTest::keyClick(editor, Qt::Key_Return);
    drainEvents();

    EXPECT_DOUBLE_EQ(cue(3)->up(), 3);
    EXPECT_DOUBLE_EQ(cue(3)->down(), 4);
    EXPECT_EQ(table.model()->index(0, 0).data().toString(), QStringLiteral("1"));
    EXPECT_DOUBLE_EQ(cue(1)->down(), firstDown);
    EXPECT_EQ(show->document().undoManager().undoActionName(), QStringLiteral("Cue 3 Down"));
}

// The questions name what they ask about (a cue renumbered onto cue 4, a
// group pasted onto group 1), and the groups table selects the group that
// + or Paste made current.
TEST_F(TableWindowsTest, QuestionsNameTheEntryAndTheGroupsTableSelectsTheNewGroup)
{
    auto alerts = std::make_shared<AnsweringAlerts>();
    AlertPresenter::setCurrent(alerts);
    const auto restore = qScopeGuard([] { AlertPresenter::setCurrent(nullptr); });
    QZCueTimesTableView &times = QZTableWindows::openCueTimes(*show);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(times.window()));
    const QModelIndex number = times.model()->index(1, 0);
    times.setCurrentIndex(number);
    times.edit(number);
    auto *editor = times.viewport()->findChild<QLineEdit *>();
    ASSERT_TRUE(editor);
    editor->selectAll();
    alerts->answers = {QStringLiteral("Cancel")};
    QTest::keyClicks(editor, QStringLiteral("4"));
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    ASSERT_EQ(alerts->asked.size(), 1);
    EXPECT_TRUE(alerts->asked.first().startsWith(QStringLiteral("Cue 4 exists already.|")))
        << alerts->asked.first().toStdString();
    EXPECT_TRUE(cue(2));

    QZCueDocument &doc = show->document();
    doc.setDisplayMode(1);
    doc.setCurrentQZGroup(doc.groups()->cueForCueNumberCreateChannelsSetup(1, true, doc.channelsSetup().get()));
    show->updateDisplay();
    QZGroupSubListTableView &groups =
        QZTableWindows::openGroupSubList(*show, QZGroupSubListWindowController::GroupMode);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(groups.window()));
    const auto selectedRows = [&groups] {
        QList<int> rows;
        for (const QModelIndex &row : groups.selectionModel()->selectedRows())
            rows << row.row();
        return rows;
    };
    QAction *add = show->mainWindow()->findChild<QAction *>(QStringLiteral("addCueButton"));
    ASSERT_TRUE(add);
    add->trigger();
    ASSERT_EQ(doc.groups()->count(), 2);
    EXPECT_EQ(selectedRows(), QList<int>{1}) << "the group made";

    doc.setCurrentQZGroup(doc.groups()->cues().front());
    show->performEditAction(QZEditActions::Action::CopyCue, QString());
    alerts->answers = {QStringLiteral("Renumber")};
    show->performEditAction(QZEditActions::Action::PasteCues, QString());
    ASSERT_EQ(alerts->asked.size(), 2);
    EXPECT_EQ(alerts->asked.last(), QStringLiteral("Group 1 exists.|Replace it with the pasted group, "
                                                   "or give the pasted group a new number?"));
    ASSERT_EQ(doc.groups()->count(), 3);
    EXPECT_EQ(selectedRows(), QList<int>{2}) << "the pasted group";
}

// The Edit keys act on the selected rows of the table that has the focus.
TEST_F(TableWindowsTest, CutAndPasteKeysMoveTheSelectedCue)
{
    QZCueTimesTableView &table = QZTableWindows::openCueTimes(*show);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(table.window()));
    table.window()->activateWindow();
    table.setFocus();
    table.selectRow(1);
    QTest::keySequence(&table, QKeySequence::Cut);
    EXPECT_FALSE(cue(2));
    EXPECT_EQ(table.verticalHeader()->count(), 4);
    QTest::keySequence(&table, QKeySequence::Paste);
    EXPECT_TRUE(cue(2));
    EXPECT_EQ(table.verticalHeader()->count(), 5);
}

// The cue list window and the inspector's cue list tab show one controller:
// both follow its reloads, and either closing leaves the other following.
TEST_F(TableWindowsTest, TwoViewsOfTheCueListBothFollowItsRows)
{
    QZCueTimesTableView &window = QZTableWindows::openCueTimes(*show);
    QZCueTimesWindowController &controller = window.controller();
    auto tab = std::make_unique<QZCueTimesTableView>(controller);
    ASSERT_EQ(window.verticalHeader()->count(), 5);
    ASSERT_EQ(tab->verticalHeader()->count(), 5);

    controller.cut({1});
    ASSERT_FALSE(cue(2));
    EXPECT_EQ(window.verticalHeader()->count(), 4) << "the view opened first";
    EXPECT_EQ(tab->verticalHeader()->count(), 4) << "the view opened last";

    tab.reset();
    controller.paste(); // the cut cue comes back
    ASSERT_TRUE(cue(2));
    EXPECT_EQ(window.verticalHeader()->count(), 5) << "still following after the other closed";
}

TEST_F(TableWindowsTest, TheTrackSheetColoursRisesAndFalls)
{
    QZTrackSheetWindow &sheet = QZTableWindows::openTrackSheet(*show);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet.window()));
    QTableView *table = sheet.table();
    const QImage picture = table->viewport()->grab().toImage();
    const auto colourAt = [&](int row, int column) {
        const QRect cell = table->visualRect(table->model()->index(row, column));
        return picture.pixelColor(cell.topLeft() + QPoint(3, 3));
    };
    const QColor same = colourAt(1, 3);
    const QColor fell = colourAt(2, 3);
    const QColor rose = colourAt(3, 4);
    const QColor zero = colourAt(0, 4);
    EXPECT_NE(same, fell);
    EXPECT_NE(same, rose);
    EXPECT_NE(rose, fell);
    EXPECT_EQ(zero, QColor(Qt::white));
    EXPECT_EQ(colourAt(4, 3), same);
    saveScreenshot(*sheet.window(), "track-sheet.png");

    // Channels 1 to 10 at 50 in the selected rows 2 to 4: one undo step.
    table->selectionModel()->select(QItemSelection(table->model()->index(1, 0), table->model()->index(3, 0)),
                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QTest::keyClicks(sheet.channelField(), QStringLiteral("1>10"));
    QTest::keyClicks(sheet.levelField(), QStringLiteral("50"));
    QTest::mouseClick(sheet.setButton(), Qt::LeftButton);
    for (float n : {2.0f, 3.0f, 4.0f})
        EXPECT_DOUBLE_EQ(cue(n)->levelForChannelSubindex(10, 0), 50) << n;
    // With tracking on the edit runs on into cue 5, which does not mark channel 10.
    EXPECT_DOUBLE_EQ(cue(5)->levelForChannelSubindex(10, 0), 50);
    show->document().undoManager().undo();
    EXPECT_DOUBLE_EQ(cue(3)->levelForChannelSubindex(10, 0), 0);
    EXPECT_FALSE(show->document().undoManager().canUndo());
}

// The show keeps the track sheet's first channel column: the sheet opens
// there, comes back there after a reload, and keeps where it is scrolled to.
TEST_F(TableWindowsTest, TheTrackSheetOpensAtItsStoredLeftColumn)
{
    QZCueDocument &doc = show->document();
    doc.windowAttributes().setTrackSheetLeftColumnIndex(40);
    QZTrackSheetWindow &sheet = QZTableWindows::openTrackSheet(*show);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet.window()));
    QTableView *table = sheet.table();
    const auto firstShown = [table] {
        return table->model()->headerData(table->horizontalHeader()->logicalIndexAt(0), Qt::Horizontal).toString();
    };
    EXPECT_TRUE(waitFor([&] { return firstShown() == QStringLiteral("41"); })) << firstShown().toStdString();

    table->horizontalScrollBar()->setValue(50);
    EXPECT_EQ(firstShown(), QStringLiteral("50"));
    EXPECT_EQ(doc.windowAttributes().trackSheetLeftColumnIndex(), 49);

    // An edit reloads the sheet: the columns stay where the operator left them.
    doc.setCueChannelSubindexLevel(cue(2), 3, 0, 60);
    QZTableWindows::reloadTables(*show);
    drainEvents();
    EXPECT_EQ(firstShown(), QStringLiteral("50"));
    EXPECT_EQ(doc.windowAttributes().trackSheetLeftColumnIndex(), 49);

    // Past the last columns the sheet shows the last ones, and keeps that.
    table->horizontalScrollBar()->setValue(table->horizontalScrollBar()->maximum());
    EXPECT_EQ(doc.windowAttributes().trackSheetLeftColumnIndex(), table->horizontalScrollBar()->maximum() - 1);
}

// The cue list and the track sheet paint their rows for the desktop's
// colour scheme, and follow it when the desktop switches while they are open.
TEST_F(TableWindowsTest, TheCueListAndTrackSheetFollowTheDesktopsDarkScheme)
{
    // The program's own application style sheet is on, as in the running console.
    ScrollBarLook::applyToApplication();
    // Start from the style's own light palette, whatever ran before in this process.
    QApplication::setPalette(QApplication::style()->standardPalette());
    drainEvents();
    QZCueTimesTableView &list = QZTableWindows::openCueTimes(*show);
    QZTrackSheetWindow &sheet = QZTableWindows::openTrackSheet(*show);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list.window()));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet.window()));
    const auto cellColour = [](QTableView &table, int row, int column) {
        const QImage picture = table.viewport()->grab().toImage();
        const QRect cell = table.visualRect(table.model()->index(row, column));
        return picture.pixelColor(cell.topLeft() + QPoint(3, 3));
    };
    // Grey 0.1 on a dark desktop (within a step of 8-bit rounding).
    const auto darkGrey = [](const QColor &c) {
        return std::abs(c.red() - 26) <= 1 && c.red() == c.green() && c.green() == c.blue();
    };
    // Cue 1's channel 4 is at 0: the sheet's plain background.
    EXPECT_EQ(cellColour(list, 1, 0), QColor(Qt::white));
    EXPECT_EQ(cellColour(*sheet.table(), 0, 4), QColor(Qt::white));

    const QPalette light = QApplication::palette();
    QPalette dark = light;
    dark.setColor(QPalette::Window, QColor(40, 40, 40));
    dark.setColor(QPalette::WindowText, Qt::white);
    dark.setColor(QPalette::Base, QColor(30, 30, 30));
    dark.setColor(QPalette::Text, Qt::white);
    QApplication::setPalette(dark);
    drainEvents();
    EXPECT_TRUE(darkGrey(cellColour(list, 1, 0))) << cellColour(list, 1, 0).name().toStdString();
    EXPECT_TRUE(darkGrey(cellColour(*sheet.table(), 0, 4))) << cellColour(*sheet.table(), 0, 4).name().toStdString();

    QApplication::setPalette(light);
    drainEvents();
    EXPECT_EQ(cellColour(list, 1, 0), QColor(Qt::white));
    EXPECT_EQ(cellColour(*sheet.table(), 0, 4), QColor(Qt::white));
}

TEST_F(TableWindowsTest, TheCueSheetShowsGrownRowsAndTheFadeProgress)
{
    QZCueListWindow &sheet = QZTableWindows::openCueSheet(*show);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet.window()));
    QZCueListTableView *table = sheet.table();
    ASSERT_EQ(table->model()->rowCount(), 5);
    EXPECT_GE(table->rowHeight(0), int(show->document().settings().cueListRowHeight()));
    table->selectCueAtIndex(1);
    table->setCueFadePercentage(0.5);
    const QImage picture = table->viewport()->grab().toImage();
    const QRect row = table->visualRect(table->model()->index(1, 0)).united(
        table->visualRect(table->model()->index(1, 2)));
    const auto greenish = [](const QColor &c) { return c.green() > c.red() + 60 && c.green() > c.blue() + 60; };
    int width = 0;
    for (int c = 0; c < 3; ++c)
        width += table->columnWidth(c);
    EXPECT_TRUE(greenish(picture.pixelColor(QPoint(row.left() + width / 4, row.center().y()))));
    EXPECT_FALSE(greenish(picture.pixelColor(QPoint(row.left() + width * 3 / 4, row.center().y()))));
    table->setCueFadePercentage(0);
    saveScreenshot(*sheet.window(), "cue-sheet.png");

    // Save as PDF through the printer: every cue is in it.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sheet.pdf"));
    EXPECT_GE(TablePrinting::savePDF(table->controller().printableSheet(), path), 1);
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    text.waitForFinished(30000);
    const QString printed = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(printed.contains(QStringLiteral("Cue Sheet")));
    EXPECT_TRUE(printed.contains(QStringLiteral("The Tempest")));
    for (int n = 1; n <= 5; ++n)
        EXPECT_TRUE(printed.contains(QStringLiteral("Storm %1").arg(n))) << n;
}

// "Cue list row borders" outlines the rows on screen as in print: the
// picture of the sheet changes along the edge of each row, and only there.
TEST_F(TableWindowsTest, TheRowBordersPreferenceOutlinesTheRowsOnScreen)
{
    auto &defaults = CTUserDefaults::standardUserDefaults();
    defaults.setBoolForKey(false, QStringLiteral("qlist-border_mode"));
    QZCueListWindow &sheet = QZTableWindows::openCueSheet(*show);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet.window()));
    QZCueListTableView *table = sheet.table();
    table->clearSelection();
    const QImage plain = table->viewport()->grab().toImage();
    defaults.setBoolForKey(true, QStringLiteral("qlist-border_mode"));
    const QImage outlined = table->viewport()->grab().toImage();
    saveScreenshot(*sheet.window(), "cue-sheet-row-borders.png");
    defaults.removeObjectForKey(QStringLiteral("qlist-border_mode"));
    ASSERT_EQ(plain.size(), outlined.size());
    const int top = table->rowViewportPosition(2);
    const int middle = top + table->rowHeight(2) / 2;
    const int x = table->columnViewportPosition(0) + table->columnWidth(0) / 2;
    const auto differs = [&](int y) {
        for (int dy = -1; dy <= 1; ++dy)
            if (y + dy >= 0 && plain.pixel(x, y + dy) != outlined.pixel(x, y + dy))
                return true;
        return false;
    };
    EXPECT_TRUE(differs(top)) << "the row's edge is drawn";
    EXPECT_FALSE(differs(middle)) << "inside the row nothing changes";
}

TEST_F(TableWindowsTest, TheCueSheetColoursTheEditedTextAndOpensTheTextSheet)
{
    QZCueListWindow &sheet = QZTableWindows::openCueSheet(*show);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet.window()));
    QZCueListTableView *table = sheet.table();
    CTUndoManager &undo = show->document().undoManager();

    // In place: "Storm" of cue 1's "what" turns red; the edit is one undo step.
    const QModelIndex what = table->model()->index(0, QZCueListWindowController::WhatColumn);
    table->setCurrentIndex(what);
    table->edit(what);
    auto *editor = table->viewport()->findChild<QTextEdit *>(QStringLiteral("cueSheetTextEditor"));
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->toPlainText(), cue(1)->what()->string());
    EXPECT_FALSE(table->textDelegate().canSetColorInSelectedEditingText());
    QTextCursor cursor = editor->textCursor();
    cursor.setPosition(0);
    cursor.setPosition(5, QTextCursor::KeepAnchor);
    editor->setTextCursor(cursor);
    ASSERT_TRUE(table->textDelegate().canSetColorInSelectedEditingText());
    ASSERT_EQ(sheet.textColorActions().size(), 7);
    sheet.textColorActions().at(QZCueListWindowController::Red)->trigger();
    QTest::keyClick(editor, Qt::Key_Tab); // ends the edit
    QCoreApplication::processEvents();
    const CTTextAttributes *storm = cue(1)->what()->attributesAtIndex(0);
    const CTTextAttributes *rest = cue(1)->what()->attributesAtIndex(8);
    ASSERT_TRUE(storm && rest);
    EXPECT_EQ(storm->foreground, CTTextAttributes::Foreground::Color);
    EXPECT_NEAR(storm->color.redComponent(), 1, 0.01);
    EXPECT_NE(rest->foreground, CTTextAttributes::Foreground::Color);
    EXPECT_EQ(cue(1)->what()->string(), QStringLiteral("Storm 1: the ship splits, thunder and lightning"));
    // The cell shows the red word.
    const QImage picture = table->viewport()->grab().toImage();
    const QRect cell = table->visualRect(what);
    bool red = false;
    for (int x = cell.left(); x < cell.left() + 60 && !red; ++x)
        for (int y = cell.top(); y < cell.bottom() && !red; ++y) {
            const QColor c = picture.pixelColor(x, y);
            red = c.red() > 150 && c.green() < 90 && c.blue() < 90;
        }
    EXPECT_TRUE(red);
    ASSERT_TRUE(undo.canUndo());
    undo.undo();
    EXPECT_NE(cue(1)->what()->attributesAtIndex(0)->foreground, CTTextAttributes::Foreground::Color);

    // Double-click mode 1: the number opens the text sheet on the "when" text; OK stores it.
    CTUserDefaults::standardUserDefaults().setIntegerForKey(1, QStringLiteral("qlist-doubleclick_mode"));
    const QRect number = table->visualRect(table->model()->index(2, QZCueListWindowController::NumberColumn));
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, number.center());
    QZTextViewSheetController *text = sheet.textSheet();
    ASSERT_TRUE(text);
    EXPECT_EQ(text->textView()->toPlainText(), QStringLiteral("On Prospero's line 3"));
    text->textView()->selectAll();
    QTest::keyClicks(text->textView(), QStringLiteral("After the storm"));
    QTest::mouseClick(text->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    EXPECT_EQ(cue(3)->when()->string(), QStringLiteral("After the storm"));
    EXPECT_FALSE(sheet.textSheet());
    undo.undo();
    EXPECT_EQ(cue(3)->when()->string(), QStringLiteral("On Prospero's line 3"));
    CTUserDefaults::standardUserDefaults().setIntegerForKey(0, QStringLiteral("qlist-doubleclick_mode"));
}

// A new cue's "what" is a blank standing for none: typed into, the cell
// holds what was typed, with no blank before or after it.
TEST_F(TableWindowsTest, TextTypedIntoANewCuesWhatTakesThePlaceOfItsBlank)
{
    QZCueDocument &doc = show->document();
    const auto fresh = doc.cues()->cueForCueNumberCreateChannelsSetup(6, true, doc.channelsSetup().get());
    ASSERT_EQ(fresh->what()->string(), QStringLiteral(" "));
    QZCueListWindow &sheet = QZTableWindows::openCueSheet(*show);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet.window()));
    QZCueListTableView *table = sheet.table();
    // The operator clicks the new cue's row, then double-clicks its "what".
    const QRect what = table->visualRect(table->model()->index(5, QZCueListWindowController::WhatColumn));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, what.center());
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, what.center());
    auto *editor = table->viewport()->findChild<QTextEdit *>(QStringLiteral("cueSheetTextEditor"));
    ASSERT_TRUE(editor);
    QTest::keyClicks(editor, QStringLiteral("Thunder"));
    // A click on another row ends the edit.
    const QRect other = table->visualRect(table->model()->index(0, QZCueListWindowController::NumberColumn));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, other.center());
    QCoreApplication::processEvents();
    // The edit puts an edited copy of the cue in its place.
    EXPECT_EQ(cue(6)->what()->string(), QStringLiteral("Thunder"));
}

TEST_F(TableWindowsTest, PrintingTheChannelDisplayGivesAPagePerCueAndRestoresTheShow)
{
    QZCueDocument &doc = show->document();
    doc.setCurrentQZCue(cue(3));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    EXPECT_EQ(QZShowPrinting::printChannelDisplay(*show, writer), doc.cues()->count());
    buffer.close();
    EXPECT_EQ(doc.currentQZCue(), cue(3));
    EXPECT_TRUE(bytes.startsWith("%PDF"));
}

// The first page of a PDF as a picture (pdftoppm, Debian poppler-utils).
QImage firstPageOf(const QString &pdf)
{
    const QString stem = pdf + QStringLiteral("-page");
    QProcess::execute(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("50"), QStringLiteral("-png"),
                                                   QStringLiteral("-singlefile"), QStringLiteral("-f"),
                                                   QStringLiteral("1"), pdf, stem});
    return QImage(stem + QStringLiteral(".png"));
}

// The cue sheet's "Save as PDF…" prints a word coloured in a "what" text in
// its colour; the channel display goes on paper without the display's dark
// background.
TEST_F(TableWindowsTest, PaperKeepsTheColouredWordsAndLeavesOutTheDisplaysBackground)
{
    CTTextAttributes red;
    red.foreground = CTTextAttributes::Foreground::Color;
    red.color = CTColor::colorWithCalibratedRed(1.0, 0.0, 0.0);
    CTAttributedString what(QStringLiteral("Storm"), red);
    what.append(QStringLiteral(" 1: the ship splits"), CTTextAttributes());
    cue(1)->setWhat(what);
    QZCueListWindow &sheet = QZTableWindows::openCueSheet(*show);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet.window()));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sheet.pdf"));
    QTest::mouseClick(sheet.findChild<QPushButton *>(QStringLiteral("pdf")), Qt::LeftButton);
    QFileDialog *panel = nullptr;
    ASSERT_TRUE(waitFor([&] { return (panel = sheet.findChild<QFileDialog *>()) != nullptr && panel->isVisible(); }));
    panel->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(path);
    static_cast<QDialog *>(panel)->accept();
    ASSERT_TRUE(waitFor([&] { return QFileInfo(path).size() > 0; }));
    const QImage page = firstPageOf(path);
    ASSERT_FALSE(page.isNull());
    int redPixels = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QColor c = page.pixelColor(x, y);
            redPixels += c.red() > 150 && c.green() < 100 && c.blue() < 100;
        }
    EXPECT_GT(redPixels, 5) << "\"Storm\" in red";

    const QString display = dir.filePath(QStringLiteral("display.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(display);
    ASSERT_EQ(QZShowPrinting::printChannelDisplay(*show, printer), show->document().cues()->count());
    const QImage paper = firstPageOf(display);
    ASSERT_FALSE(paper.isNull());
    qint64 dark = 0;
    for (int y = 0; y < paper.height(); ++y)
        for (int x = 0; x < paper.width(); ++x)
            dark += qGray(paper.pixel(x, y)) < 80;
    EXPECT_LT(double(dark) / (paper.width() * paper.height()), 0.1) << "the page is mostly paper";
}

TEST_F(TableWindowsTest, PrintingTheChannelDisplayKeepsThePageSetUpsMargins)
{
    QZPageSetup &setup = PageSetupPrinting::sharedPageSetup();
    const QZPageSetup before = setup;
    setup.setPageMarginsTopLeftBottomRight(100, 150, 40, 20);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("display.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    EXPECT_EQ(QZShowPrinting::printChannelDisplay(*show, printer), show->document().cues()->count());
    setup = before;
    EXPECT_NEAR(leftmostWord(pdf), 150, 2);
}

TEST_F(TableWindowsTest, TheNotesWindowEditsAndAddsPages)
{
    CTNotesWindow &notes = QZTableWindows::openNotes(*show);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(notes.window()));
    QTest::keyClicks(notes.textView(), QStringLiteral("Fly system check"));
    ASSERT_TRUE(show->document().notes());
    EXPECT_EQ(show->document().notes()->currentNote()->text()->string(), QStringLiteral("Fly system check"));
    QTest::mouseClick(notes.buttonNamed(QStringLiteral("Add")), Qt::LeftButton);
    EXPECT_EQ(show->document().notes()->notes().size(), 2);
    EXPECT_TRUE(notes.textView()->toPlainText().isEmpty());
    QTest::mouseClick(notes.buttonNamed(QStringLiteral("Next")), Qt::LeftButton);
    EXPECT_EQ(notes.textView()->toPlainText(), QStringLiteral("Fly system check"));
    EXPECT_TRUE(show->document().isDocumentEdited());
}

// The notes window's current page printed to a PDF file; false when the
// printing did not end.
bool printNotesPage(CTNotesWindow &notes, const QString &pdf)
{
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(pdf);
    bool printed = false;
    notes.printCurrentNote(printer, [&] { printed = true; });
    return waitFor([&] { return printed; }, 30000);
}

TEST_F(TableWindowsTest, TheNotesWindowSavesAndPrintsThePage)
{
    CTNotesWindow &notes = QZTableWindows::openNotes(*show);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(notes.window()));
    QTest::keyClicks(notes.textView(), QStringLiteral("Check the trap room"));

    // Save: the panel proposes the page's name; the file holds the page as RTF.
    QTest::mouseClick(notes.buttonNamed(QStringLiteral("Save…")), Qt::LeftButton);
    QFileDialog *panel = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (panel = notes.findChild<QFileDialog *>()) != nullptr; }));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("page.rtf"));
    panel->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(path);
    static_cast<QDialog *>(panel)->accept();
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray rtf = saved.readAll();
    EXPECT_TRUE(rtf.startsWith("{\\rtf"));
    EXPECT_TRUE(rtf.contains("Check the trap room"));

    // Print: the page's text is on the printed page.
    const QString pdf = dir.filePath(QStringLiteral("page.pdf"));
    ASSERT_TRUE(printNotesPage(notes, pdf));
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(30000));
    EXPECT_TRUE(QString::fromUtf8(text.readAllStandardOutput()).contains(QStringLiteral("Check the trap room")));
}

TEST_F(TableWindowsTest, TheSharingPagesComeFromTheTables)
{
    QZShowSharing::Hooks hooks;
    QZTableWindows::addSharingPages(*show, hooks);
    ASSERT_TRUE(hooks.pageOwners.count(QStringLiteral("cues.html")));
    QZHTTPResponse page;
    hooks.pageOwners[QStringLiteral("cues.html")]->writeSharingDataToFileHandleForGETRequest(
        page, QStringLiteral("/Untitled/cues.html"));
    EXPECT_EQ(page.status(), 200);
    EXPECT_TRUE(page.body().contains("The Tempest"));

    // A show that has no title, venue or designer prints none: no stand-in words.
    ASSERT_TRUE(shows.openUntitledDocument());
    QZShowWindowController *bare = shows.showAt(1);
    QZShowSharing::Hooks bareHooks;
    QZTableWindows::addSharingPages(*bare, bareHooks);
    QZHTTPResponse barePage;
    bareHooks.pageOwners[QStringLiteral("cues.html")]->writeSharingDataToFileHandleForGETRequest(
        barePage, QStringLiteral("/Untitled 2/cues.html"));
    for (const char *standIn : {"Show Title", "Venue", "Lighting Designer"})
        EXPECT_FALSE(barePage.body().contains(standIn)) << standIn;
}


// A PDF added as a notes page with "Add Image…" shows its page in the
// window, still does once the show is saved and opened again, and prints;
// judged on the pictures: the red the PDF is filled with.
TEST_F(TableWindowsTest, APdfNotesPageIsShownAfterReopeningAndPrinted)
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("stage plan.pdf"));
    {
        QPdfWriter writer(source);
        writer.setResolution(72);
        QPainter painter(&writer);
        painter.fillRect(painter.viewport(), QColor(220, 0, 0));
    }
    const auto isRed = [](const QImage &image) {
        if (image.isNull())
            return false;
        const QColor middle = image.pixelColor(image.width() / 2, image.height() / 2);
        return middle.red() > 180 && middle.green() < 60 && middle.blue() < 60;
    };
    const auto shownPicture = [](const CTNotesWindow &notes) { return notes.imageView()->pixmap().toImage(); };

    CTNotesWindow &notes = QZTableWindows::openNotes(*show);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(notes.window()));
    QTest::mouseClick(notes.buttonNamed(QStringLiteral("Add Image…")), Qt::LeftButton);
    QFileDialog *panel = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (panel = notes.findChild<QFileDialog *>()) != nullptr; }));
    panel->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(source);
    static_cast<QDialog *>(panel)->accept();
    ASSERT_TRUE(QTest::qWaitFor([&] { return show->document().notes() && show->document().notes()->currentNote()->hasImage(); }));
    // The page is drawn by another process: it shows once drawn.
    EXPECT_TRUE(waitFor([&] { return isRed(shownPicture(notes)); }, 20000)) << "the page on screen";

    // Saved and opened again, the page still shows.
    const QString saved = dir.filePath(QStringLiteral("notes.qzcues"));
    CTError error;
    ASSERT_TRUE(show->document().saveDocumentAs(saved, &error)) << error.description().toStdString();
    shows.closeAllDocuments();
    ASSERT_TRUE(shows.openDocumentAtPath(saved, &error)) << error.description().toStdString();
    show = shows.showAt(0);
    QZShowWindowController *reopened = show;
    ASSERT_TRUE(reopened);
    CTNotesWindow &again = QZTableWindows::openNotes(*reopened);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(again.window()));
    EXPECT_TRUE(waitFor([&] { return isRed(shownPicture(again)); }, 20000)) << "the page after reopening";

    // Printed, the paper shows the page: its middle is red.
    const QString printed = dir.filePath(QStringLiteral("printed.pdf"));
    ASSERT_TRUE(printNotesPage(again, printed));
    QProcess picture;
    picture.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("20"), QStringLiteral("-png"),
                                               QStringLiteral("-singlefile"), printed});
    ASSERT_TRUE(picture.waitForFinished(30000));
    EXPECT_TRUE(isRed(QImage::fromData(picture.readAllStandardOutput(), "PNG"))) << "the printed page";
}

} // namespace
} // namespace tessaline::test
