// The show's windows as an operator lays them out and reads them: the
// divider under the channel display, a narrow cue sheet, the track sheet's
// parameters after a patch, printed tables read back from their PDF, and
// scroll bars whose handle reads the right way round.
#include "ui/ShowWindowFixture.h"

#include "app/inspector/QZInspectorTabs.h"
#include "common/WaitFor.h"
#include "ui/QZCueView.h"
#include "ui/ScrollBarLook.h"
#include "ui/inspector/QZInspectorPane.h"
#include "ui/patch/QZChannelSetupSheet.h"
#include "ui/tables/QZCueListWindow.h"
#include "ui/tables/QZTableWindows.h"
#include "ui/tables/QZTrackSheetWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPdfWriter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSplitter>
#include <QTableView>
#include <QTemporaryDir>

namespace tessaline::test {
namespace {

QAction *itemTitled(const QMenu &menu, const QString &title)
{
    for (QAction *action : menu.actions())
        if (action->text() == title)
            return action;
    return nullptr;
}

class ShowWindowLayoutTest : public ShowWindowFixture
{
protected:
    ShowWindowLayoutTest() : ShowWindowFixture(Output::None) {}

    // Drags a splitter's handle by dy, as a mouse does.
    static void dragHandle(QSplitterHandle &handle, int dy)
    {
        const QPoint from = handle.rect().center();
        const QPoint to = from + QPoint(0, dy);
        QMouseEvent press(QEvent::MouseButtonPress, from, handle.mapToGlobal(from), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(&handle, &press);
        QMouseEvent move(QEvent::MouseMove, to, handle.mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&handle, &move);
        QMouseEvent release(QEvent::MouseButtonRelease, to, handle.mapToGlobal(to), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(&handle, &release);
        drainEvents();
    }

    // Sets up channel 8 as a moving spot, through the channel's context menu
    // and the setup sheet, as the operator does.
    void patchMovingSpotOnChannel8()
    {
        QZCueView *view = show->cueView();
        const QPoint box8 = view->display().widgetRectForBox(view->display().channelBoxes().at(7)).center();
        QTest::mouseClick(view, Qt::RightButton, {}, box8);
        auto *menu = view->findChild<QMenu *>(QStringLiteral("channelContextMenu"));
        ASSERT_TRUE(menu);
        QAction *setUp = itemTitled(*menu, QStringLiteral("Set Up Channel…"));
        ASSERT_TRUE(setUp);
        setUp->trigger();
        menu->close();
        auto *sheet = show->mainWindow()->findChild<QZChannelSetupSheet *>();
        ASSERT_TRUE(sheet);
        auto *types = sheet->findChild<QMenu *>(QStringLiteral("addPartMenu"));
        ASSERT_TRUE(types);
        Q_EMIT types->aboutToShow();
        QAction *spot = itemTitled(*types, QStringLiteral("Moving Spot 16-bit"));
        ASSERT_TRUE(spot);
        spot->trigger();
        QTest::mouseClick(sheet->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Ok),
                          Qt::LeftButton);
        QCoreApplication::processEvents();
    }
};

} // namespace

// The divider between the channel display and the inspector: dragged to the
// top, the display and the command line keep their room; dragged back, the
// display grows again. The inspector may be dragged shut and opened again.
TEST_F(ShowWindowLayoutTest, TheDividerLeavesTheChannelDisplayAndTheCommandLineInView)
{
    QZConsoleMainWindow *window = show->mainWindow();
    window->resize(1000, 760);
    drainEvents();
    auto *splitter = window->findChild<QSplitter *>(QStringLiteral("mainSplitView"));
    ASSERT_TRUE(splitter);
    QWidget *display = splitter->widget(0);
    const int before = display->height();
    dragHandle(*splitter->handle(1), -2000);
    EXPECT_GE(display->height(), display->minimumSizeHint().height());
    EXPECT_GT(display->height(), 0);
    QLineEdit *field = window->commandField();
    EXPECT_TRUE(field->isVisible());
    EXPECT_FALSE(field->visibleRegion().isEmpty()) << "the command line is in view";
    EXPECT_FALSE(show->cueView()->visibleRegion().isEmpty()) << "the channel display is in view";
    const int squeezed = display->height();
    dragHandle(*splitter->handle(1), 300);
    EXPECT_GT(display->height(), squeezed) << "the divider drags back";
    // The inspector shuts when dragged down and opens again from the menu.
    dragHandle(*splitter->handle(1), 2000);
    auto *inspector = window->findChild<QZInspectorPane *>();
    ASSERT_TRUE(inspector);
    EXPECT_FALSE(inspector->canHideInspector());
    inspector->showInspector();
    drainEvents();
    EXPECT_TRUE(inspector->canHideInspector());
    EXPECT_LE(display->height(), before + splitter->height());
}

// Two cue sheets side by side fit a 1280 px screen: the cue sheet can be made
// 640 px narrow, and its commands then wrap, every one whole in the window.
TEST_F(ShowWindowLayoutTest, TheCueSheetCanBeHalfASmallScreenWide)
{
    QWidget *sheet = QZTableWindows::openCueSheet(*show).window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
    EXPECT_LE(sheet->minimumSizeHint().width(), 640);
    EXPECT_LE(sheet->minimumWidth(), 640);
    sheet->resize(640, 500);
    drainEvents();
    EXPECT_EQ(sheet->width(), 640);
    const QRect inside = sheet->rect();
    for (const QAbstractButton *button : sheet->findChildren<QAbstractButton *>()) {
        if (!button->isVisible() || button->text().isEmpty())
            continue;
        const QRect at(button->mapTo(sheet, QPoint()), button->size());
        EXPECT_TRUE(inside.contains(at)) << button->text().toStdString();
        EXPECT_GE(button->width(), button->minimumSizeHint().width()) << button->text().toStdString();
    }
}

// The track sheet's parameter pop-up follows the patch: a moving spot set up
// while the sheet is open is offered at once, pan and tilt among them.
TEST_F(ShowWindowLayoutTest, TheTrackSheetOffersTheParametersOfANewlyPatchedLight)
{
    QZTrackSheetWindow &sheet = QZTableWindows::openTrackSheet(*show);
    QComboBox *parameters = nullptr;
    for (QComboBox *popup : sheet.findChildren<QComboBox *>())
        if (popup != sheet.modePopup() && popup->findText(doc().titleForSubindex(0)) >= 0)
            parameters = popup;
    ASSERT_TRUE(parameters);
    const int before = parameters->count();
    patchMovingSpotOnChannel8();
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(waitFor([&] { return parameters->count() > before; })) << parameters->count();
    for (const qint64 subindex : {2, 4})
        EXPECT_GE(parameters->findText(doc().titleForSubindex(subindex)), 0) << subindex;
    // The one shown stays chosen.
    EXPECT_EQ(parameters->currentText(), doc().titleForSubindex(0));
}

// A printed patch table has every column title and every cell whole, laid out
// for the paper, however narrow its columns are on screen.
TEST_F(ShowWindowLayoutTest, ThePrintedPatchHasWholeTitlesAndCells)
{
    patchMovingSpotOnChannel8();
    if (HasFatalFailure())
        return;
    auto *inspector = show->mainWindow()->findChild<QZInspectorPane *>();
    ASSERT_TRUE(inspector);
    inspector->showTab(QZInspectorTabs::Patch);
    drainEvents();
    auto *table = inspector->findChild<QTableView *>();
    for (QTableView *view : inspector->findChildren<QTableView *>())
        if (view->isVisible())
            table = view;
    ASSERT_TRUE(table && table->model());
    QStringList titles;
    for (int column = 0; column < table->model()->columnCount(); ++column) {
        titles << table->model()->headerData(column, Qt::Horizontal).toString();
        table->setColumnWidth(column, 12); // squeezed on screen
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("patch.pdf"));
    {
        QPdfWriter writer(path);
        ASSERT_GT(inspector->printCurrentTable(writer), 0);
    }
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(60000));
    const QString printed = QString::fromUtf8(text.readAllStandardOutput());
    const QStringList words = printed.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    for (const QString &title : titles)
        for (const QString &word : title.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            EXPECT_TRUE(words.contains(word)) << word.toStdString() << " of the title " << title.toStdString();
    // Cells: a dimmer's patch, the spot's part and its type.
    for (const char *cell : {"dimmer", "8p2", "Spot"})
        EXPECT_TRUE(words.contains(QLatin1String(cell))) << cell << " in:\n" << printed.toStdString();
}

// Every scroll bar of the program has a handle darker than its track, at
// the end of the view shown: the track sheet's sideways bar as the form pages'.
TEST_F(ShowWindowLayoutTest, ScrollBarHandlesAreDarkerThanTheirTracks)
{
    ScrollBarLook::applyToApplication();
    struct Plain
    {
        ~Plain() { qApp->setStyleSheet(QString()); }
    } plainAgain;
    QZTrackSheetWindow &sheet = QZTableWindows::openTrackSheet(*show);
    sheet.window()->resize(500, 400);
    drainEvents();
    QScrollBar *bar = sheet.table()->horizontalScrollBar();
    ASSERT_GT(bar->maximum(), bar->minimum()) << "the channels scroll sideways";
    const auto lightness = [bar](double at) {
        const QImage picture = bar->grab().toImage();
        return picture.pixelColor(int(at * (picture.width() - 1)), picture.height() / 2).lightness();
    };
    bar->setValue(bar->minimum());
    drainEvents();
    EXPECT_LT(lightness(0.02), lightness(0.98)) << "at the left, the handle is at the left";
    bar->setValue(bar->maximum());
    drainEvents();
    EXPECT_LT(lightness(0.98), lightness(0.02)) << "at the right, the handle is at the right";
}

} // namespace tessaline::test
