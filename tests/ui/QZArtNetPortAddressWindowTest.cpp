#include "ui/Screenshot.h"
#include "app/AppTestSupport.h"
#include "app/setup/QZArtNetPortAddressController.h"
#include "dmx/DMXInputTestPackets.h"
#include "dmx/DMXTestSupport.h"
#include "dmx/OladTestSupport.h"
#include "dmx/QZDMXPagesConfig.h"
#include "platform/CTNotificationCenter.h"
#include "ui/prefs/QZPrefsWindow.h"
#include "ui/setup/QZArtNetPortAddressWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <array>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace tessaline::test {
namespace {

const quint32 kNode = UdpSocket::ipv4(10, 0, 0, 20);

// The switches of an Art-Net node as it applies an ArtAddress: a byte with
// bit 7 set takes its value, 0 goes back to the physical switch (here 0),
// anything else (0x7F) changes nothing.
struct NodeSwitches
{
    std::array<quint8, 10> value{0x12, 1, 2, 0, 0, 3, 4, 0, 0, 5}; // net, SwIn 0-3, SwOut 0-3, sub-net

    void apply(const QByteArray &packet)
    {
        static constexpr std::array<int, 10> kOffsets{12, 96, 97, 98, 99, 100, 101, 102, 103, 104};
        for (std::size_t i = 0; i < kOffsets.size(); ++i) {
            const auto byte = quint8(packet.at(kOffsets[i]));
            if (byte & 0x80)
                value[i] = byte & 0x7F;
            else if (byte == 0)
                value[i] = 0;
        }
    }
};

// A node with two inputs and two outputs answering the polls of an output
// whose sockets are in memory, and the window over it.
class ArtNetNodesWindowTest : public AppTest
{
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        QZDMXPagesConfig::initSharedDMXPagesConfigWithString(QString());
        QZDMXEthernetConfig config;
        config.setOutprotocol(QZDMXEthernetConfig::kProtocolArtNet2);
        output = std::make_unique<MemoryOutput>(config, true);
        output->start(Frame::pattern(1));
        output->take();
        const auto reply = pollReply(kNode, {{QZArtPollReplyRecord::kPortInputs, 1, 0},
                                             {QZArtPollReplyRecord::kPortInputs, 2, 0},
                                             {QZArtPollReplyRecord::kPortOutputs, 0, 3},
                                             {QZArtPollReplyRecord::kPortOutputs, 0, 4}});
        ASSERT_TRUE(output->out->artPollReplyList().addPollReply(reply, kNode, 1.0));
        QZDMXEthernetInterface *out = output->out.get();
        window = std::make_unique<QZArtNetPortAddressWindow>(std::make_unique<QZArtNetPortAddressController>(
            [out] { return std::shared_ptr<QZDMXEthernetInterface>(out, [](QZDMXEthernetInterface *) {}); }));
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void TearDown() override
    {
        window.reset();
        output.reset();
        AppTest::TearDown();
    }
    // The one ArtAddress sent since the last call.
    QByteArray sentArtAddress()
    {
        const auto sent = output->take();
        for (const auto &d : sent)
            if (d.data.size() == 107 && d.address == kNode)
                return d.data;
        return {};
    }
    void click(const QString &name) { QTest::mouseClick(window->findChild<QPushButton *>(name), Qt::LeftButton); }
    void type(const QString &name, const QString &text)
    {
        auto *f = window->findChild<QLineEdit *>(name);
        f->selectAll();
        QTest::keyClicks(f, text);
    }

    std::unique_ptr<MemoryOutput> output;
    std::unique_ptr<QZArtNetPortAddressWindow> window;
};

TEST_F(ArtNetNodesWindowTest, TheNodeIsListedWithItsPortsAndItsOutputTakesAPortAddress)
{
    QTreeWidget *tree = window->nodeTree();
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    QTreeWidgetItem *line = tree->topLevelItem(0);
    EXPECT_TRUE(line->text(0).contains(QStringLiteral("10.0.0.20")));
    // Below the node: its address and report, then its ports in two groups.
    const auto lines = [](const QTreeWidgetItem *item) {
        QStringList texts;
        for (int i = 0; i < item->childCount(); ++i)
            texts << item->child(i)->text(0);
        return texts;
    };
    ASSERT_EQ(lines(line), (QStringList{QStringLiteral("10.0.0.20  #0001 [0001] OK"), QStringLiteral("Input to Art-Net"),
                                        QStringLiteral("Output from Art-Net")}));
    EXPECT_EQ(lines(line->child(1)), (QStringList{QStringLiteral("-> 00-0-1"), QStringLiteral("-> 00-0-2")}));
    EXPECT_EQ(lines(line->child(2)), (QStringList{QStringLiteral("00-0-3"), QStringLiteral("00-0-4")}));
    tree->expandAll();
    saveScreenshot(*window, "nodes-outline.png");

    window->selectNodeAtRow(0);
    EXPECT_TRUE(window->tabs()->isEnabled());
    auto *ports = window->findChild<QComboBox *>(QStringLiteral("portIndexPopup"));
    ASSERT_EQ(ports->count(), 4);
    EXPECT_EQ(ports->itemText(0), QStringLiteral("Input 0"));
    EXPECT_EQ(ports->itemText(3), QStringLiteral("Output 1"));

    ports->setCurrentIndex(3);
    type(QStringLiteral("netSwField"), QStringLiteral("0"));
    type(QStringLiteral("subSwField"), QStringLiteral("1"));
    type(QStringLiteral("univSwField"), QStringLiteral("3"));
    click(QStringLiteral("setPortAddress"));
    const QByteArray address = sentArtAddress();
    ASSERT_EQ(address.size(), 107);
    // Output 1 is port index 5: its SwOut byte and the sub-net take the values.
    EXPECT_EQ(quint8(address[101]), 0x83);
    EXPECT_EQ(quint8(address[104]), 0x81);
    EXPECT_EQ(quint8(address[100]) & 0x80, 0) << "output 0 is left alone";
    // Applied as a node does: only net, sub-net and output 1 change.
    NodeSwitches node;
    node.apply(address);
    EXPECT_EQ(node.value, (std::array<quint8, 10>{0, 1, 2, 0, 0, 3, 3, 0, 0, 1}));
}

// Opened while no node answers (network DMX off), nothing can be sent to a
// node, and nothing looks as if it could.
TEST_F(ArtNetNodesWindowTest, WithNoNodeChosenNothingLooksAsIfItCouldAct)
{
    QZArtNetPortAddressWindow none(std::make_unique<QZArtNetPortAddressController>(
        [] { return std::shared_ptr<QZDMXEthernetInterface>(); }));
    none.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&none));
    ASSERT_EQ(none.nodeTree()->topLevelItemCount(), 0);
    for (const char *name : {"setPortAddress", "setUnicast", "clearOutputPort"})
        EXPECT_FALSE(none.findChild<QPushButton *>(QLatin1String(name))->isEnabled()) << name;
}

TEST_F(ArtNetNodesWindowTest, CommandsGoToTheChosenNode)
{
    window->selectNodeAtRow(0);
    window->tabs()->setCurrentIndex(QZArtNetPortAddressWindow::Command);
    window->findChild<QComboBox *>(QStringLiteral("outputPortPopup"))->setCurrentIndex(1);
    click(QStringLiteral("clearOutputPort"));
    EXPECT_EQ(quint8(sentArtAddress().leftJustified(107, 0).at(106)), 0x91);
    click(QStringLiteral("sendCancelMerge"));
    EXPECT_EQ(quint8(sentArtAddress().leftJustified(107, 0).at(106)), 0x01);

    window->tabs()->setCurrentIndex(QZArtNetPortAddressWindow::NodeName);
    type(QStringLiteral("shortNameField"), QStringLiteral("SL"));
    click(QStringLiteral("setNodeName"));
    const QByteArray rename = sentArtAddress();
    EXPECT_EQ(rename.mid(14, 3), QByteArray("SL\0", 3));
    // Renaming a node leaves its port addresses as they were.
    ASSERT_EQ(rename.size(), 107);
    NodeSwitches node;
    const NodeSwitches before = node;
    node.apply(rename);
    EXPECT_EQ(node.value, before.value);

    prefs().setBoolForKey(true, QStringLiteral("autoset_unicast_address"));
    click(QStringLiteral("setUnicast"));
    EXPECT_EQ(prefs().stringForKey(QStringLiteral("artnet_unicast_address")), QStringLiteral("10.0.0.20"));
    EXPECT_TRUE(prefs().boolForKey(QStringLiteral("artnet_unicast")));
    EXPECT_FALSE(prefs().boolForKey(QStringLiteral("autoset_unicast_address"))) << "not the broadcast address";
}

// The Preferences window open on DMX Out follows "Send DMX Only to This
// Node": it shows the node's address, moving through its fields writes no old
// address back, and a field being typed in keeps what the operator typed.
TEST_F(ArtNetNodesWindowTest, OpenPreferencesFollowTheNodeChosenHere)
{
    prefs().setObjectForKey(QStringLiteral("127.0.0.1"), QStringLiteral("artnet_unicast_address"));
    prefs().setBoolForKey(false, QStringLiteral("artnet_unicast"));
    QZPrefsWindow preferences;
    preferences.show();
    preferences.selectPage(6);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&preferences));
    auto *address = qobject_cast<QLineEdit *>(preferences.controlForKey(QStringLiteral("artnet_unicast_address")));
    auto *toOne = qobject_cast<QCheckBox *>(preferences.controlForKey(QStringLiteral("artnet_unicast")));
    ASSERT_TRUE(address && toOne);
    ASSERT_EQ(address->text(), QStringLiteral("127.0.0.1"));
    ASSERT_FALSE(toOne->isChecked());

    window->selectNodeAtRow(0);
    click(QStringLiteral("setUnicast"));
    EXPECT_TRUE(waitFor([&] { return address->text() == QLatin1String("10.0.0.20") && toOne->isChecked(); }))
        << address->text().toStdString();

    // Return in the address field, as an edit of the page that passes through it.
    preferences.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&preferences));
    address->setFocus();
    QTest::keyClick(address, Qt::Key_Return);
    EXPECT_EQ(prefs().stringForKey(QStringLiteral("artnet_unicast_address")), QStringLiteral("10.0.0.20"));

    address->setFocus();
    address->selectAll();
    QTest::keyClicks(address, QStringLiteral("10.0.0.3"));
    prefs().setBoolForKey(false, QStringLiteral("artnet_unicast"));
    prefs().setObjectForKey(QStringLiteral("10.0.0.99"), QStringLiteral("artnet_unicast_address"));
    EXPECT_TRUE(waitFor([&] { return !toOne->isChecked(); }));
    EXPECT_EQ(address->text(), QStringLiteral("10.0.0.3")) << "the typing is the operator's";
}

// Coming to the RDM page with a device behind output 0 reads it back: the
// four GETs half a second apart, the controls off and "reading" shown until
// 1.5 s after the last. Pending requests die with the window.
TEST_F(ArtNetNodesWindowTest, ADeviceIsReadBackOneRequestAtATime)
{
    using std::chrono::milliseconds;
    std::deque<std::pair<milliseconds, std::function<void()>>> tasks;
    window->controller().setSchedule(
        [&tasks](milliseconds delay, std::function<void()> task) { tasks.emplace_back(delay, std::move(task)); });
    const RDMMessages::UID uid{0x71, 0x7A, 0x01, 0x02, 0x03, 0x04};
    ASSERT_TRUE(output->out->artPollReplyList().addTODDataSender(todData({uid}, 3), kNode));
    window->selectNodeAtRow(0);
    window->reloadTable();
    output->take();
    // The PIDs of the ArtRdm packets sent to the node since the last call.
    const auto sentPids = [this] {
        std::vector<int> pids;
        for (const auto &d : output->take())
            if (d.address == kNode && d.data.size() > 46 && quint8(d.data[9]) == 0x83)
                pids.push_back(quint8(d.data[44]) << 8 | quint8(d.data[45]));
        return pids;
    };
    const auto runNext = [&tasks](milliseconds expected) {
        ASSERT_FALSE(tasks.empty());
        auto [delay, task] = std::move(tasks.front());
        tasks.pop_front();
        EXPECT_EQ(delay, expected);
        task();
    };
    auto *devices = window->findChild<QComboBox *>(QStringLiteral("rdmDevicePortPopup"));
    auto *reading = window->findChild<QLabel *>(QStringLiteral("rdmRefreshingLabel"));
    auto *setAddress = window->findChild<QPushButton *>(QStringLiteral("rdmSetStartAddressButton"));

    window->tabs()->setCurrentIndex(QZArtNetPortAddressWindow::RDM);
    ASSERT_EQ(devices->count(), 1);
    EXPECT_TRUE(reading->isVisible());
    EXPECT_FALSE(setAddress->isEnabled());
    EXPECT_FALSE(devices->isEnabled());
    EXPECT_TRUE(sentPids().empty()) << "the first request waits half a second";
    for (const int pid : {RDMMessages::kPidDMXStartAddress, RDMMessages::kPidDeviceLabel,
                          RDMMessages::kPidManufacturerLabel, RDMMessages::kPidDeviceModelDescription}) {
        runNext(milliseconds(500));
        EXPECT_EQ(sentPids(), std::vector<int>{pid});
        EXPECT_TRUE(reading->isVisible());
    }
    runNext(milliseconds(1500));
    EXPECT_TRUE(tasks.empty());
    EXPECT_FALSE(reading->isVisible());
    EXPECT_TRUE(setAddress->isEnabled());
    EXPECT_TRUE(devices->isEnabled());

    // Two read-backs overlap: the controls come back when the second ends.
    window->controller().sendRDMGetRequests(0, 0);
    runNext(milliseconds(500));
    window->controller().sendRDMGetRequests(0, 0);
    // The tasks run in time order: the first read-back's tail comes first.
    while (tasks.front().first != milliseconds(1500))
        runNext(milliseconds(500));
    runNext(milliseconds(1500));
    EXPECT_TRUE(reading->isVisible()) << "the second is still reading";
    while (!tasks.empty())
        runNext(tasks.front().first);
    EXPECT_FALSE(reading->isVisible());
    EXPECT_EQ(sentPids().size(), 8u);

    // A start address set starts another read-back; closing the window drops it.
    window->findChild<QLineEdit *>(QStringLiteral("rdmDeviceStartAddressField"))->setText(QStringLiteral("10"));
    click(QStringLiteral("rdmSetStartAddressButton"));
    EXPECT_EQ(sentPids(), std::vector<int>{RDMMessages::kPidDMXStartAddress}) << "the SET goes at once";
    window.reset();
    while (!tasks.empty())
        runNext(milliseconds(500));
    EXPECT_TRUE(sentPids().empty());
}

// A table of devices that arrives while the RDM page shows reads the shown
// device back; on another page it only refreshes the list.
TEST_F(ArtNetNodesWindowTest, ANewDeviceTableReadsTheShownDeviceBack)
{
    using std::chrono::milliseconds;
    std::deque<std::pair<milliseconds, std::function<void()>>> tasks;
    window->controller().setSchedule(
        [&tasks](milliseconds delay, std::function<void()> task) { tasks.emplace_back(delay, std::move(task)); });
    auto *devices = window->findChild<QComboBox *>(QStringLiteral("rdmDevicePortPopup"));
    auto *reading = window->findChild<QLabel *>(QStringLiteral("rdmRefreshingLabel"));
    window->selectNodeAtRow(0);
    window->tabs()->setCurrentIndex(QZArtNetPortAddressWindow::RDM);
    EXPECT_EQ(devices->count(), 0);
    EXPECT_TRUE(tasks.empty()) << "no device to read";

    const RDMMessages::UID uid{0x71, 0x7A, 0x01, 0x02, 0x03, 0x04};
    ASSERT_TRUE(output->out->artPollReplyList().addTODDataSender(todData({uid}, 3), kNode));
    ASSERT_TRUE(waitFor([&] { return !tasks.empty(); }));
    EXPECT_EQ(devices->count(), 1);
    EXPECT_TRUE(reading->isVisible());
    output->take();
    int gets = 0;
    while (!tasks.empty()) {
        auto task = std::move(tasks.front().second);
        tasks.pop_front();
        task();
    }
    for (const auto &d : output->take())
        gets += d.address == kNode && d.data.size() > 46 && quint8(d.data[9]) == 0x83;
    EXPECT_EQ(gets, 4) << "start address, label, manufacturer, model";
    EXPECT_FALSE(reading->isVisible());
    // With TESSALINE_SCREENSHOT_DIR set the window is saved for the README.
    if (const QString dir = qEnvironmentVariable("TESSALINE_SCREENSHOT_DIR"); !dir.isEmpty()) {
        EXPECT_TRUE(window->grab().save(dir + QStringLiteral("/artnet-nodes.png")));
    }

    window->tabs()->setCurrentIndex(QZArtNetPortAddressWindow::Command);
    const RDMMessages::UID second{0x71, 0x7A, 0x01, 0x02, 0x03, 0x05};
    ASSERT_TRUE(output->out->artPollReplyList().addTODDataSender(todData({uid, second}, 3), kNode));
    drainEvents();
    EXPECT_TRUE(tasks.empty());
    EXPECT_EQ(devices->count(), 2);
}

// A node that sends the same table of devices again and again has the shown
// device read once, and a start address being typed stays; a node that
// stops answering leaves the open window.
TEST_F(ArtNetNodesWindowTest, AResentDeviceTableReadsNothingAgainAndAnExpiredNodeLeaves)
{
    using std::chrono::milliseconds;
    std::deque<std::function<void()>> tasks;
    window->controller().setSchedule(
        [&tasks](milliseconds, std::function<void()> task) { tasks.push_back(std::move(task)); });
    const auto runAll = [&tasks] {
        while (!tasks.empty()) {
            auto task = std::move(tasks.front());
            tasks.pop_front();
            task();
        }
    };
    window->selectNodeAtRow(0);
    window->tabs()->setCurrentIndex(QZArtNetPortAddressWindow::RDM);
    const RDMMessages::UID uid{0x71, 0x7A, 0x01, 0x02, 0x03, 0x04};
    ASSERT_TRUE(output->out->artPollReplyList().addTODDataSender(todData({uid}, 3), kNode));
    ASSERT_TRUE(waitFor([&] { return !tasks.empty(); }));
    runAll();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    auto *start = window->findChild<QLineEdit *>(QStringLiteral("rdmDeviceStartAddressField"));
    start->setFocus();
    type(QStringLiteral("rdmDeviceStartAddressField"), QStringLiteral("42"));
    for (int resent = 0; resent < 3; ++resent) {
        ASSERT_TRUE(output->out->artPollReplyList().addTODDataSender(todData({uid}, 3), kNode));
        drainEvents();
    }
    EXPECT_TRUE(tasks.empty()) << "the same table reads nothing again";
    EXPECT_EQ(start->text(), QStringLiteral("42"));

    // Two clean-ups past the expiry: the node is gone from the list and the window.
    const double late = 1.0 + QZArtPollReplyRecord::kExpiry + 1;
    output->out->artPollReplyList().cleanupExpiredReplies(late);
    output->out->artPollReplyList().cleanupExpiredReplies(late + 1);
    ASSERT_TRUE(output->out->artPollReplyList().replyList()->empty());
    EXPECT_TRUE(waitFor([&] { return window->nodeTree()->topLevelItemCount() == 0; }));
}

// olad, a real Art-Net node in a network namespace of a test thread, answers
// the polls of an Art-Net output made there, and the window lists it with
// its four ports. Skipped with its reason where namespaces or OLA are missing.
TEST(ArtNetNodesWithOlad, OladsNodeIsListedWithItsPorts)
{
    for (const char *tool : {"olad", "ola_dev_info", "setpriv", "ip"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            GTEST_SKIP() << tool << " is not installed (scripts/setup installs it)";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // olad runs as nobody and writes its settings there.
    QFile::setPermissions(dir.path(), QFileDevice::Permissions(0x7777));
    ASSERT_TRUE(writeOlaConfigs(dir.path()));
    QZDMXPagesConfig::initSharedDMXPagesConfigWithString(QString());

    std::mutex lock;
    std::condition_variable changed;
    bool ready = false, done = false;
    std::string skipReason, failure;
    std::shared_ptr<QZDMXEthernetInterface> artnet;
    // The namespace, olad and the interface's sockets belong to this thread;
    // the window reads the node list from the main thread.
    std::thread inNamespace([&] {
        Olad olad;
        QByteArray devices;
        std::string why = startOladInNamespace(olad, dir.path(), QString(), devices);
        std::shared_ptr<QZDMXEthernetInterface> made;
        if (why.empty() && !oladDevicesUp(devices))
            failure = "olad's devices did not come up:\n" + devices.toStdString();
        else if (why.empty()) {
            QZDMXEthernetConfig config = namespaceConfig(QZDMXEthernetConfig::kProtocolArtNet2);
            config.setSendToTarget(false);
            QZDMXEthernetInterface::Options options;
            options.keepAliveInterval = 200ms;
            // Polls from 10.250.0.2: olad ignores those from its own address.
            options.bindAddress = QStringLiteral("10.250.0.2");
            made = std::make_shared<QZDMXEthernetInterface>(
                config, options, [](const QString &, const QString &) { return QStringLiteral("10.250.0.255"); });
            writePass(*made, Frame::pattern(12, 3));
        }
        std::unique_lock guard(lock);
        skipReason = why;
        artnet = made;
        ready = true;
        changed.notify_all();
        changed.wait(guard, [&] { return done; });
        if (made)
            made->close();
    });
    const auto finish = [&] {
        {
            const std::lock_guard guard(lock);
            done = true;
            changed.notify_all();
        }
        inNamespace.join();
        QZDMXPagesConfig::releaseSharedDMXPagesConfig();
    };
    {
        std::unique_lock guard(lock);
        changed.wait(guard, [&] { return ready; });
    }
    if (!skipReason.empty() || !failure.empty()) {
        finish();
        if (!failure.empty())
            FAIL() << failure;
        GTEST_SKIP() << skipReason;
    }

    {
        QZArtNetPortAddressWindow window(std::make_unique<QZArtNetPortAddressController>([artnet] { return artnet; }));
        window.show();
        QTreeWidgetItem *olads = nullptr;
        EXPECT_TRUE(waitFor(
            [&] {
                window.reloadTable();
                olads = nullptr;
                for (int i = 0; i < window.nodeTree()->topLevelItemCount(); ++i)
                    if (window.nodeTree()->topLevelItem(i)->text(0).contains(QLatin1String("10.250.0.1")))
                        olads = window.nodeTree()->topLevelItem(i);
                return olads != nullptr;
            }))
            << "olad's node did not appear in the window";
        if (olads) {
            int ports = 0;
            for (int group = 1; group < olads->childCount(); ++group)
                ports += olads->child(group)->childCount();
            EXPECT_EQ(ports, 4) << "its four ports";
        }
    }
    finish();
}

// Real sockets on 127.0.0.1: Art-Net output routed to the nodes that answered,
// one of them listening on 127.0.0.1. Disabling the node in the window stops
// its DMX (it stays listed, marked); enabling it sends again.
class ArtNetNodeSendingTest : public AppTest
{
protected:
    // Art-Net output polling over 127.0.0.1 and listening for replies, its
    // DMX going to the node's socket; nullptr when its port never opened.
    std::shared_ptr<QZDMXEthernetInterface> pollingOutput(UdpSocket &node)
    {
        QZDMXPagesConfig::initSharedDMXPagesConfigWithString(QString());
        if (openLoopbackReceiver(node) != 0)
            return nullptr;
        QZDMXEthernetConfig config;
        config.setOutprotocol(QZDMXEthernetConfig::kProtocolArtNet2);
        const auto out = std::make_shared<QZDMXEthernetInterface>(config, loopbackOutputOptions(node.localPort(), true),
                                                                  loopbackBroadcast);
        writePass(*out, Frame::pattern(1));
        if (!waitUntil([&] { return out->controlPort() != 0; })) {
            out->close();
            return nullptr;
        }
        return out;
    }
    void TearDown() override
    {
        QZDMXPagesConfig::releaseSharedDMXPagesConfig();
        AppTest::TearDown();
    }
};

TEST_F(ArtNetNodeSendingTest, DisablingTheNodeStopsItsDMXAndEnablingSendsAgain)
{
    QZDMXPagesConfig::initSharedDMXPagesConfigWithString(QString());
    Receiver node;
    QZDMXEthernetConfig config;
    config.setOutprotocol(QZDMXEthernetConfig::kProtocolArtNet2);
    config.setSendToTarget(false);
    const std::shared_ptr<QZDMXEthernetInterface> out = loopbackOutput(config, node.port());
    const quint32 loopback = UdpSocket::ipv4(127, 0, 0, 1);
    ASSERT_TRUE(out->artPollReplyList().addPollReply(
        pollReply(loopback, {{QZArtPollReplyRecord::kPortOutputs, 0, 0}}), loopback, 1.0));
    QZArtNetPortAddressWindow window(std::make_unique<QZArtNetPortAddressController>([out] { return out; }));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto *toggle = window.findChild<QPushButton *>(QStringLiteral("toggleDisableSelectedNode"));

    // The ArtDmx packets that reach the node in one output pass.
    const auto artDmxOfAPass = [&] {
        const quint64 before = out->sendCount();
        writePass(*out, Frame::pattern(1, 5));
        EXPECT_TRUE(waitUntil([&] { return out->sendCount() > before; }));
        int count = 0;
        for (QByteArray p = node.queued(); !p.isEmpty(); p = node.queued())
            count += p.size() == 18 + 512 && byteAt(p, 8) == 0x00 && byteAt(p, 9) == 0x50;
        return count;
    };
    ASSERT_TRUE(waitUntil([&] { return artDmxOfAPass() == 1; })) << "sent to the node";

    window.selectNodeAtRow(0);
    ASSERT_TRUE(toggle->isEnabled());
    EXPECT_EQ(toggle->text(), QStringLiteral("Disable Sending to this Node"));
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_EQ(artDmxOfAPass(), 0);
    EXPECT_EQ(artDmxOfAPass(), 0);
    ASSERT_EQ(window.nodeTree()->topLevelItemCount(), 1) << "still listed";
    const QString mark = QString(QChar(QZArtNetPortAddressWindow::kDisabledMark)) + u' ';
    EXPECT_TRUE(window.nodeTree()->topLevelItem(0)->text(0).startsWith(mark));
    EXPECT_TRUE(QFontMetrics(window.nodeTree()->font()).inFontUcs4(QZArtNetPortAddressWindow::kDisabledMark))
        << "the mark is drawn, not a box";
    saveScreenshot(window, "nodes-disabled.png");
    EXPECT_EQ(toggle->text(), QStringLiteral("Enable Sending to this Node"));

    // A new reply from the node keeps it disabled.
    ASSERT_TRUE(out->artPollReplyList().addPollReply(
        pollReply(loopback, {{QZArtPollReplyRecord::kPortOutputs, 0, 0}}), loopback, 2.0));
    EXPECT_EQ(artDmxOfAPass(), 0);

    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_EQ(artDmxOfAPass(), 1);
    EXPECT_FALSE(window.nodeTree()->topLevelItem(0)->text(0).startsWith(mark));
    EXPECT_EQ(toggle->text(), QStringLiteral("Disable Sending to this Node"));
    out->close();
}

// A node on 127.0.0.1 with real sockets answers every half second while the
// operator types into the window: the typed texts and the chosen port stay,
// and Set programs the output chosen, not Input 0.
TEST_F(ArtNetNodeSendingTest, RepliesWhileTheOperatorTypesKeepTheFieldsAndTheChosenPort)
{
    using namespace std::chrono_literals;
    UdpSocket node;
    const auto out = pollingOutput(node);
    ASSERT_TRUE(out);

    // The node's replies, every half second until the test ends.
    std::mutex lock;
    std::condition_variable stop;
    bool stopping = false;
    std::atomic<int> replies{0};
    std::thread replier([&] {
        UdpSocket peer;
        peer.open();
        peer.bind(UdpSocket::ipv4(127, 0, 0, 1), 0);
        const auto reply = pollReply(0, {{QZArtPollReplyRecord::kPortInputs, 1, 0},
                                         {QZArtPollReplyRecord::kPortOutputs, 0, 3},
                                         {QZArtPollReplyRecord::kPortOutputs, 0, 4}});
        std::unique_lock guard(lock);
        while (!stopping) {
            peer.sendTo(reply.data(), reply.size(), UdpSocket::ipv4(127, 0, 0, 1), out->controlPort());
            ++replies;
            stop.wait_for(guard, 500ms, [&] { return stopping; });
        }
    });
    const auto finish = [&] {
        {
            const std::lock_guard guard(lock);
            stopping = true;
        }
        stop.notify_all();
        replier.join();
        out->close();
    };

    QZArtNetPortAddressWindow window(std::make_unique<QZArtNetPortAddressController>([out] { return out; }));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    int updates = 0;
    CTNotificationCenter::defaultCenter().addObserver(&updates, QLatin1String(ArtPollUpdatedNotification), nullptr,
                                                      [&updates](const CTNotification &) { ++updates; });
    const bool listed = waitFor([&] { return window.nodeTree()->topLevelItemCount() == 1; });
    EXPECT_TRUE(listed) << "the node's replies did not reach the window";
    if (listed) {
        window.selectNodeAtRow(0);
        auto *ports = window.findChild<QComboBox *>(QStringLiteral("portIndexPopup"));
        ASSERT_EQ(ports->count(), 3);
        ports->setCurrentIndex(2);
        const auto type = [&window](const char *name, const char *text) {
            auto *f = window.findChild<QLineEdit *>(QLatin1String(name));
            f->setFocus();
            f->selectAll();
            QTest::keyClicks(f, QLatin1String(text));
        };
        type("netSwField", "0");
        type("subSwField", "1");
        type("univSwField", "2");
        // Two more replies arrive while the texts sit in the fields.
        int seen = updates;
        EXPECT_TRUE(waitFor([&] { return updates >= seen + 2; }));
        EXPECT_EQ(window.findChild<QLineEdit *>(QStringLiteral("subSwField"))->text(), QStringLiteral("1"));
        EXPECT_EQ(window.findChild<QLineEdit *>(QStringLiteral("univSwField"))->text(), QStringLiteral("2"));
        EXPECT_EQ(ports->currentIndex(), 2);
        ASSERT_TRUE(window.nodeTree()->currentItem());
        EXPECT_EQ(window.nodeTree()->currentItem(), window.nodeTree()->topLevelItem(0)) << "the node stays chosen";
        // Set sends the ArtAddress for Output 1 (port index 5): its SwOut.
        QTest::mouseClick(window.findChild<QPushButton *>(QStringLiteral("setPortAddress")), Qt::LeftButton);
        QByteArray address;
        std::array<char, 1500> buffer{};
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (address.isEmpty() && std::chrono::steady_clock::now() < deadline) {
            const qint64 n = node.receive(buffer.data(), buffer.size(), 100ms);
            if (n == 107 && quint8(buffer[9]) == 0x60)
                address = QByteArray(buffer.data(), int(n));
        }
        ASSERT_EQ(address.size(), 107);
        EXPECT_EQ(quint8(address[101]), 0x82) << "Output 1's universe";
        EXPECT_EQ(quint8(address[96]) & 0x80, 0) << "Input 0 is left alone";
        EXPECT_EQ(quint8(address[104]), 0x81);

        window.tabs()->setCurrentIndex(QZArtNetPortAddressWindow::NodeName);
        type("shortNameField", "Booth");
        seen = updates;
        EXPECT_TRUE(waitFor([&] { return updates >= seen + 2; }));
        EXPECT_EQ(window.findChild<QLineEdit *>(QStringLiteral("shortNameField"))->text(), QStringLiteral("Booth"));
    }
    CTNotificationCenter::defaultCenter().removeObserver(&updates);
    finish();
}

TEST(ArtNetNodesRDM, StartAddressesAreCutToTenBitsAndSentOnlyInsideAUniverse)
{
    EXPECT_EQ(QZArtNetPortAddressController::startAddressFromText(QStringLiteral("1025")), 1);
    EXPECT_EQ(QZArtNetPortAddressController::startAddressFromText(QStringLiteral("512")), 512);
    EXPECT_FALSE(QZArtNetPortAddressController::startAddressFromText(QStringLiteral("0")));
    EXPECT_FALSE(QZArtNetPortAddressController::startAddressFromText(QStringLiteral("600")));
    EXPECT_FALSE(QZArtNetPortAddressController::startAddressFromText(QStringLiteral("twelve")));
}


// Art-Net to one node, chosen in the window with "Send DMX Only to This
// Node": the Art-Net port stays held, so the node's later replies are still
// heard; DMX going only to a receiver on this computer leaves the port free
// for it, and the window says replies cannot be heard. All on 127.0.0.1, with
// ports the system chooses: the test names which loopback addresses count
// as this computer (127.0.0.3) and which as another (127.0.0.1).
TEST_F(ArtNetNodeSendingTest, SendingToOneNodeKeepsHearingItsRepliesAndSaysWhenItCannot)
{
    QZDMXPagesConfig::initSharedDMXPagesConfigWithString(QString());
    Receiver node;
    const quint32 loopback = UdpSocket::ipv4(127, 0, 0, 1);
    const quint32 here = UdpSocket::ipv4(127, 0, 0, 3);
    QZDMXEthernetConfig config;
    config.setOutprotocol(QZDMXEthernetConfig::kProtocolArtNet2);
    auto options = loopbackOutputOptions(node.port(), true);
    options.isThisComputer = [here](quint32 address) { return address == here; };
    const auto out = std::make_shared<QZDMXEthernetInterface>(config, std::move(options), loopbackBroadcast);
    ASSERT_TRUE(out->artPollReplyList().addPollReply(
        pollReply(loopback, {{QZArtPollReplyRecord::kPortOutputs, 0, 0}}), loopback, 1.0));
    QZArtNetPortAddressWindow window(std::make_unique<QZArtNetPortAddressController>([out] { return out; }));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    writePass(*out, Frame::pattern(1));
    ASSERT_TRUE(waitUntil([&] { return out->isListeningForControl(); })) << "polled nodes: the port is held";

    // The operator makes the node the only target; the preferences reach the output.
    window.selectNodeAtRow(0);
    QTest::mouseClick(window.findChild<QPushButton *>(QStringLiteral("setUnicast")), Qt::LeftButton);
    ASSERT_TRUE(prefs().boolForKey(QStringLiteral("artnet_unicast")));
    config.setSendToTarget(true);
    config.setTargetAddress(prefs().stringForKey(QStringLiteral("artnet_unicast_address")));
    ASSERT_EQ(config.targetAddress(), QStringLiteral("127.0.0.1"));
    out->setConfig(config);
    writePass(*out, Frame::pattern(1));
    ASSERT_TRUE(waitUntil([&] { return node.drain() > 0; })) << "DMX reaches the node";
    // A round of the output looks at the port again: it stays held.
    const double polled = out->lastPollTime();
    ASSERT_TRUE(waitUntil([&] { return out->lastPollTime() > polled; }));
    ASSERT_TRUE(out->isListeningForControl()) << "a target on another computer keeps the port";

    // The node answers with a second output: the window hears it.
    UdpSocket peer;
    ASSERT_EQ(openLoopbackReceiver(peer), 0);
    const auto reply = pollReply(0, {{QZArtPollReplyRecord::kPortOutputs, 0, 0}, {QZArtPollReplyRecord::kPortOutputs, 0, 1}});
    EXPECT_TRUE(waitUntil([&] {
        peer.sendTo(reply.data(), reply.size(), loopback, out->controlPort());
        QCoreApplication::processEvents();
        window.reloadTable();
        return window.nodeTree()->topLevelItemCount() == 1 && window.nodeTree()->topLevelItem(0)->childCount() == 2;
    })) << "the node's new reply reached the window";
    QCoreApplication::processEvents();
    window.refreshRepliesNote();
    EXPECT_TRUE(window.repliesNote()->isHidden());

    // DMX only to a receiver on this computer: the port is left to it.
    config.setTargetAddress(UdpSocket::ipv4String(here));
    out->setConfig(config);
    writePass(*out, Frame::pattern(1));
    EXPECT_TRUE(waitUntil([&] { return !out->isListeningForControl(); }));
    // The window says so by itself, within its once-a-second look.
    EXPECT_TRUE(waitUntil([&] {
        QCoreApplication::processEvents();
        return !window.repliesNote()->isHidden();
    })) << "the Nodes window says replies cannot be heard";
    EXPECT_TRUE(window.repliesNote()->text().startsWith(QStringLiteral("Replies from nodes cannot be heard")))
        << window.repliesNote()->text().toStdString();
    // Output stopped: the port is still left free, and the note stays
    // through the output's rounds and the window's looks.
    out->stopSending();
    EXPECT_TRUE(waitUntil([&] { return !out->hasSendSocket(); })) << "the output's stopped round";
    QTest::qWait(1500);
    EXPECT_FALSE(out->isListeningForControl());
    EXPECT_FALSE(window.repliesNote()->isHidden()) << "the note stays while the output is stopped";
    out->close();
}

// A node whose port addresses are set on its front panel answers a poll over
// 127.0.0.1: its port addresses cannot be programmed from here, but it can
// still be made the one node DMX goes to.
TEST_F(ArtNetNodeSendingTest, AFrontPanelNodeCanStillBeTheOnlyNodeSentTo)
{
    UdpSocket node;
    const auto out = pollingOutput(node);
    ASSERT_TRUE(out);
    QZArtNetPortAddressWindow window(std::make_unique<QZArtNetPortAddressController>([out] { return out; }));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    auto reply = pollReply(UdpSocket::ipv4(127, 0, 0, 1), {{QZArtPollReplyRecord::kPortOutputs, 0, 0}});
    reply[23] |= 0x10; // Status1: port addresses set on the front panel
    UdpSocket peer;
    ASSERT_EQ(openLoopbackReceiver(peer), 0);
    const bool listed = waitFor([&] {
        peer.sendTo(reply.data(), reply.size(), UdpSocket::ipv4(127, 0, 0, 1), out->controlPort());
        return window.nodeTree()->topLevelItemCount() == 1;
    });
    ASSERT_TRUE(listed) << "the node's reply did not reach the window";
    window.selectNodeAtRow(0);
    EXPECT_FALSE(window.findChild<QPushButton *>(QStringLiteral("setPortAddress"))->isEnabled())
        << "its addresses are the front panel's";
    auto *unicast = window.findChild<QPushButton *>(QStringLiteral("setUnicast"));
    window.tabs()->setCurrentIndex(QZArtNetPortAddressWindow::PortAddress);
    ASSERT_TRUE(unicast->isEnabled());
    QTest::mouseClick(unicast, Qt::LeftButton);
    EXPECT_TRUE(prefs().boolForKey(QStringLiteral("artnet_unicast")));
    EXPECT_EQ(prefs().stringForKey(QStringLiteral("artnet_unicast_address")), QStringLiteral("127.0.0.1"));
    out->close();
}
} // namespace
} // namespace tessaline::test
