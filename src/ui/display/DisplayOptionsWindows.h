#pragma once

class QMenuBar;

namespace tessaline {

class QZChannelDisplayArea;
class QZCueView;
class QZDisplayOptionsSheet;
class QZShowWindowController;

// Entry points of the display options sheet. Main thread.

// The channel display's area: the view and what its scroll area shows (the
// view itself outside one); none without a view.
QZChannelDisplayArea channelDisplayArea(QZCueView *view);
// Opens the show's display options sheet on its main window.
QZDisplayOptionsSheet *openDisplayOptionsSheet(QZShowWindowController &show);
// "Display Options…" at the end of the window's Display menu (a menu of its
// own when there is none), and what the channel display hands on: label
// commands to the show's actions, double clicks to the channel setup sheet;
// display configurations that scripts add are fitted to this display.
void installDisplayWindows(QMenuBar &bar, QZShowWindowController &show);

} // namespace tessaline
