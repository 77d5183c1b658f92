// Third-party receivers read what the network output sends: Wireshark's
// Art-Net and ACN dissectors (tshark on the loopback interface), each test
// skipped with its reason when the tool or the permission is missing.
#include "DMXTestSupport.h"

#include "dmx/QZDMXEthernetInterface.h"
#include "dmx/QZDMXPagesConfig.h"

#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QStringList>

#include <gtest/gtest.h>

using namespace tessaline;
using namespace tessaline::test;

namespace {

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

} // namespace

TEST(WireDissectors, TwelveUniversesOfBothProtocolsReachTshark)
{
    const QString tshark = QStandardPaths::findExecutable(QStringLiteral("tshark"));
    if (tshark.isEmpty())
        GTEST_SKIP() << "tshark is not installed (scripts/setup installs it)";

    QZDMXPagesConfig::initSharedDMXPagesConfigWithString(QString());
    Receiver artnetSink;
    Receiver sacnSink(1, 12);
    Receiver probeSink;
    const quint16 a = artnetSink.port(), s = sacnSink.port(), probe = probeSink.port();

    QProcess capture;
    capture.setProgram(tshark);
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
    out.clear();

    auto artnet = loopbackOutput(loopbackConfig(QZDMXEthernetConfig::kProtocolArtNet2), a);
    auto sacn = loopbackOutput(loopbackConfig(QZDMXEthernetConfig::kProtocolSACN), s);
    // One pass each: the send threads start and send the frame once.
    writePass(*artnet, Frame::pattern(12));
    writePass(*sacn, Frame::pattern(12));
    ASSERT_TRUE(waitUntil([&] { return artnet->sendCount() > 0 && sacn->sendCount() > 0; }));

    QSet<int> artnetUniverses, sacnUniverses;
    QList<QByteArray> lines;
    const bool all = waitUntil([&] {
        capture.waitForReadyRead(50);
        out += capture.readAllStandardOutput();
        lines.clear();
        for (const QByteArray &line : out.split('\n')) {
            const QList<QByteArray> f = line.split('\t');
            if (f.size() >= 8 && (!f[0].isEmpty() || !f[3].isEmpty()))
                lines << line;
        }
        return lines.size() >= 24;
    }, std::chrono::seconds(30));
    stop();
    ASSERT_TRUE(all) << "tshark dissected " << lines.size() << " of 24 packets";

    // sACN repeats the frame shortly after: the first packet of each universe carries 1.
    for (const QByteArray &line : lines) {
        const QList<QByteArray> f = line.split('\t');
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
            EXPECT_EQ(f[7].toInt(), 513) << line.constData();
        }
    }
    QSet<int> expectedArtNet, expectedSACN;
    for (int p = 0; p < 12; ++p) {
        expectedArtNet << p;
        expectedSACN << p + 1;
    }
    EXPECT_EQ(artnetUniverses, expectedArtNet);
    EXPECT_EQ(sacnUniverses, expectedSACN);
}
