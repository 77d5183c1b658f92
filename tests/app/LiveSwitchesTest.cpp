#include "AppTestSupport.h"

#include "app/QZDMXOutputSwitches.h"
#include "app/QZLiveServices.h"
#include "dmx/QZDMXEthernetInterface.h"
#include "playback/QZDMXOutputInterface.h"

namespace tessaline::test {
namespace {

using LiveSwitchesTest = AppTest;

struct NotificationCounter
{
    explicit NotificationCounter(const QString &name)
    {
        CTNotificationCenter::defaultCenter().addObserver(this, name, nullptr, [this](const CTNotification &) { ++count; });
    }
    ~NotificationCounter() { CTNotificationCenter::defaultCenter().removeObserver(this); }
    int count = 0;
};

TEST_F(LiveSwitchesTest, SwitchesOfServicesNotInThisBuildSayNotAvailableAndStayOff)
{
    const int owner = 0;
    QZLiveServices services(&owner);
    StatusRecorder status;
    for (int i = 0; i < QZLiveServices::SwitchCount; ++i) {
        const auto which = QZLiveServices::Switch(i);
        SCOPED_TRACE(QZLiveServices::serviceName(which));
        NotificationCounter changed{QLatin1String(QZLiveServices::notificationName(which))};
        services.toggle(which);
        EXPECT_FALSE(services.isActive(which));
        EXPECT_EQ(changed.count, 1) << "the windows learn that the switch is off";
        EXPECT_TRUE(status.waitForMessageContaining(
            QStringLiteral("%1 is not available").arg(QLatin1String(QZLiveServices::serviceName(which)))));
    }
}

TEST_F(LiveSwitchesTest, ASwitchTogglesItsServiceAndAFailedStartStaysOffWithAMessage)
{
    const int owner = 0;
    QZLiveServices services(&owner);
    QStringList journal;
    services.setService(QZLiveServices::OSCIn, std::make_unique<FakeService>(QStringLiteral("osc"), &journal));
    services.setService(QZLiveServices::MIDIIn,
                        std::make_unique<FakeService>(QStringLiteral("midi"), &journal, /*startFails=*/true));
    StatusRecorder status;

    services.toggle(QZLiveServices::OSCIn);
    EXPECT_TRUE(services.isActive(QZLiveServices::OSCIn));
    services.restore(QZLiveServices::OSCIn); // already on: no second start
    services.toggle(QZLiveServices::OSCIn);
    EXPECT_FALSE(services.isActive(QZLiveServices::OSCIn));

    services.toggle(QZLiveServices::MIDIIn);
    EXPECT_FALSE(services.isActive(QZLiveServices::MIDIIn));
    EXPECT_TRUE(status.waitForMessageContaining(QStringLiteral("MIDI in could not be started")));
    EXPECT_EQ(journal, (QStringList{QStringLiteral("osc start"), QStringLiteral("osc stop"), QStringLiteral("midi start")}));
}

TEST_F(LiveSwitchesTest, EthernetSwitchMakesBothInterfacesAndTheOutputListFollowsTheProtocols)
{
    const int owner = 0;
    QZDMXOutputSwitches dmx(&owner);
    NotificationCounter changed{QLatin1String(QZDMXOutputSwitches::kEthernetEnabledChanged)};
    NotificationCounter stopReading{QLatin1String(QZDMXOutputSwitches::kStopReadingDMX)};

    // Both outputs off: both interfaces exist, nothing goes to the output loop.
    dmx.updateDMXSendProtocols();
    dmx.enableEthernet();
    EXPECT_TRUE(QZDMXEthernetInterface::sharedArtNetInterface());
    EXPECT_TRUE(QZDMXEthernetInterface::sharedSACNInterface());
    EXPECT_FALSE(dmx.ethernetSending());
    EXPECT_TRUE(dmx.interfacesForDMXOutput().empty());

    prefs().setIntegerForKey(0, QStringLiteral("send_dmx_protocol"));
    dmx.updateDMXSendProtocols();
    auto outputs = dmx.interfacesForDMXOutput();
    ASSERT_EQ(outputs.size(), 1u);
    EXPECT_EQ(static_cast<QZDMXEthernetOutput &>(*outputs[0]).interface(), QZDMXEthernetInterface::sharedArtNetInterface());

    prefs().setBoolForKey(true, QStringLiteral("sacn_out_enabled"));
    dmx.updateDMXSendProtocols();
    outputs = dmx.interfacesForDMXOutput();
    ASSERT_EQ(outputs.size(), 2u);
    EXPECT_EQ(static_cast<QZDMXEthernetOutput &>(*outputs[1]).interface(), QZDMXEthernetInterface::sharedSACNInterface());
    EXPECT_TRUE(dmx.ethernetSending());

    // Two quick toggles: one "ethernetEnabledChanged" reaches the windows.
    dmx.enableEthernet();
    EXPECT_FALSE(dmx.ethernetEnabled());
    EXPECT_EQ(stopReading.count, 1);
    EXPECT_TRUE(dmx.interfacesForDMXOutput().empty());
    drainEvents();
    EXPECT_EQ(changed.count, 1);
}

TEST_F(LiveSwitchesTest, SwitchingEthernetOffWithOnlyOneInterfacePostsStopReadingOnce)
{
    const int owner = 0;
    QZDMXOutputSwitches dmx(&owner);
    dmx.enableEthernet();
    QZDMXEthernetInterface::closeSharedSACNInterface();
    NotificationCounter stopReading{QLatin1String(QZDMXOutputSwitches::kStopReadingDMX)};
    dmx.enableEthernet();
    EXPECT_FALSE(dmx.ethernetEnabled());
    EXPECT_EQ(stopReading.count, 1);
}

TEST_F(LiveSwitchesTest, ARemoteAddressingChangeIsStoredInThePreferences)
{
    const int owner = 0;
    QZDMXOutputSwitches dmx(&owner);
    auto config = std::make_shared<QZDMXEthernetConfig>();
    config->setArtInPortAddress(0x123);
    config->setTargetAddress(QStringLiteral("10.9.8.7"));
    CTNotification n;
    n.name = QLatin1String(DMXEthernetConfigChangedNotification);
    n.payload = std::shared_ptr<const QZDMXEthernetConfig>(config);
    CTNotificationCenter::defaultCenter().postNotification(n);
    EXPECT_EQ(prefs().integerForKey(QStringLiteral("dmxin_artportaddress")), 0x123);
    EXPECT_EQ(prefs().stringForKey(QStringLiteral("artnet_unicast_address")), QStringLiteral("10.9.8.7"));
}

TEST_F(LiveSwitchesTest, USBOutputIsNotAvailableAndStaysOff)
{
    const int owner = 0;
    QZDMXOutputSwitches dmx(&owner);
    StatusRecorder status;
    prefs().setBoolForKey(true, QStringLiteral("usb_out_enabled"));
    dmx.enableUSBDMX();
    EXPECT_FALSE(dmx.usbDMXEnabled());
    EXPECT_FALSE(prefs().boolForKey(QStringLiteral("usb_out_enabled")));
    EXPECT_TRUE(status.waitForMessageContaining(QStringLiteral("USB DMX output is not available")));
}

} // namespace
} // namespace tessaline::test
