/*
 * Drives a whole show from raw MIDI bytes and checks what the show does and what it sends back.
 * Bytes enter through a fake input port, pass the shared listener's queue to the main thread and
 * reach the show control, which handles table rows, show control commands, timecode, faders and a
 * Mackie handshake. Results are read from the recording command language, the show's own state and
 * the fake output port. The tests move the show's clock by hand, which makes the echo and bounce
 * intervals exact. Preferences, listener and sender are process-wide, so the fixture resets them
 * around each test.
 */
#include "remote/QZMIDIShowControl.h"

#include "cues/QZSub.h"
#include "cues/QZSubList.h"
#include "platform/CTUserDefaults.h"
#include "playback/QZEffect.h"
#include "playback/QZEffectList.h"
#include "playback/QZSequence.h"
#include "playback/QZSequenceEvent.h"
#include "playback/QZSequenceList.h"
#include "playback/QZFader.h"
#include "playback/QZFaderList.h"
#include "remote/QZMIDIListener.h"
#include "remote/QZMSCSender.h"

#include "MIDIShowSupport.h"
#include "MIDITestSupport.h"

#include <gtest/gtest.h>

#include <array>

using namespace tessaline;
using namespace tessaline::test;

namespace {

// A show with its MIDI side, the shared listener fed through a fake port and
// a shared sender recording what goes out.
class MIDIShowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CTUserDefaults::standardUserDefaults().removePersistentDomain();
        QZMIDIListener::initSharedMIDIListenerWithChannelDeviceIDSource(1, 5, QStringLiteral("All"),
                                                                        std::make_unique<FakeMIDIInput>(input));
        QZMSCSender::initSharedMSCSenderWithDeviceIDFormatDestinationChannel(
            1, 1, QStringLiteral("Desk"), 1, std::make_unique<FakeMIDIOutput>(output));
    }
    void TearDown() override
    {
        QZMIDIListener::releaseSharedMIDIListener();
        QZMSCSender::releaseSharedMSCSender();
        CTUserDefaults::standardUserDefaults().removePersistentDomain();
    }
    // Plays the bytes from a receiving thread, waits for the post queue to empty, then runs the
    // main thread's remaining events, so a test can check results on the next line. A timed-out
    // ASSERT leaves only this helper, not the calling test.
    void play(const QByteArray &bytes)
    {
        playFromReceivingThread(*input, bytes);
        ASSERT_TRUE(waitFor([] { return QZMIDIListener::sharedQueueIsEmpty(); }));
        drainEvents();
    }
    // Appends a table row: text names the trigger, such as cc-7, and command what it runs. Rows
    // are tried in the order they were added.
    std::shared_ptr<QZMIDIAction> row(const char *text, const char *command)
    {
        auto a = midi.actions().addNewMIDIAction();
        a->setupWithString(QLatin1String(text));
        a->setAction(QLatin1String(command));
        return a;
    }
    void setDefault(const char *key, const QVariant &value)
    {
        CTUserDefaults::standardUserDefaults().setObjectForKey(value, QLatin1String(key));
    }

    // Declaration order matters from here: clock must exist before manager, show and midi, and
    // midi refers to the playback of show, so it is built last and destroyed first. All are built
    // before SetUp runs, hence before the shared listener and sender exist.
    std::shared_ptr<FakeMIDIInput::State> input = std::make_shared<FakeMIDIInput::State>();
    std::shared_ptr<FakeMIDIOutput::State> output = std::make_shared<FakeMIDIOutput::State>();
    std::shared_ptr<QZTestClock> clock = std::make_shared<QZTestClock>();
    QZFadeBufferManager manager{false, clock};
    Show show{clock, &manager};
    std::shared_ptr<RecordingLanguage> language = std::make_shared<RecordingLanguage>();
    QZMIDIShowControl midi{*show.playback, language, clock};
};

TEST_F(MIDIShowTest, NoteOnWithRunningStatusFiresOnce)
{
    row("on-60", "GO");
    // 0x3C is note 60; the second pair reuses status 0x90, so five bytes make two notes.
    play(midiBytes({0x90, 0x3C, 0x7F, 0x3C, 0x00}));
    // The zero-velocity note-on under running status is a note-on too, and
    // an "on-" row takes every velocity.
    EXPECT_EQ(language->log, QStringList({"GO 127", "GO 0"}));
}

TEST_F(MIDIShowTest, FirstMatchingRowWins)
{
    row("zv-60", "STOP");
    row("on-60", "GO");
    // Velocity 0 matches both rows and only the earlier one runs; it reports 127, not the received
    // 0. Velocity 0x40 matches just the second row, which passes 64 on.
    play(midiBytes({0x90, 0x3C, 0x00, 0x3C, 0x40, 0x91, 0x3C, 0x40}));
    EXPECT_EQ(language->log, QStringList({"STOP 127", "GO 64"})); // channel 2 is not the default
}

TEST_F(MIDIShowTest, PiecesRunInOrderAndTheRestIsQueued)
{
    row("cc-7", "GO;LIVE;3@%v;STOP");
    play(midiBytes({0xB0, 0x07, 0x40}));
    // The value 64 of 127 becomes 50 percent for %v, while GO and STOP get the raw 64. The last
    // entry holds the whole action text with %v unreplaced.
    EXPECT_EQ(language->log, QStringList({"GO 64", "at 3@50", "STOP 64", "ui GO;LIVE;3@%v;STOP"}));
}

TEST_F(MIDIShowTest, ChannelEchoAndPlaybackOnlyGates)
{
    const auto a = row("cc-12", "12@%v");
    a->sendLevelDefaultChannel(50, 1); // feedback just went out
    ASSERT_EQ(output->sent.size(), 1);
    // 50 percent is 63.5 of 127, rounded up to 64.
    EXPECT_EQ(output->sent[0].second, midiBytes({0xB0, 12, 64}));
    clock->advance(0.1);
    play(midiBytes({0xB0, 12, 64}));
    EXPECT_TRUE(language->log.isEmpty()); // its own echo
    // The clock has not moved, so the preference alone lets the same message through.
    setDefault("midi_allow_pass_channel_change", true);
    play(midiBytes({0xB0, 12, 64}));
    EXPECT_EQ(language->log, QStringList({"at 12@50"}));

    setDefault("midi_allow_pass_channel_change", false);
    clock->advance(1);
    language->log.clear();
    play(midiBytes({0xB0, 12, 127}));
    EXPECT_EQ(language->log, QStringList({"at 12@100"}));
    // The change received over MIDI is held back from feedback for a moment.
    EXPECT_TRUE(midi.actions().disableLiveChannelChange());
    clock->advance(0.3);
    EXPECT_FALSE(midi.actions().disableLiveChannelChange());

    setDefault("midi_send_channel_change_playback_only", true);
    EXPECT_TRUE(midi.actions().disableLiveChannelChange());
    show.cue(1);
    // The clock stands still after this, so the fade is still running when the next control change
    // arrives and is ignored.
    show.playback->startFadeToCueNumberAllowFollowManual(1, false, false);
    ASSERT_TRUE(show.doc.liveCue()->isRunning());
    language->log.clear();
    play(midiBytes({0xB0, 12, 10}));
    EXPECT_TRUE(language->log.isEmpty());
}

TEST_F(MIDIShowTest, LiveChannelFeedback)
{
    row("on-1", "12@%v");
    row("on-2", "0@%v");
    row("on-3", "200@%v");
    row("cc-4:3", "5@%v");
    show.doc.liveCue()->setChannelSubindexLevel(12, 0, 50);
    show.doc.liveCue()->setChannelSubindexLevel(5, 0, 100);
    midi.actions().liveChannelsChanged();
    // Four rows give two messages: those for channels 0 and 200 send nothing. The :3 of cc-4:3
    // does not change the status byte, which stays 0xB0.
    ASSERT_EQ(output->sent.size(), 2);
    EXPECT_EQ(output->sent[0].second, midiBytes({0x90, 1, 64}));
    EXPECT_EQ(output->sent[1].second, midiBytes({0xB0, 4, 127})); // control changes go on the output channel
    midi.actions().doDisableLiveChannelChange();
    midi.actions().liveChannelsChanged();
    EXPECT_EQ(output->sent.size(), 2);
}

TEST_F(MIDIShowTest, SubMasterAndManualFeedbackNeedThePreference)
{
    row("cc-1", "master@%v");
    row("cc-2", "SUB-3");
    midi.actions().masterChanged(0.5f);
    EXPECT_TRUE(output->sent.isEmpty());
    setDefault("midi_allow_send_sub_change", true);
    midi.actions().masterChanged(0.5f);
    midi.actions().subChangedLevel(QStringLiteral("3"), 100);
    midi.actions().manualChanged(1); // no row
    ASSERT_EQ(output->sent.size(), 2);
    EXPECT_EQ(output->sent[0].second, midiBytes({0xB0, 1, 64}));
    EXPECT_EQ(output->sent[1].second, midiBytes({0xB0, 2, 127}));
}

TEST_F(MIDIShowTest, MSCSetThroughTheListener)
{
    auto sub = std::dynamic_pointer_cast<QZSub>(
        show.doc.subs()->cueForNumberStringCreateChannelsSetup(QStringLiteral("5"), true,
                                                                show.doc.channelsSetup().get()));
    ASSERT_TRUE(sub);
    // Builds an all-call SET frame in which control and value are each split into 7-bit halves,
    // low half first: 510 goes out as 126, 3, since 126 + 3 * 128 = 510. The control number picks
    // the target: 5 is sub 5, 510 the master and 520 channel 8.
    const auto set = [&](int control, int value) {
        play(midiBytes({0xF0, 0x7F, 0x7F, 0x02, 0x01, 0x06, control & 0x7F, control >> 7, value & 0x7F, value >> 7,
                        0xF7}));
    };
    set(5, 80);
    EXPECT_EQ(sub->masterLevel(), 80);
    set(510, 80);
    EXPECT_FLOAT_EQ(show.playback->masterLevel(), 0.8f);
    const auto cue = show.cue(1);
    show.doc.setCurrentQZCue(cue);
    set(520, 80);
    EXPECT_EQ(cue->levelForChannelSubindex(8, 0), 80);
    set(520, 16000); // a 14-bit value is no level above full
    EXPECT_EQ(cue->levelForChannelSubindex(8, 0), 100);
    set(511, 30);
    set(6, 30); // no such sub
    EXPECT_FLOAT_EQ(show.playback->masterLevel(), 0.8f);
    EXPECT_EQ(sub->masterLevel(), 80);
}

TEST_F(MIDIShowTest, TableKeepsItselfInTheShow)
{
    // A stored 135 means controller 7, as 135 - 128 = 7, while the 60 in a later test is plain
    // note 60.
    setDefault("midi_gonote", 135);
    const auto first = midi.actions().addNewMIDIAction(); // the first row is the GO note
    EXPECT_EQ(first->action(), QStringLiteral("GO"));
    EXPECT_EQ(first->stringRepresentation(), QStringLiteral("cc-7"));
    EXPECT_EQ(midi.actions().addNewMIDIAction()->stringRepresentation(), QStringLiteral("cc-8"));
    // The target index counts positions before the row is taken out, so with two rows 2 means the
    // end and the row lands at index 1.
    midi.actions().moveActionAtIndexToIndex(0, 2);
    EXPECT_EQ(midi.actions().actions()[1]->stringRepresentation(), QStringLiteral("cc-7"));
    const auto element = show.doc.fileElements().copyOfElement(QStringLiteral("midi_actions"));
    ASSERT_TRUE(element);
    // A second table built from the stored element shows that the new order was saved too.
    QZMIDIActions copy(*show.playback, *element, clock);
    ASSERT_EQ(copy.numberOfActions(), 2);
    EXPECT_EQ(copy.actions()[0]->stringRepresentation(), QStringLiteral("cc-8"));
    midi.actions().deleteMIDIActionAtIndex(0);
    midi.actions().deleteMIDIActionAtIndex(0);
    // The table is already empty here, so the extra delete does nothing; an empty table leaves no
    // element in the show.
    midi.actions().deleteMIDIActionAtIndex(0);
    EXPECT_FALSE(show.doc.fileElements().hasElement(QStringLiteral("midi_actions")));
    EXPECT_EQ(QZMIDIActions(*show.playback, *CTXMLObject::objectWithIdent(QStringLiteral("other")), clock)
                  .numberOfActions(),
              0);
}

TEST_F(MIDIShowTest, GoNoteAndGoBoxWithoutActions)
{
    setDefault("midi_gonote", 60);
    show.cue(1);
    show.live().setGoCueFieldText(QStringLiteral("1"));
    QZMIDIListener::sharedMIDIListener()->setEnableGoBox(true);
    // Without a table row the GO note ignores velocity 0, unlike an on- row.
    play(midiBytes({0x90, 60, 0}));
    EXPECT_FALSE(show.doc.liveCue()->isRunning());
    play(midiBytes({0x90, 60, 100}));
    EXPECT_TRUE(show.doc.liveCue()->isRunning());
    play(midiBytes({0x9F, 2, 0})); // GO box keys count when pressed
    EXPECT_FALSE(show.live().stopped());
    play(midiBytes({0x9F, 2, 127})); // GO box: stop
    EXPECT_TRUE(show.live().stopped());
}

TEST_F(MIDIShowTest, GoBoxPressesInsideTheNoBounceIntervalAreSwallowed)
{
    setDefault("key_no_bounce", true);
    setDefault("key_no_bounce_time", 0.5);
    show.live().windowDidBecomeKey();
    show.cue(1);
    show.live().setGoCueFieldText(QStringLiteral("1"));
    QZMIDIListener::sharedMIDIListener()->setEnableGoBox(true);
    clock->set(100);
    play(midiBytes({0x9F, 1, 127}));
    EXPECT_TRUE(show.doc.liveCue()->isRunning());
    clock->set(100.4);
    play(midiBytes({0x9F, 2, 127}));
    EXPECT_FALSE(show.live().stopped()) << "a bounce";
    clock->set(100.95);
    // This press comes 0.95 s after the accepted one and 0.55 s after the swallowed one, so it is
    // outside the 0.5 s interval counted from either.
    play(midiBytes({0x9F, 2, 127}));
    EXPECT_TRUE(show.live().stopped());
}

TEST_F(MIDIShowTest, MSCInTheChaserFormatStartsAndStopsEffects)
{
    // Cues 7, 8, 9 and effects of the same names.
    QZEffectList &effects = show.playback->effectList();
    show.cue(1);
    for (int n = 7; n <= 9; ++n) {
        show.cue(float(n));
        effects.addNewPresetEffect();
        effects.effectAtIndex(n - 7)->setName(QString::number(n));
        effects.effectAtIndex(n - 7)->setPresetReferences({1});
    }
    // Builds an all-call frame whose number follows the command as plain ASCII text; an empty
    // number makes a command without a cue.
    const auto msc = [](int format, int command, const QByteArray &number) {
        return midiBytes({0xF0, 0x7F, 0x7F, 0x02, format, command}) + number + char(0xF7);
    };
    struct Case
    {
        const char *what;
        int format;
        const char *number;
        bool effectRuns, cueRuns;
    };
    // The cases run in sequence on one show: the chaser GO must leave cue 7 live, and the effects
    // started by the second and third case must still run for the STOP checks below.
    const Case cases[] = {
        {"lighting GO goes to the cue only", 0x01, "7", false, true},
        {"chaser GO starts the effect of that name only", 0x06, "8", true, false},
        {"all-call GO does both", 0x7F, "9", true, true},
    };
    double t = 100;
    for (const Case &c : cases) {
        clock->set(t += 5); // clear of the double-GO guard
        play(msc(c.format, 1, c.number));
        const auto effect = effects.effectForName(QLatin1String(c.number));
        const auto cue = show.doc.cues()->existingCueForNumberString(QLatin1String(c.number));
        EXPECT_EQ(effect->effectIsRunning(), c.effectRuns) << c.what;
        EXPECT_EQ(show.doc.liveCue()->currentCue() == cue, c.cueRuns) << c.what;
    }
    play(msc(0x01, 2, QByteArray()));
    EXPECT_TRUE(effects.effectForName(QStringLiteral("8"))->effectIsRunning()) << "a lighting STOP leaves effects";
    play(msc(0x06, 2, QByteArray()));
    EXPECT_FALSE(effects.effectForName(QStringLiteral("8"))->effectIsRunning());
    EXPECT_FALSE(effects.effectForName(QStringLiteral("9"))->effectIsRunning());
}

TEST_F(MIDIShowTest, MIDITimecodeDrivesTheShowsTimecodeSequences)
{
    QZSequenceList &sequences = show.playback->sequenceList();
    sequences.addNewSequence();
    const auto sequence = sequences.sequenceAtIndex(0);
    sequence->setUsesTimecode(true);
    int n = 1;
    for (const double t : {5.0, 10.0}) {
        sequence->addNewEvent();
        sequence->eventAtIndex(sequence->numberOfEvents() - 1)->setTime(t);
        sequence->eventAtIndex(sequence->numberOfEvents() - 1)->setActionsWithString(
            QStringLiteral("fx:set %1").arg(n++));
    }
    sequence->startSequenceWithPlayback(*show.playback);
    const auto fullFrame = [](int seconds) {
        // 0x60 holds the frame rate in its upper bits and hour 0 in the lower five.
        return midiBytes({0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x60, 0x00, seconds, 0x00, 0xF7}); // 30 fps
    };
    play(fullFrame(7));
    EXPECT_EQ(show.playback->effectCounter(), 0) << "the event at 5 s had passed when timecode came";
    play(fullFrame(10));
    EXPECT_EQ(show.playback->effectCounter(), 2);
    EXPECT_TRUE(sequence->running());
    play(fullFrame(11));
    EXPECT_FALSE(sequence->running()) << "no event left: the next position ends it";
}

TEST_F(MIDIShowTest, FadersFollowMIDIAndEchoTheirLevels)
{
    setDefault("midi_allow_send_fader_change", true);
    QZFaderList &faders = show.playback->faderList();
    faders.faderAtIndex(0)->setPresetList({QStringLiteral("m")});
    clock->set(100);
    // No table row is needed: controller 2 moves the fader at index 0, and 64 / 127 = 0.5039
    // reaches the master through the m preset.
    play(midiBytes({0xB0, 2, 64}));
    EXPECT_NEAR(show.playback->masterLevel(), 0.5039, 0.0001);
    EXPECT_TRUE(output->sent.isEmpty()) << "a level from MIDI is not sent back";

    faders.setLevelFaderIndex(80, 0);
    ASSERT_EQ(output->sent.size(), 1);
    // 80 percent is 101.6 of 127, cut to 101; table rows round instead.
    EXPECT_EQ(output->sent[0].second, midiBytes({0xB0, 2, 101}));
    clock->set(100.05);
    // The value 10 differs from the 101 just sent, so it is the time and not the value that marks
    // an echo here.
    play(midiBytes({0xB0, 2, 10}));
    EXPECT_NEAR(faders.faderAtIndex(0)->level(), 80, 1e-4) << "the controller's echo within 0.1 s";
    clock->set(100.2);
    play(midiBytes({0xB0, 2, 10}));
    EXPECT_NEAR(faders.faderAtIndex(0)->level(), 7.87, 0.01);
}

TEST_F(MIDIShowTest, AMackieSurfaceIsAnsweredAndTakesTheLevelsOnceConnected)
{
    // Host query: serial 8 bytes, challenge 4 bytes.
    const QByteArray serial = midiBytes({1, 2, 3, 4, 5, 6, 7, 8});
    struct Case
    {
        std::array<int, 4> challenge;
        std::array<int, 4> response;
    };
    const Case cases[] = {
        {{0, 0, 0, 0}, {0x0A, 0x00, 0x00, 0x70}},
        {{1, 2, 3, 4}, {0x05, 0x05, 0x7B, 0x2F}},
    };
    for (const Case &c : cases) {
        output->sent.clear();
        const auto &l = c.challenge;
        // A query has command 0x01. The answer has 0x02, repeats the serial unchanged and ends in
        // four bytes worked out from the challenge.
        play(midiBytes({0xF0, 0x00, 0x00, 0x66, 0x14, 0x01}) + serial + midiBytes({l[0], l[1], l[2], l[3], 0xF7}));
        ASSERT_EQ(output->sent.size(), 1);
        const auto &r = c.response;
        EXPECT_EQ(output->sent[0].second, midiBytes({0xF0, 0x00, 0x00, 0x66, 0x14, 0x02}) + serial
                                              + midiBytes({r[0], r[1], r[2], r[3], 0xF7}));
    }
    output->sent.clear();
    play(midiBytes({0xF0, 0x00, 0x00, 0x66, 0x14, 0x01, 0xF7}));
    EXPECT_TRUE(output->sent.isEmpty()) << "a short query gets no answer";

    setDefault("midi_allow_send_fader_change", true);
    show.playback->faderList().faderAtIndex(0)->setPresetList({QStringLiteral("m")});
    show.playback->setMasterLevel(0.5f);
    // Drops whatever the level change itself sent, so that what follows comes from the connection
    // message 0x03.
    output->sent.clear();
    play(midiBytes({0xF0, 0x00, 0x00, 0x66, 0x14, 0x03, 0xF7}));
    ASSERT_FALSE(output->sent.isEmpty());
    EXPECT_EQ(output->sent[0].second, midiBytes({0xB0, 2, 63})) << "the motor fader takes the master";
}

TEST_F(MIDIShowTest, SyncSendsTheTablesLevelsIncludingTheChannelControls)
{
    row("cc-1", "master@%v");
    row("cc-3", "CCIntensity@%v");
    row("cc-4", "7@%v");
    row("cc-9", "SYNC");
    // Only subindex 0 returns 0.25, so the 32 below (0.25 * 127 = 31.75, rounded) shows which one
    // the row asks for.
    midi.actions().setChannelControlsLevel([](qint64 subindex) { return subindex == 0 ? 0.25f : 1.0f; });
    show.playback->setMasterLevel(0.5f);
    show.doc.liveCue()->setChannelSubindexLevel(7, 0, 100);
    play(midiBytes({0xB0, 9, 127}));
    // The SYNC row sends no message of its own; the other three follow in table order.
    ASSERT_EQ(output->sent.size(), 3);
    EXPECT_EQ(output->sent[0].second, midiBytes({0xB0, 1, 64}));
    EXPECT_EQ(output->sent[1].second, midiBytes({0xB0, 3, 32}));
    EXPECT_EQ(output->sent[2].second, midiBytes({0xB0, 4, 64})) << "channel 7 at full under a half master";
    EXPECT_TRUE(language->log.isEmpty()) << "SYNC is no command for the command line";
}

} // namespace
