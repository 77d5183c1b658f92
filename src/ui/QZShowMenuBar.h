#pragma once

#include <QString>

#include <functional>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace tessaline {

class QZShowWindowController;

// The menu bar of every top-level window. On Linux each window carries its
// own menus: a window of a show has the show's (Save, Save As, Close, Undo,
// Redo, Live Mode, GO, Stop All and the rest of the live items, the openers
// of the show's windows), then the application's (Quit, the live switches,
// Messages), so their keys work from whichever window is in front. A window
// of the application alone has Close and the application's menus.
// Main thread.
class QZShowMenuBar
{
public:
    // Fills the bar of a show's window; Close closes that window.
    static void fill(QMenuBar &bar, QWidget &window, QZShowWindowController &show);
    // Puts a menu bar above the content of a window that has none yet (a
    // window that is not a main window); later calls find the one made.
    static QMenuBar &addShowMenus(QWidget &window, QZShowWindowController &show);
    static QMenuBar &addApplicationMenus(QWidget &window);

    // The application's menus, installed by the running program (none in a
    // window test, where only the show's menus are made).
    static void setApplicationMenus(std::function<void(QMenuBar &)> install);

    // Marks one of a window's own edit commands (an action holding its key,
    // on the window or one of its tables) to be shown in the window's Edit
    // menu under the title: "Cut", "Copy", "Paste", "Delete". A rule, when
    // given, greys the item while it answers false.
    static void setEditMenuTitle(QAction &action, const QString &title, std::function<bool()> enabled = nullptr);

private:
    static QMenuBar *madeBar(QWidget &window);
    static QMenuBar &newBar(QWidget &window);
    static void addCloseItem(QMenuBar &bar, QWidget &window);
    static void installApplicationMenus(QMenuBar &bar);
    // The window's own actions keep their keys (its undo that also refreshes
    // it); the menu items of the same keys are then chosen from the menu.
    static void leaveKeysToTheWindow(QMenuBar &bar, const QWidget &window);
    // The window's marked edit commands, as items under Undo and Redo that
    // trigger them; gathered each time the menu opens, since a window's
    // tables are made after its menus.
    static void addWindowEditItems(QMenu &edit, QWidget &window);
};

} // namespace tessaline
