#pragma once

#include <QPalette>

class QObject;

namespace tessaline {

// Whether the user interface is drawn dark, as the desktop's colour scheme
// says: Qt's colour-scheme hint where the Qt in use has one and the desktop
// answers it; otherwise the palette (which the desktop's theme sets), dark
// when the window background is darker than the text on it. Nothing is
// cached, so every call after a switch of the desktop's scheme or a palette
// change sees the new state.
// Static only; main thread (it reads the application palette).
class CTAppearance
{
public:
    CTAppearance() = delete;

    static bool appearanceIsDark(const QPalette &palette);
    // The application palette.
    static bool currentAppearanceIsDark();
    // The object's own palette when it has one (a widget), else the application's.
    static bool appearanceIsDarkFor(const QObject *object);
};

} // namespace tessaline
