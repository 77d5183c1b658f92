#pragma once

#include <QString>

class QKeyEvent;

namespace tessaline {

// The characters a key gives the command line and the live keys: the typed
// text, Return and Enter as a carriage return, Backspace and Delete as
// DEL, Escape as ESC, and the arrow, function and page keys as the private
// character codes the console's key settings store (left arrow 0xF702, F1
// 0xF704 and on). Empty for a key that types nothing.
QString commandCharactersForKeyEvent(const QKeyEvent &event);

} // namespace tessaline
