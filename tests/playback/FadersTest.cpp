/*
 * Drives the fader list of a test show with control changes, OSC messages and direct calls, then
 * checks fader levels, selected presets and the playback masters they are tied to. A recorder
 * stands in for the MIDI output, so the tests can see what would be sent back to a controller.
 * Time comes from a test clock that the tests advance by hand, which makes the echo window
 * repeatable. The fixture builds a new show for each test and takes it apart in a fixed order,
 * because the faders belong to the show's playback.
 */
#include "ShowFixture.h"

#include "cues/QZSub.h"
#include "cues/QZSubList.h"
#include "playback/QZFader.h"
#include "playback/QZFaderList.h"
#include "playback/QZFaderMIDIOutput.h"

#include <gtest/gtest.h>

#include <vector>

using namespace tessaline;
using namespace tessaline::test;

namespace {

// Keeps outgoing messages in the order sent, as {control, value, channel} for control changes.
// Nothing clears the lists; they start empty because each test gets its own fixture object.
struct RecordingMIDI : QZFaderMIDIOutput
{
    void sendPitchBendLevel(qint64 control, double level) override { bends.push_back({control, level}); }
    void sendControlChangeValueChannel(qint64 control, qint64 value, qint64 channel) override
    {
        changes.push_back({control, value, channel});
    }
    std::vector<std::pair<qint64, double>> bends;
    std::vector<std::array<qint64, 3>> changes;
};

class Faders : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QZFadeBufferManager::setSharedFadeBufferManager(&manager);
        faders().setMidiOutput(&midi);
    }
    void TearDown() override
    {
        // Has to come before the reset: faders() goes through show, which is null afterwards. The
        // shared manager is cleared last, so it is still set while the show is destroyed.
        faders().setMidiOutput(nullptr);
        show.reset();
        QZFadeBufferManager::setSharedFadeBufferManager(nullptr);
    }
    QZFaderList &faders() { return show->playback->faderList(); }
    // Feeds in a control change as if from a controller, with the default-channel flag off, so the
    // channel has to match. Returns 0 when a fader took the message and kNotTaken otherwise.
    qint64 cc(qint64 control, qint64 value, qint64 channel = 1)
    {
        return faders().midiReceivedControlChannelDefaultValue(QZFader::kControlChange, control, channel, false, value);
    }

    // Members are built in this order and destroyed in reverse: the manager needs the clock, and
    // the show needs both.
    std::shared_ptr<QZTestClock> clock = std::make_shared<QZTestClock>();
    QZFadeBufferManager manager{false, clock};
    RecordingMIDI midi;
    std::unique_ptr<Show> show = std::make_unique<Show>(clock, &manager);
};

TEST_F(Faders, NewFadersHaveTheirDefaultControls)
{
    ASSERT_EQ(faders().numberOfFaders(), 9);
    const qint64 levels[] = {2, 3, 4, 5, 6, 8, 9, 12, 13};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(faders().faderAtIndex(i)->midiFaderControl(), levels[i]) << i;
    EXPECT_EQ(faders().faderAtIndex(8)->midiNextControl(), 31);
    EXPECT_EQ(faders().faderAtIndex(8)->midiPrevControl(), 41);
    EXPECT_EQ(faders().labelForFaderAtIndex(0), QStringLiteral("1"));
    // Index 9 is one past the last fader and yields an empty label.
    EXPECT_EQ(faders().labelForFaderAtIndex(9), QString(""));
}

TEST_F(Faders, AControlChangeMovesTheFaderAndItsMasterWithoutAnEcho)
{
    faders().faderAtIndex(0)->setPresetList({QStringLiteral("m")});
    EXPECT_EQ(cc(2, 64), 0);
    // MIDI values run from 0 to 127 and levels from 0 to 100: 64 / 127 * 100 = 50.39. The master
    // holds the same level as a fraction, 0.5039.
    EXPECT_NEAR(faders().faderAtIndex(0)->level(), 50.39, 0.01);
    EXPECT_NEAR(show->playback->masterLevel(), 0.5039, 0.0001);
    EXPECT_TRUE(midi.changes.empty()) << "a level from MIDI is not sent back";
    EXPECT_EQ(cc(2, 64, 5), QZFaderList::kNotTaken) << "another channel";
    EXPECT_EQ(faders().midiReceivedControlChannelDefaultValue(QZFader::kControlChange, 2, 5, true, 127), 0)
        << "the default channel reaches every fader";
}

TEST_F(Faders, ItsOwnEchoIsIgnoredForATenthOfASecond)
{
    QZFader &fader = *faders().faderAtIndex(0);
    fader.setPresetList({QStringLiteral("sm")});
    faders().setLevelFaderIndex(80, 0);
    ASSERT_FALSE(midi.changes.empty());
    // 80 percent of 127 is 101.6, and the fraction is dropped, not rounded.
    EXPECT_EQ(midi.changes.back(), (std::array<qint64, 3>{2, 101, 1}));
    clock->advance(0.05);
    EXPECT_EQ(cc(2, 10), QZFaderList::kNotTaken);
    EXPECT_NEAR(fader.level(), 80, 1e-4);
    // 0.05 + 0.06 puts the clock 0.11 s past the send, just outside the window, so the same
    // message is now taken: 10 / 127 * 100 = 7.87.
    clock->advance(0.06);
    EXPECT_EQ(cc(2, 10), 0);
    EXPECT_NEAR(fader.level(), 7.87, 0.01);
}

TEST_F(Faders, PresetsChangeOnlyAtZeroUnlessLiveChangeIsAllowed)
{
    QZFader &fader = *faders().faderAtIndex(0);
    fader.setPresetList({QStringLiteral("1"), QStringLiteral("qm")});
    fader.setLevel(20);
    // With the level at 20 the step is refused and the index stays at 0.
    faders().nextForFaderIndex(0);
    EXPECT_EQ(fader.currentIndex(), 0);
    fader.setLevel(0);
    // Set while preset "1" is still selected, so the 40 read below can only arrive through the
    // switch to "qm".
    show->playback->setCueMasterLevel(0.4f);
    EXPECT_EQ(cc(23, 127), 0) << "the next control steps the preset";
    EXPECT_EQ(fader.currentIndex(), 1);
    EXPECT_NEAR(fader.level(), 40, 1e-4) << "a master brings its level along";
    show->playback->setCueMasterLevel(0.6f);
    EXPECT_NEAR(fader.level(), 60, 1e-4) << "changes of the master come back to the fader";
}

TEST_F(Faders, OSCAddressesNameAFaderFromOneToNine)
{
    faders().faderAtIndex(8)->setPresetList({QStringLiteral("sm")});
    EXPECT_TRUE(faders().faderOSCMessageReceived({"fader", "9", "level"}, 0.25));
    // An exact comparison works here because 0.25 and 25 are both exact in binary. Address "9" is
    // index 8, as addresses count from one.
    EXPECT_EQ(faders().faderAtIndex(8)->level(), 25);
    EXPECT_NEAR(show->playback->subsMasterLevel(), 0.25, 1e-6);
    EXPECT_FALSE(faders().faderOSCMessageReceived({"fader", "0", "level"}, 1));
    EXPECT_FALSE(faders().faderOSCMessageReceived({"fader", "10", "level"}, 1));
    // The address and argument form accepted above is now refused, so the switch alone makes the
    // difference.
    faders().setOscEnabled(false);
    EXPECT_FALSE(faders().faderOSCMessageReceived({"fader", "9", "level"}, 1));
}

TEST_F(Faders, ConfigurationsAndFlagsSurviveTheShowFile)
{
    faders().faderAtIndex(0)->setPresetList({QStringLiteral("1"), QStringLiteral("m")});
    // Selected before the configuration is added, so that index 1 is what it stores; the recall at
    // the end depends on this.
    faders().faderAtIndex(0)->setCurrentIndex(1);
    faders().addConfigurationWithName(QStringLiteral("Rock"));
    faders().setAllowsLiveChange(true);
    faders().setOscEnabled(false);
    const QString written = faders().xmlobject()->xmlString();

    // A second list on the same playback, filled only from the XML. Writing it out again must give
    // the identical text.
    QZFaderList read(*show->playback);
    read.readFromXMLObject(faders().xmlobject().get());
    EXPECT_EQ(read.xmlobject()->xmlString(), written);
    EXPECT_EQ(read.nameOfConfigurationAtIndex(0), QStringLiteral("Rock"));
    EXPECT_FALSE(read.oscEnabled());
    EXPECT_TRUE(read.allowsLiveChange());
    EXPECT_TRUE(show->doc.xmlObject()->oneChildWithIdent(QStringLiteral("qzfaders")));

    // Recalled on a list whose faders lack a stored preset: those stay.
    faders().faderAtIndex(0)->setCurrentIndex(0);
    // The index was just moved to 0, so the 1 expected next has to come from the stored
    // configuration.
    faders().recallConfigurationAtIndex(0);
    EXPECT_EQ(faders().faderAtIndex(0)->currentIndex(), 1);
}

} // namespace
