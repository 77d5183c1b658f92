// Third-party receivers read what the network output sends: Wireshark's
// Art-Net and ACN dissectors (tshark on the loopback interface), each test
// skipped with its reason when the tool or the permission is missing.
#include "DMXTestSupport.h"

#include "dmx/ArtNetControlPackets.h"
#include "dmx/QZDMXEthernetInterface.h"
#include "dmx/RDMMessages.h"
#include "dmx/QZDMXPagesConfig.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QSet>
#include <QStandardPaths>
#include <QStringList>

#include <gtest/gtest.h>

using namespace tessaline;
using namespace tessaline::test;

namespace {

// Sets one protocol for both directions. The priority of 120 is looked for again in the dissected
// sACN packets.
QZDMXEthernetConfig loopbackConfig(int protocol)
{
    QZDMXEthernetConfig config;
    config.setOutprotocol(protocol);
    config.setInprotocol(protocol);
    config.setAcnPriority(120);
    if (protocol == QZDMXEthernetConfig::kProtocolSACN) {
        config.setUseAnyInADDR(false);
        config.setSacnBindAddress(QStringLiteral("127.0.0.1")); // multicast leaves through loopback
    } else {
        config.setSendToTarget(true);
        config.setTargetAddress(QStringLiteral("127.0.0.1"));
    }
    return config;
}

// A capture file of UDP datagrams to 127.0.0.1 at the given ports
// (Ethernet, IPv4 and UDP headers; checksums left 0, which tshark does not check).
QByteArray pcapOf(const QList<QPair<QByteArray, quint16>> &datagrams)
{
    QByteArray file;
    // Network headers are written high byte first, while the capture file's own fields go through
    // le32, low byte first.
    auto u16 = [](QByteArray &b, int v) { b.append(char(v >> 8)).append(char(v & 0xFF)); };
    auto le32 = [](QByteArray &b, quint32 v) {
        for (int i = 0; i < 4; ++i)
            b.append(char((v >> (8 * i)) & 0xFF));
    };
    // Written low byte first, this magic number tells the reader that the file's other header
    // fields are little-endian too.
    le32(file, 0xA1B2C3D4);
    file.append(char(2)).append(char(0)).append(char(4)).append(char(0)); // version 2.4
    // Time zone offset and timestamp accuracy, both left at 0, followed by the largest packet
    // length a record may hold.
    le32(file, 0);
    le32(file, 0);
    le32(file, 65535);
    le32(file, 1); // Ethernet
    for (const auto &[payload, port] : datagrams) {
        // Two empty MAC addresses of six bytes each; the type that follows, 0x0800, says IPv4.
        QByteArray frame(12, '\0');
        u16(frame, 0x0800);
        // Version 4 with a header of five 32-bit words, which is 20 bytes without options.
        frame.append(char(0x45)).append(char(0));
        // The IP length counts its own 20 bytes and the 8 of UDP, while the UDP length further
        // down counts only its 8. A payload of 100 bytes gives 128 and 108.
        u16(frame, 28 + int(payload.size()));
        frame.append(QByteArray(4, '\0'));
        // Time to live 64, then protocol 17, which is UDP.
        frame.append(char(64)).append(char(17));
        u16(frame, 0);
        // The length is given because the addresses contain zero bytes, at which a plain C string
        // would end.
        frame.append(QByteArray("\x7f\x00\x00\x01\x7f\x00\x00\x01", 8));
        u16(frame, 40000);
        u16(frame, port);
        u16(frame, 8 + int(payload.size()));
        u16(frame, 0);
        frame.append(payload);
        // Each record starts with its time in seconds and microseconds, both 0 here, then the
        // stored and the original length. These are equal because no packet is cut short.
        le32(file, 0);
        le32(file, 0);
        le32(file, quint32(frame.size()));
        le32(file, quint32(frame.size()));
        file.append(frame);
    }
    return file;
}

// Takes any packet type with data() and size(). QByteArray copies the bytes, so the result stays
// valid after a temporary packet is gone.
template <typename Packet>
QByteArray bytesOf(const Packet &p)
{
    return QByteArray(reinterpret_cast<const char *>(p.data()), qsizetype(p.size()));
}

} // namespace

// Every control packet the console sends, read from a capture file by
// Wireshark's dissectors: each is recognised and none is malformed.
TEST(WireDissectors, ControlPacketsAreWellFormed)
{
    const QString tshark = QStandardPaths::findExecutable(QStringLiteral("tshark"));
    if (tshark.isEmpty())
        GTEST_SKIP() << "tshark is not installed (scripts/setup installs it)";
    using namespace ArtNetControlPackets;
    ReplyFields fields;
    fields.shortName = QStringLiteral("Tessaline");
    fields.hostName = QStringLiteral("desk");
    fields.counter = 3;
    fields.ports = {ReplyPort{0x40, 0x80, 0, 1, 0}, ReplyPort{0x40, 0x80, 0, 2, 0}};
    RDMMessages::Request request{};
    // The request buffer can be longer than the message, so the returned length decides how much
    // of it goes into the Art-Net packet below.
    const int length = RDMMessages::buildRDMGetRequest(request, {0, 1, 0, 0, 0, 5}, RDMMessages::kConsoleUID,
                                                       RDMMessages::kPidDeviceLabel, 1);
    QList<QPair<QByteArray, quint16>> packets{
        {bytesOf(artPoll()), 6454},
        {bytesOf(artPollReply(fields)), 6454},
        {bytesOf(artAddressCommand(0x90)), 6454},
        {bytesOf(artAddressSetPortAddress(0x0123, 4)), 6454},
        {bytesOf(artAddressSetPortName(QStringLiteral("Node"), QStringLiteral("Stage left node"))), 6454},
        {bytesOf(*artCommand(QStringLiteral("SwoutText=Playback&"))), 6454},
        {bytesOf(artTodRequest(0, 0x12)), 6454},
        {bytesOf(*artRdm(std::span(request).first(std::size_t(length)), 0, 0x12)), 6454},
    };

    // The sACN universe discovery packet is left out: this Wireshark's ACN
    // dissector reads data packets only (its layout is checked byte by byte
    // in the node control tests).

    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("control.pcap")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(pcapOf(packets));
    // Closing writes out what is still buffered, so that tshark reads a complete file.
    file.close();
    QProcess read;
    // The -d rule has port 6454 decoded as Art-Net. The output is one line per packet with its
    // fields separated by tabs.
    read.start(tshark, {QStringLiteral("-r"), file.fileName(), QStringLiteral("-d"), QStringLiteral("udp.port==6454,artnet"),
                        QStringLiteral("-T"), QStringLiteral("fields"), QStringLiteral("-e"), QStringLiteral("frame.protocols"),
                        QStringLiteral("-e"), QStringLiteral("_ws.malformed"), QStringLiteral("-e"), QStringLiteral("_ws.expert.severity")});
    ASSERT_TRUE(read.waitForFinished(60000));
    // Trimming removes the final newline, which would otherwise split off an empty extra line. It
    // also removes trailing tabs, so the last line can have fewer fields than the others.
    const QList<QByteArray> lines = read.readAllStandardOutput().trimmed().split('\n');
    ASSERT_EQ(lines.size(), packets.size()) << read.readAllStandardError().constData();
    for (int i = 0; i < lines.size(); ++i) {
        const QList<QByteArray> f = lines[i].split('\t');
        SCOPED_TRACE(lines[i].constData());
        // The field lists the whole chain of protocols in the frame, so it is searched and not
        // compared.
        EXPECT_TRUE(f[0].contains("artnet")) << "packet " << i;
        // A missing second field is accepted as well as an empty one, because trimming may have
        // cut it from the last line.
        EXPECT_TRUE(f.size() < 2 || f[1].isEmpty()) << "malformed: packet " << i;
    }
}

TEST(WireDissectors, TwelveUniversesOfBothProtocolsReachTshark)
{
    const QString tshark = QStandardPaths::findExecutable(QStringLiteral("tshark"));
    if (tshark.isEmpty())
        GTEST_SKIP() << "tshark is not installed (scripts/setup installs it)";

    QZDMXPagesConfig::initSharedDMXPagesConfigWithString(QString());
    // The receivers come first because their port numbers go into the capture filter and the
    // decode rule below.
    Receiver artnetSink;
    Receiver sacnSink(1, 12);
    Receiver probeSink;
    const quint16 a = artnetSink.port(), s = sacnSink.port(), probe = probeSink.port();

    QProcess capture;
    capture.setProgram(tshark);
    // With -l tshark writes out each packet's line at once, which the polling below depends on.
    // The duration ends the capture by itself after 90 seconds, and occurrence=f prints only the
    // first value of a field.
    capture.setArguments({QStringLiteral("-i"), QStringLiteral("lo"), QStringLiteral("-l"),
                          QStringLiteral("-f"), QStringLiteral("udp dst port %1 or udp dst port %2 or udp dst port %3").arg(a).arg(s).arg(probe),
                          QStringLiteral("-a"), QStringLiteral("duration:90"),
                          QStringLiteral("-d"), QStringLiteral("udp.port==%1,artnet").arg(a),
                          // ACN has no port of its own to decode as: its heuristic finds it.
                          QStringLiteral("--enable-heuristic"), QStringLiteral("acn"),
                          QStringLiteral("-o"), QStringLiteral("acn.dmx_enable:TRUE"),
                          QStringLiteral("-T"), QStringLiteral("fields"), QStringLiteral("-E"), QStringLiteral("occurrence=f"),
                          QStringLiteral("-e"), QStringLiteral("artnet.output.universe"),
                          QStringLiteral("-e"), QStringLiteral("artnet.output.sequence"),
                          QStringLiteral("-e"), QStringLiteral("artnet.output.length"),
                          QStringLiteral("-e"), QStringLiteral("acn.dmx.universe"),
                          QStringLiteral("-e"), QStringLiteral("acn.dmx.seq_number"),
                          QStringLiteral("-e"), QStringLiteral("acn.dmx.priority"),
                          QStringLiteral("-e"), QStringLiteral("acn.dmx.source_name"),
                          QStringLiteral("-e"), QStringLiteral("acn.dmx.count")});
    capture.start();
    ASSERT_TRUE(capture.waitForStarted(10000));
    // Ends the capture, by force if it has not gone within ten seconds, and then releases the
    // shared page table.
    auto stop = [&] {
        capture.terminate();
        if (!capture.waitForFinished(10000)) {
            capture.kill();
            capture.waitForFinished();
        }
        QZDMXPagesConfig::releaseSharedDMXPagesConfig();
    };

    // The capture runs once a probe datagram comes out as a line.
    QByteArray out;
    UdpSocket prober;
    prober.open();
    // A started process is not capturing yet, and packets sent too early would be lost. So the
    // probe is repeated until a line appears, or until tshark has exited, which saves waiting out
    // the 30 seconds.
    const bool capturing = waitUntil([&] {
        prober.sendTo("probe", 5, UdpSocket::ipv4(127, 0, 0, 1), probe);
        capture.waitForReadyRead(50);
        out += capture.readAllStandardOutput();
        return out.contains('\n') || capture.state() == QProcess::NotRunning;
    }, std::chrono::seconds(30));
    if (!capturing || capture.state() == QProcess::NotRunning) {
        const QByteArray why = capture.readAllStandardError();
        stop();
        GTEST_SKIP() << "tshark cannot capture on lo here: " << why.toStdString();
    }
    // Drops the probe lines read so far. Later ones are filtered out below because both of their
    // universe fields are empty.
    out.clear();

    auto artnet = loopbackOutput(loopbackConfig(QZDMXEthernetConfig::kProtocolArtNet2), a);
    auto sacn = loopbackOutput(loopbackConfig(QZDMXEthernetConfig::kProtocolSACN), s);
    // One pass each: the send threads start and send the frame once.
    writePass(*artnet, Frame::pattern(12));
    writePass(*sacn, Frame::pattern(12));
    // Waits for both outputs to report a send, since sending happens on their own threads.
    ASSERT_TRUE(waitUntil([&] { return artnet->sendCount() > 0 && sacn->sendCount() > 0; }));

    QSet<int> artnetUniverses, sacnUniverses;
    QList<QByteArray> lines;
    const bool all = waitUntil([&] {
        // Lets QProcess take in output although no event loop runs here.
        capture.waitForReadyRead(50);
        out += capture.readAllStandardOutput();
        // The collected text is split afresh each round, so a line that was cut off in the middle
        // of a read is complete the next time.
        lines.clear();
        for (const QByteArray &line : out.split('\n')) {
            const QList<QByteArray> f = line.split('\t');
            // Fields 0 to 2 belong to Art-Net and 3 to 7 to sACN, in the order of the -e options.
            // A packet counts once it has a universe in either group.
            if (f.size() >= 8 && (!f[0].isEmpty() || !f[3].isEmpty()))
                lines << line;
        }
        return lines.size() >= 24;
    }, std::chrono::seconds(30));
    // Comes before the assertion so that a failure does not leave tshark running or the shared
    // table in place.
    stop();
    ASSERT_TRUE(all) << "tshark dissected " << lines.size() << " of 24 packets";

    // sACN repeats the frame shortly after: the first packet of each universe carries 1.
    for (const QByteArray &line : lines) {
        const QList<QByteArray> f = line.split('\t');
        // An empty Art-Net universe marks the line as sACN, because the filter above kept only
        // lines that have one of the two.
        if (!f[0].isEmpty()) {
            if (!artnetUniverses.contains(f[0].toInt())) {
                EXPECT_EQ(f[1].toInt(), 1) << line.constData();
            }
            artnetUniverses << f[0].toInt();
            EXPECT_EQ(f[2].toInt(), 512) << line.constData();
        } else {
            if (!sacnUniverses.contains(f[3].toInt())) {
                EXPECT_EQ(f[4].toInt(), 1) << line.constData();
            }
            sacnUniverses << f[3].toInt();
            EXPECT_EQ(f[5].toInt(), 120) << line.constData();
            EXPECT_EQ(f[6], QByteArray("Tessaline")) << line.constData();
            // The sACN count includes the start code in front of the slots: 1 + 512. The Art-Net
            // length above counts the slots alone.
            EXPECT_EQ(f[7].toInt(), 513) << line.constData();
        }
    }
    QSet<int> expectedArtNet, expectedSACN;
    // Page p goes out on Art-Net universe p and sACN universe p + 1, so the ranges are 0..11 and
    // 1..12.
    for (int p = 0; p < 12; ++p) {
        expectedArtNet << p;
        expectedSACN << p + 1;
    }
    // Comparing whole sets catches a stray universe as well as a missing one.
    EXPECT_EQ(artnetUniverses, expectedArtNet);
    EXPECT_EQ(sacnUniverses, expectedSACN);
}
