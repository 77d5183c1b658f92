/*
 * Checks the conversion between numbers and text in both directions. The parsers read the longest
 * number at the start of the text, ignore what follows and give zero or false when there is none.
 * The formatters are compared with fixed strings or with QString::asprintf, and both directions
 * must keep the decimal point whatever locale the process has set. Rounding to an integer is
 * checked on halves and on values that fit no integer.
 */
#include "platform/CTNumberText.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>

using namespace tessaline;

TEST(NumberText, LeadingIntegers)
{
    struct Case { const char16_t *text; qint64 value; };
    // Leading white space is skipped and one sign is allowed, but digits must follow it directly,
    // so "- 3" gives 0. Reading stops at the first other character: "12.9" gives 12 and "1e3"
    // gives 1. Values out of range stop at the nearest limit.
    const Case cases[] = {
        {u"", 0}, {u"abc", 0}, {u"42", 42}, {u"  \t\n 42", 42}, {u"-17xyz", -17}, {u"+8", 8},
        {u"12.9", 12}, {u"- 3", 0}, {u"007", 7}, {u"1e3", 1},
        {u"9223372036854775807", std::numeric_limits<qint64>::max()},
        {u"99999999999999999999", std::numeric_limits<qint64>::max()},
        {u"-9223372036854775808", std::numeric_limits<qint64>::min()},
        {u"-99999999999999999999", std::numeric_limits<qint64>::min()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(integerValue(QStringView(c.text)), c.value) << QString::fromUtf16(c.text).toStdString();
    // 3000000000 fits a qint64 but not an int. Plain narrowing to 32 bits would wrap it to
    // -1294967296, so the int version has to clamp again.
    EXPECT_EQ(intValue(u"3000000000"), std::numeric_limits<int>::max());
    EXPECT_EQ(intValue(u"-3000000000"), std::numeric_limits<int>::min());
    EXPECT_EQ(intValue(u"-2147483648"), std::numeric_limits<int>::min());
}

TEST(NumberText, LeadingFloatingPoint)
{
    struct Case { const char16_t *text; double value; };
    // An exponent counts only when digits follow it: "1e+" is 1, while "2.5E-1x" is 0.25. Hex,
    // "inf" and "nan", which strtod would accept, are not read as such here, and a comma ends the
    // number.
    const Case cases[] = {
        {u"", 0}, {u"x1", 0}, {u".", 0}, {u"-.", 0}, {u"0.5", 0.5}, {u" -2.25abc", -2.25},
        {u".5", 0.5}, {u"5.", 5}, {u"1e3", 1000}, {u"1e", 1}, {u"1e+", 1}, {u"2.5E-1x", 0.25},
        {u"12B", 12}, {u"1,5", 1}, {u"+3", 3}, {u"0x10", 0}, {u"inf", 0}, {u"nan", 0},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(doubleValue(QStringView(c.text)), c.value) << QString::fromUtf16(c.text).toStdString();
    // Unlike the integer parsers, this one does not clamp: too large becomes infinity and too
    // small becomes zero.
    EXPECT_TRUE(std::isinf(doubleValue(u"1e999")));
    EXPECT_EQ(doubleValue(u"1e-999"), 0.0);
    EXPECT_EQ(floatValue(u"0.1"), 0.1f);
}

TEST(NumberText, BoolValue)
{
    // After blanks, a sign and zeros, a letter Y or T in either case or a digit from 1 to 9 means
    // true, so "+0001" passes.
    for (const char16_t *yes : {u"YES", u"yes", u"true", u"T", u"1", u" 9", u"+0001", u"-1", u"y"})
        EXPECT_TRUE(boolValue(QStringView(yes))) << QString::fromUtf16(yes).toStdString();
    for (const char16_t *no : {u"", u"NO", u"false", u"0", u"000", u"abc", u" "})
        EXPECT_FALSE(boolValue(QStringView(no))) << QString::fromUtf16(no).toStdString();
}

TEST(NumberText, FormattingIgnoresTheLocale)
{
    // A null argument only queries the locale. The name is copied because later setlocale calls
    // may overwrite the returned buffer.
    const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    // Use a comma-decimal locale when the machine has one; the C locale otherwise.
    const bool german = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    // With a comma locale active, plain printf would write 0,500000 here.
    EXPECT_EQ(stringWithFormat("%f", 0.5), QStringLiteral("0.500000"));
    EXPECT_EQ(stringFromDouble(-1.25), QStringLiteral("-1.250000"));
    EXPECT_EQ(stringWithFormat("%i|%li|%3.4f", 7, 123456789012L, 99.99), QStringLiteral("7|123456789012|99.9900"));
    EXPECT_EQ(stringFromInteger(-42), QStringLiteral("-42"));
    EXPECT_DOUBLE_EQ(doubleValue(u"0.5"), 0.5);
    // The locale belongs to the whole process, so leaving it changed would affect tests that run
    // later.
    std::setlocale(LC_NUMERIC, saved.c_str());
    if (!german)
        GTEST_LOG_(INFO) << "no de_DE locale here; checked under C only";
}

TEST(NumberText, DoubleTextIsPrintfsSixDecimals)
{
    // Exact halves (away from zero), values that round across a digit, -0,
    // tiny negatives, huge values, floats as a surface sends them, and
    // values that are no number.
    const double values[] = {0.0, -0.0, -1e-7, 0.8203125, -0.8203125, 0.8203135, 0.0000005, 0.0000015, 0.9999995,
                             99.9999996, 0.1, 0.7, 100.0, 1e300, -1e300, 41600677946422.914, 4503599627370497.0,
                             double(0.59f), double(0.79f) * 100, double(std::numeric_limits<float>::max()),
                             std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()};
    // asprintf is the reference. 0.8203125, for instance, lies exactly between 0.820312 and
    // 0.820313.
    for (double value : values)
        EXPECT_EQ(stringFromDouble(value), QString::asprintf("%f", value)) << value;
    // A sweep of percentages and of every 1/128 step (half of them exact halves).
    for (int i = -20000; i <= 20000; ++i) {
        EXPECT_EQ(stringFromDouble(i / 200.0), QString::asprintf("%f", i / 200.0)) << i;
        // An odd i gives seven or fewer decimals, the seventh being a 5 when present: 1/128 is
        // 0.0078125, a tie at six decimals.
        EXPECT_EQ(stringFromDouble(i / 128.0), QString::asprintf("%f", i / 128.0)) << i;
        // The float arithmetic comes first, so its rounding error is carried into the double and
        // must show in the digits.
        EXPECT_EQ(stringFromDouble(double(float(i) / 20000.0f * 100.0f)),
                  QString::asprintf("%f", double(float(i) / 20000.0f * 100.0f)))
            << i;
    }
}

TEST(NumberText, RoundsHalvesAwayFromZero)
{
    // Rounding to even would give 2 and -2 for these two halves.
    EXPECT_EQ(roundHalfAway(2.5), 3);
    EXPECT_EQ(roundHalfAway(-2.5), -3);
    EXPECT_EQ(roundHalfAway(2.4999), 2);
    // Casting NaN or 1e300 straight to an integer is undefined in C++, so these inputs need
    // results of their own: zero and the nearest limit.
    EXPECT_EQ(roundHalfAway(std::nan("")), 0);
    EXPECT_EQ(roundHalfAway(1e300), std::numeric_limits<qint64>::max());
    EXPECT_EQ(roundHalfAway(-1e300), std::numeric_limits<qint64>::min());
}
