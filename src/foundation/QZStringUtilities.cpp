/*
 * Turns the text of channel and address properties into numbers, and addresses and levels back
 * into text. The two property decoders cut the text at its first "@" before any parsing, so a
 * level written behind the address never reaches the number; the address-and-level decoder splits
 * at the same character but keeps both halves. Empty text decodes to zero in the property
 * decoders. Nothing is kept between calls: the universe preference is read anew whenever an
 * address is encoded.
 */
#include "foundation/QZStringUtilities.h"

#include "foundation/CTTextConversions.h"
#include "platform/CTNumberText.h"
#include "platform/CTUserDefaults.h"

namespace tessaline {

namespace {

// The value's text up to its first "@".
QString textBeforeLevel(const QVariant &value)
{
    const QString text = textOfObject(value);
    const qsizetype at = text.indexOf(QLatin1Char('@'));
    return at < 0 ? text : text.left(at);
}

} // namespace

QVariant QZStringUtilities::decodeNumericPropertyForKey(const QVariant &value, const QString &key)
{
    QString t = textBeforeLevel(value);
    if (t.isEmpty())
        return QVariant(0.0f);
    // A lone "#" stays, because removing it would leave nothing for t.front() below.
    if (t.startsWith(QLatin1Char('#')) && t.size() > 1)
        t.remove(0, 1);
    if (key == QLatin1String("dim"))
        return QVariant(int(dmxAddressFromString(t)));
    const qsizetype dot = t.indexOf(QLatin1Char('.'));
    if (key == QLatin1String("chan") && dot >= 0) {
        // The digits behind the dot are read as a whole number, not as decimals: "12.250" gives 12
        // + 250 / 5000 = 12.05.
        const double a = intValue(QStringView(t).left(dot));
        const double b = intValue(QStringView(t).mid(dot + 1));
        return QVariant(a + b / 5000.0);
    }
    const QChar first = t.front();
    if (first == u'-' || (first.unicode() >= u'0' && first.unicode() <= u'9'))
        return QVariant(floatFromLetterSuffixedNumber(t));
    // Text starting with another character counts from that character's code: "A5" gives 65 + 5 /
    // 1000 = 65.005.
    float number = float(first.unicode());
    if (t.size() > 1)
        number += floatValue(QStringView(t).mid(1)) / 1000.0f;
    return QVariant(number);
}

QPointF QZStringUtilities::decodeChannelProperty(const QVariant &value)
{
    const QString t = textBeforeLevel(value);
    if (t.isEmpty())
        return QPointF(0.0, 0.0);
    const qsizetype dot = t.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return QPointF(double(floatFromLetterSuffixedNumber(t)), 0.0);
    return QPointF(double(intValue(QStringView(t).left(dot))), double(intValue(QStringView(t).mid(dot + 1))));
}

QString QZStringUtilities::encodeUniverseNotation(qint64 address)
{
    if (address < 1)
        return QLatin1String("");
    const bool dotOne =
        CTUserDefaults::standardUserDefaults().boolForKey(QString::fromLatin1(ShowUniverseDotOneKey));
    if (address <= 512 && !dotOne)
        return stringFromInteger(address);
    const qint64 universe = (address - 1) / 512 + 1; // (a + 511) / 512 without overflow
    qint64 n = address % 512;
    // The last address of a universe leaves remainder 0 but is number 512: 1024 gives universe
    // 1023 / 512 + 1 = 2 and n = 512.
    if (n == 0)
        n = 512;
    return stringFromInteger(universe) + universeSeparator() + stringFromInteger(n);
}

void QZStringUtilities::decodeAddressLevelStringAddressLevel(const QString &text, qint64 &address, double &level)
{
    const qsizetype at = text.indexOf(QLatin1Char('@'));
    if (at >= 0) {
        address = dmxAddressFromString(text.left(at));
        level = percentFromLevelString(text.mid(at + 1));
    } else {
        address = dmxAddressFromString(text);
        level = 100.0;
    }
}

QString QZStringUtilities::stringWithLevelHexFormat(double level, bool hexFormat)
{
    if (hexFormat)
        return hexLevelStringFromPercent(float(level));
    return stringFromInteger(roundHalfAway(level));
}

} // namespace tessaline
