// A crash or a power cut, as the real program meets it: killed with SIGKILL
// (no quit step runs) and started again, judged on an Art-Net receiver on
// loopback and in the files the crashed run left behind.
//
// Art-Net uses its fixed port, so this runs inside a network namespace of its
// own (the test program starts itself again under "unshare"), with a session
// bus of its own for the program's scripting doors.
#include "common/LoopbackArtNet.h"
#include "common/OwnNetworkNamespace.h"
#include "common/WaitFor.h"

#include "app/scripting/QZShowScripting.h"
#include "cues/QZCue.h"
#include "cues/QZCueList.h"
#include "document/QZCueDocument.h"
#include "platform/CTError.h"
#include "platform/UdpSocket.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <array>
#include <chrono>
#include <csignal>
#include <map>
#include <memory>

namespace tessaline::test {
namespace {

using namespace std::chrono_literals;

constexpr int kTimeoutMs = 30000;

class CrashRecovery : public ::testing::Test
{
protected:
    void TearDown() override
    {
        for (QProcess *process : {program.get(), &bus})
            if (process && process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished();
            }
    }

    // The program's home, its session bus and the Art-Net receiver (the
    // console itself binds 127.0.0.1:6454, the receiver is 127.0.0.2).
    void prepare(const QByteArray &preferences)
    {
        ASSERT_TRUE(home.isValid());
        ASSERT_EQ(wire.open(), 0);
        ASSERT_EQ(wire.setReuseAddressAndPort(), 0);
        ASSERT_EQ(wire.bind(UdpSocket::ipv4(127, 0, 0, 2), 6454), 0);
        bus.start(QStringLiteral("dbus-daemon"),
                  {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        ASSERT_TRUE(bus.waitForStarted() && waitFor([&] { return bus.canReadLine(); }, kTimeoutMs));
        busAddress = QString::fromUtf8(bus.readLine()).trimmed();
        ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("config/brennholtworkshops")));
        QFile conf(home.filePath(QStringLiteral("config/brennholtworkshops/Tessaline.conf")));
        ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
        conf.write("[General]\nremember_live_status=true\nreopen_last_file=true\nsend_dmx_protocol=0\n"
                   "artnet_unicast=true\nartnet_unicast_address=127.0.0.2\npreferred_dmx_art_if=127.0.0.1\n" +
                   preferences);
    }

    void start(const QStringList &arguments = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        program = std::make_unique<QProcess>();
        program->setProcessEnvironment(env);
        program->setProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/tessaline"));
        program->setArguments(arguments);
        program->setProcessChannelMode(QProcess::ForwardedChannels);
        program->start();
        ASSERT_TRUE(program->waitForStarted(kTimeoutMs));
    }

    // SIGKILL: what a crash or a power cut leaves is what the running
    // program had written by then.
    void crash()
    {
        ::kill(pid_t(program->processId()), SIGKILL);
        ASSERT_TRUE(program->waitForFinished(kTimeoutMs));
        EXPECT_EQ(program->exitStatus(), QProcess::CrashExit);
    }

    // A method of show 1's scripting interface; its exit code.
    int callShow(const QString &method)
    {
        QProcess call;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
        call.setProcessEnvironment(env);
        call.start(QStringLiteral("gdbus"),
                   {QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"),
                    QLatin1String(QZShowScripting::kServiceName), QStringLiteral("--object-path"),
                    QStringLiteral("/shows/1"), QStringLiteral("--method"),
                    QLatin1String(QZShowScripting::kInterfaceName) + QLatin1Char('.') + method});
        return call.waitForFinished(kTimeoutMs) && call.exitStatus() == QProcess::NormalExit ? call.exitCode() : -1;
    }
    // Calls until the show answers (its door opens a moment after the start).
    bool callShowOnceUp(const QString &method)
    {
        QDeadlineTimer deadline(kTimeoutMs);
        while (callShow(method) != 0)
            if (deadline.hasExpired() || program->state() != QProcess::Running)
                return false;
        return true;
    }

    // True at the first ArtDmx packet carrying those levels (slot from 1).
    bool waitForWire(const std::map<int, int> &levels)
    {
        QDeadlineTimer deadline(kTimeoutMs);
        std::array<char, 1024> packet{};
        while (!deadline.hasExpired()) {
            const qint64 n = wire.receive(packet.data(), packet.size(), 100ms, nullptr);
            bool all = n > 0;
            for (const auto &[slot, value] : levels)
                all = all && artDmxSlot(packet.data(), n, slot) == value;
            if (all)
                return true;
        }
        return false;
    }

    QString readText(const QString &relative) const
    {
        QFile file(home.filePath(relative));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    QTemporaryDir home;
    UdpSocket wire;
    QProcess bus;
    QString busAddress;
    std::unique_ptr<QProcess> program;
};

// The show of the test: cue 1 sets channel 1 to 50 %.
QString writeShow(const QString &path)
{
    QZCueDocument doc;
    doc.windowControllerDidLoadNib(); // its 100 channels, patched one to one
    doc.cues()->cueForCueNumberCreateChannelsSetup(1, true, doc.channelsSetup().get())->setChannelSubindexLevel(1, 0, 50);
    CTError error;
    return doc.saveDocumentAs(path, &error) ? QString() : error.description();
}

TEST_F(CrashRecovery, AKilledConsoleComesBackLitAndKeepsTheCrashedSessionsLog)
{
    if (!insideOwnNetworkNamespace(QStringLiteral("CrashRecovery.*"), 180000))
        return;
    prepare({});
    const QString show = home.filePath(QStringLiteral("show.qzcues"));
    ASSERT_EQ(writeShow(show), QString());

    // The first session: Network DMX switched on at the console, cue 1 GOne.
    start({show});
    ASSERT_TRUE(callShowOnceUp(QStringLiteral("ethernetOn")));
    ASSERT_EQ(callShow(QStringLiteral("liveGo")), 0);
    ASSERT_TRUE(waitForWire({{1, 128}})) << "cue 1 on the wire";
    crash();
    const QString crashedLog = readText(QStringLiteral("data/tessaline/logs/tessaline.log"));
    ASSERT_FALSE(crashedLog.isEmpty());

    // The next start, as the operator makes it: nothing but the program.
    // Network DMX comes back by itself.
    start();
    EXPECT_TRUE(waitForWire({{1, 0}})) << "no Art-Net: the console came back with its output off";
    // The crashed session's log is kept beside the new one.
    EXPECT_EQ(readText(QStringLiteral("data/tessaline/logs/tessaline_past.log")), crashedLog);
    EXPECT_TRUE(readText(QStringLiteral("data/tessaline/logs/tessaline.log")).startsWith(QStringLiteral("Tessaline Log")));
    // And it plays on: GO puts cue 1 on stage again.
    ASSERT_TRUE(callShowOnceUp(QStringLiteral("liveGo")));
    EXPECT_TRUE(waitForWire({{1, 128}}));
    crash();
}

} // namespace
} // namespace tessaline::test
