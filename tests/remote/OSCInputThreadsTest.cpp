// OSC input end to end across its threads: peers on 127.0.0.1 send over UDP
// and TCP at once, the endpoint's receiving threads hand each message to the
// main thread, and the show's remote control dispatches it there.
#include "OSCTestSupport.h"
#include "RemoteShowFixture.h"
#include "common/WaitFor.h"

#include "platform/CTNotificationCenter.h"
#include "platform/TcpSocket.h"
#include "platform/UdpSocket.h"
#include "remote/QZOSCInterface.h"
#include "remote/QZOSCReceivedNotifier.h"
#include "remote/QZOSCSendMessage.h"

#include <QCoreApplication>
#include <QThread>

#include <cmath>
#include <thread>

using namespace tessaline;
using namespace tessaline::test;
using namespace std::chrono_literals;

namespace {

class OSCInputThreads : public RemoteShow
{
protected:
    void SetUp() override
    {
        RemoteShow::SetUp();
        QZOSCInterface::Transport transport;
        transport.publish = false;
        osc = std::make_unique<QZOSCInterface>(QStringLiteral("127.0.0.1"), 0, QString(), &notifier, transport);
        ASSERT_TRUE(osc->startListening());
    }
    void TearDown() override
    {
        // Receiving threads waiting for this thread are let go before they are joined.
        notifier.cancelWaits();
        osc->stopListening();
        RemoteShow::TearDown();
    }

    QZOSCReceivedNotifier notifier;
    std::unique_ptr<QZOSCInterface> osc;
};

TEST_F(OSCInputThreads, UdpAndTcpPeersAtOnceReachDispatchOnTheMainThread)
{
    constexpr int kChannels = 40;
    constexpr int kCommands = 40;
    const quint32 loopback = UdpSocket::ipv4(127, 0, 0, 1);
    const quint16 port = osc->boundPort();
    bool dispatchedOnMain = true;
    int observer = 0;
    CTNotificationCenter::defaultCenter().addObserver(
        &observer, QString::fromLatin1(QZOSCReceivedNotification), nullptr,
        [&](const CTNotification &) { dispatchedOnMain = dispatchedOnMain && QThread::currentThread() == qApp->thread(); });

    // Channel n to n% over UDP; "cue:n" commands over one TCP connection.
    std::thread udpPeer([&] {
        UdpSocket udp;
        udp.open();
        for (int n = 1; n <= kChannels; ++n) {
            const QZOSCSendMessage m = QZOSCSendMessage::messageWithValue(QStringLiteral("/qzchannel/%1").arg(n), float(n) / 100);
            udp.sendTo(m.bytes(), m.length(), loopback, port);
        }
    });
    std::thread tcpPeer([&] {
        TcpSocket tcp;
        if (tcp.connect(loopback, port, 2s) != 0)
            return;
        for (int n = 1; n <= kCommands; ++n) {
            const QByteArray frame = QZOSCSendMessage::messageWithSlipEncodedMessage(
                                         QZOSCSendMessage::messageWithString(QStringLiteral("/cmd.tessaline"),
                                                                             QStringLiteral("cue:%1").arg(n)))
                                         .toByteArray();
            tcp.send(frame.constData(), std::size_t(frame.size()));
        }
        // Stays open until everything is read: a close would drop a frame in progress.
        waitUntilTrue([&] { return !osc->isListening(); }, 30s);
    });

    QStringList commands;
    for (int n = 1; n <= kCommands; ++n)
        commands << QStringLiteral("cmd:cue:%1").arg(n);
    const auto levelsArrived = [&] {
        for (int n = 1; n <= kChannels; ++n)
            if (std::abs(liveLevel(n) - n) > 1e-4)
                return false;
        return true;
    };
    const bool arrived = waitFor([&] { return levelsArrived() && commandLine.calls.size() >= kCommands; }, 30000);
    udpPeer.join();
    EXPECT_TRUE(arrived);
    EXPECT_EQ(commandLine.calls, commands); // one connection keeps its order
    for (int n = 1; n <= kChannels; ++n)
        EXPECT_NEAR(liveLevel(n), n, 1e-4) << n;
    EXPECT_TRUE(dispatchedOnMain);
    notifier.cancelWaits();
    osc->stopListening();
    tcpPeer.join();
    CTNotificationCenter::defaultCenter().removeObserver(&observer);
}

} // namespace
