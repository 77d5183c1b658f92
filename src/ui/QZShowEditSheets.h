#pragma once

class QMenu;

namespace tessaline {

class QZShowWindowController;

// The show's editing menu items that ask before they act: Insert and Delete
// Channel (a number in a text entry sheet), Clear Subs (a question), Analyze
// Cue (the analysis in a text sheet whose OK appends it to the cue's "what"
// text), Backtrack and Track Forward (a cue number), and Block Tracking.
// Each item is greyed when it cannot act. Main thread.
class QZShowEditSheets
{
public:
    static void addChannelItems(QMenu &menu, QZShowWindowController &show);
    static void addClearSubsItem(QMenu &menu, QZShowWindowController &show);
    static void addAnalyzeCueItem(QMenu &menu, QZShowWindowController &show);
    static void addTrackingItems(QMenu &menu, QZShowWindowController &show);
};

} // namespace tessaline
