#pragma once

#include <QChar>
#include <QString>
#include <QStringList>

// Conversions between texts and numbers that every subsystem shares: level
// texts as operators type them ("FL", "H80", "D128", "128/1"), percents to and
// from 8- and 16-bit DMX values, DMX address texts with a universe separator
// and dimmer doubling, display texts, CSV fields, cutting and cleaning of
// texts, URL and XML escaping.
// Stateless; any thread. The preferences "universeSeparator",
// "doubling_offset" and "show_universe_dot_one" are read at every call.
// A null QString stands for "no text" (nil) where that differs from empty.
namespace tessaline {

inline constexpr char UniverseSeparatorKey[] = "universeSeparator";
inline constexpr char DoublingOffsetKey[] = "doubling_offset";
inline constexpr char ShowUniverseDotOneKey[] = "show_universe_dot_one";
inline constexpr qint32 DefaultDoublingOffset = 20000;
inline constexpr char FullLevelText[] = "FL";

// --- Cutting, searching and replacing -------------------------------------
// Null when the separator is absent (an empty separator is never found).
QString substringBefore(const QString &text, const QString &separator);
QString substringAfter(const QString &text, const QString &separator);
QStringList splitString(const QString &text, const QString &separator);
// The input itself when the find text is absent or empty.
QString replaceFirstOccurrence(const QString &text, const QString &find, const QString &replacement);
// One pass from left to right, resuming after each insertion, so it ends
// even when the replacement contains the find text.
QString replaceAllOccurrences(const QString &text, const QString &find, const QString &replacement);
// Appends one field (quoted when it holds the delimiter, inner quotes doubled).
void appendCSVField(const QString &field, QString &text, const QString &delimiter, bool delimiterFirst);
bool stringIsEmpty(const QString &text); // false for null, as a message to nil
bool stringContains(const QString &text, const QString &part);

// --- Characters and cleaning ----------------------------------------------
bool isLineEndCharacter(QChar c);
bool isNumericCharacter(QChar c);
bool hasNonNumericCharacter(const QString &text);
QString removeTabsAndSpaces(const QString &text);
QString trimLeadingBlanks(const QString &text);
QString removeBlanksOutsideDelimiters(const QString &text, char delimiter);
QString removeLineBreaks(const QString &text);
QStringList nonEmptyLines(const QString &text);
QString removeControlCharacters(const QString &text);
QString appendWithoutControlCharacters(const QString &text, const QString &prefix);

// --- Addresses ------------------------------------------------------------
qint32 dmxAddressFromAddressLevelString(const QString &text);
qint32 dmxAddressFromString(const QString &text);
qint32 dmxAddressWithDimmerDoubling(const QString &text);
float floatFromLetterSuffixedNumber(const QString &text);
QString universeSeparator();

// --- Levels ----------------------------------------------------------------
float levelFromAddressLevelString(const QString &text);
// 0-100, or NaN for a lone "H" (a hexadecimal level without digits).
double percentFromLevelString(const QString &text);
// A level a person typed: as percentFromLevelString, blanks trimmed and
// "FL" in either case.
double percentFromTypedLevel(const QString &text);
int hexDigitValue(QChar c);
int hexPairValue(QChar high, QChar low);
QString percentToLevelText(float percent);
QString levelMenuTitle(float percent);
float dmxByteToPercent(qint64 value);
float dmxLevelToPercent(qint32 value);
double dmxValueToPercent(qint32 value);
float dmxPairToPercent(int coarse, int fine);
// Each value written as two digits of its low byte.
QString hexStringFromFourBytes(int a, int b, int c, int d);
QString hexStringFromUInt32(quint32 value);
QString hexLevelStringFromPercent(float percent);
// The same text appended (a big show's files write it for every level).
void appendHexLevel(QString &text, float percent);
// "H" and the two digits of a 0-255 step, as appendHexLevel writes a level of that step.
void appendHexStep(QByteArray &text, int step);
// Not clipped: 101 % gives 258.
qint64 percentToDmxValue(float percent);
// Saturating: below 0 % (or NaN) gives 0, above 100 % the full value, never
// a wrapped low value.
quint8 percentToDmxByte(double percent);
quint16 percentToDmx16Bit(double percent);
float coarsePercentOfFullResLevel(float percent);
float finePercentOfFullResLevel(float percent);

// --- Escaping --------------------------------------------------------------
QString urlEncodeAlphanumeric(const QString &text);
// Null when the text holds a malformed escape or the bytes are not UTF-8.
QString urlDecode(const QString &text);
QString formUrlDecode(const QString &text);
QString xmlEscapedString(const QString &text);

// --- Platform string additions ---------------------------------------------
QString stringValue(const QString &text);
bool isEmptyString(const QString &text);    // false for null
bool isNotEmptyString(const QString &text); // false for null

} // namespace tessaline
