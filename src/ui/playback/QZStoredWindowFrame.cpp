#include "ui/playback/QZStoredWindowFrame.h"

#include "document/MainScreenFrames.h"
#include "document/QZCueDocWindowAttributes.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <cmath>

namespace tessaline {

namespace {
// The bottom edge of the main screen, from which stored y counts upwards.
int mainScreenBottom()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().y() + screen->geometry().height() : 0;
}

bool stored(double coordinate)
{
    return coordinate != QZCueDocWindowAttributes::kUnset;
}
} // namespace

QZStoredWindowFrame::QZStoredWindowFrame(QWidget &window, Storage storage, std::function<void()> changed)
    : QObject(&window), m_window(window), m_storage(std::move(storage)), m_changed(std::move(changed))
{
    restore();
    m_window.installEventFilter(this);
}

QRect QZStoredWindowFrame::onScreenFrame(QPointF location, QSizeF size)
{
    const int top = mainScreenBottom() - int(std::lround(location.y() + size.height()));
    QRect frame(int(std::lround(location.x())), top, int(std::lround(size.width())),
                int(std::lround(size.height())));
    // The screen it overlaps most keeps it, else the main screen takes it.
    const QScreen *best = QGuiApplication::primaryScreen();
    qint64 bestArea = 0;
    for (const QScreen *screen : QGuiApplication::screens()) {
        const QRect overlap = screen->availableGeometry().intersected(frame);
        const qint64 area = qint64(overlap.width()) * overlap.height();
        if (!overlap.isEmpty() && area > bestArea) {
            best = screen;
            bestArea = area;
        }
    }
    if (!best)
        return frame;
    return fitFrameToScreen(QRectF(frame), QRectF(best->availableGeometry())).toRect();
}

QSize QZStoredWindowFrame::sizeOnScreen(QSize size)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? size.boundedTo(screen->availableGeometry().size()) : size;
}

QPointF QZStoredWindowFrame::storedLocation(const QRect &frame)
{
    return QPointF(frame.x(), mainScreenBottom() - (frame.y() + frame.height()));
}

QRectF QZStoredWindowFrame::mainScreenVisibleFrame()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return QRectF();
    const QRect visible = screen->availableGeometry();
    return QRectF(storedLocation(visible), QSizeF(visible.size()));
}

void QZStoredWindowFrame::restore()
{
    const QPointF location = m_storage.location();
    QSizeF size = m_window.size();
    if (m_storage.size && stored(m_storage.size().width()) && m_storage.size().width() > 0
        && m_storage.size().height() > 0)
        size = m_storage.size();
    // The size the window can really take, so that it fits where it is put.
    size = size.expandedTo(QSizeF(m_window.minimumSizeHint()));
    if (!stored(location.x())) {
        // Placed by the window manager on the main screen: never larger than it.
        m_window.resize(sizeOnScreen(size.toSize()));
        return;
    }
    m_window.setGeometry(onScreenFrame(location, size));
}

void QZStoredWindowFrame::record()
{
    // The window's own area, as it is restored (the frame around it is the
    // window manager's).
    const QRect frame = m_window.geometry();
    bool changed = false;
    const QPointF location = storedLocation(frame);
    if (m_storage.location() != location) {
        m_storage.setLocation(location);
        changed = true;
    }
    if (m_storage.setSize) {
        const QSizeF size(m_window.size());
        if (m_storage.size() != size) {
            m_storage.setSize(size);
            changed = true;
        }
    }
    if (changed && m_changed)
        m_changed();
}

bool QZStoredWindowFrame::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == &m_window) {
        switch (event->type()) {
        case QEvent::Show:
            // The placement that comes with opening is not a move by the user.
            if (!m_awake)
                QTimer::singleShot(0, this, [this] {
                    m_opened = m_window.geometry();
                    m_awake = true;
                });
            break;
        case QEvent::Move:
        case QEvent::Resize:
            if (m_awake && m_window.isVisible() && m_window.geometry() != m_opened) {
                m_opened = QRect();
                record();
            }
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace tessaline
