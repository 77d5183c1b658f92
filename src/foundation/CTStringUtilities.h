#pragma once

#include <QString>
#include <QStringList>

#include <limits>

// Text helpers used as class operations: array lookup, subindex titles and
// suffixes, line-end detection, time stamps. Stateless; any thread.
namespace tessaline {

// "Not found" for positions and subindices.
inline constexpr qint64 NotFound = std::numeric_limits<qint64>::max();

// Line-end types.
inline constexpr int EolNone = 0; // none found, or mixed (CR LF)
inline constexpr int EolLF = 1;
inline constexpr int EolCR = 2;

class CTStringUtilities
{
public:
    CTStringUtilities() = delete;

    static qint64 indexOfStringInStringArray(const QString &text, const QStringList &array);
    // The key, or "(<subindex>)" when the key is null.
    static QString titleForSubindexKey(qint64 subindex, const QString &key);
    // "x.3" gives 502, "x.5" gives 504, "x.n" gives n; else a final letter gives
    // its position (1-26) and anything else 0.
    static qint64 subIndexForString(const QString &text);
    static int eolTypeFromString(const QString &text);
    // Local time as "yyyy-MM-ddTHH:mm:ss+hhmm".
    static QString timestamp();
};

} // namespace tessaline
