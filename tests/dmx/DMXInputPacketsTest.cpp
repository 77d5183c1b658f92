// Received Art-Net and E1.31 datagrams: every OpCode's minimum length, slot
// counts bounded by the bytes present, and the E1.31 length checks.
#include "dmx/DMXInputPackets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

using namespace tessaline;
using namespace tessaline::DMXInputPackets;

namespace {

std::vector<quint8> artNet(quint16 opCode, int length)
{
    std::vector<quint8> d(std::max<std::size_t>(std::size_t(length), 12), 0);
    std::memcpy(d.data(), "Art-Net", 8);
    d[8] = quint8(opCode & 0xFF);
    d[9] = quint8(opCode >> 8);
    d[11] = 14;
    d.resize(std::size_t(length));
    return d;
}

std::vector<quint8> artDmx(int announced, int length)
{
    auto d = artNet(kOpDmx, std::max(length, 18));
    d[12] = 7;    // sequence
    d[14] = 0x13; // sub-net 1, universe 3
    d[15] = 2;    // net
    d[16] = quint8(announced >> 8);
    d[17] = quint8(announced & 0xFF);
    for (int i = 18; i < length; ++i)
        d[std::size_t(i)] = quint8(i);
    d.resize(std::size_t(length));
    return d;
}

void put16(std::vector<quint8> &d, int offset, int value)
{
    d[std::size_t(offset)] = quint8(value >> 8);
    d[std::size_t(offset) + 1] = quint8(value & 0xFF);
}

// A well-formed E1.31 data packet carrying count - 1 slots.
std::vector<quint8> e131(int count)
{
    const int length = 125 + count;
    std::vector<quint8> d(std::size_t(length), 0);
    put16(d, 0, 16);
    std::memcpy(d.data() + 4, "ASC-E1.17", 9);
    put16(d, 16, 0x7000 + length - 16);
    for (int i = 0; i < 16; ++i)
        d[std::size_t(22 + i)] = quint8(0xA0 + i);
    put16(d, 38, 0x7000 + length - 38);
    d[108] = 150;
    d[111] = 42;
    d[113] = 0;
    d[114] = 4;
    put16(d, 115, 0x7000 + length - 115);
    put16(d, 123, count);
    for (int i = 126; i < length; ++i)
        d[std::size_t(i)] = quint8(i);
    return d;
}

std::vector<quint8> artRdm(int messageLength)
{
    auto d = artNet(kOpRdm, 24 + messageLength + 1);
    d[24] = 0x01;
    d[25] = quint8(messageLength);
    int sum = 0xCC;
    for (int i = 0; i < messageLength - 1; ++i)
        sum += d[std::size_t(24 + i)];
    put16(d, 24 + messageLength - 1, sum);
    return d;
}

} // namespace

TEST(DMXInputPackets, EachOpCodeNeedsItsMinimumLength)
{
    struct Case
    {
        quint16 opCode;
        int minimum;
    };
    for (const Case c : {Case{kOpDmx, 18}, Case{kOpAddress, 107}, Case{kOpPollReply, 207}, Case{kOpTodData, 28},
                         Case{kOpPoll, 12}, Case{0x9999, 12}}) {
        SCOPED_TRACE(c.opCode);
        EXPECT_FALSE(artNetOpCode(artNet(c.opCode, c.minimum - 1)));
        EXPECT_EQ(artNetOpCode(artNet(c.opCode, c.minimum)), c.opCode);
    }
    // ArtRdm: header, the message (its length byte says how long) and the checksum.
    auto rdm = artRdm(24);
    EXPECT_EQ(artNetOpCode(rdm), kOpRdm);
    EXPECT_TRUE(artRdmChecksumHolds(rdm));
    rdm.pop_back();
    EXPECT_FALSE(artNetOpCode(rdm));
    EXPECT_FALSE(artRdmChecksumHolds(rdm));
    EXPECT_FALSE(artNetOpCode(artNet(kOpRdm, 25))); // not even the length byte
}

TEST(DMXInputPackets, ArtNetIdMustMatch)
{
    auto d = artNet(kOpPoll, 14);
    d[7] = 'x';
    EXPECT_FALSE(artNetOpCode(d));
    d = artNet(kOpPoll, 14);
    d[3] = 'n';
    EXPECT_FALSE(artNetOpCode(d));
}

TEST(DMXInputPackets, ArtRdmChecksumMismatchIsRefused)
{
    auto d = artRdm(30);
    d[30] ^= 1;
    EXPECT_FALSE(artRdmChecksumHolds(d));
}

TEST(DMXInputPackets, ArtDmxSlotsAreBoundedByTheBytesPresent)
{
    struct Case
    {
        int announced;
        int length;
        int slots;
    };
    for (const Case c : {Case{512, 100, 82}, Case{512, 530, 512}, Case{24, 530, 24}, Case{600, 700, 512},
                         Case{512, 18, 0}, Case{0, 100, 0}}) {
        SCOPED_TRACE(testing::Message() << c.announced << " in " << c.length);
        const auto datagram = artDmx(c.announced, c.length);
        const auto data = readArtDmx(datagram);
        ASSERT_TRUE(data);
        EXPECT_EQ(int(data->slots.size()), c.slots);
        if (c.slots > 0) {
            EXPECT_EQ(data->slots[0], 18);
        }
        EXPECT_EQ(data->sequence, 7);
        EXPECT_EQ(data->subUni, 0x13);
        EXPECT_EQ(data->net, 2);
    }
    EXPECT_FALSE(readArtDmx(artDmx(512, 17)));
    EXPECT_FALSE(readArtDmx(artNet(kOpPoll, 100)));
}

TEST(DMXInputPackets, E131DataSlotsFollowTheCount)
{
    for (const auto &[count, slots] : {std::pair{513, 512}, std::pair{101, 100}, std::pair{1, 0}}) {
        const auto packet = e131(count);
        QString error;
        const auto data = readE131Data(packet, &error);
        ASSERT_TRUE(data) << error.toStdString();
        EXPECT_EQ(int(data->slots.size()), slots);
        EXPECT_EQ(data->priority, 150);
        EXPECT_EQ(data->sequence, 42);
        EXPECT_EQ(data->universeLow, 4);
        EXPECT_EQ(data->universeHigh, 0);
        EXPECT_EQ(data->cid[0], 0xA0);
        EXPECT_EQ(data->cid[15], 0xAF);
        if (slots > 0) {
            EXPECT_EQ(data->slots[0], 126);
        }
    }
    EXPECT_EQ(e131(101).size(), 226u);
}

TEST(DMXInputPackets, MalformedE131IsRefusedWithItsMessage)
{
    struct Case
    {
        const char *what;
        std::function<void(std::vector<quint8> &)> damage;
        QString error;
    };
    const std::vector<Case> cases = {
        {"short", [](auto &d) { d.resize(125); }, QStringLiteral("Error: RLP Packet Length")},
        {"preamble", [](auto &d) { d[1] = 17; }, QStringLiteral("Error: RLP Preamble Size")},
        {"id", [](auto &d) { d[5] = 'X'; }, QStringLiteral("Error: ACN Packet ID AXC-E1.17\n")},
        {"root", [](auto &d) { d[17] ^= 1; }, QStringLiteral("Error: DMX over Ethernet Root flags/packet length")},
        {"framing", [](auto &d) { d[39] ^= 1; }, QStringLiteral("Error: DMX over Ethernet Framing flags/packet length\n")},
        {"dmp", [](auto &d) { d[116] ^= 1; }, QStringLiteral("Error: DMX over Ethernet DMP flags/packet length")},
        {"count", [](auto &d) { d[124] ^= 1; }, QStringLiteral("Error: DMX over Ethernet address count/packet length\n")},
        // A datagram cut short after a valid header: the lengths no longer agree.
        {"truncated", [](auto &d) { d.resize(d.size() - 1); }, QStringLiteral("Error: DMX over Ethernet Root")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto d = e131(101);
        c.damage(d);
        QString error;
        EXPECT_FALSE(readE131Data(d, &error));
        EXPECT_TRUE(error.startsWith(c.error)) << error.toStdString();
    }
}

TEST(DMXInputPackets, NonZeroStartCodeIsDroppedSilently)
{
    auto d = e131(101);
    d[125] = 0xDD;
    QString error = QStringLiteral("stale");
    EXPECT_FALSE(readE131Data(d, &error));
    EXPECT_TRUE(error.isEmpty());
}
