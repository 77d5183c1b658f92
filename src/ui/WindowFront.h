#pragma once

class QWidget;

namespace tessaline {

// Brings a top-level window to the front as the operator asked for it: a
// minimised window is restored first, so choosing it from a menu always
// shows it. Main thread.
void bringWindowToFront(QWidget &window);

} // namespace tessaline
