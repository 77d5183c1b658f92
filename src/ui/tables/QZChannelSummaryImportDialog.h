#pragma once

#include <memory>

class QWidget;

namespace tessaline {

class QZChannelSummaryImportSheet;
class QZOptionSheetDialog;

// The channel import options sheet for a channel summary sent from outside,
// opened window-modal on the show's window. However it closes (OK, Cancel,
// Escape, the window going away), the waiting summary ends: imported on OK,
// dropped otherwise. The dialog deletes itself when closed.
// Main thread.
class QZChannelSummaryImportDialog
{
public:
    static constexpr const char *kTitle = "Import Channel Data";
    static QZOptionSheetDialog *open(QWidget *window, std::shared_ptr<QZChannelSummaryImportSheet> sheet);
};

} // namespace tessaline
