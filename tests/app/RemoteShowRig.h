#pragma once

// A show driven from outside as an operator's surface would: channels
// patched one to one, live, the real output loop sending Art-Net to a
// receiver on 127.0.0.1, the show's remote control and real OSC in on
// 127.0.0.1 (liblo's oscsend as the peer).
#include "common/LoopbackArtNet.h"
#include "common/WaitFor.h"
#include "LoopbackOSCIn.h"

#include "app/QZOSCInService.h"
#include "app/QZShowRemoteControl.h"
#include "app/scripting/QZShowScripting.h"
#include "commandline/QZCommandLineController.h"
#include "cues/QZLiveCue.h"
#include "document/QZCueDocument.h"
#include "dmx/QZDMXPagesConfig.h"
#include "patch/QZChannelsSetup.h"
#include "platform/UdpSocket.h"
#include "playback/QZDMXOutputInterface.h"
#include "playback/QZDocumentPlayback.h"
#include "playback/QZFadeBufferManager.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <array>
#include <chrono>
#include <memory>
#include <utility>
#include <vector>

namespace tessaline {

class RemoteShowFixture : public ::testing::Test
{
protected:
    explicit RemoteShowFixture(qint64 channels)
        : m_channels(channels)
    {
    }
    void SetUp() override
    {
        startShow();
        if (HasFatalFailure())
            return;
        oscIn = startLoopbackOSCIn(port);
        ASSERT_TRUE(oscIn);
    }
    void TearDown() override
    {
        oscIn.reset();
        stopShow();
    }
    // The show, its playback and remote doors, and the loopback receiver,
    // without the OSC input.
    void startShow()
    {
        QZDMXPagesConfig::initSharedDMXPagesConfigWithString(QString());
        ASSERT_EQ(openLoopbackReceiver(receiver), 0);
        QZFadeBufferManager::setSharedFadeBufferManager(&manager);
        manager.setInterfacesForDMXOutput(
            {std::make_shared<QZDMXEthernetOutput>(loopbackArtNetInterface(receiver.localPort()))});
        const auto setup = doc.channelsSetup();
        setup->initializeNumberOfChannels(m_channels);
        setup->patchOneToOne();
        setup->makeSubchannelRefs();
        doc.liveCue()->setupWithQZChannelsSetup(setup.get());
        doc.setModeToLive(true);
        playback = std::make_unique<QZDocumentPlayback>(doc);
        remote = std::make_unique<QZShowRemoteControl>(doc, *playback);
    }
    void stopShow()
    {
        remote.reset();
        playback.reset();
        manager.stopALL();
        QZFadeBufferManager::setSharedFadeBufferManager(nullptr);
    }
    void oscsend(const QStringList &message)
    {
        ASSERT_EQ(QProcess::execute(QStringLiteral("oscsend"),
                                    QStringList{QStringLiteral("127.0.0.1"), QString::number(port)} + message),
                  0);
    }

    UdpSocket receiver;
    QZFadeBufferManager manager;
    QZCueDocument doc;
    std::unique_ptr<QZDocumentPlayback> playback;
    std::unique_ptr<QZShowRemoteControl> remote;
    std::unique_ptr<QZOSCInService> oscIn;
    quint16 port = 0;

private:
    qint64 m_channels;
};

// A session bus of the test's own, made the one this process and its
// children use; answers its address (empty when it did not start).
inline QString startPrivateSessionBus(QProcess &bus)
{
    bus.setProgram(QStringLiteral("dbus-daemon"));
    bus.setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    bus.start();
    if (!bus.waitForStarted() || !waitFor([&] { return bus.canReadLine(); }))
        return {};
    const QString address = QString::fromUtf8(bus.readLine()).trimmed();
    qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
    return address;
}

// What gdbus answered to one call.
struct GdbusReply
{
    int exitCode = -1;
    QString out;
    QString err;
};

// gdbus calls a method of the show's object, or of an object below it, while
// the test's event loop answers it.
inline GdbusReply gdbusCallOnShow(const QString &objectPath, const QString &method, const QStringList &arguments)
{
    QProcess call;
    call.start(QStringLiteral("gdbus"),
               QStringList{QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"),
                           QLatin1String(QZShowScripting::kServiceName), QStringLiteral("--object-path"), objectPath,
                           QStringLiteral("--method"), method}
                   + arguments);
    EXPECT_TRUE(waitFor([&] { return call.state() == QProcess::NotRunning; }, 20000));
    return {call.exitCode(), QString::fromUtf8(call.readAllStandardOutput()).trimmed(),
            QString::fromUtf8(call.readAllStandardError()).trimmed()};
}

// The remote show with every door the command language has: keys typed on
// its command line, D-Bus on a private bus (gdbus as the caller) and OSC
// (oscsend as the surface); judged on the wire.
class RemoteShowDoors : public RemoteShowFixture
{
protected:
    explicit RemoteShowDoors(qint64 channels)
        : RemoteShowFixture(channels)
    {
    }
    void SetUp() override
    {
        ASSERT_FALSE(startPrivateSessionBus(bus).isEmpty());
        RemoteShowFixture::SetUp();
    }
    void TearDown() override
    {
        RemoteShowFixture::TearDown();
        bus.kill();
        bus.waitForFinished();
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    }

    // Reads the wire until the newest packet carries every slot's level.
    bool wireCarries(const std::vector<std::pair<qint64, int>> &slots)
    {
        using namespace std::chrono_literals;
        return waitFor([&] {
            std::array<char, 1024> packet{};
            latest.add(packet.data(), receiver.receive(packet.data(), packet.size(), 10ms, nullptr));
            for (const auto &[slot, level] : slots)
                if (!latest.carries(int(slot), quint8(level), 0))
                    return false;
            return true;
        });
    }
    void type(const QString &keys)
    {
        for (const QChar c : keys)
            remote->commandLine().addCharacterFromStringToCommandLineSetSelection(QString(c), true);
    }
    // A call of the show's object or of an object below it; answers what
    // gdbus wrote, after checking that it succeeded.
    QString gdbusCall(const QString &objectPath, const QString &method, const QStringList &arguments)
    {
        const GdbusReply reply = gdbusCallOnShow(objectPath, method, arguments);
        EXPECT_EQ(reply.exitCode, 0) << reply.err.toStdString();
        return reply.out;
    }
    void gdbusCommand(const QString &command)
    {
        gdbusCall(remote->scripting().objectPath(),
                  QLatin1String(QZShowScripting::kInterfaceName) + QStringLiteral(".doCommandFromScript"), {command});
    }
    void oscCommand(const QString &command)
    {
        oscsend({QStringLiteral("/cmd.tessaline"), QStringLiteral("s"), command});
    }

    QProcess bus;
    LatestArtDmx latest;
};

} // namespace tessaline
