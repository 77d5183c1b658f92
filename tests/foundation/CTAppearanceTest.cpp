/*
 * Checks that dark or light is decided from a palette: one passed in, the application's current
 * one, or one that an object carries in its "palette" property.
 */
#include "foundation/CTAppearance.h"

#include <QGuiApplication>
#include <QObject>
#include <QVariant>

#include <gtest/gtest.h>

using namespace tessaline;

namespace {

QPalette paletteWith(QColor window, QColor text)
{
    QPalette palette;
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    return palette;
}

TEST(CTAppearance, FollowsTheApplicationPaletteAsItChanges)
{
    // The palette belongs to the whole application, so it is saved here and put back at the end
    // for other tests.
    const QPalette original = QGuiApplication::palette();
    const QPalette dark = paletteWith(QColor(30, 30, 30), QColor(230, 230, 230));
    const QPalette light = paletteWith(QColor(240, 240, 240), QColor(10, 10, 10));
    EXPECT_TRUE(CTAppearance::appearanceIsDark(dark));
    EXPECT_FALSE(CTAppearance::appearanceIsDark(light));

    QGuiApplication::setPalette(dark);
    EXPECT_TRUE(CTAppearance::currentAppearanceIsDark());
    // Without an object the application palette decides.
    EXPECT_TRUE(CTAppearance::appearanceIsDarkFor(nullptr));
    QGuiApplication::setPalette(light);
    EXPECT_FALSE(CTAppearance::currentAppearanceIsDark());

    // An object with a palette of its own (as a widget has) answers by it.
    QObject view;
    EXPECT_FALSE(CTAppearance::appearanceIsDarkFor(&view));
    view.setProperty("palette", QVariant::fromValue(dark));
    EXPECT_TRUE(CTAppearance::appearanceIsDarkFor(&view));
    // A property of another type is passed over, and the light application palette answers again.
    view.setProperty("palette", QStringLiteral("not a palette"));
    EXPECT_FALSE(CTAppearance::appearanceIsDarkFor(&view));

    QGuiApplication::setPalette(original);
}

} // namespace
