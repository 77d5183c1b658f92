#pragma once

class QMenuBar;

namespace tessaline {

class QZDisplayOptionsSheet;
class QZShowWindowController;

// Entry points of the display options sheet. Main thread.

// Opens the show's display options sheet on its main window.
QZDisplayOptionsSheet *openDisplayOptionsSheet(QZShowWindowController &show);
// "Display Options…" at the end of the window's Display menu (a menu of its
// own when there is none).
void addDisplayOptionsMenuItem(QMenuBar &bar, QZShowWindowController &show);

} // namespace tessaline
