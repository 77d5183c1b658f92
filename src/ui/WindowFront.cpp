#include "ui/WindowFront.h"

#include "ui/playback/QZStoredWindowFrame.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace tessaline {

namespace {

// How far a new window's centre lies from its opener's: the opener's title
// and the top of its controls stay in sight.
constexpr int kOffsetFromOpener = 48;

} // namespace

void bringWindowToFront(QWidget &window)
{
    if (window.isMinimized())
        window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    window.QWidget::show();
    window.raise();
    window.activateWindow();
}

void placeNewWindow(QWidget &window, const QWidget *openedFrom)
{
    if (!openedFrom || openedFrom == &window || !openedFrom->isVisible())
        openedFrom = QApplication::activeWindow();
    if (openedFrom == &window || (openedFrom && !openedFrom->isVisible()))
        openedFrom = nullptr;
    const QScreen *screen = openedFrom ? openedFrom->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect room = screen->availableGeometry();
    const QMargins margins = QZStoredWindowFrame::windowManagerMargins(window);
    // Never larger than the screen's room, frame included.
    window.resize(window.size().boundedTo(room.size().shrunkBy(margins)));
    QRect drawn(QPoint(), window.size().grownBy(margins));
    drawn.moveCenter(openedFrom ? openedFrom->frameGeometry().center() + QPoint(kOffsetFromOpener, kOffsetFromOpener)
                                : room.center());
    drawn.moveLeft(std::clamp(drawn.left(), room.left(), std::max(room.left(), room.right() + 1 - drawn.width())));
    drawn.moveTop(std::clamp(drawn.top(), room.top(), std::max(room.top(), room.bottom() + 1 - drawn.height())));
    // A window's position is its frame's corner.
    window.move(drawn.topLeft());
}

} // namespace tessaline
