#include "ui/TypingShowWindowFixture.h"

#include "commandline/QZCommandLineController.h"
#include "cues/QZLiveCue.h"
#include "ui/QZShowWindowController.h"
#include "app/QZDisplayModes.h"
#include "cues/QZSubList.h"
#include "cues/QZSub.h"
#include "cues/QZCueList.h"
#include "patch/QZChannelTemplate.h"
#include "patch/QZChannelsSetup.h"
#include "playback/QZDocumentPlayback.h"
#include "playback/QZLiveController.h"
#include "ui/QZCueView.h"

#include <QLabel>
#include <QLineEdit>

#include <functional>

namespace tessaline::test {
namespace {

// The show window's command field as the operator uses it: keys typed in
// the channel display, the answer read where the operator looks.
class CommandAnswers : public TypingShowWindowFixture
{
protected:
    // Keys as typed, "\n" for Return.
    void keys(const QString &typed)
    {
        for (QChar c : typed) {
            if (c == u'\n')
                QTest::keyClick(view, Qt::Key_Return);
            else
                QTest::keyClicks(view, QString(c));
        }
        QCoreApplication::processEvents();
    }
    double liveLevel(qint64 channel) const { return doc().liveCue()->levelForChannelSubindex(channel, 0); }
    QLabel *answer() const { return window->commandStatus(); }
    QLineEdit *field() const { return window->commandField(); }
    // The answer is shown inside the field, starting just after what is
    // typed there (not at the far end of a wide field).
    bool answerSitsWhereTheOperatorTypes() const
    {
        if (!answer()->isVisible() || answer()->parentWidget() != field())
            return false;
        const int typedEnd = field()->fontMetrics().horizontalAdvance(field()->text()) + 20;
        const QRect shown = answer()->geometry();
        return shown.left() <= typedEnd && field()->rect().contains(shown.topLeft())
               && shown.width() >= std::min(answer()->sizeHint().width(), field()->width() / 2);
    }
};

// Every command that does nothing, or less than it says, answers in the
// command field: what was typed is named, and the line is ready for the next.
TEST_F(CommandAnswers, EveryRefusedOrCutCommandAnswersInTheCommandField)
{
    ASSERT_TRUE(doc().liveMode());
    ASSERT_EQ(doc().numberOfChannels(), 100);
    struct Case
    {
        const char *typed;
        const char *answer;
        const char *line; // left on the line
        std::function<bool()> stage;
    };
    const auto unchanged = [this](qint64 first, qint64 last) {
        return [this, first, last] {
            for (qint64 ch = first; ch <= last; ++ch)
                if (liveLevel(ch) != 0)
                    return false;
            return true;
        };
    };
    const Case cases[] = {
        {"z", "\"z\" sets the last channels typed, and none were typed yet.", "", [] { return true; }},
        {"q999\n", "Cue 999 does not exist.", "", [] { return true; }},
        {"g9\n", "Group 9 does not exist.", "", [] { return true; }},
        {"E7\n", "Cue 7 does not exist.", "", [] { return true; }},
        {"1>>5@50", "\"1>>5\" is not a channel range.", "", unchanged(1, 5)},
        {"98>150@50", "Channels 101-150 are not in the patch (1-100): left out.", "",
         [this] { return liveLevel(98) == 50 && liveLevel(100) == 50 && liveLevel(97) == 0; }},
        {"150@50", "Channel 150 is not in the patch (1-100).", "", [] { return true; }},
        {"1.5@50", "Channel 1 has no parameter 5.", "", [this] { return liveLevel(1) == 0; }},
        // "u" on an empty live line types the whole unmark command.
        {"ud", "\"unmark\" takes nothing after it: Return releases the captured levels, Delete clears it.",
         "unmark", [] { return true; }},
    };
    for (const Case &c : cases) {
        keys(QString::fromLatin1(c.typed));
        EXPECT_EQ(answer()->text(), QLatin1String(c.answer)) << c.typed;
        EXPECT_EQ(field()->text(), QLatin1String(c.line)) << c.typed;
        EXPECT_TRUE(c.stage()) << c.typed;
        EXPECT_TRUE(answerSitsWhereTheOperatorTypes())
            << c.typed << ": at " << answer()->geometry().left() << " of a field " << field()->width() << " wide";
        QTest::keyClick(view, Qt::Key_Escape);
    }
    // The next key typed clears the answer.
    keys(QStringLiteral("4"));
    EXPECT_TRUE(answer()->text().isEmpty());
    EXPECT_FALSE(answer()->isVisible());
    QTest::keyClick(view, Qt::Key_Escape);
}

// An answer speaks of the command before: once another command came through
// a door and ran, or the show moved on to other cues, the line is empty.
TEST_F(CommandAnswers, TheLineSaysOnlyWhatHoldsNow)
{
    makeCue(*doc().cues(), 1, 1, 1, 50);
    makeCue(*doc().cues(), 2, 2, 2, 50);
    QZCommandLineController &commandLine = *show->commandLine();
    // Two GOs a moment apart: the double-GO guard (on where the standard
    // settings are registered) would drop the second before it looks for a cue.
    CTUserDefaults::standardUserDefaults().setBoolForKey(false, QStringLiteral("no_double_go"));
    show->playback()->liveController().windowDidBecomeKey();
    struct Case
    {
        const char *refusal;      // typed, or "GO" for a GO that finds no cue
        const char *then;
        std::function<void()> act;
    };
    const Case cases[] = {
        {"q999\n", "a door's command that runs", [&] { commandLine.interpretExternalCommandString(QStringLiteral("5@50")); }},
        {"1>>5@50", "a door's command that runs", [&] { commandLine.interpretExternalCommandString(QStringLiteral("6@40")); }},
        {"q999\n", "another cue current", [&] { doc().setCurrentQZCue(doc().cues()->existingCueForCueNumber(2)); }},
        {"GO", "another cue current", [&] { doc().setCurrentQZCue(doc().cues()->existingCueForCueNumber(1)); }},
        {"GO", "a door's command that runs", [&] { commandLine.interpretExternalCommandString(QStringLiteral("7@30")); }},
    };
    for (const Case &c : cases) {
        if (QLatin1String(c.refusal) == QLatin1String("GO")) {
            // A GO naming no cue says why on the line.
            show->playback()->liveController().setGoCueFieldText(QStringLiteral("77"));
            show->playback()->liveController().go(QZLiveController::Source::DBus);
        } else {
            keys(QString::fromLatin1(c.refusal));
        }
        ASSERT_FALSE(answer()->text().isEmpty()) << c.refusal;
        QTest::keyClick(view, Qt::Key_Escape);
        c.act();
        QCoreApplication::processEvents();
        EXPECT_EQ(answer()->text(), QString()) << c.refusal << " then " << c.then;
        EXPECT_FALSE(answer()->isVisible()) << c.refusal << " then " << c.then;
    }
}

// While a question is open, a door's command that would ask too is refused,
// the door taking its refusal to answer its caller (as the scripting and web
// doors do); once the question is answered the line no longer says so.
TEST_F(CommandAnswers, AQuestionOpenRefusalGoesOnceTheQuestionIsAnswered)
{
    makeCue(*doc().cues(), 1, 1, 1, 50);
    makeCue(*doc().cues(), 2, 2, 2, 50);
    QZCommandLineController &commandLine = *show->commandLine();
    QString doorAnswer, shownWhileOpen;
    int asked = 0;
    commandLine.setReplaceQuestion([&](const QString &, bool) {
        if (asked++ == 0) {
            const QString before = commandLine.exchangeLastRefusal(QString());
            commandLine.interpretExternalCommandString(QStringLiteral("record cue:2"));
            doorAnswer = commandLine.exchangeLastRefusal(before);
            shownWhileOpen = answer()->text();
        }
        return false; // not replaced
    });
    commandLine.interpretExternalCommandString(QStringLiteral("record cue:1"));
    ASSERT_EQ(asked, 1);
    EXPECT_EQ(doorAnswer, QLatin1String(QZCommandLineController::kQuestionOpenMessage));
    EXPECT_EQ(shownWhileOpen, QLatin1String(QZCommandLineController::kQuestionOpenMessage));
    QCoreApplication::processEvents();
    EXPECT_EQ(answer()->text(), QString()) << "the question was answered";
}

// A command that would change nothing says so. "FL" typed after "@" is full,
// as the tables and cue text write it (the "F" alone is the Frame key); a
// frame without its number, or for channels that have no frame, is refused
// with why; hue 0 is a colour like any other.
TEST_F(CommandAnswers, FLIsFullAndACommandThatChangesNothingSaysWhy)
{
    const auto setup = doc().channelsSetup();
    for (qint64 subindex : {23, 24, 25}) // channel 10: red, green and blue
        setup->channelTemplateForNumber(10)->subchannelForSubindexPartCreateKey(subindex, 1, true, QString());
    doc().updateAllForChannelsSetup();

    keys(QStringLiteral("3@FL"));
    EXPECT_EQ(liveLevel(3), 100) << "\"@FL\" is full";
    EXPECT_EQ(field()->text(), QString());
    keys(QStringLiteral("@FL"));
    EXPECT_EQ(liveLevel(3), 100) << "on the last channels";

    const struct
    {
        const char *typed;
        const char *answer;
    } refused[] = {
        {"4@F\n", "\"Frame\" takes a frame number (\"@Frame2\"); full is \"@FL\"."},
        {"4@F2\n", "Channel 4 has no frame parameter."},
        {"4>5@F2\n", "2 channels (from 4) have no frame parameter."},
    };
    for (const auto &r : refused) {
        keys(QString::fromLatin1(r.typed));
        EXPECT_EQ(answer()->text(), QLatin1String(r.answer)) << r.typed;
        EXPECT_EQ(liveLevel(4), 0) << r.typed;
        QTest::keyClick(view, Qt::Key_Escape);
    }

    keys(QStringLiteral("10@C0,100\n"));
    EXPECT_TRUE(answer()->text().isEmpty()) << answer()->text().toStdString();
    EXPECT_NEAR(doc().liveCue()->levelForChannelSubindex(10, 23), 100, 0.5) << "hue 0 at full saturation is red";
    EXPECT_NEAR(doc().liveCue()->levelForChannelSubindex(10, 24), 0, 0.5);
    QTest::keyClick(view, Qt::Key_Escape);
}

// Keys that set a flag or a sub say what they did: "v" and Return flags the
// current cue and says which, and that the levels it already runs on into
// the cues after it stay; "FL" typed after a sub's "@" is full, as after a
// channel's.
TEST_F(CommandAnswers, FlagAndSubKeysDoWhatTheOperatorMeansAndSayIt)
{
    // Cue 2 plays channel 1 unmarked: the level cue 1 set runs on into it.
    makeCue(*doc().cues(), 1, 1, 1, 50);
    const auto two = doc().cues()->cueForCueNumberCreateChannelsSetup(2, true, doc().channelsSetup().get());
    doc().setCueChannelSubindexLevel(two, 1, 0, 50);
    const auto sub = makeCue(*doc().subs(), 1, 2, 2, 50);

    keys(QStringLiteral("s1FL"));
    EXPECT_EQ(dynamic_cast<QZSub &>(*sub).masterLevel(), 100) << field()->text().toStdString();
    QTest::keyClick(view, Qt::Key_Escape);

    show->displayModes()->setCueDisplayMode();
    doc().setCurrentQZCue(doc().cues()->existingCueForCueNumber(1));
    keys(QStringLiteral("v\n"));
    EXPECT_TRUE(doc().cues()->existingCueForCueNumber(1)->only());
    EXPECT_EQ(answer()->text(), QStringLiteral("Don't Track set on cue 1: its edits from now on stay in it. The level "
                                               "it already runs on into cue 2 and after stay there."));
}

// A minus or plus typed after "@" is a relative level, run once its two
// digits are typed, as a level is; typed twice it is the step down or up.
TEST_F(CommandAnswers, ASignedLevelIsRelativeAndLeavesNothingOnTheLine)
{
    keys(QStringLiteral("3@50"));
    ASSERT_EQ(liveLevel(3), 50);
    keys(QStringLiteral("3@-20"));
    EXPECT_EQ(liveLevel(3), 30);
    EXPECT_EQ(field()->text(), QString()) << "nothing of the level is left on the line";
    keys(QStringLiteral("3@+5\n"));
    EXPECT_EQ(liveLevel(3), 35);
    keys(QStringLiteral("3@--"));
    EXPECT_LT(liveLevel(3), 35) << "the step down";
    EXPECT_EQ(field()->text(), QString());
}

// Keys typed quickly are never dropped, whatever runs between them: a
// level that runs at its second digit, then Return on the empty line, then
// a record. (The live keys' bounce guard is set long, so that any key it
// swallowed would be seen.)
TEST_F(CommandAnswers, NoTypedKeyIsDroppedAfterALevelRunsAtItsSecondDigit)
{
    CTUserDefaults &defaults = CTUserDefaults::standardUserDefaults();
    defaults.setBoolForKey(true, QStringLiteral("key_no_bounce"));
    defaults.setDoubleForKey(600, QStringLiteral("key_no_bounce_time"));
    defaults.setIntegerForKey(' ', QStringLiteral("live_go_key_code"));
    show->playback()->liveController().windowDidBecomeKey();
    keys(QStringLiteral("1@50\nr5\n"));
    EXPECT_EQ(field()->text(), QString());
    const auto recorded = doc().cues()->existingCueForCueNumber(5);
    ASSERT_TRUE(recorded) << "the record typed after the level was lost";
    EXPECT_EQ(recorded->levelForChannelSubindex(1, 0), 50);
    // The live keys still bounce: a second GO at once is swallowed.
    EXPECT_TRUE(show->playback()->liveController().keyControlReceived(QStringLiteral(" "), false));
    EXPECT_TRUE(show->playback()->liveController().keyControlReceived(QStringLiteral(" "), false));
}

} // namespace
} // namespace tessaline::test
