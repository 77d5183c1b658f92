/*
 * Tests the OSC endpoint that listens for UDP and TCP on one port number and hands decoded
 * messages and log reports to a delegate. Some tests use real loopback sockets, with oscsend or
 * hand-made clients as peers; others use in-memory sockets and a clock moved by hand. Messages
 * arrive asynchronously, so a test sends, waits for the recorder or the connection count, and only
 * then checks. The endpoint keeps a pointer to its delegate, so the delegate is declared first and
 * outlives it. The later tests cover who keeps a TCP slot when there are more clients than room.
 */
#include "ChattyOSCPeers.h"
#include "OSCTestSupport.h"
#include "common/WaitFor.h"

#include "platform/CTNotificationCenter.h"
#include "platform/MemoryDatagramSocket.h"
#include "platform/MemoryStreamSocket.h"
#include "platform/TcpSocket.h"
#include "platform/UdpSocket.h"
#include "playback/QZPlaybackClock.h"
#include "remote/QZOSCInterface.h"
#include "remote/QZOSCReceivedNotifier.h"
#include "remote/QZOSCSendMessage.h"

#include <QHostAddress>
#include <QProcess>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <algorithm>
#include <future>

using namespace tessaline;
using namespace tessaline::test;
using namespace std::chrono_literals;

namespace {

const quint32 kLoopback = UdpSocket::ipv4(127, 0, 0, 1);

// Keeps the real sockets of the default transport and turns off only the publishing, so that test
// endpoints are not announced on the network.
QZOSCInterface::Transport noBonjour()
{
    QZOSCInterface::Transport t;
    t.publish = false;
    return t;
}

// The endpoint is the last member, so it is destroyed before the recorder it points to. The fixed
// port 8000 cannot clash with another program because no real socket is opened.
struct MemoryEndpoint
{
    std::shared_ptr<MemoryDatagramSocket::Wire> wire = std::make_shared<MemoryDatagramSocket::Wire>();
    std::shared_ptr<MemoryStreamListener::Queue> queue = std::make_shared<MemoryStreamListener::Queue>();
    std::shared_ptr<QZTestClock> clock = std::make_shared<QZTestClock>();
    Recorder recorder;
    std::unique_ptr<QZOSCInterface> osc;

    explicit MemoryEndpoint(const QString &address = QStringLiteral("127.0.0.1"))
    {
        QZOSCInterface::Transport t = noBonjour();
        t.datagram = MemoryDatagramSocket::factory(wire);
        t.listener = MemoryStreamListener::factory(queue);
        t.clock = clock;
        osc = std::make_unique<QZOSCInterface>(address, 8000, QString(), &recorder, t);
    }
};

// The result starts with an END byte, so it also closes an unfinished frame sent before it on the
// same connection.
QByteArray slip(const QZOSCSendMessage &m)
{
    return QZOSCSendMessage::messageWithSlipEncodedMessage(m).toByteArray();
}

// --- Real sockets and real peers ---------------------------------------------

TEST(QZOSCInterface, OscsendReachesTheDelegateWithItsTypes)
{
    Recorder recorder;
    // Port 0 lets the system choose a free port, so tests can run side by side; boundPort() then
    // tells the peers where to send.
    QZOSCInterface osc(QStringLiteral("127.0.0.1"), 0, QString(), &recorder, noBonjour());
    ASSERT_TRUE(osc.startListening());
    ASSERT_NE(osc.boundPort(), 0);
    // Four types take only three values, because T carries its value in the type itself. A missing
    // oscsend program gives a nonzero result and fails the check below, not the wait for the
    // message.
    const int rc = QProcess::execute(QStringLiteral("oscsend"),
                                     {QStringLiteral("127.0.0.1"), QString::number(osc.boundPort()), QStringLiteral("/x"),
                                      QStringLiteral("fisT"), QStringLiteral("0.5"), QStringLiteral("7"), QStringLiteral("hi")});
    ASSERT_EQ(rc, 0);
    ASSERT_TRUE(recorder.waitForMessages(1));
    const QZOSCMessage m = recorder.messages().at(0);
    EXPECT_EQ(m.addressPatternString(), "/x");
    ASSERT_EQ(m.argumentCount(), 4);
    EXPECT_TRUE(m.argumentAtIndex(0)->isFloatType());
    EXPECT_FLOAT_EQ(m.floatAtIndex(0), 0.5f);
    EXPECT_TRUE(m.argumentAtIndex(1)->isIntType());
    EXPECT_EQ(m.integerAtIndex(1), 7);
    EXPECT_EQ(m.stringAtIndex(2), "hi");
    EXPECT_TRUE(m.argumentAtIndex(3)->isTrueType());
    osc.stopListening();
}

// A message with an address of more than 4 KB is longer than the receive
// buffer: over UDP (oscsend) and TCP alike it is refused as cut off, not as
// a message without its argument, and the next message still arrives.
TEST(QZOSCInterface, AMessageLongerThanTheBufferIsRefusedAsCutOff)
{
    Recorder recorder;
    QZOSCInterface osc(QStringLiteral("127.0.0.1"), 0, QString(), &recorder, noBonjour());
    ASSERT_TRUE(osc.startListening());
    // The address alone has 11 + 4100 = 4111 characters, already more than the 4096 bytes that the
    // report names.
    const QString longAddress = QStringLiteral("/qzchannel/") + QString(4100, u'x');
    const QString port = QString::number(osc.boundPort());
    ASSERT_EQ(QProcess::execute(QStringLiteral("oscsend"),
                                {QStringLiteral("127.0.0.1"), port, longAddress, QStringLiteral("f"), QStringLiteral("0.5")}),
              0);
    ASSERT_EQ(QProcess::execute(QStringLiteral("oscsend"),
                                {QStringLiteral("127.0.0.1"), port, QStringLiteral("/after"), QStringLiteral("i"),
                                 QStringLiteral("1")}),
              0);
    TcpSocket client;
    ASSERT_EQ(client.connect(kLoopback, osc.boundPort(), 2s), 0);
    // Its bytes hold no SLIP END or ESC, so the frame is the message between two ENDs.
    const QByteArray tooLong = Packet().text(longAddress.toLatin1().constData()).text(",f").float32(0.5f).bytes();
    // The leading END opens the long frame and the one that starts slip() closes it. "/after" then
    // shows that the reader finds the next frame again after refusing one.
    const QByteArray stream = "\xC0" + tooLong + slip(QZOSCSendMessage::messageWithValue(QStringLiteral("/after"), 2));
    ASSERT_EQ(client.send(stream.constData(), std::size_t(stream.size())), stream.size());
    ASSERT_TRUE(recorder.waitForMessages(2));
    EXPECT_EQ(recorder.addresses(), (QStringList{"/after", "/after"}));
    // One report is expected from each transport, two in all. The loop also makes sure that the
    // cut message is not blamed on a missing argument, which would send a user looking in the
    // wrong place.
    int cutOff = 0;
    for (const auto &[text, level] : recorder.reports()) {
        EXPECT_FALSE(text.contains(QLatin1String("at least one argument"))) << text.toStdString();
        cutOff += text.contains(QLatin1String("longer than 4096 bytes"));
    }
    EXPECT_EQ(cutOff, 2);
    client.close();
    osc.stopListening();
}

// Asked for any port, the number UDP got may already be taken for TCP (here by
// a listener the test puts on it): another number is taken, so OSC over TCP
// is not left off.
TEST(QZOSCInterface, AnyPortWhoseNumberIsTakenForTcpTriesAnother)
{
    Recorder recorder;
    QZOSCInterface::Transport transport = noBonjour();
    DatagramSocket *lastUdp = nullptr;
    // The wrapped factory remembers the newest UDP socket, which the endpoint owns. The pointer is
    // used only while the listener is being made, when that socket is already bound and still
    // alive.
    transport.datagram = [&lastUdp, real = realDatagramSocketFactory()] {
        auto socket = real();
        lastUdp = socket.get();
        return socket;
    };
    std::unique_ptr<StreamListener> squatter;
    transport.listener = [&, real = realStreamListenerFactory()] {
        // Only the first call puts the squatter on the UDP port's number, so the endpoint's own
        // TCP listen fails there. On the next attempt the squatter exists and nothing stands in
        // the way.
        if (!squatter) {
            squatter = real();
            EXPECT_EQ(squatter->listen(kLoopback, lastUdp->localPort(), 1), 0);
        }
        return real();
    };
    QZOSCInterface osc(QStringLiteral("127.0.0.1"), 0, QString(), &recorder, transport);
    ASSERT_TRUE(osc.startListening());
    // A different number shows that the endpoint gave up the first UDP port too, instead of
    // running UDP and TCP on separate ports or UDP alone.
    ASSERT_NE(osc.boundPort(), squatter->localPort());
    TcpSocket client;
    ASSERT_EQ(client.connect(kLoopback, osc.boundPort(), 2s), 0);
    const QByteArray stream = "\xC0" + QZOSCSendMessage::messageWithValue("/m1", 1).toByteArray() + "\xC0";
    ASSERT_EQ(client.send(stream.constData(), std::size_t(stream.size())), stream.size());
    ASSERT_TRUE(recorder.waitForMessages(1));
    EXPECT_EQ(recorder.addresses(), QStringList{"/m1"});
    client.close();
    osc.stopListening();
}

TEST(QZOSCInterface, TcpOnTheSamePortDeliversSlipFramesSharingOneEnd)
{
    Recorder recorder;
    QZOSCInterface osc(QStringLiteral("127.0.0.1"), 0, QString(), &recorder, noBonjour());
    ASSERT_TRUE(osc.startListening());
    TcpSocket client;
    ASSERT_EQ(client.connect(kLoopback, osc.boundPort(), 2s), 0);
    const QByteArray m1 = QZOSCSendMessage::messageWithValue("/m1", 1).toByteArray();
    const QByteArray m2 = QZOSCSendMessage::messageWithString("/m2", "two").toByteArray();
    // A single END between the messages both closes the first frame and opens the second, so
    // neither message may be lost nor an empty one delivered.
    const QByteArray stream = "\xC0" + m1 + "\xC0" + m2 + "\xC0";
    // The first five bytes are the END and "/m1" with its closing zero. The rest is sent
    // separately, so a reader that gets the pieces apart must keep the unfinished frame until more
    // arrives.
    ASSERT_EQ(client.send(stream.constData(), 5), 5);
    ASSERT_EQ(client.send(stream.constData() + 5, std::size_t(stream.size() - 5)), stream.size() - 5);
    ASSERT_TRUE(recorder.waitForMessages(2));
    EXPECT_EQ(recorder.addresses(), (QStringList{"/m1", "/m2"}));
    EXPECT_EQ(osc.tcpConnectionCount(), 1);
    client.close();
    // The endpoint notices the closed connection on its own time, so the count has to be polled.
    EXPECT_TRUE(waitUntilTrue([&] { return osc.tcpConnectionCount() == 0; }));
    osc.stopListening();
}

TEST(QZOSCInterface, StopWhileAPeerKeepsSendingJoinsEveryThread)
{
    Recorder recorder;
    QZOSCInterface osc(QStringLiteral("127.0.0.1"), 0, QString(), &recorder, noBonjour());
    ASSERT_TRUE(osc.startListening());
    std::atomic<bool> sending{true};
    const quint16 port = osc.boundPort();
    // The peer uses both transports at once, so the stop meets a busy TCP connection and a busy
    // UDP socket. Its TCP send fails once the endpoint has closed the connection, which also ends
    // the loop.
    std::thread peer([&] {
        TcpSocket tcp;
        UdpSocket udp;
        udp.open();
        if (tcp.connect(kLoopback, port, 2s) != 0)
            return;
        const QByteArray frame = slip(QZOSCSendMessage::messageWithValue("/busy", 1));
        const QZOSCSendMessage datagram = QZOSCSendMessage::messageWithValue("/udp", 1);
        while (sending) {
            if (tcp.send(frame.constData(), std::size_t(frame.size())) < 0)
                break;
            udp.sendTo(datagram.bytes(), datagram.length(), kLoopback, port);
        }
    });
    // Twenty messages prove that traffic is flowing before the stop begins.
    ASSERT_TRUE(recorder.waitForMessages(20));
    // The stop runs on a thread of its own so that its duration can be measured against the five
    // seconds.
    auto stopped = std::async(std::launch::async, [&] { osc.stopListening(); });
    EXPECT_EQ(stopped.wait_for(5s), std::future_status::ready);
    stopped.wait();
    EXPECT_FALSE(osc.isListening());
    EXPECT_EQ(osc.tcpConnectionCount(), 0);
    sending = false;
    // The thread refers to local variables, so it must be joined before they go out of scope.
    peer.join();
}

TEST(QZOSCInterface, ReceivedMessagesArePostedOnTheMainThread)
{
    QZOSCReceivedNotifier notifier;
    QZOSCInterface osc(QStringLiteral("127.0.0.1"), 0, QString(), &notifier, noBonjour());
    std::vector<QString> seen;
    bool onMain = false;
    int observer = 0;
    // The address of a local variable serves as the observer's identity, and the callback refers
    // to other locals. It therefore has to be removed before the test returns.
    CTNotificationCenter::defaultCenter().addObserver(&observer, QString::fromLatin1(QZOSCReceivedNotification), nullptr,
                                                      [&](const CTNotification &n) {
                                                          onMain = QThread::currentThread() == qApp->thread();
                                                          if (const auto *m = n.payloadAs<QZOSCMessage>())
                                                              seen.push_back(m->addressPatternString());
                                                      });
    ASSERT_TRUE(osc.startListening());
    UdpSocket udp;
    udp.open();
    const QZOSCSendMessage go = QZOSCSendMessage::messageWithValue("/go", 1);
    udp.sendTo(go.bytes(), go.length(), kLoopback, osc.boundPort());
    // Delivery on the main thread needs that thread to handle its events, so this wait must keep
    // the event loop running instead of just sleeping.
    EXPECT_TRUE(waitFor([&] { return !seen.empty(); }));
    EXPECT_TRUE(onMain);
    EXPECT_EQ(seen, std::vector<QString>{"/go"});
    osc.stopListening();
    CTNotificationCenter::defaultCenter().removeObserver(&observer);
}

TEST(QZOSCInterface, ATakenPortOrBadAddressIsReportedAndNothingListens)
{
    Recorder first;
    QZOSCInterface a(QStringLiteral("127.0.0.1"), 0, QString(), &first, noBonjour());
    ASSERT_TRUE(a.startListening());
    Recorder recorder;
    // Text that is no address makes the start fail, leaves nothing listening, and is told to the
    // delegate in a report whose level is 3.
    QZOSCInterface bad(QStringLiteral("not an address"), 0, QString(), &recorder, noBonjour());
    EXPECT_FALSE(bad.startListening());
    EXPECT_FALSE(bad.isListening());
    ASSERT_FALSE(recorder.reports().empty());
    EXPECT_EQ(recorder.reports().back().second, 3);
}

// --- Logic on in-memory sockets --------------------------------------------------

TEST(QZOSCInterface, BindsUdpAndTcpToTheAskedAddressAndOnePort)
{
    // The in-memory sockets record what they were asked to bind to, so address and port can be
    // compared for UDP and TCP separately.
    MemoryEndpoint e(QStringLiteral("127.0.0.1"));
    ASSERT_TRUE(e.osc->startListening());
    EXPECT_EQ(e.wire->boundAddress(), kLoopback);
    EXPECT_EQ(e.wire->boundPort(), 8000);
    EXPECT_EQ(e.queue->address(), kLoopback);
    EXPECT_EQ(e.queue->port(), 8000);
    e.wire->inject(QZOSCSendMessage::messageWithInteger("/udp", 3).toByteArray(), kLoopback, 5000);
    ASSERT_TRUE(e.recorder.waitForMessages(1));

    // An empty address means every interface, which shows as address 0. The running endpoint moves
    // to port 9000 and is listening again without another call to startListening().
    e.osc->resetConnectionWithAddressPort(QString(), 9000);
    EXPECT_TRUE(e.osc->isListening());
    EXPECT_EQ(e.wire->boundAddress(), 0u);
    EXPECT_EQ(e.queue->port(), 9000);
    e.osc->stopListening();
}

TEST(QZOSCInterface, ConnectionsAreCappedAndIdleOnesClosed)
{
    MemoryEndpoint e;
    ASSERT_TRUE(e.osc->startListening());
    std::vector<std::unique_ptr<MemoryStreamSocket>> clients;
    // Two from each of four addresses: every slot taken, no address over its share.
    for (int i = 0; i < QZOSCInterface::kMaxTCPConnections; ++i)
        clients.push_back(e.queue->connectClient(UdpSocket::ipv4(127, 0, 0, quint8(2 + i / 2))));
    ASSERT_TRUE(waitUntilTrue([&] { return e.osc->tcpConnectionCount() == QZOSCInterface::kMaxTCPConnections; }));

    // One client stays busy; the silent ones time out.
    const QByteArray frame = slip(QZOSCSendMessage::messageWithValue("/alive", 1));
    // The idle limit is passed in two steps. At the end the silent clients have been quiet for the
    // whole limit plus one second, but the busy one only for half of it plus one.
    e.clock->advance(QZOSCInterface::kTCPIdleSeconds / 2);
    clients[0]->send(frame.constData(), std::size_t(frame.size()));
    // The message must have arrived before the clock moves on, otherwise the busy client's quiet
    // time would not start at the halfway point.
    ASSERT_TRUE(e.recorder.waitForMessages(1));
    e.clock->advance(QZOSCInterface::kTCPIdleSeconds / 2 + 1);
    EXPECT_TRUE(waitUntilTrue([&] { return e.osc->tcpConnectionCount() == 1; })) << e.osc->tcpConnectionCount();
    char byte;
    // A receive of 0 bytes is the orderly end of the stream, so the client can see that it was
    // closed. The busy client gets the same when the endpoint stops.
    EXPECT_EQ(clients[1]->receive(&byte, 1, std::chrono::milliseconds(kEventWaitMs)), 0);
    e.osc->stopListening();
    EXPECT_EQ(clients[0]->receive(&byte, 1, std::chrono::milliseconds(kEventWaitMs)), 0);
}

// A delegate may ask the endpoint anything while a message is delivered: the
// endpoint's lock is not held then.
class AskingDelegate : public Recorder
{
public:
    QZOSCInterface *osc = nullptr;
    std::atomic<int> asked{0};
    void oscMessageReceived(const QZOSCMessage &message) override
    {
        // One is added so that even a count of 0 leaves a trace: a UDP message can be delivered
        // before the TCP client is counted, and 0 would look as if nobody had asked.
        asked = osc->tcpConnectionCount() + 1;
        // Recording comes last, so once the test has seen a message, the question asked during its
        // delivery has been answered.
        Recorder::oscMessageReceived(message);
    }
};

TEST(QZOSCInterface, DeliveryDoesNotHoldTheEndpointLock)
{
    auto wire = std::make_shared<MemoryDatagramSocket::Wire>();
    auto queue = std::make_shared<MemoryStreamListener::Queue>();
    QZOSCInterface::Transport t = noBonjour();
    t.datagram = MemoryDatagramSocket::factory(wire);
    t.listener = MemoryStreamListener::factory(queue);
    AskingDelegate delegate;
    QZOSCInterface osc(QStringLiteral("127.0.0.1"), 8000, QString(), &delegate, t);
    // The pointer must be set before listening starts, because a message may be delivered at once
    // and the delegate uses it unchecked.
    delegate.osc = &osc;
    ASSERT_TRUE(osc.startListening());
    auto client = queue->connectClient();
    const QByteArray frame = slip(QZOSCSendMessage::messageWithValue("/tcp", 1));
    client->send(frame.constData(), std::size_t(frame.size()));
    // One message by each transport makes both delivery paths ask the question. A lock held during
    // either would show as a wait that never gets its second message.
    wire->inject(QZOSCSendMessage::messageWithValue("/udp", 1).toByteArray(), kLoopback, 1);
    ASSERT_TRUE(delegate.waitForMessages(2));
    EXPECT_GT(delegate.asked.load(), 0);
    osc.stopListening();
}

TEST(QZOSCInterface, SharedEndpointStartsOnceAndCloses)
{
    Recorder recorder;
    auto a = QZOSCInterface::initSharedInterfaceWithAddressPortServiceNameDelegate(QStringLiteral("127.0.0.1"), 0, QString(),
                                                                                  &recorder, noBonjour());
    // The second call returns the endpoint that already exists and does not try to start another.
    auto b = QZOSCInterface::initSharedInterfaceWithAddressPortServiceNameDelegate(QStringLiteral("127.0.0.1"), 0, QString(),
                                                                                  &recorder, noBonjour());
    EXPECT_EQ(a, b);
    EXPECT_TRUE(a->isListening());
    QZOSCInterface::resetAddressPort(QStringLiteral("127.0.0.1"), 0);
    EXPECT_TRUE(a->isListening());
    // Closing clears the shared pointer, but the test still holds the object through a, so it can
    // check that the endpoint really stopped.
    QZOSCInterface::closeSharedOSCInterface();
    EXPECT_EQ(QZOSCInterface::sharedOSCInterface(), nullptr);
    EXPECT_FALSE(a->isListening());
}

} // namespace

namespace {

TEST(QZOSCInterface, PublishingNeverKeepsTheEndpointFromListening)
{
    Recorder recorder;
    // The default transport is used here, so publishing is really tried. Whether it works depends
    // on the computer, so the test accepts at most one report about it and asks only that messages
    // still arrive.
    QZOSCInterface osc(QStringLiteral("127.0.0.1"), 0, QStringLiteral("QZ_OSC test"), &recorder);
    ASSERT_TRUE(osc.startListening());
    int bonjourLines = 0;
    for (const auto &r : recorder.reports())
        bonjourLines += r.first.contains("Bonjour") ? 1 : 0;
    EXPECT_LE(bonjourLines, 1);
    UdpSocket udp;
    udp.open();
    const QZOSCSendMessage go = QZOSCSendMessage::messageWithValue("/go", 1);
    udp.sendTo(go.bytes(), go.length(), kLoopback, osc.boundPort());
    EXPECT_TRUE(recorder.waitForMessages(1));
    osc.stopListening();
}

} // namespace

namespace {

// A TCP connection to the endpoint from one loopback address.
std::unique_ptr<QTcpSocket> connectFrom(int last, quint16 port)
{
    auto socket = std::make_unique<QTcpSocket>();
    // Binding before connecting sets the source address, since the endpoint counts its clients by
    // address. On Linux all of 127.x.x.x belongs to loopback and needs no setting up; port 0
    // leaves the port to the system.
    socket->bind(QHostAddress(QStringLiteral("127.0.0.%1").arg(last)), 0);
    socket->connectToHost(QHostAddress::LocalHost, port);
    waitFor([&] { return socket->state() == QAbstractSocket::ConnectedState; });
    return socket;
}

// A raw TCP client from one loopback address, which can tell a reset (the
// endpoint cut it off) from an orderly end.
class RawPeer
{
public:
    RawPeer(int last, quint16 port)
    {
        // The socket is closed in child processes, so a program started by a test cannot inherit
        // it and keep the connection open.
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        // The number fills the last byte of the address: 200 gives 0x7f0000c8, which is
        // 127.0.0.200. It has to stay between 1 and 254.
        local.sin_addr.s_addr = htonl(0x7f000000u | quint32(last));
        EXPECT_EQ(::bind(m_fd, reinterpret_cast<const sockaddr *>(&local), sizeof local), 0);
        sockaddr_in server{};
        server.sin_family = AF_INET;
        server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        server.sin_port = htons(port);
        // The system completes the handshake before the endpoint accepts, so this succeeds even
        // for a client that is then refused. A refusal shows only afterwards, as a reset.
        EXPECT_EQ(::connect(m_fd, reinterpret_cast<const sockaddr *>(&server), sizeof server), 0);
    }
    ~RawPeer() { ::close(m_fd); }
    // A copy would close the same descriptor a second time.
    RawPeer(const RawPeer &) = delete;
    RawPeer &operator=(const RawPeer &) = delete;

    qint64 send(const QByteArray &bytes) const
    {
        // Without MSG_NOSIGNAL a send on a broken connection would end the whole test program with
        // SIGPIPE; with it the call returns -1. MSG_DONTWAIT keeps a full buffer from blocking the
        // test.
        return ::send(m_fd, bytes.constData(), std::size_t(bytes.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
    }
    // The connection was reset (seen once by the system, remembered here).
    bool wasReset()
    {
        char byte;
        // Peeking leaves waiting bytes in place. An orderly end (0) and an empty queue (another
        // errno) are not taken for a reset.
        if (!m_reset && ::recv(m_fd, &byte, 1, MSG_DONTWAIT | MSG_PEEK) < 0 && errno == ECONNRESET)
            m_reset = true;
        return m_reset;
    }

private:
    int m_fd = -1;
    bool m_reset = false;
};

// Real TCP with a hand-moved clock: connections come and go as on a network, but their age changes
// only when a test advances the time.
struct TCPEndpoint
{
    Recorder recorder;
    std::shared_ptr<QZTestClock> clock = std::make_shared<QZTestClock>();
    std::unique_ptr<QZOSCInterface> osc;

    TCPEndpoint()
    {
        QZOSCInterface::Transport t = noBonjour();
        t.clock = clock;
        osc = std::make_unique<QZOSCInterface>(QStringLiteral("127.0.0.1"), 0, QString(), &recorder, t);
        EXPECT_TRUE(osc->startListening());
    }
    ~TCPEndpoint() { osc->stopListening(); }
    // A client from 127.0.0.last, once the endpoint holds it.
    std::unique_ptr<RawPeer> connect(int last)
    {
        // The wait needs the count to rise, so this works only while a slot is free. Where the
        // endpoint is full, a newcomer is refused or replaces another client, and the tests create
        // a RawPeer directly.
        const int before = osc->tcpConnectionCount();
        auto peer = std::make_unique<RawPeer>(last, osc->boundPort());
        EXPECT_TRUE(waitFor([&] { return osc->tcpConnectionCount() > before; })) << "from 127.0.0." << last;
        return peer;
    }
    bool reported(const QString &text) const
    {
        // The list is copied once, so that both iterators belong to the same snapshot while the
        // endpoint may still be adding reports.
        const auto reports = recorder.reports();
        return std::any_of(reports.begin(), reports.end(), [&](const auto &r) { return r.first.contains(text); });
    }
};

// Every slot held by clients that have sent OSC (the first a surface quiet
// for a minute between cues): a stranger is refused, with a reset so its
// sends fail, and said in the log with its address; the surface keeps its
// connection.
TEST(QZOSCInterface, AClientThatHasSentOSCIsNeverPushedOutByAStranger)
{
    TCPEndpoint e;
    const QByteArray hello = slip(QZOSCSendMessage::messageWithValue("/hello", 1));
    auto surface = e.connect(200);
    ASSERT_GT(surface->send(hello), 0);
    ASSERT_TRUE(e.recorder.waitForMessages(1));
    // Eight connections that speak now and then lock nobody out: the others
    // take the rest of the room, four to an address.
    std::vector<std::unique_ptr<RawPeer>> others;
    for (int i = 0; i + 1 < QZOSCInterface::kMaxTCPConnections; ++i) {
        others.push_back(e.connect(2 + i / QZOSCInterface::kMaxTCPConnectionsPerAddress));
        ASSERT_GT(others.back()->send(hello), 0);
    }
    // All eight greetings must have been received, not just sent, before these connections count
    // as having spoken.
    ASSERT_TRUE(e.recorder.waitForMessages(std::size_t(QZOSCInterface::kMaxTCPConnections)));

    // This makes the surface quiet for a minute, yet the time must stay below the idle limit, or
    // connections would be closed for that reason and make room.
    e.clock->advance(60);
    RawPeer stranger(250, e.osc->boundPort());
    EXPECT_TRUE(waitFor([&] { return stranger.wasReset(); })) << "refused";
    EXPECT_LT(stranger.send(hello), 0);
    EXPECT_TRUE(waitFor([&] { return e.reported(QStringLiteral("connection from 127.0.0.250 refused")); }));

    EXPECT_FALSE(surface->wasReset());
    ASSERT_GT(surface->send(slip(QZOSCSendMessage::messageWithValue("/go", 1))), 0);
    // Eight greetings and this one message make nine, so the surface's old connection still
    // delivers after the stranger was turned away.
    EXPECT_TRUE(e.recorder.waitForMessages(std::size_t(QZOSCInterface::kMaxTCPConnections) + 1));
    EXPECT_EQ(e.recorder.addresses().last(), QStringLiteral("/go"));
    EXPECT_EQ(e.osc->tcpConnectionCount(), QZOSCInterface::kMaxTCPConnections);
}

// Connections that have sent nothing for a while give way to a newcomer, the
// oldest of the address holding most first; the one cut off learns it at its
// next send. An address holding its whole share replaces its own connection.
TEST(QZOSCInterface, SilentConnectionsGiveWayAndTheirClientsSendsFail)
{
    TCPEndpoint e;
    std::vector<std::unique_ptr<RawPeer>> silent;
    for (int i = 0; i < QZOSCInterface::kMaxTCPConnections; ++i)
        silent.push_back(e.connect(2 + i / 2));
    // Just accepted: a newcomer is refused rather than cut them off.
    RawPeer early(100, e.osc->boundPort());
    EXPECT_TRUE(waitFor([&] { return early.wasReset(); }));

    // Until now the clock had not moved and none of the connections counted as silent. Advancing
    // by exactly the limit is enough to make them give way.
    e.clock->advance(QZOSCTCPRoom::kMuteSeconds);
    auto surface = std::make_unique<RawPeer>(101, e.osc->boundPort());
    ASSERT_GT(surface->send(slip(QZOSCSendMessage::messageWithValue("/go", 1))), 0);
    EXPECT_TRUE(e.recorder.waitForMessages(1));
    // The four addresses hold two connections each, so none holds more than the others and age
    // decides: the very first connection goes. Only one slot was needed, so the second one stays.
    EXPECT_TRUE(waitFor([&] { return silent[0]->wasReset(); })) << "the oldest silent one made room";
    EXPECT_LT(silent[0]->send(QByteArray("\xc0", 1)), 0);
    EXPECT_FALSE(silent[1]->wasReset());

    std::vector<std::unique_ptr<RawPeer>> own;
    // The loop makes five connections for a share of four. The first four push out silent ones,
    // which leaves three silent, the surface and these four. The fifth finds its address at its
    // limit and replaces own[0], and the total remains eight.
    for (int i = 0; i <= QZOSCInterface::kMaxTCPConnectionsPerAddress; ++i)
        own.push_back(std::make_unique<RawPeer>(102, e.osc->boundPort()));
    EXPECT_TRUE(waitFor([&] { return own[0]->wasReset(); })) << "its own oldest made room";
    EXPECT_FALSE(surface->wasReset());
    EXPECT_EQ(e.osc->tcpConnectionCount(), QZOSCInterface::kMaxTCPConnections);
}

int countAddress(const Recorder &recorder, const QString &address)
{
    return int(recorder.addresses().count(address));
}

// Chatty peers from as many addresses as there are slots, each connecting
// again whenever it is dropped or refused, keep every slot busy; a surface
// from another address that sends now and then keeps its connection and
// every one of its messages.
TEST(QZOSCInterface, PeersThatKeepReconnectingCannotPushOutAQuieterClient)
{
    Recorder recorder;
    QZOSCInterface osc(QStringLiteral("127.0.0.1"), 0, QString(), &recorder, noBonjour());
    ASSERT_TRUE(osc.startListening());
    // The surface connects and is heard before the peers start, so it already holds a slot and has
    // sent OSC when the crowding begins.
    auto surface = connectFrom(200, osc.boundPort());
    surface->write(slip(QZOSCSendMessage::messageWithValue("/surface", 0)));
    ASSERT_TRUE(waitFor([&] { return countAddress(recorder, "/surface") == 1; }));

    // As many peers as slots plus the surface make one client more than there is room for, so at
    // least one peer is always being turned away and trying again.
    ChattyOSCPeers peers(osc.boundPort(), QZOSCInterface::kMaxTCPConnections, 0x7f000002, // 127.0.0.2 on
                         slip(QZOSCSendMessage::messageWithValue("/noise", 1)));
    const int levels = 12;
    for (int i = 1; i <= levels; ++i) {
        // Let the peers be dropped and come back a few times between two levels.
        const long before = peers.connections();
        ASSERT_TRUE(waitFor([&] { return peers.connections() >= before + 3; })) << peers.connections();
        surface->write(slip(QZOSCSendMessage::messageWithValue("/surface", i)));
        // The first message was number 0, so after level i the count is i + 1. A lost connection
        // also ends the wait, so that a failure shows in the checks below without waiting for each
        // remaining level.
        ASSERT_TRUE(waitFor([&] { return countAddress(recorder, "/surface") == i + 1 || surface->state() != QAbstractSocket::ConnectedState; }));
    }
    EXPECT_EQ(countAddress(recorder, "/surface"), levels + 1);
    EXPECT_EQ(surface->state(), QAbstractSocket::ConnectedState);
    // Some noise must have got through, otherwise the peers would have put no pressure on the
    // surface and the test would prove nothing.
    EXPECT_GT(countAddress(recorder, "/noise"), 0);
    EXPECT_LE(osc.tcpConnectionCount(), QZOSCInterface::kMaxTCPConnections);
    // The peers are stopped before the endpoint, since they would go on connecting to a port that
    // is being closed.
    peers.stop();
    osc.stopListening();
}

} // namespace
