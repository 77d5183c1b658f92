#pragma once

#include <QtGlobal>

class QMenuBar;
class QWidget;

namespace tessaline {

class QZChannelSetupSheet;
class QZPatchTableWindow;
class QZShowWindowController;

// Entry points of the patch windows for the show window and the inspector.
// Main thread.

// The show's patch table window, made on first use and brought forward.
QZPatchTableWindow *openPatchTable(QZShowWindowController &show);
// The patch table as a pane inside another window (the inspector's patch
// tab); the parent owns it. Each pane has its own column choice and order.
QZPatchTableWindow *makePatchTablePane(QZShowWindowController &show, QWidget *parent);
// The setup sheet of a channel (highlighted first when it is not); OK writes
// the edited channel into every highlighted channel in one undo step.
// Nothing opens (nullptr) when the patch is locked or the channel is missing.
QZChannelSetupSheet *openChannelSetupSheet(QZShowWindowController &show, qint64 channel);
// The "Patch" menu: the patch table and the highlighted channels' setup.
void addPatchMenuItems(QMenuBar &bar, QZShowWindowController &show);

} // namespace tessaline
