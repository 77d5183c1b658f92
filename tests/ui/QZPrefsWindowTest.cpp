#include "ui/Screenshot.h"
#include "app/AppTestSupport.h"
#include "app/QZPrefsController.h"
#include "app/TessalineAppDelegate.h"
#include "dmx/QZDMXEthernetInterface.h"
#include "app/scripting/QZScriptManager.h"
#include "commandline/QZCommandLineController.h"
#include "commandline/QZCommandLineKeys.h"
#include "cues/QZLiveCue.h"
#include "dmx/QZDMXPagesConfig.h"
#include "dmx/QZDMXUSBWidgetManager.h"
#include "document/QZCueDocument.h"
#include "platform/CTUserDefaults.h"
#include "platform/MemoryDatagramSocket.h"
#include "platform/UdpSocket.h"
#include "playback/QZDocumentPlayback.h"
#include "playback/QZFadeBufferManager.h"
#include "remote/QZOSCInterface.h"
#include "remote/QZOSCMessage.h"
#include "remote/QZMIDIAlsaLibrary.h"
#include "remote/QZMIDIPortDirectory.h"
#include "remote/QZOSCReceivedNotifier.h"
#include "app/QZDMXOutputSwitches.h"
#include "dmx/QZDMXEthernetConfig.h"
#include "ui/QZConsoleMainWindow.h"
#include "ui/QZShowWindowController.h"
#include "ui/QZShowWindows.h"
#include "ui/prefs/QZDMXPagesSheet.h"
#include "ui/prefs/QZLiveKeyLearner.h"
#include "ui/prefs/QZPrefsWindow.h"

#include "TableEditing.h"
#include "common/OwnNetworkNamespace.h"
#include "dmx/USBWidgetTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QStackedWidget>
#include <QListWidget>
#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QScopeGuard>
#include <QScrollBar>
#include <QWheelEvent>
#include <QTableView>
#include <QTemporaryDir>
#include <QFile>
#include <QTest>

#include <array>
#include <cstring>

namespace tessaline::test {
namespace {

using namespace std::chrono_literals;

class PrefsWindowTest : public AppTest
{
protected:
    void TearDown() override
    {
        window.reset();
        QZPrefsWindow::releaseSharedPreferences();
        QZCommandLineController::resetDefaultShortcuts();
        AppTest::TearDown();
    }
    // The program launched as at start-up, its restore never due.
    static std::unique_ptr<TessalineAppDelegate> launch(QZShowWindows &shows)
    {
        TessalineAppDelegate::Options options;
        options.schedule = [](std::chrono::milliseconds, std::function<void()>) {};
        auto delegate = std::make_unique<TessalineAppDelegate>(shows, std::move(options));
        delegate->applicationWillFinishLaunching();
        delegate->applicationDidFinishLaunching();
        return delegate;
    }
    QZPrefsWindow &open(int page)
    {
        window = std::make_unique<QZPrefsWindow>();
        window->show();
        window->selectPage(page);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return *window;
    }
    // Types into a field as a person does and ends the edit with Return.
    static void type(QWidget *control, const QString &text)
    {
        auto *field = qobject_cast<QLineEdit *>(control);
        ASSERT_TRUE(field);
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
    }
    static quint16 freePort()
    {
        UdpSocket probe;
        probe.open();
        probe.bind(UdpSocket::ipv4(127, 0, 0, 1), 0);
        return probe.localPort();
    }
    std::unique_ptr<QZPrefsWindow> window;
};

// The DMX In page shows only the fields of the chosen input protocol.
TEST_F(PrefsWindowTest, TheDMXInPageShowsTheFieldsOfItsProtocolOnly)
{
    struct Case
    {
        int protocol;
        bool artNet, universe, count;
        const char *universeLabel;
    };
    const Case cases[] = {
        {-10, false, false, false, "sACN universe:"}, {-1, false, true, false, "Universe:"},
        {0, true, false, true, "sACN universe:"},     {1, true, false, true, "sACN universe:"},
        {2, false, true, true, "sACN universe:"},
    };
    for (const Case &c : cases) {
        CTUserDefaults::standardUserDefaults().setIntegerForKey(c.protocol, QStringLiteral("dmxin_protocol"));
        QZPrefsWindow &prefs = open(7);
        const auto shown = [&](const char *key) {
            QWidget *control = prefs.controlForKey(QLatin1String(key));
            return control && control->isVisibleTo(&prefs);
        };
        EXPECT_EQ(shown("dmxin_art_net"), c.artNet) << c.protocol;
        EXPECT_EQ(shown("dmxin_art_subnet"), c.artNet) << c.protocol;
        EXPECT_EQ(shown("dmxin_art_universe"), c.artNet) << c.protocol;
        EXPECT_EQ(shown("dmxin_sacnuniverse"), c.universe) << c.protocol;
        EXPECT_EQ(shown("dmxin_universecount"), c.count) << c.protocol;
        EXPECT_TRUE(shown("dmxin_protocol")) << c.protocol;
        QStringList labels;
        for (const QLabel *label : prefs.findChildren<QLabel *>())
            labels << label->text();
        EXPECT_TRUE(labels.contains(QLatin1String(c.universeLabel))) << c.protocol;
    }
}

// Numeric fields take only their range; a refused value leaves the key and
// shows the range; the sACN priority is held at its limit.
TEST_F(PrefsWindowTest, NumericFieldsRefuseValuesOutsideTheirRangeAndKeepTheKey)
{
    QZPrefsWindow &w = open(10);
    struct Case
    {
        const char *key;
        const char *typed;
        QVariant stored;
        bool refused;
    };
    const Case cases[] = {
        {"osc_port", "70000", qint64(17000), true},     {"osc_port", "12ab", qint64(17000), true},
        {"osc_port", "9001", qint64(9001), false},      {"acn_priority", "300", qint64(200), false},
        {"midi_channel", "17", qint64(1), true},        {"net_sharing_port", "-1", qint64(8080), true},
        {"dmxin_art_net", "200", qint64(0), true},      {"dmxin_sacnuniverse", "0", qint64(1), true},
        {"universeSeparator", "12", QStringLiteral("."), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        SCOPED_TRACE(c.typed);
        const QString key = QLatin1String(c.key);
        QWidget *field = w.controlForKey(key);
        ASSERT_TRUE(field);
        type(field, QLatin1String(c.typed));
        if (key == QLatin1String("dmxin_art_net"))
            EXPECT_EQ(prefs().integerForKey(QStringLiteral("dmxin_artportaddress")), c.stored.toLongLong());
        else if (c.stored.typeId() == QMetaType::QString)
            EXPECT_EQ(prefs().stringForKey(key), c.stored.toString());
        else
            EXPECT_EQ(prefs().integerForKey(key), c.stored.toLongLong());
        // The field shows what is stored, and a refusal says what it takes.
        EXPECT_EQ(qobject_cast<QLineEdit *>(field)->text(), c.stored.toString());
        EXPECT_EQ(w.statusText().contains(QStringLiteral("enter a number from")), c.refused) << w.statusText().toStdString();
    }

    // A refusal belongs to its page: another page chosen in the list does not show it.
    type(w.controlForKey(QStringLiteral("osc_port")), QStringLiteral("70000"));
    ASSERT_FALSE(w.statusText().isEmpty());
    auto *list = w.findChild<QListWidget *>(QStringLiteral("tabList"));
    ASSERT_TRUE(list);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
    ASSERT_EQ(w.currentPage(), 0);
    EXPECT_TRUE(w.statusText().isEmpty()) << w.statusText().toStdString();
}

// "Remote commands always act live" governs the MIDI and the OSC door: a box
// on each of their pages, each showing what the other set.
TEST_F(PrefsWindowTest, RemoteCommandsAlwaysActLiveIsOnTheMIDIAndOSCPages)
{
    QZPrefsWindow &w = open(8);
    QList<QCheckBox *> boxes = w.findChildren<QCheckBox *>(QStringLiteral("oscmidi_always_live"));
    ASSERT_EQ(boxes.size(), 2);
    auto *pages = w.findChild<QStackedWidget *>(QStringLiteral("pages"));
    ASSERT_TRUE(pages);
    QStringList onPages;
    for (QCheckBox *box : boxes)
        for (int page = 0; page < pages->count(); ++page)
            if (pages->widget(page)->isAncestorOf(box))
                onPages << QZPrefsWindow::pageTitles()[page];
    onPages.sort();
    EXPECT_EQ(onPages, (QStringList{QStringLiteral("MIDI In"), QStringLiteral("OSC In")}));
    const bool before = prefs().boolForKey(QStringLiteral("oscmidi_always_live"));
    QTest::mouseClick(boxes[0], Qt::LeftButton, {}, QPoint(4, boxes[0]->height() / 2));
    EXPECT_NE(prefs().boolForKey(QStringLiteral("oscmidi_always_live")), before);
    w.selectPage(10);
    EXPECT_TRUE(waitFor([&] { return boxes[1]->isChecked() == !before; }));
}

// "New sACN Identity…" is refused only while sACN output runs: with network
// DMX on and sACN output off the console takes a new identity.
TEST_F(PrefsWindowTest, ANewSACNIdentityIsRefusedOnlyWhileSACNOutputRuns)
{
    QZDMXEthernetConfig config;
    QZPrefsController::setupDMXEthernetConfigForArtNet(config, false);
    ASSERT_EQ(config.outprotocol(), QZDMXEthernetConfig::kProtocolOff);
    QZDMXEthernetInterface::Options options;
    options.sendThread = false;
    options.socketFactory = MemoryDatagramSocket::factory(std::make_shared<MemoryDatagramSocket::Wire>());
    const auto sacn = QZDMXEthernetInterface::initSharedSACNInterfaceWithConfigOptions(config, options);
    const auto closeSACN = qScopeGuard([] { QZDMXEthernetInterface::closeSharedSACNInterface(); });
    const auto identity = [this] { return prefs().objectForKey(QLatin1String(E131UUIDKey)).toList(); };
    const QVariantList before = identity();
    ASSERT_FALSE(before.isEmpty());

    QZPrefsWindow &w = open(5);
    QAbstractButton *renew = w.buttonNamed(QStringLiteral("resetACNConsoleID"));
    ASSERT_TRUE(renew);
    alerts->answers = {1}; // OK
    QTest::mouseClick(renew, Qt::LeftButton);
    EXPECT_FALSE(alerts->asked.contains(QStringLiteral("sACN output is active")));
    EXPECT_NE(identity(), before) << "sACN output is off: a new identity";

    ASSERT_TRUE(QZPrefsController::setPreferenceForKey(true, QStringLiteral("sacn_out_enabled")));
    const QVariantList renewed = identity();
    QTest::mouseClick(renew, Qt::LeftButton);
    EXPECT_EQ(alerts->asked.value(alerts->asked.size() - 1), QStringLiteral("sACN output is active"));
    EXPECT_EQ(identity(), renewed);
}

// Restore in the window moves a running OSC In to the restored port and
// lets the old one go, as a port typed on the OSC In page does.
TEST_F(PrefsWindowTest, RestoreMovesTheRunningOSCInToTheRestoredPort)
{
    const quint16 restoredPort = freePort();
    quint16 typedPort = freePort();
    while (typedPort == restoredPort)
        typedPort = freePort();
    prefs().setObjectForKey(QStringLiteral("127.0.0.1"), QStringLiteral("osc_ip_address"));
    prefs().setIntegerForKey(restoredPort, QStringLiteral("osc_port"));
    QFile::remove(QZPrefsController::backupFilePath());
    const auto cleanup = qScopeGuard([] { QFile::remove(QZPrefsController::backupFilePath()); });

    FakeOpener opener;
    TessalineAppDelegate::Options options;
    options.schedule = [](std::chrono::milliseconds, std::function<void()>) {};
    TessalineAppDelegate delegate(opener, std::move(options));
    delegate.applicationWillFinishLaunching();
    QZPrefsWindow &w = open(10);
    QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("backupButton")), Qt::LeftButton);
    ASSERT_EQ(alerts->asked.value(alerts->asked.size() - 1), QStringLiteral("Backup Success"));
    type(w.controlForKey(QStringLiteral("osc_port")), QString::number(typedPort));
    delegate.enableOSC();
    const auto boundPort = [] {
        const auto osc = QZOSCInterface::sharedOSCInterface();
        return osc ? osc->boundPort() : quint16(0);
    };
    ASSERT_EQ(boundPort(), typedPort);

    QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("restoreButton")), Qt::LeftButton);
    ASSERT_EQ(prefs().integerForKey(QStringLiteral("osc_port")), restoredPort);
    EXPECT_TRUE(waitFor([&] { return boundPort() == restoredPort; })) << boundPort();
    EXPECT_EQ(qobject_cast<QLineEdit *>(w.controlForKey(QStringLiteral("osc_port")))->text(),
              QString::number(restoredPort));
    UdpSocket old;
    ASSERT_EQ(old.open(), 0);
    EXPECT_EQ(old.bind(UdpSocket::ipv4(127, 0, 0, 1), typedPort), 0) << "the old port is let go";
    delegate.applicationWillTerminate();
}

TEST_F(PrefsWindowTest, AStoredUSBWidgetThatIsNotPluggedInShowsAsMissing)
{
    prefs().setObjectForKey(QStringLiteral("/dev/ttyUSB-gone"), QStringLiteral("dmx_connection"));
    QZPrefsWindow &w = open(5);
    auto *menu = qobject_cast<QComboBox *>(w.controlForKey(QStringLiteral("dmx_connection")));
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->currentText(), QStringLiteral("/dev/ttyUSB-gone"));
    auto *note = w.findChild<QLabel *>(QStringLiteral("dmx_connection_note"));
    ASSERT_TRUE(note);
    EXPECT_EQ(note->text(), QStringLiteral("Missing Connection"));
    EXPECT_EQ(prefs().stringForKey(QStringLiteral("dmx_connection")), QStringLiteral("/dev/ttyUSB-gone"));
}

// "Look for Widgets" answers in the window: the serial widgets it found in
// /dev, or that it found none.
TEST_F(PrefsWindowTest, LookForWidgetsSaysWhatItFound)
{
    QZPrefsWindow &w = open(5);
    QAbstractButton *look = w.buttonNamed(QStringLiteral("dmxConnectionRefresh"));
    ASSERT_TRUE(look);
    QTest::mouseClick(look, Qt::LeftButton);
    const QString answer = w.statusText();
    const QStringList found = QZDMXUSBWidgetManager::findConnections();
    if (found.isEmpty()) {
        EXPECT_TRUE(answer.startsWith(QStringLiteral("No USB widget found"))) << answer.toStdString();
    }
    for (const QString &path : found)
        EXPECT_TRUE(answer.contains(QFileInfo(path).fileName())) << answer.toStdString();
}

// A widget the search does not list (a pseudo-terminal behind a link here)
// is chosen by typing its path into the menu; USB output then opens it.
TEST_F(PrefsWindowTest, AUSBWidgetIsChosenByTypingItsPath)
{
    PtyWidget pty;
    FakeOpener opener;
    TessalineAppDelegate::Options options;
    options.schedule = [](std::chrono::milliseconds, std::function<void()>) {};
    TessalineAppDelegate delegate(opener, std::move(options));
    delegate.applicationWillFinishLaunching();
    QZPrefsWindow &w = open(5);
    auto *menu = qobject_cast<QComboBox *>(w.controlForKey(QStringLiteral("dmx_connection")));
    ASSERT_TRUE(menu);
    ASSERT_TRUE(menu->isEditable());
    EXPECT_EQ(menu->findData(pty.path()), -1) << "not found by the search";
    // A typical path can be read whole as it is typed.
    const QString byId = QStringLiteral("/dev/serial/by-id/usb-ENTTEC_DMX-if00");
    EXPECT_GE(menu->lineEdit()->contentsRect().width(), menu->lineEdit()->fontMetrics().horizontalAdvance(byId))
        << "the box is " << menu->width() << " px wide";
    menu->lineEdit()->setText(byId);
    saveScreenshot(w, "usb-connection.png");

    menu->lineEdit()->setFocus();
    menu->lineEdit()->selectAll();
    QTest::keyClicks(menu->lineEdit(), pty.path());
    QTest::keyClick(menu->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(prefs().stringForKey(QLatin1String(DMXConnectionKey)), pty.path());
    EXPECT_EQ(menu->currentText(), pty.path()) << "the window shows what is stored";
    EXPECT_EQ(w.findChild<QLabel *>(QStringLiteral("dmx_connection_note"))->text(),
              QStringLiteral("Found. Switch USB DMX on to send to it."));

    delegate.dmxOutputs().enableUSBDMX();
    QZDMXUSBWidgetManager *usb = delegate.dmxOutputs().usbWidgetManager();
    ASSERT_TRUE(usb);
    ASSERT_TRUE(waitFor([&] { return usb->sharedQZDMXInterface() != nullptr; }));
    EXPECT_EQ(usb->sharedQZDMXInterface()->connection(), QFileInfo(pty.path()).fileName());
    // The path works, and the window says so.
    auto *note = w.findChild<QLabel *>(QStringLiteral("dmx_connection_note"));
    EXPECT_TRUE(waitFor([&] { return note->text() == QStringLiteral("USB DMX widget usb-widget: connected"); }))
        << note->text().toStdString();
    delegate.dmxOutputs().closeUSBDMX();
}

// Ports listed by the system stand in the MIDI menus; a name typed for a
// device not plugged in is kept, and a system without MIDI says so.
TEST_F(PrefsWindowTest, MIDIMenusListTheSystemsPortsAndKeepATypedName)
{
    struct FakePorts : QZMIDIPortDirectory
    {
        QStringList sourceNames(QString *whyNone) override
        {
            whyNone->clear();
            return {QStringLiteral("Launch Control"), QStringLiteral("Go Box")};
        }
        QStringList destinationNames(QString *whyNone) override
        {
            whyNone->clear();
            return {QStringLiteral("Desk")};
        }
    };
    if (!QFileInfo::exists(QLatin1String(QZMIDIAlsaLibrary::kSequencerDevice))) {
        open(8);
        auto *menu = qobject_cast<QComboBox *>(window->controlForKey(QStringLiteral("midi_source")));
        ASSERT_TRUE(menu);
        EXPECT_EQ(menu->count(), 1) << "only \"All\" without a sequencer";
        const auto *note = window->findChild<QLabel *>(QStringLiteral("midi_source_note"));
        ASSERT_TRUE(note);
        EXPECT_TRUE(note->isVisible());
        EXPECT_TRUE(note->text().contains(QLatin1String("no ALSA sequencer"))) << note->text().toStdString();
        window.reset();
    }

    QZMIDIPortDirectory::setCurrent(std::make_shared<FakePorts>());
    QZPrefsWindow &w = open(8);
    auto *source = qobject_cast<QComboBox *>(w.controlForKey(QStringLiteral("midi_source")));
    ASSERT_TRUE(source);
    ASSERT_EQ(source->count(), 3);
    EXPECT_EQ(source->itemText(0), QStringLiteral("All"));
    EXPECT_EQ(source->itemText(2), QStringLiteral("Go Box"));
    EXPECT_FALSE(w.findChild<QLabel *>(QStringLiteral("midi_source_note"))->isVisible());
    source->setFocus();
    QTest::keyClick(source, Qt::Key_Down);
    QTest::keyClick(source, Qt::Key_Down);
    EXPECT_EQ(prefs().stringForKey(QStringLiteral("midi_source")), QStringLiteral("Go Box"));
    source->lineEdit()->selectAll();
    QTest::keyClicks(source->lineEdit(), QStringLiteral("Unplugged Box"));
    QTest::keyClick(source->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(prefs().stringForKey(QStringLiteral("midi_source")), QStringLiteral("Unplugged Box"));
    EXPECT_EQ(source->currentText(), QStringLiteral("Unplugged Box"));
    EXPECT_EQ(source->count(), 3) << "a typed name is not added to the list";

    w.selectPage(9);
    auto *destination = qobject_cast<QComboBox *>(w.controlForKey(QStringLiteral("msc_destination")));
    ASSERT_TRUE(destination);
    ASSERT_EQ(destination->count(), 1);
    destination->setFocus();
    QTest::keyClick(destination, Qt::Key_Down);
    EXPECT_EQ(prefs().stringForKey(QStringLiteral("msc_destination")), QStringLiteral("Desk"));
    QZMIDIPortDirectory::setCurrent(nullptr);
}

// "Get Widget Parameters" asks the running widget (a pseudo-terminal here);
// without one it says there is none.
TEST_F(PrefsWindowTest, GetWidgetParametersAsksTheRunningWidget)
{
    PtyWidget pty;
    prefs().setObjectForKey(pty.path(), QLatin1String(DMXConnectionKey));
    FakeOpener opener;
    TessalineAppDelegate::Options options;
    options.schedule = [](std::chrono::milliseconds, std::function<void()>) {};
    TessalineAppDelegate delegate(opener, std::move(options));
    delegate.applicationWillFinishLaunching();
    StatusRecorder status;
    QZPrefsWindow &w = open(5);

    QTest::mouseClick(w.buttonNamed(QStringLiteral("getWidgetParameters")), Qt::LeftButton);
    EXPECT_TRUE(status.waitForMessageContaining(QStringLiteral("No USB DMX widget is connected")));

    delegate.dmxOutputs().enableUSBDMX();
    QZDMXUSBWidgetManager *usb = delegate.dmxOutputs().usbWidgetManager();
    ASSERT_TRUE(usb);
    ASSERT_TRUE(waitFor([&] { return usb->sharedQZDMXInterface() != nullptr; }));
    pty.clear();
    QTest::mouseClick(w.buttonNamed(QStringLiteral("getWidgetParameters")), Qt::LeftButton);
    ASSERT_TRUE(pty.waitForLabel(WidgetLabel::SerialNumber));
    pty.send(WidgetLabel::SerialNumber, QByteArray("\xEF\xBE\xAD\xDE", 4));
    WidgetMessage request;
    ASSERT_TRUE(pty.waitForLabel(WidgetLabel::GetWidgetParameters, &request));
    EXPECT_EQ(request.data, QByteArray("\x05\x00", 2));
    delegate.dmxOutputs().closeUSBDMX();
}

// The USB start address reaches the running widget without opening it
// again or sending zeros, and may put any universe on the widget; at quit
// the widget sends zeros only when "zero_output_on_shutdown" says so.
TEST_F(PrefsWindowTest, USBStartAddressAndQuitZeroingFollowThePreferences)
{
    for (const bool zero : {false, true}) {
        PtyWidget pty;
        prefs().setObjectForKey(pty.path(), QLatin1String(DMXConnectionKey));
        prefs().setBoolForKey(zero, QStringLiteral("zero_output_on_shutdown"));
        // Output passes are the test's own (send() below): an output thread
        // would run passes of the widget manager at the same time.
        QZFadeBufferManager passes{false};
        const auto unshare = qScopeGuard([] { QZFadeBufferManager::setSharedFadeBufferManager(nullptr); });
        FakeOpener opener;
        TessalineAppDelegate::Options options;
        options.schedule = [](std::chrono::milliseconds, std::function<void()>) {};
        TessalineAppDelegate delegate(opener, std::move(options));
        delegate.applicationWillFinishLaunching();
        QZFadeBufferManager::setSharedFadeBufferManager(&passes);
        QZPrefsWindow &w = open(5);
        delegate.dmxOutputs().enableUSBDMX();
        QZDMXUSBWidgetManager *usb = delegate.dmxOutputs().usbWidgetManager();
        ASSERT_TRUE(usb);
        ASSERT_TRUE(waitFor([&] { return usb->sharedQZDMXInterface() != nullptr; }));
        const auto widget = usb->sharedQZDMXInterface();
        // The widget sends levels of 42, so an all-zero frame stands out.
        std::array<quint8, DMXAddressCount> levels{};
        const std::array<quint8, DMXAddressCount> profiles{};
        levels.fill(42);
        const auto send = [&] {
            usb->prepareBufferForWrite();
            usb->writeToBufferAddressUseProfiles(levels, {512, 1}, profiles);
            usb->finishBufferWrite();
        };
        ASSERT_TRUE(waitFor([&] {
            send();
            const WidgetMessage *m = pty.lastOfLabel(WidgetLabel::SendDMX);
            return m && m->data.size() > 1 && quint8(m->data.at(1)) == 42;
        }));
        pty.clear();
        const auto zerosSent = [&] {
            for (const WidgetMessage &m : pty.messages())
                if (m.label == WidgetLabel::SendDMX && m.data == QByteArray(513, '\0'))
                    return true;
            return false;
        };

        auto *field = qobject_cast<QLineEdit *>(w.controlForKey(QStringLiteral("dmxusb_start_address")));
        ASSERT_TRUE(field);
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, QStringLiteral("101"));
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_EQ(prefs().integerForKey(QStringLiteral("dmxusb_start_address")), 101);
        EXPECT_EQ(usb->sharedQZDMXInterface(), widget) << "the widget is not opened again";
        EXPECT_EQ(widget->startAddress(), 100) << "address 101 is the widget's 101st, counted from 0";
        EXPECT_FALSE(zerosSent()) << "no zeros on the way";
        if (!zero) {
            // Any universe: address 523 goes on the widget's first slot (the
            // slots up to the last address in use follow); past the output's
            // last address the field refuses.
            type(field, QStringLiteral("523"));
            EXPECT_TRUE(w.statusText().isEmpty()) << w.statusText().toStdString();
            EXPECT_EQ(prefs().integerForKey(QStringLiteral("dmxusb_start_address")), 523);
            levels[522] = 77;
            levels[523] = 78;
            ASSERT_TRUE(waitFor([&] {
                usb->prepareBufferForWrite();
                usb->writeToBufferAddressUseProfiles(levels, {1024, 3}, profiles);
                usb->finishBufferWrite();
                const WidgetMessage *m = pty.lastOfLabel(WidgetLabel::SendDMX);
                return m && m->data.size() == 1 + 1024 - 522;
            }));
            const WidgetMessage *frame = pty.lastOfLabel(WidgetLabel::SendDMX);
            EXPECT_EQ(quint8(frame->data.at(1)), 77) << "slot 1 is address 523";
            EXPECT_EQ(quint8(frame->data.at(2)), 78);
            type(field, QString::number(DMXAddressCount + 1));
            EXPECT_TRUE(w.statusText().contains(QStringLiteral("enter a number from"))) << w.statusText().toStdString();
            EXPECT_EQ(prefs().integerForKey(QStringLiteral("dmxusb_start_address")), 523);
            type(field, QStringLiteral("101"));
        }

        delegate.applicationShouldTerminate();
        delegate.dmxOutputs().closeUSBDMX();
        if (zero)
            EXPECT_TRUE(waitFor(zerosSent));
        else
            EXPECT_FALSE(zerosSent()) << "the output stays as it was";
    }
}

TEST_F(PrefsWindowTest, ALiveKeyIsLearnedFromTheNextKeyPressed)
{
    QZPrefsWindow &w = open(14);
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    QZLiveKeyLearner &keys = w.liveKeys();
    const QString goTitle = keys.button(1)->text();
    EXPECT_EQ(goTitle, QStringLiteral("Space"));

    QTest::mouseClick(keys.button(1), Qt::LeftButton);
    EXPECT_EQ(keys.button(1)->text(), QString::fromUtf8(QZLiveKeyLearner::kPressKeyTitle));
    // Stop's button before any key: GO gets its title back, Stop waits.
    QTest::mouseClick(keys.button(2), Qt::LeftButton);
    EXPECT_EQ(keys.button(1)->text(), goTitle);
    EXPECT_EQ(keys.learnKeyMode(), 2);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_X, Qt::NoModifier);
    EXPECT_EQ(keys.learnKeyMode(), 0);
    EXPECT_EQ(prefs().integerForKey(QStringLiteral("live_stop_key_code")), 'x');
    EXPECT_EQ(prefs().integerForKey(QStringLiteral("live_go_key_code")), 32);
    EXPECT_EQ(keys.button(2)->text(), QStringLiteral("x"));
}

TEST_F(PrefsWindowTest, ShortcutsRefuseACharacterAnotherCommandUsesAndRestoreTheStandardSet)
{
    QZCommandLineController::resetDefaultShortcuts();
    QZPrefsWindow &w = open(2);
    QTableView *table = w.shortcutsTable();
    ASSERT_EQ(table->model()->rowCount(), QZPrefsController::kShortcutCount);
    EXPECT_EQ(table->model()->index(2, 1).data().toString(), QStringLiteral("copy to"));

    // "c" is copy to's: refused, with a message naming it.
    editCell(table, 0, 0, QStringLiteral("c"));
    EXPECT_EQ(QZCommandLineController::shortcutStringAtindex(0), QStringLiteral("r"));
    EXPECT_TRUE(w.statusText().contains(QStringLiteral("\"copy to\""))) << w.statusText().toStdString();
    EXPECT_EQ(prefs().stringForKey(QStringLiteral("cmd_line_shortcuts")),
              QLatin1String(QZCommandLineController::kDefaultShortcuts));
    // A digit belongs to the command line; the label column does not edit.
    editCell(table, 0, 0, QStringLiteral("5"));
    EXPECT_EQ(QZCommandLineController::shortcutStringAtindex(0), QStringLiteral("r"));
    EXPECT_FALSE(table->model()->flags(table->model()->index(0, 1)) & Qt::ItemIsEditable);

    editCell(table, 0, 0, QStringLiteral("y"));
    EXPECT_EQ(table->model()->index(0, 0).data().toString(), QStringLiteral("y"));
    EXPECT_TRUE(prefs().stringForKey(QStringLiteral("cmd_line_shortcuts")).startsWith(u'y'));

    QTest::mouseClick(w.buttonNamed(QStringLiteral("restoreShortcuts")), Qt::LeftButton);
    EXPECT_EQ(prefs().stringForKey(QStringLiteral("cmd_line_shortcuts")).toLatin1(),
              QByteArray(QZCommandLineController::kDefaultShortcuts));
    EXPECT_EQ(table->model()->index(0, 0).data().toString(), QStringLiteral("r"));
}

// The Script page offers the Scripts menu's scripts by name (a stored name
// no script has shows as missing); the Art-Net Nodes button is greyed,
// saying why, while no Art-Net interface runs.
TEST_F(PrefsWindowTest, TheScriptChoicesAreTheScriptsAndArtNetNodesNeedsArtNet)
{
    QTemporaryDir folder;
    QFile script(folder.filePath(QStringLiteral("Lights Up.sh")));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\n");
    script.close();
    script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    QZScriptManager::initSharedScriptManager({folder.path()});
    const auto release = qScopeGuard([] { QZScriptManager::releaseSharedScriptManager(); });
    prefs().setObjectForKey(QStringLiteral("Gone"), QStringLiteral("live_window_script"));

    QZPrefsWindow &w = open(13);
    auto *update = qobject_cast<QComboBox *>(w.controlForKey(QStringLiteral("update_script")));
    ASSERT_TRUE(update) << "a menu, not a text field";
    QStringList items;
    for (int i = 0; i < update->count(); ++i)
        items << update->itemText(i);
    EXPECT_EQ(items, (QStringList{QStringLiteral("None"), QStringLiteral("Lights Up")}));
    update->setFocus();
    QTest::keyClick(update, Qt::Key_Down);
    EXPECT_EQ(prefs().stringForKey(QStringLiteral("update_script")), QStringLiteral("Lights Up"));
    auto *live = qobject_cast<QComboBox *>(w.controlForKey(QStringLiteral("live_window_script")));
    ASSERT_TRUE(live);
    EXPECT_EQ(live->currentText(), QStringLiteral("Gone (missing)"));

    ASSERT_FALSE(QZDMXEthernetInterface::sharedArtNetInterface());
    w.selectPage(6);
    QAbstractButton *nodes = w.buttonNamed(QStringLiteral("showArtNetNodes"));
    ASSERT_TRUE(nodes);
    EXPECT_FALSE(nodes->isEnabled());
    EXPECT_TRUE(nodes->toolTip().contains(QStringLiteral("Network DMX is off"))) << nodes->toolTip().toStdString();
}

// A shortcut edited in the window holds at the next launch: the launch
// reads the table back from the preferences before the show window's
// command line takes keys, so the new key types its word.
TEST_F(PrefsWindowTest, AnEditedShortcutHoldsAtTheNextLaunch)
{
    QZCommandLineController::resetDefaultShortcuts();
    QZPrefsWindow &w = open(2);
    editCell(w.shortcutsTable(), 6, 0, QStringLiteral("j")); // the "cue" row
    ASSERT_EQ(prefs().stringForKey(QStringLiteral("cmd_line_shortcuts")).at(6), u'j');
    window.reset();
    QZPrefsWindow::releaseSharedPreferences();
    // What a fresh process holds before it reads the preferences.
    QZCommandLineKeys::setupShortcutsWithString(QLatin1String(QZCommandLineController::kDefaultShortcuts));

    QZShowWindows shows;
    const auto launched = launch(shows);
    TessalineAppDelegate &delegate = *launched;
    ASSERT_TRUE(shows.showAt(0));
    QZConsoleMainWindow *main = shows.showAt(0)->mainWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main));
    QTest::keyClick(main->commandField(), Qt::Key_J);
    EXPECT_EQ(main->commandField()->text(), QStringLiteral("cue: "));
    EXPECT_EQ(open(2).shortcutsTable()->model()->index(6, 0).data().toString(), QStringLiteral("j"));
    shows.closeAllDocuments();
    delegate.applicationWillTerminate();
}

// The OSC endpoint moves to the new port at once: a message to the new port
// reaches the console and the old port is free again.
TEST_F(PrefsWindowTest, ChangingTheOSCPortRebindsTheRunningEndpoint)
{
    const quint16 oldPort = freePort();
    quint16 newPort = freePort();
    while (newPort == oldPort)
        newPort = freePort();
    prefs().setIntegerForKey(oldPort, QStringLiteral("osc_port"));
    prefs().setObjectForKey(QStringLiteral("127.0.0.1"), QStringLiteral("osc_ip_address"));

    FakeOpener opener;
    TessalineAppDelegate::Options options;
    options.schedule = [](std::chrono::milliseconds, std::function<void()>) {};
    TessalineAppDelegate delegate(opener, std::move(options));
    delegate.applicationWillFinishLaunching();
    delegate.enableOSC();
    ASSERT_TRUE(QZOSCInterface::sharedOSCInterface());

    QStringList received;
    CTNotificationCenter::defaultCenter().addObserver(this, QLatin1String(QZOSCReceivedNotification), nullptr,
                                                      [&](const CTNotification &n) {
                                                          if (const auto *m = n.payloadAs<QZOSCMessage>())
                                                              received << m->addressPatternString();
                                                      });
    QZPrefsWindow &w = open(10);
    type(w.controlForKey(QStringLiteral("osc_port")), QString::number(newPort));
    EXPECT_EQ(prefs().integerForKey(QStringLiteral("osc_port")), newPort);

    // The restart runs from the main thread's queue; oscsend knocks until it is done.
    const bool reached = waitFor(
        [&] {
            QProcess::execute(QStringLiteral("oscsend"), {QStringLiteral("127.0.0.1"), QString::number(newPort),
                                                          QStringLiteral("/prefs/moved"), QStringLiteral("i"),
                                                          QStringLiteral("1")});
            return waitFor([&] { return received.contains(QStringLiteral("/prefs/moved")); }, 200);
        });
    EXPECT_TRUE(reached);
    UdpSocket old;
    ASSERT_EQ(old.open(), 0);
    EXPECT_EQ(old.bind(UdpSocket::ipv4(127, 0, 0, 1), oldPort), 0) << "the old port is closed";

    CTNotificationCenter::defaultCenter().removeObserver(this);
    delegate.applicationWillTerminate();
}

// The sACN output switched on in the window, and page 1 put on universe 3 in
// the output pages sheet: E1.31 packets for universe 3 carry page 1's levels.
// sACN has a fixed port, so this runs in a network namespace of its own.
// Network DMX switched on with no output says so in the command field; the
// words go once Art-Net output is chosen in the window.
TEST_F(PrefsWindowTest, TheNoOutputReportGoesWhenArtNetOutputIsSwitchedOn)
{
    if (!insideOwnNetworkNamespace(QStringLiteral("PrefsWindowTest.TheNoOutputReport*"), 90000))
        return;
    prefs().setObjectForKey(QStringLiteral("127.0.0.1"), QStringLiteral("preferred_dmx_art_if"));
    prefs().setObjectForKey(QStringLiteral("127.0.0.1"), QStringLiteral("preferred_dmx_out_if"));
    prefs().setIntegerForKey(QZDMXEthernetConfig::kProtocolOff, QStringLiteral("send_dmx_protocol"));
    prefs().setBoolForKey(false, QStringLiteral("sacn_out_enabled"));

    QZShowWindows shows;
    const auto launched = launch(shows);
    TessalineAppDelegate &delegate = *launched;
    ASSERT_TRUE(shows.showAt(0));
    QZConsoleMainWindow *main = shows.showAt(0)->mainWindow();
    delegate.enableEthernet();
    ASSERT_EQ(main->commandStatus()->text(), QLatin1String(QZDMXOutputSwitches::kNoNetworkOutputMessage));
    saveScreenshot(*main, "no-output-said.png");

    QZPrefsWindow &w = open(6);
    auto *artNet = qobject_cast<QComboBox *>(w.controlForKey(QStringLiteral("send_dmx_protocol")));
    ASSERT_TRUE(artNet);
    artNet->setFocus();
    QTest::keyClick(artNet, Qt::Key_Down);
    ASSERT_NE(prefs().integerForKey(QStringLiteral("send_dmx_protocol")), QZDMXEthernetConfig::kProtocolOff);
    EXPECT_TRUE(main->commandStatus()->text().isEmpty()) << main->commandStatus()->text().toStdString();
    EXPECT_FALSE(main->commandStatus()->isVisible());
    saveScreenshot(*main, "no-output-gone.png");
    delegate.enableEthernet();
}

TEST_F(PrefsWindowTest, SACNSwitchedOnInTheWindowSendsPageOneOnTheUniverseChosenInTheSheet)
{
    if (!insideOwnNetworkNamespace(QStringLiteral("PrefsWindowTest.SACN*"), 90000))
        return;

    prefs().setObjectForKey(QStringLiteral("127.0.0.1"), QStringLiteral("preferred_dmx_out_if"));
    prefs().setBoolForKey(true, QStringLiteral("sacn_unicast"));
    prefs().setObjectForKey(QStringLiteral("127.0.0.2"), QStringLiteral("sacn_unicast_address"));
    UdpSocket receiver;
    ASSERT_EQ(receiver.open(), 0);
    ASSERT_EQ(receiver.bind(UdpSocket::ipv4(127, 0, 0, 2), 5568), 0);

    QZShowWindows shows;
    const auto launched = launch(shows);
    TessalineAppDelegate &delegate = *launched;
    ASSERT_TRUE(shows.showAt(0));
    delegate.enableEthernet();

    QZPrefsWindow &w = open(6);
    auto *sacn = qobject_cast<QComboBox *>(w.controlForKey(QStringLiteral("sacn_out_enabled")));
    ASSERT_TRUE(sacn);
    sacn->setFocus();
    QTest::keyClick(sacn, Qt::Key_Down);
    EXPECT_TRUE(prefs().boolForKey(QStringLiteral("sacn_out_enabled")));

    QTest::mouseClick(w.buttonNamed(QStringLiteral("showDMXPagesConfig")), Qt::LeftButton);
    auto *sheet = w.findChild<QZDMXPagesSheet *>();
    ASSERT_TRUE(sheet);
    // From the standard pages (1 to 12), universe 3 is page 3's: it moves
    // away first, or the sheet refuses.
    QTest::mouseClick(sheet->findChild<QPushButton *>(QStringLiteral("resetToDefault")), Qt::LeftButton);
    editCell(sheet->table(), 0, QZDMXPagesSheet::SACNUniverse, QStringLiteral("3"));
    EXPECT_EQ(QZDMXPagesConfig::sharedDMXPagesConfig()->sacnUniverseForPage(0), 1);
    editCell(sheet->table(), 2, QZDMXPagesSheet::SACNUniverse, QStringLiteral("40"));
    editCell(sheet->table(), 0, QZDMXPagesSheet::SACNUniverse, QStringLiteral("3"));
    sheet->doneClicked();
    EXPECT_TRUE(prefs().stringForKey(QLatin1String(DMXPagesConfigKey)).startsWith(QStringLiteral("0,0,0,1,3,1;")));

    QZShowWindowController *show = shows.showAt(0);
    show->document().liveCue()->setChannelSubindexLevel(1, 0, 100);
    show->playback()->sendCurrentCueToDMXInterface();
    bool lit = false;
    quint16 oldSource = 0;
    for (int i = 0; i < 300 && !lit; ++i) {
        std::array<char, 700> packet{};
        const qint64 n = receiver.receive(packet.data(), packet.size(), 50ms, nullptr, &oldSource);
        // E1.31 data: the universe at 113, the start code at 125, address 1 at 126.
        if (n < 127 || std::memcmp(packet.data() + 4, "ASC-E1.17", 9) != 0)
            continue;
        const int universe = (quint8(packet[113]) << 8) | quint8(packet[114]);
        lit = universe == 3 && quint8(packet[126]) == 255;
    }
    EXPECT_TRUE(lit) << "channel 1 at full goes out on sACN universe 3";

    // Another interface chosen while the output runs: the output is sent again
    // from the new socket, and no frame in between drops the level.
    auto *interfaceMenu = qobject_cast<QComboBox *>(w.controlForKey(QStringLiteral("preferred_dmx_out_if")));
    ASSERT_TRUE(interfaceMenu);
    interfaceMenu->setFocus();
    QTest::keyClick(interfaceMenu, Qt::Key_Home);
    EXPECT_EQ(prefs().stringForKey(QStringLiteral("preferred_dmx_out_if")), QStringLiteral("0.0.0.0"));
    // Frames may still come from the old socket until it closes, then from the new one.
    int fromNew = 0;
    bool dark = false;
    for (int i = 0; i < 400 && fromNew < 5; ++i) {
        drainEvents();
        std::array<char, 700> packet{};
        quint16 fromPort = 0;
        const qint64 n = receiver.receive(packet.data(), packet.size(), 25ms, nullptr, &fromPort);
        if (n < 127 || std::memcmp(packet.data() + 4, "ASC-E1.17", 9) != 0 ||
            ((quint8(packet[113]) << 8) | quint8(packet[114])) != 3)
            continue;
        if (fromPort != oldSource)
            ++fromNew;
        dark = dark || quint8(packet[126]) != 255;
    }
    EXPECT_EQ(fromNew, 5) << "the output goes on from a new socket";
    EXPECT_FALSE(dark) << "no stale or zero frame while the output moves";

    window.reset();
    delegate.terminate();
    delegate.applicationWillTerminate();
}

} // namespace
} // namespace tessaline::test

namespace tessaline::test {
namespace {

// Every page shows its own controls (each picture differs from the one
// before); with TESSALINE_SCREENSHOT_DIR set the pages are saved for the README.
// The DMX Out page at the window's own size: the buttons that open its sheets
// are in reach without scrolling; the page opens at its top and the wheel
// turned towards the user scrolls it down.
TEST_F(PrefsWindowTest, TheDMXOutPageHasItsSheetButtonsInReachAndScrollsDownWithTheWheel)
{
    QZPrefsWindow &w = open(6);
    drainEvents();
    for (const char *name : {"showDMXPagesConfig", "showArtNetNodes"}) {
        auto *button = w.findChild<QAbstractButton *>(QLatin1String(name));
        ASSERT_TRUE(button) << name;
        EXPECT_TRUE(button->isVisible()) << name;
        EXPECT_EQ(button->visibleRegion().boundingRect(), button->rect()) << name << " is cut off or below the fold";
    }
    QScrollArea *page = nullptr;
    for (QScrollArea *area : w.findChildren<QScrollArea *>())
        if (area->isVisible() && area->widget()->findChild<QWidget *>(QStringLiteral("send_dmx_protocol")))
            page = area;
    ASSERT_TRUE(page);
    QScrollBar *bar = page->verticalScrollBar();
    EXPECT_EQ(bar->value(), bar->minimum());
    w.resize(w.width(), 300); // short enough to scroll
    drainEvents();
    ASSERT_GT(bar->maximum(), 0);
    QWidget *first = page->widget()->findChild<QWidget *>(QStringLiteral("send_dmx_protocol"));
    const int before = first->mapTo(page, QPoint()).y();
    const QPointF at = page->viewport()->rect().center();
    QWheelEvent wheel(at, page->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(page->viewport(), &wheel);
    EXPECT_GT(bar->value(), bar->minimum());
    EXPECT_LT(first->mapTo(page, QPoint()).y(), before) << "the page moves up as it scrolls down";

    // The handle is drawn darker than its track, at the end of the page shown:
    // at the top it fills the bar's top, at the bottom the bar's bottom.
    const auto lightness = [bar](double at) {
        const QImage picture = bar->grab().toImage();
        return picture.pixelColor(picture.width() / 2, int(at * (picture.height() - 1))).lightness();
    };
    bar->setValue(bar->minimum());
    drainEvents();
    EXPECT_LT(lightness(0.05), lightness(0.97)) << "at the top, the handle is at the top";
    bar->setValue(bar->maximum());
    drainEvents();
    EXPECT_LT(lightness(0.97), lightness(0.05)) << "at the bottom, the handle is at the bottom";
}

// Stored floats show as their shortest text, however they were written.
TEST_F(PrefsWindowTest, FloatsShowTheirShortestText)
{
    prefs().setObjectForKey(QStringLiteral("5.000000"), QStringLiteral("no_double_go_time"));
    prefs().setFloatForKey(0.025f, QStringLiteral("output_speed"));
    QZPrefsWindow &w = open(0);
    auto *noDoubleGo = w.findChild<QLineEdit *>(QStringLiteral("no_double_go_time"));
    auto *period = w.findChild<QLineEdit *>(QStringLiteral("output_speed"));
    ASSERT_TRUE(noDoubleGo && period);
    EXPECT_EQ(noDoubleGo->text(), QStringLiteral("5"));
    EXPECT_EQ(period->text(), QStringLiteral("0.025"));
}

TEST_F(PrefsWindowTest, PagesRenderTheirOwnControls)
{
    QZPrefsWindow &w = open(0);
    w.resize(760, 560);
    const QString dir = qEnvironmentVariable("TESSALINE_SCREENSHOT_DIR");
    const struct
    {
        int page;
        const char *file;
    } saved[] = {{0, "preferences-general.png"}, {2, "preferences-shortcuts.png"}, {6, "preferences-dmx-out.png"},
                 {10, "preferences-osc.png"}};
    QImage previous;
    for (int page = 0; page < int(QZPrefsWindow::pageTitles().size()); ++page) {
        w.selectPage(page);
        EXPECT_EQ(w.currentPage(), page);
        const QImage picture = w.grab().toImage();
        EXPECT_NE(picture, previous) << QZPrefsWindow::pageTitles()[page].toStdString();
        previous = picture;
        for (const auto &s : saved)
            if (s.page == page && !dir.isEmpty())
                picture.save(dir + u'/' + QLatin1String(s.file));
    }
}

} // namespace
} // namespace tessaline::test
