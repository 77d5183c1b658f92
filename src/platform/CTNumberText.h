#pragma once

#include <QString>
#include <QStringView>
#include <QVariant>

#include <cstdarg>

// Locale-free number texts: the leading-number readers every text parser uses,
// and the C formats ("%i", "%li", "%f") every writer uses. Neither follows the
// user's locale, so a German desktop never turns "0.5" into "0,5".
// Pure functions, safe from any thread.
namespace tessaline {

// Leading-number readers: leading white space skipped, an optional sign, then
// the longest leading number; 0 when there is none. Integers saturate at the
// limits of their type instead of wrapping.
int intValue(QStringView text);
qint64 integerValue(QStringView text);
float floatValue(QStringView text);
double doubleValue(QStringView text);
// YES for a text whose first significant character (after blanks, a sign and
// leading zeros) is "Y", "y", "T", "t" or a digit 1-9.
bool boolValue(QStringView text);

// printf-style formatting, always with the C conventions ("%f" = six decimals,
// a point as the decimal mark), whatever the process locale.
QString stringWithFormat(const char *format, ...) Q_ATTRIBUTE_FORMAT_PRINTF(1, 2);
QString stringWithFormatV(const char *format, va_list args);
// "%li" and "%f".
QString stringFromInteger(qint64 value);
QString stringFromDouble(double value);

// The text of a value as "%@" writes it: texts as they are, numbers in their
// shortest form ("20000", "0.5"), a bool as "1"/"0"; null for anything else.
QString textOfObject(const QVariant &value);

// Toward zero, saturating at the 64-bit limits; NaN gives 0.
qint64 truncateToInt64(double value);

// Halves away from zero, in double (2.5 gives 3, -2.5 gives -3); NaN gives 0
// and values beyond the 64-bit range saturate.
qint64 roundHalfAway(double value);

} // namespace tessaline
