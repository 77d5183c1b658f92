/*
 * Watches a widget's events and, from Qt 6.5, the application's colour scheme signal. Both lead to
 * tell, which asks for the current appearance and calls the handler only when the answer differs
 * from the last one.
 */
#include "ui/AppearanceFollower.h"

#include "foundation/CTAppearance.h"

#include <QEvent>
#include <QGuiApplication>
#include <QStyleHints>
#include <QWidget>

namespace tessaline {

void AppearanceFollower::follow(QWidget &widget, Handler handler)
{
    new AppearanceFollower(widget, std::move(handler)); // owned by the widget
}

AppearanceFollower::AppearanceFollower(QWidget &widget, Handler handler)
    : QObject(&widget)
    , m_widget(widget)
    , m_handler(std::move(handler))
{
    widget.installEventFilter(this);
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    connect(QGuiApplication::styleHints(), &QStyleHints::colorSchemeChanged, this, [this] { tell(); });
#endif
    // The handler runs here for the first time, before follow returns, so whatever it uses must
    // already be set up.
    tell();
}

bool AppearanceFollower::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == &m_widget) {
        switch (event->type()) {
        case QEvent::PaletteChange:
        case QEvent::ApplicationPaletteChange:
        case QEvent::ThemeChange:
        case QEvent::StyleChange:
            tell();
            break;
        default:
            break;
        }
    }
    // The event is only observed; the widget still handles it itself.
    return QObject::eventFilter(watched, event);
}

void AppearanceFollower::tell()
{
    // A palette change comes as several events: the table redraws once per real switch.
    const bool dark = CTAppearance::appearanceIsDarkFor(&m_widget);
    // m_told lets the first call through even on a light desktop, where dark already equals the
    // initial m_dark.
    if (m_told && dark == m_dark)
        return;
    m_told = true;
    // Stored before the handler runs: if the handler changes the palette, the nested call finds
    // nothing new and stops.
    m_dark = dark;
    m_handler(dark);
}

} // namespace tessaline
