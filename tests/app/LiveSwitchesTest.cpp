/*
 * Checks the operator's live switches: services behind QZLiveServices, such as OSC in and out, and
 * the Ethernet and USB DMX outputs behind QZDMXOutputSwitches. A test writes preferences, flips a
 * switch and judges the outcome by the active state, the posted notifications, the status messages
 * and the output list. The same call turns a switch on and off, so the number of calls before a
 * check decides which state it sees. Preferences have to be in place before the call that acts on
 * them. The interfaces behind the switches are shared objects reached through static accessors,
 * which lets a test look at them without asking the switch object.
 */
#include "AppTestSupport.h"
#include "common/PrivateSessionBus.h"

#include "app/QZDMXOutputSwitches.h"
#include "app/QZLiveServices.h"
#include "app/QZOSCInService.h"
#include "app/QZOSCOutService.h"
#include "app/QZSleepWatcher.h"
#include "dmx/DMXTestSupport.h"
#include "dmx/QZDMXPagesConfig.h"
#include "platform/MemoryDatagramSocket.h"
#include "dmx/QZDMXEthernetInterface.h"
#include "dmx/QZDMXUSBWidgetManager.h"
#include "platform/DatagramSocket.h"
#include "playback/QZDMXOutputInterface.h"
#include "remote/QZOSCInterface.h"
#include "remote/QZOSCMessage.h"
#include "remote/QZOSCReceivedNotifier.h"
#include "remote/QZOSCSenderInterface.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>

#include <arpa/inet.h>

namespace tessaline::test {
namespace {

using LiveSwitchesTest = AppTest;

// Counts the posts of one notification name for as long as it lives. A test that creates it after
// some setup therefore counts only what follows.
struct NotificationCounter
{
    explicit NotificationCounter(const QString &name)
    {
        // The object's own address is the observer key, and the handler writes through it. The
        // counter must stay where it was built, and the destructor has to remove that same key
        // before the memory goes away.
        CTNotificationCenter::defaultCenter().addObserver(this, name, nullptr, [this](const CTNotification &) { ++count; });
    }
    ~NotificationCounter() { CTNotificationCenter::defaultCenter().removeObserver(this); }
    int count = 0;
};

// No service is installed here, so a toggle finds an empty slot. The switch must still post its
// change notification, because a window that already shows "on" has to be corrected.
TEST_F(LiveSwitchesTest, SwitchesOfServicesNotInThisBuildSayNotAvailableAndStayOff)
{
    const int owner = 0;
    QZLiveServices services(&owner);
    StatusRecorder status;
    // Walks the switches by value up to SwitchCount, so one added before that enumerator is
    // covered without touching the test.
    for (int i = 0; i < QZLiveServices::SwitchCount; ++i) {
        const auto which = QZLiveServices::Switch(i);
        SCOPED_TRACE(QZLiveServices::serviceName(which));
        // Made anew in each round, so the expected count is 1 for this switch alone and not a
        // running total.
        NotificationCounter changed{QLatin1String(QZLiveServices::notificationName(which))};
        services.toggle(which);
        EXPECT_FALSE(services.isActive(which));
        EXPECT_EQ(changed.count, 1) << "the windows learn that the switch is off";
        EXPECT_TRUE(status.waitForMessageContaining(
            QStringLiteral("%1 is not available").arg(QLatin1String(QZLiveServices::serviceName(which)))));
    }
}

// The fakes write their starts and stops into one journal, which makes the order across services
// and any extra call visible at the end.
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
    // Three entries for four toggles and one restore: the restore added no second "osc start", and
    // the failed MIDI start is not followed by a "midi stop".
    EXPECT_EQ(journal, (QStringList{QStringLiteral("osc start"), QStringLiteral("osc stop"), QStringLiteral("midi start")}));
}

// Goes through the output list step by step: empty with both protocols off, one entry with
// Art-Net, two with sACN added, and empty again once Ethernet is off.
TEST_F(LiveSwitchesTest, EthernetSwitchMakesBothInterfacesAndTheOutputListFollowsTheProtocols)
{
    const int owner = 0;
    QZDMXOutputSwitches dmx(&owner);
    NotificationCounter changed{QLatin1String(QZDMXOutputSwitches::kEthernetEnabledChanged)};
    NotificationCounter stopReading{QLatin1String(QZDMXOutputSwitches::kStopReadingDMX)};

    // Both outputs off: both interfaces exist, nothing goes to the output
    // loop, and the operator is told why nothing goes out.
    StatusRecorder status;
    // The protocol preferences take effect through this call, so it is repeated after each
    // preference change below before the output list is read again.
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
    // The cast is unchecked. It holds because only Ethernet is switched on in this test, so the
    // list carries Ethernet outputs and no USB manager.
    EXPECT_EQ(static_cast<QZDMXEthernetOutput &>(*outputs[0]).interface(), QZDMXEthernetInterface::sharedArtNetInterface());

    prefs().setBoolForKey(true, QStringLiteral("sacn_out_enabled"));
    dmx.updateDMXSendProtocols();
    outputs = dmx.interfacesForDMXOutput();
    ASSERT_EQ(outputs.size(), 2u);
    // Art-Net keeps index 0 and sACN is appended at index 1; the test pins this order.
    EXPECT_EQ(static_cast<QZDMXEthernetOutput &>(*outputs[1]).interface(), QZDMXEthernetInterface::sharedSACNInterface());
    EXPECT_TRUE(dmx.ethernetSending());

    // Two quick toggles: one "ethernetEnabledChanged" reaches the windows.
    dmx.enableEthernet();
    EXPECT_FALSE(dmx.ethernetEnabled());
    // One post for the whole switch, although two interfaces were open. It is checked before the
    // event queue is drained, so it has to arrive during the call itself.
    EXPECT_EQ(stopReading.count, 1);
    EXPECT_TRUE(dmx.interfacesForDMXOutput().empty());
    // The change notification is delivered from the event loop. Without draining it first, the
    // count below would be read too early.
    drainEvents();
    EXPECT_EQ(changed.count, 1);
    EXPECT_EQ(status.messages.filter(QStringLiteral("Art-Net and sACN output are both off")).size(), 1);
}

// Complements the test above: with sACN closed beforehand only Art-Net is left to shut down, and
// the count must still be 1, neither 0 nor 2.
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

// Nothing is called on the switches object after it is built. Its existence is what connects the
// posted configuration to the preferences, so it must be constructed before the post.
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

// A UDP socket on 127.0.0.1 with a port the system chose.
std::unique_ptr<DatagramSocket> loopbackSocket()
{
    // The first call returns the factory and the second makes the socket. The checks are EXPECT
    // because gtest's ASSERT returns without a value and cannot be used in a function that returns
    // one.
    auto socket = realDatagramSocketFactory()();
    EXPECT_EQ(socket->open(), 0);
    EXPECT_EQ(socket->bind(htonl(INADDR_LOOPBACK), 0), 0);
    return socket;
}

// The real OSC in service (not published over Bonjour) on a port the system chooses.
void installOSCIn(QZLiveServices &services, const QString &address)
{
    // Call this before the toggle: it only installs the service and writes the preferences, and
    // listening begins when the switch goes on.
    QZOSCInterface::Transport transport;
    transport.publish = false;
    services.setService(QZLiveServices::OSCIn, std::make_unique<QZOSCInService>(transport));
    CTUserDefaults &d = CTUserDefaults::standardUserDefaults();
    d.setObjectForKey(address, QStringLiteral("osc_ip_address"));
    d.setIntegerForKey(0, QStringLiteral("osc_port"));
}

TEST_F(LiveSwitchesTest, OSCInListensOnThePreferredAddressAndPortAndStopsOnTheSwitch)
{
    const int owner = 0;
    QZLiveServices services(&owner);
    installOSCIn(services, QStringLiteral("127.0.0.1"));
    NotificationCounter changed{QLatin1String(QZLiveServices::kOSCChanged)};
    QStringList received;
    // The address of the list serves as the observer key. The handler holds the list by reference,
    // so the observer is removed at the end of the test, before the list is destroyed.
    CTNotificationCenter::defaultCenter().addObserver(&received, QLatin1String(QZOSCReceivedNotification), nullptr,
                                                      [&](const CTNotification &n) {
                                                          if (const auto *m = n.payloadAs<QZOSCMessage>())
                                                              received << m->addressPatternString();
                                                      });

    services.toggle(QZLiveServices::OSCIn);
    ASSERT_TRUE(services.isActive(QZLiveServices::OSCIn));
    const auto endpoint = QZOSCInterface::sharedOSCInterface();
    ASSERT_TRUE(endpoint && endpoint->isListening());
    EXPECT_EQ(endpoint->ipAddress(), QStringLiteral("127.0.0.1"));
    const quint16 port = endpoint->boundPort();
    ASSERT_NE(port, 0);

    // "/x" with one float argument 0.5.
    const QByteArray packet = QByteArray("/x\0\0,f\0\0\x3f\0\0\0", 12);
    auto peer = loopbackSocket();
    ASSERT_EQ(peer->sendTo(packet.constData(), std::size_t(packet.size()), htonl(INADDR_LOOPBACK), port), 0);
    // The datagram is received on the listen thread, so its notification comes some time after
    // sendTo has returned and has to be waited for.
    EXPECT_TRUE(waitFor([&] { return received.contains(QStringLiteral("/x")); }));

    services.toggle(QZLiveServices::OSCIn);
    EXPECT_FALSE(services.isActive(QZLiveServices::OSCIn));
    EXPECT_FALSE(endpoint->isListening()) << "the listen thread is joined by the switch";
    // One post for switching on and one for switching off.
    EXPECT_EQ(changed.count, 2);
    CTNotificationCenter::defaultCenter().removeObserver(&received);
}

TEST_F(LiveSwitchesTest, OSCInThatCannotListenSaysWhyAndStaysOff)
{
    struct Case
    {
        const char *address;
        const char *message;
    };
    const Case cases[] = {
        {"", "OSC in needs an address"},
        {"not-an-address", "OSC in could not be started"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.address);
        const int owner = 0;
        QZLiveServices services(&owner);
        // Each row starts with a fresh services object, and the address is written before the
        // toggle, so one row's failure cannot carry over into the next.
        installOSCIn(services, QLatin1String(c.address));
        StatusRecorder status;
        services.toggle(QZLiveServices::OSCIn);
        EXPECT_FALSE(services.isActive(QZLiveServices::OSCIn));
        EXPECT_FALSE(QZOSCInterface::sharedOSCInterface()) << "nothing is left half open";
        EXPECT_TRUE(status.waitForMessageContaining(QLatin1String(c.message)));
        // Still usable: a good address switches it on.
        prefs().setObjectForKey(QStringLiteral("127.0.0.1"), QStringLiteral("osc_ip_address"));
        // The same service object that just failed is started again. It picks up the new address
        // without being reinstalled, so the preference is read at each start.
        services.toggle(QZLiveServices::OSCIn);
        EXPECT_TRUE(services.isActive(QZLiveServices::OSCIn));
        services.stopAll();
        EXPECT_FALSE(QZOSCInterface::sharedOSCInterface());
    }
}

TEST_F(LiveSwitchesTest, OSCOutSendsToThePreferredPeerAndStopsOnTheSwitch)
{
    const int owner = 0;
    QZLiveServices services(&owner);
    QZOSCSenderInterface::Transport transport;
    transport.browse = false;
    services.setService(QZLiveServices::OSCOut, std::make_unique<QZOSCOutService>(transport));
    auto peer = loopbackSocket();
    // The peer has to be bound already, since its system-chosen port becomes part of the
    // connection string.
    prefs().setObjectForKey(QStringLiteral("127.0.0.1:%1").arg(peer->localPort()),
                            QStringLiteral("osc_out_connection_string"));
    NotificationCounter changed{QLatin1String(QZLiveServices::kOSCOutChanged)};

    services.toggle(QZLiveServices::OSCOut);
    ASSERT_TRUE(services.isActive(QZLiveServices::OSCOut));
    QZOSCSenderInterface::sendOSCMessageValue(QStringLiteral("/x"), 0.5f);
    char buffer[64];
    const qint64 size = peer->receive(buffer, sizeof buffer, std::chrono::seconds(3));
    // A failed receive may give a negative size, which QByteArray would take as "measure up to the
    // first zero byte" of an unfilled buffer. Clamped to 0 it gives an empty array, and the
    // comparison simply fails. The expected packet is 4 bytes of padded address, 4 of padded type
    // tag and the big-endian float 0x3f000000, which is 0.5.
    EXPECT_EQ(QByteArray(buffer, int(std::max<qint64>(size, 0))), QByteArray("/x\0\0,f\0\0\x3f\0\0\0", 12));

    services.toggle(QZLiveServices::OSCOut);
    EXPECT_FALSE(services.isActive(QZLiveServices::OSCOut));
    EXPECT_FALSE(QZOSCSenderInterface::sharedOSCSenderInterface());
    EXPECT_EQ(changed.count, 2);
}

TEST_F(LiveSwitchesTest, USBSwitchWithoutADeviceReportsOnceAndStaysUsable)
{
    const int owner = 0;
    QZDMXOutputSwitches dmx(&owner);
    StatusRecorder status;
    // A widget chosen by a name that no device answers to.
    prefs().setObjectForKey(QStringLiteral("Tessaline test widget"), QLatin1String(DMXConnectionKey));

    dmx.enableUSBDMX();
    ASSERT_TRUE(dmx.usbDMXEnabled());
    EXPECT_TRUE(prefs().boolForKey(QStringLiteral("usb_out_enabled")));
    QZDMXUSBWidgetManager *usb = dmx.usbWidgetManager();
    ASSERT_TRUE(usb);
    const auto outputs = dmx.interfacesForDMXOutput();
    ASSERT_EQ(outputs.size(), 1u);
    EXPECT_EQ(outputs[0].get(), usb) << "the manager joins the output list";
    // Passes without a widget go on and keep asking for one in the
    // background; the reason there is none is reported once.
    ASSERT_TRUE(waitFor(
        [&] {
            // The wait condition does the work itself: each poll runs one output pass. Waiting for
            // a second creation attempt matters, because only then does a single message prove
            // that the report is not repeated.
            outputs[0]->prepareBufferForWrite();
            outputs[0]->finishBufferWrite();
            return usb->creationAttempts() >= 2;
        }));
    drainEvents();
    EXPECT_EQ(status.messages.filter(QStringLiteral("No USB DMX widget for the connection")).size(), 1);

    dmx.enableUSBDMX();
    EXPECT_FALSE(dmx.usbDMXEnabled());
    EXPECT_FALSE(prefs().boolForKey(QStringLiteral("usb_out_enabled")));
    EXPECT_TRUE(dmx.interfacesForDMXOutput().empty());
    dmx.enableUSBDMX();
    EXPECT_TRUE(dmx.usbDMXEnabled()) << "switches on again";
    // Closing is not a toggle: it ends in the off state, whereas another enableUSBDMX call would
    // depend on the state before it.
    dmx.closeUSBDMX();
    EXPECT_FALSE(dmx.usbDMXEnabled());
}

// logind's PrepareForSleep, sent on a bus of the test's own by a peer that
// owns logind's name: before sleep network DMX stops sending (and the
// preference remembers it was sending); after wake the next pass sends
// again. Without a bus the watcher says so and follows nothing.
TEST_F(LiveSwitchesTest, SleepStopsNetworkDMXAndThePassAfterWakeSendsAgain)
{
    QProcess bus;
    const QString address = startSessionBus(bus);
    // Only a daemon that could not be started skips the test. An empty address for another reason
    // falls through to the assertion and fails.
    if (address.isEmpty() && bus.error() == QProcess::FailedToStart)
        GTEST_SKIP() << "dbus-daemon is not installed";
    ASSERT_FALSE(address.isEmpty());

    QZDMXPagesConfig::initSharedDMXPagesConfigWithString(QString());
    QZDMXEthernetConfig config;
    config.setOutprotocol(QZDMXEthernetConfig::kProtocolArtNet2);
    QZDMXEthernetInterface::Options options;
    // Frames go to a wire in memory, so the Art-Net interface runs its sending path without
    // touching the network.
    options.socketFactory = MemoryDatagramSocket::factory(std::make_shared<MemoryDatagramSocket::Wire>());
    options.controlPlane = false;
    const auto artNet = QZDMXEthernetInterface::initSharedArtNetInterfaceWithConfigOptions(config, options);
    prefs().setIntegerForKey(QZDMXEthernetConfig::kProtocolArtNet2, QStringLiteral("send_dmx_protocol"));
    const int owner = 0;
    QZDMXOutputSwitches dmx(&owner);
    dmx.updateDMXSendProtocols();
    writePass(*artNet, Frame::pattern(1));
    ASSERT_TRUE(artNet->isSending());

    // The callback refers to the switches object, which is declared first and so outlives the
    // watcher.
    QZSleepWatcher watcher([&dmx](bool sleeping) { sleeping ? dmx.computerWillSleep() : dmx.computerDidWake(); },
                           address);
    ASSERT_TRUE(watcher.isWatching());
    QDBusConnection logind = QDBusConnection::connectToBus(address, QStringLiteral("test-logind"));
    ASSERT_TRUE(logind.registerService(QStringLiteral("org.freedesktop.login1")));
    const auto prepareForSleep = [&logind](bool sleeping) {
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
                                                         QStringLiteral("org.freedesktop.login1.Manager"),
                                                         QStringLiteral("PrepareForSleep"));
        signal << sleeping;
        // A true result means only that the signal was queued on the connection. Its effect has to
        // be waited for separately.
        return logind.send(signal);
    };
    ASSERT_TRUE(prepareForSleep(true));
    EXPECT_TRUE(waitFor([&] { return !artNet->isSending(); }));
    EXPECT_TRUE(prefs().boolForKey(QStringLiteral("live_ethernet_sending")));
    ASSERT_TRUE(prepareForSleep(false));
    drainEvents();
    writePass(*artNet, Frame::pattern(1));
    EXPECT_TRUE(artNet->isSending()) << "the first pass after wake sends";

    QZSleepWatcher none([](bool) {}, QStringLiteral("unix:path=/nonexistent/tessaline-test-bus"));
    EXPECT_FALSE(none.isWatching());

    QDBusConnection::disconnectFromBus(QStringLiteral("test-logind"));
    // Teardown runs in reverse order of setup: the interface is closed before the pages
    // configuration is released.
    QZDMXEthernetInterface::closeSharedArtNetInterface();
    QZDMXPagesConfig::releaseSharedDMXPagesConfig();
    bus.terminate();
    bus.waitForFinished();
}

} // namespace
} // namespace tessaline::test
