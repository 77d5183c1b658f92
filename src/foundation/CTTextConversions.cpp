/*
 * Turns level, address and escaped texts into numbers and back, and cuts, cleans and escapes
 * strings. An address text passes from the "@" split through the universe split to the dimmer
 * doubling and the letter suffix, each step handing the rest to the next. A level text goes
 * through percentFromLevelString, which picks the notation by the first character or a slash.
 * Nothing is kept between calls, but the address functions read their separator and doubling
 * offset from the user defaults each time. Null and empty strings are distinct results in several
 * functions, so swapping one for the other changes what callers see.
 */
#include "foundation/CTTextConversions.h"

#include "platform/CTNumberText.h"
#include "platform/CTUserDefaults.h"

#include <QStringDecoder>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

namespace tessaline {

namespace {

constexpr char16_t Tab = 9;
constexpr char16_t LineFeed = 10;
constexpr char16_t CarriageReturn = 13;

bool isBlank(QChar c)
{
    return c.unicode() == Tab || c.unicode() == u' ';
}

bool isAsciiDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

// Position 1-26 of an ASCII letter, 0 for anything else.
int letterPosition(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'A' && u <= u'Z')
        return u - u'A' + 1;
    if (u >= u'a' && u <= u'z')
        return u - u'a' + 1;
    return 0;
}

qint32 clampToInt32(qint64 value)
{
    return qint32(std::clamp<qint64>(value, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()));
}

char hexDigitCharacter(int digit)
{
    return digit < 10 ? char('0' + digit) : char('a' + (digit - 10));
}

// The 16-bit value of a percent, truncated in single precision and kept to 0-65535.
qint64 fullResolutionValue(float percent)
{
    const float w = percent / 100.0f * 65535.0f;
    return std::clamp<qint64>(truncateToInt64(w), 0, 65535);
}

} // namespace

QString substringBefore(const QString &text, const QString &separator)
{
    // An empty separator is turned into "absent" here, because indexOf would find it at position
    // 0.
    const qsizetype at = separator.isEmpty() ? -1 : text.indexOf(separator);
    return at < 0 ? QString() : text.left(at);
}

QString substringAfter(const QString &text, const QString &separator)
{
    const qsizetype at = separator.isEmpty() ? -1 : text.indexOf(separator);
    if (at < 0)
        return QString();
    QString after = text.mid(at + separator.size());
    if (after.isNull())
        after = QLatin1String(""); // found, so an empty text rather than none
    return after;
}

QStringList splitString(const QString &text, const QString &separator)
{
    // A null text gives no fields at all, whereas an empty one gives a single empty field.
    if (text.isNull())
        return {};
    if (separator.isEmpty())
        return {text};
    return text.split(separator);
}

QString replaceFirstOccurrence(const QString &text, const QString &find, const QString &replacement)
{
    const qsizetype at = find.isEmpty() ? -1 : text.indexOf(find);
    if (at < 0)
        return text;
    return text.left(at) + replacement + text.mid(at + find.size());
}

QString replaceAllOccurrences(const QString &text, const QString &find, const QString &replacement)
{
    if (find.isEmpty() || text.isNull())
        return text;
    QString result;
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = text.indexOf(find, from);
        if (at < 0)
            break;
        result += QStringView(text).mid(from, at - from);
        result += replacement;
        from = at + find.size();
    }
    // A match moves this on by at least one character, since the find text is not empty, so 0
    // means that nothing was replaced.
    if (from == 0)
        return text;
    result += QStringView(text).mid(from);
    return result;
}

void appendCSVField(const QString &field, QString &text, const QString &delimiter, bool delimiterFirst)
{
    if (delimiterFirst)
        text += delimiter;
    if (!delimiter.isEmpty() && field.contains(delimiter)) {
        // Inner quotes are doubled before the outer pair goes on; the other way round the outer
        // pair would be doubled too.
        QString quoted = field;
        quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
        text += QLatin1Char('"') + quoted + QLatin1Char('"');
    } else {
        text += field;
    }
}

bool stringIsEmpty(const QString &text)
{
    return !text.isNull() && text.isEmpty();
}

bool stringContains(const QString &text, const QString &part)
{
    // Qt's contains says yes to an empty part; here an empty part is contained in nothing.
    return !part.isEmpty() && text.contains(part);
}

bool isLineEndCharacter(QChar c)
{
    return c.unicode() == CarriageReturn || c.unicode() == LineFeed;
}

bool isNumericCharacter(QChar c)
{
    return isAsciiDigit(c) || c == u'-' || c == u'.';
}

// An empty text gives false, and so does "-.-": the characters are judged one by one, not whether
// they form a number.
bool hasNonNumericCharacter(const QString &text)
{
    for (QChar c : text) {
        if (!isNumericCharacter(c))
            return true;
    }
    return false;
}

QString removeTabsAndSpaces(const QString &text)
{
    QString result = text;
    result.removeIf([](QChar c) { return isBlank(c); });
    return result;
}

QString trimLeadingBlanks(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    // When only blanks were there, the result is empty but not null, so "nothing left" stays apart
    // from "no text".
    if (i == text.size())
        return text.isNull() ? QString() : QLatin1String("");
    return text.mid(i);
}

// Each delimiter flips the quoted state and is itself kept. After an unpaired one, blanks survive
// to the end of the text.
QString removeBlanksOutsideDelimiters(const QString &text, char delimiter)
{
    QString result;
    result.reserve(text.size());
    bool quoted = false;
    for (QChar c : text) {
        // Widened through unsigned char, so that a delimiter above 127 compares as its own code
        // instead of a sign-extended one.
        if (c.unicode() == char16_t(static_cast<unsigned char>(delimiter))) {
            quoted = !quoted;
            result += c;
        } else if (quoted || !isBlank(c)) {
            result += c;
        }
    }
    return text.isNull() ? QString() : result;
}

QString removeLineBreaks(const QString &text)
{
    QString result = text;
    result.removeIf([](QChar c) { return isLineEndCharacter(c); });
    return result;
}

QStringList nonEmptyLines(const QString &text)
{
    QStringList lines;
    QString line;
    for (QChar c : text) {
        if (isLineEndCharacter(c)) {
            // The LF of a CR LF pair finds the line already empty and adds nothing, so a pair
            // splits like a single break. A line of blanks is not empty and is kept.
            if (!line.isEmpty())
                lines.append(line);
            line.clear();
        } else {
            line += c;
        }
    }
    // The last line needs no break after it to be counted.
    if (!line.isEmpty())
        lines.append(line);
    return lines;
}

QString removeControlCharacters(const QString &text)
{
    QString result = text;
    result.removeIf([](QChar c) {
        const char16_t u = c.unicode();
        // Codes from 32 up are all kept, 127 included.
        return u < 32 && u != Tab && u != LineFeed && u != CarriageReturn;
    });
    return result;
}

QString appendWithoutControlCharacters(const QString &text, const QString &prefix)
{
    return prefix + removeControlCharacters(text);
}

QString universeSeparator()
{
    const QString separator =
        CTUserDefaults::standardUserDefaults().stringForKey(QString::fromLatin1(UniverseSeparatorKey));
    // An empty separator could never be found again in the texts it writes.
    return separator.isEmpty() ? QStringLiteral(".") : separator;
}

float floatFromLetterSuffixedNumber(const QString &text)
{
    if (text.isEmpty())
        return 0.0f;
    const QChar last = text.back();
    const int position = letterPosition(last);
    if (isAsciiDigit(last) || position == 0)
        return floatValue(text);
    // The letter adds its position in hundredths: "12c" gives 12 + 0.03 = 12.03, a lone "c" gives
    // 0.03, and "z" adds 0.26.
    float value = float(position) / 100.0f;
    if (text.size() > 1)
        value = floatValue(QStringView(text).chopped(1)) + value;
    return value;
}

qint32 dmxAddressWithDimmerDoubling(const QString &text)
{
    // The match needs the blank and the capital letter. "5A" has no blank, so it takes the letter
    // suffix path instead, where 5.01 is truncated to 5.
    const bool a = text.endsWith(QLatin1String(" A"));
    const bool b = text.endsWith(QLatin1String(" B"));
    if (!a && !b)
        return clampToInt32(truncateToInt64(floatFromLetterSuffixedNumber(text)));
    qint64 off = intValue(CTUserDefaults::standardUserDefaults().stringForKey(QString::fromLatin1(DoublingOffsetKey)));
    // Zero would make the remainder and the division below undefined, so anything not positive
    // falls back to the default.
    if (off <= 0)
        off = DefaultDoublingOffset;
    const qint64 d = intValue(QStringView(text).chopped(2));
    const qint64 r = d % off;
    const qint64 q = d / off;
    // Blocks of off addresses alternate between A and B, so the A block number q starts at 2 * off
    // * q. With off at 20000, "5 A" gives 5, "5 B" gives 20005 and "20001 A" gives 40001.
    qint64 result = r + 2 * off * q;
    if (b)
        result += off;
    // An exact multiple is the last of its block, not the start of the next: "20000 A" has r 0 and
    // q 1, which gives 40000 - 20000 = 20000.
    if (r == 0)
        result -= off;
    return clampToInt32(result);
}

qint32 dmxAddressFromString(const QString &text)
{
    if (text.isEmpty())
        return 0;
    const QString separator = universeSeparator();
    const qsizetype at = text.indexOf(separator);
    if (at < 0)
        return dmxAddressWithDimmerDoubling(text);
    // Universes count from 1 and hold 512 addresses. With "." as separator, "2.5" gives 5 + 1024 -
    // 512 = 517, and "1.5" gives 5, the same as a plain "5". The part after the separator may
    // still carry a letter or an A/B suffix.
    const qint64 universe = intValue(QStringView(text).left(at));
    const qint64 n = dmxAddressWithDimmerDoubling(text.mid(at + separator.size()));
    // Saturate rather than wrap, so no huge universe lands on a real address.
    return clampToInt32(n + universe * 512 - 512);
}

qint32 dmxAddressFromAddressLevelString(const QString &text)
{
    const qsizetype at = text.indexOf(QLatin1Char('@'));
    // The level part is cut off before the address is read: "2.5@50" is handled as "2.5".
    return dmxAddressFromString(at < 0 ? text : text.left(at));
}

float levelFromAddressLevelString(const QString &text)
{
    const qsizetype at = text.indexOf(QLatin1Char('@'));
    // An address without a level means full, not zero.
    if (at < 0)
        return 100.0f;
    return float(percentFromLevelString(text.mid(at + 1)));
}

double percentFromLevelString(const QString &text)
{
    // Only capitals match here; percentFromTypedLevel is the entry that also takes "fl".
    if (text == QLatin1String(FullLevelText))
        return 100.0;
    double result = 0.0;
    // The null character stands in for an empty text, on which front() must not be called, and
    // matches none of the prefixes.
    const QChar first = text.isEmpty() ? QChar() : text.front();
    if (first == u'h' || first == u'H') {
        // Returned at once, because the check at the end would turn the NaN into 0 and hide the
        // missing digits from the caller.
        if (text.size() == 1)
            return std::numeric_limits<double>::quiet_NaN();
        const QStringView digits = QStringView(text).mid(1);
        const qsizetype k = digits.size();
        // Twelve digits are 48 bits, which a double holds exactly.
        if (k <= 12) {
            double value = 0.0;
            for (QChar c : digits)
                value = value * 16.0 + hexDigitValue(c);
            // The divisor is the largest value k digits can hold, so full scale is 100 at any
            // width: "HF" is 15 / 15 = 100 and "H80" is 128 / 255, about 50.2.
            result = value * 100.0 / (std::ldexp(1.0, int(4 * k)) - 1.0);
        } else {
            // Many digits: the same ratio as a fraction, free of overflow.
            double fraction = 0.0;
            // Starts at the last digit, so that each division by 16 pushes the later digits one
            // place further right. The loop ends with the value divided by 16 to the power k,
            // which the next step rescales to the largest value of k digits.
            for (qsizetype i = k - 1; i >= 0; --i)
                fraction = (fraction + hexDigitValue(digits[i])) / 16.0;
            result = fraction / (1.0 - std::pow(16.0, -double(k))) * 100.0;
        }
    } else if (first == u'd' || first == u'D') {
        // Rounded through float, so "D128" gives the same percent as dmxByteToPercent(128).
        result = double(float(double(intValue(QStringView(text).mid(1))) / 255.0 * 100.0));
    } else {
        // Read in place: a command sets this for every channel it names.
        const QStringView view(text);
        const qsizetype slash = view.indexOf(u'/');
        // Exactly one slash means a value over its width in bytes: "128/1" is 128 / 255 and
        // "32768/2" is 32768 / 65535. With two or more slashes, only the text before the first is
        // read, as a plain percent.
        if (slash >= 0 && view.indexOf(u'/', slash + 1) < 0) {
            const double x = intValue(view.left(slash));
            // The limit keeps the power of two below finite: 64 bytes are 512 bits, well within a
            // double's range.
            const qint64 bytes = std::clamp<qint64>(intValue(view.mid(slash + 1)), -64, 64);
            double denominator = std::ldexp(1.0, int(8 * bytes)) - 1.0;
            // A width of 0 gives 2^0 - 1 = 0 and would divide by zero, so "128/0" is read as one
            // byte.
            if (denominator == 0.0)
                denominator = 255.0;
            result = x / denominator * 100.0;
        } else {
            result = floatValue(slash < 0 ? view : view.left(slash));
        }
    }
    // NaN needs its own test, since it compares false with both limits and would pass through.
    if (std::isnan(result) || result < 0.0)
        return 0.0;
    return result > 100.0 ? 100.0 : result;
}

// Only "FL" needs the comparison without case, as the "H" and "D" prefixes are accepted in either
// case further down.
double percentFromTypedLevel(const QString &text)
{
    const QString bare = text.trimmed();
    if (bare.compare(QLatin1String(FullLevelText), Qt::CaseInsensitive) == 0)
        return 100.0;
    return percentFromLevelString(bare);
}

// A character that is no hex digit counts as 0, so a caller that must refuse it has to check
// beforehand, as urlDecode does.
int hexDigitValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return 0;
}

int hexPairValue(QChar high, QChar low)
{
    return hexDigitValue(high) * 16 + hexDigitValue(low);
}

QString percentToLevelText(float percent)
{
    // Rounded before the comparison, so 99.6 already shows as "FL".
    const qint64 r = roundHalfAway(percent);
    return r == 100 ? QString::fromLatin1(FullLevelText) : stringFromInteger(r);
}

QString levelMenuTitle(float percent)
{
    // Compares the unrounded percent, unlike percentToLevelText: 99.6 shows as "99.6000".
    if (percent == 100.0f)
        return QString::fromLatin1(FullLevelText);
    return stringWithFormat("%3.4f", double(percent));
}

float dmxByteToPercent(qint64 value)
{
    return float(double(value) / 255.0 * 100.0);
}

float dmxLevelToPercent(qint32 value)
{
    return float(double(value) / 255.0 * 100.0);
}

double dmxValueToPercent(qint32 value)
{
    return double(value) / 255.0 * 100.0;
}

float dmxPairToPercent(int coarse, int fine)
{
    // The coarse value is the high byte: 128 and 0 give 32768, about 50.0008 percent. Both must
    // lie in 0-255, since a larger fine value would run into the coarse bits.
    const qint64 value = (qint64(coarse) << 8) | qint64(fine);
    return float(double(value) / 65535.0 * 100.0);
}

QString hexStringFromFourBytes(int a, int b, int c, int d)
{
    return QString::asprintf("%02x%02x%02x%02x", a & 0xff, b & 0xff, c & 0xff, d & 0xff);
}

QString hexStringFromUInt32(quint32 value)
{
    // Not padded: 255 gives "ff", where hexStringFromFourBytes always writes eight digits.
    return QString::asprintf("%x", value);
}

QString hexLevelStringFromPercent(float percent)
{
    QString text;
    appendHexLevel(text, percent);
    return text;
}

void appendHexLevel(QString &text, float percent)
{
    // The step is held to 0-255, so two digits always suffice. 50 percent is 127.5, which rounds
    // to 128 and gives "H80".
    const int step = percentToDmxByte(double(percent));
    const char hex[3] = {'H', hexDigitCharacter(step / 16), hexDigitCharacter(step % 16)};
    text.append(QLatin1StringView(hex, 3));
}

void appendHexStep(QByteArray &text, int step)
{
    // The step must already lie in 0-255, as nothing limits it here: 256 would give "Hg0".
    const char hex[3] = {'H', hexDigitCharacter(step / 16), hexDigitCharacter(step % 16)};
    text.append(hex, 3);
}

qint64 percentToDmxValue(float percent)
{
    // Values outside 0-255 come back as they are; percentToDmxByte is the one that limits them.
    return roundHalfAway(double(percent) / 100.0 * 255.0);
}

namespace {

// The output pass converts every slot with these, so they avoid the library
// round and the general truncation: for x in [0, full] the whole part is
// exact and so is x minus it, so adding one from a half up is the same as
// rounding half away from zero. NaN and negatives give 0, like the clamp did.
template <int Full>
int saturatingRound(double x)
{
    // Negated so that NaN, for which the comparison is false, ends here too, before the conversion
    // to int that is undefined for it.
    if (!(x > 0.0))
        return 0;
    // Also keeps huge and infinite values away from that conversion.
    if (x >= double(Full))
        return Full;
    const int whole = int(x);
    return whole + (x - double(whole) >= 0.5 ? 1 : 0);
}

} // namespace

quint8 percentToDmxByte(double percent)
{
    return quint8(saturatingRound<255>(percent / 100.0 * 255.0));
}

quint16 percentToDmx16Bit(double percent)
{
    return quint16(saturatingRound<65535>(percent / 100.0 * 65535.0));
}

// The high byte as a percent of 255: 50 percent truncates to 32767, whose high byte 127 gives
// about 49.8.
float coarsePercentOfFullResLevel(float percent)
{
    return float(double(fullResolutionValue(percent) >> 8) / 255.0 * 100.0);
}

// The low byte as a percent of 255: for 50 percent it is 255, so this gives 100 and completes the
// coarse 127.
float finePercentOfFullResLevel(float percent)
{
    return float(double(fullResolutionValue(percent) & 255) / 255.0 * 100.0);
}

QString urlEncodeAlphanumeric(const QString &text)
{
    if (text.isNull())
        return QString();
    QString result;
    result.reserve(text.size());
    // Whole code points are judged, because a letter outside the basic plane would otherwise be
    // seen as two surrogates, neither of them a letter.
    const QList<uint> codePoints = text.toUcs4();
    for (const uint cp : codePoints) {
        const QChar::Category category = QChar::category(char32_t(cp));
        // Combining marks count as part of the letter they follow, so a decomposed accented letter
        // stays unescaped as a whole.
        const bool mark = category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining
            || category == QChar::Mark_Enclosing;
        if (QChar::isLetterOrNumber(char32_t(cp)) || mark) {
            const char32_t c = char32_t(cp);
            result += QString::fromUcs4(&c, 1);
            continue;
        }
        const char32_t c = char32_t(cp);
        // Everything else, "-", "_" and "." included, is escaped byte by byte in UTF-8: a blank
        // gives "%20", a euro sign "%E2%82%AC".
        const QByteArray utf8 = QString::fromUcs4(&c, 1).toUtf8();
        for (const char byte : utf8)
            result += QString::asprintf("%%%02X", unsigned(static_cast<unsigned char>(byte)));
    }
    return result;
}

QString urlDecode(const QString &text)
{
    if (text.isNull())
        return QString();
    QByteArray bytes;
    bytes.reserve(text.size());
    // Collected as bytes and decoded once at the end, since one character may be spread over
    // several escapes.
    const QByteArray utf8 = text.toUtf8();
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const char c = utf8[i];
        if (c != '%') {
            bytes += c;
            continue;
        }
        // A percent sign without two characters after it, as in "50%", makes the whole result null
        // rather than a partial text.
        if (i + 2 >= utf8.size())
            return QString();
        const QChar high = QLatin1Char(utf8[i + 1]);
        const QChar low = QLatin1Char(utf8[i + 2]);
        if (!isxdigit(static_cast<unsigned char>(utf8[i + 1])) || !isxdigit(static_cast<unsigned char>(utf8[i + 2])))
            return QString();
        bytes += char(hexPairValue(high, low));
        i += 2;
    }
    // Stateless makes a sequence cut off at the end an error; otherwise the decoder would hold it
    // back, waiting for more input.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString decoded = decoder.decode(bytes);
    if (decoder.hasError())
        return QString();
    // Null stands for failure, so a valid text that decodes to nothing must come back empty
    // instead.
    if (decoded.isNull())
        decoded = QLatin1String("");
    return decoded;
}

QString formUrlDecode(const QString &text)
{
    // Plus signs turn into blanks before the escapes are decoded, so an escaped plus, "%2B",
    // survives as a plus.
    return urlDecode(replaceAllOccurrences(text, QStringLiteral("+"), QStringLiteral(" ")));
}

// The input is taken as plain text: an ampersand that already begins an entity is escaped as well,
// so calling this twice escapes twice.
QString xmlEscapedString(const QString &text)
{
    // One pass gives what replacing "&" first and then the other four gives,
    // since no replacement is escaped again. Texts without them are shared, not copied.
    auto special = [](QChar c) {
        const char16_t u = c.unicode();
        return u == u'&' || u == u'<' || u == u'>' || u == u'\'' || u == u'"';
    };
    qsizetype i = 0;
    while (i < text.size() && !special(text[i]))
        ++i;
    if (i == text.size())
        return text;
    QString result;
    result.reserve(text.size() + text.size() / 8 + 16);
    // Everything before the first special character needs no escaping and is copied in one go.
    result += QStringView(text).left(i);
    for (; i < text.size(); ++i) {
        switch (text[i].unicode()) {
        case u'&': result += QLatin1String("&amp;"); break;
        case u'<': result += QLatin1String("&lt;"); break;
        case u'>': result += QLatin1String("&gt;"); break;
        case u'\'': result += QLatin1String("&apos;"); break;
        case u'"': result += QLatin1String("&quot;"); break;
        default: result += text[i]; break;
        }
    }
    return result;
}

QString stringValue(const QString &text)
{
    return text;
}

bool isEmptyString(const QString &text)
{
    return stringIsEmpty(text);
}

// Not the opposite of isEmptyString, as a null text gives false in both.
bool isNotEmptyString(const QString &text)
{
    return !text.isEmpty();
}

} // namespace tessaline
