#pragma once

#include "platform/CTAttributedString.h"

class QTextCursor;
class QTextDocument;

namespace tessaline {

// The show's rich text in a Qt text document and back: font family, size,
// bold, italic, underline and colour per run; the system text colour is kept
// apart from an explicit colour so that it follows the appearance.
void fillTextDocument(QTextDocument &document, const CTAttributedString &text);
CTAttributedString attributedStringFromTextDocument(const QTextDocument &document);
// Colours the cursor's selection with the attributes' foreground (a given
// colour, or the system's text colour); other attributes stay.
void mergeForegroundIntoSelection(QTextCursor &cursor, const CTTextAttributes &attributes);

} // namespace tessaline
