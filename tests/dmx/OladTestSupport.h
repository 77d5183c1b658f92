#pragma once

// olad, the Open Lighting Architecture daemon, as a real Art-Net and sACN
// peer inside a network namespace a test makes on one of its threads (a veth
// pair 10.250.0.1 for olad / 10.250.0.2 for us that exists only there), so
// the fixed ports never touch the machine's real interfaces.
#include "DMXTestSupport.h"

#include "dmx/QZDMXEthernetConfig.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sched.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char **environ;

namespace tessaline::test {

// Runs a shell command from the calling thread (so in its namespace); its output, or nothing.
inline std::optional<QByteArray> shell(const QString &command)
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
            const bool ended = waitUntil([&] { return ::waitpid(m_pid, &status, WNOHANG) == m_pid; });
            if (!ended) {
                ::kill(m_pid, SIGKILL);
                ::waitpid(m_pid, &status, 0);
            }
        }
    }

private:
    pid_t m_pid = -1;
};

inline int deviceNumber(const QByteArray &devInfo, const char *name)
{
    for (const QByteArray &line : devInfo.split('\n'))
        if (line.startsWith("Device ") && line.contains(name))
            return line.mid(7, line.indexOf(':') - 7).toInt();
    return -1;
}

inline bool writeConfig(const QString &dir, const QString &name, const QByteArray &text)
{
    QFile file(dir + QLatin1Char('/') + name);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size()
        && file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::WriteOther
                               | QFile::ReadGroup | QFile::WriteGroup);
}

// Only the two plugins under test run; every other one would probe devices.
// By default olad receives on 4 Art-Net and 12 E1.31 ports; the texts replace
// the two plugins' settings.
inline bool writeOlaConfigs(const QString &dir, const QByteArray &artnet = QByteArray(), const QByteArray &e131 = QByteArray())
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

inline bool oladDevicesUp(const QByteArray &devices)
{
    return deviceNumber(devices, "ArtNet") > 0 && deviceNumber(devices, "E1.31") > 0;
}

// On the calling thread: a private network namespace with a veth pair
// (10.250.0.1 for olad, 10.250.0.2 for us; extraSetup adds to it), olad
// started from the config folder, and its device list once both its Art-Net
// and E1.31 devices are up. Answers why the test must be skipped, or nothing.
inline std::string startOladInNamespace(Olad &olad, const QString &configDir, const QString &extraSetup, QByteArray &devices)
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
inline QZDMXEthernetConfig namespaceConfig(int protocol)
{
    QZDMXEthernetConfig config;
    config.setOutprotocol(protocol);
    config.setInprotocol(protocol);
    config.setUseAnyInADDR(true);
    config.setSendToTarget(true);
    config.setTargetAddress(QStringLiteral("10.250.0.1"));
    return config;
}

} // namespace tessaline::test
