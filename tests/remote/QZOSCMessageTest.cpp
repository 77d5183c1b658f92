/*
 * Exercises the OSC message value type without a socket: matching one address part, matching whole
 * addresses, splitting and rejoining an address, and reading arguments by index. The part table
 * pins the wildcard rules alone, and the whole-address test then builds on them, part by part. The
 * last test fills one message with three arguments and reads, then replaces them, so its checks
 * depend on the order in which they were added.
 */
#include "remote/QZOSCMessage.h"

#include <gtest/gtest.h>

using namespace tessaline;

namespace {

TEST(QZOSCMessage, PatternPartTable)
{
    struct Row
    {
        const char *pattern;
        const char *part;
        bool match;
    };
    // A star with no character left to take refuses, so "*" fails on an empty part and "a*" fails
    // on "a", while in "x*z" against "xyyz" the star covers "yy".
    const Row rows[] = {
        {"*", "anything", true},
        {"*", "", false},
        {"", "", true},
        {"a?c", "abc", true},
        {"a?c", "ac", false},
        {"[a-c]x", "bx", true},
        {"[a-c]x", "-x", true},  // the dash and the range ends match themselves
        {"[a-c]x", "dx", false},
        {"[!a-c]x", "bx", false},
        {"[!a-c]x", "dx", true},
        {"[ab-]x", "bx", true},
        {"[a-]x", "bx", false},  // an open range refuses
        {"[a-c", "b", false},    // unclosed bracket
        {"{foo,bar}", "bar", true},
        {"{foo,bar}", "baz", false},
        {"{foo,bar}x", "foox", true},
        {"{,foo}", "foo", true},
        {"{foo", "foo", false},
        {"x*z", "xyyz", true},
        {"x*z", "xyy", false},
        {"a*", "a", false},      // the star is never reached
        {"a*", "abc", true},
        {"fader*/", "fader", false},
        {"1", "1", true},
        {"go", "goo", false},
    };
    for (const Row &r : rows) {
        EXPECT_EQ(QZOSCMessage::patternPartMatchesAddressPart(QString::fromLatin1(r.pattern), QString::fromLatin1(r.part)), r.match)
            << r.pattern << " vs " << r.part;
    }
}

TEST(QZOSCMessage, WholeAddressesMatchPartByPartInBothDirections)
{
    const QZOSCMessage pattern(QStringLiteral("/fader/*/level"));
    EXPECT_TRUE(pattern.matchesOSCAddressString(QStringLiteral("/fader/3/level")));
    EXPECT_FALSE(pattern.matchesOSCAddressString(QStringLiteral("/fader/3")));
    EXPECT_FALSE(pattern.matchesOSCAddressString(QStringLiteral("/fader/3/level/x")));
    const QZOSCMessage plain(QStringLiteral("/fader/3/level"));
    EXPECT_TRUE(plain.matchesAddressPatternString(QStringLiteral("/fader/[0-9]/level")));
    // The argument is plain text to this call, so the part "3" is compared with the literal
    // "[0-9]" and fails. The line above passes because there the argument is the pattern.
    EXPECT_FALSE(plain.matchesOSCAddressString(QStringLiteral("/fader/[0-9]/level")));
    EXPECT_TRUE(QZOSCMessage().matchesOSCAddress({}));
    EXPECT_TRUE(pattern.lastPatternPartMatchesAddressPart(QStringLiteral("level")));
    // The pattern has three parts, so index 7 has to give false instead of reaching outside the
    // list.
    EXPECT_FALSE(pattern.partAtIndexMatchesAddressPart(7, QStringLiteral("level")));
}

TEST(QZOSCMessage, AddressPartsDropEmptyPieces)
{
    QZOSCMessage m(QStringLiteral("/a//b/"));
    EXPECT_EQ(m.addressPattern(), (QStringList{"a", "b"}));
    EXPECT_EQ(m.addressPatternString(), "/a/b");
    EXPECT_EQ(m.lastAddressPart(), "b");
    // Two parts leave 0 and 1 as valid indexes; the next one gives a null string.
    EXPECT_TRUE(m.addressPartAt(2).isNull());
    // No parts means no slash either: the rejoined text is empty, not "/".
    EXPECT_EQ(QZOSCMessage(QString()).addressPatternString(), "");
    EXPECT_TRUE(QZOSCMessage().firstAddressPart().isNull());
}

TEST(QZOSCMessage, TypedReadsAndMissingArguments)
{
    QZOSCMessage m(QStringLiteral("/x"));
    m.addArgument(QZOSCArgument::argumentWithFloat(0.5f));
    m.addArgument(QZOSCArgument::argumentWithInt(255));
    m.addArgument(QZOSCArgument::argumentWithString(QStringLiteral("7.9")));
    EXPECT_FLOAT_EQ(m.percentageAtIndex(0), 50);
    EXPECT_FLOAT_EQ(m.percentageAtIndex(5), 0);
    // DMX percentages take 255 as full scale, so the integer 255 reads as 100.
    EXPECT_DOUBLE_EQ(m.dmxPercentageAtIndex(1), 100);
    // The text "7.9" is read as a number and cut to 7, not rounded to 8.
    EXPECT_EQ(m.integerAtIndex(2), 7);
    EXPECT_EQ(m.stringAtIndex(1), "255");
    EXPECT_TRUE(m.stringAtIndex(9).isNull());
    EXPECT_EQ(m.percentageStringAtIndex(0), "50.00");
    EXPECT_EQ(m.inversePercentageStringAtIndex(0), "50.00");
    EXPECT_EQ(m.floatStringAtIndex(0), " 0.5");
    EXPECT_EQ(m.dmxPercentageStringAtIndex(1), "100.00");
    // Index 6 lies past the three arguments, so the read falls back to the first one, 0.5.
    EXPECT_FLOAT_EQ(m.firstFloatOrFloatAtIndex(6), 0.5f);
    EXPECT_EQ(m.firstArgumentOrArgumentAtIndex(6), m.argumentAtIndex(0));
    EXPECT_TRUE(m.argumentIsStringAtIndex(2));
    EXPECT_FALSE(m.argumentIsNumberAtIndex(2));
    m.replaceArgumentAtWithFloat(2, 0.25f);
    // Replacing past the end is ignored and does not append, which is why the count below is still
    // 3.
    m.replaceArgumentAtWithFloat(9, 1);
    EXPECT_EQ(m.argumentCount(), 3);
    EXPECT_TRUE(m.argumentAtIndex(2)->isFloatType());
}

} // namespace
