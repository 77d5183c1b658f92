#pragma once

#include <QObject>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSizeF>

#include <functional>

class QWidget;

namespace tessaline {

// Keeps a secondary window of a show where the show last had it. The show
// stores the origin of a window's area (and maybe its size) as the show file does:
// origin at the bottom left of the main screen, y upwards, -111 for not
// stored. The stored frame is applied when this is made, moved onto a screen
// (the one it overlaps most, else the main one) so that it never opens out of
// reach; from the first time the window has been shown, each move or resize
// that changes the stored values is stored back and reported (the show is
// then changed). Installed on the window it keeps; goes with it.
// Main thread.
class QZStoredWindowFrame : public QObject
{
public:
    struct Storage
    {
        std::function<QPointF()> location;
        std::function<void(QPointF)> setLocation;
        // Both empty for a window whose size is not kept.
        std::function<QSizeF()> size;
        std::function<void(QSizeF)> setSize;
    };

    QZStoredWindowFrame(QWidget &window, Storage storage, std::function<void()> changed);

    // A stored frame as an on-screen rectangle (top-left origin), on a screen.
    // A size no larger than the main screen's room for windows.
    static QSize sizeOnScreen(QSize size);
    static QRect onScreenFrame(QPointF location, QSizeF size);
    // An on-screen frame's origin as stored.
    static QPointF storedLocation(const QRect &frame);
    // The main screen's visible area (without panels) as stored frames count:
    // the source of the frames that the show file mirrors against its height.
    static QRectF mainScreenVisibleFrame();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void restore();
    void record();

    QWidget &m_window;
    Storage m_storage;
    std::function<void()> m_changed;
    // Where the window opened, until it first moves away from there.
    QRect m_opened;
    bool m_awake = false;
};

} // namespace tessaline
