/*
 * Feeds byte streams to the MIDI parser and compares the posts that come out, written as short
 * texts. The parser keeps state between bytes: running status, an unfinished message, system
 * exclusive data and timecode pieces. Most cases are table rows that go through parse() and
 * describe(); two tests stand apart, for the length limit and for messages split over several
 * calls. Posts arrive inside processMIDIPacket, so nothing has to wait.
 */
#include "remote/QZMIDIByteParser.h"

#include "MIDITestSupport.h"

#include <gtest/gtest.h>

using namespace tessaline;
using tessaline::test::midiBytes;

namespace {

// What a post looks like in the table: its kind and bytes, or a timecode text.
QString describe(const QZMIDIByteParser::Post &post)
{
    // The leading 4 is this helper's own mark for timecode; for messages the digit is the type: 0
    // go box, 1 channel message, 2 MSC, 3 Mackie Control.
    if (const auto *tc = std::get_if<QZMIDITimecode>(&post))
        return QStringLiteral("4:%1/%2").arg(tc->stringRepresentation()).arg(tc->smpte());
    const auto &m = std::get<QZMIDIMessage>(post);
    QString text = QString::number(m.type()) + QLatin1Char(':');
    for (int i = 0; i < m.count(); ++i)
        text += QString::asprintf("%02X", m.bytes()[i]);
    return text;
}

// Device 5 is what the MSC rows rely on: they address 0x05, the all-devices 0x7F, or 0x06, which
// must be ignored.
QStringList parse(const QByteArray &bytes, bool goBox = false, int device = 5)
{
    QStringList posts;
    QZMIDIByteParser parser(device, [&](QZMIDIByteParser::Post &&p) { posts << describe(p); });
    parser.setEnableGoBox(goBox);
    parser.processMIDIPacket(reinterpret_cast<const std::uint8_t *>(bytes.constData()), std::size_t(bytes.size()));
    return posts;
}

TEST(QZMIDIByteParser, ByteStreams)
{
    struct Row
    {
        const char *what;
        QByteArray bytes;
        QStringList posts;
        bool goBox = false;
    };
    // Program changes gain a third byte, the channel counted from 1: C2 05 becomes C20503. Quarter
    // frames carry a piece number and four bits, low half first: 05 and 11 give frame 0x15 = 21,
    // 23 and 31 second 19, 44 and 51 minute 20. In the last piece, 77, the lowest bit adds 16 to
    // the hour, 16 + 1 = 17, and the next two bits are the rate, 3. The full frame packs both in
    // one byte: 0x61 is rate 3, hour 1. System exclusive posts leave out the closing F7.
    const Row rows[] = {
        {"note on then running status", midiBytes({0x90, 0x3C, 0x7F, 0x3C, 0x00}), {"1:903C7F", "1:903C00"}},
        {"data without any status", midiBytes({0x3C, 0x7F}), {}},
        {"program change gets its channel", midiBytes({0xC0, 0x05}), {"1:C00501"}},
        {"program changes under running status", midiBytes({0xC2, 0x05, 0x06}), {"1:C20503", "1:C20603"}},
        {"channel pressure alone waits", midiBytes({0xD0, 0x40}), {}},
        {"real-time byte inside a message", midiBytes({0xB0, 0x07, 0xF8, 0x64}), {"1:B00764"}},
        {"real-time bytes keep running status", midiBytes({0x90, 0x3C, 0x7F, 0xFE, 0x3D, 0xF8, 0x7F}),
         {"1:903C7F", "1:903D7F"}},
        {"a new status abandons the unfinished message", midiBytes({0xB0, 0x07, 0x90, 0x01, 0x02}), {"1:900102"}},
        {"system common ends running status", midiBytes({0x90, 0x01, 0x02, 0xF6, 0x03, 0x04}), {"1:900102"}},
        {"go box on channel 16", midiBytes({0x9F, 0x01, 0x7F}), {"0:9F017F"}, true},
        {"program change on 16 in go-box mode", midiBytes({0xCF, 0x02}), {"1:CF0210"}, true},
        {"channel 16 without go-box mode", midiBytes({0x9F, 0x01, 0x7F}), {"1:9F017F"}},
        {"MSC to all devices", midiBytes({0xF0, 0x7F, 0x7F, 0x02, 0x01, 0x01, 0xF7}), {"2:F07F7F020101"}},
        {"MSC to this device with a cue", midiBytes({0xF0, 0x7F, 0x05, 0x02, 0x01, 0x01, 0x31, 0xF7}),
         {"2:F07F0502010131"}},
        {"MSC of another format", midiBytes({0xF0, 0x7F, 0x05, 0x02, 0x02, 0x01, 0xF7}), {}},
        {"MSC to another device", midiBytes({0xF0, 0x7F, 0x06, 0x02, 0x01, 0x01, 0xF7}), {}},
        {"universal real-time of another sub-id", midiBytes({0xF0, 0x7F, 0x05, 0x01, 0x01, 0x01, 0xF7}), {}},
        {"Mackie Control", midiBytes({0xF0, 0x00, 0x00, 0x66, 0x10, 0x01, 0xF7}), {"3:F000006610 01"}},
        {"other system exclusive", midiBytes({0xF0, 0x7E, 0x01, 0x02, 0xF7}), {}},
        {"system exclusive cut short by a status", midiBytes({0xF0, 0x7F, 0x7F, 0x02, 0x01, 0x01, 0x90, 0x01, 0x02}),
         {"1:900102"}},
        {"quarter frames to hour 17",
         midiBytes({0xF1, 0x05, 0xF1, 0x11, 0xF1, 0x23, 0xF1, 0x31, 0xF1, 0x44, 0xF1, 0x51, 0xF1, 0x61, 0xF1, 0x77}),
         {"4:17:20:19:21/3"}},
        {"data after F2 is no timecode", midiBytes({0xF2, 0x70, 0x71, 0xF3, 0x77}), {}},
        {"only one quarter-frame piece per F1", midiBytes({0xF1, 0x05, 0x77}), {}},
        {"full-frame timecode", midiBytes({0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x61, 0x02, 0x03, 0x04, 0xF7}),
         {"4:1:02:03:04/3"}},
        {"stray F7", midiBytes({0xF7, 0x77}), {}},
    };
    for (const Row &r : rows) {
        QStringList expected;
        // An expected text may hold a space for reading, as the Mackie Control row does;
        // describe() writes none.
        for (const QString &p : r.posts)
            expected << QString(p).remove(QLatin1Char(' '));
        EXPECT_EQ(parse(r.bytes, r.goBox), expected) << r.what;
    }
}

TEST(QZMIDIByteParser, LongSystemExclusiveKeepsItsFirst128Bytes)
{
    QByteArray bytes = midiBytes({0xF0, 0x00, 0x00, 0x66});
    // With the four header bytes this makes 304 before the F7, well past the limit.
    bytes.append(300, char(0x11));
    bytes.append(char(0xF7));
    QList<QZMIDIMessage> posts;
    QZMIDIByteParser parser(1, [&](QZMIDIByteParser::Post &&p) { posts << std::get<QZMIDIMessage>(p); });
    parser.processMIDIPacket(reinterpret_cast<const std::uint8_t *>(bytes.constData()), std::size_t(bytes.size()));
    ASSERT_EQ(posts.size(), 1);
    EXPECT_EQ(posts[0].count(), 128);
    // The last kept byte is still filler: the excess is dropped, and neither it nor the F7
    // overwrites what was stored.
    EXPECT_EQ(posts[0].msgByteAtIndex(127), 0x11);
}

TEST(QZMIDIByteParser, MessagesSpanPackets)
{
    QStringList posts;
    QZMIDIByteParser parser(1, [&](QZMIDIByteParser::Post &&p) { posts << describe(p); });
    // One byte per call, so both the half-read message and the running status must outlive a
    // packet: 3D 01 is completed with the 90 from the first call.
    for (const std::uint8_t b : {0x90, 0x3C, 0x7F, 0x3D, 0x01})
        parser.processMIDIPacket(&b, 1);
    EXPECT_EQ(posts, QStringList({"1:903C7F", "1:903D01"}));
}

} // namespace
