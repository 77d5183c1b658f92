#pragma once

class QWidget;

namespace tessaline {

// Brings a top-level window to the front as the operator asked for it: a
// minimised window is restored first, so choosing it from a menu always
// shows it. Main thread.
void bringWindowToFront(QWidget &window);

// Puts a window that was never placed where it opens: centred on the window
// it was asked from (the show window; without one the active window, else
// the main screen), moved down and right of that window's centre so that it
// covers it neither exactly nor from a screen corner, and kept on that
// window's screen. Main thread.
void placeNewWindow(QWidget &window, const QWidget *openedFrom);

} // namespace tessaline
