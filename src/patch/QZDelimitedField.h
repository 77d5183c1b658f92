#pragma once

#include <QString>

namespace tessaline {

// Appends one field of a delimited (CSV or tab) export so that the program's
// own delimited-text reader gives the field back unchanged: a field holding
// the delimiter, a double quote or a line break is written between double
// quotes with its quotes doubled; any other field as it stands.
void appendDelimitedField(QString &text, const QString &field, const QString &delimiter, bool delimiterFirst);

} // namespace tessaline
