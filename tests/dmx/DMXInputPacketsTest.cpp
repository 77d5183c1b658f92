// Received Art-Net and E1.31 datagrams: every OpCode's minimum length, slot
// counts bounded by the bytes present, and the E1.31 length checks.
#include "DMXInputTestPackets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

using namespace tessaline;
using namespace tessaline::DMXInputPackets;
using namespace tessaline::test;


// Checks the Art-Net and E1.31 readers against datagrams made by the builders, some of them then
// cut short or altered. The Art-Net tests start with the OpCode reader, which yields nothing for a
// wrong ID or too few bytes, and go on to the RDM checksum and DMX slots. The E1.31 tests confirm
// the fields of good packets, then damage one spot per case and compare the message that comes
// back.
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
    // artRdm(24) is 49 bytes: 24 of header, 23 of message and 2 of checksum. Dropping the last one
    // leaves half a checksum, so both functions must refuse it.
    rdm.pop_back();
    EXPECT_FALSE(artNetOpCode(rdm));
    EXPECT_FALSE(artRdmChecksumHolds(rdm));
    EXPECT_FALSE(artNetOpCode(artNet(kOpRdm, 25))); // not even the length byte
}

TEST(DMXInputPackets, ArtNetIdMustMatch)
{
    auto d = artNet(kOpPoll, 14);
    // Byte 7 is the zero that ends the ID, so the comparison has to cover eight bytes, not just
    // the seven visible characters.
    d[7] = 'x';
    EXPECT_FALSE(artNetOpCode(d));
    d = artNet(kOpPoll, 14);
    d[3] = 'n';
    EXPECT_FALSE(artNetOpCode(d));
}

TEST(DMXInputPackets, ArtRdmChecksumMismatchIsRefused)
{
    auto d = artRdm(30);
    // Byte 30 lies inside the message (24 to 52), so the sum moves by one while the stored
    // checksum at 53 and 54 stays.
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
    // The result is the least of the announced count, the bytes after the 18-byte header and 512:
    // 100 bytes leave 82, and 600 announced in 700 bytes gives 512.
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
    // The count includes the start code, so 513 means 512 slots and 1 means none.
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
    // The intact packet is 226 bytes. Flipping a low bit puts one length off by one, such as 101
    // to 100 in the count. The truncated packet fails at the root length, which says 210 when only
    // 209 bytes remain from offset 16.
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
    // Starting with old text shows that the reader clears the error itself on a silent drop.
    QString error = QStringLiteral("stale");
    EXPECT_FALSE(readE131Data(d, &error));
    EXPECT_TRUE(error.isEmpty());
}
