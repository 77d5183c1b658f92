/*
 * Pins the bytes of outgoing OSC messages. Fixed forms are compared with hand-built packets, a
 * message with ten argument types is sent back through the decoder, and the rest covers the size
 * limit and SLIP framing. The builders return a finished message, and a length of zero is how they
 * show that it did not fit.
 */
#include "OSCTestSupport.h"

#include "remote/QZOSCPacketDecoder.h"
#include "remote/QZOSCSendMessage.h"

#include <gtest/gtest.h>

using namespace tessaline;
using namespace tessaline::test;

namespace {

QByteArray hex(const char *h)
{
    return QByteArray::fromHex(h);
}

TEST(QZOSCSendMessage, FixedFormsHaveTheirExactBytes)
{
    // 3f000000 is 0.5 as a big-endian 32-bit float.
    EXPECT_EQ(QZOSCSendMessage::messageWithValue("/1/cmdline", 0.5f).toByteArray(),
              Packet().text("/1/cmdline").text(",f").raw(hex("3f000000")).bytes());
    // The ten address characters and their null are padded to 12 bytes; tags and value add 4 each,
    // which gives 20.
    EXPECT_EQ(QZOSCSendMessage::messageWithValue("/1/cmdline", 0.5f).length(), 20u);
    EXPECT_EQ(QZOSCSendMessage::messageWithInteger("/n", -2).toByteArray(), Packet().text("/n").text(",i").int32(-2).bytes());
    EXPECT_EQ(QZOSCSendMessage::messageWithString("/s", "abc").length(), 4u + 4 + 4);
    // Four characters leave no room for the null in the first word, so the string takes 8 bytes,
    // where "abc" above takes 4.
    EXPECT_EQ(QZOSCSendMessage::messageWithString("/s", "abcd").length(), 4u + 4 + 8);
    EXPECT_EQ(QZOSCSendMessage::messageWithString1String2("/s", "@content", "go").toByteArray(),
              Packet().text("/s").text(",ss").text("@content").text("go").bytes());
    EXPECT_EQ(QZOSCSendMessage::messageWithData("/b", "12345").toByteArray(),
              Packet().text("/b").text(",b").int32(5).raw(QByteArray("12345\0\0\0", 8)).bytes());
}

TEST(QZOSCSendMessage, WholeMessagesRoundTripThroughTheDecoder)
{
    QZOSCMessage m(QStringLiteral("/fwd/me"));
    m.addArgument(QZOSCArgument::argumentWithInt(42));
    m.addArgument(QZOSCArgument::argumentWithType(QZOSCArgument::TrueType));
    m.addArgument(QZOSCArgument::argumentWithString("text"));
    m.addArgument(QZOSCArgument::argumentWithDouble(-1.25));
    // The fractions used here are exact in binary, so the decoded values can be compared with ==
    // below.
    m.addArgument(QZOSCArgument::argumentWithTimestamp(3.5));
    m.addArgument(QZOSCArgument::argumentWithFloat(0.75f));
    m.addArgument(QZOSCArgument::argumentWithData("xyz"));
    m.addArgument(QZOSCArgument::argumentWithType(QZOSCArgument::FalseType));
    m.addArgument(QZOSCArgument::argumentWithType(QZOSCArgument::ImpulseType));
    m.addArgument(QZOSCArgument::argumentWithType(QZOSCArgument::NullType));
    const QZOSCSendMessage encoded = QZOSCSendMessage::messageWith(m);
    // T adds a tag but no data, so the bytes are compared only up to the integer; the decoder
    // checks the rest.
    EXPECT_TRUE(encoded.toByteArray().startsWith(Packet().text("/fwd/me").text(",iTsdtfbFIN").int32(42).bytes()));

    Recorder recorder;
    QZOSCPacketDecoder decoder(&recorder);
    decoder.packetReceived(encoded.bytes(), encoded.length());
    const auto got = recorder.messages();
    ASSERT_EQ(got.size(), 1u);
    ASSERT_EQ(got[0].argumentCount(), m.argumentCount());
    EXPECT_EQ(got[0].addressPatternString(), "/fwd/me");
    for (int i = 0; i < m.argumentCount(); ++i) {
        EXPECT_EQ(got[0].argumentAtIndex(i)->type(), m.argumentAtIndex(i)->type()) << i;
        EXPECT_EQ(got[0].argumentAtIndex(i)->dv(), m.argumentAtIndex(i)->dv()) << i;
        EXPECT_EQ(got[0].argumentAtIndex(i)->sv(), m.argumentAtIndex(i)->sv()) << i;
        // "xyz" needs one byte of padding on the wire, which must not come back as part of the
        // blob.
        EXPECT_EQ(got[0].argumentAtIndex(i)->bv(), m.argumentAtIndex(i)->bv()) << i;
    }
}

TEST(QZOSCSendMessage, TooLongGivesLengthZero)
{
    EXPECT_EQ(QZOSCSendMessage::messageWithValue(QString(5000, 'a'), 1).length(), 0u);
    // 4092 characters and the null fill 4096 bytes exactly, which leaves nothing for tags and
    // value.
    EXPECT_EQ(QZOSCSendMessage::messageWithValue("/" + QString(4091, 'a'), 1).length(), 0u); // address fits, value not
    EXPECT_EQ(QZOSCSendMessage::messageWithData("/a", QByteArray(4090, 'x')).length(), 0u);
    // Address, tags and blob size take 12 bytes, and 4084 needs no padding, so this lands exactly
    // on the limit.
    EXPECT_EQ(QZOSCSendMessage::messageWithData("/a", QByteArray(4084, 'x')).length(), 4096u);
    QZOSCMessage longAddress;
    // 2100 parts of "/a" join to 4200 characters, so the address alone is too long.
    longAddress.setAddressPattern(QStringList(2100, QStringLiteral("a")));
    EXPECT_EQ(QZOSCSendMessage::messageWith(longAddress).length(), 0u);
}

TEST(QZOSCSendMessage, SlipFrameEscapesEndAndEscBytes)
{
    const QZOSCSendMessage blob = QZOSCSendMessage::messageWithData("/a", hex("c001db"));
    const QByteArray framed = QZOSCSendMessage::messageWithSlipEncodedMessage(blob).toByteArray();
    EXPECT_TRUE(framed.startsWith(hex("c0")));
    // c0 becomes dbdc, 01 stays, db becomes dbdd; then come the padding byte 00 and the closing
    // c0.
    EXPECT_TRUE(framed.endsWith(hex("dbdc01dbdd00c0")));
    // Two escaped bytes add one each, and the frame adds an END at both ends.
    EXPECT_EQ(framed.size(), blob.length() + 2 + 2);

    // A full-size message of END bytes doubles and still goes out whole.
    const QZOSCSendMessage full = QZOSCSendMessage::messageWithData("/a", QByteArray(4084, char(0xC0)));
    ASSERT_EQ(full.length(), 4096u);
    EXPECT_EQ(QZOSCSendMessage::messageWithSlipEncodedMessage(full).length(), 4096u + 4084 + 2);
    // An empty message gives an empty result, not a frame of two END bytes.
    EXPECT_EQ(QZOSCSendMessage::messageWithSlipEncodedMessage(QZOSCSendMessage()).length(), 0u);
}

} // namespace
