#pragma once

#include <QColor>
#include <QWidget>

#include <functional>

class QNativeGestureEvent;

namespace tessaline {

// The XY pad of the channel controls: two values, horizontal and vertical,
// 0 to 100 percent, moved by two-axis scrolling (a touchpad's two fingers, a
// mouse wheel, Shift+wheel for the horizontal axis), and a pinch (or
// Ctrl+wheel) that steps beam or iris. It knows no channels: each change is
// reported, horizontal before vertical, and the owner writes the values
// back when its selection changes. Main thread.
class QZXYControlView : public QWidget
{
    Q_OBJECT
public:
    // Factor of the fine setting.
    static constexpr double kMagnifyFactor = 0.05;

    explicit QZXYControlView(QWidget *parent = nullptr);

    double xpercent() const { return m_xpercent; }
    void setXpercent(double value) { m_xpercent = value; update(); }
    double ypercent() const { return m_ypercent; }
    void setYpercent(double value) { m_ypercent = value; update(); }
    double deltaMultiplier() const { return m_deltaMultiplier; }
    void setDeltaMultiplier(double multiplier) { m_deltaMultiplier = multiplier; }
    QColor colorForDisplayBackground() const { return m_bkgndcolor; }

    // The owner's calls: an axis moved (true: horizontal), a pinch's delta in percent.
    void setChangedHandler(std::function<void(bool horizontal)> handler) { m_changed = std::move(handler); }
    void setMagnifyHandler(std::function<void(double delta)> handler) { m_magnify = std::move(handler); }
    // Natural scrolling: the horizontal delta is kept and the vertical one
    // turned around (the application's setting unless set here).
    void setReverseScrollSource(std::function<bool()> source) { m_reverse = std::move(source); }

    // One scroll of the deltas as a touchpad reports them: deltaX positive
    // leftwards, deltaY positive upwards.
    void scrollByDeltas(double deltaX, double deltaY);
    void magnifyBy(double magnification);

    QSize sizeHint() const override { return {160, 160}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool event(QEvent *event) override;

private:
    bool reverseScroll() const;
    static double clampPercent(double value);

    QColor m_bkgndcolor;
    double m_xpercent = 0;
    double m_ypercent = 0;
    double m_deltaMultiplier = 1.0;
    std::function<void(bool)> m_changed;
    std::function<void(double)> m_magnify;
    std::function<bool()> m_reverse;
};

} // namespace tessaline
