// MIDI actions run the same command words as OSC actions, with a MIDI firing's
// level and velocity as their value.
#include "RemoteShowFixture.h"

#include "cues/QZSub.h"
#include "cues/QZSubList.h"
#include "remote/QZMIDIAction.h"
#include "remote/QZMIDIActionExecutor.h"
#include "remote/QZMIDIActions.h"
#include "remote/QZMIDIRemoteLanguage.h"

using namespace tessaline;
using namespace tessaline::test;

namespace {

// Each test drives the real executor, with a language bound to the fixture's show, so the checks
// read what a firing left behind: playback levels, the live cue, or the calls recorded for the
// effects and the command line.
class MIDICommandWords : public RemoteShow
{
protected:
    // Fires a controller action with this command at this velocity; answers
    // the level the words saw.
    float fire(const QString &command, int velocity)
    {
        // A new action for each firing keeps the level and velocity of one call out of the next.
        // The command is set before the velocity, and both before the executor sees the action.
        auto action = std::make_shared<QZMIDIAction>(clock);
        action->setupWithString(QStringLiteral("cc-7"));
        action->setAction(command);
        action->setVelocity(velocity);
        executor.executeMIDIActionCommand(action);
        // Pending events run before the level is read, so a test can check the show as soon as
        // this returns.
        drainEvents();
        return action->level();
    }
    // Makes the submaster in the show's own list and answers null if the list gives nothing back
    // or something that is no submaster. Without a name it keeps the text it was made with.
    std::shared_ptr<QZSub> sub(float number, const char *name = nullptr)
    {
        auto list = std::dynamic_pointer_cast<QZSubList>(show.doc.subs());
        auto made = std::dynamic_pointer_cast<QZSub>(
            list->cueForCueNumberCreateChannelsSetup(number, true, show.doc.channelsSetup().get()));
        if (made && name)
            made->setWhat(CTAttributedString(QLatin1String(name)));
        return made;
    }

    // Declared before the executor, whose initialiser takes a reference to it; members are built
    // in declaration order.
    QZMIDIActions actions{*show.playback, clock};
    QZMIDIActionExecutor executor{*show.playback, actions,
                                  std::make_shared<QZMIDIRemoteLanguage>(remote.show(), remote.executor(),
                                                                         &remote.warningAlert())};
};

TEST_F(MIDICommandWords, SubmasterTakesTheLevelAndItsNameMayBeAMaster)
{
    const auto three = sub(3);
    ASSERT_TRUE(three);
    // The expected value is the level the action itself reports, so the check needs no rounded
    // literal for velocity 64.
    const float level = fire(QStringLiteral("SUB-3"), 64);
    EXPECT_DOUBLE_EQ(three->masterLevel(), double(level));
    fire(QStringLiteral("SUB-3"), 0);
    EXPECT_DOUBLE_EQ(three->masterLevel(), 0);
    // "m", "qm" and "sm" name the masters unless a submaster is called so.
    EXPECT_FLOAT_EQ(show.playback->masterLevel(), 1.0f);
    // Playback masters run from 0 to 1, so velocity 76 is 76/127, about 0.598. A submaster's own
    // level runs from 0 to 100, as the check for "sm" below shows.
    fire(QStringLiteral("SUB-m"), 76);
    EXPECT_FLOAT_EQ(show.playback->masterLevel(), float(76 / 127.0));
    fire(QStringLiteral("SUB-qm"), 127);
    EXPECT_FLOAT_EQ(show.playback->cueMasterLevel(), 1.0f);
    // Once a submaster carries the name "sm", the same word drives that submaster, which goes to
    // 100 at velocity 127.
    const auto named = sub(4, "sm");
    fire(QStringLiteral("SUB-sm"), 127);
    EXPECT_DOUBLE_EQ(named->masterLevel(), 100);
    EXPECT_FLOAT_EQ(show.playback->subsMasterLevel(), 1.0f);
    EXPECT_TRUE(commandLine.calls.isEmpty());
}

TEST_F(MIDICommandWords, MastersAndManualFaderByTheWordsValue)
{
    struct Case { const char *command; int velocity; float (*read)(QZDocumentPlayback &); float expected; };
    const auto grand = [](QZDocumentPlayback &p) { return p.masterLevel(); };
    const auto cue = [](QZDocumentPlayback &p) { return p.cueMasterLevel(); };
    const auto subs = [](QZDocumentPlayback &p) { return p.subsMasterLevel(); };
    const auto manual = [](QZDocumentPlayback &p) { return p.liveController().manualFaderLevel(); };
    // A number after the @ wins over the velocity: "master@75" fired at 10 gives 0.75, and 250 is
    // held to 1.0. "%v" takes the velocity's level, "%V50" at 127 gives half, and "master@%w" at
    // 127 brings the master from the 1.0 of the row before down to 0.
    const Case cases[] = {
        {"master@75", 10, grand, 0.75f},           {"master@%v", 127, grand, 1.0f},
        {"master@%w", 127, grand, 0.0f},           {"master@250", 5, grand, 1.0f},
        {"qmaster@%V50", 127, cue, 0.5f},          {"smaster@%v", 0, subs, 0.0f},
        {"manual@%v", 127, manual, 1.0f},          {"manual@40", 0, manual, 0.4f},
    };
    // One show serves the whole table; each row sets the fader it then reads, so nothing is reset
    // in between.
    for (const Case &c : cases) {
        fire(QString::fromLatin1(c.command), c.velocity);
        EXPECT_FLOAT_EQ(c.read(*show.playback), c.expected) << c.command << " " << c.velocity;
    }
    EXPECT_TRUE(commandLine.calls.isEmpty());
}

TEST_F(MIDICommandWords, GatedWordsActOnAPressOnly)
{
    // The cue exists and its number stands in the GO field before the release is fired, so a GO
    // that got through at velocity 0 would have something to run.
    show.cue(1);
    show.live().setGoCueFieldText(QStringLiteral("1"));
    fire(QStringLiteral("GO"), 0);
    EXPECT_FALSE(show.doc.liveCue()->isRunning());
    fire(QStringLiteral("PANIC;EFXstart:Chase;SEQstart:Walk;FADERS>"), 0);
    // SEQ with its gate off goes on down the list, as does any piece that is
    // no word; FADERS> acts on any velocity.
    EXPECT_EQ(effects.calls, QStringList{QStringLiteral("faders>")});
    // The recorded calls are not cleared, so "faders>" from the release still leads the list and
    // the two start words follow in the order they were written.
    fire(QStringLiteral("EFXstart:Chase;SEQstart:Walk"), 90);
    EXPECT_EQ(effects.calls, (QStringList{QStringLiteral("faders>"), QStringLiteral("efx:EFXstart:Chase"),
                                          QStringLiteral("seq:SEQstart:Walk")}));
    fire(QStringLiteral("GO"), 100);
    EXPECT_TRUE(show.doc.liveCue()->isRunning());
}

TEST_F(MIDICommandWords, EffectMastersTakeTheLevelUnlessTheyNameOne)
{
    // Without an @ the word gets the firing's level, written with six decimals. With "@20" the
    // text passes as it stands, at velocity 64 and at 0 alike, and a release still sends a rate of
    // 0.000000.
    const float level = fire(QStringLiteral("EFXmaster:Chase"), 64);
    fire(QStringLiteral("EFXmaster:Chase@20"), 64);
    fire(QStringLiteral("EFXsubmaster:Chase@20"), 0);
    fire(QStringLiteral("EFXrate:Chase"), 0);
    EXPECT_EQ(effects.calls, (QStringList{QStringLiteral("efx:EFXmaster:Chase@%1").arg(double(level), 0, 'f', 6),
                                          QStringLiteral("efx:EFXmaster:Chase@20"),
                                          QStringLiteral("efx:EFXsubmaster:Chase@20"),
                                          QStringLiteral("efx:EFXrate:Chase@0.000000")}));
}

TEST_F(MIDICommandWords, OtherPiecesReachTheCommandLine)
{
    // Single faders and START are OSC's words; keys and unknown words are typed.
    fire(QStringLiteral("FADER-3"), 127);
    fire(QStringLiteral("START"), 127);
    fire(QStringLiteral("key=5"), 127);
    fire(QStringLiteral("record"), 127);
    EXPECT_TRUE(effects.calls.isEmpty());
    // "record" is the record command itself, never typed.
    EXPECT_EQ(commandLine.calls, (QStringList{QStringLiteral("cmd:FADER-3"), QStringLiteral("cmd:START"),
                                              QStringLiteral("key:5"), QStringLiteral("record")}));
}

// What a MIDI text, fired at a velocity, does to the show: the UI words act,
// everything else reaches the command line as the text the language leaves.
TEST_F(MIDICommandWords, UIWordsByVelocity)
{
    struct Case
    {
        const char *command;
        int velocity;
        QStringList calls; // what reached the command line
    };
    // "+" acts on a press only and is taken off the text. "IF" picks the part before the bar for a
    // press and the part after it for velocity 0; with the bar or the first part missing, a press
    // does nothing. UNMARK ignores both case and velocity. For "%v" at 64 the level is 64/127*100,
    // typed as 50.3937.
    const Case cases[] = {
        {"+3@50", 100, {QStringLiteral("cmd:3@50")}},
        {"+3@50", 0, {}},
        {"IF1@FL|1@0", 64, {QStringLiteral("cmd:1@FL")}},
        {"IF1@FL|1@0", 0, {QStringLiteral("cmd:1@0")}},
        {"IF1@FL", 127, {}},
        {"IF|1@0", 127, {}},
        {"UNMARK", 127, {QStringLiteral("UNMARK")}},
        {"unmark", 0, {QStringLiteral("UNMARK")}},
        {"Unmark", 127, {QStringLiteral("UNMARK")}},
        {"record", 127, {QStringLiteral("record")}},
        {"record!", 127, {QStringLiteral("record!")}},
        {"P", 127, {QStringLiteral("cmd:P")}}, // no one-letter keys from MIDI
        {"sub 2@%v", 64, {QStringLiteral("cmd:sub 2@%1").arg(double(64 / 127.0f * 100), 0, 'g', 7)}},
        {"sub 2@%v", 127, {QStringLiteral("cmd:sub 2@100")}},
    };
    for (const Case &c : cases) {
        // Cleared for each row, so an empty expected list means that this row typed nothing.
        commandLine.calls.clear();
        fire(QString::fromLatin1(c.command), c.velocity);
        EXPECT_EQ(commandLine.calls, c.calls) << c.command << " at " << c.velocity;
    }
    // Pins the seven significant digits that the "%v" rows count on: 50/127*100 is 39.370078...,
    // which rounds to 39.37008.
    EXPECT_EQ(QString::number(double(50 / 127.0f * 100), 'g', 7), QStringLiteral("39.37008"));
}

TEST_F(MIDICommandWords, GoToTheCueTheVelocityNamesAndLiveMode)
{
    show.cue(12);
    // Live mode is off before the first firing, so the later checks can tell that GO leaves the
    // mode alone and that LIVE is what turns it on.
    show.doc.setModeToLive(false);
    fire(QStringLiteral("GO:%v"), 0);
    EXPECT_FALSE(show.doc.liveCue()->isRunning()) << "a release goes nowhere";
    // The velocity is used as a cue number here, not as a level: 12 goes to cue 12.
    fire(QStringLiteral("GO:%v"), 12);
    ASSERT_TRUE(show.doc.liveCue()->currentCue());
    EXPECT_FLOAT_EQ(show.doc.liveCue()->currentCue()->number(), 12);
    EXPECT_FALSE(show.doc.liveMode());
    fire(QStringLiteral("LIVE"), 127);
    EXPECT_TRUE(show.doc.liveMode());
    EXPECT_TRUE(commandLine.calls.isEmpty()) << commandLine.calls.join(u',').toStdString();

    // "always live": a typed text switches to live mode first.
    show.doc.setModeToLive(false);
    setPreference("oscmidi_always_live", true);
    fire(QStringLiteral("+cue 3"), 127);
    EXPECT_TRUE(show.doc.liveMode());
    EXPECT_EQ(commandLine.calls, QStringList{QStringLiteral("cmd:cue 3")});
}

TEST_F(MIDICommandWords, KeysTypeOnTheCommandLineOrAnswerTheShowsQuestion)
{
    // A velocity in a key word goes out as one whole number, 42, and not as the keys 4 and 2;
    // "enter" becomes a carriage return.
    fire(QStringLiteral("key=%v"), 42);
    fire(QStringLiteral("key=enter"), 127);
    fire(QStringLiteral("key=7"), 0); // let go: nothing
    EXPECT_EQ(commandLine.calls, (QStringList{QStringLiteral("number:42"), QStringLiteral("key:\r")}));
    commandLine.calls.clear();

    // The answering keys are set up before the question is asked, because the call that asks it
    // also returns the answer.
    const AnswerWhenDismissable keys(remote.warningAlert(), sheet, [&] {
        fire(QStringLiteral("key=5"), 127);
        fire(QStringLiteral("key=enter"), 127);
    });
    EXPECT_TRUE(remote.warningAlert().shouldReplaceExistingWithMessageForMerge(QStringLiteral("Cue 3 exists"), false));
    EXPECT_TRUE(commandLine.calls.isEmpty()) << "while the question is up keys answer it and type nothing";
    EXPECT_FALSE(remote.warningAlert().hasExistingWarningAlert());
}

} // namespace
