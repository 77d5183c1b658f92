/*
 * Moves, shrinks and mirrors window frames against a rectangle. The screen versions are pure
 * arithmetic on the rectangle they are given; the main screen versions pass them the visible
 * frame, asked afresh from the installed source at each call.
 */
#include "document/MainScreenFrames.h"

#include <algorithm>

namespace tessaline {

namespace {
MainScreenVisibleFrameSource &source()
{
    // Built on the first call, so a source can be installed whatever the order in which static
    // objects start.
    static MainScreenVisibleFrameSource s;
    return s;
}
} // namespace

void setMainScreenVisibleFrameSource(MainScreenVisibleFrameSource frameSource)
{
    source() = std::move(frameSource);
}

QRectF mainScreenVisibleFrame()
{
    // Calling an empty std::function throws, hence the test first.
    return source() ? source()() : QRectF();
}

QRectF constrainFrameToScreen(const QRectF &frame, const QRectF &v)
{
    double x = frame.x();
    double y = frame.y();
    // With v from 0 to 1000, a frame at 900 that is 300 wide moves to 700.
    if (x + frame.width() > v.x() + v.width())
        x = v.x() + v.width() - frame.width();
    if (y + frame.height() > v.y() + v.height())
        y = v.y() + v.height() - frame.height();
    if (frame.x() < v.x())
        x = v.x();
    if (frame.y() < v.y())
        y = v.y();
    return QRectF(x, y, frame.width(), frame.height());
}

QRectF fitFrameToScreen(const QRectF &frame, const QRectF &v)
{
    const QRectF fitted(frame.x(), frame.y(), std::min(frame.width(), v.width()), std::min(frame.height(), v.height()));
    // The size is cut before the move so that the whole frame can land inside: 1500 wide at 200,
    // on a v from 0 to 1000, becomes 1000 wide at 0.
    return constrainFrameToScreen(fitted, v);
}

QRectF flipFrameYInScreen(const QRectF &frame, const QRectF &v)
{
    // In a v 800 high, a frame at y 100 that is 200 high goes to 500, and from there back to 100.
    return QRectF(frame.x(), v.height() - (frame.y() + frame.height()), frame.width(), frame.height());
}

QRectF constrainFrameToMainScreen(const QRectF &frame)
{
    return constrainFrameToScreen(frame, mainScreenVisibleFrame());
}

QRectF fitFrameToMainScreen(const QRectF &frame)
{
    return fitFrameToScreen(frame, mainScreenVisibleFrame());
}

QRectF flipFrameYInMainScreen(const QRectF &frame)
{
    return flipFrameYInScreen(frame, mainScreenVisibleFrame());
}

} // namespace tessaline
