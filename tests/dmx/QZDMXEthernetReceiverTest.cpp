// Network DMX input: datagrams through the receiver's dispatch and listen
// thread on in-memory sockets, then one thin check on real sockets over
// 127.0.0.1 from the interface to the live cue of a show.
#include "DMXInputTestPackets.h"
#include "DMXTestSupport.h"

#include "dmx/ArtNetControlPackets.h"
#include "dmx/QZDMXEthernetInterface.h"
#include "dmx/QZDMXEthernetReceiver.h"
#include "dmx/QZDMXInputCenter.h"
#include "dmx/QZDocumentDMXInput.h"
#include "foundation/CTUUID.h"
#include "platform/CTUserDefaults.h"

#include "../common/WaitFor.h"
#include "../playback/ShowFixture.h"

#include <gtest/gtest.h>

#include <mutex>

using namespace tessaline;
using namespace tessaline::test;
using DMXInputPackets::Bytes;

namespace {

const quint32 kNode = UdpSocket::ipv4(10, 0, 0, 5);

// Fills in the inputs of both protocols, so a test picks one through the argument alone. The
// universe nibble of 0x0210 is 0; tests that need another start universe overwrite the field
// afterwards.
QZDMXEthernetConfig inputConfig(int protocol)
{
    QZDMXEthernetConfig c;
    c.setInprotocol(protocol);
    c.setArtInPortAddress(0x0210); // net 2, sub-net 1
    c.setSacnInUniverse(3);
    return c;
}

// A receiver on an in-memory socket whose messages and control packets are collected.
struct Input
{
    // The callbacks capture this, so the object has to stay where it was built. Messages and
    // opcodes land in the vectors under the mutex because the sink can run on the listen thread.
    explicit Input(int protocol = QZDMXEthernetConfig::kProtocolArtNet2)
        : config(std::make_shared<const QZDMXEthernetConfig>(inputConfig(protocol)))
    {
        QZDMXEthernetReceiver::Options options;
        options.socketFactory = MemoryDatagramSocket::factory(wire);
        // Four universes counted from the configured start: sACN start 3 gives 3 to 6, while start
        // 11 is cut off at 12.
        options.universeCount = 4;
        options.sink = [this](const QZDMXEthernetReceiver::Message &m) {
            const std::lock_guard guard(mutex);
            messages.push_back(m);
        };
        // Source port 40000 alone marks a datagram as our own output; the address is ignored, so a
        // test can switch this on with kNode as the sender.
        options.ownSender = [](quint32, quint16 port) { return port == 40000; };
        options.controlHandler = [this](quint16 opCode, Bytes, quint32, quint16) {
            const std::lock_guard guard(mutex);
            controls.push_back(opCode);
        };
        // The receiver asks for the configuration through this lambda, so replacing the config
        // member before startListening() takes effect without building a new receiver.
        receiver = std::make_unique<QZDMXEthernetReceiver>([this] { return config; }, options);
    }
    // Calls the dispatch directly on the test's thread, with no socket involved, so results can be
    // read right after it returns.
    void artNet(const std::vector<quint8> &d, quint16 port = 6454) { receiver->receivedArtNetMessage(d, kNode, port, true); }
    // Takes the lock because the listen thread may be appending while a test polls this count.
    std::size_t messageCount()
    {
        const std::lock_guard guard(mutex);
        return messages.size();
    }

    std::shared_ptr<const QZDMXEthernetConfig> config;
    std::shared_ptr<MemoryDatagramSocket::Wire> wire = std::make_shared<MemoryDatagramSocket::Wire>();
    std::unique_ptr<QZDMXEthernetReceiver> receiver;
    std::mutex mutex;
    std::vector<QZDMXEthernetReceiver::Message> messages;
    std::vector<quint16> controls;
};

// Builds a full-length ArtDmx: 18 header bytes plus the slots, so 24 slots make 42 bytes. Byte 14
// holds sub-net and universe as nibbles and byte 15 the net: 0x13 with net 2 is sub-net 1,
// universe 3.
std::vector<quint8> artDmxFor(int subUni, int net, int slots = 24)
{
    auto d = artDmx(slots, 18 + slots);
    d[14] = quint8(subUni);
    d[15] = quint8(net);
    return d;
}

} // namespace

TEST(QZDMXEthernetReceiver, ArtDmxOfTheInputSubnetBecomesAMessage)
{
    Input in;
    in.artNet(artDmxFor(0x13, 2));
    ASSERT_EQ(in.messages.size(), 1u);
    const auto &m = *in.messages[0];
    // The universe is the low nibble of 0x13, counted from zero.
    EXPECT_EQ(m.receivedUniverse(), 3);
    EXPECT_EQ(m.dmxArraySize(), 24);
    EXPECT_EQ(m.DMXArrayForRead()[0], 18);
    EXPECT_EQ(m.sourceID(), "Art-Net_10.0.0.5");
    // ArtDmx has no priority field, so this value has to come from the receiver.
    EXPECT_EQ(m.priority(), 100);
    EXPECT_EQ(m.sequence(), 7);
}

// Each datagram differs from an accepted one in a single respect, so a failure points at one
// check. A fresh Input per case keeps an earlier result from leaking into the next.
TEST(QZDMXEthernetReceiver, ArtDmxOutsideTheInputIsIgnored)
{
    struct Case
    {
        const char *what;
        std::vector<quint8> datagram;
        quint16 port;
    };
    const std::vector<Case> cases = {
        {"other sub-net", artDmxFor(0x23, 2), 6454},
        {"other net", artDmxFor(0x13, 3), 6454},
        {"universe past the twelve", artDmxFor(0x1D, 2), 6454},
        {"our own output", artDmxFor(0x13, 2), 40000},
        {"short", artDmx(24, 17), 6454},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Input in;
        in.artNet(c.datagram, c.port);
        EXPECT_TRUE(in.messages.empty());
    }
    // Low nibbles 0xD and 0xE are universes 13 and 14 counted from zero, beyond the last valid
    // index 11. They are dropped, but also counted as refused.
    Input in;
    in.artNet(artDmxFor(0x1D, 2));
    in.artNet(artDmxFor(0x1E, 2));
    EXPECT_EQ(in.receiver->refusedUniverseCount(), 2u);
}

TEST(QZDMXEthernetReceiver, ControlPacketsGoToTheHandler)
{
    Input in;
    in.artNet(artNet(DMXInputPackets::kOpPoll, 14));
    in.artNet(artRdm(24));
    auto bad = artRdm(24);
    // Flipping one bit leaves the length and opcode intact, so only the checksum can reject the
    // packet.
    bad[30] ^= 1;
    in.artNet(bad);                                      // checksum fails
    // Has the full 107 bytes, leaving the source port as the only reason to drop it.
    in.artNet(artNet(DMXInputPackets::kOpAddress, 107), 40000); // from ourselves
    in.artNet(artNet(DMXInputPackets::kOpAddress, 106)); // short
    EXPECT_EQ(in.controls, (std::vector<quint16>{DMXInputPackets::kOpPoll, DMXInputPackets::kOpRdm}));
    EXPECT_TRUE(in.messages.empty());
}

TEST(QZDMXEthernetReceiver, E131DataBecomesAMessage)
{
    Input in(QZDMXEthernetConfig::kProtocolSACN);
    // The 101 property values are the start code and 100 slots, hence the array size of 100 below.
    const auto packet = e131(101);
    in.receiver->receivedDMXOverEthernetMessage(packet, kNode, 5568);
    ASSERT_EQ(in.messages.size(), 1u);
    const auto &m = *in.messages[0];
    EXPECT_EQ(m.receivedUniverse(), 3); // universe 4 in the packet
    EXPECT_EQ(m.dmxArraySize(), 100);
    EXPECT_EQ(m.priority(), 150);
    EXPECT_EQ(m.sequence(), 42);
    // The source ID is the sender's CID, the 16 bytes at offset 22 of the packet.
    EXPECT_EQ(m.sourceID(), CTUUID(packet.data() + 22).stringValue());

    // Byte 114 is the low byte of the universe. 0 and 13 lie just outside 1 to 12, and both raise
    // the refused count.
    for (const quint8 low : {quint8(0), quint8(13)}) {
        auto outside = e131(101);
        outside[114] = low;
        in.receiver->receivedDMXOverEthernetMessage(outside, kNode, 5568);
    }
    auto otherHigh = e131(101);
    // A high byte of 1 makes the universe 256 + 4 = 260. It is dropped without being counted, so
    // the refused count stays at 2.
    otherHigh[113] = 1;
    in.receiver->receivedDMXOverEthernetMessage(otherHigh, kNode, 5568);
    EXPECT_EQ(in.messages.size(), 1u);
    EXPECT_EQ(in.receiver->refusedUniverseCount(), 2u);
}

TEST(QZDMXEthernetReceiver, ListenThreadReadsTheInputSocket)
{
    Input in(QZDMXEthernetConfig::kProtocolSACN);
    ASSERT_TRUE(in.receiver->startListening());
    EXPECT_EQ(in.wire->boundPort(), 5568);
    // Input universe 3 and four universes: the groups of universes 3 to 6.
    std::vector<quint32> expected;
    for (int u = 3; u <= 6; ++u)
        expected.push_back(QZDMXEthernetInterface::sacnMulticastAddress(u));
    EXPECT_EQ(in.wire->joinedGroups(), expected);
    EXPECT_EQ(in.receiver->multicastGroups(), expected);
    in.wire->inject(bytes(e131(513)), kNode, 5568);
    // Delivery happens on the listen thread, so the test must wait; the assert also keeps
    // messages[0] from being read while the vector is empty.
    ASSERT_TRUE(waitUntil([&] { return in.messageCount() == 1; }));
    EXPECT_EQ(in.messages[0]->dmxArraySize(), 512);
    in.receiver->stopListening();
    EXPECT_FALSE(in.receiver->isListening());
    EXPECT_FALSE(in.wire->isOpen());
}

TEST(QZDMXEthernetReceiver, GroupsStopAtTheTwelfthUniverse)
{
    Input in(QZDMXEthernetConfig::kProtocolSACN);
    auto config = inputConfig(QZDMXEthernetConfig::kProtocolSACN);
    // Four universes from 11 would run to 14, but only the groups of 11 and 12 may be joined.
    config.setSacnInUniverse(11);
    in.config = std::make_shared<const QZDMXEthernetConfig>(config);
    ASSERT_TRUE(in.receiver->startListening());
    EXPECT_EQ(in.wire->joinedGroups(), (std::vector<quint32>{QZDMXEthernetInterface::sacnMulticastAddress(11),
                                                             QZDMXEthernetInterface::sacnMulticastAddress(12)}));
}

// Real sockets: an ArtDmx sent to the interface's input socket on 127.0.0.1
// sets the live cue's levels of a show through the shared merge.
TEST(QZDMXEthernetReceiver, ArtDmxOverLoopbackReachesTheLiveCue)
{
    // These defaults are process-wide, so both keys are removed at the end to keep them from
    // affecting other tests.
    CTUserDefaults &d = CTUserDefaults::standardUserDefaults();
    d.setIntegerForKey(0, QStringLiteral("dmxin_protocol"));
    d.setBoolForKey(true, QStringLiteral("monitor_dmx"));

    auto clock = std::make_shared<QZTestClock>();
    QZFadeBufferManager manager(false, clock);
    Show show(clock, &manager);

    QZDMXEthernetConfig config = inputConfig(QZDMXEthernetConfig::kProtocolArtNet2);
    config.setArtInPortAddress(0);
    QZDMXEthernetInterface::Options options;
    options.sendThread = false;
    // Output stays on an in-memory wire; only the input side opens a real socket.
    options.socketFactory = MemoryDatagramSocket::factory(std::make_shared<MemoryDatagramSocket::Wire>());
    options.input.listenAddress = QStringLiteral("127.0.0.1");
    // Port 0 lets the system choose a free port, which avoids clashes with a running Art-Net
    // program; the chosen one is read back through localPort().
    options.input.listenPort = 0;
    // The shared interface has to exist before reading is switched on, since setReadingDMX(true)
    // is what makes it listen.
    const auto interface = QZDMXEthernetInterface::initSharedArtNetInterfaceWithConfigOptions(config, options);

    QZDocumentDMXInput input(*show.playback);
    input.setReadingDMX(true);
    ASSERT_TRUE(input.readingDMX());
    ASSERT_TRUE(interface->isListening());
    const quint16 port = interface->receiver().localPort();
    ASSERT_NE(port, 0);

    UdpSocket sender;
    ASSERT_EQ(sender.open(), 0);
    auto packet = artDmx(10, 28);
    packet[14] = 0; // universe 0 of sub-net 0
    packet[15] = 0;
    // The first slot drives channel 1: 255 becomes level 100, and 51 / 255 in the next slot
    // becomes level 20 on channel 2.
    packet[18] = 255;
    packet[19] = 51; // 20 %
    ASSERT_EQ(sender.sendTo(packet.data(), packet.size(), UdpSocket::ipv4(127, 0, 0, 1), port), 0);
    EXPECT_TRUE(waitFor([&] { return show.doc.liveCue()->levelForChannelSubindex(2, 0) > 0; }));
    EXPECT_NEAR(show.doc.liveCue()->levelForChannelSubindex(1, 0), 100, 1e-3);
    EXPECT_NEAR(show.doc.liveCue()->levelForChannelSubindex(2, 0), 20, 1e-3);

    // Switching reading off must stop the listening before the shared interface is closed.
    input.setReadingDMX(false);
    EXPECT_FALSE(interface->isListening());
    QZDMXEthernetInterface::closeSharedArtNetInterface();
    drainEvents();
    d.removeObjectForKey(QStringLiteral("monitor_dmx"));
    d.removeObjectForKey(QStringLiteral("dmxin_protocol"));
}

// A poll over 127.0.0.1 to the input socket is answered to its sender with
// our reply listing the input universes.
TEST(QZDMXEthernetReceiver, PollOverLoopbackIsAnswered)
{
    CTUserDefaults::standardUserDefaults().setIntegerForKey(2, QStringLiteral("dmxin_universecount"));
    QZDMXEthernetConfig config = inputConfig(QZDMXEthernetConfig::kProtocolArtNet2);
    config.setArtInPortAddress(0x0015); // sub-net 1, universe 5
    QZDMXEthernetInterface::Options options;
    options.sendThread = false;
    options.socketFactory = MemoryDatagramSocket::factory(std::make_shared<MemoryDatagramSocket::Wire>());
    options.input.listenAddress = QStringLiteral("127.0.0.1");
    options.input.listenPort = 0;
    // Levels are irrelevant here, so received messages are discarded.
    options.input.sink = [](const QZDMXEthernetReceiver::Message &) {};
    QZDMXEthernetInterface interface(config, options, {});
    ASSERT_TRUE(interface.setEnableDMXIn(true));

    UdpSocket poller;
    ASSERT_EQ(poller.open(), 0);
    // Binding to loopback fixes the poll's source address, which is where the reply is directed.
    ASSERT_EQ(poller.bind(UdpSocket::ipv4(127, 0, 0, 1), 0), 0);
    const auto poll = ArtNetControlPackets::artPoll();
    ASSERT_EQ(poller.sendTo(poll.data(), poll.size(), UdpSocket::ipv4(127, 0, 0, 1), interface.receiver().localPort()), 0);
    // The reply goes to port 6454 of the sender (loopback); the counter shows it went.
    EXPECT_TRUE(waitUntil([&] { return interface.pollReplyCounter() == 1; }));
    interface.setEnableDMXIn(false);
    CTUserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("dmxin_universecount"));
}
