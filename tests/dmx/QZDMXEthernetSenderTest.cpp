// The sender on its own: keep-alive timing, routing to nodes, failure
// reports and the socket it lends to control packets, all on in-memory
// sockets and a test clock, its rounds run by the test.
#include "DMXInputTestPackets.h"
#include "DMXPagesTest.h"
#include "DMXTestSupport.h"


#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>

using namespace tessaline;
using namespace tessaline::test;

namespace {

constexpr quint8 kOut = QZArtPollReplyRecord::kPortOutputs;

QZDMXEthernetConfig outputConfig(int protocol, const QString &target)
{
    QZDMXEthernetConfig c;
    c.setOutprotocol(protocol);
    c.setSendToTarget(!target.isNull());
    c.setTargetAddress(target);
    return c;
}

using Sender = DMXPagesTest;

} // namespace

// After a pass the frame goes out again only when the output has been quiet:
// Art-Net every second; sACN three repeats 0.1 s apart, then every 0.8 s.
TEST_F(Sender, ResendsTheFrameWhenTheKeepAliveIsDue)
{
    struct Step
    {
        double advance;
        std::size_t sent;
    };
    struct Case
    {
        int protocol;
        std::vector<Step> steps;
    };
    const std::vector<Case> cases{
        {QZDMXEthernetConfig::kProtocolArtNet2, {{0.5, 0}, {0.45, 0}, {0.1, 1}, {0.9, 0}, {0.15, 1}}},
        {QZDMXEthernetConfig::kProtocolSACN, {{0.1, 1}, {0.1, 1}, {0.1, 1}, {0.1, 0}, {0.75, 1}, {0.75, 0}, {0.1, 1}}},
    };
    for (const Case &c : cases) {
        SenderRig rig(outputConfig(c.protocol, QStringLiteral("10.1.2.3")));
        rig.start(Frame::pattern(1));
        ASSERT_EQ(rig.take().size(), 1u) << c.protocol;
        double elapsed = 0;
        for (const Step &step : c.steps) {
            rig.clock->advance(step.advance);
            elapsed += step.advance;
            const auto round = rig.sender.sendRound();
            EXPECT_EQ(round.result, QZDMXEthernetSender::RoundResult::Sent);
            EXPECT_GT(round.next, rig.clock->now()) << c.protocol << " at " << elapsed;
            EXPECT_EQ(rig.take().size(), step.sent) << c.protocol << " at " << elapsed;
        }
    }
}

// Art-Net without a unicast target goes once to each node address with a
// port on the universe; a universe no node takes is not sent.
TEST_F(Sender, ArtNetWithoutTargetGoesToTheNodesOfEachUniverse)
{
    const quint32 nodeA = UdpSocket::ipv4(192, 0, 2, 10);
    const quint32 nodeB = UdpSocket::ipv4(192, 0, 2, 11);
    SenderRig rig(outputConfig(QZDMXEthernetConfig::kProtocolArtNet2, QString()));
    rig.nodes.addPollReply(pollReply(nodeA, {{kOut, 0, 0}, {kOut, 0, 1}}), nodeA, 0);
    rig.nodes.addPollReply(pollReply(nodeA, {{kOut, 0, 1}}, 2), nodeA, 0); // a second bind index
    rig.nodes.addPollReply(pollReply(nodeB, {{kOut, 0, 1}}), nodeB, 0);
    rig.start(Frame::pattern(3));

    std::vector<std::pair<int, quint32>> sent; // universe byte, address
    for (const auto &d : rig.take())
        sent.emplace_back(byteAt(d.data, 14), d.address);
    std::sort(sent.begin(), sent.end());
    const std::vector<std::pair<int, quint32>> expected{{0, nodeA}, {1, nodeA}, {1, nodeB}};
    EXPECT_EQ(sent, expected);
}

// A failing page is reported once; the report ends when a send of the page
// works again.
TEST_F(Sender, SendFailuresAreReportedOnceUntilTheyClear)
{
    SenderRig rig(outputConfig(QZDMXEthernetConfig::kProtocolArtNet2, QStringLiteral("10.1.2.3")));
    rig.start(Frame::pattern(2));
    rig.take();
    rig.wires.back()->setSendError(ENETUNREACH);
    rig.pass(Frame::pattern(2));
    EXPECT_EQ(rig.sender.sendingErrorFlags(), 0u) << "reported by the send thread's round, not the pass";
    rig.sender.sendRound();
    EXPECT_EQ(rig.sender.sendingErrorFlags(), 0b11u);

    rig.wires.back()->setSendError(0);
    rig.pass(Frame::pattern(1));
    EXPECT_EQ(rig.sender.sendingErrorFlags(), 0b10u) << "only the page that went out is clear";
}

// Control packets share the output socket while it is open; what reaches it
// is read without waiting; a round while not sending closes it.
TEST_F(Sender, LendsItsSocketWhileSending)
{
    QZDMXEthernetSender::Options options;
    options.destinationPort = 7000;
    SenderRig rig(outputConfig(QZDMXEthernetConfig::kProtocolArtNet2, QStringLiteral("10.1.2.3")), options);
    const std::vector<quint8> packet{1, 2, 3};
    EXPECT_FALSE(rig.sender.sendFromSocket(packet, UdpSocket::ipv4(10, 0, 0, 9)).has_value());

    rig.start(Frame::pattern(1));
    rig.take();
    EXPECT_EQ(rig.sender.sendFromSocket(packet, UdpSocket::ipv4(10, 0, 0, 9)), 0);
    EXPECT_EQ(rig.sender.sendFromSocket(packet, UdpSocket::ipv4(10, 0, 0, 9), 6454), 0);
    const auto sent = rig.take();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].port, 7000);
    EXPECT_EQ(sent[1].port, 6454);

    rig.wires.back()->inject("reply", UdpSocket::ipv4(10, 0, 0, 9), 6454);
    std::array<quint8, 16> buffer{};
    quint32 from = 0;
    quint16 port = 0;
    EXPECT_EQ(rig.sender.receive(buffer, &from, &port), 5);
    EXPECT_EQ(from, UdpSocket::ipv4(10, 0, 0, 9));
    EXPECT_EQ(rig.sender.receive(buffer, &from, &port), -1);

    rig.sender.stopSending();
    EXPECT_EQ(rig.sender.sendRound().result, QZDMXEthernetSender::RoundResult::Stopped);
    EXPECT_FALSE(rig.sender.hasSendSocket());
    EXPECT_FALSE(rig.sender.sendFromSocket(packet, UdpSocket::ipv4(10, 0, 0, 9)).has_value());
}
