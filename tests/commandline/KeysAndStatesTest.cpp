#include "CommandLineFixture.h"

#include "patch/QZSubindexList.h"
#include "platform/CTUserDefaults.h"

using namespace tessaline;
using namespace tessaline::test;

namespace {

using State = QZCommandLineController::CommandState;

// Keys typed on an empty line: the text and state they leave, or the empty
// line of an executed command.
TEST_F(CommandLineTest, KeysBecomeCommandTextAndState)
{
    struct Case
    {
        const char *keys;
        const char *text;
        int state;
    };
    const Case cases[] = {
        {"1t5", "1>5", State::kChannels}, // thru is tested before time
        {"1/5", "1>5", State::kChannels},
        {"1,2+3", "1&2&3", State::kChannels},
        {"12.p", "12.Pan", State::kChannels},
        {"1q", "cue: ", State::kCue},
        {"1r", "record: ", State::kCue},
        {"1a5", "1@5", State::kLevel}, // one level digit waits
        {"1@H8", "1@H8", State::kLevel},
        {"1@H80", "1@H80", State::kLevel}, // hexadecimal levels wait for Enter
        {"1@D25", "1@D25", State::kLevel}, // a DMX level waits for its third digit
        {"1@r", "1@record:", State::kRecordChannels},
        {"1@c", "1copyTo:", State::kRecordChannels},
        {"1@Q", "1@", State::kLevel}, // a letter without meaning is dropped
        {"r", "record: ", State::kCue},
        {"r!", "record!: ", State::kCue},
        {"rq", "record cue: ", State::kCue},
        {"q5t", "cue: 5 time:", State::kCue},
        {"q5t2t", "cue: 5 time:2 downtime:", State::kCue},
        {"g", "group: ", State::kGroupSub},
        {"g3a", "group: 3@", State::kGroupSub},
        {"G!", "Group!: ", State::kGroupSub},
        {"m", "dimmer: ", State::kDimmerCheck},
        {"#", "patch:", State::kPatch},
        {"?", "find:", State::kFind},
        {"^", "Display:", State::kOtherCommand},
        {"^p", "Display:Pan", State::kOtherCommand},
        {"x", "", State::kEmpty}, // no last command to repeat
        {"i", "time: ", State::kOtherCommand}, // intensity shown: "i" is time
        {"1@5f", "1@5", State::kLevel},
    };
    for (const Case &c : cases) {
        cl->clearCommandLine();
        type(QString::fromLatin1(c.keys));
        EXPECT_EQ(cl->currentCommand(), QString::fromLatin1(c.text)) << c.keys;
        EXPECT_EQ(cl->commandState(), c.state) << c.keys;
    }
}

// Letters typed as words: after "." they spell a parameter's name of the
// shipped parameter list, whatever keys they are; on an empty line a command
// word typed letter by letter arrives as that word.
TEST_F(CommandLineTest, LettersSpellParameterNamesAndCommandWords)
{
    doc.setSubindexList(
        QZSubindexList::subindexListWithContentsOfFile(QStringLiteral(TESSALINE_SHARE_DIR "/subindices.qzsubindices")));
    struct Case
    {
        const char *keys;
        const char *text;
        int state;
    };
    const Case cases[] = {
        {"32.P", "32.P", State::kChannels},
        {"32.Pa", "32.Pa", State::kChannels},
        {"32.Pan", "32.Pan", State::kChannels},
        {"32.pan", "32.Pan@", State::kLevel}, // "p" wrote Pan: "a" is at
        {"32.Amber", "32.Amber", State::kChannels},
        {"32.Blue", "32.Blue", State::kChannels}, // "B" wrote Beam, "l" begins Blue
        {"32.Px", "32.P", State::kChannels}, // no name begins "Px"
        {"12.pt5", "12.Pan>5", State::kChannels},
        {"12.Pan>14.Pan", "12.Pan>14.Pan", State::kChannels},
        {"Go", "Go", State::kOtherCommand}, // "G" alone is Group
        {"GoToCue:1", "GoToCue: 1", State::kCue},
        {"cue", "cue: ", State::kCue},
        {"Gox", "Go", State::kOtherCommand}, // no word begins "Gox"
    };
    for (const Case &c : cases) {
        cl->clearCommandLine();
        type(QString::fromLatin1(c.keys));
        EXPECT_EQ(cl->currentCommand(), QString::fromLatin1(c.text)) << c.keys;
        EXPECT_EQ(cl->commandState(), c.state) << c.keys;
    }
}

TEST_F(CommandLineTest, CompleteLevelsExecuteByThemselves)
{
    type(QStringLiteral("1t5a50"));
    EXPECT_EQ(cl->currentCommand(), QString());
    EXPECT_EQ(cl->commandState(), State::kEmpty);
    for (int ch = 1; ch <= 5; ++ch)
        EXPECT_FLOAT_EQ(level(ch), 50) << ch;
    EXPECT_FLOAT_EQ(level(6), 0);
    EXPECT_EQ(cl->lastCommand(), QStringLiteral("1>5"));

    type(QStringLiteral("7@f"));
    EXPECT_FLOAT_EQ(level(7), 100);
    type(QStringLiteral("8@D255"));
    EXPECT_FLOAT_EQ(level(8), 100);
    // A two-digit level waits for nothing; a one-digit one for Enter.
    type(QStringLiteral("9@5"));
    EXPECT_FLOAT_EQ(level(9), 0);
    type(QStringLiteral("\r"));
    EXPECT_FLOAT_EQ(level(9), 5);
    // The command was echoed as typed, then cleared.
    ASSERT_GE(feedback.echoes.size(), 2u);
    EXPECT_EQ(feedback.echoes.back(), std::nullopt);
}

TEST_F(CommandLineTest, ExceptionsLeaveChannelsOutOfARange)
{
    type(QStringLiteral("1>10@f"));
    type(QStringLiteral("1>10-3-5@00"));
    for (int ch = 1; ch <= 10; ++ch)
        EXPECT_FLOAT_EQ(level(ch), ch == 3 || ch == 5 ? 100 : 0) << ch;
}

TEST_F(CommandLineTest, RepeatKeysReuseTheLastChannelList)
{
    type(QStringLiteral("2&4@50"));
    type(QStringLiteral("f"));
    EXPECT_FLOAT_EQ(level(2), 100);
    EXPECT_FLOAT_EQ(level(4), 100);
    type(QStringLiteral("x"));
    EXPECT_FLOAT_EQ(level(4), 0);
    // The second up key: in live mode an empty line makes "u" unmark.
    type(QStringLiteral("+"));
    EXPECT_FLOAT_EQ(level(2), 10) << "one level bump";
}

TEST_F(CommandLineTest, DeletingKeywordsRemovesThemWhole)
{
    type(QStringLiteral("q5t"));
    ASSERT_EQ(cl->currentCommand(), QStringLiteral("cue: 5 time:"));
    type(QString(QChar(127)));
    EXPECT_EQ(cl->currentCommand(), QStringLiteral("cue: 5 "));
    cl->clearCommandLine();
    type(QStringLiteral("r"));
    type(QString(QChar(0xF702))); // left arrow deletes like Delete
    EXPECT_EQ(cl->currentCommand(), QStringLiteral("record:"));
    type(QString(QChar(127)));
    EXPECT_EQ(cl->currentCommand(), QString());
    EXPECT_EQ(cl->commandState(), State::kEmpty);
}

TEST_F(CommandLineTest, IntensityKeyShowsIntensityWhileAnotherSubindexIsShown)
{
    doc.setCurrentSubindex(2);
    type(QStringLiteral("i"));
    EXPECT_EQ(cl->currentCommand(), QString());
    EXPECT_EQ(doc.currentSubindex(), 0);
    type(QStringLiteral("i"));
    EXPECT_EQ(cl->currentCommand(), QStringLiteral("time: "));
}

TEST_F(CommandLineTest, ShortcutTable)
{
    EXPECT_EQ(QString::fromLatin1(QZCommandLineController::kDefaultShortcuts).size(), 51);
    EXPECT_EQ(QZCommandLineController::shortcutStringAtindex(20), QStringLiteral("`"));
    EXPECT_TRUE(QZCommandLineController::shortcutStringAtindex(51).isNull());
    // Structural characters and digits are never shortcuts.
    for (const char *refused : {"7", "&", ".", ":", ">", "@", ""}) {
        QZCommandLineController::setShortcutAtIndex(QString::fromLatin1(refused), 4);
        EXPECT_EQ(QZCommandLineController::shortcutStringAtindex(4), QStringLiteral("t")) << refused;
    }
    QZCommandLineController::setShortcutAtIndex(QStringLiteral("T"), 60);
    QZCommandLineController::setShortcutAtIndex(QStringLiteral("y"), 0);
    EXPECT_EQ(QZCommandLineController::shortcutStringAtindex(0), QStringLiteral("y"));
    EXPECT_EQ(QZCommandLineController::commandButtonTitles().value(QStringLiteral("record")), QStringLiteral("Record-y"));
    type(QStringLiteral("y"));
    EXPECT_EQ(cl->currentCommand(), QStringLiteral("record: "));
}

TEST_F(CommandLineTest, StarKeyPreferenceMakesStarTheAtKey)
{
    auto &defaults = CTUserDefaults::standardUserDefaults();
    defaults.setBoolForKey(true, QStringLiteral("star_key_always_at"));
    QZCommandLineController::setupShortcutsFromDefaults();
    type(QStringLiteral("3*50"));
    EXPECT_FLOAT_EQ(level(3), 50);
    type(QStringLiteral("q"));
    EXPECT_EQ(cl->currentCommand(), QStringLiteral("cue: "));
    defaults.setBoolForKey(false, QStringLiteral("star_key_always_at"));
    // A saved table of the wrong length is ignored.
    defaults.setObjectForKey(QStringLiteral("short"), QStringLiteral("cmd_line_shortcuts"));
    QZCommandLineController::setupShortcutsFromDefaults();
    EXPECT_EQ(QZCommandLineController::shortcutStringAtindex(0), QStringLiteral("r"));
    defaults.setObjectForKey(QVariant(), QStringLiteral("cmd_line_shortcuts"));
}

TEST_F(CommandLineTest, ChannelClicksBuildTheList)
{
    cl->addChannelToCommandLineToggle(3, false);
    cl->addChannelToCommandLineToggle(1, false);
    EXPECT_EQ(cl->currentCommand(), QStringLiteral("3&1")) << "in click order";
    EXPECT_EQ(cl->commandState(), State::kChannels);
    cl->addChannelToCommandLineToggle(3, true);
    EXPECT_EQ(cl->currentCommand(), QStringLiteral("1"));
    cl->addChannelToCommandLineToggle(1, true);
    EXPECT_EQ(cl->commandState(), State::kEmpty);
    cl->addChannelToCommandLineToggle(0, false); // outside the patch: ignored
    cl->addChannelToCommandLineToggle(101, false);
    EXPECT_EQ(cl->currentCommand(), QString());
}

TEST_F(CommandLineTest, AppendedStringsJoinAndExecute)
{
    cl->appendStringToCommandLine(QStringLiteral("4"));
    cl->appendStringToCommandLine(QStringLiteral("6"));
    EXPECT_EQ(cl->currentCommand(), QStringLiteral("4&6"));
    cl->appendStringToCommandLine(QStringLiteral("@30\\n"));
    EXPECT_EQ(cl->currentCommand(), QString());
    EXPECT_FLOAT_EQ(level(4), 30);
    EXPECT_FLOAT_EQ(level(6), 30);
}

TEST_F(CommandLineTest, OscCharactersAreFedOneByOne)
{
    cl->addCharacterFromOSCStringToCommandLine(QStringLiteral("5@40"));
    EXPECT_FLOAT_EQ(level(5), 40);
}

} // namespace

// The go-to-cue key after a cue number goes to that cue, whether the number
// was started with the go-to-cue key itself or with the cue key.
TEST_F(CommandLineTest, TheGoToCueKeyAfterACueNumberGoesThere)
{
    for (int n = 1; n <= 9; ++n)
        doc.cues()->cueForCueNumberCreateChannelsSetup(float(n), true, doc.channelsSetup().get());
    doc.setModeToLive(true);
    for (const char *keys : {"E9E", "E4.5E", "q7E"}) {
        if (QString::fromLatin1(keys) == QLatin1String("E4.5E"))
            doc.cues()->cueForCueNumberCreateChannelsSetup(4.5f, true, doc.channelsSetup().get());
        const QString number = QString::fromLatin1(keys).mid(1).chopped(1);
        cl->clearCommandLine();
        cl->exchangeLastRefusal(QString());
        // Past the double-GO guard since the last go.
        clock->set(clock->now() + 5);
        type(QString::fromLatin1(keys));
        EXPECT_EQ(cl->exchangeLastRefusal(QString()), QString()) << keys;
        ASSERT_TRUE(doc.liveCue()->currentCue()) << keys;
        EXPECT_FLOAT_EQ(doc.liveCue()->currentCue()->number(), number.toFloat()) << keys;
        EXPECT_EQ(cl->currentCommand(), QString()) << keys;
    }
}

// "u" is both up and unmark: in live mode an empty line makes it unmark,
// which releases the captured levels; after channels it is up.
TEST_F(CommandLineTest, TheSharedUnmarkKeyReleasesCapturedLevelsOnAnEmptyLiveLine)
{
    doc.setModeToLive(true);
    type(QStringLiteral("5>6@50"));
    ASSERT_TRUE(doc.liveCue()->markForChannelSubindex(5, 0));
    type(QStringLiteral("5u"));
    EXPECT_GT(doc.liveCue()->levelForChannelSubindex(5, 0), 50) << "after channels, up";
    cl->clearCommandLine();
    type(QStringLiteral("u"));
    EXPECT_EQ(cl->currentCommand(), QStringLiteral("unmark"));
    type(QStringLiteral("\r"));
    EXPECT_FALSE(doc.liveCue()->markForChannelSubindex(5, 0));
    EXPECT_FALSE(doc.liveCue()->markForChannelSubindex(6, 0));
    // Outside live mode the key is up on the last channels.
    doc.setModeToLive(false);
    type(QStringLiteral("u"));
    EXPECT_NE(cl->currentCommand(), QStringLiteral("unmark"));
}
