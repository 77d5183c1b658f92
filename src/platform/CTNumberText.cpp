#include "platform/CTNumberText.h"

#include <QLocale>

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace tessaline {

namespace {

bool isAsciiDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

// Position of the first character that is not white space.
qsizetype skipBlanks(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    return i;
}

template <typename Int>
Int leadingInteger(QStringView text)
{
    qsizetype i = skipBlanks(text);
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    // Accumulate negatively so the most negative value is reachable.
    Int value = 0;
    constexpr Int lowest = std::numeric_limits<Int>::min();
    bool overflow = false;
    for (; i < text.size() && isAsciiDigit(text[i]); ++i) {
        const Int digit = Int(text[i].unicode() - '0');
        if (overflow)
            continue;
        if (value < (lowest + digit) / 10) {
            overflow = true;
            continue;
        }
        value = value * 10 - digit;
    }
    if (overflow)
        return negative ? lowest : std::numeric_limits<Int>::max();
    if (negative)
        return value;
    return value == lowest ? std::numeric_limits<Int>::max() : Int(-value);
}

} // namespace

int intValue(QStringView text)
{
    return leadingInteger<int>(text);
}

qint64 integerValue(QStringView text)
{
    return leadingInteger<qint64>(text);
}

double doubleValue(QStringView text)
{
    qsizetype i = skipBlanks(text);
    std::string number;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        if (text[i] == u'-')
            number.push_back('-');
        ++i;
    }
    bool digits = false;
    for (; i < text.size() && isAsciiDigit(text[i]); ++i) {
        number.push_back(char(text[i].unicode()));
        digits = true;
    }
    if (i < text.size() && text[i] == u'.') {
        number.push_back('.');
        for (++i; i < text.size() && isAsciiDigit(text[i]); ++i) {
            number.push_back(char(text[i].unicode()));
            digits = true;
        }
    }
    if (!digits)
        return 0.0;
    // An exponent counts only when at least one digit follows it.
    if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
        qsizetype j = i + 1;
        std::string exponent = "e";
        if (j < text.size() && (text[j] == u'-' || text[j] == u'+'))
            exponent.push_back(char(text[j++].unicode()));
        bool expDigits = false;
        for (; j < text.size() && isAsciiDigit(text[j]); ++j) {
            exponent.push_back(char(text[j].unicode()));
            expDigits = true;
        }
        if (expDigits)
            number += exponent;
    }
    double value = 0.0;
    const char *begin = number.data();
    const char *end = begin + number.size();
    const auto result = std::from_chars(begin, end, value);
    if (result.ec == std::errc::result_out_of_range) {
        // Too large gives infinity, too small gives zero, keeping the sign.
        const bool negative = number.front() == '-';
        const auto e = number.find('e');
        const bool hugeExponent = e != std::string::npos && number[e + 1] != '-';
        value = hugeExponent ? std::numeric_limits<double>::infinity() : 0.0;
        return negative ? -value : value;
    }
    return value;
}

float floatValue(QStringView text)
{
    return float(doubleValue(text));
}

bool boolValue(QStringView text)
{
    qsizetype i = skipBlanks(text);
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        ++i;
    while (i < text.size() && text[i] == u'0')
        ++i;
    if (i >= text.size())
        return false;
    const char16_t c = text[i].unicode();
    return c == u'Y' || c == u'y' || c == u'T' || c == u't' || (c >= u'1' && c <= u'9');
}

QString stringWithFormatV(const char *format, va_list args)
{
    // QString's own printf always formats with the C conventions.
    return QString::vasprintf(format, args);
}

QString stringWithFormat(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    QString text = stringWithFormatV(format, args);
    va_end(args);
    return text;
}

QString stringFromInteger(qint64 value)
{
    return QString::number(value);
}

QString stringFromDouble(double value)
{
    // std::to_chars writes the correctly rounded six decimals, four times
    // faster than printf (a level from a surface is formatted at every
    // message). It rounds an exact half to even where printf here rounds it
    // away from zero: those values (a multiple of 1/128 that is odd, whose
    // seventh decimal is the last and a 5) and the ones that are no number
    // go through printf.
    const double scaled = value * 128;
    if (!std::isfinite(value) || (scaled == std::trunc(scaled) && std::fmod(scaled, 2) != 0))
        return QString::asprintf("%f", value);
    // printf writes -0 as "0.000000".
    if (value == 0)
        value = 0;
    char text[std::numeric_limits<double>::max_exponent10 + 16];
    const auto written = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6);
    return QString::fromLatin1(text, written.ptr - text);
}

QString textOfObject(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QString:
        return value.toString();
    case QMetaType::QByteArray:
        return QString::fromUtf8(value.toByteArray());
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::Double:
    case QMetaType::Float:
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Long:
    case QMetaType::Short:
    case QMetaType::SChar:
    case QMetaType::Char:
        return QString::number(value.toLongLong());
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::ULong:
    case QMetaType::UShort:
    case QMetaType::UChar:
        return QString::number(value.toULongLong());
    default:
        return QString();
    }
}

qint64 truncateToInt64(double value)
{
    // A stray NaN or huge value must not become an arbitrary integer.
    if (std::isnan(value))
        return 0;
    if (value >= 9223372036854775807.0)
        return std::numeric_limits<qint64>::max();
    if (value <= -9223372036854775808.0)
        return std::numeric_limits<qint64>::min();
    return qint64(value);
}

qint64 roundHalfAway(double value)
{
    return truncateToInt64(std::round(value));
}

} // namespace tessaline
