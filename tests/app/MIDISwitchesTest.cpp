/*
 * Switches MIDI in and MSC out through QZLiveServices, as a user's toggles would. One test uses
 * the real ALSA ports on a machine without a sequencer and checks the messages shown; the other
 * gives the services fake ports and follows the shared listener and sender from start to stop.
 * Preferences have to be set before a toggle, since starting a service reads them.
 */
#include "AppTestSupport.h"

#include "app/QZLiveServices.h"
#include "app/QZMIDIInService.h"
#include "app/QZMSCOutService.h"
#include "remote/QZMIDIAlsaLibrary.h"
#include "remote/QZMIDIListener.h"
#include "remote/QZMSCSender.h"

#include "../remote/MIDITestSupport.h"

#include <QFileInfo>

namespace tessaline::test {
namespace {

using MIDISwitchesTest = AppTest;

TEST_F(MIDISwitchesTest, WithoutASequencerTheSwitchesSaySoAndStayOff)
{
    if (QFileInfo::exists(QLatin1String(QZMIDIAlsaLibrary::kSequencerDevice)))
        GTEST_SKIP() << "this machine has a sequencer";
    const int owner = 0;
    QZLiveServices services(&owner);
    services.setService(QZLiveServices::MIDIIn, std::make_unique<QZMIDIInService>());
    services.setService(QZLiveServices::MSCOut, std::make_unique<QZMSCOutService>());
    // Made just before the toggles, so that it hears the messages of both.
    StatusRecorder status;
    services.toggle(QZLiveServices::MIDIIn);
    services.toggle(QZLiveServices::MSCOut);
    EXPECT_FALSE(services.isActive(QZLiveServices::MIDIIn));
    EXPECT_FALSE(services.isActive(QZLiveServices::MSCOut));
    // MSC out is toggled second, so once its message is here the one for MIDI in should be too,
    // and the whole list can be compared in order.
    ASSERT_TRUE(status.waitForMessageContaining(QStringLiteral("MSC out is not available")));
    EXPECT_EQ(status.messages,
              QStringList({"MIDI in is not available: no ALSA sequencer (/dev/snd/seq)",
                           "MSC out is not available: no ALSA sequencer (/dev/snd/seq)"}));
}

TEST_F(MIDISwitchesTest, SwitchesStartAndStopTheSharedListenerAndSender)
{
    auto &d = CTUserDefaults::standardUserDefaults();
    d.setObjectForKey(3, QStringLiteral("midi_channel"));
    d.setObjectForKey(true, QStringLiteral("midi_enable_gobox"));
    d.setObjectForKey(QStringLiteral("Box"), QStringLiteral("midi_source"));
    d.setObjectForKey(QStringLiteral("Desk"), QStringLiteral("msc_destination"));
    d.setObjectForKey(1, QStringLiteral("msc_send_cmd_format"));
    // MIDI channels run from 1 to 16, so 20 falls back to 1, which the sender's channel shows
    // below.
    d.setObjectForKey(20, QStringLiteral("midi_out_channel")); // no channel: the first
    auto input = std::make_shared<FakeMIDIInput::State>();
    auto output = std::make_shared<FakeMIDIOutput::State>();
    const int owner = 0;
    QZLiveServices services(&owner);
    // The lambdas copy the shared state, so the test can still look at it after a service has
    // dropped its port.
    services.setService(QZLiveServices::MIDIIn, std::make_unique<QZMIDIInService>(
                                                    [=] { return std::make_unique<FakeMIDIInput>(input); }));
    services.setService(QZLiveServices::MSCOut, std::make_unique<QZMSCOutService>(
                                                    [=] { return std::make_unique<FakeMIDIOutput>(output); }));
    services.toggle(QZLiveServices::MIDIIn);
    services.toggle(QZLiveServices::MSCOut);
    auto listener = QZMIDIListener::sharedMIDIListener();
    ASSERT_TRUE(listener);
    EXPECT_EQ(listener->channel(), 3);
    EXPECT_TRUE(listener->enableGoBox());
    EXPECT_EQ(input->connected, QList<int>({1}));
    auto sender = QZMSCSender::sharedMSCSender();
    ASSERT_TRUE(sender);
    EXPECT_EQ(sender->channel(), 1);
    sender->sendMSCCommandString(1, QString());
    EXPECT_EQ(output->sent.size(), 1);
    // References held here would keep both objects alive after the switches let go, and the checks
    // below would fail.
    listener.reset(); // the switches own them from here
    sender.reset();

    // One service is stopped by its own switch and the other by stopAll(), which also meets one
    // that is already off.
    services.toggle(QZLiveServices::MIDIIn);
    services.stopAll();
    EXPECT_FALSE(QZMIDIListener::sharedMIDIListener());
    EXPECT_FALSE(QZMSCSender::sharedMSCSender());
    EXPECT_FALSE(input->open);
}

} // namespace
} // namespace tessaline::test
