// Art-Net nodes from their poll replies, their expiry, and ArtDmx going to
// the nodes whose ports carry a universe when no unicast target is set.
#include "DMXInputTestPackets.h"
#include "DMXTestSupport.h"

#include "dmx/QZArtPollReplyRecordList.h"
#include "dmx/QZDMXPagesConfig.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace tessaline;
using namespace tessaline::test;

namespace {

const quint32 kNodeA = UdpSocket::ipv4(10, 0, 0, 20);
const quint32 kNodeB = UdpSocket::ipv4(10, 0, 0, 21);
constexpr quint8 kOut = QZArtPollReplyRecord::kPortOutputs;
constexpr quint8 kIn = QZArtPollReplyRecord::kPortInputs;

} // namespace

TEST(QZArtPollReplyRecord, ReadsTheReplyWithinItsFields)
{
    auto reply = pollReply(0, {{kOut, 0, 3}}, 2);
    // A short name filling its 18 bytes without a terminator stops at the field's end.
    std::memset(reply.data() + 26, 'S', 18);
    const auto r = QZArtPollReplyRecord::artPollReplyRecordWithPollReply(reply, kNodeA, 5.0);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->netOrderIPV4Address(), kNodeA); // 0.0.0.0 in the reply: the sender
    EXPECT_EQ(r->nodeShortName(), QString(18, QLatin1Char('S')));
    EXPECT_EQ(r->nodeName(), "Stage left node");
    EXPECT_EQ(r->bindIndex(), 2);
    EXPECT_EQ(r->numberOfPorts(), 1);
    EXPECT_EQ(r->swOut(0), 3);
    EXPECT_EQ(r->timestamp(), 5.0);

    // More than four ports claimed: only the four the arrays hold.
    EXPECT_EQ(QZArtPollReplyRecord::artPollReplyRecordWithPollReply(pollReply(kNodeA, {}, 0, "x", 200), 0, 0)
                  ->numberOfPorts(),
              4);
    auto wrongPort = pollReply(kNodeA, {});
    wrongPort[15] = 0x1A;
    EXPECT_FALSE(QZArtPollReplyRecord::artPollReplyRecordWithPollReply(wrongPort, 0, 0));
    auto shortReply = pollReply(kNodeA, {});
    shortReply.resize(206);
    EXPECT_FALSE(QZArtPollReplyRecord::artPollReplyRecordWithPollReply(shortReply, 0, 0));
}

TEST(QZArtPollReplyRecordList, NodesByAddressAndBindIndex)
{
    QZArtPollReplyRecordList list;
    EXPECT_TRUE(list.addPollReply(pollReply(kNodeA, {}, 1), kNodeA, 0));
    EXPECT_TRUE(list.addPollReply(pollReply(kNodeA, {}, 2), kNodeA, 0));
    EXPECT_EQ(list.numberOfNodes(), 2);
    // A new report refreshes the node.
    EXPECT_TRUE(list.addPollReply(pollReply(kNodeA, {}, 1, "#0001 [0002] OK"), kNodeA, 1));
    ASSERT_EQ(list.numberOfNodes(), 2);
    EXPECT_EQ(list.replyList()->at(0).nodeReport(), "#0001 [0002] OK");
    EXPECT_EQ(list.replyList()->at(0).timestamp(), 1);
}

TEST(QZArtPollReplyRecordList, StaleNodesGoAtTheSecondCleanup)
{
    QZArtPollReplyRecordList list;
    list.addPollReply(pollReply(kNodeA, {}), kNodeA, 0);
    list.addPollReply(pollReply(kNodeB, {}), kNodeB, 0);
    list.cleanupExpiredReplies(15.0); // not yet stale
    list.cleanupExpiredReplies(15.5); // stale once: flagged
    EXPECT_EQ(list.numberOfNodes(), 2);
    list.addPollReply(pollReply(kNodeB, {}), kNodeB, 16.0); // B answers again
    list.cleanupExpiredReplies(18.5);
    ASSERT_EQ(list.numberOfNodes(), 1);
    EXPECT_EQ(list.replyList()->at(0).netOrderIPV4Address(), kNodeB);
    EXPECT_FALSE(list.replyList()->at(0).expired());
}

class NodeRouting : public ::testing::Test
{
protected:
    void SetUp() override { QZDMXPagesConfig::initSharedDMXPagesConfigWithString(QString()); }
    void TearDown() override { QZDMXPagesConfig::releaseSharedDMXPagesConfig(); }
};

TEST_F(NodeRouting, ArtDmxGoesOnceToEachNodeAddressOnTheUniverse)
{
    QZDMXEthernetConfig config;
    config.setOutprotocol(QZDMXEthernetConfig::kProtocolArtNet2);
    MemoryOutput m(config);
    // No nodes yet: nothing goes out.
    m.start(Frame::pattern(2));
    EXPECT_TRUE(m.take().empty());

    auto &nodes = m.out->artPollReplyList();
    // A: two outputs on universe 1 and an input on universe 0, and a second
    // bind index with another output on universe 1. B: another net.
    nodes.addPollReply(pollReply(kNodeA, {{kOut, 0, 1}, {kOut, 0, 1}, {kIn, 0, 9}}), kNodeA, 0);
    nodes.addPollReply(pollReply(kNodeA, {{kOut, 0, 1}}, 2), kNodeA, 0);
    auto other = pollReply(kNodeB, {{kOut, 0, 0}});
    other[18] = 1;
    nodes.addPollReply(other, kNodeB, 0);
    writePass(*m.out, Frame::pattern(2));
    std::vector<std::pair<int, quint32>> sent;
    for (const auto &d : m.take())
        sent.emplace_back(byteAt(d.data, 14), d.address);
    // The node takes one packet per universe and spreads it to its ports.
    EXPECT_EQ(sent, (std::vector<std::pair<int, quint32>>{{0, kNodeA}, {1, kNodeA}}));
}

TEST_F(NodeRouting, PollRepliesOnTheInputSocketBecomeNodes)
{
    QZDMXEthernetConfig config;
    config.setOutprotocol(QZDMXEthernetConfig::kProtocolArtNet2);
    MemoryOutput m(config);
    m.out->receiver().receivedArtNetMessage(pollReply(0, {{kOut, 0, 0}}), kNodeA, 6454, false);
    ASSERT_EQ(m.out->artPollReplyList().numberOfNodes(), 1);
    EXPECT_EQ(m.out->artPollReplyList().replyList()->at(0).netOrderIPV4Address(), kNodeA);
}
