#pragma once

#include "app/QZPageSetup.h"

class QPageLayout;
class QPagedPaintDevice;
class QWidget;

namespace tessaline {

// The application's page set-up on paper: every print and PDF takes its
// paper, orientation and margins from it, and "Page Setup…" edits it.
// Main thread.
namespace PageSetupPrinting {

// The application delegate's page set-up; without a delegate (tests,
// headless tools) one kept for the process.
QZPageSetup &sharedPageSetup();

// Room for a page header and footer and a left column, in points, as show
// printing asks for.
inline constexpr double kShowHeaderHeight = 36.0;
inline constexpr double kShowFooterHeight = 24.0;
inline constexpr double kShowLeftMargin = 10.0;

// Raises the shared page set-up's margins to at least what leaves room for
// the header, footer and left column on its printable area, then gives the
// device its paper, orientation and margins.
void prepareDevice(QPagedPaintDevice &device, double header = kShowHeaderHeight,
                   double footer = kShowFooterHeight, double left = kShowLeftMargin);

// The shared page set-up's paper, orientation and margins as they stand.
void useOnDevice(QPagedPaintDevice &device);

QPageLayout pageLayout(const QZPageSetup &setup);

// The page-layout dialog, window-modal on the parent, over the shared page
// set-up; an accepted choice is kept.
void runPageLayout(QWidget *parent);

} // namespace PageSetupPrinting

} // namespace tessaline
