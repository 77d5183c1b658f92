#pragma once

class QMenu;

namespace tessaline {

class QZShowWindowController;

// The show's switch for DMX input: "Read DMX Input" reads the input that the
// preferences choose (Art-Net, sACN or the USB widget) into the show while
// it is on, and is checked while the show reads. A show that reads without
// monitoring takes one capture and switches itself off; the check mark
// follows when the menu is next shown.
// Main thread.
class QZDMXInputMenu
{
public:
    static void addMenuItem(QMenu &menu, QZShowWindowController &show);
};

} // namespace tessaline
