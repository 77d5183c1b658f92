/*
 * Decides whether to draw dark by asking the desktop's colour scheme first and comparing palette
 * lightness only when no scheme is reported. Nothing is stored between calls.
 */
#include "foundation/CTAppearance.h"

#include <QGuiApplication>
#include <QObject>
#include <QStyleHints>
#include <QVariant>

#include <optional>

namespace tessaline {

bool CTAppearance::appearanceIsDark(const QPalette &palette)
{
    const QColor background = palette.color(QPalette::Active, QPalette::Window);
    const QColor text = palette.color(QPalette::Active, QPalette::WindowText);
    // Equal lightness counts as light, since the comparison is strict.
    return background.lightnessF() < text.lightnessF();
}

namespace {

// The desktop's colour scheme where Qt reports it, else none.
std::optional<bool> colorSchemeIsDark()
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    if (const QStyleHints *hints = QGuiApplication::styleHints()) {
        switch (hints->colorScheme()) {
        case Qt::ColorScheme::Dark: return true;
        case Qt::ColorScheme::Light: return false;
        default: break;
        }
    }
#endif
    // Reached when the scheme is unknown, there are no style hints, or Qt is older than 6.5;
    // callers then turn to a palette.
    return std::nullopt;
}

} // namespace

bool CTAppearance::currentAppearanceIsDark()
{
    if (const auto scheme = colorSchemeIsDark())
        return *scheme;
    return appearanceIsDark(QGuiApplication::palette());
}

bool CTAppearance::appearanceIsDarkFor(const QObject *object)
{
    // A reported scheme wins even over an object with a palette of its own.
    if (const auto scheme = colorSchemeIsDark())
        return *scheme;
    if (object != nullptr) {
        // Widgets publish their effective palette as a property; the engine links no widgets.
        const QVariant palette = object->property("palette");
        // The exact type is required too, so a property merely convertible to a palette is passed
        // over.
        if (palette.canConvert<QPalette>() && palette.metaType() == QMetaType::fromType<QPalette>())
            return appearanceIsDark(palette.value<QPalette>());
    }
    return currentAppearanceIsDark();
}

} // namespace tessaline
