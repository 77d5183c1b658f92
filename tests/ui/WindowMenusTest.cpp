// Every top-level window of the program carries menus: a show's windows the
// show's (Save, Close, Undo, Live Mode, Stop All...) and the application's
// (Quit...), the application's windows Close and the application's; their
// keys work from whichever window is in front. Choosing a minimised window
// from the Window menu brings it back.
#include "ui/FreshLaunch.h"
#include "app/TessalineAppDelegate.h"
#include "document/QZCueDocument.h"
#include "platform/CTUndoManager.h"
#include "platform/CTUserDefaults.h"
#include "ui/CTKeyControlView.h"
#include "ui/CTMessageWindowController.h"
#include "ui/QZConsoleMainWindow.h"
#include "ui/QZShowWindowController.h"
#include "ui/QZShowWindows.h"
#include "ui/TessalineApplication.h"
#include "ui/playback/QZEffectsWindow.h"
#include "ui/playback/QZLiveControlsPane.h"
#include "ui/playback/QZPlaybackPanes.h"
#include "ui/playback/QZSequencesWindow.h"
#include "ui/prefs/QZPrefsWindow.h"
#include "ui/setup/QZArtNetPortAddressWindow.h"
#include "ui/setup/TessalineSetupWindow.h"
#include "ui/tables/QZTableWindows.h"
#include "ui/tables/QZCueListWindow.h"
#include "ui/tables/QZTrackSheetWindow.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace tessaline::test {
namespace {

// Drops the mnemonic marks from a menu title, so "&Save" compares equal to "Save".
QString plain(QString text)
{
    return text.remove(QLatin1Char('&'));
}

// The items of a window's own menu bar, found by title.
QAction *menuItem(QWidget &window, const QString &title)
{
    // findChildren also descends into windows that are children of this one, so a bar counts only
    // when this window is its top-level window. One level of items is searched, not submenus; the
    // first match wins, and nullptr means that no item has the title.
    for (QMenuBar *bar : window.findChildren<QMenuBar *>())
        if (bar->window() == &window)
            for (QAction *menu : bar->actions())
                if (menu->menu())
                    for (QAction *item : menu->menu()->actions())
                        if (plain(item->text()) == title)
                            return item;
    return nullptr;
}

// Puts the window in front, as a click on it does.
bool activate(QWidget &window)
{
    window.show();
    window.activateWindow();
    // Activation arrives through the event loop, so this waits for it and returns false if the
    // window has not become active in time.
    return QTest::qWaitForWindowActive(&window);
}

// Starts a complete application for each test, with the launch state cleared first, and waits
// until its one show is open and its main window exposed. Tests reach everything else through that
// show.
class WindowMenusTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        clearLaunchState();
        tessaline = std::make_unique<TessalineApplication>(
            TessalineApplication::parseArguments({QStringLiteral("tessaline")}));
        tessaline->start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return tessaline->shows().numberOfOpenDocuments() == 1; }));
        show = tessaline->shows().showAt(0);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(show->mainWindow()));
    }
    void TearDown() override
    {
        // Nothing asks about the edits made here.
        if (!tessaline->delegate().isTerminating())
            show->document().updateChangeCount(CTDocument::ChangeKind::Cleared);
        tessaline.reset();
    }

    // Sends the keys to the main window's command field itself, so a command can be entered while
    // another window is in front.
    void typeCommand(const QString &command)
    {
        QLineEdit *field = show->mainWindow()->commandField();
        QTest::keyClicks(field, command);
        QTest::keyClick(field, Qt::Key_Return);
    }

    std::unique_ptr<TessalineApplication> tessaline;
    QZShowWindowController *show = nullptr;
};

} // namespace

// Takes one window at a time through the same steps: open it, look up its menu items, undo an edit
// from it if it belongs to the show, then close it by its own Close item.
TEST_F(WindowMenusTest, EveryWindowCarriesTheShowsAndTheApplicationsMenus)
{
    struct Case
    {
        const char *name;
        // A function rather than a window, so that each window is opened when its row is reached
        // and not while the table is built.
        std::function<QWidget &(QZShowWindowController &)> open;
        bool ofTheShow;
    };
    const Case cases[] = {
        {"Effects", [](QZShowWindowController &s) -> QWidget & { return s.playbackPanes()->showEffectsWindow(); }, true},
        {"Sequences",
         [](QZShowWindowController &s) -> QWidget & {
             s.playbackPanes()->showSequencesWindow();
             // The sequences window is looked up as a child of the live controls dock after it has
             // been shown.
             return *s.playbackPanes()->liveControlsDock()->findChild<QZSequencesWindow *>();
         },
         true},
        {"Console Setup", [](QZShowWindowController &s) -> QWidget & { return TessalineSetupWindow::showForShow(s); },
         true},
        {"Cue Sheet", [](QZShowWindowController &s) -> QWidget & { return *QZTableWindows::openCueSheet(s).window(); },
         true},
        {"Preferences",
         [](QZShowWindowController &) -> QWidget & {
             QZPrefsWindow &window = QZPrefsWindow::sharedPreferences();
             window.show();
             return window;
         },
         false},
        {"Art-Net Nodes", [](QZShowWindowController &) -> QWidget & { return QZArtNetPortAddressWindow::showArtNetNodes(); },
         false},
        {"Messages",
         [](QZShowWindowController &) -> QWidget & {
             CTMessageWindowController::sharedMessages()->showMessagesWindow();
             return *CTMessageWindowController::sharedMessages()->window();
         },
         false},
    };
    const QStringList showItems = {QStringLiteral("Save"), QStringLiteral("Close"), QStringLiteral("Undo"),
                                   QStringLiteral("Live Mode"), QStringLiteral("Stop All"), QStringLiteral("GO"),
                                   QStringLiteral("Quit")};
    const QStringList applicationItems = {QStringLiteral("Close"), QStringLiteral("Quit"), QStringLiteral("OSC In"),
                                          QStringLiteral("Messages")};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget &window = c.open(*show);
        // menuItem accepts only bars whose top-level window is the one given, so an embedded
        // widget would find nothing in the lookups below.
        ASSERT_TRUE(window.isWindow());
        for (const QString &title : c.ofTheShow ? showItems : applicationItems)
            EXPECT_TRUE(menuItem(window, title)) << title.toStdString();
        QAction *quit = menuItem(window, QStringLiteral("Quit"));
        ASSERT_TRUE(quit);
        EXPECT_TRUE(quit->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_Q)));

        // The show's keys work there: Ctrl+Z undoes the show's last edit.
        if (c.ofTheShow) {
            // Every row of the show makes a new edit. That also discards the redo left by the
            // previous row's Ctrl+Z, so canRedo is false again before the key is pressed, and
            // finding it true afterwards can only come from this window's undo.
            typeCommand(QStringLiteral("5@50"));
            ASSERT_TRUE(show->document().undoManager().canUndo());
            ASSERT_FALSE(show->document().undoManager().canRedo());
            // Qt matches a window's shortcuts against the active window, so the key would not
            // reach the menu action if this window were not in front.
            ASSERT_TRUE(activate(window));
            QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier);
            EXPECT_TRUE(show->document().undoManager().canRedo()) << "Ctrl+Z in this window undid the edit";
        }

        // Close closes the window it is in.
        ASSERT_TRUE(activate(window));
        menuItem(window, QStringLiteral("Close"))->trigger();
        EXPECT_FALSE(window.isVisible());
        // The show's main window must survive, both to prove that Close acted on its own window
        // and because the next rows still need the show.
        EXPECT_TRUE(show->mainWindow()->isVisible());
    }
}

// Ctrl+Q quits from the show window with the live controls' keys in focus
// (they take every other key for the live commands), and from the Effects window.
TEST(WindowMenus, CtrlQQuitsFromTheShowWindowAndFromItsOtherWindows)
{
    // Each pass builds and runs an application of its own, as quitting ends it. The fixture is not
    // used because run() has to be the loop that the key ends.
    for (const bool fromEffects : {false, true}) {
        SCOPED_TRACE(fromEffects ? "Effects window" : "show window");
        clearLaunchState();
        TessalineApplication tessaline(TessalineApplication::parseArguments({QStringLiteral("tessaline")}));
        // Ends the program when the key does not.
        QTimer giveUp;
        giveUp.setSingleShot(true);
        // Exiting with 1 makes run() return something other than 0, so a key that does nothing
        // fails the test instead of hanging it.
        QObject::connect(&giveUp, &QTimer::timeout, [] { QCoreApplication::exit(1); });
        bool pressed = false;
        // Queued now and carried out once run() is processing events.
        QTimer::singleShot(0, [&] {
            // Started before the first ASSERT: a failed ASSERT leaves only this lambda, and the
            // timer then still ends run().
            giveUp.start(30000);
            QZShowWindowController *show = tessaline.shows().showAt(0);
            ASSERT_TRUE(show);
            QWidget *target = nullptr;
            if (fromEffects) {
                QZEffectsWindow &effects = show->playbackPanes()->showEffectsWindow();
                ASSERT_TRUE(activate(effects));
                target = &effects;
            } else {
                QZLiveControlsPane *live = show->playbackPanes()->liveControls();
                ASSERT_TRUE(live && live->keyControl());
                ASSERT_TRUE(activate(*show->mainWindow()));
                // The key control must really hold the focus before the key is sent, since the
                // case in question is a view that takes the other keys for itself.
                live->keyControl()->setFocus();
                ASSERT_TRUE(QTest::qWaitFor([&] { return live->keyControl()->hasFocus(); }));
                target = live->keyControl();
            }
            // Set before the key is sent, so it shows that the steps above succeeded, whatever the
            // key goes on to do. Without it, a run that ended with 0 for another reason could
            // pass.
            pressed = true;
            QTest::keyClick(target, Qt::Key_Q, Qt::ControlModifier);
        });
        EXPECT_EQ(tessaline.run(), 0);
        EXPECT_TRUE(pressed);
        EXPECT_TRUE(tessaline.delegate().isTerminating());
    }
}

// Window › Effects and Window › Sequences show a minimised window again.
TEST_F(WindowMenusTest, ChoosingAMinimisedWindowFromTheWindowMenuBringsItBack)
{
    struct Case
    {
        // The title of the item in the main window's menu, which is also the name traced on
        // failure.
        const char *item;
        std::function<QWidget *()> window;
    };
    const Case cases[] = {
        {"Effects", [&] { return static_cast<QWidget *>(&show->playbackPanes()->showEffectsWindow()); }},
        {"Sequences",
         [&] {
             show->playbackPanes()->showSequencesWindow();
             return static_cast<QWidget *>(show->playbackPanes()->liveControlsDock()->findChild<QZSequencesWindow *>());
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.item);
        QWidget *window = c.window();
        ASSERT_TRUE(window);
        window->showMinimized();
        // The minimised state may be reported later than the request, so the item is chosen only
        // after the window is known to be minimised.
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->isMinimized(); }));
        QAction *item = menuItem(*show->mainWindow(), QLatin1String(c.item));
        ASSERT_TRUE(item);
        item->trigger();
        // Both are checked because Qt counts a minimised window as visible, so isVisible alone
        // would pass without the window having come back.
        EXPECT_FALSE(window->isMinimized());
        EXPECT_TRUE(window->isVisible());
    }
}

} // namespace tessaline::test
