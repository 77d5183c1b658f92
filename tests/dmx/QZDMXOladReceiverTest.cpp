// A real Art-Net and sACN receiver on the same computer, the Open Lighting
// Architecture daemon started before the output, reads the 12 universes of
// each protocol sent to it. Everything runs inside a network
// namespace this test makes (a veth pair 10.250.0.1 / 10.250.0.2 that exists
// only there), so the fixed ports never touch the machine's
// real interfaces. Skipped with its reason when namespaces are not permitted
// or OLA is not installed.
#include "DMXTestSupport.h"
#include "OladTestSupport.h"

#include "dmx/QZArtPollReplyRecordList.h"
#include "dmx/QZDMXEthernetInterface.h"
#include "dmx/QZDMXPagesConfig.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tessaline;
using namespace tessaline::test;

namespace {

// The first 512 slots of an OLA universe, as its web server reports them.
QList<int> olaUniverse(int universe)
{
    QList<int> values;
    const auto out = shell(QStringLiteral("curl -s 'http://127.0.0.1:9090/get_dmx?u=%1'").arg(universe));
    if (!out)
        return values;
    for (const QJsonValue &v : QJsonDocument::fromJson(*out).object().value(QStringLiteral("dmx")).toArray())
        values << v.toInt();
    return values;
}

QList<int> pageLevels(const Frame &frame, int page)
{
    QList<int> values;
    for (int i = 0; i < DMXUniverseSize; ++i)
        values << frame.levels[size_t(page * DMXUniverseSize + i)];
    return values;
}

} // namespace

TEST(RealReceivers, TwelveUniversesOfBothProtocolsReachOlad)
{
    for (const char *tool : {"olad", "ola_patch", "ola_dev_info", "setpriv", "curl", "ip"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            GTEST_SKIP() << tool << " is not installed (scripts/setup installs it)";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
                                          | QFile::WriteOther | QFile::ExeOther | QFile::ReadGroup | QFile::WriteGroup
                                          | QFile::ExeGroup);
    ASSERT_TRUE(writeOlaConfigs(dir.path()));
    QZDMXPagesConfig::initSharedDMXPagesConfigWithString(QString());

    // The namespace belongs to one thread: its sockets, children and the
    // send threads it starts live there; the rest of the process does not.
    std::string skipReason;
    std::thread inNamespace([&] {
        Olad olad;
        QByteArray devices;
        skipReason = startOladInNamespace(olad, dir.path(), QString(), devices);
        if (!skipReason.empty())
            return;
        const bool up = oladDevicesUp(devices);
        QFile log(dir.path() + QStringLiteral("/olad.log"));
        log.open(QIODevice::ReadOnly);
        ASSERT_TRUE(up) << "olad devices:\n" << devices.constData() << "\nolad log:\n" << log.readAll().constData();
        const int artnetDevice = deviceNumber(devices, "ArtNet");
        const int e131Device = deviceNumber(devices, "E1.31");
        for (int k = 0; k < 12; ++k)
            ASSERT_TRUE(shell(QStringLiteral("ola_patch -d %1 -p %2 -i -u %3").arg(e131Device).arg(k).arg(k + 1)));

        // olad started first and holds both ports: a socket of ours bound to
        // them would take the unicast datagrams meant for it.
        QZDMXEthernetInterface::Options options;
        options.keepAliveInterval = 200ms; // resends reach ports patched later
        auto lookup = [](const QString &, const QString &) { return QStringLiteral("10.250.0.255"); };
        // olad ignores Art-Net from its own address, which a socket bound to
        // any address sends from when it sends there: Art-Net goes to 127.0.0.1.
        QZDMXEthernetConfig artnetConfig = namespaceConfig(QZDMXEthernetConfig::kProtocolArtNet2);
        artnetConfig.setTargetAddress(QStringLiteral("127.0.0.1"));
        QZDMXEthernetInterface artnet(artnetConfig, options, lookup);
        QZDMXEthernetInterface sacn(namespaceConfig(QZDMXEthernetConfig::kProtocolSACN), options, lookup);
        const Frame frame = Frame::pattern(12, 3);
        writePass(artnet, frame);
        writePass(sacn, frame);

        for (int page = 0; page < 12; ++page)
            EXPECT_TRUE(waitUntil([&] { return olaUniverse(page + 1) == pageLevels(frame, page); }))
                << "sACN universe " << page + 1;

        // The Art-Net node has four input ports: three rounds of four universes.
        // OLA universe 16 + k listens on Art-Net universe k.
        for (int round = 0; round < 3; ++round) {
            for (int port = 0; port < 4; ++port)
                ASSERT_TRUE(shell(QStringLiteral("ola_patch -d %1 -p %2 -i -u %3")
                                      .arg(artnetDevice).arg(port).arg(16 + round * 4 + port)));
            for (int port = 0; port < 4; ++port) {
                const int page = round * 4 + port;
                EXPECT_TRUE(waitUntil([&] { return olaUniverse(16 + page) == pageLevels(frame, page); }))
                    << "Art-Net universe " << page;
            }
        }
        artnet.close();
        sacn.close();

        // Without a unicast target our poll finds olad, an Art-Net node, and
        // its reply becomes a node record with its address and ports. Sent
        // from 10.250.0.2: olad ignores polls from its own address.
        QZDMXEthernetConfig discoverConfig = namespaceConfig(QZDMXEthernetConfig::kProtocolArtNet2);
        discoverConfig.setSendToTarget(false);
        QZDMXEthernetInterface::Options discoverOptions = options;
        discoverOptions.bindAddress = QStringLiteral("10.250.0.2");
        QZDMXEthernetInterface discover(discoverConfig, discoverOptions, lookup);
        writePass(discover, frame);
        // The console's other interfaces in the namespace answer polls too:
        // look for olad's record by its address.
        std::shared_ptr<const QZArtPollReplyRecordList::Records> nodes;
        const QZArtPollReplyRecord *oladNode = nullptr;
        EXPECT_TRUE(waitUntil([&] {
            nodes = discover.artPollReplyList().replyList();
            oladNode = nullptr;
            for (const auto &node : *nodes)
                if (UdpSocket::ipv4String(node.netOrderIPV4Address()) == QStringLiteral("10.250.0.1"))
                    oladNode = &node;
            return oladNode != nullptr;
        })) << "olad did not answer our poll";
        if (oladNode) {
            const QZArtPollReplyRecord &node = *oladNode;
            EXPECT_EQ(node.numberOfPorts(), 4) << node.nodeName().toStdString();
            EXPECT_FALSE(node.nodeName().isEmpty());
        }
        discover.close();
    });
    inNamespace.join();
    QZDMXPagesConfig::releaseSharedDMXPagesConfig();
    if (!skipReason.empty())
        GTEST_SKIP() << skipReason;
}

// olad sends into us: an OLA universe patched to an Art-Net output port
// (broadcast on the veth network) and one patched to an E1.31 output port
// reach our input as the levels ola_set_dmx gave them.
TEST(RealReceivers, OladSendsArtNetAndE131IntoOurInput)
{
    for (const char *tool : {"olad", "ola_patch", "ola_set_dmx", "ola_dev_info", "setpriv", "ip"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            GTEST_SKIP() << tool << " is not installed (scripts/setup installs it)";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
                                          | QFile::WriteOther | QFile::ExeOther | QFile::ReadGroup | QFile::WriteGroup
                                          | QFile::ExeGroup);
    ASSERT_TRUE(writeOlaConfigs(dir.path(),
                                "enabled = true\nip = 10.250.0.1\nnet = 0\nsubnet = 0\ninput_ports = 0\noutput_ports = 1\n"
                                "use_limited_broadcast = false\nalways_broadcast = true\nuse_loopback = false\n",
                                "enabled = true\nip = 10.250.0.1\ninput_ports = 0\noutput_ports = 1\n"
                                "ignore_preview = true\nprepend_hostname = false\n"));

    std::string skipReason;
    std::thread inNamespace([&] {
        Olad olad;
        QByteArray devices;
        skipReason = startOladInNamespace(olad, dir.path(), QStringLiteral(" && ip route add 239.255.0.0/16 dev va"),
                                          devices);
        if (!skipReason.empty())
            return;
        const bool up = oladDevicesUp(devices);
        ASSERT_TRUE(up) << "olad devices:\n" << devices.constData();
        ASSERT_TRUE(shell(QStringLiteral("ola_patch -d %1 -p 0 -u 1").arg(deviceNumber(devices, "ArtNet"))));
        ASSERT_TRUE(shell(QStringLiteral("ola_patch -d %1 -p 0 -u 2").arg(deviceNumber(devices, "E1.31"))));

        // Received universes by protocol: the first 3 slots of the newest one.
        std::mutex lock;
        QList<int> artnetSlots, sacnSlots;
        auto listen = [&](int protocol, QList<int> *into) {
            QZDMXEthernetConfig config = namespaceConfig(protocol);
            config.setSendToTarget(false);
            config.setSacnInUniverse(2);
            QZDMXEthernetInterface::Options options;
            options.sendThread = false;
            options.input.universeCount = 1;
            options.input.sink = [&lock, into](const QZDMXEthernetReceiver::Message &m) {
                const auto slotsLock = m->slotsLock();
                const std::lock_guard guard(lock);
                into->clear();
                for (int i = 0; i < std::min(3, m->dmxArraySize()); ++i)
                    *into << m->DMXArrayForRead()[i];
            };
            auto in = std::make_unique<QZDMXEthernetInterface>(config, options, QZDMXEthernetInterface::BroadcastLookup());
            EXPECT_TRUE(in->setEnableDMXIn(true));
            return in;
        };
        const auto artnet = listen(QZDMXEthernetConfig::kProtocolArtNet2, &artnetSlots);
        const auto sacn = listen(QZDMXEthernetConfig::kProtocolSACN, &sacnSlots);
        ASSERT_TRUE(shell(QStringLiteral("ola_set_dmx -u 1 -d 10,20,30")));
        ASSERT_TRUE(shell(QStringLiteral("ola_set_dmx -u 2 -d 40,50,60")));
        auto slotsOf = [&](const QList<int> &slots) {
            const std::lock_guard guard(lock);
            return slots;
        };
        EXPECT_TRUE(waitUntil([&] { return slotsOf(artnetSlots) == QList<int>{10, 20, 30}; }))
            << "Art-Net: " << QDebug::toString(slotsOf(artnetSlots)).toStdString();
        EXPECT_TRUE(waitUntil([&] { return slotsOf(sacnSlots) == QList<int>{40, 50, 60}; }))
            << "E1.31: " << QDebug::toString(slotsOf(sacnSlots)).toStdString();
        artnet->setEnableDMXIn(false);
        sacn->setEnableDMXIn(false);
    });
    inNamespace.join();
    if (!skipReason.empty())
        GTEST_SKIP() << skipReason;
}
