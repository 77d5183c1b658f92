/*
 * Checks how a message collects bytes, how its readers turn them into channel, kind, text, numbers
 * and times, and how timecode converts between fields, seconds and text. Messages are built byte
 * by byte without a receiving port, and the readers that take an index start from that position in
 * the bytes.
 */
#include "remote/QZMIDIMessage.h"
#include "remote/QZMIDITimecode.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tessaline;

namespace {

QZMIDIMessage messageOf(std::initializer_list<int> bytes)
{
    QZMIDIMessage m;
    for (int b : bytes)
        m.addMessageByte(b);
    return m;
}

TEST(QZMIDIMessage, HoldsAtMost128BytesAndReadsZeroBeyond)
{
    QZMIDIMessage m;
    for (int i = 0; i < 130; ++i)
        m.addMessageByte(i + 0x100); // low 8 bits kept
    // Of the 130 bytes the last two are dropped, and the 128th, 0x17F, is stored as 127.
    EXPECT_EQ(m.count(), 128);
    EXPECT_EQ(m.msgByteAtIndex(0), 0x00);
    EXPECT_EQ(m.msgByteAtIndex(127), 127);
    EXPECT_EQ(m.msgByteAtIndex(128), 0);
    EXPECT_EQ(m.msgByteAtIndex(-1), 0);
    EXPECT_EQ(QZMIDIMessage().dataThree(), 0);
}

TEST(QZMIDIMessage, ChannelKindAndFormats)
{
    // The low four bits count channels from 0, so 0xF reads as 16; the kind is the high four bits,
    // 0xC or 12.
    EXPECT_EQ(messageOf({0x9F}).channel(), 16);
    EXPECT_EQ(messageOf({0xC3}).message(), 12);
    const QZMIDIMessage msc = messageOf({0xF0, 0x7F, 0x05, 0x02, 0x06, 0x01});
    EXPECT_TRUE(msc.matchesDeviceID(5));
    EXPECT_FALSE(msc.matchesDeviceID(6));
    // Device 0x7F in a message addresses every device, so it matches 9 as well.
    EXPECT_TRUE(messageOf({0xF0, 0x7F, 0x7F}).matchesDeviceID(9));
    EXPECT_TRUE(msc.isChaserOrAllCallComandFormat());
    EXPECT_FALSE(msc.isLightingOrAllCallComandFormat());
    EXPECT_TRUE(msc.shouldPostComandFormat());
    EXPECT_EQ(msc.mscCommand(), 1);
}

TEST(QZMIDIMessage, TextAndValuesFromBytes)
{
    const QZMIDIMessage m = messageOf({0xF0, 0x7F, 0x01, 0x02, 0x01, 0x01, 0x31, 0x2E, 0x35, 0x00, 0x32});
    // Text runs to the next 0x00 or to the end of the message; a start index past the last byte
    // gives a null string.
    EXPECT_EQ(m.stringFromBytesStartingAtIndex(6), QStringLiteral("1.5"));
    EXPECT_EQ(m.stringFromBytesStartingAtIndex(10), QStringLiteral("2"));
    EXPECT_TRUE(messageOf({0xF0, 0x7F, 0x01, 0x02, 0x01, 0x01}).stringFromBytesStartingAtIndex(6).isNull());
    // Two 7-bit bytes, the low one first: 127 + 127 * 128 = 16383.
    EXPECT_EQ(messageOf({0x7F, 0x7F}).valueFromBytesStartingAtIndex(0), 16383);
    EXPECT_EQ(messageOf({0x7F}).valueFromBytesStartingAtIndex(0), 127); // the missing high byte reads 0
    EXPECT_EQ(messageOf({0x7F}).valueFromBytesStartingAtIndex(1), 0);
}

TEST(QZMIDIMessage, MSCTimes)
{
    // 30 fps with hundredths of a frame.
    EXPECT_DOUBLE_EQ(messageOf({0x61, 0x02, 0x03, 0x0F, 0x32}).timeintervalFromBytesStartingAtIndex(0),
                     3723 + 15 / 30.0 + 50 / 3000.0);
    // Bit 5 of the frame byte: ff is not hundredths; 24 fps.
    EXPECT_DOUBLE_EQ(messageOf({0x21, 0x02, 0x03, 0x2F, 0x32}).timeintervalFromBytesStartingAtIndex(0),
                     3723 + 15 / 24.0);
    // Without ff it reads 0; with fewer than four bytes there is no time.
    EXPECT_DOUBLE_EQ(messageOf({0x61, 0x02, 0x03, 0x0F}).timeintervalFromBytesStartingAtIndex(0), 3723.5);
    EXPECT_EQ(messageOf({0x61, 0x02, 0x03}).timeintervalFromBytesStartingAtIndex(0), -1);
}

TEST(QZMIDITimecode, TextsAndSeconds)
{
    struct Row
    {
        double seconds;
        const char *text;
    };
    const Row rows[] = {
        {3723.5, "1:02:03:15"},
        {1.999, "0:00:01:30"}, // the fraction's frames round on their own: frame 30, no carry
        {0.99, "0:00:00:30"},
        {2.0, "0:00:02:00"},
        {0.5, "0:00:00:15"},
        {0, "0:00:00:00"},
    };
    for (const Row &r : rows)
        EXPECT_EQ(QZMIDITimecode::timecodeStringWithSeconds(r.seconds), QLatin1String(r.text)) << r.seconds;
    const QZMIDITimecode tc(1, 0, 0, 15, 3);
    // With 3 as the last argument a frame lasts 1/29.97 s, while the hour still counts as 3600 s.
    EXPECT_DOUBLE_EQ(tc.secondsValue(), 3600 + 15 / 29.97);
    EXPECT_EQ(tc.stringRepresentation(), QStringLiteral("1:00:00:15"));
    EXPECT_EQ(tc.type(), QZMIDIPost::Timecode);
}

} // namespace
