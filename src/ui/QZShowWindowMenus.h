#pragma once

class QMenuBar;
class QToolBar;

namespace tessaline {

class QZShowWindowController;
class QZToolbarState;

// The menus and toolbar items of one show window: the Edit menu's commands
// (enabled by their rules and titled by the display mode when the menu is
// about to show), the Display menu (modes, tracking, zoom), the mode
// selector, and the buttons that follow the shared services.
// Main thread.
class QZShowWindowMenus
{
public:
    static void addShowMenus(QMenuBar &bar, QZShowWindowController &show);
    static void addModeSelector(QToolBar &toolbar, QZShowWindowController &show);
    // The parameter the display shows and edits (a pop-up and the shortcut
    // buttons, each enabled when the patch has that parameter) and the
    // tracking-mode field.
    static void addParameterControls(QToolBar &toolbar, QZShowWindowController &show);
    // The cue buttons (current, previous, next, add, delete; hidden in live
    // mode) and the label of the current cue, group or sub.
    static void addCueControls(QToolBar &toolbar, QZShowWindowController &show);
    static void addServiceButtons(QToolBar &toolbar, QZToolbarState &state);
};

} // namespace tessaline
