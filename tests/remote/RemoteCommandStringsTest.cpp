/*
 * Checks the functions that recognise command texts and fill their placeholders, from a MIDI level
 * and velocity or from the arguments of an OSC message. Many cases sit in tables, and a failing
 * row prints its input text. A placeholder that cannot be filled is expected to stay in the text
 * unchanged.
 */
#include "remote/QZOSCMessage.h"
#include "remote/RemoteCommandStrings.h"

#include <gtest/gtest.h>

using namespace tessaline;

namespace {

QZOSCMessage floats(std::initializer_list<float> values)
{
    QZOSCMessage m(QStringLiteral("/x"));
    for (float v : values)
        m.addArgument(QZOSCArgument::argumentWithFloat(v));
    return m;
}

TEST(RemoteCommandStrings, ConditionalPiecesNeedOneBarAndFourCharacters)
{
    EXPECT_EQ(conditionalPieceChoice(QStringLiteral("?GO|STOP"), true), QStringLiteral("GO"));
    EXPECT_EQ(conditionalPieceChoice(QStringLiteral("?GO|STOP"), false), QStringLiteral("STOP"));
    // This text is too short and has no bar, and the next one has two bars. Neither counts as
    // conditional, so the result tests false whatever the flag is.
    EXPECT_FALSE(conditionalPieceChoice(QStringLiteral("?a"), true));
    EXPECT_FALSE(conditionalPieceChoice(QStringLiteral("?a|b|c"), true));
    // The empty piece between the two semicolons is kept and counted.
    EXPECT_EQ(commandPiecesOfString(QStringLiteral("a;;b")).size(), 3);
}

TEST(RemoteCommandStrings, MIDIPlaceholders)
{
    struct Case { const char *text; float level; int velocity; const char *expected; };
    // Fractions are cut, not rounded: %w of 39.37 is 100 - 39.37 = 60.63, giving 60. A number
    // after the capital letters scales the result, so %W80 at level 25 is 75 * 0.8 = 60. %e is the
    // distance of the velocity from 64 downwards (65 gives -e1), but small values count up (3
    // gives +e3). %m maps the velocity between two ranges and stops at 100; an empty input range
    // or a missing number leaves it as text. Only the first %v is replaced.
    const Case cases[] = {
        {"1@%v", 39.37f, 50, "1@39"},
        {"1@%w", 39.37f, 50, "1@60"},
        {"1@%V50", 100, 127, "1@50.000000"},
        {"1@%W80", 25, 32, "1@60.000000"},
        {"x%e", 0, 65, "x-e1"},
        {"x%e", 0, 3, "x+e3"},
        {"A%m(0,127,0,50)B", 0, 127, "A50.000000B"},
        {"%m(0,127,0,200)", 0, 127, "100.000000"},
        {"%m(0,0,0,100)", 0, 127, "%m(0,0,0,100)"},
        {"%m(1,2,3)", 0, 127, "%m(1,2,3)"},
        {"%v%v", 10, 13, "10%v"},
        {"GO", 10, 13, "GO"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(replaceVelocityArgumentsInStringLevelVelocity(QString::fromLatin1(c.text), c.level, c.velocity),
                  QString::fromLatin1(c.expected))
            << c.text;
}

TEST(RemoteCommandStrings, LevelOfMasterWordsFromMIDI)
{
    EXPECT_FLOAT_EQ(levelFromMIDICommand(QStringLiteral("master@%v"), 40), 40);
    EXPECT_FLOAT_EQ(levelFromMIDICommand(QStringLiteral("master@%w"), 40), 60);
    EXPECT_FLOAT_EQ(levelFromMIDICommand(QStringLiteral("master@%V50"), 100), 50);
    // A plain number wins over the incoming level of 10, and a word without @ gives 0.
    EXPECT_FLOAT_EQ(levelFromMIDICommand(QStringLiteral("master@75"), 10), 75);
    EXPECT_FLOAT_EQ(levelFromMIDICommand(QStringLiteral("master"), 10), 0);
}

TEST(RemoteCommandStrings, OSCPlaceholdersTakeOneArgumentEach)
{
    struct Case { const char *text; std::initializer_list<float> args; const char *expected; };
    // Arguments are used up from left to right, so with a single value the second %p stays. %p and
    // %q turn 0 to 1 into percent, %q counting down from 100 (0.25 gives 75.00), while %d takes
    // 255 as full. %f inserts the value itself, padded with a space.
    const Case cases[] = {
        {"1@%p", {0.5f}, "1@50.00"},
        {"1@%f", {0.5f}, "1@ 0.5"},
        {"1@%d", {255}, "1@100.00"},
        {"1@%q", {0.25f}, "1@75.00"},
        {"%i", {128}, "128"},
        {"1@%p&2@%p", {0.1f, 0.2f}, "1@10.00&2@20.00"},
        {"1@%p&2@%p", {0.1f}, "1@10.00&2@%p"},
        {"%m(0,1,0,100)", {0.5f}, "50.000000"},
        {"%m(0,1)", {0.5f}, "%m(0,1)"},
        {"1@%p", {}, "1@%p"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(replaceArgumentsInStringForMessage(QString::fromLatin1(c.text), floats(c.args)),
                  QString::fromLatin1(c.expected))
            << c.text;
    QZOSCMessage text(QStringLiteral("/x"));
    text.addArgument(QZOSCArgument::argumentWithString(QStringLiteral("FL")));
    EXPECT_EQ(replaceArgumentsInStringForMessage(QStringLiteral("3.5@%s"), text), QStringLiteral("3.5@FL"));
}

TEST(RemoteCommandStrings, ChannelAtRecognition)
{
    // The channel part may be empty, as in "@50", and may hold & and dots.
    for (const char *yes : {"1&2.3@%v", "5@50", "4@%V80", "@50", "3.5@%s"})
        EXPECT_TRUE(stringRepresentsChannelAtCommand(QString::fromLatin1(yes))) << yes;
    // Spaces, a second @, an & after the @, %m and plain words such as FL on the level side all
    // rule a text out.
    for (const char *no : {"", "1@%50", "1 @ 50", "GO", "1@2@3", "1@%m(0,127,0,100)", "3.5@FL", "1@2&3"})
        EXPECT_FALSE(stringRepresentsChannelAtCommand(QString::fromLatin1(no))) << no;
}

TEST(RemoteCommandStrings, ChannelNumberTextsCarryNoCommands)
{
    for (const char *yes : {"5", "12.3", "007"})
        EXPECT_TRUE(isChannelNumberText(QString::fromLatin1(yes))) << yes;
    // The last text is a single digit outside ASCII, written as UTF-8, which is why this loop uses
    // fromUtf8. A check built on QChar::isDigit would accept it.
    for (const char *no : {"", "5;record:1", "5.", ".5", "1.2.3", "5@9", "-1", "\xd9\xa5"})
        EXPECT_FALSE(isChannelNumberText(QString::fromUtf8(no))) << no;
}

} // namespace
