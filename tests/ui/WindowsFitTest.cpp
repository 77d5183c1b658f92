// Every window of a show at a 1280×800 screen's size and at its default
// size: each control shown lies whole inside its window, or inside a page
// that scrolls to it, and no layout squeezes a field or a button below the
// height it needs to be read.
#include "ui/ShowWindowFixture.h"

#include "playback/QZOutputReadiness.h"
#include "ui/CTMessageWindowController.h"
#include "ui/QZConsoleMainWindow.h"
#include "ui/inspector/QZInspectorPane.h"
#include "ui/patch/PatchWindows.h"
#include "ui/patch/QZPatchTableWindow.h"
#include "ui/playback/QZEffectsWindow.h"
#include "ui/playback/QZLiveControlsPane.h"
#include "ui/playback/QZPlaybackPanes.h"
#include "ui/playback/QZSequencesWindow.h"
#include "ui/prefs/QZPrefsWindow.h"
#include "ui/setup/TessalineSetupWindow.h"
#include "ui/tables/CTNotesWindow.h"
#include "ui/tables/QZCueListWindow.h"
#include "ui/tables/QZCueTimesTableView.h"
#include "ui/tables/QZGroupSubListTableView.h"
#include "ui/tables/QZTableWindows.h"
#include "ui/tables/QZTrackSheetWindow.h"

#include "common/WaitFor.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>

#include <functional>

namespace tessaline::test {
namespace {

QString nameOf(const QWidget &widget)
{
    QString name = QString::fromLatin1(widget.metaObject()->className());
    if (!widget.objectName().isEmpty())
        name += QLatin1Char(' ') + widget.objectName();
    if (const auto *button = qobject_cast<const QAbstractButton *>(&widget); button && !button->text().isEmpty())
        name += QStringLiteral(" \"%1\"").arg(button->text());
    if (const auto *label = qobject_cast<const QLabel *>(&widget); label && !label->text().isEmpty())
        name += QStringLiteral(" \"%1\"").arg(label->text());
    return name;
}

// The controls a person reads or works: not the parts that complex widgets
// are made of (a combo box's field, a spin box's editor, scroll bars).
bool isControl(const QWidget &widget)
{
    for (const QWidget *up = widget.parentWidget(); up; up = up->parentWidget())
        if (qobject_cast<const QComboBox *>(up) || qobject_cast<const QAbstractSpinBox *>(up)
            || qobject_cast<const QAbstractItemView *>(up) || qobject_cast<const QTabBar *>(up))
            return false;
    if (qobject_cast<const QLabel *>(&widget))
        return !static_cast<const QLabel &>(widget).text().isEmpty();
    return qobject_cast<const QAbstractButton *>(&widget) || qobject_cast<const QLineEdit *>(&widget)
        || qobject_cast<const QComboBox *>(&widget) || qobject_cast<const QAbstractSpinBox *>(&widget)
        || qobject_cast<const QSlider *>(&widget) || qobject_cast<const QTextEdit *>(&widget)
        || qobject_cast<const QAbstractItemView *>(&widget);
}

bool needsItsHeight(const QWidget &widget)
{
    return qobject_cast<const QAbstractButton *>(&widget) || qobject_cast<const QLineEdit *>(&widget)
        || qobject_cast<const QComboBox *>(&widget) || qobject_cast<const QAbstractSpinBox *>(&widget);
}

// Whole inside its window: inside every parent up to the window, where a
// scrolling page counts as whole when its scroll bars reach all of it.
::testing::AssertionResult reachable(const QWidget &control, const QWidget &window)
{
    if (needsItsHeight(control) && control.height() < control.minimumSizeHint().height())
        return ::testing::AssertionFailure() << qPrintable(nameOf(control)) << " squeezed to " << control.height()
                                             << " of " << control.minimumSizeHint().height() << " px";
    QRect area = control.rect();
    const QWidget *widget = &control;
    while (widget != &window && widget->parentWidget()) {
        const QWidget *parent = widget->parentWidget();
        const auto *scrolling = parent->parentWidget() ? qobject_cast<const QAbstractScrollArea *>(parent->parentWidget())
                                                       : nullptr;
        if (scrolling && scrolling->viewport() == parent) {
            // A page in a scroll area: reachable when a bar scrolls to it.
            const auto *scroll = qobject_cast<const QScrollArea *>(scrolling);
            if (scroll && scroll->widget() == widget) {
                if (widget->width() > parent->width()
                    && scroll->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff)
                    return ::testing::AssertionFailure()
                           << qPrintable(nameOf(control)) << " on a page " << widget->width()
                           << " px wide in a view of " << parent->width() << " px that does not scroll sideways";
                if (widget->height() > parent->height() && scroll->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff)
                    return ::testing::AssertionFailure() << qPrintable(nameOf(control)) << " below a page's end";
            }
            widget = scrolling;
            area = scrolling->rect();
            continue;
        }
        area.translate(widget->pos());
        if (!parent->rect().contains(area))
            return ::testing::AssertionFailure()
                   << qPrintable(nameOf(control)) << " at " << area.x() << "," << area.y() << " " << area.width() << "×"
                   << area.height() << " outside " << qPrintable(nameOf(*parent)) << " of " << parent->width() << "×"
                   << parent->height();
        widget = parent;
    }
    return ::testing::AssertionSuccess();
}

class WindowsFitTest : public ShowWindowFixture
{
protected:
    WindowsFitTest() : ShowWindowFixture(Output::None) {}
    void TearDown() override
    {
        QZPrefsWindow::releaseSharedPreferences();
        ShowWindowFixture::TearDown();
    }

    // Checks every control of the window as it is now shown.
    static void expectAllReachable(QWidget &window, const std::string &where)
    {
        drainEvents();
        int controls = 0;
        for (const QWidget *widget : window.findChildren<QWidget *>()) {
            if (!widget->isVisible() || widget->window() != &window || !isControl(*widget))
                continue;
            ++controls;
            EXPECT_TRUE(reachable(*widget, window)) << where;
        }
        EXPECT_GT(controls, 0) << where;
        const QString folder = qEnvironmentVariable("TESSALINE_SCREENSHOT_DIR");
        if (!folder.isEmpty())
            window.grab().save(folder + QLatin1Char('/') + QString::fromStdString(where).replace(u' ', u'-')
                               + QStringLiteral(".png"));
    }

    // At its default size (none: the size it has) and at the size of a
    // 1280×800 screen; each of its pages when it has pages.
    static void expectFits(QWidget &window, const std::string &name, int pages = 1,
                           const std::function<void(int)> &showPage = {}, QSize defaultSize = QSize())
    {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window)) << name;
        drainEvents();
        if (!defaultSize.isValid())
            defaultSize = window.size();
        for (const QSize size : {defaultSize, QSize(1280, 800)}) {
            window.resize(size);
            drainEvents();
            for (int page = 0; page < pages; ++page) {
                if (showPage)
                    showPage(page);
                expectAllReachable(window, name + " " + std::to_string(window.width()) + "x"
                                               + std::to_string(window.height()) + " page " + std::to_string(page));
            }
        }
    }
};

TEST_F(WindowsFitTest, ShowWindowWithEachInspectorTab)
{
    QZConsoleMainWindow *window = show->mainWindow();
    auto *inspector = window->findChild<QZInspectorPane *>();
    ASSERT_TRUE(inspector);
    const int tabs = inspector->tabWidget()->count();
    // Its default size on a 1280×800 screen is the screen's (the test
    // screen is smaller).
    expectFits(*window, "show window", tabs, [inspector](int tab) { inspector->showTab(tab); }, QSize(1280, 800));
    // The size a new user met: the cue's fields readable, not squeezed.
    window->resize(900, 700);
    inspector->showTab(0);
    expectAllReachable(*window, "show window 900x700 cue tab");
}

TEST_F(WindowsFitTest, ConsoleSetupAndPreferencesWithEachPage)
{
    TessalineSetupWindow &setup = TessalineSetupWindow::showForShow(*show);
    expectFits(setup, "console setup", int(TessalineSetupWindow::pageTitles().size()),
               [&setup](int page) { setup.selectPage(page); });
    QZPrefsWindow &prefs = QZPrefsWindow::sharedPreferences();
    expectFits(prefs, "preferences", int(QZPrefsWindow::pageTitles().size()),
               [&prefs](int page) { prefs.selectPage(page); });
}

TEST_F(WindowsFitTest, TableAndPlaybackWindows)
{
    expectFits(*QZTableWindows::openCueSheet(*show).window(), "cue sheet");
    expectFits(*QZTableWindows::openTrackSheet(*show).window(), "track sheet");
    expectFits(*QZTableWindows::openNotes(*show).window(), "notes");
    expectFits(*QZTableWindows::openCueTimes(*show).window(), "cue times");
    expectFits(*QZTableWindows::openGroupSubList(*show, QZGroupSubListWindowController::GroupMode).window(),
               "group list");
    expectFits(*QZTableWindows::openGroupSubList(*show, QZGroupSubListWindowController::SubMode).window(), "sub list");
    QZPatchTableWindow *patch = openPatchTable(*show);
    ASSERT_TRUE(patch);
    expectFits(*patch->window(), "patch table");
    expectFits(show->playbackPanes()->showEffectsWindow(), "effects");
    // Owned as the Window menu makes it, by the live controls.
    ASSERT_TRUE(show->playbackPanes()->liveControlsDock());
    expectFits(QZSequencesWindow::showSequencesWindow(*show->playback(), *show->playbackPanes()->liveControlsDock()),
               "sequences");
    if (CTMessageWindowController *messages = CTMessageWindowController::sharedMessages(); messages && messages->window())
        expectFits(*messages->window(), "messages");
}

// The word that output is not on yet, shown in the live controls at
// launch, is read whole in the show window at its default size and at a
// small screen's: never two lines drawn in one line's height.
TEST_F(WindowsFitTest, TheOutputWaitingWordIsReadWhole)
{
    QZOutputReadiness::setWaiting(true);
    QZConsoleMainWindow *window = show->mainWindow();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QZLiveControlsPane *live = show->playbackPanes()->liveControls();
    ASSERT_TRUE(live);
    QLabel *word = live->outputWaitingLabel();
    for (const QSize size : {window->size(), QSize(1366, 768), QSize(900, 700)}) {
        window->resize(size);
        drainEvents();
        ASSERT_TRUE(word->isVisible());
        const int needed = word->wordWrap() ? word->heightForWidth(word->width()) : word->sizeHint().height();
        EXPECT_GE(word->height(), needed) << size.width() << "x" << size.height() << ": "
                                          << word->text().toStdString();
        EXPECT_GE(word->width(), word->wordWrap() ? 0 : word->sizeHint().width());
    }
    QZOutputReadiness::setWaiting(false);
}

} // namespace
} // namespace tessaline::test
