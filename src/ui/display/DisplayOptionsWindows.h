#pragma once

class QMenuBar;

namespace tessaline {

class QZDisplayOptionsSheet;
class QZShowWindowController;

// Entry points of the display options sheet. Main thread.

// Opens the show's display options sheet on its main window.
QZDisplayOptionsSheet *openDisplayOptionsSheet(QZShowWindowController &show);
// "Display Options…" at the end of the window's Display menu (a menu of its
// own when there is none), and what the channel display hands on: label
// commands to the show's actions, double clicks to the channel setup sheet.
void installDisplayWindows(QMenuBar &bar, QZShowWindowController &show);

} // namespace tessaline
