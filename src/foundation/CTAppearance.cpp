#include "foundation/CTAppearance.h"

#include <QGuiApplication>
#include <QObject>
#include <QVariant>

namespace tessaline {

bool CTAppearance::appearanceIsDark(const QPalette &palette)
{
    const QColor background = palette.color(QPalette::Active, QPalette::Window);
    const QColor text = palette.color(QPalette::Active, QPalette::WindowText);
    return background.lightnessF() < text.lightnessF();
}

bool CTAppearance::currentAppearanceIsDark()
{
    return appearanceIsDark(QGuiApplication::palette());
}

bool CTAppearance::appearanceIsDarkFor(const QObject *object)
{
    if (object != nullptr) {
        // Widgets publish their effective palette as a property; the engine links no widgets.
        const QVariant palette = object->property("palette");
        if (palette.canConvert<QPalette>() && palette.metaType() == QMetaType::fromType<QPalette>())
            return appearanceIsDark(palette.value<QPalette>());
    }
    return currentAppearanceIsDark();
}

} // namespace tessaline
