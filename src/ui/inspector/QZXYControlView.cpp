/*
 * Turns wheel and pinch events into steps of two percentages and reports them to the owner. The
 * event handlers reduce the input to deltas; scrollByDeltas applies these to the stored values and
 * magnifyBy passes a scaled delta on without storing anything. The setters neither clamp nor call
 * a handler, so the owner can write values back without an echo.
 */
#include "ui/inspector/QZXYControlView.h"

#include "app/TessalineAppDelegate.h"

#include <QApplication>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>

namespace tessaline {

namespace {

// Qt reports a mouse wheel notch as 120 eighths of a degree; a notch moves as
// many steps as the desktop scrolls lines.
constexpr double kAngleUnitsPerNotch = 120.0;

} // namespace

QZXYControlView::QZXYControlView(QWidget *parent)
    : QWidget(parent)
    , m_bkgndcolor(QColor::fromRgbF(0.5f, 0.5f, 0.5f, 0.5f))
{
    setObjectName(QStringLiteral("xyControlView"));
    setAttribute(Qt::WA_AcceptTouchEvents, false);
    setFocusPolicy(Qt::WheelFocus);
}

double QZXYControlView::clampPercent(double value)
{
    return std::clamp(value, 0.0, 100.0);
}

// A source set by the owner wins over the application's setting; with neither a source nor a
// delegate, scrolling is not reversed.
bool QZXYControlView::reverseScroll() const
{
    if (m_reverse)
        return m_reverse();
    const TessalineAppDelegate *delegate = TessalineAppDelegate::sharedDelegate();
    return delegate && delegate->shouldReverseScrollDirection();
}

void QZXYControlView::scrollByDeltas(double deltaX, double deltaY)
{
    const bool reverse = reverseScroll();
    if (deltaX != 0.0) {
        // Deltas are positive leftwards, so unreversed input is negated: from 50 with multiplier
        // 0.05, a deltaX of 20 gives 49, or 51 when reversed.
        const double d = reverse ? deltaX : -deltaX;
        m_xpercent = clampPercent(m_xpercent + d * m_deltaMultiplier);
        // Called even when clamping left the value unchanged, and before the vertical step, so the
        // handler still sees the old ypercent.
        if (m_changed)
            m_changed(true);
    }
    if (deltaY != 0.0) {
        const double d = reverse ? -deltaY : deltaY;
        m_ypercent = clampPercent(m_ypercent + d * m_deltaMultiplier);
        if (m_changed)
            m_changed(false);
    }
    update();
}

void QZXYControlView::magnifyBy(double magnification)
{
    if (m_magnify)
        m_magnify(magnification * kMagnifyFactor);
}

void QZXYControlView::wheelEvent(QWheelEvent *event)
{
    // A touchpad reports pixels; a mouse wheel reports angles only. Qt's
    // signs are those of the platform: positive up and to the left.
    double dx = 0;
    double dy = 0;
    // With three scroll lines, an angle of 120 gives 3 steps and one of 40 gives 1.
    if (!event->pixelDelta().isNull()) {
        dx = event->pixelDelta().x();
        dy = event->pixelDelta().y();
    } else {
        const double lines = QApplication::wheelScrollLines();
        dx = event->angleDelta().x() / kAngleUnitsPerNotch * lines;
        dy = event->angleDelta().y() / kAngleUnitsPerNotch * lines;
    }
    if (event->modifiers() & Qt::ControlModifier) {
        // Pinching where no touchpad sends gestures.
        magnifyBy(dy != 0.0 ? dy : dx);
    } else if ((event->modifiers() & Qt::ShiftModifier) && dx == 0.0) {
        // Shift sends a purely vertical scroll to the horizontal axis, up acting as left; an event
        // with a horizontal part keeps its axes.
        scrollByDeltas(dy, 0.0);
    } else {
        scrollByDeltas(dx, dy);
    }
    // Accepting keeps the scroll from also reaching a parent widget.
    event->accept();
}

bool QZXYControlView::event(QEvent *event)
{
    if (event->type() == QEvent::NativeGesture) {
        const auto *gesture = static_cast<QNativeGestureEvent *>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            magnifyBy(gesture->value());
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

void QZXYControlView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setClipRect(rect());
    painter.fillRect(event->rect(), m_bkgndcolor);
}

} // namespace tessaline
