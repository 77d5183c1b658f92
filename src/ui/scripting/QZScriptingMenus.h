#pragma once

class QMenu;
class QMenuBar;

namespace tessaline {

class QZShowWindowController;
class TessalineAppDelegate;

// A show window's menus for scripts and the web: the Scripts menu (rescanned
// each time it opens; scripts run for this window's show), the uploads to the
// cloud services in the File menu, and the Help menu's update check, example
// scripts, pages and library folder; a channel summary sent by a script asks
// for its import options on this window.
// Main thread.
class QZScriptingMenus
{
public:
    static void install(QMenuBar &bar, TessalineAppDelegate &delegate, QZShowWindowController &show);
    // Fills the menu from the shared script manager's last scan.
    static void fillScriptsMenu(QMenu &menu, QZShowWindowController &show);
};

} // namespace tessaline
