// The console's own ArtPoll and ArtPollReply, byte by byte where it matters.
#include "dmx/ArtNetControlPackets.h"
#include "dmx/DMXInputPackets.h"
#include "platform/UdpSocket.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace tessaline;
using namespace tessaline::ArtNetControlPackets;

TEST(ArtNetControlPackets, Poll)
{
    const auto p = artPoll();
    // Eight bytes are compared so that the zero ending the identifier counts too. The OpCode
    // follows low byte first, so 0x00, 0x20 is 0x2000.
    EXPECT_EQ(std::memcmp(p.data(), "Art-Net\0", 8), 0);
    EXPECT_EQ(p[8], 0x00);
    EXPECT_EQ(p[9], 0x20);
    EXPECT_EQ(p[11], 14);
    EXPECT_EQ(p[12], 0x06);
    EXPECT_EQ(DMXInputPackets::artNetOpCode(p), DMXInputPackets::kOpPoll);
}

TEST(ArtNetControlPackets, ReplyFieldsAndNamesByBytes)
{
    ReplyFields f;
    f.address = UdpSocket::ipv4(10, 1, 2, 3);
    f.netSwitch = 2;
    f.subSwitch = 1;
    // 12 characters but 24 bytes of UTF-8: cut to 17 bytes at a character boundary.
    f.shortName = QString::fromUtf8("ÄÄÄÄÄÄÄÄÄÄÄÄ");
    f.hostName = QString(80, QLatin1Char('h'));
    f.counter = 42;
    f.ports = {{0x80, 0, 0x80, 0, 3}, {0x80, 0, 0x80, 0, 4}, {}, {}, {}, {}}; // six asked, four written
    const auto p = artPollReply(f);
    EXPECT_EQ(DMXInputPackets::artNetOpCode(p), DMXInputPackets::kOpPollReply);
    // The address goes out in the byte order in which it is held, with no swap.
    EXPECT_EQ(std::memcmp(p.data() + 10, &f.address, 4), 0);
    // The port number is written low byte first: 0x36, 0x19 is 0x1936, or 6454.
    EXPECT_EQ(p[14], 0x36);
    EXPECT_EQ(p[15], 0x19);
    EXPECT_EQ(p[18], 2);
    EXPECT_EQ(p[19], 1);
    EXPECT_EQ(p[20], 0x2E);
    EXPECT_EQ(p[21], 0x6B);
    EXPECT_EQ(p[24], 0x7A);
    EXPECT_EQ(p[25], 0x71);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(p.data() + 26)), QString::fromUtf8("ÄÄÄÄÄÄÄÄ").toUtf8());
    // The short name field is bytes 26 to 43. Eight two-byte characters fill 16 bytes, a ninth
    // would need 18, and the last byte must stay zero.
    EXPECT_EQ(p[43], 0);
    // The long name drops characters past U+009D and stays within 63 bytes.
    const QByteArray longName(reinterpret_cast<const char *>(p.data() + 44));
    // The @ takes one of the 63 bytes, leaving 62 of the 80 host name characters. The field's last
    // byte, 107, is its terminator.
    EXPECT_EQ(longName, "@" + QByteArray(62, 'h'));
    EXPECT_EQ(p[107], 0);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(p.data() + 108)), "#0001 [0042] Tessaline OK");
    EXPECT_EQ(p[173], 4);
    EXPECT_EQ(p[174], 0x80);
    // The fifth value of each port entry lands here, one byte per port from 190 on.
    EXPECT_EQ(p[190], 3);
    EXPECT_EQ(p[191], 4);
    EXPECT_EQ(p[200], 1);
    EXPECT_EQ(p[212], 0x1C);
}

TEST(ArtNetControlPackets, CounterAndInputPorts)
{
    // The counter runs from 0 to 9999 and wraps, which keeps it within the four digits printed in
    // the node report, such as [0042].
    EXPECT_EQ(nextReplyCounter(0), 1);
    EXPECT_EQ(nextReplyCounter(9998), 9999);
    EXPECT_EQ(nextReplyCounter(9999), 0);
    struct Case
    {
        int u;
        qint64 count;
        int ports;
    };
    for (const Case c : {Case{0, 8, 4}, Case{10, 8, 2}, Case{8, 8, 4}, Case{12, 8, 0}, Case{13, 8, 1}, Case{3, 2, 2},
                         Case{3, 0, 0}}) {
        // Four ports is the most reported, even for a count of 8; a count of 2 from universe 3
        // gives two and a count of 0 none.
        EXPECT_EQ(inputPortCount(c.u, c.count), c.ports) << c.u << " " << c.count;
    }
}
