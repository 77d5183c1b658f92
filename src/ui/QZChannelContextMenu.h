#pragma once

#include <QPoint>
#include <QtGlobal>

class QMenu;
class QWidget;

namespace tessaline {

class QZShowWindowController;

// The channel display's menu for one channel, opened by a right or
// Control-click on its box: the defined values of the parameter shown (one
// submenu per parameter while intensity is shown), the channel's setup
// sheet, the cut, copy, paste and paste-merging edits of the current cue,
// group or sub, and clearing the command line. A chosen value goes to every
// highlighted channel as one undo step. Items are greyed when they cannot
// act. Main thread.
class QZChannelContextMenu
{
public:
    // The show's channel display opens this menu, and Tab in it gives the
    // focus to the live pane's key control.
    static void install(QZShowWindowController &show);
    // Builds the menu for the channel and pops it up at the point (global
    // pixels); the menu belongs to parent and deletes itself once closed.
    static QMenu *popUp(QZShowWindowController &show, qint64 channel, const QPoint &at, QWidget *parent);
};

} // namespace tessaline
