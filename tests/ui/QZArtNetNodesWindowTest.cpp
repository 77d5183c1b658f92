/*
 * Drives the Art-Net nodes window through its real widgets and checks what comes out the other
 * end. The fixture hands a canned poll reply to an in-memory output, so the window has one node to
 * list and no network is needed. Each window test selects that node, types and clicks by object
 * name, then inspects the ArtAddress packet the output recorded or the preferences that were
 * written. The last test needs no window and checks only how start address text is parsed.
 */
#include "app/AppTestSupport.h"
#include "app/setup/QZArtNetPortAddressController.h"
#include "dmx/DMXInputTestPackets.h"
#include "dmx/DMXTestSupport.h"
#include "dmx/QZDMXPagesConfig.h"
#include "ui/setup/QZArtNetNodesWindow.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

namespace tessaline::test {
namespace {

const quint32 kNode = UdpSocket::ipv4(10, 0, 0, 20);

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
        // Discards what starting the output sent, so a test sees only packets caused by its own
        // clicks.
        output->take();
        // Inputs carry their address in the second value (1 and 2), outputs in the third (3 and
        // 4).
        const auto reply = pollReply(kNode, {{QZArtPollReplyRecord::kPortInputs, 1, 0},
                                             {QZArtPollReplyRecord::kPortInputs, 2, 0},
                                             {QZArtPollReplyRecord::kPortOutputs, 0, 3},
                                             {QZArtPollReplyRecord::kPortOutputs, 0, 4}});
        ASSERT_TRUE(output->out->artPollReplyList().addPollReply(reply, kNode, 1.0));
        QZDMXEthernetInterface *out = output->out.get();
        // The shared pointer has an empty deleter because the fixture's output keeps ownership;
        // the window must therefore be destroyed before it.
        window = std::make_unique<QZArtNetNodesWindow>(std::make_unique<QZArtNetPortAddressController>(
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
        // Taking empties the record, so packets that don't match are lost too. With no match the
        // result is an empty array, which callers must check or pad before indexing.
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
        // Selecting everything first makes the typed keys replace the old text instead of adding
        // to it.
        f->selectAll();
        QTest::keyClicks(f, text);
    }

    std::unique_ptr<MemoryOutput> output;
    std::unique_ptr<QZArtNetNodesWindow> window;
};

TEST_F(ArtNetNodesWindowTest, TheNodeIsListedWithItsPortsAndItsOutputTakesAPortAddress)
{
    QTreeWidget *tree = window->nodeTree();
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    EXPECT_TRUE(tree->topLevelItem(0)->text(0).contains(QStringLiteral("10.0.0.20")));
    EXPECT_EQ(tree->topLevelItem(0)->childCount(), 4);

    window->selectNodeAtRow(0);
    EXPECT_TRUE(window->tabs()->isEnabled());
    auto *ports = window->findChild<QComboBox *>(QStringLiteral("portIndexPopup"));
    ASSERT_EQ(ports->count(), 4);
    EXPECT_EQ(ports->itemText(0), QStringLiteral("Input 0"));
    EXPECT_EQ(ports->itemText(3), QStringLiteral("Output 1"));

    // Entry 3 is the second output, because the two inputs come first in the list.
    ports->setCurrentIndex(3);
    type(QStringLiteral("netSwField"), QStringLiteral("0"));
    type(QStringLiteral("subSwField"), QStringLiteral("1"));
    type(QStringLiteral("univSwField"), QStringLiteral("3"));
    click(QStringLiteral("setPortAddress"));
    const QByteArray address = sentArtAddress();
    ASSERT_EQ(address.size(), 107);
    // Output 1 is port index 5: its SwOut byte and the sub-net take the values.
    EXPECT_EQ(quint8(address[101]), 0x83);
    // Bit 7 tells the node to apply the byte, so sub-net 1 is sent as 0x80 | 1 = 0x81.
    EXPECT_EQ(quint8(address[104]), 0x81);
    EXPECT_EQ(quint8(address[100]) & 0x80, 0) << "output 0 is left alone";
}

TEST_F(ArtNetNodesWindowTest, CommandsGoToTheChosenNode)
{
    window->selectNodeAtRow(0);
    window->tabs()->setCurrentIndex(QZArtNetNodesWindow::Command);
    window->findChild<QComboBox *>(QStringLiteral("outputPortPopup"))->setCurrentIndex(1);
    click(QStringLiteral("clearOutputPort"));
    // Padding to 107 zero bytes turns a packet that was never sent into a failed comparison
    // instead of a read past the end. Output 1 gives 0x90 + 1 = 0x91.
    EXPECT_EQ(quint8(sentArtAddress().leftJustified(107, 0).at(106)), 0x91);
    click(QStringLiteral("sendCancelMerge"));
    EXPECT_EQ(quint8(sentArtAddress().leftJustified(107, 0).at(106)), 0x01);

    window->tabs()->setCurrentIndex(QZArtNetNodesWindow::NodeName);
    type(QStringLiteral("shortNameField"), QStringLiteral("SL"));
    click(QStringLiteral("setNodeName"));
    // The explicit length 3 keeps the closing zero byte in the comparison, so the name must also
    // end after "SL".
    EXPECT_EQ(sentArtAddress().mid(14, 3), QByteArray("SL\0", 3));

    click(QStringLiteral("setUnicast"));
    EXPECT_EQ(prefs().stringForKey(QStringLiteral("artnet_unicast_address")), QStringLiteral("10.0.0.20"));
    EXPECT_TRUE(prefs().boolForKey(QStringLiteral("artnet_unicast")));
}

TEST(ArtNetNodesRDM, StartAddressesAreCutToTenBitsAndSentOnlyInsideAUniverse)
{
    // 1025 is 1024 + 1, and ten bits keep only the 1. By contrast, 600 survives the cut but lies
    // above 512, so it is refused.
    EXPECT_EQ(QZArtNetPortAddressController::startAddressFromText(QStringLiteral("1025")), 1);
    EXPECT_EQ(QZArtNetPortAddressController::startAddressFromText(QStringLiteral("512")), 512);
    EXPECT_FALSE(QZArtNetPortAddressController::startAddressFromText(QStringLiteral("0")));
    EXPECT_FALSE(QZArtNetPortAddressController::startAddressFromText(QStringLiteral("600")));
    EXPECT_FALSE(QZArtNetPortAddressController::startAddressFromText(QStringLiteral("twelve")));
}

} // namespace
} // namespace tessaline::test
