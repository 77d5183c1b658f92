/*
 * Feeds SLIP-framed bytes to a QZOSCSlipReader and compares the frames it hands back with the
 * packets that went in. Both frames helpers gather what the reader's callback delivers: one goes
 * on with the caller's reader, so a frame may begin in one call and end in the next, while the
 * other starts with a new reader.
 */
#include "OSCTestSupport.h"

#include "remote/QZOSCSendMessage.h"
#include "remote/QZOSCSlipReader.h"

#include <gtest/gtest.h>

using namespace tessaline;
using namespace tessaline::test;

namespace {

QList<QByteArray> frames(QZOSCSlipReader &reader, const QByteArray &bytes)
{
    QList<QByteArray> out;
    // The QByteArray constructor copies the n bytes, so the list does not depend on the reader's
    // buffer after the callback returns.
    reader.addBytes(reinterpret_cast<const std::uint8_t *>(bytes.constData()), std::size_t(bytes.size()),
                    [&](const std::uint8_t *f, std::size_t n) { out << QByteArray(reinterpret_cast<const char *>(f), qsizetype(n)); });
    return out;
}

QList<QByteArray> frames(const QByteArray &bytes)
{
    QZOSCSlipReader reader;
    return frames(reader, bytes);
}

TEST(QZOSCSlipReader, OneEndBetweenFramesClosesOneAndOpensTheNext)
{
    const QByteArray m1 = QZOSCSendMessage::messageWithValue("/m1", 1).toByteArray();
    const QByteArray m2 = QZOSCSendMessage::messageWithInteger("/m2", 2).toByteArray();
    const QByteArray end("\xC0", 1);
    EXPECT_EQ(frames(end + m1 + end + m2 + end), (QList<QByteArray>{m1, m2}));
    // Two END bytes in a row must not yield an empty frame, and in the next case the bytes ahead
    // of the first END are dropped.
    EXPECT_EQ(frames(end + m1 + end + end + m2 + end), (QList<QByteArray>{m1, m2}));
    EXPECT_EQ(frames("junk" + end + m1 + end), (QList<QByteArray>{m1}));
    // DB DC is the SLIP escape for a data byte C0. DB 01 below is no escape pair, and both of its
    // bytes are expected to stay.
    EXPECT_EQ(frames(QByteArray::fromHex("c0dbdcc0")), (QList<QByteArray>{QByteArray::fromHex("c0")}));
    EXPECT_EQ(frames(QByteArray::fromHex("c0dbdd01c0")), (QList<QByteArray>{QByteArray::fromHex("db01")}));
}

TEST(QZOSCSlipReader, FramesSurviveASplitAtEveryBytePosition)
{
    QByteArray blobBytes;
    // The blob repeats END, ESC and a plain byte (C0, DB, 02, C0, DB, 05 and so on), so some cuts
    // fall inside a two-byte escape.
    for (int i = 0; i < 40; ++i)
        blobBytes.append(char(i % 3 == 0 ? 0xC0 : i % 3 == 1 ? 0xDB : i));
    const QZOSCSendMessage a = QZOSCSendMessage::messageWithData("/blob", blobBytes);
    const QZOSCSendMessage b = QZOSCSendMessage::messageWithString("/text", "hello");
    const QByteArray stream = QZOSCSendMessage::messageWithSlipEncodedMessage(a).toByteArray() +
                              QZOSCSendMessage::messageWithSlipEncodedMessage(b).toByteArray();
    // Cuts at 0 and at the full size are included, which makes one of the two halves empty.
    for (qsizetype cut = 0; cut <= stream.size(); ++cut) {
        QZOSCSlipReader reader;
        QList<QByteArray> got = frames(reader, stream.left(cut));
        got += frames(reader, stream.mid(cut));
        EXPECT_EQ(got, (QList<QByteArray>{a.toByteArray(), b.toByteArray()})) << cut;
    }
}

TEST(QZOSCSlipReader, StalledFrameIsDiscardedAndLongFramesAreCut)
{
    QZOSCSlipReader reader;
    EXPECT_TRUE(frames(reader, QByteArray::fromHex("c00102")).isEmpty());
    // After the discard the reader needs a new END: 03 04 are dropped, the C0 behind them opens a
    // frame, and 05 C0 completes it.
    reader.discardFrame();
    EXPECT_EQ(frames(reader, QByteArray::fromHex("0304c0")), QList<QByteArray>{}); // no END before these
    EXPECT_EQ(frames(reader, QByteArray::fromHex("05c0")), QList<QByteArray>{QByteArray::fromHex("05")});

    // The 904 bytes beyond 4096 are lost and do not come out as a second frame.
    const QList<QByteArray> longFrame = frames("\xC0" + QByteArray(5000, 'x') + "\xC0");
    ASSERT_EQ(longFrame.size(), 1);
    EXPECT_EQ(longFrame[0].size(), 4096);
}

} // namespace
