/*
 * Records which watched windows an X server reports as fully obscured, and uses that to tell
 * whether a widget can be seen. watch() asks for the reports and installs this object once as a
 * native event filter; the filter keeps m_covered up to date, and isCovered() reads it. Off the
 * xcb platform nothing is watched, so nothing counts as covered.
 */
#include "ui/QZWindowCoverage.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#ifdef TESSALINE_HAS_XCB
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#endif

namespace tessaline {

QZWindowCoverage &QZWindowCoverage::shared()
{
    static QZWindowCoverage coverage;
    return coverage;
}

void QZWindowCoverage::watch(QWindow *window)
{
#ifdef TESSALINE_HAS_XCB
    if (!window || QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return;
    const quintptr id = window->winId();
    if (m_watched.contains(id))
        return;
    if (!m_installed) {
        qGuiApp->installNativeEventFilter(this);
        m_installed = true;
    }
    // Added to the events Qt already asked for, which stay as they are.
    xcb_connection_t *connection = x11->connection();
    // Setting the event mask replaces this client's whole mask, so the current one is read and
    // extended; otherwise Qt would lose its own events. The reply must be released with free().
    const std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, xcb_window_t(id)), nullptr),
        &std::free);
    if (!attributes)
        return;
    const quint32 mask = attributes->your_event_mask | XCB_EVENT_MASK_VISIBILITY_CHANGE;
    xcb_change_window_attributes(connection, xcb_window_t(id), XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection);
    // Recorded last, so a window whose attributes could not be read is tried again on the next
    // call.
    m_watched.insert(id);
#else
    Q_UNUSED(window);
#endif
}

bool QZWindowCoverage::isCovered(const QWindow *window) const
{
    // The empty check also spares a call to winId(), which creates the native window if there is
    // none.
    return window && !m_covered.isEmpty() && m_covered.contains(quintptr(window->winId()));
}

bool QZWindowCoverage::isSeen(const QWidget &widget)
{
    if (!widget.isVisible())
        return false;
    const QWidget *top = widget.window();
    if (top->isMinimized())
        return false;
    // Not the visible region: working it out walks every sibling widget; a
    // hidden tab or pane already makes the widget invisible.
    const QWindow *handle = top->windowHandle();
    return handle && handle->isExposed() && !shared().isCovered(handle);
}

bool QZWindowCoverage::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result)
{
    Q_UNUSED(result);
#ifdef TESSALINE_HAS_XCB
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    // The top bit only marks events sent by another client: 0x8f and 0x0f both give 15, the
    // visibility event.
    if ((event->response_type & 0x7f) != XCB_VISIBILITY_NOTIFY)
        return false;
    const auto *visibility = static_cast<const xcb_visibility_notify_event_t *>(message);
    if (!m_watched.contains(visibility->window))
        return false;
    // A partly obscured window counts as uncovered.
    if (visibility->state == XCB_VISIBILITY_FULLY_OBSCURED)
        m_covered.insert(visibility->window);
    else
        m_covered.remove(visibility->window);
#else
    Q_UNUSED(eventType);
    Q_UNUSED(message);
#endif
    // False lets Qt go on handling the event.
    return false;
}

} // namespace tessaline
