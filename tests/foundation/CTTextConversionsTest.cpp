/*
 * Fixes the exact results of converting between level text, percent, DMX values and addresses, and
 * of the text helpers for splitting, replacing, cleaning, CSV and escaping. Most tests run a table
 * through one function and print the failing input. The address tests also change preferences
 * through the fixture's set(), and the next call has to follow the new value. Out-of-range input
 * is mostly clamped, and several text functions use a null string to tell "not found" or "not
 * decodable" from an empty result.
 */
#include "foundation/CTTextConversions.h"

#include "platform/CTNumberText.h"
#include "platform/CTUserDefaults.h"

#include "AddressPreferences.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace tessaline;

using Conversions = AddressPreferences;

TEST_F(Conversions, PercentFromLevelString)
{
    struct Case { const char *text; double percent; };
    // "H" takes hex of either case, with two digits scaled to 255 and four to 65535. "D" is a
    // decimal of 255, clamped at full. After a slash, 0 or 1 means a scale of 255 and 2 means
    // 65535, so "32768/2" is just over 50; -1 and 99999 give 0.
    const Case cases[] = {
        {"FL", 100}, {"fl", 0}, {"HFF", 100}, {"h7f", 127 * 100.0 / 255}, {"H80", 128 * 100.0 / 255},
        {"hFFFF", 100}, {"H0g", 0}, {"D255", 100}, {"d300", 100}, {"d128", double(float(128 / 255.0 * 100))},
        {"-5", 0}, {"150", 100}, {"1/0", 100.0 / 255}, {"128/1", 128 * 100.0 / 255}, {"32768/2", 32768 * 100.0 / 65535},
        {"65535/2", 100}, {"1/2/3", 1}, {"50", 50}, {"", 0}, {"12.5", 12.5}, {"7/-1", 0}, {"1/99999", 0},
        {"H" "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF", 100},
    };
    for (const Case &c : cases)
        EXPECT_NEAR(percentFromLevelString(q(c.text)), c.percent, 1e-9) << c.text;
    // "H" without digits gives NaN. It stands outside the table because NaN fails a nearness
    // comparison.
    EXPECT_TRUE(std::isnan(percentFromLevelString(q("H"))));
    EXPECT_TRUE(std::isnan(percentFromLevelString(q("h"))));
    EXPECT_EQ(percentFromLevelString(q("HFF")), 100.0);
}

TEST_F(Conversions, AddressLevelTexts)
{
    EXPECT_EQ(dmxAddressFromAddressLevelString(q("2.1@50")), 513);
    EXPECT_EQ(dmxAddressFromAddressLevelString(q("7")), 7);
    EXPECT_FLOAT_EQ(levelFromAddressLevelString(q("2.1@50")), 50.0f);
    EXPECT_FLOAT_EQ(levelFromAddressLevelString(q("2.1")), 100.0f);
    // Lower-case "fl" counts as full on this path, although percentFromLevelString gives 0 for it.
    EXPECT_FLOAT_EQ(levelFromAddressLevelString(q("1@FL")), 100.0f);
}

TEST_F(Conversions, LevelTexts)
{
    struct Case { float percent; const char *text; };
    // From 99.5 upward the text is "FL". Below that, halves round away from zero, so 50.5 gives
    // "51" and -2.5 gives "-3".
    for (const Case &c : {Case{100, "FL"}, {99.5f, "FL"}, {99.4f, "99"}, {0.4f, "0"}, {50.5f, "51"}, {-2.5f, "-3"}, {0, "0"}})
        EXPECT_EQ(percentToLevelText(c.percent), q(c.text)) << c.percent;
    EXPECT_EQ(levelMenuTitle(100), q("FL"));
    // The menu title keeps four decimals and does not round 99.99 up to "FL".
    EXPECT_EQ(levelMenuTitle(99.99f), q("99.9900"));
    EXPECT_EQ(levelMenuTitle(5), q("5.0000"));
    // Percentages outside 0 to 100 are clamped before they become hex. 50 is 127.5 of 255, rounded
    // to 128.
    for (const Case &c : {Case{100, "Hff"}, {0, "H00"}, {50, "H80"}, {101, "Hff"}, {-3, "H00"}})
        EXPECT_EQ(hexLevelStringFromPercent(c.percent), q(c.text)) << c.percent;
}

TEST_F(Conversions, PercentToDmxSaturates)
{
    struct Case { double percent; int byte; int word; };
    // 0.19 percent is 0.48 of a byte and rounds to 0, while 0.2 is 0.51 and rounds to 1. NaN has
    // to give 0, since casting NaN to an integer is undefined in C++.
    const Case cases[] = {
        {0, 0, 0}, {100, 255, 65535}, {50, 128, 32768}, {0.19, 0, 125}, {0.2, 1, 131},
        {100.2, 255, 65535}, {150, 255, 65535}, {-0.2, 0, 0}, {-50, 0, 0}, {NAN, 0, 0}, {INFINITY, 255, 65535},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(percentToDmxByte(c.percent), c.byte) << c.percent;
        EXPECT_EQ(percentToDmx16Bit(c.percent), c.word) << c.percent;
    }
    // Every rounding boundary, and the doubles either side of it, rounds
    // half away from zero exactly as the general rounding does.
    for (int step = 0; step <= 65535; ++step) {
        for (const double full : {255.0, 65535.0}) {
            // A byte has 256 steps, so the larger step numbers belong to the 16-bit scale alone.
            if (full == 255.0 && step > 255)
                continue;
            // This is the percentage halfway between step and step + 1; for step 0 of a byte it is
            // 0.5 * 100 / 255, about 0.196. At the last step it lies above 100, which tests the
            // upper clamp.
            const double middle = (step + 0.5) * 100.0 / full;
            // The neighbouring doubles catch a shortcut that is wrong by one unit in the last
            // place.
            for (const double p : {std::nextafter(middle, -1.0), middle, std::nextafter(middle, 200.0)}) {
                const qint64 expected = std::clamp<qint64>(roundHalfAway(p / 100.0 * full), 0, qint64(full));
                const qint64 got = full == 255.0 ? qint64(percentToDmxByte(p)) : qint64(percentToDmx16Bit(p));
                // ASSERT stops at the first mismatch; the loops make close to 200,000 comparisons.
                ASSERT_EQ(got, expected) << p << " of " << full;
            }
        }
    }
    // 101 * 2.55 is 257.55, which rounds to 258. Callers that need a byte must clamp the value or
    // use percentToDmxByte.
    EXPECT_EQ(percentToDmxValue(101), 258); // unclipped by design
    EXPECT_EQ(percentToDmxValue(50), 128);
    EXPECT_EQ(percentToDmxValue(-50), -128);
}

TEST_F(Conversions, DmxToPercent)
{
    EXPECT_FLOAT_EQ(dmxByteToPercent(255), 100.0f);
    EXPECT_FLOAT_EQ(dmxLevelToPercent(128), float(128 / 255.0 * 100));
    EXPECT_DOUBLE_EQ(dmxValueToPercent(51), 20.0);
    EXPECT_FLOAT_EQ(dmxPairToPercent(255, 255), 100.0f);
    // The first byte is the high one: 128 * 256 + 0 = 32768.
    EXPECT_FLOAT_EQ(dmxPairToPercent(128, 0), float(32768 / 65535.0 * 100));
    // Coarse and fine parts of a 16-bit level.
    EXPECT_FLOAT_EQ(coarsePercentOfFullResLevel(100), 100.0f);
    EXPECT_FLOAT_EQ(finePercentOfFullResLevel(100), 100.0f);
    // 50 percent of 65535 is 32767.5 and is cut to 32767, high byte 127 and low byte 255.
    // percentToDmx16Bit rounds the same level to 32768, so the two must not be mixed.
    EXPECT_FLOAT_EQ(coarsePercentOfFullResLevel(50), float(127 / 255.0 * 100)); // w = 32767
    EXPECT_FLOAT_EQ(finePercentOfFullResLevel(50), float(255 / 255.0 * 100));
    EXPECT_FLOAT_EQ(coarsePercentOfFullResLevel(100.2f), 100.0f);
    EXPECT_FLOAT_EQ(finePercentOfFullResLevel(-1), 0.0f);
}

TEST_F(Conversions, HexTexts)
{
    EXPECT_EQ(hexDigitValue(u'7'), 7);
    EXPECT_EQ(hexDigitValue(u'b'), 11);
    EXPECT_EQ(hexDigitValue(u'F'), 15);
    // A character that is no hex digit counts as 0, so the result alone does not reveal bad input.
    EXPECT_EQ(hexDigitValue(u'g'), 0);
    EXPECT_EQ(hexPairValue(u'f', u'E'), 254);
    EXPECT_EQ(hexStringFromFourBytes(0, 10, 171, 255), q("000aabff"));
    // The low eight bits of an argument are kept, so 256 becomes 00 and -1 becomes ff.
    EXPECT_EQ(hexStringFromFourBytes(256, -1, 1, 2), q("00ff0102"));
    EXPECT_EQ(hexStringFromUInt32(0), q("0"));
    EXPECT_EQ(hexStringFromUInt32(0xdeadbeef), q("deadbeef"));
    EXPECT_EQ(hexStringFromUInt32(16), q("10"));
}

TEST_F(Conversions, AddressesWithTheDefaultSeparator)
{
    struct Case { const char *text; qint32 address; };
    // The universe part counts from 1: "2." is (2 - 1) * 512 + 0, and "." is (0 - 1) * 512. "B"
    // adds the doubling offset of 20000. An "A" number above 20000 moves up one more block, since
    // 20001 to 40000 belong to the B side, so "20001 A" is 40001. Results beyond 32 bits saturate.
    const Case cases[] = {
        {"", 0}, {"1", 1}, {"2.1", 513}, {"1.512", 512}, {"12.512", 6144}, {"513", 513}, {"12B", 12},
        {"1 A", 1}, {"1 B", 20001}, {"5 A", 5}, {"5 B", 20005}, {"20000 A", 20000}, {"20000 B", 40000},
        {"20001 A", 40001}, {"2.", 512}, {".", -512}, {"99999999.1", 2147483647}, {"-99999999.1", -2147483647 - 1},
        {"1e30", 2147483647},
    };
    for (const Case &c : cases)
        EXPECT_EQ(dmxAddressFromString(q(c.text)), c.address) << c.text;
}

TEST_F(Conversions, AddressPreferencesAreReadAtEachCall)
{
    set(UniverseSeparatorKey, q("/"));
    EXPECT_EQ(universeSeparator(), q("/"));
    EXPECT_EQ(dmxAddressFromString(q("2/10")), 522);
    // With "/" as separator the point no longer splits the text, so "2.10" is read as a number and
    // cut to 2.
    EXPECT_EQ(dmxAddressFromString(q("2.10")), 2);
    set(UniverseSeparatorKey, q(""));
    // An empty separator falls back to the point.
    EXPECT_EQ(universeSeparator(), q("."));
    set(DoublingOffsetKey, q("100"));
    // With an offset of 100, "5 B" is 105 and "100 B" is 200, so "101 A" starts the next block at
    // 201.
    EXPECT_EQ(dmxAddressWithDimmerDoubling(q("5 B")), 105);
    EXPECT_EQ(dmxAddressWithDimmerDoubling(q("100 B")), 200);
    EXPECT_EQ(dmxAddressWithDimmerDoubling(q("101 A")), 201);
    set(DoublingOffsetKey, 0);
    // An offset of zero, like the negative one below, falls back to 20000.
    EXPECT_EQ(dmxAddressWithDimmerDoubling(q("1 B")), 20001);
    set(DoublingOffsetKey, q("-4"));
    EXPECT_EQ(dmxAddressWithDimmerDoubling(q("1 B")), 20001);
}

TEST_F(Conversions, LetterSuffixedNumbers)
{
    struct Case { const char *text; float value; };
    // A letter adds its place in the alphabet as hundredths, so "z" is 0.26. A trailing point or
    // minus adds nothing.
    const Case cases[] = {{"12B", 12.02f}, {"C", 0.03f}, {"z", 0.26f}, {"7", 7}, {"1.5", 1.5f}, {"", 0}, {"12.", 12}, {"4-", 4}};
    for (const Case &c : cases)
        EXPECT_FLOAT_EQ(floatFromLetterSuffixedNumber(q(c.text)), c.value) << c.text;
}

TEST_F(Conversions, ReplaceEndsAndSplits)
{
    EXPECT_EQ(substringBefore(q("a=b=c"), q("=")), q("a"));
    EXPECT_EQ(substringAfter(q("a=b=c"), q("=")), q("b=c"));
    // A separator that is missing or empty gives null. One found at the very end gives text that
    // is empty but not null, so callers can tell the two apart.
    EXPECT_TRUE(substringBefore(q("abc"), q("=")).isNull());
    EXPECT_TRUE(substringAfter(q("abc"), q("")).isNull());
    EXPECT_FALSE(substringAfter(q("abc="), q("=")).isNull());
    EXPECT_TRUE(substringAfter(q("abc="), q("=")).isEmpty());
    EXPECT_EQ(splitString(q("a,,b"), q(",")), (QStringList{q("a"), q(""), q("b")}));
    // Empty text still holds one empty field, while a null string holds none.
    EXPECT_EQ(splitString(q(""), q(",")), QStringList{q("")});
    EXPECT_TRUE(splitString(QString(), q(",")).isEmpty());

    EXPECT_EQ(replaceFirstOccurrence(q("a.b.c"), q("."), q("--")), q("a--b.c"));
    EXPECT_EQ(replaceFirstOccurrence(q("abc"), q("x"), q("y")), q("abc"));
    struct Case { const char *text, *find, *replacement, *result; };
    // Replaced text must not be searched again, or "a" to "aa" would never come to an end.
    const Case cases[] = {
        {"a.b.c", ".", "-", "a-b-c"},
        {"a.b", ".", "..", "a..b"},        // the replacement holds the find text
        {"aaa", "a", "aa", "aaaaaa"},
        {"abc", "", "x", "abc"},           // empty find text
        {"abab", "ab", "", ""},
        {"xyz", "q", "r", "xyz"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(replaceAllOccurrences(q(c.text), q(c.find), q(c.replacement)), q(c.result)) << c.text;
}

TEST_F(Conversions, CsvFields)
{
    QString row;
    appendCSVField(q("plain"), row, q(","), false);
    // The last argument puts the separator in front of the field. A field that contains the
    // separator is quoted and its inner quotes are doubled; the next one has quotes but no comma
    // and stays unquoted.
    appendCSVField(q("a,\"b\" \"c\""), row, q(","), true);
    appendCSVField(q("say \"hi\""), row, q(","), true);
    EXPECT_EQ(row, q("plain,\"a,\"\"b\"\" \"\"c\"\"\",say \"hi\""));
}

TEST_F(Conversions, CharactersAndCleaning)
{
    EXPECT_TRUE(stringIsEmpty(q("")));
    // A null string is neither empty for stringIsEmpty nor non-empty for isNotEmptyString, so the
    // two are not opposites.
    EXPECT_FALSE(stringIsEmpty(QString()));
    EXPECT_FALSE(stringIsEmpty(q("x")));
    EXPECT_TRUE(isEmptyString(q("")));
    EXPECT_FALSE(isNotEmptyString(QString()));
    EXPECT_TRUE(isNotEmptyString(q(" ")));
    EXPECT_TRUE(stringContains(q("abc"), q("bc")));
    // This differs from QString::contains, which finds an empty text in any string.
    EXPECT_FALSE(stringContains(q("abc"), q("")));
    EXPECT_TRUE(isLineEndCharacter(u'\r'));
    EXPECT_FALSE(isLineEndCharacter(u' '));
    EXPECT_TRUE(isNumericCharacter(u'-'));
    EXPECT_FALSE(isNumericCharacter(u'+'));
    EXPECT_FALSE(hasNonNumericCharacter(q("")));
    EXPECT_FALSE(hasNonNumericCharacter(q("-1.5")));
    EXPECT_TRUE(hasNonNumericCharacter(q("1 5")));

    EXPECT_EQ(removeTabsAndSpaces(q(" a\tb c ")), q("abc"));
    EXPECT_EQ(trimLeadingBlanks(q("   ")), q(""));
    EXPECT_EQ(trimLeadingBlanks(q(" \tab c")), q("ab c"));
    // Blanks between two delimiters stay, the delimiters stay too, and an unclosed one at the end
    // is kept.
    EXPECT_EQ(removeBlanksOutsideDelimiters(q(" a b 'c d' e\t'f"), '\''), q("ab'c d'e'f"));
    EXPECT_EQ(removeLineBreaks(q("a\r\nb\n")), q("ab"));
    EXPECT_EQ(nonEmptyLines(q("\r\na\r\n\r\nb")), (QStringList{q("a"), q("b")}));
    EXPECT_EQ(nonEmptyLines(q("x\ny\n")), (QStringList{q("x"), q("y")}));
    // Tab, line feed and carriage return survive the removal of control characters.
    EXPECT_EQ(removeControlCharacters(q("a\x01\tb\x1f\n\r")), q("a\tb\n\r"));
    // The first argument is cleaned and goes behind the second.
    EXPECT_EQ(appendWithoutControlCharacters(q("b\x07"), q("a:")), q("a:b"));
}

TEST_F(Conversions, Escaping)
{
    EXPECT_EQ(xmlEscapedString(q("<a href='x'>\"T&C\"</a>")),
              q("&lt;a href=&apos;x&apos;&gt;&quot;T&amp;C&quot;&lt;/a&gt;"));
    // Text that is already escaped gets escaped again, so it must pass through once.
    EXPECT_EQ(xmlEscapedString(q("&amp;")), q("&amp;amp;"));
    EXPECT_EQ(xmlEscapedString(q("plain")), q("plain"));
    // The letter ü stays as it is, whereas "-" and "€" are percent-encoded, the latter as its
    // three UTF-8 bytes.
    EXPECT_EQ(urlEncodeAlphanumeric(q("a b/ü-1")), q("a%20b%2Fü%2D1"));
    EXPECT_EQ(urlEncodeAlphanumeric(q("€")), q("%E2%82%AC"));
    EXPECT_EQ(urlDecode(q("a%20b%2F%C3%BC")), q("a b/ü"));
    EXPECT_EQ(urlDecode(q("")), q(""));
    // Null marks text that cannot be decoded: a cut-off escape, wrong hex digits or bytes that are
    // not UTF-8.
    EXPECT_TRUE(urlDecode(q("100%")).isNull());
    EXPECT_TRUE(urlDecode(q("%zz")).isNull());
    EXPECT_TRUE(urlDecode(q("%FF")).isNull()); // not UTF-8
    // "+" has to become a blank before the percent escapes are decoded, or "%2B" would end as a
    // blank too.
    EXPECT_EQ(formUrlDecode(q("a+b%2Bc")), q("a b+c"));
    const QString round = q("Cue 1 & 2 / \"FL\" ü");
    EXPECT_EQ(urlDecode(urlEncodeAlphanumeric(round)), round);
}
