// A show's MIDI side as the application wires it: the show's real command
// line and remote control, MIDI arriving through the shared listener.
#include "app/QZShowRemoteControl.h"
#include "platform/CTUserDefaults.h"
#include "remote/QZMIDIListener.h"
#include "remote/QZMSCSender.h"

#include "../playback/ShowFixture.h"
#include "../remote/MIDITestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tessaline::test {
namespace {

// The members are built in the order they are declared: the manager needs the clock, the show
// needs both, and the remote control needs the show. Reordering them would hand out objects that
// do not exist yet.
class MIDIShowRemote : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CTUserDefaults::standardUserDefaults().removePersistentDomain();
        // The listener owns the fake input, while the test keeps the state behind it and plays
        // bytes in through that.
        QZMIDIListener::initSharedMIDIListenerWithChannelDeviceIDSource(1, 5, QStringLiteral("All"),
                                                                        std::make_unique<FakeMIDIInput>(input));
        // Two cues on channels 1 to 10 with no fade time, so a GO needs no clock steps to
        // complete.
        show.cue(1, 1, 10, 100, 0, 0);
        show.cue(2, 1, 10, 50, 0, 0);
        show.live().setGoCueFieldText(QStringLiteral("1"));
    }
    // Both are shared by the whole process and would otherwise carry over into the next test.
    void TearDown() override
    {
        QZMIDIListener::releaseSharedMIDIListener();
        QZMSCSender::releaseSharedMSCSender();
    }
    // Returns once the listener's queue is empty and the pending events have been handled, so a
    // test can check the result on its next line.
    void play(const QByteArray &bytes)
    {
        playFromReceivingThread(*input, bytes);
        ASSERT_TRUE(waitFor([] { return QZMIDIListener::sharedQueueIsEmpty(); }));
        drainEvents();
    }
    void row(const char *text, const char *command)
    {
        auto a = remote.midi().actions().addNewMIDIAction();
        a->setupWithString(QLatin1String(text));
        a->setAction(QLatin1String(command));
    }

    std::shared_ptr<FakeMIDIInput::State> input = std::make_shared<FakeMIDIInput::State>();
    std::shared_ptr<QZTestClock> clock = std::make_shared<QZTestClock>();
    QZFadeBufferManager manager{false, clock};
    Show show{clock, &manager};
    QZShowRemoteControl remote{show.doc, *show.playback, clock};
};

TEST_F(MIDIShowRemote, GoNoteFiresOnceForPressAndRelease)
{
    row("on-60", "GO");
    // The second pair has no status byte of its own and runs on under 0x90. Note 0x3C is 60, and a
    // note-on with velocity 0 is a release, which must not fire another GO.
    play(midiBytes({0x90, 0x3C, 0x7F, 0x3C, 0x00}));
    EXPECT_TRUE(show.doc.liveCue()->isRunning());
    EXPECT_EQ(show.doc.liveCue()->currentCue(), show.doc.cues()->existingCueForCueNumber(1));
}

TEST_F(MIDIShowRemote, ConditionalPieceChoosesByVelocity)
{
    // The piece before the bar runs for a value that is on, the one after it for 0: 0x40 gives GO,
    // 0x00 gives STOP.
    row("cc-7", "?GO|STOP");
    play(midiBytes({0xB0, 0x07, 0x40}));
    EXPECT_TRUE(show.doc.liveCue()->isRunning());
    EXPECT_FALSE(show.live().stopped());
    play(midiBytes({0xB0, 0x07, 0x00})); // off: STOP runs with velocity 127
    EXPECT_TRUE(show.live().stopped());
}

TEST_F(MIDIShowRemote, ChannelAtSetsTheCommandLinesCue)
{
    row("cc-12", "12@%v");
    show.doc.setCurrentQZCue(show.doc.cues()->existingCueForCueNumber(2));
    // Taken before the message is played, so the level is checked on the cue the command line was
    // pointing at then.
    const auto cue = remote.commandLine().currentCueForCommand();
    ASSERT_TRUE(cue);
    // %v takes the controller's value scaled to a level: 127 becomes 100.
    play(midiBytes({0xB0, 12, 127}));
    EXPECT_EQ(cue->levelForChannelSubindex(12, show.doc.currentSubindex()), 100);
}

// Masters, the manual fader and the cue fade's progress go back out.
TEST_F(MIDIShowRemote, MasterManualAndFadeProgressGoBackOut)
{
    auto output = std::make_shared<FakeMIDIOutput::State>();
    const auto sender = QZMSCSender::initSharedMSCSenderWithDeviceIDFormatDestinationChannel(
        1, 1, QStringLiteral("Desk"), 1, std::make_unique<FakeMIDIOutput>(output));
    CTUserDefaults::standardUserDefaults().setBoolForKey(true, QStringLiteral("midi_allow_send_sub_change"));
    // The rows bind a controller to a command, and the same controller carries the value back out:
    // master 0.5 is 63.5 of 127 and goes out as 64, manual 1.0 as 127.
    row("cc-1", "master@%v");
    row("cc-2", "manual@%v");
    show.playback->setMasterLevel(0.5f);
    show.live().manualFaderChanged(1.0f);
    ASSERT_EQ(output->sent.size(), 2);
    EXPECT_EQ(output->sent[0].second, midiBytes({0xB0, 1, 64}));
    EXPECT_EQ(output->sent[1].second, midiBytes({0xB0, 2, 127}));

    // A 4 s fade: the up controller follows its progress and is switched
    // off when the fade ends.
    output->sent.clear();
    // The fade's progress is mapped onto 0 to 100 on controller 7, so the last value sent has to
    // be 100.
    sender->setUpControlChange(7);
    sender->setUpControlChangeInitialValue(0);
    sender->setUpControlChangeTargetValue(100);
    show.cue(3, 1, 10, 100, 4, 4);
    show.live().setGoCueFieldText(QStringLiteral("3"));
    clock->set(2000);
    show.live().go();
    // About 100 passes of 50 ms reach 5 s, a second past the fade, so its end is covered too.
    for (double t = 0.05; t <= 5.0; t += 0.05) {
        clock->set(2000 + t);
        manager.runPass();
        drainEvents();
    }
    ASSERT_FALSE(output->sent.isEmpty());
    QList<int> values;
    for (const auto &message : output->sent) {
        ASSERT_EQ(message.second.size(), 3);
        // The bytes are read as quint8 because a signed char would make 0xB0 negative.
        EXPECT_EQ(quint8(message.second[0]), 0xB0);
        EXPECT_EQ(quint8(message.second[1]), 7);
        values << quint8(message.second[2]);
    }
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
    EXPECT_EQ(values.last(), 100);
    EXPECT_GT(values.size(), 10) << "sent as the fade goes, not only at its end";
    output->sent.clear();
    // Were the controller still on, halfway from 0 to 100 would send a 50 here.
    sender->updateFadeProgressControlChangeWithUpDown(0.5, 0.5);
    EXPECT_TRUE(output->sent.isEmpty()) << "the end of the fade switched the controller off";
}

} // namespace
} // namespace tessaline::test
