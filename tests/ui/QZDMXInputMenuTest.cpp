// The show's DMX input switch in its real menu: on, an ArtDmx sent over
// 127.0.0.1 to the running Art-Net input reaches the show's live cue; off,
// the input socket is closed and the levels stay.
#include "app/AppTestSupport.h"
#include "app/TessalineAppDelegate.h"
#include "dmx/DMXInputTestPackets.h"
#include "dmx/QZDMXUSBWidgetManager.h"
#include "dmx/USBWidgetTestSupport.h"
#include "dmx/QZDMXEthernetInterface.h"
#include "dmx/QZDocumentDMXInput.h"
#include "document/QZCueDocument.h"
#include "foundation/CTLog.h"
#include "platform/CTNotificationCenter.h"
#include "platform/CTUserDefaults.h"
#include "platform/MemoryDatagramSocket.h"
#include "platform/UdpSocket.h"
#include "playback/QZFadeBufferManager.h"
#include "cues/QZLiveCue.h"
#include "ui/QZConsoleMainWindow.h"
#include "ui/QZShowWindowController.h"
#include "ui/QZShowWindows.h"
#include "ui/prefs/QZPrefsWindow.h"

#include "common/WaitFor.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

namespace tessaline::test {
namespace {

class DMXInputMenuTest : public AppTest
{
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        QZFadeBufferManager::setSharedFadeBufferManager(&manager);
        d.setIntegerForKey(0, QStringLiteral("dmxin_protocol"));
        d.setBoolForKey(true, QStringLiteral("monitor_dmx"));
        ASSERT_TRUE(shows.openUntitledDocument());
        show = shows.showAt(0);
        for (QAction *menu : show->mainWindow()->menuBar()->actions())
            if (menu->menu() && menu->text().remove(QLatin1Char('&')) == QLatin1String("Edit"))
                edit = menu->menu();
        ASSERT_TRUE(edit);
        for (QAction *a : edit->actions())
            if (a->objectName() == QLatin1String("importDMXData"))
                item = a;
        ASSERT_TRUE(item);
        EXPECT_EQ(item->text(), QStringLiteral("Read DMX Input"));
    }
    void TearDown() override
    {
        shows.closeAllDocuments();
        QZDMXEthernetInterface::closeSharedArtNetInterface();
        QZDMXEthernetInterface::closeSharedSACNInterface();
        drainEvents();
        QZFadeBufferManager::setSharedFadeBufferManager(nullptr);
        d.removeObjectForKey(QStringLiteral("monitor_dmx"));
        d.removeObjectForKey(QStringLiteral("dmxin_protocol"));
        AppTest::TearDown();
    }
    // The network input as the Network DMX switch makes it, but listening on
    // a port of 127.0.0.1 the OS chooses (output in memory).
    std::shared_ptr<QZDMXEthernetInterface> artNetInput()
    {
        QZDMXEthernetConfig config;
        config.setInprotocol(QZDMXEthernetConfig::kProtocolArtNet2);
        config.setArtInPortAddress(0);
        QZDMXEthernetInterface::Options options;
        options.sendThread = false;
        options.socketFactory = MemoryDatagramSocket::factory(std::make_shared<MemoryDatagramSocket::Wire>());
        options.input.listenAddress = QStringLiteral("127.0.0.1");
        options.input.listenPort = 0;
        return QZDMXEthernetInterface::initSharedArtNetInterfaceWithConfigOptions(config, options);
    }
    // Both network interfaces as the Network DMX switch makes them from the
    // preferences, their inputs on ports of 127.0.0.1 the test chose.
    std::shared_ptr<QZDMXEthernetInterface> networkInput(bool artNet, quint16 port)
    {
        QZDMXEthernetConfig config;
        QZPrefsController::setupDMXEthernetConfigForArtNet(config, artNet);
        QZDMXEthernetInterface::Options options;
        options.sendThread = false;
        options.socketFactory = MemoryDatagramSocket::factory(std::make_shared<MemoryDatagramSocket::Wire>());
        options.input.listenAddress = QStringLiteral("127.0.0.1");
        options.input.listenPort = port;
        options.input.multicastInterface = UdpSocket::ipv4(127, 0, 0, 1);
        options.input.universeCount = 1;
        return artNet ? QZDMXEthernetInterface::initSharedArtNetInterfaceWithConfigOptions(config, options)
                      : QZDMXEthernetInterface::initSharedSACNInterfaceWithConfigOptions(config, options);
    }
    // What the menu shows when opened.
    bool checked()
    {
        Q_EMIT edit->aboutToShow();
        return item->isChecked();
    }
    // ArtDmx for universe 0 whose first slot carries level.
    static std::vector<quint8> packet(quint8 level)
    {
        auto p = artDmx(10, 28);
        p[14] = 0;
        p[15] = 0;
        p[18] = level;
        return p;
    }
    float channelOne() const { return show->document().liveCue()->levelForChannelSubindex(1, 0); }

    CTUserDefaults &d = CTUserDefaults::standardUserDefaults();
    QZFadeBufferManager manager{false};
    QZShowWindows shows;
    QZShowWindowController *show = nullptr;
    QMenu *edit = nullptr;
    QAction *item = nullptr;
};

TEST_F(DMXInputMenuTest, TheSwitchStartsAndStopsReadingTheNetworkInput)
{
    const auto input = artNetInput();
    EXPECT_FALSE(checked());
    EXPECT_FALSE(input->isListening());

    item->trigger();
    EXPECT_TRUE(checked());
    ASSERT_TRUE(input->isListening());
    const quint16 port = input->receiver().localPort();
    UdpSocket sender;
    ASSERT_EQ(sender.open(), 0);
    const auto half = packet(128);
    ASSERT_EQ(sender.sendTo(half.data(), half.size(), UdpSocket::ipv4(127, 0, 0, 1), port), 0);
    EXPECT_TRUE(waitFor([&] { return channelOne() > 50; })) << channelOne();

    item->trigger();
    EXPECT_FALSE(checked());
    EXPECT_FALSE(input->isListening()) << "the input socket is closed";
    const auto full = packet(255);
    sender.sendTo(full.data(), full.size(), UdpSocket::ipv4(127, 0, 0, 1), port);
    drainEvents();
    EXPECT_NEAR(channelOne(), 128 / 255.0f * 100, 1e-3);
}

// Network DMX switched off (or restarted) stops the reading, and the menu
// says so; a restore reads again.
TEST_F(DMXInputMenuTest, StoppedReadingShowsInTheMenuAndIsRestored)
{
    const auto input = artNetInput();
    item->trigger();
    ASSERT_TRUE(checked());
    CTNotificationCenter::defaultCenter().postNotificationName(QLatin1String(StopReadingDMXNotification));
    EXPECT_FALSE(checked());
    EXPECT_FALSE(input->isListening());
    CTNotificationCenter::defaultCenter().postNotificationName(QLatin1String(RestoreReadingDMXNotification));
    EXPECT_TRUE(checked());
    EXPECT_TRUE(input->isListening());
}

// Choosing another input in the preferences stops the one being read, not
// the newly chosen one.
TEST_F(DMXInputMenuTest, ChoosingAnotherInputStopsTheOldOne)
{
    const auto input = artNetInput();
    item->trigger();
    ASSERT_TRUE(input->isListening());
    ASSERT_TRUE(QZPrefsController::setPreferenceForKey(-1, QStringLiteral("dmxin_protocol")));
    EXPECT_FALSE(input->isListening());
    EXPECT_FALSE(checked());
}

// USB input: the widget the USB switch runs (a pseudo-terminal here) listens
// while the show reads, and a frame it receives reaches the live cue.
TEST_F(DMXInputMenuTest, TheSwitchReadsTheUSBWidget)
{
    PtyWidget pty;
    d.setObjectForKey(pty.path(), QLatin1String(DMXConnectionKey));
    d.setIntegerForKey(-1, QStringLiteral("dmxin_protocol"));
    FakeOpener opener;
    TessalineAppDelegate::Options options;
    options.schedule = [](std::chrono::milliseconds, std::function<void()>) {};
    TessalineAppDelegate delegate(opener, std::move(options));
    delegate.applicationWillFinishLaunching();
    delegate.dmxOutputs().enableUSBDMX();
    QZDMXUSBWidgetManager *usb = delegate.dmxOutputs().usbWidgetManager();
    ASSERT_TRUE(usb);
    ASSERT_TRUE(waitFor([&] { return usb->sharedQZDMXInterfaceForReceive() != nullptr; }));

    item->trigger();
    EXPECT_TRUE(checked());
    ASSERT_TRUE(pty.waitForLabel(WidgetLabel::ReceiveDMXOnChange)) << "the widget is asked to send what it receives";
    // Receive status 0, start code 0, then the slots; a widget keeps sending
    // them while the signal is there.
    EXPECT_TRUE(waitFor(
        [&] {
            pty.send(WidgetLabel::ReceivedDMX, QByteArray("\x00\x00\xFF\x33\x00\x00\x00", 7));
            return channelOne() > 99;
        }))
        << channelOne();

    item->trigger();
    EXPECT_FALSE(checked());
    delegate.dmxOutputs().closeUSBDMX();
}

// Without network DMX there is nothing to read from: the switch stays off.
// USB input without a widget says so.
TEST_F(DMXInputMenuTest, WithoutAnInputTheSwitchStaysOff)
{
    item->trigger();
    EXPECT_FALSE(checked());

    d.setIntegerForKey(-1, QStringLiteral("dmxin_protocol"));
    StatusRecorder statuses;
    item->trigger();
    EXPECT_FALSE(checked());
    EXPECT_TRUE(statuses.waitForMessageContaining(QStringLiteral("USB DMX input not available.")));
}

// The input chosen in the Preferences window while a show reads is the one
// it reads on: from Art-Net to sACN, E1.31 sent to the sACN input's port is
// read; a new sACN universe is joined with network DMX left on.
TEST_F(DMXInputMenuTest, TheInputChosenInThePreferencesWindowIsTheOneRead)
{
    UdpSocket artNetPort, sacnPort; // held until the inputs take the ports
    ASSERT_EQ(artNetPort.open(), 0);
    ASSERT_EQ(sacnPort.open(), 0);
    ASSERT_EQ(artNetPort.bind(UdpSocket::ipv4(127, 0, 0, 1), 0), 0);
    ASSERT_EQ(sacnPort.bind(UdpSocket::ipv4(127, 0, 0, 1), 0), 0);
    const quint16 sacnInputPort = sacnPort.localPort();
    const auto artNet = networkInput(true, artNetPort.localPort());
    const auto sacn = networkInput(false, sacnInputPort);
    artNetPort.close();
    sacnPort.close();
    item->trigger();
    ASSERT_TRUE(artNet->isListening());

    QZPrefsWindow prefs;
    prefs.show();
    prefs.selectPage(7);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&prefs));
    auto *protocol = qobject_cast<QComboBox *>(prefs.controlForKey(QStringLiteral("dmxin_protocol")));
    ASSERT_TRUE(protocol);
    protocol->setFocus();
    QTest::keyClick(protocol, Qt::Key_End);
    ASSERT_EQ(d.integerForKey(QStringLiteral("dmxin_protocol")), 2) << "sACN chosen";

    EXPECT_FALSE(artNet->isListening());
    ASSERT_TRUE(sacn->isListening());
    EXPECT_EQ(sacn->receiver().localPort(), sacnInputPort);
    EXPECT_TRUE(checked()) << "the show reads on, from the new input";
    UdpSocket sender;
    ASSERT_EQ(sender.open(), 0);
    auto e131Level = e131(2); // the start code and one slot
    e131Level[114] = 1;       // universe 1
    e131Level[126] = 204;
    ASSERT_EQ(sender.sendTo(e131Level.data(), e131Level.size(), UdpSocket::ipv4(127, 0, 0, 1), sacnInputPort), 0);
    EXPECT_TRUE(waitFor([&] { return channelOne() > 79; })) << channelOne();

    auto *universe = qobject_cast<QLineEdit *>(prefs.controlForKey(QStringLiteral("dmxin_sacnuniverse")));
    ASSERT_TRUE(universe);
    universe->setFocus();
    universe->selectAll();
    QTest::keyClicks(universe, QStringLiteral("3"));
    QTest::keyClick(universe, Qt::Key_Return);
    ASSERT_EQ(d.integerForKey(QStringLiteral("dmxin_sacnuniverse")), 3);
    EXPECT_EQ(QZDMXEthernetInterface::sharedSACNInterface(), sacn) << "network DMX stays on";
    EXPECT_TRUE(sacn->isListening());
    EXPECT_EQ(sacn->receiver().multicastGroups(), std::vector<quint32>{QZDMXEthernetInterface::sacnMulticastAddress(3)});
    EXPECT_TRUE(checked());
    d.removeObjectForKey(QStringLiteral("dmxin_sacnuniverse"));
}

} // namespace
} // namespace tessaline::test
