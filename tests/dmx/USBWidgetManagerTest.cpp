// Finding and opening widgets: serial discovery, creation handed from the
// output pass to the manager's own thread, the D2XX fall-back, and uDMX
// through a stand-in libusb behind the same dlopen path as the real one.
#include "USBWidgetTestSupport.h"

#include "dmx/QZDMXDynamicLibrary.h"
#include "dmx/QZDMXInputCenter.h"
#include "dmx/QZDMXReceivedMessage.h"
#include "dmx/QZDMXUSBWidgetManager.h"
#include "dmx/QZDMXuDMXInterface.h"
#include "platform/CTNotificationCenter.h"
#include "platform/CTUserDefaults.h"
#include "playback/QZFadeBuffer.h"
#include "playback/QZFadeBufferManager.h"

#include <QDir>
#include <QScopeGuard>

#include <mutex>

#include <gtest/gtest.h>

using namespace tessaline;
using namespace tessaline::test;
using namespace std::chrono_literals;

namespace {

using Levels = std::array<quint8, DMXAddressCount>;

// Runs one output pass by hand on the calling thread: prepare, write, finish, in the order an
// output interface needs. Only the first addrMax addresses carry their levels on; with 3, a
// widget's later slots go out as zero whatever the array holds.
void pass(QZDMXOutputInterface &out, const Levels &levels, int addrMax)
{
    out.prepareBufferForWrite();
    out.writeToBufferAddressUseProfiles(levels, {addrMax, 1}, Levels{});
    out.finishBufferWrite();
}

// The stand-in libusb's controls.
struct FakeLibusb
{
    QZDMXDynamicLibrary library{QStringLiteral(TESSALINE_FAKE_LIBUSB)};
    // Loads the library from the path the code under test is given. A second dlopen of the same
    // path in one process yields the same loaded copy, so the reset here and the counters below
    // act on the state the widget uses. Construct this before the widget starts, so that no
    // earlier test's counts remain. The check is an EXPECT because gtest's ASSERT macros cannot be
    // used in a constructor.
    FakeLibusb(bool present = true, const char *manufacturer = "www.anyma.ch", const char *product = "uDMX")
    {
        EXPECT_TRUE(library.load()) << qPrintable(library.errorString());
        library.symbol<void (*)(int, const char *, const char *)>("fake_usb_reset")(present, manufacturer, product);
    }
    int transfers() const { return library.symbol<int (*)()>("fake_usb_transfer_count")(); }
    int opens() const { return library.symbol<int (*)()>("fake_usb_opens")(); }
    void failTransfers(int count) const { library.symbol<void (*)(int)>("fake_usb_fail_transfers")(count); }
    // Copies out the newest transfer. fields must not be null, as it is used unchecked. A negative
    // count from the library becomes a null array, so comparing the result with expected bytes
    // simply fails and can be polled again.
    QByteArray lastTransfer(std::array<int, 5> *fields) const
    {
        std::array<unsigned char, 1024> bytes{};
        const int n = library.symbol<int (*)(int *, unsigned char *, int)>("fake_usb_last_transfer")(
            fields->data(), bytes.data(), int(bytes.size()));
        return n < 0 ? QByteArray() : QByteArray(reinterpret_cast<const char *>(bytes.data()), n);
    }
};

QZDMXUSBWidgetManager::Settings settingsFor(const QString &connection)
{
    QZDMXUSBWidgetManager::Settings settings;
    settings.connection = connection;
    settings.creationRetry = 50ms;
    settings.libusbLibraryPath = QStringLiteral(TESSALINE_FAKE_LIBUSB);
    settings.d2xxLibraryPath = QStringLiteral("/nonexistent/libftd2xx.so");
    return settings;
}

} // namespace

// Five links go in and three connections come out. ttyUSB1 is dropped because its by-id link
// already leads to the same device, and ttyS0 is not listed although a working terminal stands
// behind it. The order matters: by-id links, then ttyUSB, then ttyACM, since the default
// connection is the first of the list.
TEST(USBWidgetManager, FindsSerialWidgetsByIdLinksFirst)
{
    QTemporaryDir dev;
    PtyWidget a, b, c;
    QDir(dev.path()).mkpath(QStringLiteral("serial/by-id"));
    ASSERT_TRUE(QFile::link(a.path(), dev.filePath(QStringLiteral("ttyUSB0"))));
    ASSERT_TRUE(QFile::link(b.path(), dev.filePath(QStringLiteral("ttyACM3"))));
    ASSERT_TRUE(QFile::link(c.path(), dev.filePath(QStringLiteral("ttyUSB1"))));
    ASSERT_TRUE(QFile::link(a.path(), dev.filePath(QStringLiteral("ttyS0"))));
    ASSERT_TRUE(QFile::link(dev.filePath(QStringLiteral("ttyUSB1")),
                            dev.filePath(QStringLiteral("serial/by-id/usb-ENTTEC_DMX_USB_PRO_EN123-if00-port0"))));
    const QStringList found = QZDMXUSBWidgetManager::findConnections(dev.path());
    EXPECT_EQ(found, QStringList({dev.filePath(QStringLiteral("serial/by-id/usb-ENTTEC_DMX_USB_PRO_EN123-if00-port0")),
                                  dev.filePath(QStringLiteral("ttyUSB0")), dev.filePath(QStringLiteral("ttyACM3"))}));
    EXPECT_EQ(QZDMXUSBWidgetManager::findDefaultConnection(dev.path()), found.first());
    QTemporaryDir empty;
    // Nothing found must give a null string; a merely empty one would fail isNull().
    EXPECT_TRUE(QZDMXUSBWidgetManager::findDefaultConnection(empty.path()).isNull());
}

TEST(USBWidgetManager, OutputPassHandsCreationToTheManagerThread)
{
    PtyWidget pty;
    // Held by a shared_ptr because the output loop takes its interfaces that way.
    auto manager = std::make_shared<QZDMXUSBWidgetManager>(settingsFor(pty.path()));
    Levels levels{};
    levels[0] = 42;
    // Before start nothing is made; a pass without a widget only asks for one.
    pass(*manager, levels, 1);
    EXPECT_FALSE(manager->usbDMXEnabled());
    {
        // The real loop: the installed widget wakes it, and its pass reaches the widget.
        QZFadeBufferManager loop;
        // The shared pointer must be cleared before loop is destroyed at the end of this block, or
        // it would dangle. The loop is stopped first, so that its thread no longer drives the
        // manager when the test makes passes itself.
        QZFadeBufferManager::setSharedFadeBufferManager(&loop);
        loop.setInterfacesForDMXOutput({manager});
        manager->start();
        EXPECT_TRUE(pty.waitForLabel(WidgetLabel::SendDMX));
        EXPECT_TRUE(manager->usbDMXEnabled());
        loop.stopALL();
        QZFadeBufferManager::setSharedFadeBufferManager(nullptr);
    }
    pass(*manager, levels, 1);
    test::WidgetMessage sent;
    // Byte 0 of the data is the DMX start code, so address 1 is at index 1. Frames from the loop's
    // own passes carry no 42 and may be found first, hence the wait on the level as well as the
    // label.
    ASSERT_TRUE(waitFor([&] { return pty.waitForLabel(WidgetLabel::SendDMX, &sent) && sent.data.at(1) == 42; }));

    // Stopping sends zeros on the way out.
    pty.clear();
    manager->stop();
    EXPECT_FALSE(manager->usbDMXEnabled());
    ASSERT_TRUE(pty.waitForLabel(WidgetLabel::SendDMX, &sent));
    // 513 bytes are the start code and all 512 slots. The wire buffer was cleared before stop(),
    // so that the frame with 42 is not taken for this one.
    EXPECT_EQ(sent.data, QByteArray(513, '\0'));
}

// The guided unplug: the widget is let go while the real output loop keeps
// passing, no pass makes another until the replug, and then one is made and
// sends again.
TEST(USBWidgetManager, AWidgetReleasedForUnplugIsMadeAgainOnlyAfterTheReplug)
{
    PtyWidget pty;
    auto manager = std::make_shared<QZDMXUSBWidgetManager>(settingsFor(pty.path()));
    QZFadeBufferManager loop;
    QZFadeBufferManager::setSharedFadeBufferManager(&loop);
    loop.setInterfacesForDMXOutput({manager});
    manager->start();
    ASSERT_TRUE(pty.waitForLabel(WidgetLabel::SendDMX));
    // Read after the first frame has arrived, so the attempt that made this widget is already
    // counted.
    const quint64 made = manager->creationAttempts();

    manager->releaseWidgetForUnplug();
    EXPECT_TRUE(manager->isReleasedForUnplug());
    EXPECT_FALSE(manager->usbDMXEnabled());
    // Passes of the output loop itself (one thread drives the outputs).
    const quint64 passes = loop.passCount();
    // Twenty further passes of the loop, each woken from here, give it ample occasion to ask for a
    // widget. The count is compared with the value read after the release, so earlier passes do
    // not help.
    ASSERT_TRUE(waitFor([&] {
        QZFadeBufferManager::sharedFadeBufferManagerOutputNeedsUpdate();
        return loop.passCount() >= passes + 20;
    }));
    EXPECT_FALSE(manager->usbDMXEnabled());

    // Cleared so that the frame awaited below can only come after the replug.
    pty.clear();
    manager->widgetReplugged();
    ASSERT_TRUE(waitFor([&] { return manager->usbDMXEnabled(); }));
    // Exactly one more attempt than before: one made during the unplugged passes would show up
    // here as made + 2, even if it had failed.
    EXPECT_EQ(manager->creationAttempts(), made + 1) << "no widget was made while it was unplugged";
    EXPECT_TRUE(pty.waitForLabel(WidgetLabel::SendDMX));
    loop.stopALL();
    QZFadeBufferManager::setSharedFadeBufferManager(nullptr);
    manager->stop(false);
}

// "dmxusb_start_address" holds the address the preferences field shows
// (1-512): at 1, the default, slot 1 of the widget carries address 1 as
// Art-Net's slot 1 does; at 3 it carries address 3, on the running widget at
// once.
TEST(USBWidgetManager, StartAddressOfThePreferencesIsTheAddressOfSlotOne)
{
    CTUserDefaults &defaults = CTUserDefaults::standardUserDefaults();
    // Wiped before and after, so that stored preferences neither influence this test nor leak from
    // it into others.
    defaults.removePersistentDomain();
    defaults.setIntegerForKey(1, QLatin1String(DMXUSBStartAddressKey));
    PtyWidget pty;
    QZDMXUSBWidgetManager::Settings settings = settingsFor(pty.path());
    // Only the start address is taken from the preferences; the connection and library paths stay
    // those of settingsFor, so the widget under test is still the pseudo-terminal.
    settings.startAddress = QZDMXUSBWidgetManager::settingsFromUserDefaults().startAddress;
    defaults.removePersistentDomain();
    QZDMXUSBWidgetManager manager(settings);
    manager.start();
    ASSERT_TRUE(waitFor([&] { return manager.usbDMXEnabled(); }));
    Levels levels{};
    levels[0] = 50; // address 1
    levels[1] = 99;
    levels[2] = 7;
    // The first three slots of the next frame (after the start code) once one came.
    const auto firstSlots = [&](const QByteArray &want) {
        // Each poll makes a new pass and looks at the newest frame, which is null until one has
        // arrived. mid(1, 3) skips the start code.
        return waitFor([&] {
            pass(manager, levels, 512);
            const test::WidgetMessage *sent = pty.lastOfLabel(WidgetLabel::SendDMX);
            return sent && sent->data.mid(1, 3) == want;
        });
    };
    // 0x32, 0x63 and 0x07 are the levels 50, 99 and 7 of addresses 1 to 3.
    EXPECT_TRUE(firstSlots(QByteArray("\x32\x63\x07", 3))) << "slot 1 is address 1";
    manager.setStartAddress(3);
    // Slot 1 now reads levels[2], which is 7; slots 2 and 3 read addresses 4 and 5, which are
    // zero. The explicit length is needed because a zero byte would otherwise end the string.
    EXPECT_TRUE(firstSlots(QByteArray("\x07\x00\x00", 3))) << "slot 1 is address 3";
    manager.stop();
}

// The real output loop with nothing moving: a changed start address or a
// dimmer profile reaches the widget at once, not at the next level change.
TEST(USBWidgetManager, StartAddressAndProfileChangesGoOutAtOnce)
{
    PtyWidget pty;
    auto manager = std::make_shared<QZDMXUSBWidgetManager>(settingsFor(pty.path()));
    QZFadeBufferManager loop;
    QZFadeBufferManager::setSharedFadeBufferManager(&loop);
    // Runs on an early return from a failed ASSERT too. As it is declared after pty, manager and
    // loop, it runs before any of them is destroyed: first the loop stops, then the shared pointer
    // goes, then the manager stops.
    const auto unshare = qScopeGuard([&] {
        loop.stopALL();
        QZFadeBufferManager::setSharedFadeBufferManager(nullptr);
        manager->stop();
    });
    // Address 3 at full, the dimmer check's way of lighting one address.
    const auto buffer = std::make_shared<QZFadeBuffer>(nullptr);
    buffer->setDimmerToCheck(3);
    buffer->setDimmerCheckLevel(100);
    loop.addFadeBuffer(buffer);
    loop.setInterfacesForDMXOutput({manager});
    manager->start();
    // The first slots of the last frame, after the start code.
    const auto lastFrame = [&](int slots = 1) {
        const test::WidgetMessage *sent = pty.lastOfLabel(WidgetLabel::SendDMX);
        return sent ? sent->data.mid(1, slots) : QByteArray();
    };
    // The start address is still that of the default settings, so address 3 at 100 percent shows
    // as 0xff in slot 3.
    ASSERT_TRUE(waitFor([&] { return lastFrame(3) == QByteArray("\x00\x00\xff", 3); })) << lastFrame().toHex().constData();
    // The loop must be idle before each change. While it still runs, a pass already under way
    // could carry the new value, and the test would not show that the change itself wakes the
    // loop.
    ASSERT_TRUE(waitFor([&] { return loop.isWaiting(); })) << "nothing moves";

    // Slot 1 moves from address 1, which is dark, to address 3, which is at full, with no level
    // having changed.
    manager->setStartAddress(3);
    EXPECT_TRUE(waitFor([&] { return lastFrame() == QByteArray("\xff", 1); })) << lastFrame().toHex().constData();
    ASSERT_TRUE(waitFor([&] { return loop.isWaiting(); }));

    buffer->setProfileForDimmer(9, 3); // "off"
    EXPECT_TRUE(waitFor([&] { return lastFrame() == QByteArray("\x00", 1); })) << lastFrame().toHex().constData();
    ASSERT_TRUE(waitFor([&] { return loop.isWaiting(); }));
    // Puts address 3 back on profile 0, so the same buffer level gives 0xff again.
    buffer->setProfilesFromString(QStringLiteral("3=0"));
    EXPECT_TRUE(waitFor([&] { return lastFrame() == QByteArray("\xff", 1); })) << lastFrame().toHex().constData();
}

// What a listening widget receives reaches the shared input merge as the
// source "USB", and from it the main thread.
TEST(USBWidgetManager, ReceivedFramesGoToTheInputMerge)
{
    PtyWidget pty;
    QZDMXUSBWidgetManager manager(settingsFor(pty.path()));
    manager.setInputHandler(QZDMXUSBWidgetManager::inputToMerge());
    std::vector<std::shared_ptr<const QZDMXReceivedMessage>> merged;
    // The address of merged serves as the observer's key for the removal below. The vector has no
    // lock, so this relies on the observer being called on the test's own thread. A payload of
    // another type gives null and is passed over.
    CTNotificationCenter::defaultCenter().addObserver(
        &merged, QLatin1String(DMXReceivedNotification), nullptr, [&merged](const CTNotification &n) {
            if (const auto *m = n.payloadAs<std::shared_ptr<const QZDMXReceivedMessage>>())
                merged.push_back(*m);
        });
    manager.start();
    ASSERT_TRUE(waitFor([&] { return manager.sharedQZDMXInterfaceForReceive() != nullptr; }));
    manager.setListening(true);
    // The widget's request for input has to arrive before frames are sent to it.
    ASSERT_TRUE(pty.waitForLabel(WidgetLabel::ReceiveDMXOnChange));
    // An EXPECT, so that the clean-up below runs even when nothing arrives; the ASSERT on merged
    // comes after it. The frame is sent again on each poll.
    EXPECT_TRUE(waitFor([&] {
        // The first two bytes are the widget's status byte and the DMX start code; slots 1 to 3
        // follow as 10, 20 and 30.
        pty.send(WidgetLabel::ReceivedDMX, QByteArray("\x00\x00\x0A\x14\x1E", 5));
        return !merged.empty();
    }));
    // The callback holds a reference to a local vector, so it must be gone before the test
    // returns. The manager is then stopped before the input centre it feeds is closed.
    CTNotificationCenter::defaultCenter().removeObserver(&merged);
    manager.stop();
    QZDMXInputCenter::closeSharedDMXInputCenter();
    ASSERT_FALSE(merged.empty());
    // Held until the end of the test, while the slots are read through a raw pointer into the
    // message.
    const auto lock = merged.front()->slotsLock();
    ASSERT_GE(merged.front()->dmxArraySize(), 3);
    const quint8 *slots = merged.front()->DMXArrayForRead();
    EXPECT_EQ((std::vector<int>{slots[0], slots[1], slots[2]}), (std::vector<int>{10, 20, 30}));
}

TEST(USBWidgetManager, NoDeviceIsReportedOnceWhilePassesKeepAsking)
{
    USBLogCapture log;
    QTemporaryDir emptyDev;
    // With no connection named, the manager searches deviceFolder, which starts out empty here.
    auto settings = settingsFor(QString());
    settings.deviceFolder = emptyDev.path();
    QZDMXUSBWidgetManager manager(settings);
    manager.start();
    Levels levels{};
    PtyWidget pty;
    ASSERT_TRUE(waitFor([&] {
        pass(manager, levels, 1);
        // The device appears only after three attempts have been counted, so the one that finds it
        // is at least the fourth. Several polls may see the count at 3; QFile::link does not
        // replace an existing link, so repeating it changes nothing.
        if (manager.creationAttempts() == 3)
            QFile::link(pty.path(), emptyDev.filePath(QStringLiteral("ttyACM0"))); // plugged in
        return manager.usbDMXEnabled();
    }));
    EXPECT_GE(manager.creationAttempts(), 4u);
    // At least three attempts failed, yet the message stands in the log once.
    EXPECT_EQ(log.count(QStringLiteral("No USB DMX widget found.")), 1);
    manager.stop();
}

TEST(USBWidgetManager, D2XXWithoutItsLibraryFallsBackToTheSerialDevice)
{
    USBLogCapture log;
    QTemporaryDir dev;
    PtyWidget pty;
    ASSERT_TRUE(QFile::link(pty.path(), dev.filePath(QStringLiteral("ttyUSB0"))));
    auto settings = settingsFor(QString::fromLatin1(D2XXConnectionName));
    settings.deviceFolder = dev.path();
    QString failure;
    // Called directly, without a manager or its thread. The D2XX path from settingsFor cannot
    // load, so the widget is made from the serial device found in dev.
    auto widget = QZDMXUSBWidgetManager::makeInterface(settings, &failure);
    ASSERT_NE(widget, nullptr);
    // The connection is reported without its folder.
    EXPECT_EQ(widget->connection(), QStringLiteral("ttyUSB0"));
    EXPECT_TRUE(log.text().contains(QLatin1String("D2XX driver not found.")));
}

TEST(USBWidgetManager, UDMXSendsOneControlTransferPerUniverse)
{
    FakeLibusb fake;
    QZDMXUSBWidgetManager manager(settingsFor(QString::fromLatin1(UDMXConnectionName)));
    // Asked for before the start, to show that the request has no effect on a dongle that can only
    // send.
    manager.setListening(true);
    manager.start();
    ASSERT_TRUE(waitFor([&] { return manager.usbDMXEnabled(); }));
    EXPECT_EQ(manager.sharedQZDMXInterfaceForReceive(), nullptr); // the dongle never listens
    EXPECT_FALSE(manager.sharedQZDMXInterface()->isListening());
    Levels levels{};
    // Levels run from 1 to 200 and repeat, so none is zero: a dropped or padded slot could not
    // pass for a real level.
    for (int a = 0; a < 700; ++a)
        levels[size_t(a)] = quint8(a % 200 + 1);
    ASSERT_TRUE(waitFor([&] {
        pass(manager, levels, 700);
        return fake.transfers() > 0;
    }));
    std::array<int, 5> fields{};
    const QByteArray sent = fake.lastTransfer(&fields);
    EXPECT_EQ(fields, (std::array<int, 5>{0x40, 2, 512, 0, 5000}));
    ASSERT_EQ(sent.size(), 512);
    // The pass covers 700 addresses, but the transfer holds addresses 1 to 512; levels[512]
    // onwards is not sent.
    EXPECT_EQ(sent, QByteArray(reinterpret_cast<const char *>(levels.data()), 512));

    // Fewer addresses: still 512 bytes, the rest zero. Transfers of the
    // passes above may still be on their way, so wait for this one's.
    pass(manager, levels, 3);
    const QByteArray expected = QByteArray(reinterpret_cast<const char *>(levels.data()), 3) + QByteArray(509, '\0');
    EXPECT_TRUE(waitFor([&] { return fake.lastTransfer(&fields) == expected; }));
    manager.stop();
}

TEST(USBWidgetManager, UDMXTransferFailureReopensTheDongle)
{
    USBLogCapture log;
    FakeLibusb fake;
    // Used directly, without a manager, so any reopening seen here is the interface's own work.
    QZDMXuDMXInterface widget{QStringLiteral(TESSALINE_FAKE_LIBUSB)};
    widget.start();
    ASSERT_TRUE(waitFor([&] { return widget.isConnected(); }));
    // Set only once connected, so the failure falls on a transfer and not on the first opening.
    fake.failTransfers(1);
    Levels levels{};
    ASSERT_TRUE(waitFor([&] {
        pass(widget, levels, 10);
        return fake.transfers() > 0;
    }));
    // One open from start() and one after the failed transfer.
    EXPECT_EQ(fake.opens(), 2);
    EXPECT_EQ(widget.sendErrors(), 1u);
    EXPECT_TRUE(log.text().contains(QLatin1String("uDMX error fake failure")));
}

TEST(USBWidgetManager, UDMXMissingLibraryOrDeviceIsReportedOnceAndADongleNotFoundIsNotSoughtAgain)
{
    USBLogCapture log;
    {
        auto settings = settingsFor(QString::fromLatin1(UDMXConnectionName));
        settings.libusbLibraryPath = QStringLiteral("/nonexistent/libusb-0.1.so.4");
        QZDMXUSBWidgetManager manager(settings);
        manager.start();
        Levels levels{};
        // Several creation rounds, each asked by a pass.
        for (int round = 0; round < 4; ++round) {
            // Each round passes until the attempt count has risen, so there are at least four
            // attempts in all, and still one message.
            const quint64 before = manager.creationAttempts();
            ASSERT_TRUE(waitFor([&] {
                pass(manager, levels, 1);
                return manager.creationAttempts() > before;
            }));
        }
        EXPECT_FALSE(manager.usbDMXEnabled());
        EXPECT_EQ(log.count(QStringLiteral("libusb-compat Not found.")), 1);
    }
    // No dongle of ours: the failed open is said once and not tried again,
    // however often output passes come.
    FakeLibusb other(true, "someone else", "uDMX");
    QZDMXuDMXInterface widget{QStringLiteral(TESSALINE_FAKE_LIBUSB)};
    widget.start();
    ASSERT_TRUE(waitFor([&] { return widget.openGivenUp(); }));
    Levels levels{};
    // Here the wait is meant to run out. Passes go on for three reopen intervals, long enough for
    // a timed retry to raise the failure count to 2 and end the wait early.
    EXPECT_FALSE(waitFor(
        [&] {
            pass(widget, levels, 1);
            return widget.openFailures() > 1;
        },
        int(3 * QZDMXUSBInterface::kReopenInterval.count())));
    EXPECT_EQ(widget.openFailures(), 1u);
    EXPECT_EQ(log.count(QStringLiteral("No uDMX device found")), 1);
    EXPECT_FALSE(widget.isConnected());
}

namespace {

// The stand-in D2XX library's controls.
struct FakeFtd2xx
{
    QZDMXDynamicLibrary library{QStringLiteral(TESSALINE_FAKE_FTD2XX)};
    // Works as FakeLibusb does: the library loaded here is the copy the widget drives, and the
    // reset has to come before the widget starts.
    explicit FakeFtd2xx(bool present = true)
    {
        EXPECT_TRUE(library.load()) << qPrintable(library.errorString());
        library.symbol<void (*)(int)>("fake_ft_reset")(present);
    }
    QByteArray sent() const
    {
        std::array<unsigned char, 8192> bytes{};
        const int n = library.symbol<int (*)(unsigned char *, int)>("fake_ft_sent")(bytes.data(), int(bytes.size()));
        // The library may report more bytes than the buffer holds; the cap keeps the copy inside
        // the array.
        return QByteArray(reinterpret_cast<const char *>(bytes.data()), std::min(n, int(bytes.size())));
    }
    // Queues bytes for the widget to read, as if they had come from the device.
    void push(const QByteArray &bytes) const
    {
        library.symbol<void (*)(const unsigned char *, int)>("fake_ft_push")(
            reinterpret_cast<const unsigned char *>(bytes.constData()), int(bytes.size()));
    }
    void failWrites(int count) const { library.symbol<void (*)(int)>("fake_ft_fail_writes")(count); }
    int opens() const { return library.symbol<int (*)()>("fake_ft_opens")(); }
    unsigned writeTimeout() const { return library.symbol<unsigned (*)()>("fake_ft_write_timeout")(); }
};

} // namespace

TEST(USBWidgetManager, D2XXWidgetSpeaksTheWidgetProtocolThroughTheLibrary)
{
    FakeFtd2xx fake;
    auto settings = settingsFor(QString::fromLatin1(D2XXConnectionName));
    settings.d2xxLibraryPath = QStringLiteral(TESSALINE_FAKE_FTD2XX);
    settings.monitorFast = true;
    QZDMXUSBWidgetManager manager(settings);
    // The input handler runs outside the test's thread, so received is touched only under this
    // lock.
    std::mutex lock;
    QByteArray received;
    manager.setInputHandler([&](const QZDMXUSBInterface::Input &in) {
        std::lock_guard guard(lock);
        received = QByteArray(reinterpret_cast<const char *>(in.slots.data()), qsizetype(in.slots.size()));
    });
    manager.setListening(true);
    manager.start();
    // The order of the two conditions matters: the interface is used only once a widget exists.
    ASSERT_TRUE(waitFor([&] { return manager.usbDMXEnabled() && manager.sharedQZDMXInterface()->isConnected(); }));
    EXPECT_EQ(manager.sharedQZDMXInterface()->connection(), QStringLiteral("D2XX Driver"));
    // In D2XX a timeout of 0 means no limit, so a write to a stuck device could block forever.
    EXPECT_GT(fake.writeTimeout(), 0u);

    // Receive on change is asked for, then output frames go out whole.
    const QByteArray receiveOnChange = bytes({0x7E, 8, 1, 0, 0, 0xE7});
    ASSERT_TRUE(waitFor([&] { return fake.sent().startsWith(receiveOnChange); }));
    Levels levels{};
    levels[0] = 0x7E; // the framing bytes as levels pass as data
    levels[1] = 0xE7;
    // The length 25 is the start code, the two levels and 22 zeros: a pass of two addresses is
    // padded to 24 slots. The receiver goes by the length, so 0x7E and 0xE7 among the levels need
    // no escaping.
    const QByteArray frame = bytes({0x7E, 6, 25, 0, 0, 0x7E, 0xE7}) + QByteArray(22, '\0') + bytes({0xE7});
    ASSERT_TRUE(waitFor([&] {
        pass(manager, levels, 2);
        return fake.sent().contains(frame);
    }));

    // Label 5 with five data bytes: status, start code and three slots. The handler must see only
    // the slots.
    fake.push(bytes({0x7E, 5, 5, 0, 0, 0, 10, 20, 30, 0xE7}));
    ASSERT_TRUE(waitFor([&] { std::lock_guard guard(lock); return !received.isEmpty(); }));
    {
        std::lock_guard guard(lock);
        EXPECT_EQ(received, bytes({10, 20, 30}));
    }

    // A failed write closes the device and opens it again.
    fake.failWrites(1);
    // The first open came with the start, so a count of 2 shows the reopening. Passes continue
    // because a write has to take place for the failure to occur.
    ASSERT_TRUE(waitFor([&] {
        pass(manager, levels, 2);
        return fake.opens() >= 2;
    }));
    // The handler refers to lock and received, which are declared after manager and so destroyed
    // before it; the manager is stopped while they still exist.
    manager.stop();
}
