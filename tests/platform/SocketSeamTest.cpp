/*
 * Runs the stream and datagram socket interfaces over two kinds of implementation: real TCP on the
 * loopback address, and sockets that live in memory. Both are held to the same answers for the end
 * of a stream, a closed socket and a failed call. In the memory tests a shared Wire or Queue is
 * the test's end of the line: it records what was sent and supplies what arrives, while the socket
 * itself is used through the interface its factory returns.
 */
#include "common/WaitFor.h"
#include "platform/MemoryDatagramSocket.h"
#include "platform/MemoryStreamSocket.h"
#include "platform/TcpListener.h"
#include "platform/TcpSocket.h"
#include "platform/UdpSocket.h"

#include <gtest/gtest.h>

#include <thread>

using namespace tessaline;
using namespace std::chrono_literals;

namespace {

const quint32 kLoopback = UdpSocket::ipv4(127, 0, 0, 1);

// Collects count bytes over as many calls as it takes, since TCP may deliver them in other pieces
// than they were sent; a 25-byte text needs at least four calls here. It stops early at the end of
// the stream (0) or on failure (-1), so a short result shows up in the caller's comparison.
QByteArray receiveAll(StreamSocket &socket, qsizetype count)
{
    QByteArray got;
    char buffer[7]; // small, so the reader takes the stream in pieces
    while (got.size() < count) {
        const qint64 n = socket.receive(buffer, sizeof buffer, std::chrono::milliseconds(kEventWaitMs));
        if (n <= 0)
            break;
        got.append(buffer, n);
    }
    return got;
}

} // namespace

TEST(SocketSeam, RealTcpCarriesBytesBothWaysAndReportsTheEnd)
{
    TcpListener listener;
    // Port 0 lets the system pick a free port, which localPort() then reports, so the test does
    // not depend on a fixed one.
    ASSERT_EQ(listener.listen(kLoopback, 0, 4), 0);
    ASSERT_NE(listener.localPort(), 0);

    TcpSocket client;
    // The system completes the connection from the listener's backlog before accept() is called,
    // so one thread can play both sides.
    ASSERT_EQ(client.connect(kLoopback, listener.localPort(), std::chrono::milliseconds(kEventWaitMs)), 0);
    auto server = listener.accept(std::chrono::milliseconds(kEventWaitMs));
    ASSERT_TRUE(server);
    EXPECT_EQ(server->peerAddress(), kLoopback);

    const QByteArray hello("hello over tcp, in pieces");
    ASSERT_EQ(client.send(hello.constData(), size_t(hello.size())), hello.size());
    EXPECT_EQ(receiveAll(*server, hello.size()), hello);
    ASSERT_EQ(server->send("back", 4), 4);
    EXPECT_EQ(receiveAll(client, 4), QByteArray("back"));

    client.close();
    char byte;
    EXPECT_EQ(server->receive(&byte, 1, std::chrono::milliseconds(kEventWaitMs)), 0) << "a closed peer reads as the end of the stream";
    EXPECT_EQ(client.send("x", 1), -1);
}

TEST(SocketSeam, RealConnectToAClosedPortFails)
{
    TcpListener listener;
    ASSERT_EQ(listener.listen(kLoopback, 0, 1), 0);
    // The port is read while the listener is open and then given up, which leaves a number that
    // nothing listens on.
    const quint16 port = listener.localPort();
    listener.close();
    TcpSocket client;
    EXPECT_NE(client.connect(kLoopback, port, std::chrono::milliseconds(kEventWaitMs)), 0);
    EXPECT_FALSE(client.isOpen());
}

// A thread blocked in accept() or receive() must come back when another
// thread closes the socket, so services stop promptly.
TEST(SocketSeam, CloseWakesWaitersOnOtherThreads)
{
    TcpListener listener;
    ASSERT_EQ(listener.listen(kLoopback, 0, 4), 0);
    TcpSocket client;
    ASSERT_EQ(client.connect(kLoopback, listener.localPort(), std::chrono::milliseconds(kEventWaitMs)), 0);
    auto server = listener.accept(std::chrono::milliseconds(kEventWaitMs));
    ASSERT_TRUE(server);

    std::thread reader([&] {
        char byte;
        // The client stays open and sends nothing, so only close() on the other thread can end
        // this wait. Nothing holds that close back until the reader is inside the call, so closing
        // just before it must give -1 as well.
        EXPECT_EQ(server->receive(&byte, 1, std::chrono::milliseconds(-1)), -1);
    });
    std::thread acceptor([&] { EXPECT_EQ(listener.accept(std::chrono::milliseconds(-1)), nullptr); });
    server->close();
    listener.close();
    reader.join();
    acceptor.join();
}

TEST(SocketSeam, MemoryDatagramsAreRecordedAndInjected)
{
    auto wire = std::make_shared<MemoryDatagramSocket::Wire>();
    std::unique_ptr<DatagramSocket> socket = MemoryDatagramSocket::factory(wire)();
    EXPECT_EQ(socket->sendTo("x", 1, kLoopback, 9), EBADF) << "sending before open fails as a real socket does";
    ASSERT_EQ(socket->open(), 0);
    ASSERT_EQ(socket->bind(kLoopback, 0), 0);
    EXPECT_NE(socket->localPort(), 0);
    EXPECT_EQ(wire->boundAddress(), kLoopback);

    // 0 means success here: sendTo() answers an errno value, while a stream's send() answers a
    // byte count.
    ASSERT_EQ(socket->sendTo("abc", 3, kLoopback, 6454), 0);
    ASSERT_TRUE(wire->waitForSent(1, 0ms));
    EXPECT_EQ(wire->sent().at(0).data, QByteArray("abc"));
    EXPECT_EQ(wire->sent().at(0).port, 6454);

    wire->inject("incoming", kLoopback, 5000);
    char buffer[4];
    quint32 from = 0;
    quint16 port = 0;
    EXPECT_EQ(socket->receive(buffer, sizeof buffer, 0ms, &from, &port), 4) << "cut to the buffer, as recvfrom does";
    EXPECT_EQ(QByteArray(buffer, 4), QByteArray("inco"));
    EXPECT_EQ(port, 5000);
    // The rest of the cut datagram, "ming", is not kept for a second read, so nothing is waiting
    // any more.
    EXPECT_EQ(socket->receive(buffer, sizeof buffer, 0ms), -1);

    wire->setSendError(EAGAIN);
    EXPECT_EQ(socket->sendTo("y", 1, kLoopback, 9), EAGAIN);
}

TEST(SocketSeam, MemoryStreamsAndListener)
{
    auto queue = std::make_shared<MemoryStreamListener::Queue>();
    std::unique_ptr<StreamListener> listener = MemoryStreamListener::factory(queue)();
    EXPECT_EQ(queue->connectClient(), nullptr) << "nobody listens yet";
    ASSERT_EQ(listener->listen(kLoopback, 8000, 4), 0);
    EXPECT_EQ(listener->accept(0ms), nullptr);

    // The queue plays the network: the client's end is returned here and the server's end waits
    // for the next accept(), which is why 0 ms is enough there.
    auto client = queue->connectClient(kLoopback, 1234);
    ASSERT_TRUE(client);
    auto server = listener->accept(0ms);
    ASSERT_TRUE(server);
    EXPECT_EQ(server->peerPort(), 1234);

    client->send("0123456789", 10);
    EXPECT_EQ(receiveAll(*server, 10), QByteArray("0123456789"));
    server->send("ok", 2);
    EXPECT_EQ(client->readAll(2, 1000ms), QByteArray("ok"));

    std::thread closer([&] { client->close(); });
    char byte;
    EXPECT_EQ(server->receive(&byte, 1, std::chrono::milliseconds(kEventWaitMs)), 0);
    closer.join();
    EXPECT_EQ(server->send("x", 1), -1);
}
