#pragma once

class QPagedPaintDevice;

namespace tessaline {

class QZShowWindowController;

// Printing the show window's channel display: one page per entry of the
// current list (cues, groups or subs), each drawn by the display itself at
// zoom 1, fitted to the page, under a heading with the show, the entry and
// its times and the date. The current entry and the zoom come back after.
// Main thread.
namespace QZShowPrinting {

// Answers the pages printed (0 without a channel display or device).
int printChannelDisplay(QZShowWindowController &show, QPagedPaintDevice &device);
// The same through a window-modal print dialog.
void printChannelDisplayWithDialog(QZShowWindowController &show);

} // namespace QZShowPrinting

} // namespace tessaline
