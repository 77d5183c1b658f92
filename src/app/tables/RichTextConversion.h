#pragma once

#include "platform/CTAttributedString.h"

class QTextDocument;

namespace tessaline {

// The show's rich text in a Qt text document and back: font family, size,
// bold, italic, underline and colour per run; the system text colour is kept
// apart from an explicit colour so that it follows the appearance.
void fillTextDocument(QTextDocument &document, const CTAttributedString &text);
CTAttributedString attributedStringFromTextDocument(const QTextDocument &document);

} // namespace tessaline
