/*
 * Runs a redraw at once while the widget is seen, else filters its native window's events and runs
 * it after the next expose.
 */
#include "ui/QZSeenAgain.h"

#include "ui/QZWindowCoverage.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace tessaline {

QZSeenAgain::QZSeenAgain(QWidget &widget, std::function<void()> redraw)
    : QObject(&widget), m_widget(widget), m_redraw(std::move(redraw))
{
}

void QZSeenAgain::redrawWhenSeen()
{
    if (QZWindowCoverage::isSeen(m_widget)) {
        m_redraw();
        return;
    }
    QWindow *handle = m_widget.window()->windowHandle();
    // A window already waited on gets no second filter; a different one replaces it.
    if (handle && handle != m_waitingOn) {
        if (m_waitingOn)
            m_waitingOn->removeEventFilter(this);
        handle->installEventFilter(this);
        m_waitingOn = handle;
    }
}

bool QZSeenAgain::eventFilter(QObject *watched, QEvent *event)
{
    if (m_waitingOn && watched == m_waitingOn && event->type() == QEvent::Expose) {
        // The filter goes before the redraw is queued, so a further expose cannot queue it twice.
        m_waitingOn->removeEventFilter(this);
        m_waitingOn = nullptr;
        // Once the window has taken its new state.
        QMetaObject::invokeMethod(this, [this] { m_redraw(); }, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

} // namespace tessaline
