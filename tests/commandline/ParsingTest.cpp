/*
 * Runs command text through the controller `cl` and checks what comes out: the normalised string,
 * the parsed channel list, or the levels, marks, times and selection left in the show. Text goes
 * in by three routes: keys through `type`, whole strings through `interpretExternalCommandString`,
 * and the command field set directly. Within a test the steps share the show, the last command and
 * the undo stack, so many expectations depend on the commands before them.
 */
#include "CommandLineFixture.h"

#include "platform/CTUserDefaults.h"

using namespace tessaline;
using namespace tessaline::test;

namespace {

TEST_F(CommandLineTest, ExternalStringsAreStandardised)
{
    // Input that names no channel borrows this one: "+10" becomes "4@+10" and "@50" becomes
    // "4@50".
    cl->setLastCommand(QStringLiteral("4"));
    const std::pair<const char *, const char *> cases[] = {
        {"q5", "cue:5"},           {"g3@50", "group: 3@50"},  {"1/5*50", "1>5@50"},
        {"1/5/7", "1>5/7"},        {"+10", "4@+10"},          {"-10", "4@-10"},
        {"t3", "time:3"},          {"time:3", "time:3"},      {"s2@40", "sub: 2@40"},
        {"Group:3", "Group:3"},    {"GoToCue:4", "GoToCue:4"}, {"^Pan", "Display:Pan"},
        {"@50", "4@50"},           {"patch:1>4@1", "patch:1>4@1"},
    };
    for (const auto &[in, expected] : cases)
        EXPECT_EQ(cl->standardizeExternalCommandString(QString::fromLatin1(in)), QString::fromLatin1(expected)) << in;
}

TEST_F(CommandLineTest, ExternalStringsRunInOrderAndLeaveTheFieldAlone)
{
    // The 9 stays pending in the field, so the last check can tell whether the external string
    // overwrote it.
    type(QStringLiteral("9"));
    // The semicolon separates two commands. The first is normalised to "1>5@50" before it runs.
    cl->interpretExternalCommandString(QStringLiteral("1/5*50;7@20"));
    for (int ch = 1; ch <= 5; ++ch)
        EXPECT_FLOAT_EQ(level(ch), 50) << ch;
    EXPECT_FLOAT_EQ(level(7), 20);
    EXPECT_EQ(cl->currentCommand(), QStringLiteral("9"));
}

TEST_F(CommandLineTest, ChannelLists)
{
    doc.setCurrentSubindex(0);
    using Refs = QZCommandLineController::ChannelRefs;
    // The parse depends on this state: the last check switches to the cue state, where "1" gives
    // no list.
    cl->setCommandState(QZCommandLineController::kLevel);
    EXPECT_EQ(cl->channelArrayFromCommandString(QStringLiteral("1 & 3 > 5 @ 50")), (Refs{{1, 0}, {3, 0}, {4, 0}, {5, 0}}));
    // Reversed ends still give ascending channels.
    EXPECT_EQ(cl->channelArrayFromCommandString(QStringLiteral("5>3@50")), (Refs{{3, 0}, {4, 0}, {5, 0}}));
    // A range with no upper end gives an empty list, which is distinct from the nullopt of a
    // refused one.
    EXPECT_EQ(cl->channelArrayFromCommandString(QStringLiteral("1>@50")), (Refs{}));
    // Subindices that differ at the two ends, and channel 0 at an end, spoil the list.
    EXPECT_EQ(cl->channelArrayFromCommandString(QStringLiteral("1.2>5@50")), std::nullopt);
    EXPECT_EQ(cl->channelArrayFromCommandString(QStringLiteral("0>5@50")), std::nullopt);
    // A range beyond any patch is refused rather than walked.
    EXPECT_EQ(cl->channelArrayFromCommandString(QStringLiteral("1>2000000000@50")), std::nullopt);
    // 2049 is the first end refused; 2048 is still accepted below.
    EXPECT_EQ(cl->channelArrayFromCommandString(QStringLiteral("1>2049@50")), std::nullopt);
    // A range within the limit is clipped to the show's channels.
    const auto clipped = cl->channelArrayFromCommandString(QStringLiteral("99>2048@50"));
    // Stops the test here if there is no list, as the next line dereferences it.
    ASSERT_TRUE(clipped);
    EXPECT_EQ(*clipped, (Refs{{99, 0}, {100, 0}}));
    cl->setCommandState(QZCommandLineController::kCue);
    EXPECT_EQ(cl->channelArrayFromCommandString(QStringLiteral("1")), std::nullopt);
}

TEST_F(CommandLineTest, InvalidRangesChangeNothing)
{
    cl->interpretExternalCommandString(QStringLiteral("1>2000000000@50"));
    cl->interpretExternalCommandString(QStringLiteral("1.2>5@50"));
    for (int ch = 1; ch <= 100; ++ch)
        ASSERT_FLOAT_EQ(level(ch), 0) << ch;
    EXPECT_FALSE(doc.undoManager().canUndo() && cue()->levelForChannelSubindex(1, 0) != 0);
}

TEST_F(CommandLineTest, LevelsNeverWrapToADarkByte)
{
    // D takes a decimal byte and H a hexadecimal one, so D128 and H80 both give 128 / 2.55, about
    // 50.2 percent. D300 must stop at 100: kept in 8 bits it would be 300 - 256 = 44, about 17
    // percent.
    const std::pair<const char *, double> cases[] = {
        {"1@120", 100}, {"1@D300", 100}, {"1@D128", 128 / 2.55}, {"1@H80", 128 / 2.55},
        {"1@FL", 100},  {"1@-5", 0},     {"1@50", 50},
    };
    for (const auto &[command, expected] : cases) {
        // Darkens the channel first, so a level left by the previous case cannot satisfy this one.
        cl->interpretExternalCommandString(QStringLiteral("1@00"));
        cl->interpretExternalCommandString(QString::fromLatin1(command));
        EXPECT_NEAR(level(1), expected, 0.01) << command;
    }
}

TEST_F(CommandLineTest, OneUndoGroupPerCommandAndRedoRestoresIt)
{
    type(QStringLiteral("1>5@50"));
    type(QStringLiteral("2@80"));
    doc.undoManager().undo();
    EXPECT_FLOAT_EQ(level(2), 50);
    // The mark survives the first undo because "1>5@50" had already marked channel 2; it goes only
    // with the second.
    EXPECT_TRUE(cue()->markForChannelSubindex(2, 0));
    doc.undoManager().undo();
    for (int ch = 1; ch <= 5; ++ch)
        EXPECT_FLOAT_EQ(level(ch), 0) << ch;
    EXPECT_FALSE(cue()->markForChannelSubindex(2, 0));
    // A single redo brings back the first command only, so channel 2 returns to 50, not 80.
    doc.undoManager().redo();
    for (int ch = 1; ch <= 5; ++ch)
        EXPECT_FLOAT_EQ(level(ch), 50) << ch;
}

TEST_F(CommandLineTest, RepeatLevelPreference)
{
    auto &defaults = CTUserDefaults::standardUserDefaults();
    // Supplies the level to repeat, 40.
    type(QStringLiteral("2@40"));
    type(QStringLiteral("1@\r"));
    EXPECT_FLOAT_EQ(level(1), 0) << "off: a bare @ does nothing";
    defaults.setBoolForKey(true, QStringLiteral("enable_repeat_level"));
    type(QStringLiteral("1@\r"));
    EXPECT_FLOAT_EQ(level(1), 40);
    // The defaults object is shared, so the preference is put back for later tests. A failed
    // EXPECT does not leave the function, so this line is still reached.
    defaults.setBoolForKey(false, QStringLiteral("enable_repeat_level"));
}

TEST_F(CommandLineTest, Times)
{
    // Live mode times the live cue's current cue.
    ASSERT_TRUE(doc.liveMode());
    const auto c = doc.liveCue()->currentCue();
    ASSERT_TRUE(c);
    struct Case
    {
        const char *command;
        double up, down, follow;
    };
    // The cases build on each other. "time:3" sets both up and down and keeps the follow of 2 from
    // the first case, "*" keeps up at 3 while down becomes 4, and 1:30 is read as 90 seconds.
    const Case cases[] = {
        {"time:3downtime:5follow:2", 3, 5, 2},
        {"time:3", 3, 3, 2},
        {"time:*downtime:4", 3, 4, 2},
        {"time:1:30", 90, 90, 2},
    };
    for (const Case &t : cases) {
        // Entered in the field: an external string would turn "*" into "@".
        cl->setCommandFieldString(QString::fromLatin1(t.command));
        cl->setCommandStateWithString(cl->currentCommand());
        cl->commandFieldChanged();
        EXPECT_DOUBLE_EQ(c->up(), t.up) << t.command;
        EXPECT_DOUBLE_EQ(c->down(), t.down) << t.command;
        EXPECT_DOUBLE_EQ(c->followon(), t.follow) << t.command;
    }
    // Takes back only "time:1:30", returning to the 3 and 4 of the case before it.
    doc.undoManager().undo();
    EXPECT_DOUBLE_EQ(c->up(), 3);
    EXPECT_DOUBLE_EQ(c->down(), 4);
    cl->interpretExternalCommandString(QStringLiteral("time:!"));
    EXPECT_TRUE(playback->liveController().quickmode());
    cl->interpretExternalCommandString(QStringLiteral("time:f"));
    EXPECT_FALSE(playback->liveController().quickmode());
}

TEST_F(CommandLineTest, HomeAndSelect)
{
    // Gives home a level to remove; channel 4 below stays dark, showing that select highlights
    // without raising.
    type(QStringLiteral("3@50"));
    cl->interpretExternalCommandString(QStringLiteral("3@home"));
    EXPECT_FLOAT_EQ(level(3), 0);
    cl->interpretExternalCommandString(QStringLiteral("4@select"));
    EXPECT_FLOAT_EQ(level(4), 0);
    EXPECT_TRUE(doc.channelsSetup()->highlightForChannelAtNumber(4));
}

} // namespace

namespace {

TEST_F(CommandLineTest, FullPatchRange)
{
    // Grows the show to the largest range end the parser accepts, before patching and updating, so
    // that no part of the range is clipped.
    ASSERT_TRUE(doc.setUndoableNumberOfChannels(2048));
    doc.patchOneToOne();
    doc.updateAllForChannelsSetup();
    cl->interpretExternalCommandString(QStringLiteral("1>2048@50"));
    qint64 firstDark = 0;
    // Walking downwards leaves the lowest wrong channel in `firstDark`. Channels start at 1, so 0
    // means none was found.
    for (qint64 ch = 2048; ch >= 1; --ch)
        if (level(ch) != 50)
            firstDark = ch;
    EXPECT_EQ(firstDark, 0) << doc.numberOfChannels() << " " << cue()->numberOfChannels() << " " << cl->lastCommand().toStdString();
}

} // namespace
