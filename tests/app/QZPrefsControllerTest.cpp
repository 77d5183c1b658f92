/*
 * Exercises the static setters and lookups of the preferences controller and reads the results
 * back from the defaults. Storing one key can rewrite related ones, so the tests put the
 * neighbouring keys into a known state first and then check both the stored value and its side
 * effects. The service test goes one step further: it launches an app delegate with fake services
 * and reads from their journal which of them a new port stops and starts. The remaining tests
 * cover choices built from lists, where a title or row number has to lead to the right stored
 * address or device path.
 */
#include "app/AppTestSupport.h"
#include "app/QZPrefsController.h"
#include "app/TessalineAppDelegate.h"

#include <QTemporaryDir>

namespace tessaline::test {
namespace {

class PrefsControllerKeysTest : public AppTest
{
};

TEST_F(PrefsControllerKeysTest, OSCOutChoicesStoreTheirServiceNamesAndSetTheFeedbackPreset)
{
    // The title shown to the user goes in and the service name is stored. shownOSCOutConnection()
    // makes the way back, so the two have to stay in step.
    ASSERT_TRUE(QZPrefsController::setPreferenceForKey(QStringLiteral("Ostrelm Mac"), QStringLiteral("osc_out_connection_string")));
    EXPECT_EQ(prefs().stringForKey(QStringLiteral("osc_out_connection_string")), QStringLiteral("Ostrelm_OSC"));
    EXPECT_EQ(QZPrefsController::shownOSCOutConnection(QStringLiteral("Ostrelm_OSC")), QStringLiteral("Ostrelm Mac"));
    EXPECT_TRUE(prefs().boolForKey(QStringLiteral("osc_allow_send_all_channels")));
    EXPECT_FALSE(prefs().boolForKey(QStringLiteral("osc_allow_send_sub_change")));

    // An address that is no named service selects the opposite preset. It runs on the flags the
    // first choice left, all channels on and sub changes off, so both have to flip and a preset
    // must clear flags as well as set them.
    QZPrefsController::setPreferenceForKey(QStringLiteral("10.0.0.9:8000"), QStringLiteral("osc_out_connection_string"));
    EXPECT_TRUE(prefs().boolForKey(QStringLiteral("osc_send_text_for_lemur")));
    EXPECT_TRUE(prefs().boolForKey(QStringLiteral("osc_allow_send_sub_change")));
    EXPECT_FALSE(prefs().boolForKey(QStringLiteral("osc_allow_send_all_channels")));

    // Switching the command line off takes its colour along.
    prefs().setBoolForKey(true, QStringLiteral("osc_allow_send_cmdline_color"));
    // The colour flag was true just before, so the false read below can only be a side effect of
    // this call.
    QZPrefsController::setPreferenceForKey(false, QStringLiteral("osc_allow_send_cmdline_change"));
    EXPECT_FALSE(prefs().boolForKey(QStringLiteral("osc_allow_send_cmdline_color")));
}

TEST_F(PrefsControllerKeysTest, MIDIOutOnTheInputChannelOfEverySourceDoesNotPassChannelChangesOn)
{
    // Written straight to the defaults, so the setter runs only for the two channel keys under
    // test.
    prefs().setObjectForKey(QStringLiteral("All"), QStringLiteral("midi_source"));
    QZPrefsController::setPreferenceForKey(QStringLiteral("3"), QStringLiteral("midi_channel"));
    EXPECT_TRUE(prefs().boolForKey(QStringLiteral("midi_allow_pass_channel_change")));
    // With source All, input channel 3 alone left the flag on. Output on the same channel 3 is
    // what turns it off.
    QZPrefsController::setPreferenceForKey(QStringLiteral("3"), QStringLiteral("midi_out_channel"));
    EXPECT_FALSE(prefs().boolForKey(QStringLiteral("midi_allow_pass_channel_change")));
}

TEST_F(PrefsControllerKeysTest, AnInterfaceThatIsGoneIsReplacedByTheLastNonLoopbackAddress)
{
    const std::vector<QZPrefsController::InterfaceChoice> choices = {
        {QStringLiteral("127.0.0.1"), QStringLiteral("lo")},
        {QStringLiteral("10.1.1.5"), QStringLiteral("eth0")},
        {QStringLiteral("192.168.7.2"), QStringLiteral("wlan0")},
    };
    prefs().setObjectForKey(QStringLiteral("10.1.1.5"), QStringLiteral("osc_ip_address"));
    EXPECT_EQ(QZPrefsController::selectInterfaceForKey(QStringLiteral("osc_ip_address"), choices), 2);
    prefs().setObjectForKey(QStringLiteral("0.0.0.0"), QStringLiteral("osc_ip_address"));
    EXPECT_EQ(QZPrefsController::selectInterfaceForKey(QStringLiteral("osc_ip_address"), choices), 0);
    prefs().setObjectForKey(QStringLiteral("172.16.0.1"), QStringLiteral("osc_ip_address"));
    EXPECT_EQ(QZPrefsController::selectInterfaceForKey(QStringLiteral("osc_ip_address"), choices), 3);
    EXPECT_EQ(prefs().stringForKey(QStringLiteral("osc_ip_address")), QStringLiteral("192.168.7.2"));
    EXPECT_EQ(QZPrefsController::selectInterfaceForKey(QStringLiteral("osc_ip_address"), {choices[0]}), 0);
    EXPECT_EQ(prefs().stringForKey(QStringLiteral("osc_ip_address")), QStringLiteral("0.0.0.0"));
}

// The sharing server and the OSC endpoint follow a new port or address at
// once; services that are off stay off.
TEST_F(PrefsControllerKeysTest, PortAndAddressChangesRestartOnlyTheRunningServiceThatUsesThem)
{
    FakeOpener opener;
    TessalineAppDelegate::Options options;
    // The callback is dropped without being called, so work the delegate defers through this
    // option never runs during the test.
    options.schedule = [](std::chrono::milliseconds, std::function<void()>) {};
    TessalineAppDelegate delegate(opener, std::move(options));
    delegate.applicationWillFinishLaunching();
    QStringList journal;
    // Both fakes write to one journal, so a restart of the wrong service would show up in the
    // exact comparisons below.
    delegate.liveServices().setService(QZLiveServices::NetSharing, std::make_unique<FakeService>(QStringLiteral("http"), &journal));
    delegate.liveServices().setService(QZLiveServices::OSCIn, std::make_unique<FakeService>(QStringLiteral("osc"), &journal));

    QZPrefsController::setPreferenceForKey(QStringLiteral("8090"), QStringLiteral("net_sharing_port"));
    EXPECT_TRUE(journal.isEmpty()) << "sharing is off";
    delegate.shareOnNetwork();
    // Forgets the entries made by switching sharing on, leaving only the restart caused by the new
    // port.
    journal.clear();
    QZPrefsController::setPreferenceForKey(QStringLiteral("8091"), QStringLiteral("net_sharing_port"));
    EXPECT_EQ(journal, QStringList({QStringLiteral("http stop"), QStringLiteral("http start")}));

    journal.clear();
    delegate.enableOSC();
    journal.clear();
    QZPrefsController::setPreferenceForKey(QStringLiteral("9100"), QStringLiteral("osc_port"));
    // The OSC restart may come after the setter has returned, so it is waited for. Sharing is
    // still on here, and the exact list shows that an OSC port leaves it alone.
    EXPECT_TRUE(waitFor([&] { return journal.size() == 2; }));
    EXPECT_EQ(journal, QStringList({QStringLiteral("osc stop"), QStringLiteral("osc start")}));
    // A refused port reaches nobody.
    journal.clear();
    EXPECT_FALSE(QZPrefsController::setPreferenceForKey(QStringLiteral("0"), QStringLiteral("osc_port")));
    // Lets pending events run first; otherwise a restart still on its way would be missed by the
    // empty check.
    drainEvents();
    EXPECT_TRUE(journal.isEmpty());
    EXPECT_EQ(prefs().integerForKey(QStringLiteral("osc_port")), 9100);
    delegate.applicationWillTerminate();
}

TEST_F(PrefsControllerKeysTest, USBConnectionsOfferTheSerialWidgetsByNameAndStoreTheirPath)
{
    // Ordinary files in a temporary folder take the place of the device folder, so the test needs
    // no hardware.
    QTemporaryDir dev;
    for (const char *name : {"ttyUSB0", "ttyACM1", "ttyS0"}) {
        QFile f(dev.filePath(QLatin1String(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QStringList titles;
    QStringList values;
    for (const auto &c : QZPrefsController::usbConnectionChoices(dev.path())) {
        titles << c.title;
        values << c.value;
    }
    EXPECT_TRUE(titles.contains(QStringLiteral("ttyUSB0")));
    EXPECT_TRUE(titles.contains(QStringLiteral("ttyACM1")));
    EXPECT_FALSE(titles.contains(QStringLiteral("ttyS0")));
    // The title is the bare file name while the stored value is the full path.
    EXPECT_TRUE(values.contains(dev.filePath(QStringLiteral("ttyUSB0"))));
}

} // namespace
} // namespace tessaline::test
