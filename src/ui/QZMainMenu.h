#pragma once

class QMenuBar;

namespace tessaline {

class TessalineAppDelegate;

// The menus of a show window that act on the application: Quit, the live
// switches (checked while their service runs, refreshed each time the menu
// opens) and the messages window. Main thread.
class QZMainMenu
{
public:
    static void addApplicationMenus(QMenuBar &bar, TessalineAppDelegate &delegate);
};

} // namespace tessaline
