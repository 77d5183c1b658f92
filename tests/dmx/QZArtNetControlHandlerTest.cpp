// The Art-Net control plane on its own, between a sender and receivers on
// in-memory sockets: what a received control packet does and what the send
// thread's round sends. Datagrams are handed to the handler as its
// receivers would; nothing waits on the network.
#include "DMXInputTestPackets.h"
#include "DMXPagesTest.h"
#include "DMXTestSupport.h"

#include "dmx/QZArtNetControlHandler.h"

#include <gtest/gtest.h>

using namespace tessaline;
using namespace tessaline::test;

namespace {

constexpr quint8 kOut = QZArtPollReplyRecord::kPortOutputs;
const quint32 kNode = UdpSocket::ipv4(192, 0, 2, 7);

// A sender bound to port 4000 and a handler whose input and control sockets
// are in memory too (the control socket's wires in controlWires).
class ControlRig
{
public:
    explicit ControlRig(const QZDMXEthernetConfig &config)
        : sender(config, senderOptions())
        , input([this] { return sender.settings.config(); }, receiverOptions(inputWires))
        , handler(sender.settings, sender.sender, sender.nodes, input, inputEnabled, sender.clock, true,
                  receiverOptions(controlWires))
    {
    }
    ~ControlRig() { handler.stopControlListening(); }

    static QZDMXEthernetSender::Options senderOptions()
    {
        QZDMXEthernetSender::Options options;
        options.bindPort = 4000;
        return options;
    }
    static QZDMXEthernetReceiver::Options receiverOptions(std::vector<std::shared_ptr<MemoryDatagramSocket::Wire>> &wires)
    {
        QZDMXEthernetReceiver::Options options;
        options.listenPort = 0;
        options.socketFactory = SenderRig::factory(wires);
        return options;
    }
    std::vector<MemoryDatagramSocket::Datagram> takeOpCode(quint16 opCode)
    {
        std::vector<MemoryDatagramSocket::Datagram> matching;
        for (auto &d : sender.take()) {
            if (DMXInputPackets::artNetOpCode(DMXInputPackets::Bytes(reinterpret_cast<const quint8 *>(d.data.constData()),
                                                                     std::size_t(d.data.size())))
                == opCode)
                matching.push_back(std::move(d));
        }
        return matching;
    }

    std::vector<std::shared_ptr<MemoryDatagramSocket::Wire>> inputWires;
    std::vector<std::shared_ptr<MemoryDatagramSocket::Wire>> controlWires;
    std::atomic<bool> inputEnabled{false};
    SenderRig sender;
    QZDMXEthernetReceiver input;
    QZArtNetControlHandler handler;
};

QZDMXEthernetConfig artNetConfig(bool unicast)
{
    QZDMXEthernetConfig c;
    c.setOutprotocol(QZDMXEthernetConfig::kProtocolArtNet2);
    c.setInprotocol(QZDMXEthernetConfig::kProtocolArtNet2);
    c.setSendToTarget(unicast);
    c.setTargetAddress(unicast ? QStringLiteral("10.1.2.3") : QString());
    return c;
}

using ControlHandler = DMXPagesTest;

} // namespace

// A poll from another controller is answered from the output socket (the
// only one open) with the universes we send; a poll from our own output
// socket is not.
TEST_F(ControlHandler, PollsAreAnsweredWithTheUniversesWeSend)
{
    ControlRig rig(artNetConfig(true));
    rig.sender.start(Frame::pattern(2));
    rig.sender.take();
    const auto poll = artNet(DMXInputPackets::kOpPoll, 14);
    const quint32 controller = UdpSocket::ipv4(127, 0, 0, 9);
    rig.handler.receivedControlPacket(DMXInputPackets::kOpPoll, poll, controller, 6454);
    auto replies = rig.takeOpCode(DMXInputPackets::kOpPollReply);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].address, controller);
    EXPECT_EQ(replies[0].port, 6454);
    const QByteArray &reply = replies[0].data;
    EXPECT_EQ(byteAt(reply, 173), 2) << "one port per universe sent";
    EXPECT_EQ(byteAt(reply, 186), 0);
    EXPECT_EQ(byteAt(reply, 187), 1);
    EXPECT_EQ(rig.handler.pollReplyCounter(), 1);
    EXPECT_DOUBLE_EQ(rig.handler.lastPollTime(), rig.sender.clock->now());

    rig.handler.receivedControlPacket(DMXInputPackets::kOpPoll, poll, UdpSocket::ipv4(127, 0, 0, 1), 4000);
    EXPECT_TRUE(rig.takeOpCode(DMXInputPackets::kOpPollReply).empty());
    EXPECT_EQ(rig.handler.pollReplyCounter(), 1);
}

// Node replies land in the node list at the address they came from; an
// ArtAddress takes the parts of our input port address whose bit 7 is set.
TEST_F(ControlHandler, NodeRepliesAndArtAddressChangeWhatTheyShould)
{
    ControlRig rig(artNetConfig(true));
    rig.handler.receivedControlPacket(DMXInputPackets::kOpPollReply, pollReply(UdpSocket::ipv4(10, 9, 9, 9), {{kOut, 0, 0}}),
                                      kNode, 6454);
    const auto nodes = rig.sender.nodes.replyList();
    ASSERT_EQ(nodes->size(), 1u);
    EXPECT_EQ(rig.sender.nodes.snapshot()->routesForUniverse(0, 0, 0).front().address, kNode)
        << "never the address the body names";

    struct Case
    {
        quint8 net, sub, universe;
        int expectNet, expectSub, expectUniverse;
    };
    for (const Case c : {Case{0x00, 0x00, 0x00, 0, 0, 0}, Case{0x00, 0x00, 0x83, 0, 0, 3}, Case{0x85, 0x02, 0x01, 5, 0, 3},
                         Case{0x00, 0x8F, 0x80, 5, 15, 0}}) {
        auto address = artNet(DMXInputPackets::kOpAddress, 107);
        address[12] = c.net;
        address[104] = c.sub;
        address[100] = c.universe;
        rig.handler.receivedControlPacket(DMXInputPackets::kOpAddress, address, kNode, 6454);
        const auto config = rig.sender.settings.config();
        EXPECT_EQ(config->artNetInNetSw(), c.expectNet) << int(c.net);
        EXPECT_EQ(config->artNetInSubSw(), c.expectSub) << int(c.sub);
        EXPECT_EQ(config->artNetInUniv(), c.expectUniverse) << int(c.universe);
    }
}

// Routing to polled nodes: the round takes the Art-Net port for their
// replies and polls every 3 s from the output socket; once output stops it
// frees the port.
TEST_F(ControlHandler, TheRoundPollsAndHoldsThePortWhileRoutingToNodes)
{
    ControlRig rig(artNetConfig(false));
    rig.sender.start(Frame::pattern(1));
    rig.handler.round();
    EXPECT_TRUE(rig.handler.isListeningForControl());
    ASSERT_EQ(rig.takeOpCode(DMXInputPackets::kOpPoll).size(), 1u);

    rig.sender.clock->advance(2.9);
    const double next = rig.handler.round();
    EXPECT_TRUE(rig.takeOpCode(DMXInputPackets::kOpPoll).empty());
    EXPECT_DOUBLE_EQ(next, rig.handler.lastPollTime() + QZArtNetControlHandler::kPollInterval);
    rig.sender.clock->advance(0.2);
    rig.handler.round();
    const auto polls = rig.takeOpCode(DMXInputPackets::kOpPoll);
    ASSERT_EQ(polls.size(), 1u);
    EXPECT_EQ(polls[0].address, UdpSocket::ipv4(192, 0, 2, 255));

    rig.sender.sender.stopSending();
    rig.handler.updateControlListening();
    EXPECT_FALSE(rig.handler.isListeningForControl());
}

// Node programming never goes to a broadcast address, and needs a socket.
TEST_F(ControlHandler, ArtAddressGoesOnlyToOneNode)
{
    ControlRig rig(artNetConfig(true));
    EXPECT_FALSE(rig.handler.sendArtAddressCommand(quint8(0x90), kNode)) << "no socket yet";
    rig.sender.start(Frame::pattern(1));
    rig.sender.take();
    EXPECT_FALSE(rig.handler.sendArtAddressCommand(quint8(0x90), UdpSocket::ipv4(192, 0, 2, 255)));
    EXPECT_TRUE(rig.takeOpCode(DMXInputPackets::kOpAddress).empty());
    EXPECT_TRUE(rig.handler.sendArtAddressCommand(quint8(0x90), kNode));
    const auto sent = rig.takeOpCode(DMXInputPackets::kOpAddress);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].address, kNode);
}
