#pragma once

#include <QString>

namespace tessaline::ScrollBarLook {

// Scroll bars with a handle darker than their track. With the desktop's
// default style the long light handle of a view that barely scrolls looks
// like the track, and the short dark rest of the track like a handle at the
// wrong end: the view seems to read backwards.
QString styleSheet();

// Every scroll bar of the program takes that look.
void applyToApplication();

} // namespace tessaline::ScrollBarLook
