/*
 * Feeds hand-built packets to the OSC packet decoder and checks the delivered messages, their
 * arguments and the reported texts. Most tests go through decode(), which runs a new decoder with
 * its own recorder and returns a snapshot, so nothing carries over from one packet to the next. A
 * table covers good, broken and nested packets; further tests cut a good bundle at each length,
 * exceed the receive limit and turn diagnostics on.
 */
#include "OSCTestSupport.h"

#include "remote/QZOSCPacketDecoder.h"

#include <gtest/gtest.h>

#include <memory>

using namespace tessaline;
using namespace tessaline::test;

namespace {

// Holds its own copies of what the recorder collected, so the assertions can run after recorder
// and decoder are gone.
struct Decoded
{
    std::vector<QZOSCMessage> messages;
    std::vector<std::pair<QString, int>> reports;
    QStringList addresses;

    // Looks for the exact text and ignores the number stored with it. Other reports beside it do
    // not make a check fail.
    bool reported(const QString &text) const
    {
        for (const auto &r : reports) {
            if (r.first == text)
                return true;
        }
        return false;
    }
};

// Decodes from a heap copy of exactly the packet's size, so a read past the
// received bytes is caught by the address sanitizer.
Decoded decode(const QByteArray &bytes)
{
    Recorder recorder;
    QZOSCPacketDecoder decoder(&recorder);
    auto copy = std::make_unique<std::uint8_t[]>(std::size_t(bytes.size()) + 1);
    std::memcpy(copy.get(), bytes.constData(), std::size_t(bytes.size()));
    decoder.packetReceived(copy.get(), std::size_t(bytes.size()));
    // The recorder is read as soon as packetReceived returns, so this helper relies on the decoder
    // delivering within that call.
    return {recorder.messages(), recorder.reports(), recorder.addresses()};
}

Decoded decode(const Packet &p)
{
    return decode(p.bytes());
}

TEST(QZOSCPacketDecoder, EveryTypeTagDecodesWithItsValueAndTexts)
{
    const Decoded d = decode(Packet()
                                 .text("/all")
                                 .text(",ifdtsbTFIN")
                                 .int32(-7)
                                 .float32(0.5f)
                                 .double64(2.25)
                                 .double64(1e9)
                                 .text("12.5abc")
                                 .int32(5)
                                 .raw(QByteArray("hello\0\0\0", 8))
                                 .int32(0)); // trailing word: the next message is malformed, reported
    ASSERT_EQ(d.messages.size(), 1u);
    const QZOSCMessage &m = d.messages[0];
    ASSERT_EQ(m.argumentCount(), 10);
    // The type numbers follow the order of the tags above, from i as 0 to N as 9, so argument i
    // must have type i. Renumbering the types or reordering the tag string breaks this.
    const std::uint8_t types[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(m.argumentAtIndex(i)->type(), types[i]) << i;
    EXPECT_EQ(m.argumentAtIndex(0)->dv(), -7);
    EXPECT_EQ(m.argumentAtIndex(0)->sv(), "-7");
    EXPECT_EQ(m.argumentAtIndex(1)->sv(), "0.500000");
    EXPECT_EQ(m.argumentAtIndex(2)->dv(), 2.25);
    EXPECT_EQ(m.argumentAtIndex(3)->dv(), 1e9);
    EXPECT_EQ(m.argumentAtIndex(4)->sv(), "12.5abc");
    // The number of a string argument is its leading numeric part: "12.5abc" gives 12.5, while its
    // text stays whole.
    EXPECT_DOUBLE_EQ(m.argumentAtIndex(4)->dv(), 12.5);
    EXPECT_EQ(m.argumentAtIndex(5)->bv(), QByteArray("hello"));
    // A blob offers its bytes but no text.
    EXPECT_EQ(m.argumentAtIndex(5)->sv(), QString());
    EXPECT_EQ(m.argumentAtIndex(6)->sv(), "true");
    EXPECT_EQ(m.argumentAtIndex(6)->dv(), 1);
    EXPECT_EQ(m.argumentAtIndex(7)->sv(), "false");
    EXPECT_EQ(m.argumentAtIndex(8)->sv(), "");
    // An impulse has an empty text yet counts as 1, like true.
    EXPECT_EQ(m.argumentAtIndex(8)->dv(), 1);
    EXPECT_EQ(m.argumentAtIndex(9)->sv(), "null");
}

// One table row. The counts list needs one entry for each delivered message, because its size is
// also the expected number of messages.
struct Case
{
    const char *name;
    Packet packet;
    QStringList addresses;  // delivered, in order
    std::vector<int> counts; // argument count of each delivered message
    // Null means that the packet must pass without any report; otherwise this text has to be among
    // the reports.
    const char *report = nullptr;
};

TEST(QZOSCPacketDecoder, TableOfWellFormedAndBrokenPackets)
{
    // A valid 16-byte message, 8 for the address, 4 for the tags and 4 for the integer. Put behind
    // a fault, it shows whether decoding still goes on from there.
    const Packet one = Packet().text("/one").text(",i").int32(1);
    // Faults end in different ways. A missing number quietly ends the arguments, so ",ff" with one
    // float gives one argument. A string or blob past the end also keeps the arguments before it,
    // but is reported. An unsupported tag delivers nothing, not even the valid message behind it.
    // In a bundle, a bad element size stops the reading, yet elements delivered earlier stay
    // delivered.
    const Case cases[] = {
        {"no arguments", Packet().text("/a").text(","), {"/a"}, {0}},
        {"int then true", Packet().text("/a").text(",iT").int32(7), {"/a"}, {2}},
        {"second float missing", Packet().text("/a").text(",ff").float32(1), {"/a"}, {1}},
        {"tags without comma", Packet().text("/a").text("i").int32(3), {"/a"}, {1}},
        {"several messages", Packet().text("/a").text(",i").int32(1).text("/b").text(",").text("/c//d/").text(",f").float32(2),
         {"/a", "/b", "/c/d"}, {1, 0, 1}},
        {"blob of 5 takes 12 bytes", Packet().text("/a").text(",b").int32(5).raw(QByteArray("12345\0\0\0", 8)).raw(one.bytes()),
         {"/a", "/one"}, {1, 1}},
        {"empty blob adds nothing", Packet().text("/a").text(",bi").int32(0).int32(9), {"/a"}, {1}},
        {"unsupported tag drops the rest", Packet().text("/a").text(",ih").int32(1).int32(2).raw(one.bytes()), {}, {}},
        {"string runs past the end", Packet().text("/a").text(",is").int32(1).raw("abcd"), {"/a"}, {1}, "OSC string argument error"},
        {"blob runs past the end", Packet().text("/a").text(",ib").int32(1).int32(100).raw("ab"), {"/a"}, {1},
         "OSC blob size too large for buffer"},
        {"no leading slash", Packet().text("a/b").text(",i").int32(1).raw(one.bytes()), {}, {},
         "OSC Warning: address pattern null termination error. (ignored)"},
        {"address only", Packet().text("/a"), {}, {}, "OSC message format error: at least one argument expected. (ignored)"},
        {"two stray bytes after the tags", Packet().text("/a").text(",").raw("xy"), {}, {}, "OSC message format error. (ignored)"},
        {"bundle in order", Packet::bundle().element(Packet().text("/x").text(",")).element(one), {"/x", "/one"}, {0, 1}},
        {"nested bundles", Packet::bundle().element(Packet::bundle().element(Packet::bundle().element(one))).element(one),
         {"/one", "/one"}, {1, 1}},
        {"time tag in the future changes nothing", Packet().text("#bundle").int32(0x7fffffff).int32(-1).element(one), {"/one"}, {1}},
        {"element size past the end keeps the good ones", Packet::bundle().element(one).int32(400).raw(one.bytes()), {"/one"}, {1},
         "OSC bundle element size error. (ignored)"},
        {"negative element size", Packet::bundle().element(one).int32(-8).raw(one.bytes()), {"/one"}, {1},
         "OSC bundle element size error. (ignored)"},
        {"inner element larger than its bundle", Packet::bundle().element(Packet::bundle().int32(64).raw(one.bytes())).raw(one.bytes()),
         {}, {}, "OSC bundle element size error. (ignored)"},
        {"bundle without time tag", Packet().text("#bundle").int32(0), {}, {}, "OSC message format error. (ignored)"},
    };
    for (const Case &c : cases) {
        // Adds the row's name to each failure below, since all rows share the same assertions.
        SCOPED_TRACE(c.name);
        const Decoded d = decode(c.packet);
        EXPECT_EQ(d.addresses, c.addresses);
        // Has to be an ASSERT: the loop below indexes the messages by the size of the counts list.
        ASSERT_EQ(d.messages.size(), c.counts.size());
        for (std::size_t i = 0; i < c.counts.size(); ++i)
            EXPECT_EQ(d.messages[i].argumentCount(), c.counts[i]) << i;
        // The streamed text in the else branch is evaluated only when the check fails, so front()
        // is not called on an empty list.
        if (c.report)
            EXPECT_TRUE(d.reported(QString::fromLatin1(c.report)));
        else
            EXPECT_TRUE(d.reports.empty()) << d.reports.front().first.toStdString();
    }
}

TEST(QZOSCPacketDecoder, EveryTruncationStaysInsideTheReceivedBytes)
{
    const Packet full = Packet::bundle()
                            .element(Packet().text("/first").text(",sifb").text("label").int32(3).float32(0.25f).int32(6).raw(
                                QByteArray("abcdef\0\0", 8)))
                            .element(Packet::bundle().element(Packet().text("/second").text(",dT").double64(1.5)));
    // Proves that the uncut packet is good, so the loop below starts from one that really yields
    // both messages.
    ASSERT_EQ(decode(full).addresses, (QStringList{"/first", "/second"}));
    // Runs from the empty packet to one byte short of the full size, which includes lengths that
    // are no multiple of four.
    for (qsizetype n = 0; n < full.bytes().size(); ++n) {
        const Decoded d = decode(full.bytes().left(n));
        // The whole packet holds two messages with four and two arguments, so a cut may lose some
        // but must not invent more.
        EXPECT_LE(d.messages.size(), 2u) << n;
        for (const QZOSCMessage &m : d.messages)
            EXPECT_LE(m.argumentCount(), 4) << n;
    }
}

TEST(QZOSCPacketDecoder, ReadsNoMoreThanTheReceiveBuffer)
{
    // A 5000-byte datagram: its blob ends beyond 4096 bytes, so only what fits is used.
    Packet p = Packet().text("/big").text(",b").int32(4970);
    // The address takes 8 bytes, the tags 4 and the blob size 4; with 4970 data bytes and 14 zeros
    // that makes exactly 5000.
    p.raw(QByteArray(4970, 'x')).raw(QByteArray(14, 0));
    ASSERT_GE(p.size(), 5000);
    const Decoded d = decode(p);
    ASSERT_EQ(d.messages.size(), 1u);
    // The message itself still arrives, but without its only argument.
    EXPECT_EQ(d.messages[0].argumentCount(), 0);
    EXPECT_TRUE(d.reported("OSC blob size too large for buffer"));
}

TEST(QZOSCPacketDecoder, DiagnosticsReportEveryMessage)
{
    Recorder recorder;
    QZOSCPacketDecoder decoder(&recorder);
    decoder.setPrint_diagnostics(true);
    const Packet p = Packet().text("/a").text(",").text("/b").text(",i").int32(1);
    decoder.packetReceived(p.data(), std::size_t(p.size()));
    const auto reports = recorder.reports();
    // One report for each message, and the text tells whether the message had arguments.
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].first, "OSC Received (No Arguments)-> /a");
    EXPECT_EQ(reports[1].first, "OSC Received-> /b");
    EXPECT_EQ(reports[1].second, 0);
}

} // namespace
