#pragma once

#include <QMargins>
#include <QObject>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSizeF>

#include <functional>

class QWidget;

namespace tessaline {

// Keeps a window of a show where the show last had it. The show stores the
// origin of a window's area (and maybe its size) as the show file does:
// origin at the bottom left of the main screen, y upwards, -111 for not
// stored. The stored frame is applied when this is made, moved onto a screen
// (the one it overlaps most, else the main one) with the window manager's
// frame, so that it never opens out of reach; when the window is first
// drawn, with the frame the window manager really draws, the whole window
// is fitted onto the screen once more. From then on (the window manager's
// placement and its answer to the refit are part of opening), each move or
// resize by the operator that changes
// the stored values is stored back and reported (the show is then changed);
// opening a window and keeping it in reach change nothing. Without setters
// (the show window, whose frame is read when the show is saved) it only
// places. Installed on the window it keeps; goes with it.
// Main thread.
class QZStoredWindowFrame : public QObject
{
public:
    // Its name among the window's children.
    static constexpr const char *kObjectName = "storedWindowFrame";

    struct Storage
    {
        std::function<QPointF()> location;
        std::function<void(QPointF)> setLocation;
        // Both empty for a window whose size is not kept.
        std::function<QSizeF()> size;
        std::function<void(QSizeF)> setSize;
    };

    // openedFrom: the window a never-stored window opens beside.
    QZStoredWindowFrame(QWidget &window, Storage storage, std::function<void()> changed,
                        const QWidget *openedFrom = nullptr);

    // Frames on screen are the windows' own areas; margins are the frame
    // the window manager draws around them, which is kept on the screen too.
    // A size no larger than the main screen's room for windows.
    static QSize sizeOnScreen(QSize size, const QMargins &margins = QMargins());
    // A stored frame as an on-screen area, the whole drawn window on a screen.
    static QRect onScreenFrame(QPointF location, QSizeF size, const QMargins &margins = QMargins());
    // An area moved (and shrunk if need be) onto the screen it shows on most.
    static QRect fittedFrame(const QRect &frame, const QMargins &margins);
    // An on-screen area's origin as stored.
    static QPointF storedLocation(const QRect &frame);
    // The main screen's visible area (without panels) as stored frames count:
    // the source of the frames that the show file mirrors against its height.
    static QRectF mainScreenVisibleFrame();
    // The frame the window manager draws around the window; before it is
    // drawn, the one it draws around the program's other windows.
    static QMargins windowManagerMargins(const QWidget &window);

    // A window that keeps its frame as it closes (moved or not) stores it
    // here, without calling that a change of the show.
    void storeAsItCloses();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void restore(const QWidget *openedFrom);
    // Puts the whole drawn window on a screen; false when it already was.
    bool fitOnScreen();
    // From now on moves and resizes are the operator's.
    void wake();
    // Stores the frame; tell: report it as the operator's change.
    void record(bool tell);

    QWidget &m_window;
    Storage m_storage;
    std::function<void()> m_changed;
    // Where the window was put (opening it, keeping it on the screen), until
    // it first moves away from there.
    QRect m_opened;
    bool m_awake = false;     // placed, framed and fitted: moves are recorded
    bool m_framed = false;    // drawn once, with the window manager's frame
    QRect m_refitted;         // where it was then put back on the screen
};

} // namespace tessaline
