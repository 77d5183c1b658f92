// Received DMX into a show of 100 channels patched one-to-one: the live cue
// or the import sub takes the levels of the addresses of the message's universe.
#include "DMXTestSupport.h"
#include "USBWidgetTestSupport.h"

#include "cues/QZSub.h"
#include "dmx/QZDMXEthernetInterface.h"
#include "dmx/QZDMXSerialConnection.h"
#include "dmx/QZDMXUSBInterface.h"
#include "dmx/QZDocumentDMXInput.h"
#include "document/QZShowSettings.h"
#include "platform/CTNotificationCenter.h"
#include "platform/CTUserDefaults.h"

#include "../playback/ShowFixture.h"

#include <gtest/gtest.h>

using namespace tessaline;
using namespace tessaline::test;

namespace {

// Art-Net input on in-memory sockets as the shared interface, reading on.
struct DocumentDMXInput : ::testing::Test
{
    // Members are built before this body runs, so input already exists when the protocol key, the
    // monitoring flag and the shared interface are set up. Reading is turned on last, once all
    // three are in place.
    DocumentDMXInput()
    {
        defaults.setIntegerForKey(0, QStringLiteral("dmxin_protocol"));
        defaults.setBoolForKey(true, QStringLiteral("monitor_dmx"));
        QZDMXEthernetInterface::Options options;
        options.sendThread = false;
        // Output and input each get a Wire of their own, so the two sides share no in-memory
        // traffic.
        options.socketFactory = MemoryDatagramSocket::factory(std::make_shared<MemoryDatagramSocket::Wire>());
        options.input.socketFactory = MemoryDatagramSocket::factory(std::make_shared<MemoryDatagramSocket::Wire>());
        QZDMXEthernetInterface::initSharedArtNetInterfaceWithConfigOptions(QZDMXEthernetConfig(), options);
        input.setReadingDMX(true);
    }
    // Reading stops before the shared interface is closed. The two keys live in the process-wide
    // defaults, so leaving them behind would change the protocol or the monitoring of tests that
    // run later.
    ~DocumentDMXInput() override
    {
        input.setReadingDMX(false);
        QZDMXEthernetInterface::closeSharedArtNetInterface();
        defaults.removeObjectForKey(QStringLiteral("monitor_dmx"));
        defaults.removeObjectForKey(QStringLiteral("dmxin_protocol"));
    }
    // Hands the message straight to the input without going through a socket. The universe counts
    // from 0, so universe 0 holds addresses 1 to 512. The vector is taken by value because the
    // message needs a writable pointer to its slots.
    void receive(int universe, std::vector<quint8> slots)
    {
        QZDMXReceivedMessage m(slots.data(), int(slots.size()));
        m.setReceivedUniverse(universe);
        input.DMXReceived(m);
    }
    float live(int channel) const { return show.doc.liveCue()->levelForChannelSubindex(channel, 0); }

    // The order of these members matters: the manager takes the clock, the show takes both, and
    // the input takes the playback of the show. Destruction runs the other way round.
    CTUserDefaults &defaults = CTUserDefaults::standardUserDefaults();
    std::shared_ptr<QZTestClock> clock = std::make_shared<QZTestClock>();
    QZFadeBufferManager manager{false, clock};
    Show show{clock, &manager};
    QZDocumentDMXInput input{*show.playback};
};

// The base constructor has already turned reading on with monitoring set; the flag is cleared
// afterwards. The test therefore relies on the change taking effect while reading is under way.
struct DocumentDMXOneShot : DocumentDMXInput
{
    DocumentDMXOneShot() { defaults.setBoolForKey(false, QStringLiteral("monitor_dmx")); }
};

} // namespace

TEST_F(DocumentDMXInput, LevelsGoToThePatchedChannelsOfTheUniverse)
{
    ASSERT_TRUE(input.readingDMX());
    receive(0, {255, 0, 51, 128});
    EXPECT_NEAR(live(1), 100, 1e-3);
    EXPECT_NEAR(live(2), 0, 1e-3);
    // A slot is scaled from 0..255 to percent: 51 / 255 * 100 = 20. The next one, 128, gives about
    // 50.196, so the tolerance also shows that levels are not rounded to whole percents.
    EXPECT_NEAR(live(3), 20, 1e-3);
    EXPECT_NEAR(live(4), 128 / 255.0 * 100, 1e-3);
    // Universe 2 holds no patched address of this show: nothing changes.
    receive(1, {7, 7, 7});
    EXPECT_NEAR(live(1), 100, 1e-3);
    // A universe past the patch's twelve is not an address offset.
    receive(40, {0});
    // The level sent is 0, so a message wrongly taken for universe 0 would pull channel 1 down
    // from 100 and be noticed.
    receive(-1, {0});
    EXPECT_NEAR(live(1), 100, 1e-3);
    EXPECT_TRUE(input.readingDMX());
}

TEST_F(DocumentDMXInput, ImportSubTakesTheLevels)
{
    const auto sub = show.doc.subs()->cueForCueNumberCreateChannelsSetup(3, true, show.doc.channelsSetup().get());
    // With an import sub set, that sub takes the levels in place of the live cue: address 2 at 255
    // puts its channel 2 at 100 while the live cue stays at 0.
    show.doc.settings().setSubForDMXImport(3);
    receive(0, {0, 255});
    EXPECT_NEAR(sub->levelForChannelSubindex(2, 0), 100, 1e-3);
    EXPECT_NEAR(live(2), 0, 1e-3);
}

// USB input reads the universe of "dmxin_sacnuniverse", up to its last address.
TEST_F(DocumentDMXInput, USBInputReadsEverySlotOfItsUniverse)
{
    defaults.setIntegerForKey(-1, QStringLiteral("dmxin_protocol"));
    defaults.setIntegerForKey(1, QStringLiteral("dmxin_sacnuniverse"));
    // Patches a second parameter of channel 1 to address 512, the last slot of the universe, so
    // that subindex 1 shows whether the whole message was read.
    show.addParameter(1, 1, 512);
    QZDocumentDMXInput usb(*show.playback, [](bool) { return true; });
    usb.setReadingDMX(true);
    ASSERT_TRUE(usb.readingDMX());
    std::vector<quint8> slots(512, 0);
    slots[0] = 255;
    slots[511] = 51;
    // No universe is set on this message; for USB it comes from the preference, where 1 stands for
    // the first universe.
    QZDMXReceivedMessage m(slots.data(), int(slots.size()));
    usb.DMXReceived(m);
    EXPECT_NEAR(live(1), 100, 1e-3);
    EXPECT_NEAR(show.doc.liveCue()->levelForChannelSubindex(1, 1), 20, 1e-3) << "address 512";
    usb.setReadingDMX(false);
    defaults.removeObjectForKey(QStringLiteral("dmxin_sacnuniverse"));
}

// An input error stops reading; three codes say why in a "DMX USB Error" alert.
TEST_F(DocumentDMXInput, ConnectionErrorsStopReadingAndNameTheFault)
{
    AlertsInstalled alerts(0);
    const struct
    {
        int code;
        const char *text; // none: no alert
    } cases[] = {{-10, "DMX Packet Error. Try Again."}, {0, "Read Error."}, {-6, "Could Not Open Connection."}, {-3, nullptr}};
    for (const auto &c : cases) {
        // Each case ends with reading off and possibly an alert on record, so both are put back
        // before the next error is posted.
        alerts.alerts->asked.clear();
        input.setReadingDMX(true);
        ASSERT_TRUE(input.readingDMX());
        CTNotification note;
        note.name = QString::fromLatin1(DMXErrorNotification);
        note.userInfo.insert(QString::fromLatin1(DMXErrorNumberKey), c.code);
        CTNotificationCenter::defaultCenter().postNotification(note);
        EXPECT_FALSE(input.readingDMX()) << c.code;
        // Code -3 stops reading like the others but must raise no alert.
        if (!c.text) {
            EXPECT_TRUE(alerts.alerts->asked.empty()) << c.code;
            continue;
        }
        ASSERT_EQ(alerts.alerts->asked.size(), 1u) << c.code;
        EXPECT_EQ(alerts.alerts->asked[0].messageText, QStringLiteral("DMX USB Error"));
        EXPECT_EQ(alerts.alerts->asked[0].informativeText, QLatin1String(c.text));
        EXPECT_EQ(alerts.alerts->asked[0].buttonTitles, QStringList{QStringLiteral("OK")});
    }
}

// A widget pulled out while a show reads from it: that show stops reading,
// the widget stops listening, and one alert says so; a show that was not
// reading says nothing.
TEST_F(DocumentDMXInput, WidgetLostWhileReadingStopsReadingWithOneAlert)
{
    // The fixture's own input is turned off first; left on, it would react to the same error and
    // could add a second alert.
    input.setReadingDMX(false);
    defaults.setIntegerForKey(-1, QStringLiteral("dmxin_protocol"));
    AlertsInstalled alerts(0);
    auto pty = std::make_unique<PtyWidget>();
    QZDMXUSBInterface widget(std::make_unique<QZDMXSerialConnection>(pty->path()), QZDMXUSBInterface::kApiStandard);
    widget.setListenPeriod(std::chrono::milliseconds(25));
    widget.start();
    // Turning reading on or off drives the widget through this callback, and returning true
    // reports success. It holds the widget by reference, which works because the widget is
    // declared earlier and so outlives this input.
    QZDocumentDMXInput reading(*show.playback, [&widget](bool on) {
        if (on)
            widget.startListening();
        else
            widget.stopListeningWaitUntilDone();
        return true;
    });
    QZDocumentDMXInput idle(*show.playback, [](bool) { return true; });
    reading.setReadingDMX(true);
    ASSERT_TRUE(widget.isListening());
    ASSERT_TRUE(pty->waitForLabel(WidgetLabel::ReceiveDMXOnChange));
    pty->unplug();
    ASSERT_TRUE(waitFor([&] { return !alerts.alerts->asked.empty(); }));
    // Runs whatever is still queued, so that a second alert arriving late would be counted by the
    // next check.
    drainEvents();
    ASSERT_EQ(alerts.alerts->asked.size(), 1u);
    EXPECT_EQ(alerts.alerts->asked[0].informativeText, QStringLiteral("Could Not Open Connection."));
    EXPECT_FALSE(reading.readingDMX());
    EXPECT_FALSE(widget.isListening());
    widget.stop();
}

TEST_F(DocumentDMXOneShot, WithoutMonitoringOneMessageIsCaptured)
{
    receive(0, {255});
    EXPECT_NEAR(live(1), 100, 1e-3);
    EXPECT_FALSE(input.readingDMX());
    // The first message turned reading off by itself, so this 0 is ignored and channel 1 keeps the
    // captured 100.
    receive(0, {0});
    EXPECT_NEAR(live(1), 100, 1e-3);
}
