/*
 * Checks the OSC messages that report the console's state to a remote: sub levels, command line,
 * cue texts and the values of configured actions. The fixture puts the shared sender on an
 * in-memory wire; a test opens preference gates, calls the sender or an action feedback object,
 * and compares what sent() decodes. Reading the wire empties it, so each expectation covers just
 * what went out since the read before. Preferences live in the process-wide defaults and a gate
 * stays open until the test ends, so the order of the set() calls matters.
 */
#include "OSCTestSupport.h"

#include "cues/QZSub.h"
#include "cues/QZSubList.h"
#include "document/QZCueDocument.h"
#include "platform/CTUserDefaults.h"
#include "platform/MemoryDatagramSocket.h"
#include "remote/QZOSCActionFeedback.h"
#include "remote/QZOSCPacketDecoder.h"
#include "remote/QZOSCSenderInterface.h"

#include <gtest/gtest.h>

using namespace tessaline;
using namespace tessaline::test;

namespace {

// What the shared sender sent, one line per message: address, then each
// argument's text form.
class Feedback : public ::testing::Test
{
protected:
    // The preferences are cleared before the sender exists, so it starts with none of these keys
    // set, whatever ran earlier.
    void SetUp() override
    {
        clearPreferences();
        QZOSCSenderInterface::Transport t;
        t.datagram = MemoryDatagramSocket::factory(wire);
        QZOSCSenderInterface::initSharedOSCSenderInterfaceWithString(QStringLiteral("127.0.0.1:9000"), t);
    }
    // The shared sender outlives a fixture unless it is closed, and the next test brings a wire of
    // its own.
    void TearDown() override
    {
        QZOSCSenderInterface::closeSharedOSCSenderInterface();
        clearPreferences();
    }
    // The keys are removed rather than set to false, so the tests also prove that a gate without a
    // stored value is closed.
    static void clearPreferences()
    {
        for (const char *key : {"osc_allow_send_sub_change", "osc_allow_send_cmdline_change", "osc_allow_send_cmdline_color",
                                "osc_send_text_for_lemur", "osc_second_send_address_port"})
            CTUserDefaults::standardUserDefaults().removeObjectForKey(QString::fromLatin1(key));
    }
    static void set(const char *key)
    {
        CTUserDefaults::standardUserDefaults().setBoolForKey(true, QString::fromLatin1(key));
    }
    QStringList sent()
    {
        Recorder recorder;
        QZOSCPacketDecoder decoder(&recorder);
        // The recorder is read right after this loop, which relies on the decoder delivering each
        // message before packetReceived returns.
        for (const auto &d : wire->takeSent())
            decoder.packetReceived(reinterpret_cast<const std::uint8_t *>(d.data.constData()), std::size_t(d.data.size()));
        QStringList lines;
        for (const QZOSCMessage &m : recorder.messages()) {
            QString line = m.addressPatternString();
            // The type value is an index into the letter string, so the letters must stay in the
            // order of the type values. A float argument of 0.5 is written as " f:0.500000".
            for (const QZOSCArgument &a : m.arguments())
                line += QStringLiteral(" ") + QLatin1Char("ifdtsbTFIN"[a.type()]) + QLatin1Char(':') + a.sv();
            lines << line;
        }
        return lines;
    }
    std::shared_ptr<MemoryDatagramSocket::Wire> wire = std::make_shared<MemoryDatagramSocket::Wire>();
};

TEST_F(Feedback, SubFaderMasterAndManualPassTheSubGateAndTheLoopbackGuard)
{
    QZOSCSenderInterface::subChangedLevel(QStringLiteral("3"), 50);
    QZOSCSenderInterface::runningFadeStringChanged(QStringLiteral("50%"));
    EXPECT_TRUE(sent().isEmpty()); // both gates closed

    set("osc_allow_send_sub_change");
    // Sub and fader levels come in percent and go out as fractions, 50 as 0.5 and 25 as 0.25,
    // while master, manual and pan are passed on as given. An empty label is sent as a single
    // space.
    QZOSCSenderInterface::subChangedLevel(QStringLiteral("3"), 50);
    QZOSCSenderInterface::faderChangedLevel(2, 25);
    QZOSCSenderInterface::faderChangedLabel(2, QString());
    QZOSCSenderInterface::masterChanged(0.75f);
    QZOSCSenderInterface::manualChanged(0.5f);
    QZOSCSenderInterface::channelControlsFaderChangerLevel(QStringLiteral("pan"), 0.3f);
    EXPECT_EQ(sent(), (QStringList{"/cmd.tessaline/SUB-3 f:0.500000", "/fader.tessaline/2/level f:0.250000",
                                   "/fader.tessaline/2/label s: ", "/cmd.tessaline/master@%p f:0.750000",
                                   "/cmd.tessaline/manual@%p f:0.500000", "/cmd.tessaline/pan f:0.300000"}));

    // A level that came in over OSC: its echo is skipped once, other controls go on.
    QZOSCSenderInterface::sharedOSCSenderInterface()->disableToPreventLoopback(
        QStringLiteral("/fader.tessaline/1/level"));
    // The 30 for fader 2 does not match the guarded address and leaves the guard waiting. The 10
    // for fader 1 uses it up, so the 20 after it goes out as 0.2.
    QZOSCSenderInterface::faderChangedLevel(2, 30);
    QZOSCSenderInterface::faderChangedLevel(1, 10);
    QZOSCSenderInterface::faderChangedLevel(1, 20);
    EXPECT_EQ(sent(), (QStringList{"/fader.tessaline/2/level f:0.300000", "/fader.tessaline/1/level f:0.200000"}));
}

TEST_F(Feedback, CommandLineWithColourTextsAndTextMode)
{
    QZOSCSenderInterface::commandLineChanged(QStringLiteral("1@50"));
    EXPECT_TRUE(sent().isEmpty());
    set("osc_allow_send_cmdline_change");
    QZOSCSenderInterface::commandLineChanged(QStringLiteral("1@50"));
    QZOSCSenderInterface::commandLineChanged(QString());
    EXPECT_EQ(sent(), (QStringList{"/1/cmdline s:1@50", "/1/cmdline s: "}));

    set("osc_allow_send_cmdline_color");
    // With colours on, a filled line sends green and then its text. An empty line sends brown
    // alone, without the single space that stood for it before.
    QZOSCSenderInterface::commandLineChanged(QStringLiteral("1@50"));
    QZOSCSenderInterface::commandLineChanged(QString());
    EXPECT_EQ(sent(), (QStringList{"/1/cmdline/color s:green", "/1/cmdline s:1@50", "/1/cmdline/color s:brown"}));

    set("osc_send_text_for_lemur");
    // Text mode drops the "/1" from the text's address and puts "@content" before the text; the
    // colour message keeps its form.
    QZOSCSenderInterface::commandLineChanged(QStringLiteral("go"));
    EXPECT_EQ(sent(), (QStringList{"/1/cmdline/color s:green", "/cmdline s:@content s:go"}));
}

TEST_F(Feedback, CueTextsAndDimmerCheck)
{
    set("osc_allow_send_cmdline_change");
    // The cue texts and the dimmer check pass through the command line gate, but the running fade
    // text depends on the sub gate.
    QZOSCSenderInterface::runningCueChanged(QStringLiteral("5"));
    QZOSCSenderInterface::nextCueChanged(QStringLiteral("6"));
    QZOSCSenderInterface::lastCueChanged(QStringLiteral("4"));
    QZOSCSenderInterface::dimmerCheckChanged(QStringLiteral("12"));
    QZOSCSenderInterface::runningFadeStringChanged(QStringLiteral("50%")); // the sub gate is still closed
    EXPECT_EQ(sent(), (QStringList{"/2/running_cue s:5", "/2/next_cue s:6", "/2/last_cue s:4", "/1/dimmer s:12"}));
    set("osc_allow_send_sub_change");
    set("osc_send_text_for_lemur");
    QZOSCSenderInterface::runningFadeStringChanged(QStringLiteral("50%"));
    QZOSCSenderInterface::nextCueChanged(QStringLiteral("6"));
    EXPECT_EQ(sent(), (QStringList{"/running_cue s:@content s:50%", "/next_cue s:@content s:6"}));
}

TEST_F(Feedback, ActionsGetTheirChannelsLiveLevels)
{
    QZCueDocument doc;
    doc.windowControllerDidLoadNib(); // 100 channels
    auto element = CTXMLObject::objectWithIdent(QStringLiteral("osc_actions"));
    // Each action pairs the address to send to with the command whose value it reports.
    const auto action = [&](const char *addr, const char *cmd) {
        auto a = element->addChildWithIdent(QStringLiteral("osc_action"));
        a->addChildWithIdentData(QStringLiteral("addr"), QString::fromLatin1(addr));
        a->addChildWithIdentData(QStringLiteral("cmd"), QString::fromLatin1(cmd));
    };
    action("/master", "master@%p");
    action("/ch/12/i", "12@%i");
    action("/ch/12/p", "12@%p");
    action("/ch/3/f", "3@%f");
    action("/ch/4/sub", "4.2@%p");
    action("/ch/200", "200@%p"); // outside the patch
    action("/go", "GO");
    action("/sub2", "SUB-2@%p");
    const QZOSCActionFeedback feedback = QZOSCActionFeedback::feedbackWithXMLObject(*element);
    // The ending of the command picks the scale: a level of 50 gives 128 for %i and 0.5 for %p,
    // and 40 stays 40.0 for %f. "4.2" is split into channel 4 and subindex 2, whose level 10 gives
    // 0.1. Master, GO and SUB-2 name no channel and send nothing here.
    feedback.liveChannelsChanged(doc, [](qint64 channel, qint64 subindex) {
        return channel == 12 ? 50.0 : channel == 4 && subindex == 2 ? 10.0 : channel == 3 ? 40.0 : 0.0;
    });
    EXPECT_EQ(sent(), (QStringList{"/ch/12/i i:128", "/ch/12/p f:0.500000", "/ch/3/f f:40.000000", "/ch/4/sub f:0.100000"}));

    const auto subs = std::dynamic_pointer_cast<QZSubList>(doc.subs());
    ASSERT_NE(subs, nullptr);
    auto sub = std::dynamic_pointer_cast<QZSub>(subs->cueForCueNumberCreateChannelsSetup(2, true, doc.channelsSetup().get()));
    sub->setMasterLevel(40);
    // Synchronising sends although the sub gate is closed. The sub's level 40 goes out as 0.4, and
    // the manual value 0.1 is dropped because no action names it.
    feedback.synchAllSubsMasterManual(*subs, 0.9f, 0.1f);
    EXPECT_EQ(sent(), (QStringList{"/master f:0.900000", "/sub2 f:0.400000"}));

    feedback.subMasterManualChangeValue(QStringLiteral("master@%p"), 0.3f);
    EXPECT_TRUE(sent().isEmpty()); // sub gate closed
    set("osc_allow_send_sub_change");
    feedback.subMasterManualChangeValue(QStringLiteral("master@%p"), 0.3f);
    // Both values are sent as floats in one message and unscaled, since GO carries no format
    // ending.
    feedback.subMasterManualChangeValue1Value2(QStringLiteral("GO"), 1, 2);
    EXPECT_EQ(sent(), (QStringList{"/master f:0.300000", "/go f:1.000000 f:2.000000"}));
}

} // namespace
