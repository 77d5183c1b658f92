// What a stranger on the lighting network can do with ArtPollReply datagrams:
// the node list stays bounded, output goes only where replies came from and
// once per node address, and replies arriving while output passes walk the
// list free nothing under them. Real UDP on loopback addresses.
#include "DMXInputTestPackets.h"
#include "DMXTestSupport.h"

#include "dmx/QZArtPollReplyRecordList.h"
#include "dmx/QZDMXPagesConfig.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

using namespace tessaline;
using namespace tessaline::test;

namespace {

constexpr quint8 kOut = QZArtPollReplyRecord::kPortOutputs;
const quint32 kLoopback = UdpSocket::ipv4(127, 0, 0, 1);
const quint32 kNodeAddress = UdpSocket::ipv4(127, 0, 0, 2);
const quint32 kForgerAddress = UdpSocket::ipv4(127, 0, 0, 3);
const quint32 kVictimAddress = UdpSocket::ipv4(127, 0, 0, 5);

// A reply of a node with the short name "n<i>", its body naming address.
std::vector<quint8> namedReply(quint32 address, int i, std::vector<Port> ports = {{kOut, 0, 0}})
{
    auto reply = pollReply(address, std::move(ports));
    const QByteArray name = "n" + QByteArray::number(i);
    std::memset(reply.data() + 26, 0, 18);
    std::memcpy(reply.data() + 26, name.constData(), std::size_t(name.size()));
    return reply;
}

bool isArtDmx(const QByteArray &d)
{
    return d.size() == 18 + 512 && d.startsWith(QByteArray("Art-Net", 8)) && byteAt(d, 8) == 0x00 && byteAt(d, 9) == 0x50;
}

// A UDP socket on one loopback address, at a port of the caller's choosing
// (0: the OS chooses).
struct Peer
{
    Peer(quint32 address, quint16 port)
    {
        opened = socket.open() == 0 && socket.bind(address, port) == 0;
    }
    void send(const std::vector<quint8> &datagram, quint16 port)
    {
        socket.sendTo(datagram.data(), datagram.size(), kLoopback, port);
    }
    // The ArtDmx packets already queued (loopback delivers within the send).
    int artDmxQueued()
    {
        int n = 0;
        std::array<char, 2048> buffer{};
        for (qint64 got; (got = socket.receive(buffer.data(), buffer.size(), std::chrono::milliseconds(0))) >= 0;)
            n += isArtDmx(QByteArray(buffer.data(), int(got)));
        return n;
    }
    UdpSocket socket;
    bool opened = false;
};

// Art-Net output to polled nodes, on real sockets: data to port nodePort of
// each node address, the control socket on 127.0.0.1.
std::unique_ptr<QZDMXEthernetInterface> outputToNodes(quint16 nodePort)
{
    QZDMXEthernetConfig config;
    config.setOutprotocol(QZDMXEthernetConfig::kProtocolArtNet2);
    config.setSendToTarget(false);
    QZDMXEthernetInterface::Options options;
    options.bindPort = 0;
    options.destinationPort = nodePort;
    options.bindAddress = QStringLiteral("127.0.0.1");
    options.keepAliveInterval = std::chrono::hours(1);
    options.input.listenPort = 0;
    options.input.listenAddress = QStringLiteral("127.0.0.1");
    return std::make_unique<QZDMXEthernetInterface>(config, options,
                                                    [](const QString &, const QString &) { return QStringLiteral("127.0.0.1"); });
}

class HostileReplies : public ::testing::Test
{
protected:
    void SetUp() override { QZDMXPagesConfig::initSharedDMXPagesConfigWithString(QString()); }
    void TearDown() override { QZDMXPagesConfig::releaseSharedDMXPagesConfig(); }

    // One pass, after the ones before it have gone out.
    void pass(QZDMXEthernetInterface &out, int seed = 0)
    {
        const quint64 before = out.sendCount();
        writePass(out, Frame::pattern(1, seed));
        ASSERT_TRUE(waitUntil([&] { return out.sendCount() > before; }));
    }
    // The node answers the output's first poll and is its one node.
    void announce(QZDMXEthernetInterface &out, Peer &node)
    {
        pass(out);
        ASSERT_TRUE(waitUntil([&] { return out.controlPort() != 0; }));
        node.send(pollReply(kNodeAddress, {{kOut, 0, 0}}), out.controlPort());
        ASSERT_TRUE(waitUntil([&] { return out.artPollReplyList().numberOfNodes() == 1; }));
    }
};

} // namespace

TEST(QZArtPollReplyRecordList, TheListIsCappedLeastRecentlyHeardFirst)
{
    using List = QZArtPollReplyRecordList;
    QZArtPollReplyRecordList list;
    const quint32 a = UdpSocket::ipv4(10, 0, 0, 1);
    // One address: at most kMaxNodesPerAddress records.
    for (int i = 0; i < List::kMaxNodesPerAddress; ++i)
        ASSERT_TRUE(list.addPollReply(namedReply(a, i), a, double(i)));
    ASSERT_TRUE(list.addPollReply(namedReply(a, 0), a, 100.0)); // n0 answers again
    ASSERT_TRUE(list.addPollReply(namedReply(a, 1000), a, 101.0));
    {
        const auto nodes = list.replyList();
        ASSERT_EQ(int(nodes->size()), List::kMaxNodesPerAddress);
        const auto named = [&](const char *name) {
            return std::any_of(nodes->begin(), nodes->end(), [&](const auto &r) { return r.nodeShortName() == name; });
        };
        EXPECT_TRUE(named("n0")) << "refreshed: kept";
        EXPECT_FALSE(named("n1")) << "least recently heard: dropped";
        EXPECT_TRUE(named("n1000"));
    }
    EXPECT_EQ(list.evictedCount(), 1u);

    // Many addresses: at most kMaxNodes records; the flood from one address
    // never pushes out another address's node.
    QZArtPollReplyRecordList many;
    const quint32 node = UdpSocket::ipv4(10, 1, 0, 1);
    ASSERT_TRUE(many.addPollReply(namedReply(node, 0), node, 0.0));
    for (int i = 0; i < 3 * List::kMaxNodesPerAddress; ++i)
        many.addPollReply(namedReply(a, i), a, 1.0 + i);
    EXPECT_EQ(many.numberOfNodes(), 1 + List::kMaxNodesPerAddress);
    EXPECT_EQ(many.replyList()->front().netOrderIPV4Address(), node);
    for (int i = 0; i < List::kMaxNodes + 10; ++i) {
        const quint32 address = UdpSocket::ipv4(10, 2, quint8(i / 256), quint8(i % 256));
        many.addPollReply(namedReply(address, i), address, 1000.0 + i);
    }
    EXPECT_EQ(many.numberOfNodes(), List::kMaxNodes);
}

TEST(QZArtPollReplyRecordList, RoutesNameEachNodeAddressOncePerUniverse)
{
    QZArtPollReplyRecordList list;
    const quint32 a = UdpSocket::ipv4(10, 0, 0, 1);
    const quint32 b = UdpSocket::ipv4(10, 0, 0, 2);
    list.addPollReply(pollReply(a, {{kOut, 0, 1}, {kOut, 0, 1}, {kOut, 0, 2}, {QZArtPollReplyRecord::kPortInputs, 1, 0}}, 1), a, 0);
    list.addPollReply(pollReply(a, {{kOut, 0, 1}}, 2), a, 0);
    list.addPollReply(pollReply(b, {{kOut, 0, 1}}), b, 0);
    const auto nodes = list.snapshot();
    const auto addresses = [&](int universe) {
        std::vector<quint32> found;
        for (const auto &route : nodes->routesForUniverse(0, 0, universe))
            found.push_back(route.address);
        return found;
    };
    EXPECT_EQ(addresses(1), (std::vector<quint32>{a, b}));
    EXPECT_EQ(addresses(2), (std::vector<quint32>{a}));
    EXPECT_TRUE(addresses(3).empty());
    EXPECT_TRUE(nodes->routesForUniverse(1, 0, 1).empty()) << "another net";
    list.setNodeDisabled(b, true);
    EXPECT_EQ(list.snapshot()->routesForUniverse(0, 0, 1).size(), 1u);
}

// Replies naming another host in their body: output goes to the sender, once
// per universe, and the named host gets nothing; the real node keeps its
// universe whatever the flood.
TEST_F(HostileReplies, ForgedRepliesReachOnlyTheirSender)
{
    Peer node(kNodeAddress, 0);
    ASSERT_TRUE(node.opened);
    const quint16 port = node.socket.localPort();
    Peer forger(kForgerAddress, port);
    Peer victim(kVictimAddress, port);
    ASSERT_TRUE(forger.opened && victim.opened);
    auto out = outputToNodes(port);
    pass(*out);
    ASSERT_TRUE(waitUntil([&] { return out->controlPort() != 0; }));

    node.send(pollReply(kNodeAddress, {{kOut, 0, 0}}), out->controlPort());
    const auto heard = [&](int i) {
        const auto nodes = out->artPollReplyList().replyList();
        return std::any_of(nodes->begin(), nodes->end(),
                           [&](const auto &r) { return r.nodeShortName() == "n" + QString::number(i); });
    };
    // In bursts the socket's buffer holds.
    for (int i = 0; i < 200; ++i) {
        forger.send(namedReply(kVictimAddress, i, {{kOut, 0, 0}, {kOut, 0, 0}, {kOut, 0, 0}, {kOut, 0, 0}}),
                    out->controlPort());
        if (i % 40 == 39) {
            ASSERT_TRUE(waitUntil([&] { return heard(i); })) << i;
        }
    }
    EXPECT_EQ(out->artPollReplyList().numberOfNodes(), 1 + QZArtPollReplyRecordList::kMaxNodesPerAddress);

    for (Peer *p : {&node, &forger, &victim})
        p->artDmxQueued();
    pass(*out, 3);
    EXPECT_EQ(node.artDmxQueued(), 1);
    EXPECT_EQ(forger.artDmxQueued(), 1);
    EXPECT_EQ(victim.artDmxQueued(), 0);
    out->close();
}

// Replies published on the receiving thread while output passes walk the
// node list on this one: each pass holds its snapshot, so a new reply never
// frees the list under it (AddressSanitizer and ThreadSanitizer watch).
TEST_F(HostileReplies, RepliesDuringOutputPassesFreeNothingUnderThem)
{
    Peer node(kNodeAddress, 0);
    Peer forger(kForgerAddress, 0);
    ASSERT_TRUE(node.opened && forger.opened);
    auto out = outputToNodes(node.socket.localPort());
    ASSERT_NO_FATAL_FAILURE(announce(*out, node));

    std::atomic<bool> done{false};
    const quint16 control = out->controlPort();
    std::thread flood([&] {
        for (int i = 0; i < 3000; ++i)
            forger.send(namedReply(kForgerAddress, i), control);
        done = true;
    });
    int passes = 0;
    while (!done || passes < 50) {
        writePass(*out, Frame::pattern(1, passes));
        ++passes;
    }
    flood.join();
    EXPECT_LE(out->artPollReplyList().numberOfNodes(), 1 + QZArtPollReplyRecordList::kMaxNodesPerAddress);
    node.artDmxQueued();
    pass(*out);
    EXPECT_EQ(node.artDmxQueued(), 1) << "the real node still gets its universe";
    out->close();
}

// Tables of devices and RDM responses taken on the receiving thread while
// the main thread reads the device lists and disables and enables the node,
// as the nodes window does.
TEST_F(HostileReplies, TablesOfDevicesArriveWhileTheWindowReadsThem)
{
    Peer node(kNodeAddress, 0);
    ASSERT_TRUE(node.opened);
    auto out = outputToNodes(node.socket.localPort());
    ASSERT_NO_FATAL_FAILURE(announce(*out, node));

    std::atomic<bool> done{false};
    const quint16 control = out->controlPort();
    std::thread tables([&] {
        for (int i = 0; i < 500; ++i) {
            const RDMMessages::UID uid{0x00, 0x01, 0x00, 0x00, quint8(i >> 8), quint8(i)};
            node.send(todData({uid}, 0), control);
        }
        done = true;
    });
    std::size_t seen = 0;
    while (!done) {
        const auto nodes = out->artPollReplyList().replyList();
        for (const auto &record : *nodes)
            if (const auto &devices = record.portDevices(0))
                seen = std::max(seen, devices->devices().size());
        out->artPollReplyList().setNodeDisabled(kNodeAddress, seen % 2 == 1);
    }
    tables.join();
    out->artPollReplyList().setNodeDisabled(kNodeAddress, false);
    EXPECT_TRUE(waitUntil([&] {
        const auto nodes = out->artPollReplyList().replyList();
        return nodes->size() == 1 && nodes->at(0).portDevices(0) && !nodes->at(0).portDevices(0)->devices().empty();
    }));
    out->close();
}
