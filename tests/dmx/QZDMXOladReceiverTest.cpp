// A real Art-Net and sACN receiver on the same computer, the Open Lighting
// Architecture daemon started before the output, reads the 12 universes of
// each protocol sent to it. Everything runs inside a network
// namespace this test makes (a veth pair 10.250.0.1 / 10.250.0.2 that exists
// only there), so the fixed ports never touch the machine's
// real interfaces. Skipped with its reason when namespaces are not permitted
// or OLA is not installed.
#include "DMXTestSupport.h"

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

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>

extern char **environ;

using namespace tessaline;
using namespace tessaline::test;

namespace {

// Runs a shell command from the calling thread (so in its namespace); its output, or nothing.
std::optional<QByteArray> shell(const QString &command)
{
    FILE *pipe = ::popen((command + QStringLiteral(" 2>&1")).toLocal8Bit().constData(), "r");
    if (!pipe)
        return std::nullopt;
    QByteArray out;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, qsizetype(n));
    return ::pclose(pipe) == 0 ? std::optional<QByteArray>(out) : std::nullopt;
}

// olad as a child of this thread: killed and reaped when it goes out of scope.
class Olad
{
public:
    bool start(const QString &configDir)
    {
        const QByteArray dir = configDir.toLocal8Bit();
        const QByteArray log = (configDir + QStringLiteral("/olad.log")).toLocal8Bit();
        // olad refuses to run as root; it dies with the thread that started it.
        std::vector<QByteArray> args = {"setpriv", "--pdeathsig=KILL", "--reuid=nobody", "--regid=nogroup", "--clear-groups",
                                        "olad", "-c", dir, "-l", "3", "--no-register-with-dns-sd", "--no-http-quit",
                                        "-i", "127.0.0.1"};
        std::vector<char *> argv;
        for (QByteArray &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, log.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        const int rc = posix_spawnp(&m_pid, "setpriv", &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        return rc == 0;
    }
    ~Olad()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            int status = 0;
            const bool ended = waitUntil([&] { return ::waitpid(m_pid, &status, WNOHANG) == m_pid; }, 10s);
            if (!ended) {
                ::kill(m_pid, SIGKILL);
                ::waitpid(m_pid, &status, 0);
            }
        }
    }

private:
    pid_t m_pid = -1;
};

int deviceNumber(const QByteArray &devInfo, const char *name)
{
    for (const QByteArray &line : devInfo.split('\n'))
        if (line.startsWith("Device ") && line.contains(name))
            return line.mid(7, line.indexOf(':') - 7).toInt();
    return -1;
}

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

bool writeConfig(const QString &dir, const QString &name, const QByteArray &text)
{
    QFile file(dir + QLatin1Char('/') + name);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size()
        && file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::WriteOther
                               | QFile::ReadGroup | QFile::WriteGroup);
}

// Only the two plugins under test run; every other one would probe devices.
// By default olad receives on 4 Art-Net and 12 E1.31 ports; the texts replace
// the two plugins' settings.
bool writeOlaConfigs(const QString &dir, const QByteArray &artnet = QByteArray(), const QByteArray &e131 = QByteArray())
{
    static const char *others[] = {"dummy", "espnet", "ftdidmx", "gpio", "karate", "kinet", "milinst", "opendmx",
                                   "openpixelcontrol", "osc", "pathport", "renard", "sandnet", "shownet", "spi",
                                   "stageprofi", "uartdmx", "usbdmx", "usbserial", "dmx4linux", "nanoleaf", "usbpro"};
    for (const char *plugin : others)
        if (!writeConfig(dir, QStringLiteral("ola-%1.conf").arg(QLatin1String(plugin)), "enabled = false\n"))
            return false;
    return writeConfig(dir, QStringLiteral("ola-artnet.conf"),
                       !artnet.isNull() ? artnet
                                        : QByteArray("enabled = true\nip = 10.250.0.1\nnet = 0\nsubnet = 0\noutput_ports = 0\n"
                                                     "use_limited_broadcast = false\nalways_broadcast = false\nuse_loopback = false\n"))
        && writeConfig(dir, QStringLiteral("ola-e131.conf"),
                       !e131.isNull() ? e131
                                      : QByteArray("enabled = true\nip = 10.250.0.1\ninput_ports = 12\noutput_ports = 0\n"
                                                   "ignore_preview = true\nprepend_hostname = false\n"));
}

bool oladDevicesUp(const QByteArray &devices)
{
    return deviceNumber(devices, "ArtNet") > 0 && deviceNumber(devices, "E1.31") > 0;
}

// On the calling thread: a private network namespace with a veth pair
// (10.250.0.1 for olad, 10.250.0.2 for us; extraSetup adds to it), olad
// started from the config folder, and its device list once both its Art-Net
// and E1.31 devices are up. Answers why the test must be skipped, or nothing.
std::string startOladInNamespace(Olad &olad, const QString &configDir, const QString &extraSetup, QByteArray &devices)
{
    if (::unshare(CLONE_NEWNET) != 0)
        return std::string("no network namespace here: ") + std::strerror(errno);
    if (!shell(QStringLiteral("ip link set lo up && ip link add va type veth peer name vb"
                              " && ip addr add 10.250.0.1/24 dev va && ip addr add 10.250.0.2/24 dev vb"
                              " && ip link set va up && ip link set vb up")
               + extraSetup))
        return "cannot make a veth pair in the namespace";
    if (!olad.start(configDir))
        return "cannot start olad";
    waitUntil([&] {
        devices = shell(QStringLiteral("ola_dev_info")).value_or(QByteArray());
        return oladDevicesUp(devices);
    }, 30s);
    return {};
}

// Both protocols send to olad on their fixed ports from sockets bound to any
// address, as a console beside a visualiser would.
QZDMXEthernetConfig namespaceConfig(int protocol)
{
    QZDMXEthernetConfig config;
    config.setOutprotocol(protocol);
    config.setInprotocol(protocol);
    config.setUseAnyInADDR(true);
    config.setSendToTarget(true);
    config.setTargetAddress(QStringLiteral("10.250.0.1"));
    return config;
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
            EXPECT_TRUE(waitUntil([&] { return olaUniverse(page + 1) == pageLevels(frame, page); }, 10s))
                << "sACN universe " << page + 1;

        // The Art-Net node has four input ports: three rounds of four universes.
        // OLA universe 16 + k listens on Art-Net universe k.
        for (int round = 0; round < 3; ++round) {
            for (int port = 0; port < 4; ++port)
                ASSERT_TRUE(shell(QStringLiteral("ola_patch -d %1 -p %2 -i -u %3")
                                      .arg(artnetDevice).arg(port).arg(16 + round * 4 + port)));
            for (int port = 0; port < 4; ++port) {
                const int page = round * 4 + port;
                EXPECT_TRUE(waitUntil([&] { return olaUniverse(16 + page) == pageLevels(frame, page); }, 10s))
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
        }, 15s)) << "olad did not answer our poll";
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
        EXPECT_TRUE(waitUntil([&] { return slotsOf(artnetSlots) == QList<int>{10, 20, 30}; }, 15s))
            << "Art-Net: " << QDebug::toString(slotsOf(artnetSlots)).toStdString();
        EXPECT_TRUE(waitUntil([&] { return slotsOf(sacnSlots) == QList<int>{40, 50, 60}; }, 15s))
            << "E1.31: " << QDebug::toString(slotsOf(sacnSlots)).toStdString();
        artnet->setEnableDMXIn(false);
        sacn->setEnableDMXIn(false);
    });
    inNamespace.join();
    if (!skipReason.empty())
        GTEST_SKIP() << skipReason;
}
