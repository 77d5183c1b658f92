#pragma once

#include <QRectF>

#include <functional>

namespace tessaline {

// Keeping restored windows on the main screen. Frames use the show file's
// convention (origin bottom-left of the main screen). The windows install the
// source of the main screen's visible frame; without one (headless) it is the
// zero rectangle. Main thread.
using MainScreenVisibleFrameSource = std::function<QRectF()>;
void setMainScreenVisibleFrameSource(MainScreenVisibleFrameSource source);
QRectF mainScreenVisibleFrame();

// The same size moved onto the visible frame v.
QRectF constrainFrameToScreen(const QRectF &frame, const QRectF &v);
// Shrunk to fit v, then moved onto it.
QRectF fitFrameToScreen(const QRectF &frame, const QRectF &v);
// y mirrored against v's height (its own inverse).
QRectF flipFrameYInScreen(const QRectF &frame, const QRectF &v);

QRectF constrainFrameToMainScreen(const QRectF &frame);
QRectF fitFrameToMainScreen(const QRectF &frame);
QRectF flipFrameYInMainScreen(const QRectF &frame);

} // namespace tessaline
