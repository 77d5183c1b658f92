// Network DMX output, byte by byte, on in-memory sockets and a test clock;
// a thin layer at the end checks the same with real sockets on 127.0.0.1.
#include "DMXTestSupport.h"

#include "dmx/QZDMXEthernetInterface.h"
#include "dmx/QZDMXPagesConfig.h"
#include "platform/CTNotificationCenter.h"
#include "platform/CTUserDefaults.h"

#include <QCoreApplication>
#include <QSet>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

using namespace tessaline;
using namespace tessaline::test;

namespace {

// A null target turns unicast off, while an empty but non-null string leaves it on with nowhere to
// send. The destination tests depend on that difference, so keep isNull() here rather than
// isEmpty().
QZDMXEthernetConfig artNetConfig(const QString &target = QStringLiteral("127.0.0.1"))
{
    QZDMXEthernetConfig c;
    c.setOutprotocol(QZDMXEthernetConfig::kProtocolArtNet2);
    c.setSendToTarget(!target.isNull());
    c.setTargetAddress(target);
    return c;
}

// Input is set to sACN as well because the output's localListen() depends on the input protocol.
// Priority 150 differs from the default 100, so a packet carrying it proves the setting was used.
QZDMXEthernetConfig sacnConfig()
{
    QZDMXEthernetConfig c;
    c.setOutprotocol(QZDMXEthernetConfig::kProtocolSACN);
    c.setInprotocol(QZDMXEthernetConfig::kProtocolSACN);
    // With this on, bindAddressForSACN() would answer 0 and the bind address below would be
    // ignored.
    c.setUseAnyInADDR(false);
    c.setSacnBindAddress(QStringLiteral("127.0.0.1")); // also the multicast interface
    c.setAcnPriority(150);
    return c;
}

// E1.31 carries the universe high byte first, at offsets 113 and 114. It counts from 1, so callers
// subtract 1 to get the page.
int sacnUniverse(const QByteArray &packet)
{
    return (byteAt(packet, 113) << 8) | byteAt(packet, 114);
}

// Offset 12 is the sequence byte of ArtDmx; E1.31 has its own at 111, so this works for Art-Net
// packets alone.
std::vector<int> sequenceNumbers(const std::vector<MemoryDatagramSocket::Datagram> &sent)
{
    std::vector<int> numbers;
    for (const auto &d : sent)
        numbers.push_back(byteAt(d.data, 12));
    return numbers;
}

// The pages config is shared by the whole process. Making it before each test and releasing it
// afterwards keeps page overrides, such as those for page 3 in the first test, from reaching the
// next one.
class EthernetOutput : public ::testing::Test
{
protected:
    void SetUp() override { QZDMXPagesConfig::initSharedDMXPagesConfigWithString(QString()); }
    void TearDown() override { QZDMXPagesConfig::releaseSharedDMXPagesConfig(); }
};

} // namespace

// Page 3 gets its own net, subnet and universe, while the other eleven pages keep the address that
// follows from their number. That shows an override moves one page without shifting its
// neighbours.
TEST_F(EthernetOutput, ArtDmxPacketsOfTwelveUniverses)
{
    QZDMXPagesConfig::setSharedArtNetNetworkForPage(1, 3);
    QZDMXPagesConfig::setSharedArtNetSubnetForPage(2, 3);
    QZDMXPagesConfig::setSharedArtNetUniverseForPage(5, 3);
    MemoryOutput m(artNetConfig(QStringLiteral("10.1.2.3")));
    const Frame frame = Frame::pattern(12);
    m.start(frame);
    // Broadcast is enabled on the Art-Net socket even when the target is a single address.
    EXPECT_TRUE(m.wire()->broadcast());

    const auto sent = m.take();
    ASSERT_EQ(sent.size(), 12u);
    for (int page = 0; page < 12; ++page) {
        const QByteArray &packet = sent[size_t(page)].data;
        ASSERT_EQ(packet.size(), 530) << page;
        EXPECT_EQ(sent[size_t(page)].address, UdpSocket::ipv4(10, 1, 2, 3));
        EXPECT_EQ(sent[size_t(page)].port, QZDMXEthernetInterface::kArtNetPort);
        // Subnet 2 and universe 5 share one byte: (2 << 4) | 5 = 0x25. Net 1 goes into the byte
        // after it.
        const quint8 subUni = page == 3 ? 0x25 : quint8(page);
        const quint8 net = page == 3 ? 1 : 0;
        // After the zero-terminated name come the opcode 0x5000 low byte first, protocol version
        // 14 high byte first, sequence 1, physical port 0, the port address and the length 0x0200
        // = 512 high byte first. These 18 bytes plus 512 levels make the 530 checked above.
        const quint8 header[18] = {'A', 'r', 't', '-', 'N', 'e', 't', 0, 0x00, 0x50, 0, 14, 1, 0, subUni, net, 0x02, 0x00};
        EXPECT_EQ(std::memcmp(packet.constData(), header, 18), 0) << "page " << page;
        EXPECT_EQ(std::memcmp(packet.constData() + 18, frame.levels.data() + page * 512, 512), 0) << "page " << page;
    }
}

// The layers are compared one after another at fixed offsets: root at 0, framing at 38, DMP at
// 115, and the levels from 126, which gives 126 + 512 = 638 bytes.
TEST_F(EthernetOutput, E131PacketsOfTwelveUniverses)
{
    MemoryOutput m(sacnConfig());
    const Frame frame = Frame::pattern(12, 5);
    m.start(frame);
    // The identifier is kept in the user defaults, so reading it after the frame went out gives
    // the same 16 bytes the packets carry.
    const QZDMXEthernetInterface::CID cid = QZDMXEthernetInterface::UUIDArray();
    EXPECT_FALSE(m.wire()->broadcast());
    EXPECT_EQ(m.wire()->boundAddress(), UdpSocket::ipv4(127, 0, 0, 1));
    EXPECT_EQ(m.wire()->multicastInterface(), UdpSocket::ipv4(127, 0, 0, 1));

    const auto sent = m.take();
    ASSERT_EQ(sent.size(), 12u);
    for (int page = 0; page < 12; ++page) {
        const QByteArray &packet = sent[size_t(page)].data;
        ASSERT_EQ(packet.size(), 638) << page;
        // Universe numbers start at 1, so page 0 goes to the group ending in 1.
        EXPECT_EQ(sent[size_t(page)].address, UdpSocket::ipv4(239, 255, 0, quint8(page + 1)));
        EXPECT_EQ(sent[size_t(page)].port, QZDMXEthernetInterface::kSACNPort);
        // The two bytes 0x72 0x6E are flags 7 and a 12-bit length 0x26E = 622, counted from offset
        // 16 to the end of the 638-byte packet.
        const quint8 root[22] = {0x00, 0x10, 0x00, 0x00, 'A', 'S', 'C', '-', 'E', '1', '.', '1', '7', 0, 0, 0,
                                 0x72, 0x6E, 0, 0, 0, 4};
        EXPECT_EQ(std::memcmp(packet.constData(), root, 22), 0);
        EXPECT_EQ(std::memcmp(packet.constData() + 22, cid.data(), 16), 0);
        // The length here is 0x258 = 600, which is 638 - 38. A change in packet size must change
        // all three layer lengths.
        const quint8 framing[6] = {0x72, 0x58, 0, 0, 0, 2};
        EXPECT_EQ(std::memcmp(packet.constData() + 38, framing, 6), 0);
        // The initializer fills the rest of the array with zeros, so the comparison also covers
        // the padding of the 64-byte name field.
        char name[64] = "Tessaline";
        EXPECT_EQ(std::memcmp(packet.constData() + 44, name, 64), 0);
        EXPECT_EQ(byteAt(packet, 108), 150);
        EXPECT_EQ(byteAt(packet, 109), 0);
        EXPECT_EQ(byteAt(packet, 110), 0);
        EXPECT_EQ(byteAt(packet, 111), 1) << "first sequence number";
        EXPECT_EQ(byteAt(packet, 112), 0);
        EXPECT_EQ(sacnUniverse(packet), page + 1);
        // Length 0x20B = 523 is 638 - 115. The count 0x0201 = 513 is one more than the 512 levels
        // because it includes the start code, the final 0 of this array.
        const quint8 dmp[11] = {0x72, 0x0B, 0x02, 0xA1, 0, 0, 0, 1, 0x02, 0x01, 0};
        EXPECT_EQ(std::memcmp(packet.constData() + 115, dmp, 11), 0);
        EXPECT_EQ(std::memcmp(packet.constData() + 126, frame.levels.data() + page * 512, 512), 0);
    }
}

// Sequence counters belong to pages, not to passes. A page that sits out a pass keeps its number
// and goes on from there when it returns.
TEST_F(EthernetOutput, SequenceNumbersRunOnThroughPageCountChangesAndMerges)
{
    MemoryOutput m(artNetConfig());
    m.start(Frame::pattern(1));
    EXPECT_EQ(sequenceNumbers(m.take()), std::vector<int>({1}));

    // A later pass with more universes must not send page 0 back to 1:
    // receivers drop packets whose sequence goes back.
    writePass(*m.out, Frame::pattern(3));
    // Page 0 goes on to 2, while pages 1 and 2 send for the first time and start at 1.
    EXPECT_EQ(sequenceNumbers(m.take()), std::vector<int>({2, 1, 1}));
    writePass(*m.out, Frame::pattern(1));
    EXPECT_EQ(sequenceNumbers(m.take()), std::vector<int>({3}));

    // A merge that raises the page count keeps the counters too.
    const Frame one = Frame::pattern(1);
    const Frame more = Frame::pattern(2);
    // A pass runs prepare, write, any merges, finish; the packets go out at the finish. So this
    // write and merge together use up one sequence number per page: page 0 goes from 3 to 4 and
    // page 1 from 1 to 2.
    m.out->prepareBufferForWrite();
    m.out->writeToBufferAddressUseProfiles(one.levels, one.use, one.profiles);
    m.out->addToBufferAddressUseProfiles(more.levels, more.use, more.profiles);
    m.out->finishBufferWrite();
    EXPECT_EQ(sequenceNumbers(m.take()), std::vector<int>({4, 2}));

    // 255 wraps to 0.
    for (int n = 5; n <= 256; ++n)
        writePass(*m.out, Frame::pattern(1));
    // The loop makes 252 passes, so index 250 belongs to n = 255 and index 251 to n = 256, where
    // the byte wraps.
    const auto sent = m.take();
    ASSERT_EQ(sent.size(), 252u);
    EXPECT_EQ(byteAt(sent[250].data, 12), 255);
    EXPECT_EQ(byteAt(sent[251].data, 12), 0);
}

// The page count is the highest address divided by 512, rounded up and held between 1 and 12;
// addr_max then becomes the end of the last page. So 513 gives 2 pages and 1024, while 9000 is cut
// to 12 pages and 6144.
TEST_F(EthernetOutput, PageCountFollowsTheAddressesInUse)
{
    // One output serves all the cases, so they also show that a new write replaces the earlier
    // count: -4 right after 9000 gives 1 page again.
    MemoryOutput m(artNetConfig());
    struct Case { int writeMax, mergeMax, pages, addrMax; };
    for (const Case k : {Case{0, -1, 1, 512}, Case{513, -1, 2, 1024}, Case{6144, -1, 12, 6144}, Case{9000, -1, 12, 6144},
                         Case{-4, -1, 1, 512}, Case{512, 1537, 4, 2048}, Case{2048, 10, 4, 2048}, Case{100, 0, 1, 512}}) {
        Frame f;
        f.use.addr_max = k.writeMax;
        m.out->prepareBufferForWrite();
        m.out->writeToBufferAddressUseProfiles(f.levels, f.use, f.profiles);
        // A mergeMax of -1 means no merge in this case. A merge can raise the count, as 512 with
        // 1537 gives 4 pages, but not lower it: 2048 with 10 stays at 4.
        if (k.mergeMax >= 0) {
            f.use.addr_max = k.mergeMax;
            m.out->addToBufferAddressUseProfiles(f.levels, f.use, f.profiles);
        }
        m.out->finishBufferWrite();
        EXPECT_EQ(m.out->outpages(), k.pages) << k.writeMax << " " << k.mergeMax;
        EXPECT_EQ(m.out->addressUse().addr_max, k.addrMax) << k.writeMax << " " << k.mergeMax;
    }
}

TEST_F(EthernetOutput, MergeKeepsTheHigherLevelAndJoinsTheUniverseFlags)
{
    MemoryOutput m(artNetConfig());
    m.start(Frame::pattern(1));
    m.take();

    Frame a = Frame::pattern(1, 0);
    Frame b = Frame::pattern(2, 100);
    // This frame brings only bit 1, so the expected 3 needs bit 0 to survive from the first frame.
    b.use.univ_flags = 2;
    m.out->prepareBufferForWrite();
    m.out->writeToBufferAddressUseProfiles(a.levels, a.use, a.profiles);
    m.out->addToBufferAddressUseProfiles(b.levels, b.use, b.profiles);
    m.out->finishBufferWrite();
    EXPECT_EQ(m.out->addressUse().univ_flags, 3);
    const auto sent = m.take();
    ASSERT_EQ(sent.size(), 2u);
    // The first universe is in both frames, so the higher level wins slot by slot. The second is
    // in use only in the merged frame, so its levels must come through unchanged.
    for (int i = 0; i < 512; ++i) {
        ASSERT_EQ(byteAt(sent[0].data, 18 + i), std::max(a.levels[size_t(i)], b.levels[size_t(i)])) << i;
        ASSERT_EQ(byteAt(sent[1].data, 18 + i), b.levels[size_t(512 + i)]) << i;
    }
}

TEST_F(EthernetOutput, PagesAndDestinationsBySingleUniverseTargetAndProtocol)
{
    // A null string, unlike the empty one in the table, means no target at all: sACN then uses its
    // multicast groups and Art-Net the nodes that answered a poll.
    const QString none; // no unicast target
    const quint32 local = UdpSocket::ipv4(127, 0, 0, 1);
    const quint32 broadcast = UdpSocket::ipv4(192, 0, 2, 255);
    auto group = [](int universe) { return QZDMXEthernetInterface::sacnMulticastAddress(universe); };
    struct Case
    {
        const char *name;
        int protocol;
        int single;
        int universes;
        QString target;
        std::vector<std::pair<int, quint32>> pages; // page and destination
    };
    // Single universes count from 1 and pages from 0, so 3 selects page 2. With two universes in
    // use that page does not exist and nothing goes out; with four it is the one page sent.
    const Case cases[] = {
        {"single beyond the pages in use", 0, 3, 2, QStringLiteral("127.0.0.1"), {}},
        {"single within", 0, 3, 4, QStringLiteral("127.0.0.1"), {{2, local}}},
        {"empty target", 0, 0, 2, QStringLiteral(""), {}},
        {"unreadable target", 0, 0, 2, QStringLiteral("300.1.2.3"), {}},
        {"art-net * takes the broadcast address", 0, 0, 2, QStringLiteral("*"), {{0, broadcast}, {1, broadcast}}},
        {"art-net without target: polled nodes only", 1, 0, 2, none, {}},
        {"output off", QZDMXEthernetConfig::kProtocolOff, 0, 2, QStringLiteral("127.0.0.1"), {}},
        {"sacn * takes the multicast groups", 2, 0, 3, QStringLiteral("*"), {{0, group(1)}, {1, group(2)}, {2, group(3)}}},
        {"sacn unicast", 2, 0, 2, QStringLiteral("10.0.0.7"), {{0, UdpSocket::ipv4(10, 0, 0, 7)}, {1, UdpSocket::ipv4(10, 0, 0, 7)}}},
        {"sacn single universe", 2, 3, 4, none, {{2, group(3)}}},
        {"sacn single beyond", 2, 5, 4, none, {}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        QZDMXEthernetConfig config = k.protocol == 2 ? sacnConfig() : artNetConfig(k.target);
        config.setOutprotocol(k.protocol);
        config.setSingleUniverse(k.single);
        // sacnConfig() takes no target, so it is set here, with the same null rule as in
        // artNetConfig().
        if (k.protocol == 2) {
            config.setSendToTarget(!k.target.isNull());
            config.setTargetAddress(k.target);
        }
        MemoryOutput m(config);
        m.start(Frame::pattern(k.universes));
        // The count goes up for a send round even when no packet leaves, so the cases with no
        // destinations are known to have run rather than just been slow.
        EXPECT_EQ(m.out->sendCount(), 1u);
        std::vector<std::pair<int, quint32>> sent;
        for (const auto &d : m.take())
            sent.emplace_back(k.protocol == 2 ? sacnUniverse(d.data) - 1 : byteAt(d.data, 14), d.address);
        EXPECT_EQ(sent, k.pages);
    }
}

// Zero mode has to hold against passes that keep coming: they still send packets, but with zeros
// in place of their levels, until it is cancelled.
TEST_F(EthernetOutput, ZeroModeSendsZerosAndIgnoresWrites)
{
    MemoryOutput m(artNetConfig());
    Frame f = Frame::pattern(2, 1);
    m.start(f);
    ASSERT_EQ(m.take().size(), 2u);

    // take() empties the wire, so demanding exactly two packets also checks that each step sends
    // both pages once.
    auto expectPages = [&](bool zero) {
        const auto sent = m.take();
        ASSERT_EQ(sent.size(), 2u);
        for (int page = 0; page < 2; ++page) {
            ASSERT_EQ(sent[size_t(page)].data.size(), 530);
            for (int i = 0; i < 512; ++i)
                ASSERT_EQ(byteAt(sent[size_t(page)].data, 18 + i), zero ? 0 : f.levels[size_t(page * 512 + i)])
                    << page << ":" << i;
        }
    };
    // Zeros go out from this call itself, without waiting for a pass.
    m.out->setZeroMode();
    expectPages(true);
    writePass(*m.out, f);
    expectPages(true);
    m.out->zeroBuffer();
    expectPages(true);
    // Cancelling sends nothing of its own: the two packets checked below come from the pass, and
    // any extra ones would fail the size check.
    m.out->cancelZero();
    writePass(*m.out, f);
    expectPages(false);
}

// With no new pass, the last frame is sent again on a schedule counted from the last change. sACN
// repeats at 0.1, 0.2 and 0.3 s and then every 0.8 s, so 0.3 + 0.8 = 1.1; Art-Net repeats every
// 1.0 s.
TEST_F(EthernetOutput, QuietOutputIsRepeatedThenKeptAlive)
{
    struct Case
    {
        const char *name;
        QZDMXEthernetConfig config;
        bool passAfterStart;           // else the first frame is the last change
        std::vector<double> sendTimes; // seconds after the last change
    };
    const Case cases[] = {
        {"sACN: three repeats, then under a second apart", sacnConfig(), true, {0.1, 0.2, 0.3, 1.1, 1.9, 2.7}},
        {"sACN: the first frame is repeated too", sacnConfig(), false, {0.1, 0.2, 0.3, 1.1}},
        {"Art-Net: once a second", artNetConfig(), true, {1.0, 2.0, 3.0}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        const bool sacn = k.config.outprotocol() == QZDMXEthernetConfig::kProtocolSACN;
        MemoryOutput m(k.config);
        const Frame frame = Frame::pattern(1, 9);
        m.start(frame);
        if (k.passAfterStart) {
            // The second pass comes 0.05 s after the first. Were the schedule still counted from
            // the first frame, the times below would be off by that much.
            m.clock->advance(0.05);
            writePass(*m.out, frame); // the last change
        }
        ASSERT_EQ(m.take().size(), k.passAfterStart ? 2u : 1u);

        const double changed = m.clock->now();
        for (const double at : k.sendTimes) {
            // sendIfDue() sends what is due and returns the clock time of the next send. Here
            // nothing is due yet, so the call just yields that time; the next steps try it 1 ms
            // early, then exactly on time.
            const double next = m.out->sendIfDue();
            EXPECT_NEAR(next - changed, at, 1e-9);
            m.clock->set(next - 0.001);
            m.out->sendIfDue();
            EXPECT_TRUE(m.take().empty()) << "early at " << at;
            m.clock->set(next);
            m.out->sendIfDue();
            const auto sent = m.take();
            ASSERT_EQ(sent.size(), 1u) << "at " << at;
            const QByteArray &packet = sent[0].data;
            ASSERT_EQ(packet.size(), sacn ? 638 : 530);
            // The levels start at 126 for sACN and at 18 for Art-Net.
            const int start = QZDMXEthernetInterface::dmxStartIndexForProtocol(k.config.outprotocol());
            EXPECT_EQ(std::memcmp(packet.constData() + start, frame.levels.data(), 512), 0);
        }
    }
}

// During a pass the buffer may be half written, so a resend then could send a mix of two frames.
// The overdue keep-alive has to wait until the pass is finished.
TEST_F(EthernetOutput, PassWritingHoldsOffTheKeepAlive)
{
    MemoryOutput m(artNetConfig());
    m.start(Frame::pattern(1));
    m.take();
    // Five seconds is well past the one-second keep-alive, so a resend is overdue when the pass
    // opens.
    m.clock->advance(5);
    m.out->prepareBufferForWrite();
    const double retry = m.out->sendIfDue();
    EXPECT_TRUE(m.take().empty()) << "a resend inside a pass";
    EXPECT_LT(retry - m.clock->now(), 0.1) << "looks again soon, not a second later";
    m.out->finishBufferWrite();
    // The finish sends the frame once; the held-off keep-alive does not add a second packet.
    EXPECT_EQ(m.take().size(), 1u);
}

// A receiver on this computer that holds the protocol's port must get what we
// send it: the output socket never binds that port, and never keeps what it
// receives.
TEST_F(EthernetOutput, OutputSocketLeavesTheProtocolPortToReceivers)
{
    // With its multicast and broadcast counterparts in the list below, this covers both ways of
    // sending for both protocols.
    QZDMXEthernetConfig sacnUnicast = sacnConfig();
    sacnUnicast.setSendToTarget(true);
    sacnUnicast.setTargetAddress(QStringLiteral("127.0.0.1"));
    for (const QZDMXEthernetConfig &config : {artNetConfig(), artNetConfig(QStringLiteral("*")), sacnUnicast, sacnConfig()}) {
        SCOPED_TRACE(config.outprotocol());
        MemoryOutput m(config);
        m.start(Frame::pattern(1));
        ASSERT_EQ(m.wires.size(), 1u);
        const auto &wire = m.wire();
        ASSERT_TRUE(wire->isBound());
        EXPECT_EQ(wire->boundPort(), m.out->sendSocketPort());
        EXPECT_NE(wire->boundPort(), QZDMXEthernetInterface::kArtNetPort);
        EXPECT_NE(wire->boundPort(), QZDMXEthernetInterface::kSACNPort);
        const auto sent = m.take();
        ASSERT_EQ(sent.size(), 1u);
        const bool sacn = config.outprotocol() == QZDMXEthernetConfig::kProtocolSACN;
        EXPECT_EQ(sent[0].port, sacn ? QZDMXEthernetInterface::kSACNPort : QZDMXEthernetInterface::kArtNetPort);

        // What reaches the socket is read by the send thread's next round.
        for (int i = 0; i < 3; ++i)
            wire->inject("Art-Net", UdpSocket::ipv4(192, 0, 2, 9), 6454);
        // The pass sends from the calling code; reading the socket's queue is left to sendIfDue(),
        // so both calls are needed before looking.
        writePass(*m.out, Frame::pattern(1));
        m.out->sendIfDue();
        // A second socket on the same wire sees what is still queued. A negative result means the
        // queue was empty, so the three injected packets have been read.
        MemoryDatagramSocket reader(wire);
        char byte;
        EXPECT_LT(reader.receive(&byte, 1, 0ms), 0) << "left in the queue";
    }
}

TEST_F(EthernetOutput, EachFailingPageHasItsOwnBit)
{
    MemoryOutput m(artNetConfig());
    // The wire appears only once a socket has been made, so a good round has to come before an
    // error can be set on it.
    writePass(*m.out, Frame::pattern(12));
    m.out->sendIfDue(); // makes the socket
    m.wire()->setSendError(ENETUNREACH);
    writePass(*m.out, Frame::pattern(12));
    m.out->sendIfDue(); // reports
    // Twelve pages fail, and page n sets bit n, which fills the lowest twelve bits.
    EXPECT_EQ(m.out->sendingErrorFlags(), 0xFFFu);
    writePass(*m.out, Frame::pattern(12)); // already reported: nothing new
    EXPECT_EQ(m.out->sendingErrorFlags(), 0xFFFu);

    // A page that goes out again clears its bit.
    m.wire()->setSendError(0);
    writePass(*m.out, Frame::pattern(2));
    // Pages 0 and 1 went out, so bits 0 and 1 clear: 0xFFF without 3 is 0xFFC. The ten pages not
    // sent this time keep their bits.
    EXPECT_EQ(m.out->sendingErrorFlags(), 0xFFCu);
}

TEST_F(EthernetOutput, SocketFailuresAreReportedOnceAndRetried)
{
    // Opens, but every address it is asked to bind is refused.
    struct RefusingSocket final : DatagramSocket
    {
        int open() override { return 0; }
        int setBroadcast(bool) override { return 0; }
        int setReuseAddressAndPort() override { return 0; }
        int bind(quint32, quint16) override { return EADDRNOTAVAIL; }
        int setMulticastInterface(quint32) override { return 0; }
        int joinMulticastGroup(quint32, quint32) override { return 0; }
        int sendTo(const void *, std::size_t, quint32, quint16) override { return EBADF; }
        qint64 receive(void *, std::size_t, std::chrono::milliseconds, quint32 *, quint16 *) override { return -1; }
        void close() override {}
        bool isOpen() const override { return false; }
        quint16 localPort() const override { return 0; }
    };
    // The factory runs once for each attempt at a socket, so this counts the attempts.
    int made = 0;
    QZDMXEthernetInterface::Options options;
    options.socketFactory = [&made] {
        ++made;
        return std::unique_ptr<DatagramSocket>(std::make_unique<RefusingSocket>());
    };
    auto clock = std::make_shared<QZTestClock>();
    options.clock = clock;
    // Without the thread the test makes the rounds itself by calling sendIfDue(), and the attempts
    // follow the test clock.
    options.sendThread = false;
    QZDMXEthernetInterface out(artNetConfig(), options, {});
    writePass(out, Frame::pattern(1));
    const double retry = out.sendIfDue();
    EXPECT_FALSE(out.hasSendSocket());
    // A missing socket is no single page's failure, so it has a bit apart from the page bits.
    EXPECT_EQ(out.sendingErrorFlags(), quint64(1) << QZDMXEthernetInterface::kNoPageFailureBit);
    EXPECT_NEAR(retry - clock->now(), 1.0, 1e-9);
    // The next attempt is due one second after the failure. Going exactly there must bring one
    // more socket, making two.
    clock->set(retry);
    out.sendIfDue();
    EXPECT_EQ(made, 2);
    out.close();
}

// setConfig() corrects what it is given: priority 0 becomes the default 100 and 201 is cut to 200,
// while 1 and 200 pass as they are. A target ending in 255 turns unicast off, but "*" and an empty
// target leave it on.
TEST_F(EthernetOutput, VerifyConfigForSACN)
{
    MemoryOutput m(sacnConfig());
    struct Case { qint64 priority, expected; const char *target; bool sendToTarget; };
    for (const Case k : {Case{0, 100, "10.0.0.255", false}, Case{201, 200, "10.0.0.4", true}, Case{1, 1, "*", true},
                         Case{200, 200, "", true}}) {
        QZDMXEthernetConfig c = sacnConfig();
        c.setAcnPriority(k.priority);
        c.setSendToTarget(true);
        c.setTargetAddress(QString::fromLatin1(k.target));
        m.out->setConfig(c);
        EXPECT_EQ(m.out->config()->acnPriority(), k.expected);
        EXPECT_EQ(m.out->config()->sendToTarget(), k.sendToTarget) << k.target;
    }
    // Local listening is off while the input protocol is sACN too, and comes on once the input is
    // switched to another protocol.
    EXPECT_FALSE(m.out->localListen());
    QZDMXEthernetConfig c = sacnConfig();
    c.setInprotocol(0);
    m.out->setConfig(c);
    EXPECT_TRUE(m.out->localListen());
}

TEST_F(EthernetOutput, TargetFollowsTheBroadcastAddressWhenAsked)
{
    QZDMXEthernetConfig config = artNetConfig(QStringLiteral(""));
    config.setSetTargetToBroadcast(true);
    MemoryOutput m(config);
    std::shared_ptr<const QZDMXEthernetConfig> announced;
    // The observer is added before the first pass, since that pass is what changes the target. It
    // listens to this output alone, not to others that post the same notification.
    CTNotificationCenter::defaultCenter().addObserver(this, QLatin1String(DMXEthernetConfigChangedNotification), m.out.get(),
                                                      [&](const CTNotification &n) {
                                                          if (auto c = n.payloadAs<std::shared_ptr<const QZDMXEthernetConfig>>())
                                                              announced = *c;
                                                      });
    m.start(Frame::pattern(1));
    EXPECT_EQ(m.out->defaultBroadcastAddress(), QStringLiteral("192.0.2.255"));
    EXPECT_EQ(m.out->config()->targetAddress(), QStringLiteral("192.0.2.255"));
    // The notification arrives through the event loop, so events have to be processed while
    // waiting.
    ASSERT_TRUE(waitUntil([&] {
        QCoreApplication::processEvents();
        return announced != nullptr;
    }));
    EXPECT_EQ(announced->targetAddress(), QStringLiteral("192.0.2.255"));
    // The callback writes to a local variable of this test, so it must be gone before the test
    // returns.
    CTNotificationCenter::defaultCenter().removeObserver(this);
    // Whatever the first round sent is dropped, so the check below sees just the pass made with
    // the new target.
    m.take();
    writePass(*m.out, Frame::pattern(1));
    const auto sent = m.take();
    ASSERT_EQ(sent.size(), 1u) << "the empty target was replaced by the broadcast address";
    EXPECT_EQ(sent[0].address, UdpSocket::ipv4(192, 0, 2, 255));
}

TEST_F(EthernetOutput, SharedInstances)
{
    // No pass runs, so no socket is made on the fixed ports.
    EXPECT_FALSE(QZDMXEthernetInterface::ethernetEnabled());
    QZDMXEthernetConfig config = artNetConfig();
    const auto artnet = QZDMXEthernetInterface::initSharedArtNetInterfaceWithConfig(config);
    // The second call gets the existing instance and its sACN config is ignored; the output
    // protocol read below is still 0.
    EXPECT_EQ(QZDMXEthernetInterface::initSharedArtNetInterfaceWithConfig(sacnConfig()), artnet) << "made once";
    EXPECT_TRUE(QZDMXEthernetInterface::ethernetEnabled());
    EXPECT_EQ(QZDMXEthernetInterface::sharedSACNInterface(), nullptr);
    EXPECT_EQ(QZDMXEthernetInterface::sharedArtNetConfig()->outprotocol(), 0);
    // Disabling switches the protocol to off but keeps the shared instance; the reset further down
    // is what removes it.
    QZDMXEthernetInterface::setSharedArtNetToDisabled();
    EXPECT_EQ(QZDMXEthernetInterface::sharedArtNetConfig()->outprotocol(), QZDMXEthernetConfig::kProtocolOff);
    EXPECT_FALSE(artnet->isSending());
    QZDMXEthernetInterface::shutdownSharedArtNetInterface(); // not sending: nothing to zero
    QZDMXEthernetInterface::closeSharedArtNetInterfaceForReset();
    EXPECT_TRUE(artnet->isClosing());
    EXPECT_EQ(QZDMXEthernetInterface::sharedArtNetInterface(), nullptr);
    EXPECT_EQ(QZDMXEthernetInterface::sharedArtNetConfig(), nullptr);
    EXPECT_FALSE(QZDMXEthernetInterface::ethernetEnabled());
}

// The identifier is stored as a list of 16 numbers in the user defaults. A list that cannot be
// read as 16 bytes is replaced by a new identifier, which is stored in turn, so the next read
// agrees with it.
TEST(QZDMXEthernetInterfaceStatic, ComponentIdentifierIsStableAndRepairedWhenBroken)
{
    CTUserDefaults &d = CTUserDefaults::standardUserDefaults();
    // Starts from nothing stored, so the first call has to make an identifier and save it.
    d.removeObjectForKey(QLatin1String(E131UUIDKey));
    const auto first = QZDMXEthernetInterface::UUIDArray();
    EXPECT_EQ(QZDMXEthernetInterface::UUIDArray(), first);
    EXPECT_EQ(d.arrayForKey(QLatin1String(E131UUIDKey)).size(), 16);

    // Too few numbers, sixteen that do not fit in a byte, and one number too many.
    for (const QVariantList &bad : {QVariantList{1, 2, 3}, QVariantList(16, 300), QVariantList(17, 1)}) {
        d.setObjectForKey(bad, QLatin1String(E131UUIDKey));
        const auto repaired = QZDMXEthernetInterface::UUIDArray();
        EXPECT_NE(repaired, first);
        EXPECT_EQ(QZDMXEthernetInterface::UUIDArray(), repaired);
    }
    // Values that come back as text are valid and must not trigger a repair. The largest is 15 *
    // 16 = 240, still within a byte.
    QVariantList good;
    for (int i = 0; i < 16; ++i)
        good << QString::number(i * 16); // numbers as INI text
    d.setObjectForKey(good, QLatin1String(E131UUIDKey));
    const auto read = QZDMXEthernetInterface::UUIDArray();
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(read[size_t(i)], i * 16);
    QZDMXEthernetInterface::resetUUIDArray();
    EXPECT_NE(QZDMXEthernetInterface::UUIDArray(), read);
}

TEST(QZDMXEthernetInterfaceStatic, AddressTexts)
{
    EXPECT_EQ(QZDMXEthernetInterface::getNetIPStringForProtocolUniverse(2, 1), QStringLiteral("239.255.0.1"));
    // 63998 is 249 * 256 + 254, which gives the last two parts of the group address.
    EXPECT_EQ(QZDMXEthernetInterface::getNetIPStringForProtocolUniverse(2, 63998), QStringLiteral("239.255.249.254"));
    const QString mac = QZDMXEthernetInterface::getEn0MACstring();
    const QString artnet = QZDMXEthernetInterface::getNetIPStringForProtocolUniverse(0, 1);
    EXPECT_TRUE(artnet.startsWith(QStringLiteral("2.")));
    EXPECT_TRUE(QZDMXEthernetInterface::getNetIPStringForProtocolUniverse(1, 1).startsWith(QStringLiteral("10.")));
    // The Art-Net address is derived from the last three bytes of the MAC: 98 plus the low four
    // bits of the fourth byte, then the fifth and sixth as they are. A fourth byte of 0x3A gives
    // 98 + 10 = 108. On a machine with no MAC to read, this part is skipped.
    if (!mac.isEmpty()) {
        const QStringList b = mac.split(QLatin1Char(':'));
        ASSERT_EQ(b.size(), 6);
        EXPECT_EQ(artnet, QStringLiteral("2.%1.%2.%3").arg(98 + (b[3].toInt(nullptr, 16) & 15))
                              .arg(b[4].toInt(nullptr, 16)).arg(b[5].toInt(nullptr, 16)));
    }
}

// ---- the same on real sockets and the real send thread, on 127.0.0.1

namespace {

// The first pass wakes the send thread, which makes the socket and sends the frame.
bool start(QZDMXEthernetInterface &out, const Frame &frame)
{
    writePass(out, frame);
    // Sending happens on another thread, so this waits for its first round; by then the socket
    // exists and can be asked about. The result is false if that does not happen in time.
    return waitUntil([&] { return out.sendCount() >= 1; });
}

} // namespace

TEST_F(EthernetOutput, RealSocketsCarryBothProtocolsAndKeepThemAlive)
{
    Receiver artnetSink;
    Receiver sacnSink(1, 2);
    // A short keep-alive so the send thread's resends show within the wait.
    auto artnet = loopbackOutput(artNetConfig(), artnetSink.port(), 50ms);
    auto sacn = loopbackOutput(sacnConfig(), sacnSink.port(), 50ms);
    const Frame frame = Frame::pattern(2, 4);
    // Both outputs are running before either sink is read, so their resends overlap and a mix-up
    // between the two would show.
    ASSERT_TRUE(start(*artnet, frame));
    ASSERT_TRUE(start(*sacn, frame));
    for (Receiver *sink : {&artnetSink, &sacnSink}) {
        const bool isSACN = sink == &sacnSink;
        // This is the offset of the levels, and inside the loop it hides the start() function
        // above.
        const int start = QZDMXEthernetInterface::dmxStartIndexForProtocol(isSACN ? 2 : 0);
        // A frame of two universes is two packets, so six cannot come from the first send alone.
        for (int n = 0; n < 6; ++n) { // the first frame, then resends
            quint32 from = 0;
            const QByteArray packet = sink->next(std::chrono::milliseconds(kEventWaitMs), &from);
            ASSERT_EQ(packet.size(), start + 512) << n;
            EXPECT_EQ(from, UdpSocket::ipv4(127, 0, 0, 1));
            // Either page is accepted in any order; the levels are then compared with the part of
            // the frame the packet itself names.
            const int page = isSACN ? sacnUniverse(packet) - 1 : byteAt(packet, 14);
            ASSERT_TRUE(page == 0 || page == 1);
            EXPECT_EQ(std::memcmp(packet.constData() + start, frame.levels.data() + page * 512, 512), 0);
        }
    }
}

TEST_F(EthernetOutput, CloseStopsTheSendThreadAndSocket)
{
    Receiver rx;
    auto out = loopbackOutput(artNetConfig(), rx.port());
    ASSERT_TRUE(start(*out, Frame::pattern(1)));
    EXPECT_TRUE(out->hasSendSocket());
    EXPECT_NE(out->sendSocketPort(), 0);
    out->close();
    EXPECT_FALSE(out->hasSendSocket());
    EXPECT_TRUE(out->isClosing());
    // Packets sent before closing may still be queued here. They are dropped so that anything
    // found at the end must have been sent after the close.
    rx.drain();
    writePass(*out, Frame::pattern(1)); // a pass after closing sends nothing and starts nothing
    EXPECT_FALSE(out->isSending());
    EXPECT_TRUE(rx.queued().isEmpty());
}
