/*
 * Appends one field to a line of delimited text, quoting it only when needed: with a comma as
 * delimiter, a"b becomes "a""b" and plain text stays as it is.
 */
#include "patch/QZDelimitedField.h"

namespace tessaline {

void appendDelimitedField(QString &text, const QString &field, const QString &delimiter, bool delimiterFirst)
{
    if (delimiterFirst)
        text += delimiter;
    // The isEmpty test matters because every string contains the empty string, which would quote
    // every field.
    const bool quote = (!delimiter.isEmpty() && field.contains(delimiter)) || field.contains(QLatin1Char('"'))
        || field.contains(QLatin1Char('\n')) || field.contains(QLatin1Char('\r'));
    if (!quote) {
        text += field;
        return;
    }
    QString doubled = field;
    doubled.replace(QLatin1String("\""), QLatin1String("\"\""));
    text += QLatin1Char('"') + doubled + QLatin1Char('"');
}

} // namespace tessaline
