#include "DMXTestSupport.h"

#include "dmx/QZDMXEthernetInterface.h"
#include "dmx/QZDMXPagesConfig.h"
#include "platform/CTNotificationCenter.h"
#include "platform/CTUserDefaults.h"
#include "platform/MemoryDatagramSocket.h"
#include "platform/UdpSocket.h"
#include "playback/QZPlaybackClock.h"

#include <QCoreApplication>
#include <QSet>

#include <gtest/gtest.h>

#include <cstring>

using namespace tessaline;
using namespace tessaline::test;

namespace {

QZDMXEthernetConfig artNetConfig(const QString &target = QStringLiteral("127.0.0.1"))
{
    QZDMXEthernetConfig c;
    c.setOutprotocol(QZDMXEthernetConfig::kProtocolArtNet2);
    c.setSendToTarget(!target.isNull());
    c.setTargetAddress(target);
    return c;
}

QZDMXEthernetConfig sacnConfig()
{
    QZDMXEthernetConfig c;
    c.setOutprotocol(QZDMXEthernetConfig::kProtocolSACN);
    c.setInprotocol(QZDMXEthernetConfig::kProtocolSACN);
    c.setUseAnyInADDR(false);
    c.setSacnBindAddress(QStringLiteral("127.0.0.1")); // also the multicast interface
    c.setAcnPriority(150);
    return c;
}

// The first pass wakes the send thread, which makes the socket and sends the frame.
bool start(QZDMXEthernetInterface &out, const Frame &frame)
{
    writePass(out, frame);
    return waitUntil([&] { return out.sendCount() >= 1; });
}

int sacnUniverse(const QByteArray &packet)
{
    return (byteAt(packet, 113) << 8) | byteAt(packet, 114);
}

class EthernetOutput : public ::testing::Test
{
protected:
    void SetUp() override { QZDMXPagesConfig::initSharedDMXPagesConfigWithString(QString()); }
    void TearDown() override { QZDMXPagesConfig::releaseSharedDMXPagesConfig(); }
};

} // namespace

TEST_F(EthernetOutput, ArtDmxPacketsOfTwelveUniverses)
{
    QZDMXPagesConfig::setSharedArtNetNetworkForPage(1, 3);
    QZDMXPagesConfig::setSharedArtNetSubnetForPage(2, 3);
    QZDMXPagesConfig::setSharedArtNetUniverseForPage(5, 3);
    Receiver rx;
    auto out = loopbackOutput(artNetConfig(), rx.port());
    const Frame frame = Frame::pattern(12);
    ASSERT_TRUE(start(*out, frame));

    for (int page = 0; page < 12; ++page) {
        const QByteArray packet = rx.next();
        ASSERT_EQ(packet.size(), 530) << page;
        const quint8 subUni = page == 3 ? 0x25 : quint8(page);
        const quint8 net = page == 3 ? 1 : 0;
        const quint8 header[18] = {'A', 'r', 't', '-', 'N', 'e', 't', 0, 0x00, 0x50, 0, 14, 1, 0, subUni, net, 0x02, 0x00};
        EXPECT_EQ(std::memcmp(packet.constData(), header, 18), 0) << "page " << page;
        EXPECT_EQ(std::memcmp(packet.constData() + 18, frame.levels.data() + page * 512, 512), 0) << "page " << page;
    }
    EXPECT_TRUE(rx.queued().isEmpty());
}

TEST_F(EthernetOutput, E131PacketsOfTwelveUniverses)
{
    Receiver rx(1, 12);
    auto out = loopbackOutput(sacnConfig(), rx.port());
    const Frame frame = Frame::pattern(12, 5);
    ASSERT_TRUE(start(*out, frame));
    const QZDMXEthernetInterface::CID cid = QZDMXEthernetInterface::UUIDArray();

    for (int page = 0; page < 12; ++page) {
        quint32 from = 0;
        const QByteArray packet = rx.next(3s, &from);
        ASSERT_EQ(packet.size(), 638) << page;
        EXPECT_EQ(from, UdpSocket::ipv4(127, 0, 0, 1));
        const quint8 root[22] = {0x00, 0x10, 0x00, 0x00, 'A', 'S', 'C', '-', 'E', '1', '.', '1', '7', 0, 0, 0,
                                 0x72, 0x6E, 0, 0, 0, 4};
        EXPECT_EQ(std::memcmp(packet.constData(), root, 22), 0);
        EXPECT_EQ(std::memcmp(packet.constData() + 22, cid.data(), 16), 0);
        const quint8 framing[6] = {0x72, 0x58, 0, 0, 0, 2};
        EXPECT_EQ(std::memcmp(packet.constData() + 38, framing, 6), 0);
        char name[64] = "Tessaline";
        EXPECT_EQ(std::memcmp(packet.constData() + 44, name, 64), 0);
        EXPECT_EQ(byteAt(packet, 108), 150);
        EXPECT_EQ(byteAt(packet, 109), 0);
        EXPECT_EQ(byteAt(packet, 110), 0);
        EXPECT_EQ(byteAt(packet, 111), 1) << "first sequence number";
        EXPECT_EQ(byteAt(packet, 112), 0);
        EXPECT_EQ(sacnUniverse(packet), page + 1);
        const quint8 dmp[11] = {0x72, 0x0B, 0x02, 0xA1, 0, 0, 0, 1, 0x02, 0x01, 0};
        EXPECT_EQ(std::memcmp(packet.constData() + 115, dmp, 11), 0);
        EXPECT_EQ(std::memcmp(packet.constData() + 126, frame.levels.data() + page * 512, 512), 0);
    }
}

TEST_F(EthernetOutput, SequenceNumbersRunOnThroughPageCountChangesAndMerges)
{
    Receiver rx;
    auto out = loopbackOutput(artNetConfig(), rx.port());
    ASSERT_TRUE(start(*out, Frame::pattern(1)));
    EXPECT_EQ(byteAt(rx.next(), 12), 1);

    // A later pass with more universes must not send page 0 back to 1:
    // receivers drop packets whose sequence goes back.
    writePass(*out, Frame::pattern(3));
    const QByteArray p0 = rx.queued(), p1 = rx.queued(), p2 = rx.queued();
    EXPECT_EQ(byteAt(p0, 12), 2);
    EXPECT_EQ(byteAt(p1, 12), 1);
    EXPECT_EQ(byteAt(p2, 12), 1);
    writePass(*out, Frame::pattern(1));
    EXPECT_EQ(byteAt(rx.queued(), 12), 3);

    // A merge that raises the page count keeps the counters too.
    Frame more = Frame::pattern(2);
    out->prepareBufferForWrite();
    const Frame one = Frame::pattern(1);
    out->writeToBufferAddressUseProfiles(one.levels, one.use, one.profiles);
    out->addToBufferAddressUseProfiles(more.levels, more.use, more.profiles);
    out->finishBufferWrite();
    EXPECT_EQ(byteAt(rx.queued(), 12), 4);
    EXPECT_EQ(byteAt(rx.queued(), 12), 2);

    // 255 wraps to 0.
    QByteArray last;
    for (int n = 5; n <= 256; ++n) {
        writePass(*out, Frame::pattern(1));
        last = rx.queued();
        ASSERT_EQ(last.size(), 530);
        if (n == 255) {
            EXPECT_EQ(byteAt(last, 12), 255);
        }
    }
    EXPECT_EQ(byteAt(last, 12), 0);
    EXPECT_TRUE(rx.queued().isEmpty());
}

TEST_F(EthernetOutput, PageCountFollowsTheAddressesInUse)
{
    auto out = loopbackOutput(artNetConfig(), 9);
    struct Case { int writeMax, mergeMax, pages, addrMax; };
    for (const Case k : {Case{0, -1, 1, 512}, Case{513, -1, 2, 1024}, Case{6144, -1, 12, 6144}, Case{9000, -1, 12, 6144},
                         Case{-4, -1, 1, 512}, Case{512, 1537, 4, 2048}, Case{2048, 10, 4, 2048}, Case{100, 0, 1, 512}}) {
        Frame f;
        f.use.addr_max = k.writeMax;
        out->prepareBufferForWrite();
        out->writeToBufferAddressUseProfiles(f.levels, f.use, f.profiles);
        if (k.mergeMax >= 0) {
            f.use.addr_max = k.mergeMax;
            out->addToBufferAddressUseProfiles(f.levels, f.use, f.profiles);
        }
        out->finishBufferWrite();
        EXPECT_EQ(out->outpages(), k.pages) << k.writeMax << " " << k.mergeMax;
        EXPECT_EQ(out->addressUse().addr_max, k.addrMax) << k.writeMax << " " << k.mergeMax;
    }
}

TEST_F(EthernetOutput, MergeKeepsTheHigherLevelAndJoinsTheUniverseFlags)
{
    Receiver rx;
    auto out = loopbackOutput(artNetConfig(), rx.port());
    ASSERT_TRUE(start(*out, Frame::pattern(1)));
    rx.drain();

    Frame a = Frame::pattern(1, 0);
    Frame b = Frame::pattern(2, 100);
    b.use.univ_flags = 2;
    out->prepareBufferForWrite();
    out->writeToBufferAddressUseProfiles(a.levels, a.use, a.profiles);
    out->addToBufferAddressUseProfiles(b.levels, b.use, b.profiles);
    out->finishBufferWrite();
    EXPECT_EQ(out->addressUse().univ_flags, 3);
    const QByteArray page0 = rx.queued();
    const QByteArray page1 = rx.queued();
    ASSERT_EQ(page0.size(), 530);
    ASSERT_EQ(page1.size(), 530);
    for (int i = 0; i < 512; ++i) {
        ASSERT_EQ(byteAt(page0, 18 + i), std::max(a.levels[size_t(i)], b.levels[size_t(i)])) << i;
        ASSERT_EQ(byteAt(page1, 18 + i), b.levels[size_t(512 + i)]) << i;
    }
}

TEST_F(EthernetOutput, PagesSentBySingleUniverseTargetAndProtocol)
{
    const QString none; // no unicast target
    struct Case
    {
        const char *name;
        int protocol;
        int single;
        int universes;
        QString target;
        QSet<int> pages;
    };
    const Case cases[] = {
        {"single beyond the pages in use", 0, 3, 2, QStringLiteral("127.0.0.1"), {}},
        {"single within", 0, 3, 4, QStringLiteral("127.0.0.1"), {2}},
        {"empty target", 0, 0, 2, QStringLiteral(""), {}},
        {"unreadable target", 0, 0, 2, QStringLiteral("300.1.2.3"), {}},
        {"art-net * takes the broadcast address", 0, 0, 2, QStringLiteral("*"), {0, 1}},
        {"art-net without target: polled nodes only", 1, 0, 2, none, {}},
        {"output off", QZDMXEthernetConfig::kProtocolOff, 0, 2, QStringLiteral("127.0.0.1"), {}},
        {"sacn * takes the multicast groups", 2, 0, 3, QStringLiteral("*"), {0, 1, 2}},
        {"sacn single universe", 2, 3, 4, none, {2}},
        {"sacn single beyond", 2, 5, 4, none, {}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        QZDMXEthernetConfig config = k.protocol == 2 ? sacnConfig() : artNetConfig(k.target);
        config.setOutprotocol(k.protocol);
        config.setSingleUniverse(k.single);
        if (k.protocol == 2) {
            config.setSendToTarget(!k.target.isNull());
            config.setTargetAddress(k.target);
        }
        Receiver rx = k.protocol == 2 ? Receiver(1, 12) : Receiver();
        auto out = loopbackOutput(config, rx.port());
        ASSERT_TRUE(start(*out, Frame::pattern(k.universes)));
        QSet<int> sent;
        for (QByteArray p = rx.queued(); !p.isEmpty(); p = rx.queued())
            sent << (k.protocol == 2 ? sacnUniverse(p) - 1 : byteAt(p, 14));
        EXPECT_EQ(sent, k.pages);
    }
}

TEST_F(EthernetOutput, ZeroModeSendsZerosAndIgnoresWrites)
{
    Receiver rx;
    auto out = loopbackOutput(artNetConfig(), rx.port());
    Frame f = Frame::pattern(2, 1);
    ASSERT_TRUE(start(*out, f));
    ASSERT_EQ(rx.drain(), 2);

    auto expectPages = [&](bool zero) {
        for (int page = 0; page < 2; ++page) {
            const QByteArray p = rx.queued();
            ASSERT_EQ(p.size(), 530);
            for (int i = 0; i < 512; ++i)
                ASSERT_EQ(byteAt(p, 18 + i), zero ? 0 : f.levels[size_t(page * 512 + i)]) << page << ":" << i;
        }
        EXPECT_TRUE(rx.queued().isEmpty());
    };
    out->setZeroMode();
    expectPages(true);
    writePass(*out, f);
    expectPages(true);
    out->zeroBuffer();
    expectPages(true);
    out->cancelZero();
    writePass(*out, f);
    expectPages(false);
}

TEST_F(EthernetOutput, IdleOutputIsResentEverySecond)
{
    Receiver rx;
    auto out = loopbackOutput(artNetConfig(), rx.port(), QZDMXEthernetInterface::kKeepAliveInterval);
    ASSERT_TRUE(start(*out, Frame::pattern(1)));
    ASSERT_EQ(byteAt(rx.next(), 12), 1);
    auto previous = std::chrono::steady_clock::now();
    for (int expected = 2; expected <= 3; ++expected) {
        const QByteArray p = rx.next(5s);
        const auto now = std::chrono::steady_clock::now();
        ASSERT_EQ(p.size(), 530);
        EXPECT_EQ(byteAt(p, 12), expected);
        const auto gap = now - previous;
        EXPECT_GE(gap, 900ms);
        EXPECT_LE(gap, 2s);
        previous = now;
    }
}

TEST_F(EthernetOutput, EachFailingPageHasItsOwnBit)
{
    // Port 0 is refused by the kernel, so every page fails.
    auto out = loopbackOutput(artNetConfig(), 0);
    ASSERT_TRUE(start(*out, Frame::pattern(12)));
    ASSERT_TRUE(waitUntil([&] { return out->sendingErrorFlags() == 0xFFF; })) << out->sendingErrorFlags();
    EXPECT_FALSE(out->sendingErrorFlags() & (quint64(1) << QZDMXEthernetInterface::kNoPageFailureBit));
    writePass(*out, Frame::pattern(12)); // already reported: nothing new
    EXPECT_EQ(out->sendingErrorFlags(), 0xFFFu);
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
    rx.drain();
    writePass(*out, Frame::pattern(1)); // a pass after closing sends nothing and starts nothing
    EXPECT_FALSE(out->isSending());
    EXPECT_TRUE(rx.queued().isEmpty());
}

TEST_F(EthernetOutput, VerifyConfigForSACN)
{
    auto out = loopbackOutput(sacnConfig(), 9);
    struct Case { qint64 priority, expected; const char *target; bool sendToTarget; };
    for (const Case k : {Case{0, 100, "10.0.0.255", false}, Case{201, 200, "10.0.0.4", true}, Case{1, 1, "*", true},
                         Case{200, 200, "", true}}) {
        QZDMXEthernetConfig c = sacnConfig();
        c.setAcnPriority(k.priority);
        c.setSendToTarget(true);
        c.setTargetAddress(QString::fromLatin1(k.target));
        out->setConfig(c);
        EXPECT_EQ(out->config()->acnPriority(), k.expected);
        EXPECT_EQ(out->config()->sendToTarget(), k.sendToTarget) << k.target;
    }
    EXPECT_FALSE(out->localListen());
    QZDMXEthernetConfig c = sacnConfig();
    c.setInprotocol(0);
    out->setConfig(c);
    EXPECT_TRUE(out->localListen());
}

TEST(QZDMXEthernetInterfaceStatic, ComponentIdentifierIsStableAndRepairedWhenBroken)
{
    CTUserDefaults &d = CTUserDefaults::standardUserDefaults();
    d.removeObjectForKey(QLatin1String(E131UUIDKey));
    const auto first = QZDMXEthernetInterface::UUIDArray();
    EXPECT_EQ(QZDMXEthernetInterface::UUIDArray(), first);
    EXPECT_EQ(d.arrayForKey(QLatin1String(E131UUIDKey)).size(), 16);

    for (const QVariantList &bad : {QVariantList{1, 2, 3}, QVariantList(16, 300), QVariantList(17, 1)}) {
        d.setObjectForKey(bad, QLatin1String(E131UUIDKey));
        const auto repaired = QZDMXEthernetInterface::UUIDArray();
        EXPECT_NE(repaired, first);
        EXPECT_EQ(QZDMXEthernetInterface::UUIDArray(), repaired);
    }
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
    EXPECT_EQ(QZDMXEthernetInterface::getNetIPStringForProtocolUniverse(2, 63998), QStringLiteral("239.255.249.254"));
    const QString mac = QZDMXEthernetInterface::getEn0MACstring();
    const QString artnet = QZDMXEthernetInterface::getNetIPStringForProtocolUniverse(0, 1);
    EXPECT_TRUE(artnet.startsWith(QStringLiteral("2.")));
    EXPECT_TRUE(QZDMXEthernetInterface::getNetIPStringForProtocolUniverse(1, 1).startsWith(QStringLiteral("10.")));
    if (!mac.isEmpty()) {
        const QStringList b = mac.split(QLatin1Char(':'));
        ASSERT_EQ(b.size(), 6);
        EXPECT_EQ(artnet, QStringLiteral("2.%1.%2.%3").arg(98 + (b[3].toInt(nullptr, 16) & 15))
                              .arg(b[4].toInt(nullptr, 16)).arg(b[5].toInt(nullptr, 16)));
    }
}

TEST_F(EthernetOutput, TargetFollowsTheBroadcastAddressWhenAsked)
{
    Receiver rx;
    QZDMXEthernetConfig config = artNetConfig(QStringLiteral(""));
    config.setSetTargetToBroadcast(true);
    auto out = loopbackOutput(config, rx.port());
    std::shared_ptr<const QZDMXEthernetConfig> announced;
    CTNotificationCenter::defaultCenter().addObserver(this, QLatin1String(DMXEthernetConfigChangedNotification), out.get(),
                                                      [&](const CTNotification &n) {
                                                          if (auto c = n.payloadAs<std::shared_ptr<const QZDMXEthernetConfig>>())
                                                              announced = *c;
                                                      });
    ASSERT_TRUE(start(*out, Frame::pattern(1)));
    EXPECT_EQ(out->defaultBroadcastAddress(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(out->config()->targetAddress(), QStringLiteral("127.0.0.1"));
    ASSERT_TRUE(waitUntil([&] {
        QCoreApplication::processEvents();
        return announced != nullptr;
    }));
    EXPECT_EQ(announced->targetAddress(), QStringLiteral("127.0.0.1"));
    CTNotificationCenter::defaultCenter().removeObserver(this);
    rx.drain();
    writePass(*out, Frame::pattern(1));
    EXPECT_EQ(rx.queued().size(), 530) << "the empty target was replaced by the broadcast address";
}

TEST_F(EthernetOutput, SharedInstances)
{
    // No pass runs, so no socket is made on the fixed ports.
    EXPECT_FALSE(QZDMXEthernetInterface::ethernetEnabled());
    QZDMXEthernetConfig config = artNetConfig();
    const auto artnet = QZDMXEthernetInterface::initSharedArtNetInterfaceWithConfig(config);
    EXPECT_EQ(QZDMXEthernetInterface::initSharedArtNetInterfaceWithConfig(sacnConfig()), artnet) << "made once";
    EXPECT_TRUE(QZDMXEthernetInterface::ethernetEnabled());
    EXPECT_EQ(QZDMXEthernetInterface::sharedSACNInterface(), nullptr);
    EXPECT_EQ(QZDMXEthernetInterface::sharedArtNetConfig()->outprotocol(), 0);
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

namespace {

// Hands out a new in-memory socket per call and keeps each one's wire, in order.
struct Wires
{
    std::vector<std::shared_ptr<MemoryDatagramSocket::Wire>> made;
    DatagramSocketFactory factory()
    {
        return [this] {
            made.push_back(std::make_shared<MemoryDatagramSocket::Wire>());
            return std::unique_ptr<DatagramSocket>(std::make_unique<MemoryDatagramSocket>(made.back()));
        };
    }
};

QZDMXEthernetInterface::Options memoryOptions(Wires &wires, std::shared_ptr<QZTestClock> clock)
{
    QZDMXEthernetInterface::Options options;
    options.socketFactory = wires.factory();
    options.clock = std::move(clock);
    options.sendThread = false;
    return options;
}

} // namespace

// A receiver on this computer that holds the protocol's port must get what we
// send it: the output socket never binds that port, and never keeps what it
// receives.
TEST_F(EthernetOutput, OutputSocketLeavesTheProtocolPortToReceivers)
{
    QZDMXEthernetConfig sacnUnicast = sacnConfig();
    sacnUnicast.setSendToTarget(true);
    sacnUnicast.setTargetAddress(QStringLiteral("127.0.0.1"));
    for (const QZDMXEthernetConfig &config : {artNetConfig(), artNetConfig(QStringLiteral("*")), sacnUnicast, sacnConfig()}) {
        SCOPED_TRACE(config.outprotocol());
        Wires wires;
        QZDMXEthernetInterface out(config, memoryOptions(wires, std::make_shared<QZTestClock>()),
                                   [](const QString &, const QString &) { return QStringLiteral("192.0.2.255"); });
        writePass(out, Frame::pattern(1));
        out.sendIfDue();
        ASSERT_EQ(wires.made.size(), 1u);
        const auto &wire = wires.made[0];
        ASSERT_TRUE(wire->isBound());
        EXPECT_NE(wire->boundPort(), QZDMXEthernetInterface::kArtNetPort);
        EXPECT_NE(wire->boundPort(), QZDMXEthernetInterface::kSACNPort);
        const auto sent = wire->sent();
        ASSERT_EQ(sent.size(), 1u);
        const bool sacn = config.outprotocol() == QZDMXEthernetConfig::kProtocolSACN;
        EXPECT_EQ(sent[0].port, sacn ? QZDMXEthernetInterface::kSACNPort : QZDMXEthernetInterface::kArtNetPort);

        // What reaches the socket is read and dropped after each send.
        for (int i = 0; i < 3; ++i)
            wire->inject("Art-Net", UdpSocket::ipv4(192, 0, 2, 9), 6454);
        writePass(out, Frame::pattern(1));
        MemoryDatagramSocket reader(wire);
        char byte;
        EXPECT_LT(reader.receive(&byte, 1, 0ms), 0) << "left in the queue";
        out.close();
    }
}

TEST_F(EthernetOutput, QuietOutputIsRepeatedThenKeptAlive)
{
    struct Case
    {
        const char *name;
        QZDMXEthernetConfig config;
        std::vector<double> sendTimes; // seconds after the last change
    };
    const Case cases[] = {
        {"sACN: three repeats, then under a second apart", sacnConfig(), {0.1, 0.2, 0.3, 1.1, 1.9, 2.7}},
        {"Art-Net: once a second", artNetConfig(), {1.0, 2.0, 3.0}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        const bool sacn = k.config.outprotocol() == QZDMXEthernetConfig::kProtocolSACN;
        Wires wires;
        auto clock = std::make_shared<QZTestClock>();
        QZDMXEthernetInterface out(k.config, memoryOptions(wires, clock), {});
        const Frame frame = Frame::pattern(1, 9);
        writePass(out, frame); // starts sending; the first round sends the frame
        out.sendIfDue();
        ASSERT_EQ(out.sendCount(), 1u);
        clock->advance(0.05);
        writePass(out, frame); // the last change
        ASSERT_EQ(out.sendCount(), 2u);
        ASSERT_EQ(wires.made.size(), 1u);
        const auto &wire = wires.made[0];
        ASSERT_EQ(wire->takeSent().size(), 2u);

        const double changed = clock->now();
        for (const double at : k.sendTimes) {
            const double next = out.sendIfDue();
            EXPECT_NEAR(next - changed, at, 1e-9);
            clock->set(next - 0.001);
            out.sendIfDue();
            EXPECT_TRUE(wire->sent().empty()) << "early at " << at;
            clock->set(next);
            out.sendIfDue();
            const auto sent = wire->takeSent();
            ASSERT_EQ(sent.size(), 1u) << "at " << at;
            const QByteArray &packet = sent[0].data;
            ASSERT_EQ(packet.size(), sacn ? 638 : 530);
            const int start = QZDMXEthernetInterface::dmxStartIndexForProtocol(k.config.outprotocol());
            EXPECT_EQ(std::memcmp(packet.constData() + start, frame.levels.data(), 512), 0);
        }
        out.close();
    }
}
