#pragma once

#include <QString>

#include <functional>

class QMenu;
class QMenuBar;

namespace tessaline {

class TessalineAppDelegate;

// The menus of a show window that act on the application: Quit, the live
// switches (checked while their service runs, refreshed each time the menu
// opens) and the messages window. Quit asks `mayQuit` first (unsaved shows)
// when one is given. Answers the File menu. Main thread.
class QZMainMenu
{
public:
    // The bar's menu of that title (with its "&"), none when it has none.
    static QMenu *menuTitled(const QMenuBar &bar, const QString &title);
    static QMenu *addApplicationMenus(QMenuBar &bar, TessalineAppDelegate &delegate,
                                      std::function<bool()> mayQuit = {});
};

} // namespace tessaline
