// The show window at its default size (1280×900): the Faders tab holds every
// fader whole with its buttons, and the cue sheet shows every line of a
// cue's "when" text down to "Go:".
#include "ui/Screenshot.h"
#include "ui/ShowWindowFixture.h"

#include "app/inspector/QZInspectorTabs.h"
#include "app/tables/QZCueListWindowController.h"
#include "app/tables/RichTextConversion.h"
#include "cues/QZCue.h"
#include "cues/QZCueList.h"
#include "ui/inspector/QZInspectorPane.h"
#include "ui/playback/QZFadersView.h"
#include "ui/playback/QZPlaybackPanes.h"
#include "ui/tables/QZCueListTableView.h"
#include "ui/tables/QZCueListWindow.h"
#include "ui/tables/QZTableWindows.h"

#include "common/WaitFor.h"

#include <QAbstractTextDocumentLayout>
#include <QLabel>
#include <QSlider>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextDocument>
#include <QToolButton>

namespace tessaline::test {
namespace {

class DefaultWindowLayoutTest : public ShowWindowFixture
{
protected:
    DefaultWindowLayoutTest() : ShowWindowFixture(Output::None) {}
};

// Whole and on screen: shown, not clipped by any parent.
::testing::AssertionResult wholeOnScreen(const QWidget *widget)
{
    if (!widget || !widget->isVisible())
        return ::testing::AssertionFailure() << "not shown";
    const QRect visible = widget->visibleRegion().boundingRect();
    if (visible != widget->rect())
        return ::testing::AssertionFailure()
               << qPrintable(widget->objectName()) << " shows " << visible.width() << "×" << visible.height()
               << " of " << widget->width() << "×" << widget->height();
    return ::testing::AssertionSuccess();
}

TEST_F(DefaultWindowLayoutTest, TheFadersTabHoldsEveryFaderWithItsButtons)
{
    QZConsoleMainWindow *window = show->mainWindow();
    // The default size on a screen with room for it (the test screen is smaller).
    window->resize(1280, 900);
    drainEvents();
    ASSERT_EQ(window->size(), QSize(1280, 900));
    auto *inspector = window->findChild<QZInspectorPane *>();
    ASSERT_TRUE(inspector);
    inspector->showTab(QZInspectorTabs::Faders);
    drainEvents();
    QZFadersView *faders = show->playbackPanes()->faders();
    ASSERT_TRUE(faders);
    saveScreenshot(*window, "show-window-faders.png");
    for (int i = 0; i < QZFadersController::kNumberOfSliders; ++i) {
        QSlider *slider = faders->sliderAtIndex(i);
        EXPECT_TRUE(wholeOnScreen(slider)) << "fader " << i + 1;
        // Tall enough to move a level with the mouse, not only by steps.
        EXPECT_GE(slider->height(), 60) << i + 1;
        EXPECT_TRUE(wholeOnScreen(faders->labelAtIndex(i))) << i + 1;
        EXPECT_TRUE(wholeOnScreen(faders->prevButtonAtIndex(i))) << i + 1;
        EXPECT_TRUE(wholeOnScreen(faders->setupButtonAtIndex(i))) << i + 1;
        EXPECT_TRUE(wholeOnScreen(faders->nextButtonAtIndex(i))) << i + 1;
    }
    QWidget *configurations = nullptr;
    for (QWidget *w : faders->findChildren<QWidget *>())
        if (auto *b = qobject_cast<QAbstractButton *>(w); b && b->text() == QLatin1String("Configurations"))
            configurations = b;
    EXPECT_TRUE(wholeOnScreen(configurations));
    // They fit the inspector's standard height, taking nothing from the channel display.
    EXPECT_EQ(inspector->positionForMainSplitViewDivider(), QZInspectorTabs::kDefaultOpenHeight);
}

TEST_F(DefaultWindowLayoutTest, CueSheetRowsShowTheirGoLine)
{
    QZCueDocument &document = doc();
    for (int n = 1; n <= 3; ++n)
        document.cues()->cueForCueNumberCreateChannelsSetup(float(n), true, document.channelsSetup().get());
    QZTableWindows::reloadTables(*show);
    QZCueListWindow &sheet = QZTableWindows::openCueSheet(*show);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet.window()));
    drainEvents();
    QZCueListTableView *table = sheet.table();
    ASSERT_EQ(table->model()->rowCount(), 3);
    const int when = QZCueListWindowController::WhenColumn;
    const auto text = table->controller().attributedTextForColumnRow(QZCueListWindowController::WhenColumn, 0);
    ASSERT_TRUE(text);
    ASSERT_TRUE(text->string().contains(QLatin1String("Go:")));
    // Where "Go:" sits in the cell, laid out in the cue's own font.
    QTextDocument laidOut;
    laidOut.setDocumentMargin(2);
    fillTextDocument(laidOut, *text);
    laidOut.setTextWidth(table->columnWidth(when));
    const QTextBlock go = laidOut.findBlock(int(text->string().indexOf(QLatin1String("Go:"))));
    const QRectF goLine = laidOut.documentLayout()->blockBoundingRect(go);
    table->clearSelection();
    drainEvents();
    const QImage picture = table->viewport()->grab().toImage();
    saveScreenshot(*sheet.window(), "cue-sheet-go.png");
    for (int row = 0; row < 3; ++row) {
        EXPECT_GE(table->rowHeight(row), int(std::ceil(goLine.bottom()))) << row;
        // Ink in the "Go:" line of the cell, the text of the row being dark on white.
        const QRect cell = table->visualRect(table->model()->index(row, when));
        int ink = 0;
        for (int y = cell.top() + int(goLine.top()); y < std::min(cell.top() + int(goLine.bottom()), cell.bottom()); ++y)
            for (int x = cell.left() + 2; x < cell.left() + 30; ++x)
                if (qGray(picture.pixel(x, y)) < 110)
                    ++ink;
        EXPECT_GT(ink, 5) << "row " << row;
    }
}

} // namespace
} // namespace tessaline::test
