/*
 * Small text helpers that work on their arguments alone, apart from the time stamp, which reads
 * the system clock and time zone.
 */
#include "foundation/CTStringUtilities.h"

#include "foundation/CTTextConversions.h"
#include "platform/CTNumberText.h"

#include <QDateTime>

namespace tessaline {

qint64 CTStringUtilities::indexOfStringInStringArray(const QString &text, const QStringList &array)
{
    // Qt compares a null string equal to an empty one, so without this check null would match an
    // empty entry.
    if (text.isNull())
        return NotFound;
    const qsizetype at = array.indexOf(text);
    return at < 0 ? NotFound : qint64(at);
}

QString CTStringUtilities::titleForSubindexKey(qint64 subindex, const QString &key)
{
    if (!key.isNull())
        return key;
    return stringWithFormat("(%lli)", static_cast<long long>(subindex));
}

qint64 CTStringUtilities::subIndexForString(const QString &text)
{
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    if (dot >= 0) {
        const qint64 n = integerValue(QStringView(text).mid(dot + 1));
        if (n == 3)
            return 502;
        if (n == 5)
            return 504;
        return n;
    }
    if (text.isEmpty())
        return 0;
    const char16_t last = text.back().unicode();
    if (last >= u'A' && last <= u'Z')
        return last - u'A' + 1;
    if (last >= u'a' && last <= u'z')
        return last - u'a' + 1;
    return 0;
}

int CTStringUtilities::eolTypeFromString(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!isLineEndCharacter(text[i]))
            continue;
        // The first line break decides by what follows it directly.
        if (i + 1 >= text.size() || isLineEndCharacter(text[i + 1]))
            return EolNone;
        // Reached only when an ordinary character follows the break: "a\nb" gives EolLF, while
        // "a\r\nb", "a\n\nb" and a break at the very end give EolNone.
        return text[i].unicode() == u'\n' ? EolLF : EolCR;
    }
    return EolNone;
}

QString CTStringUtilities::timestamp()
{
    const QDateTime now = QDateTime::currentDateTime();
    const int offset = now.offsetFromUtc();
    // The sign is dropped first so that division and remainder work on a positive value: -12600
    // seconds become 210 minutes, printed as "-0330".
    const int minutes = (offset < 0 ? -offset : offset) / 60;
    return now.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss"))
        + QString::asprintf("%c%02d%02d", offset < 0 ? '-' : '+', minutes / 60, minutes % 60);
}

} // namespace tessaline
