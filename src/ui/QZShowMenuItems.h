#pragma once

#include <QString>

class QMenu;

namespace tessaline {

class QZShowWindowController;

// Menu items that the show window and its auxiliary windows share, each bound
// to one show: Undo and Redo of the show's history (titled by the action they
// undo, with the platform's keys, greyed when the history has nothing), the
// live actions (GO, Back, Stop, Hold, Quick Mode, the second fader's modes,
// the park and hot-patch switches)
// and the openers of the show's windows.
// Main thread.
class QZShowMenuItems
{
public:
    static void addUndoItems(QMenu &menu, QZShowWindowController &show);
    static void addLiveItems(QMenu &menu, QZShowWindowController &show);
    static void addWindowItems(QMenu &menu, QZShowWindowController &show);

    // "Undo" or "Redo" followed by the action's name, when it has one.
    static QString undoTitle(const char *verb, const QString &actionName);
};

} // namespace tessaline
