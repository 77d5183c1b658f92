// Widget message framing and the frame reader: exact bytes out, and bytes in
// of every size and shape read only as far as the frame allows.
#include "USBWidgetTestSupport.h"

#include "dmx/QZDMXD2XXConnection.h"

#include <gtest/gtest.h>

#include <numeric>

using namespace tessaline;
using namespace tessaline::test;

namespace {

// A view without a copy: the bytes must outlive it. Passing a temporary is fine within one call,
// since the temporary lives until the end of the full expression.
std::span<const quint8> span(const QByteArray &bytes)
{
    return {reinterpret_cast<const quint8 *>(bytes.constData()), size_t(bytes.size())};
}

// The callback captures this, so an instance must stay where it was built and not be copied or
// moved. Each message is copied out of the span because the reader's data is lent for the call.
struct Collected
{
    std::vector<WidgetMessage> messages;
    QZDMXWidgetFrameReader reader{[this](quint8 label, std::span<const quint8> data) {
        messages.push_back({label, QByteArray(reinterpret_cast<const char *>(data.data()), qsizetype(data.size()))});
    }};
};

QByteArray frame(int label, const QByteArray &data)
{
    std::vector<quint8> out(size_t(data.size()) + WidgetFrameOverhead);
    // The encoder returns the number of bytes written, and just that many are kept from the
    // buffer.
    const int n = encodeWidgetMessage(quint8(label), span(data), out);
    return QByteArray(reinterpret_cast<const char *>(out.data()), n);
}

} // namespace

TEST(USBWidgetFrame, ShortDMXMessagesArePaddedToTheMinimumFrame)
{
    std::array<quint8, 600> out{};
    std::array<quint8, 10> slots{};
    std::iota(slots.begin(), slots.end(), quint8(1));
    const int n = encodeDMXMessage(WidgetLabel::SendDMX, slots, out);
    QByteArray expected = bytes({0x7E, 0x06, 0x19, 0x00, 0x00});
    for (int i = 1; i <= 10; ++i)
        expected.append(char(i));
    // Start code, 10 slots and 14 zeros make 25 data bytes, the 0x19 in the length field. With
    // four bytes in front and the end byte the frame is 30 bytes long.
    expected.append(QByteArray(14, '\0'));
    expected.append(char(0xE7));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(out.data()), n), expected);

    // A full universe: length 513, and never more than 512 slots whatever is given.
    std::array<quint8, 1024> many{};
    ASSERT_EQ(encodeDMXMessage(WidgetLabel::SendDMXPort2, many, out), 4 + 513 + 1);
    // Label 231 has the same value as the end byte 0xE7, so a frame can't be split by searching
    // for that value.
    EXPECT_EQ(out[1], 231);
    EXPECT_EQ(out[2] | (out[3] << 8), 513);
    // Too small a buffer writes nothing.
    std::array<quint8, 20> small{};
    EXPECT_EQ(encodeDMXMessage(WidgetLabel::SendDMX, slots, small), 0);
}

TEST(USBWidgetFrame, ReaderJoinsMessagesSplitAnywhereAndSkipsNoise)
{
    const QByteArray stream = bytes({0x00, 0x55}) + frame(5, bytes({0, 0, 10, 20, 30})) + frame(10, bytes({1, 2, 3, 4}))
                              + frame(255, QByteArray()) + frame(3, QByteArray(7, char(9)));
    // The stream is 38 bytes long, so pieces of 64 deliver it in one call and pieces of 1 split
    // every field of every frame. The two noise bytes in front must not cost the first message.
    for (int piece : {1, 2, 3, 7, 64}) {
        SCOPED_TRACE(piece);
        Collected c;
        for (int at = 0; at < stream.size(); at += piece)
            c.reader.addBytes(span(stream.mid(at, piece)));
        ASSERT_EQ(c.messages.size(), 4u);
        EXPECT_EQ(c.messages[0].label, 5);
        EXPECT_EQ(c.messages[0].data, bytes({0, 0, 10, 20, 30}));
        EXPECT_EQ(c.messages[1].data, bytes({1, 2, 3, 4}));
        EXPECT_EQ(c.messages[2].label, 255);
        // A length of 0 is still a complete message and must be reported with empty data.
        EXPECT_TRUE(c.messages[2].data.isEmpty());
        EXPECT_EQ(c.messages[3].data.size(), 7);
        EXPECT_FALSE(c.reader.isInsideMessage());
    }
}

TEST(USBWidgetFrame, BadFramesAreDroppedAndTheNextOneStillReads)
{
    USBLogCapture log;
    struct Case
    {
        const char *name;
        QByteArray bad;
        const char *logged;
    };
    QByteArray overlong = bytes({0x7E, 5, 0xBC, 0x02}); // length 700
    overlong.append(QByteArray(700, char(0x11)));
    // In the second case the length is 2, so the seventh byte stands where the end byte belongs,
    // and 0x00 there rejects the frame. A null text means that the log is not checked.
    const std::vector<Case> cases = {
        {"length 700 refused before any data", overlong, "DMX In:  buffer overrun."},
        {"wrong end byte", bytes({0x7E, 5, 2, 0, 0, 0, 0x00}), nullptr},
        {"613 bytes without a start", QByteArray(613, char(0x01)), "DMX In:  No start code read"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Collected collected;
        collected.reader.addBytes(span(c.bad));
        // Drops whatever state the bad bytes left, so the good frame is read from a fresh start.
        collected.reader.reset();
        collected.reader.addBytes(span(frame(5, bytes({0, 0, 42}))));
        ASSERT_EQ(collected.messages.size(), 1u);
        EXPECT_EQ(collected.messages[0].data, bytes({0, 0, 42}));
        if (c.logged) {
            EXPECT_TRUE(log.text().contains(QLatin1String(c.logged)));
        }
    }
    // Without the reset in between the 700-byte body is skipped as noise, and
    // the frame after it still reads.
    Collected collected;
    // The filler 0x11 is not the start byte 0x7E, so nothing in the refused body can look like a
    // new frame.
    collected.reader.addBytes(span(overlong + frame(5, bytes({0, 0, 7}))));
    ASSERT_EQ(collected.messages.size(), 1u);
    EXPECT_EQ(collected.messages[0].data, bytes({0, 0, 7}));
}

TEST(USBWidgetFrame, StalledMessagesAreGivenUpWithTheirReason)
{
    USBLogCapture log;
    struct Case
    {
        QByteArray partial;
        const char *logged;
    };
    // The reason depends on what had arrived. In the first case four of six data bytes came and
    // the last is 0xE7, so it counts as an early end after 3 bytes. In the third the one data byte
    // is complete and just the end byte is missing.
    const std::vector<Case> cases = {
        {bytes({0x7E, 5, 6, 0, 0, 0, 1, 0xE7}), "End of message before end of data.\nLength field: 6, actual received: 3"},
        {bytes({0x7E, 5, 6, 0, 0, 0, 1}), "DMX In:  Read length error and no end code"},
        {bytes({0x7E, 5, 1, 0, 9}), "DMX In:  Dropped, no end code"},
        {bytes({0x7E, 5, 6, 0}), "DMX In:  Read length error and no end code"}, // nothing after the length
    };
    for (const Case &c : cases) {
        Collected collected;
        collected.reader.addBytes(span(c.partial));
        EXPECT_TRUE(collected.reader.isInsideMessage());
        // Stands for the input going quiet: the reader must leave the message, log why, and report
        // nothing.
        collected.reader.inputStalled();
        EXPECT_FALSE(collected.reader.isInsideMessage());
        EXPECT_TRUE(collected.messages.empty());
        EXPECT_TRUE(log.text().contains(QLatin1String(c.logged))) << c.logged;
    }
}

TEST(USBWidgetFrame, FTDIStatusTexts)
{
    // Statuses 1 and 7 have names; 0 and 8, just outside that range, fall back to the number.
    EXPECT_EQ(QZDMXD2XXConnection::ftErrorString(1), QStringLiteral("FT_INVALID_HANDLE"));
    EXPECT_EQ(QZDMXD2XXConnection::ftErrorString(7), QStringLiteral("FT_INVALID_BAUD_RATE"));
    EXPECT_EQ(QZDMXD2XXConnection::ftErrorString(8), QStringLiteral("FT_STATUS 8"));
    EXPECT_EQ(QZDMXD2XXConnection::ftErrorString(0), QStringLiteral("FT_STATUS 0"));
}
