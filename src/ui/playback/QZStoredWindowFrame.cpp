#include "ui/playback/QZStoredWindowFrame.h"

#include "document/MainScreenFrames.h"
#include "document/QZCueDocWindowAttributes.h"
#include "ui/WindowFront.h"

#include <QEvent>
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cmath>

namespace tessaline {

namespace {
// The bottom edge of the main screen, from which stored y counts upwards.
int mainScreenBottom()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().y() + screen->geometry().height() : 0;
}

// How long the window manager may take to answer a move back into reach.
constexpr int kSettleMs = 1000;

bool stored(double coordinate)
{
    return coordinate != QZCueDocWindowAttributes::kUnset;
}
} // namespace

QZStoredWindowFrame::QZStoredWindowFrame(QWidget &window, Storage storage, std::function<void()> changed,
                                         const QWidget *openedFrom)
    : QObject(&window), m_window(window), m_storage(std::move(storage)), m_changed(std::move(changed))
{
    setObjectName(QLatin1String(kObjectName));
    restore(openedFrom);
    m_window.installEventFilter(this);
}

QRect QZStoredWindowFrame::onScreenFrame(QPointF location, QSizeF size, const QMargins &margins)
{
    const int top = mainScreenBottom() - int(std::lround(location.y() + size.height()));
    const QRect frame(int(std::lround(location.x())), top, int(std::lround(size.width())),
                      int(std::lround(size.height())));
    return fittedFrame(frame, margins);
}

QRect QZStoredWindowFrame::fittedFrame(const QRect &frame, const QMargins &margins)
{
    // The whole window as drawn: the area and the frame around it.
    const QRect drawn = frame.marginsAdded(margins);
    // The screen it overlaps most keeps it, else the main screen takes it.
    const QScreen *best = QGuiApplication::primaryScreen();
    qint64 bestArea = 0;
    for (const QScreen *screen : QGuiApplication::screens()) {
        const QRect overlap = screen->availableGeometry().intersected(drawn);
        const qint64 area = qint64(overlap.width()) * overlap.height();
        if (!overlap.isEmpty() && area > bestArea) {
            best = screen;
            bestArea = area;
        }
    }
    if (!best)
        return frame;
    return fitFrameToScreen(QRectF(drawn), QRectF(best->availableGeometry())).toRect().marginsRemoved(margins);
}

QMargins QZStoredWindowFrame::windowManagerMargins(const QWidget &window)
{
    const auto margins = [](const QWidget &w) {
        const QRect outer = w.frameGeometry();
        const QRect inner = w.geometry();
        return QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                        outer.bottom() - inner.bottom());
    };
    if (window.isVisible() && !margins(window).isNull())
        return margins(window);
    // Not drawn yet: as the window manager draws the program's other windows.
    for (const QWidget *other : QApplication::topLevelWidgets())
        if (other != &window && other->isVisible() && !margins(*other).isNull())
            return margins(*other);
    return QMargins();
}

QSize QZStoredWindowFrame::sizeOnScreen(QSize size, const QMargins &margins)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? size.boundedTo(screen->availableGeometry().size().shrunkBy(margins)) : size;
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

void QZStoredWindowFrame::restore(const QWidget *openedFrom)
{
    const QMargins margins = windowManagerMargins(m_window);
    const QPointF location = m_storage.location();
    QSizeF size = m_window.size();
    if (m_storage.size && stored(m_storage.size().width()) && m_storage.size().width() > 0
        && m_storage.size().height() > 0)
        size = m_storage.size();
    // The size the window can really take, so that it fits where it is put.
    size = size.expandedTo(QSizeF(m_window.minimumSizeHint()));
    if (!stored(location.x())) {
        // Never kept: beside the window it was opened from, never larger
        // than the screen. Left to the window manager it may land in the
        // corner over the show window's menus and controls (with no free
        // room, that is where it puts it).
        m_window.resize(sizeOnScreen(size.toSize(), margins));
        placeNewWindow(m_window, openedFrom);
        return;
    }
    m_opened = onScreenFrame(location, size, margins);
    m_window.setGeometry(m_opened);
}

bool QZStoredWindowFrame::fitOnScreen()
{
    const QRect now = m_window.geometry();
    const QMargins margins = windowManagerMargins(m_window);
    const QRect fitted = fittedFrame(now, margins);
    if (fitted == now)
        return false;
    // Keeping the window in reach is not a change the operator made: where
    // it was asked to go (no smaller than it can be) is where it opened.
    m_refitted = QRect(fitted.topLeft(), fitted.size().expandedTo(m_window.minimumSize()).boundedTo(m_window.maximumSize()));
    // Placed by its frame's corner, as the window manager places a window it
    // has framed.
    m_window.resize(fitted.size());
    m_window.move(fitted.topLeft() - QPoint(margins.left(), margins.top()));
    return true;
}

void QZStoredWindowFrame::wake()
{
    if (m_awake)
        return;
    m_opened = m_window.geometry();
    m_awake = true;
}

void QZStoredWindowFrame::storeAsItCloses()
{
    record(false);
}

void QZStoredWindowFrame::record(bool tell)
{
    if (!m_storage.setLocation)
        return;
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
    if (changed && tell && m_changed)
        m_changed();
}

bool QZStoredWindowFrame::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == &m_window) {
        switch (event->type()) {
        case QEvent::Show:
            if (QWindow *handle = m_window.windowHandle(); handle && !m_framed)
                handle->installEventFilter(this);
            break;
        case QEvent::Move:
        case QEvent::Resize:
            if (!m_awake) {
                // Until it is drawn, the window manager places and frames the
                // window; then it answers the move back into reach. Once it
                // is where it was put (its move and resize both arrived), the
                // window is where it opened.
                if (m_framed && !m_refitted.isNull() && m_window.geometry() == m_refitted)
                    QTimer::singleShot(0, this, [this] { wake(); });
                break;
            }
            if (m_window.isVisible() && m_window.geometry() != m_opened && m_window.geometry() != m_refitted) {
                m_opened = m_refitted = QRect();
                record(true);
            }
            break;
        default:
            break;
        }
    } else if (event->type() == QEvent::Expose && !m_framed && m_window.windowHandle() == watched) {
        // Drawn for the first time: the window manager has framed and placed
        // it, and the whole window, title bar too, goes on the screen. The
        // placement that comes with opening is not a move by the operator.
        m_framed = true;
        watched->removeEventFilter(this);
        // A window manager that puts the window elsewhere than asked still
        // answers within the settling time.
        QTimer::singleShot(fitOnScreen() ? kSettleMs : 0, this, [this] { wake(); });
    }
    return QObject::eventFilter(watched, event);
}

} // namespace tessaline
