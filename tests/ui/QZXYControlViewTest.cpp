/*
 * Sends synthetic wheel and pinch events straight to the control and checks what comes out: the
 * two positions in percent, the change handler's calls and the magnify handler's delta. Wheel
 * behaviour is a table of cases, each run on a fresh control so that no position or handler
 * carries over. A second test covers the native zoom gesture and the painted picture.
 */
#include "ui/inspector/QZXYControlView.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QWheelEvent>

#include <vector>

namespace tessaline::test {
namespace {

// One row: the event, the settings and start position, then the expected outcome. Rows are filled
// by position, so a new or moved field means changing every row.
struct WheelCase
{
    const char *name;
    QPoint pixels;
    QPoint angle;
    Qt::KeyboardModifiers modifiers;
    bool reverse;
    double multiplier;
    double startX, startY;
    double x, y;
    // In order of arrival; empty means the change handler must not be called.
    std::vector<bool> reports; // true: horizontal
    double magnified;
};

// One notch of a mouse wheel moves as many steps as the desktop scrolls lines.
const double kNotch = 3.0;

TEST(XYControlView, WheelEventsMoveTheAxesAndReportEachChange)
{
    // The line count is a desktop setting, so a different value ends the test here instead of
    // failing the notch rows.
    ASSERT_EQ(QApplication::wheelScrollLines(), int(kNotch));
    // Positive deltas lower x but raise y: -10 sideways takes 50 to 60, and 10 upwards does the
    // same for y. The multiplier scales the step, 10 * 0.05 = 0.5, giving 50.5. A move stopped at
    // 0 or 100 is still reported.
    const WheelCase cases[] = {
        {"sideways", {-10, 0}, {}, Qt::NoModifier, false, 1.0, 50, 50, 60, 50, {true}, 0},
        {"upwards", {0, 10}, {}, Qt::NoModifier, false, 1.0, 50, 50, 50, 60, {false}, 0},
        {"diagonal: horizontal first", {-10, 10}, {}, Qt::NoModifier, false, 1.0, 50, 50, 60, 60, {true, false}, 0},
        {"reversed", {-10, 10}, {}, Qt::NoModifier, true, 1.0, 50, 50, 40, 40, {true, false}, 0},
        {"fine", {0, 10}, {}, Qt::NoModifier, false, 0.05, 50, 50, 50, 50.5, {false}, 0},
        {"mouse wheel notch", {}, {0, 120}, Qt::NoModifier, false, 1.0, 50, 50, 50, 50 + kNotch, {false}, 0},
        {"Shift+wheel is sideways", {}, {0, 120}, Qt::ShiftModifier, false, 1.0, 50, 50, 50 - kNotch, 50, {true}, 0},
        {"stays at 100 and reports", {0, 10}, {}, Qt::NoModifier, false, 1.0, 50, 100, 50, 100, {false}, 0},
        {"stays at 0", {10, 0}, {}, Qt::NoModifier, false, 1.0, 0, 50, 0, 50, {true}, 0},
        {"Ctrl+wheel pinches", {}, {0, 120}, Qt::ControlModifier, false, 1.0, 50, 50, 50, 50, {}, kNotch * 0.05},
    };
    for (const WheelCase &c : cases) {
        QZXYControlView pad;
        pad.resize(100, 100);
        pad.setReverseScrollSource([&c] { return c.reverse; });
        pad.setDeltaMultiplier(c.multiplier);
        pad.setXpercent(c.startX);
        pad.setYpercent(c.startY);
        std::vector<bool> reports;
        double magnified = 0;
        // Installed after the start position is set, so only the event's own reports are
        // collected.
        pad.setChangedHandler([&](bool horizontal) { reports.push_back(horizontal); });
        pad.setMagnifyHandler([&](double delta) { magnified += delta; });
        QWheelEvent event(QPointF(5, 5), QPointF(5, 5), c.pixels, c.angle, Qt::NoButton, c.modifiers,
                          Qt::NoScrollPhase, false);
        // Delivery is synchronous, so the results can be read on return.
        QApplication::sendEvent(&pad, &event);
        EXPECT_DOUBLE_EQ(pad.xpercent(), c.x) << c.name;
        EXPECT_DOUBLE_EQ(pad.ypercent(), c.y) << c.name;
        EXPECT_EQ(reports, c.reports) << c.name;
        EXPECT_NEAR(magnified, c.magnified, 1e-9) << c.name;
    }
}

TEST(XYControlView, APinchStepsBeamByAFractionOfItsMagnification)
{
    QZXYControlView pad;
    double magnified = 0;
    int changes = 0;
    pad.setMagnifyHandler([&](double delta) { magnified = delta; });
    pad.setChangedHandler([&](bool) { ++changes; });
    QNativeGestureEvent pinch(Qt::ZoomNativeGesture, QPointingDevice::primaryPointingDevice(), 2, QPointF(5, 5),
                              QPointF(5, 5), QPointF(5, 5), 0.2, QPointF());
    QApplication::sendEvent(&pad, &pinch);
    // 0.2 * 0.05 = 0.01, the same factor as a Ctrl+wheel step.
    EXPECT_NEAR(magnified, 0.01, 1e-12);
    EXPECT_EQ(changes, 0);

    // It paints its background and nothing else.
    pad.resize(40, 40);
    // A marker painted over the middle would make the centre differ from the point near the
    // corner.
    const QImage picture = pad.grab().toImage();
    EXPECT_EQ(picture.pixelColor(20, 20), picture.pixelColor(2, 2));
}

} // namespace
} // namespace tessaline::test
