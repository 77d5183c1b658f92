#pragma once

class QLineEdit;
class QString;

namespace tessaline {

// Shows a text in a field that a refresh fills again and again: the field is
// set only when its text differs. Setting the same text again repaints the
// field and takes its cursor and selection away (a refresh comes ten times a
// second while a fader moves).
void setTextIfChanged(QLineEdit &field, const QString &text);

} // namespace tessaline
