#pragma once

#include <QPalette>

class QObject;

namespace tessaline {

// Whether the user interface is drawn dark. Qt 6.4 offers no colour-scheme
// hint, so the answer comes from the palette: dark when the window background
// is darker than the text on it. Nothing is cached, so every call after a
// palette change (the desktop's or the program's) sees the new palette.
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
