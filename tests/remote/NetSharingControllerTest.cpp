/*
 * Runs the sharing server on a loopback port and talks to it with curl and plain sockets, sharing
 * one event loop with it. A request passes from the socket through the server to a recording
 * delegate, and the tests compare the bytes that come back with the calls recorded, so a refusal
 * shows as an error status without a call. Options have to be set before start(), which builds the
 * server from them; ports and URLs exist only after it. The later tests cover connection limits,
 * deadlines and which senders may run commands.
 */
#include "HTTPTestSupport.h"

#include "foundation/AlertPresenter.h"
#include "platform/CTUserDefaults.h"
#include "remote/QZHTTPResponse.h"
#include "remote/QZNetSharingController.h"
#include "remote/QZNetSharingDelegate.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTimer>
#include <QTemporaryDir>

#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tessaline::test {
namespace {

// One record serves every kind of request; whatever a kind does not carry stays empty.
struct Call
{
    QString operation;
    QString path;
    QZHTTPArgs args;
    QString data;
};

struct RecordingDelegate : QZNetSharingDelegate
{
    bool respondsTo(Operation) const override { return true; }
    void writeSharingDataToFileHandleForGETRequest(QZHTTPResponse &handle, const QString &path) override
    {
        // Recorded before the path is looked at, so a page that is not found counts as a call too.
        // For "/missing" the response is left untouched, which the client sees as a 404.
        calls.push_back({QStringLiteral("GET"), path, {}, {}});
        if (path != QLatin1String("/missing"))
            handle.setHTML(QStringLiteral("<p>page of ") + path + QStringLiteral("</p>"));
    }
    void writeSharingDataToFileHandleForGETRequestArgs(QZHTTPResponse &handle, const QString &path,
                                                       const QZHTTPArgs &args) override
    {
        calls.push_back({QStringLiteral("GETArgs"), path, args, {}});
        handle.setHTML(QStringLiteral("args"));
    }
    void writeSharingDataToFileHandleForPOSTRequestArgs(QZHTTPResponse &handle, const QString &path,
                                                        const QZHTTPArgs *args) override
    {
        // A null argument pointer gets its own name, so it can be told from a form that was read
        // but held no fields.
        calls.push_back({args ? QStringLiteral("POST") : QStringLiteral("POST nil"), path, args ? *args : QZHTTPArgs(), {}});
        handle.setHTML(QStringLiteral("posted"));
    }
    void writeSharingDataToFileHandleForPUTRequestDataString(QZHTTPResponse &handle, const QString &name,
                                                             const QString &data) override
    {
        calls.push_back({QStringLiteral("PUT"), name, {}, data});
        handle.setHTML(QStringLiteral("stored"));
    }
    std::vector<Call> calls;
};

struct RecordingAlerts : AlertPresenter
{
    // Answers at once instead of waiting for a user, so an unexpected alert shows up in the list
    // and does not hang the test.
    int runModal(const AlertRequest &request) override
    {
        asked << request.messageText;
        return 0;
    }
    QStringList asked;
};

class NetSharingControllerTest : public ::testing::Test
{
protected:
    NetSharingControllerTest()
    {
        // The server is reachable from this machine only and is not announced on the network, so
        // tests neither need nor disturb anything outside.
        options.bindAddress = QHostAddress::LocalHost;
        options.publish = false;
        options.requestTimeout = std::chrono::milliseconds(3000);
        CTUserDefaults::standardUserDefaults().setObjectForKey(QStringLiteral("127.0.0.1"),
                                                               QStringLiteral("preferred_netsharing_ip"));
    }
    ~NetSharingControllerTest() override
    {
        CTUserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("preferred_netsharing_ip"));
    }
    QZNetSharingController &start()
    {
        // Port 0 gives each test a free port of its own. The begin check is an EXPECT because an
        // ASSERT cannot be used in a function that returns a value.
        server = std::make_unique<QZNetSharingController>(&delegate, 0, options);
        EXPECT_TRUE(server->beginNetSharing());
        return *server;
    }
    QString url(const char *path) const
    {
        // The path is filled in last: a "%20" in it would be taken for a place marker by another
        // arg() after it.
        return QStringLiteral("http://127.0.0.1:%1%2").arg(server->chosenPort()).arg(QLatin1String(path));
    }

    // The server holds a pointer to this delegate. Members are destroyed in reverse order, so the
    // server declared below goes first and never outlives it.
    RecordingDelegate delegate;
    QZNetSharingController::Options options;
    std::unique_ptr<QZNetSharingController> server;
};

TEST_F(NetSharingControllerTest, CurlGetsStatusLinesHeadersAndTheDelegatesAnswer)
{
    start();
    ASSERT_NE(server->chosenPort(), 0) << "port 0 lets the system choose";
    EXPECT_EQ(server->internetAddressPortString(), QStringLiteral("127.0.0.1:%1").arg(server->chosenPort()));
    EXPECT_EQ(server->serviceName(), QStringLiteral("QZHTTP 127.0.0.1:%1").arg(server->chosenPort()));

    const CurlResult page = runCurl({QStringLiteral("-i"), url("/Show%20One/window.html")});
    ASSERT_EQ(page.exitCode, 0);
    EXPECT_TRUE(page.out.startsWith("HTTP/1.1 200 OK\r\n")) << page.out.constData();
    EXPECT_TRUE(page.out.contains("Content-Type: text/html; charset=UTF-8\r\n"));
    // The path reaches the delegate decoded, with %20 as a space, and the length is counted from
    // the body actually expected.
    const QByteArray body = "<p>page of /Show One/window.html</p>";
    EXPECT_TRUE(page.out.contains("Content-Length: " + QByteArray::number(body.size()) + "\r\n"));
    EXPECT_TRUE(page.out.endsWith("\r\n\r\n" + body));

    struct Case
    {
        QStringList args;
        QByteArray statusLine;
    };
    const Case cases[] = {
        {{QStringLiteral("-X"), QStringLiteral("DELETE"), url("/x")}, "HTTP/1.1 405 Method Not Allowed"},
        {{url("/missing")}, "HTTP/1.1 404 Not Found"},
        {{url("/Show/window.html?cmdline=1%2B2&d=1")}, "HTTP/1.1 200 OK"},
        {{QStringLiteral("-d"), QStringLiteral("go=1&x"), url("/Show/window.html")}, "HTTP/1.1 200 OK"},
        {{QStringLiteral("-F"), QStringLiteral("cmd=1 thru 5"), QStringLiteral("-F"), QStringLiteral("go=Go"),
          url("/Show/window.html")},
         "HTTP/1.1 200 OK"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const CurlResult r = runCurl(QStringList{QStringLiteral("-i")} + c.args);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_TRUE(r.out.startsWith(c.statusLine + "\r\n")) << r.out.constData();
        EXPECT_TRUE(r.out.contains("Content-Length: "));
    }
    // Five calls for six requests: the first page, the missing page, the GET with arguments and
    // the two forms. DELETE is answered with 405 and never gets to the delegate.
    ASSERT_EQ(delegate.calls.size(), 5u);
    EXPECT_EQ(delegate.calls[2].operation, QStringLiteral("GETArgs"));
    // "%2B" is decoded to a plus sign, which an unencoded plus in a query would not safely stand
    // for.
    EXPECT_EQ(delegate.calls[2].args, (QZHTTPArgs{{"cmdline", "1+2"}, {"d", "1"}}));
    EXPECT_EQ(delegate.calls[3].operation, QStringLiteral("POST"));
    // The field "x" has no equals sign and is left out of the arguments.
    EXPECT_EQ(delegate.calls[3].args, (QZHTTPArgs{{"go", "1"}}));
    EXPECT_EQ(delegate.calls[4].args, (QZHTTPArgs{{"cmd", "1 thru 5"}, {"go", "Go"}}));
}

TEST_F(NetSharingControllerTest, ARequestWrittenOneByteAtATimeIsAnswered)
{
    start();
    RawClient client(server->chosenPort());
    const QByteArray request = "GET /Show/window.html HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: bytewise\r\n\r\n";
    // Each send lets the event loop run, so the server can meet the request cut at any point, even
    // inside the blank line that ends the head.
    for (const char c : request)
        client.send(QByteArray(1, c));
    const QByteArray answer = client.readToClose();
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 200 OK\r\n")) << answer.constData();
    // The request is handed on once, when it is complete, and not once for each piece.
    ASSERT_EQ(delegate.calls.size(), 1u);
    EXPECT_EQ(delegate.calls[0].path, QStringLiteral("/Show/window.html"));
}

TEST_F(NetSharingControllerTest, AHugePutIsRefusedBeforeItsBodyIsSent)
{
    start();
    // Only the head goes out; the answer must come without the 100 MB.
    RawClient client(server->chosenPort());
    // The declared length is 100 * 1024 * 1024 bytes. The server has only this number to go by, as
    // no body follows.
    client.send("PUT /Show HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 104857600\r\n\r\n");
    const QByteArray answer = client.readToClose();
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 413 ")) << answer.constData();
    EXPECT_TRUE(delegate.calls.empty());

    // curl uploading a (sparse) 100 MB file is stopped early as well.
    QTemporaryDir dir;
    QFile big(dir.filePath(QStringLiteral("big")));
    // Resizing sets the length without writing the data, so the file takes hardly any time or disk
    // space.
    ASSERT_TRUE(big.open(QIODevice::WriteOnly) && big.resize(100 * 1024 * 1024));
    big.close();
    // An empty "Expect:" takes that header out, so curl starts on the body without first waiting
    // for a 100 Continue.
    const CurlResult r = runCurl({QStringLiteral("-i"), QStringLiteral("-H"), QStringLiteral("Expect:"),
                                  QStringLiteral("-T"), big.fileName(), url("/Show")});
    // The exit code is only printed: curl may report a failed upload when the server stops
    // reading, though the 413 has arrived.
    EXPECT_TRUE(r.out.startsWith("HTTP/1.1 413 ")) << r.exitCode << " " << r.out.left(200).constData();
}

TEST_F(NetSharingControllerTest, IdleConnectionsDoNotHoldUpOthersAndAreClosedAfterTheTimeout)
{
    options.requestTimeout = std::chrono::milliseconds(1500);
    options.headTimeout = std::chrono::milliseconds(1500);
    // The test opens 102 connections from one address, 100 silent, one halfway and one for curl; a
    // smaller share would leave some of them waiting.
    options.maxConnectionsPerAddress = 200; // all from 127.0.0.1 here
    start();
    std::vector<std::unique_ptr<RawClient>> idle;
    for (int i = 0; i < 100; ++i)
        idle.push_back(std::make_unique<RawClient>(server->chosenPort()));
    RawClient halfway(server->chosenPort());
    // The head breaks off in the middle of its Host line, so this client has begun a request and
    // can be told of the timeout with a 408.
    halfway.send("GET /Show/window.html HTTP/1.1\r\nHost: 127");
    // All 101 have to be held by the server before curl starts, or its quick answer would prove
    // nothing.
    ASSERT_TRUE(waitFor([&] { return server->numberOfConnections() == 101; }));

    const CurlResult r = runCurl({QStringLiteral("-i"), url("/Show/window.html")});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.out.startsWith("HTTP/1.1 200 OK\r\n"));

    // The silent ones are closed; the one that began hears why.
    EXPECT_TRUE(halfway.readToClose(10000).startsWith("HTTP/1.1 408 "));
    for (auto &client : idle)
        EXPECT_TRUE(client->closedByServer(10000));
    EXPECT_TRUE(waitFor([&] { return server->numberOfConnections() == 0; }));
}

TEST_F(NetSharingControllerTest, PushedTextReachesTheDelegateWithoutItsMarker)
{
    start();
    // The first line of the body names the push, so the delegate gets "Show One" and not the URL's
    // "/x". The text runs from the next line to the marker; the control byte 0x01 is dropped,
    // while the newline and the tab stay.
    const CurlResult r = runCurl({QStringLiteral("-i"), QStringLiteral("-X"), QStringLiteral("PUT"),
                                  QStringLiteral("--data-binary"),
                                  QStringLiteral("PUT Show One\r\nline 1\nline\t2\x01\\ENDDATA\\"), url("/x")});
    EXPECT_TRUE(r.out.startsWith("HTTP/1.1 200 OK\r\n")) << r.out.constData();
    ASSERT_EQ(delegate.calls.size(), 1u);
    EXPECT_EQ(delegate.calls[0].path, QStringLiteral("Show One"));
    EXPECT_EQ(delegate.calls[0].data, QStringLiteral("line 1\nline\t2"));

    // A raw push without a length ends at the marker, split over two writes.
    RawClient raw(server->chosenPort());
    // With no Content-Length the marker alone tells the server where the text ends, so the first
    // write must not be taken for a whole push.
    raw.send("PUT /x HTTP/1.1\r\n\r\nPUT Notes\nfirst");
    raw.send(" second\\ENDDATA\\");
    EXPECT_TRUE(raw.readToClose().startsWith("HTTP/1.1 200 OK\r\n"));
    ASSERT_EQ(delegate.calls.size(), 2u);
    EXPECT_EQ(delegate.calls[1].data, QStringLiteral("first second"));

    // This body has the end marker but no "PUT name" line in front, so it is answered with 400 and
    // the fixed text.
    const CurlResult bad = runCurl({QStringLiteral("-i"), QStringLiteral("-X"), QStringLiteral("PUT"),
                                    QStringLiteral("--data-binary"), QStringLiteral("no name\\ENDDATA\\"), url("/x")});
    EXPECT_TRUE(bad.out.startsWith("HTTP/1.1 400 ")) << bad.out.constData();
    EXPECT_TRUE(bad.out.endsWith(QZNetSharingController::kBadRequest));
}

// A companion client may close its sending side as soon as its push is
// sent, while the push waits behind other requests for its turn to be
// answered: the text still arrives.
TEST_F(NetSharingControllerTest, APushWhoseClientStopsSendingAtOnceStillArrives)
{
    // The budget is used up after any single answer, which keeps the push waiting while the 20
    // pages before it are served.
    options.answerBudget = std::chrono::microseconds(1); // one answer a turn
    start();
    // These are blocking system calls that never run the event loop. The system completes the
    // connections and holds the bytes, so all 21 requests are in place before the server looks at
    // the first.
    const auto connectAndSend = [&](const QByteArray &bytes) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to.sin_port = htons(server->chosenPort());
        EXPECT_EQ(::connect(fd, reinterpret_cast<const sockaddr *>(&to), sizeof to), 0);
        // MSG_NOSIGNAL turns a closed peer into an error from send; otherwise SIGPIPE would end
        // the whole test program.
        EXPECT_EQ(::send(fd, bytes.constData(), std::size_t(bytes.size()), MSG_NOSIGNAL), bytes.size());
        return fd;
    };
    std::vector<int> before;
    for (int i = 0; i < 20; ++i)
        before.push_back(connectAndSend("GET /page HTTP/1.1\r\n\r\n"));
    const int pusher = connectAndSend("PUT /x HTTP/1.1\r\n\r\nPUT Notes\nall of it\\ENDDATA\\");
    ::shutdown(pusher, SHUT_WR);
    // Twenty pages and one push make 21 calls. The sockets are closed only after this wait, so the
    // half-closed push is the one connection that shows an early end to the server.
    EXPECT_TRUE(waitFor([&] { return delegate.calls.size() == 21; }));
    for (const int fd : before)
        ::close(fd);
    ::close(pusher);
    // back() on an empty vector is undefined, so the test has to stop here if nothing arrived.
    ASSERT_FALSE(delegate.calls.empty());
    EXPECT_EQ(delegate.calls.back().operation, QStringLiteral("PUT"));
    EXPECT_EQ(delegate.calls.back().data, QStringLiteral("all of it"));
    EXPECT_TRUE(waitFor([&] { return server->numberOfConnections() == 0; }));
}

TEST_F(NetSharingControllerTest, MalformedRequestsGetAStatusAndNoPeerRaisesAnAlert)
{
    auto alerts = std::make_shared<RecordingAlerts>();
    // The presenter is shared by the whole process, so it is taken out again at the end of the
    // test.
    AlertPresenter::setCurrent(alerts);
    start();
    // In order: a request line without a path, an empty request line, a header line without a
    // colon, and a PUT whose five bytes of body hold neither a name line nor an end marker.
    for (const QByteArray &bytes : {QByteArray("GET\r\n\r\n"), QByteArray("\r\n\r\n"), QByteArray("GET / HTTP/1.1\r\nX\r\n\r\n"),
                                    QByteArray("PUT /x HTTP/1.1\r\nContent-Length: 5\r\n\r\nabcde")}) {
        RawClient client(server->chosenPort());
        client.send(bytes);
        const QByteArray answer = client.readToClose();
        EXPECT_TRUE(answer.startsWith("HTTP/1.1 400 ")) << bytes.constData() << " -> " << answer.constData();
    }
    // An alert still waiting in the event queue gets its chance to be recorded before the list is
    // checked.
    drainEvents();
    EXPECT_TRUE(alerts->asked.isEmpty()) << alerts->asked.join(u',').toStdString();
    AlertPresenter::setCurrent(nullptr);
}

TEST_F(NetSharingControllerTest, WithoutAvahiTheServerStillServesAndEndingClosesThePort)
{
    options.publish = true;
    // No library of this name can be loaded, so announcing the service fails while start() still
    // expects the server itself to begin.
    options.avahiLibrary = "libtessaline-no-such-avahi.so";
    start();
    EXPECT_FALSE(server->netServiceIsRunning());
    const quint16 port = server->chosenPort();
    EXPECT_EQ(runCurl({QStringLiteral("-i"), url("/a")}).exitCode, 0);

    // The second server asks for the first one's port by number; with 0 it would simply get
    // another.
    QZNetSharingController second(&delegate, port, options);
    EXPECT_FALSE(second.beginNetSharing()) << "the port is taken";
    server->endNetSharing();
    EXPECT_FALSE(server->isListening());
    // curl cannot connect, so it ends with an error code instead of an HTTP status.
    EXPECT_NE(runCurl({url("/a")}).exitCode, 0) << "nothing listens any more";
}

} // namespace
} // namespace tessaline::test

namespace tessaline::test {
namespace {

QHostAddress loopback(int last)
{
    return QHostAddress(QStringLiteral("127.0.0.%1").arg(last));
}

// A client over a limit waits for a slot; it never pushes out a connection
// that is busy with its request. With every slot taken a new client waits in
// the listen queue and is served once a request ends.
TEST_F(NetSharingControllerTest, AClientOverTheLimitWaitsAndPushesNobodyOut)
{
    // Four peers with two connections each fill all 8 slots while every peer stays under its own
    // share of 4, so it is the total limit that is tested here.
    options.maxConnections = 8;
    options.maxConnectionsPerAddress = 4;
    // With a minute for both deadlines no slot can come free through a timeout during the test.
    options.headTimeout = std::chrono::milliseconds(60000);
    options.requestTimeout = std::chrono::milliseconds(60000);
    start();
    std::vector<std::unique_ptr<RawClient>> slow;
    for (int peer = 2; peer <= 5; ++peer) {
        for (int i = 0; i < 2; ++i) {
            slow.push_back(std::make_unique<RawClient>(server->chosenPort(), loopback(peer)));
            // The blank line is missing, so the request stays unfinished and the slot stays busy.
            slow.back()->send("GET /Show/window.html HTTP/1.1\r\nX-Slow: 1\r\n");
        }
    }
    ASSERT_TRUE(waitFor([&] { return server->numberOfConnections() == 8; }));

    RawClient late(server->chosenPort());
    late.send("GET /Show/late.html HTTP/1.1\r\n\r\n");
    EXPECT_TRUE(late.readToClose(300).isEmpty()) << "waits while every slot is busy";
    EXPECT_EQ(server->numberOfConnections(), 8);

    // This blank line completes the oldest request. The server answers and closes the connection,
    // and the freed slot goes to the late client, whose request was sent long before.
    slow[0]->send("\r\n");
    EXPECT_TRUE(slow[0]->readToClose().startsWith("HTTP/1.1 200 OK\r\n")) << "the oldest finished its request";
    const QByteArray served = late.readToClose();
    EXPECT_TRUE(served.startsWith("HTTP/1.1 200 OK\r\n")) << served.constData();
    EXPECT_TRUE(served.contains("page of /Show/late.html"));
    // Starts at 1 because the first connection was closed after its answer; the other seven must
    // still be open.
    for (std::size_t i = 1; i < slow.size(); ++i)
        EXPECT_TRUE(slow[i]->connected()) << i;
}

// One address holding far more connections than its share, each busy with a
// request it has not finished, keeps others neither out nor waiting, and
// loses none of its own: the ones over its share wait unread and are
// answered, in turn, as its slots free.
TEST_F(NetSharingControllerTest, AnAddressHoldingManyConnectionsKeepsThemAllAndLocksNobodyOut)
{
    options.headTimeout = std::chrono::milliseconds(60000);
    options.requestTimeout = std::chrono::milliseconds(60000);
    start();
    constexpr int kHeld = 200;
    std::vector<std::unique_ptr<RawClient>> held;
    for (int i = 0; i < kHeld; ++i) {
        held.push_back(std::make_unique<RawClient>(server->chosenPort(), loopback(2)));
        held.back()->send("GET /Show/window.html HTTP/1.1\r\nX-Held: " + QByteArray::number(i) + "\r\n");
    }
    // The address fills exactly its share and the rest are counted as waiting: with a share of n,
    // n are served and 200 - n wait. The share is read from the options, so the test holds for
    // another default as well.
    ASSERT_TRUE(waitFor([&] {
        return server->numberOfConnections() == options.maxConnectionsPerAddress
               && server->numberOfWaitingConnections() == kHeld - options.maxConnectionsPerAddress;
    })) << server->numberOfConnections() << " served, " << server->numberOfWaitingConnections() << " waiting";

    // Another client is served at once, and so is the event loop.
    const CurlResult other = runCurl({QStringLiteral("-i"), url("/Show/other.html")});
    EXPECT_TRUE(other.out.startsWith("HTTP/1.1 200 OK\r\n")) << other.out.constData();
    bool queuedCallRan = false;
    QTimer::singleShot(0, [&] { queuedCallRan = true; });
    EXPECT_TRUE(waitFor([&] { return queuedCallRan; }));

    // Every held request, finished now, is answered.
    for (auto &client : held)
        client->send("\r\n");
    // All requests are completed before the first answer is read. Those without a slot already
    // hold their full request in the socket and move up as answered connections close.
    int answered = 0;
    for (auto &client : held)
        answered += client->readToClose(10000).startsWith("HTTP/1.1 200 OK\r\n") ? 1 : 0;
    EXPECT_EQ(answered, kHeld);
    EXPECT_TRUE(waitFor([&] { return server->numberOfConnections() == 0 && server->numberOfWaitingConnections() == 0; }));
}

// Connections over an address's share that find no free slot within the head
// deadline are closed unanswered, without holding up anyone else.
TEST_F(NetSharingControllerTest, AWaitingConnectionIsClosedAtTheHeadDeadline)
{
    // With a share of one, a second connection from the same address has to wait even though the
    // server is otherwise empty.
    options.maxConnectionsPerAddress = 1;
    options.headTimeout = std::chrono::milliseconds(400);
    options.requestTimeout = std::chrono::milliseconds(60000);
    start();
    // Its head came in time; its body keeps the slot for the request deadline.
    RawClient first(server->chosenPort(), loopback(2));
    // The head is complete but only 2 of the 10 body bytes are sent, so the head deadline no
    // longer applies and the slot stays taken for up to 60 seconds.
    first.send("POST /Show/window.html HTTP/1.1\r\nContent-Length: 10\r\n\r\nab");
    // The first client must own the slot before the second connects, or the two could change
    // roles.
    ASSERT_TRUE(waitFor([&] { return server->numberOfConnections() == 1; }));
    RawClient second(server->chosenPort(), loopback(2));
    second.send("GET /Show/window.html HTTP/1.1\r\n\r\n");
    ASSERT_TRUE(waitFor([&] { return server->numberOfWaitingConnections() == 1; }));
    // Empty although a full request was sent: without a slot it was never read, so there is no
    // status to give, unlike the 408 for a head that had begun.
    EXPECT_TRUE(second.readToClose(10000).isEmpty());
    // Needed beside the check above, because reading also comes back empty when its own time runs
    // out with the connection still open.
    EXPECT_FALSE(second.connected());
    EXPECT_EQ(server->numberOfWaitingConnections(), 0);
    EXPECT_TRUE(first.connected());
}

// A head sent a line at a time never gets longer than the head deadline,
// however long the whole request may take.
TEST_F(NetSharingControllerTest, AHeadThatKeepsComingIsCutAtTheHeadDeadline)
{
    options.headTimeout = std::chrono::milliseconds(500);
    options.requestTimeout = std::chrono::milliseconds(60000);
    start();
    RawClient drip(server->chosenPort());
    drip.send("GET /Show/window.html HTTP/1.1\r\n");
    QByteArray answer;
    // Each pass sends one more header line and then listens for up to 100 ms, well inside the 500
    // ms deadline. If a new line restarted the deadline, the server would never close and the wait
    // would fail. The answer gathers over the passes.
    ASSERT_TRUE(waitFor([&] {
        drip.send("X-Drip: 1\r\n");
        answer = drip.readToClose(100);
        return !drip.connected();
    }));
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 408 ")) << answer.constData();
}

// Requests that run commands are refused when a page of another site sent
// them through the browser (its Origin or Referer names that site); the
// console's own pages, and clients that send neither header, are served. A
// GET with a command that names an origin is a browser's, and needs the
// command token besides (below); the forms posted here carry it.
TEST_F(NetSharingControllerTest, CommandsFromAnotherSiteAreRefused)
{
    start();
    // The console's own origin is scheme, host and port together. The two below it differ in one
    // part each, the port or the host, and both have to be refused.
    const QString own = QStringLiteral("http://127.0.0.1:%1").arg(server->chosenPort());
    const QString otherPort = QStringLiteral("http://127.0.0.1:%1").arg(server->chosenPort() + 1);
    const QString rebound = QStringLiteral("http://attacker.example:%1").arg(server->chosenPort());
    struct Case
    {
        QString header;
        // False even for the console's own origin, since the GET below carries no token; the POST
        // carries it, so there the origin alone decides.
        bool getServed;
        bool postServed;
    };
    // The first row sends neither header, so both requests pass. The last has the right host and
    // port but https, which makes it another origin. "null" is what a browser sends when it will
    // not name the origin, and it matches nothing.
    const Case cases[] = {
        {QString(), true, true},
        {QStringLiteral("Origin: ") + own, false, true},
        {QStringLiteral("Origin: http://localhost:%1").arg(server->chosenPort()), false, true},
        {QStringLiteral("Referer: ") + own + QStringLiteral("/Show/window.html"), false, true},
        {QStringLiteral("Origin: http://evil.example"), false, false},
        {QStringLiteral("Referer: http://evil.example/page.html"), false, false},
        {QStringLiteral("Origin: null"), false, false},
        {QStringLiteral("Origin: ") + otherPort, false, false},
        {QStringLiteral("Origin: ") + rebound, false, false},
        {QStringLiteral("Origin: https://127.0.0.1:%1").arg(server->chosenPort()), false, false},
    };
    for (const Case &c : cases) {
        QStringList header;
        if (!c.header.isEmpty())
            header = {QStringLiteral("-H"), c.header};
        const std::size_t before = delegate.calls.size();
        // The cmdline argument is what makes this GET a command; the same page without it is read
        // freely at the end of the test.
        const CurlResult get = runCurl(QStringList{QStringLiteral("-i")} + header + QStringList{url("/Show/window.html?cmdline=record!:1")});
        const CurlResult post = runCurl(QStringList{QStringLiteral("-i")} + header
                                        + QStringList{QStringLiteral("--data"),
                                                      QStringLiteral("docmd=1&cmd=GO&token=") + QZNetSharingController::commandToken(),
                                                      url("/Show/window.html")});
        const auto status = [](bool served) -> QByteArray { return served ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 403 "; };
        EXPECT_TRUE(get.out.startsWith(status(c.getServed))) << c.header.toStdString() << " -> " << get.out.constData();
        EXPECT_TRUE(post.out.startsWith(status(c.postServed))) << c.header.toStdString() << " -> " << post.out.constData();
        // Each served request adds one call and a refused one adds none, so the difference is 0, 1
        // or 2. It shows that a 403 is sent instead of running the command, not after it.
        EXPECT_EQ(delegate.calls.size() - before, std::size_t(c.getServed) + std::size_t(c.postServed))
            << c.header.toStdString();
    }
    // A page itself may be read from anywhere: it runs nothing.
    const CurlResult page = runCurl({QStringLiteral("-i"), QStringLiteral("-H"), QStringLiteral("Origin: http://evil.example"),
                                     url("/Show/window.html")});
    EXPECT_TRUE(page.out.startsWith("HTTP/1.1 200 OK\r\n"));
}

// The heads a browser sends, byte for byte, over a real socket. A page of
// any site can make the browser send a GET (an image, with no Referer) or a
// form, so a command is taken from a browser only with the token the show's
// own pages hold, and never when the browser says another site sent it; a
// browser is served nothing at a name that is not the console's. curl,
// which says nothing of the kind, needs no token.
TEST_F(NetSharingControllerTest, ABrowsersCommandNeedsTheConsolesTokenAndNoOtherSite)
{
    start();
    const QByteArray own = "http://127.0.0.1:" + QByteArray::number(server->chosenPort());
    const QByteArray token = QZNetSharingController::commandToken().toLatin1();
    const QByteArray chrome = "User-Agent: Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) "
                              "Chrome/120.0.0.0 Safari/537.36\r\n";
    // What a browser sends for an image: it names no Origin and no Referer, so only the fetch
    // headers or the browser's own description give it away.
    const QByteArray image = chrome + "Accept: image/avif,image/webp,image/apng,image/svg+xml,image/*,*/*;q=0.8\r\n"
                             "Sec-Fetch-Mode: no-cors\r\nSec-Fetch-Dest: image\r\n";
    // What a script on the remote page sends. The Referer names this server, yet without the token
    // that is not enough.
    const QByteArray xhr = chrome + "Accept: */*\r\nSec-Fetch-Mode: cors\r\nSec-Fetch-Dest: empty\r\n"
                           "Referer: " + own + "/Show/remote.jshtml\r\n";
    struct Case
    {
        const char *what;
        QByteArray method;
        QByteArray query; // of a GET, or the form of a POST
        QByteArray headers;
        bool served;
        QByteArray host = {}; // this server's address when empty
    };
    const QByteArray port = QByteArray::number(server->chosenPort());
    // Many rows differ from a neighbour in one thing only. The token is refused when the request
    // is cross-site, and a same-origin request is refused without the token or with a wrong one.
    // By host, curl may read a page at "console.lan" but not run a command there, while a browser
    // gets not even the page at a foreign name.
    const Case cases[] = {
        {"an image on another site", "GET", "cmdline=4@20", image + "Sec-Fetch-Site: cross-site\r\n", false},
        {"an image on another site, with the token", "GET", "token=" + token + "&cmdline=4@20",
         image + "Sec-Fetch-Site: cross-site\r\n", false},
        {"an image on another port of this host", "GET", "cmdline=4@20", image + "Sec-Fetch-Site: same-site\r\n",
         false},
        {"an image in a browser without Sec-Fetch headers", "GET", "cmdline=4@20", chrome + "Accept: image/*\r\n",
         false},
        {"only Sec-Fetch-Site: cross-site", "GET", "cmdline=4@20", "Sec-Fetch-Site: cross-site\r\n", false},
        {"the remote page, with the token", "GET", "token=" + token + "&cmdline=4@20",
         xhr + "Sec-Fetch-Site: same-origin\r\n", true},
        {"the remote page, without the token", "GET", "cmdline=4@20", xhr + "Sec-Fetch-Site: same-origin\r\n",
         false},
        {"the remote page, with another token", "GET", "token=0123&cmdline=4@20",
         xhr + "Sec-Fetch-Site: same-origin\r\n", false},
        {"the address bar, without the token", "GET", "cmdline=4@20",
         chrome + "Sec-Fetch-Site: none\r\nSec-Fetch-Mode: navigate\r\n", false},
        {"curl", "GET", "cmdline=4@20", "User-Agent: curl/7.88.1\r\nAccept: */*\r\n", true},
        {"a form on another site", "POST", "docmd=1&cmd=GO",
         chrome + "Origin: http://evil.example\r\nSec-Fetch-Site: cross-site\r\nSec-Fetch-Mode: navigate\r\n",
         false},
        {"a form on another site that hides its origin", "POST", "docmd=1&cmd=GO",
         chrome + "Sec-Fetch-Site: cross-site\r\nSec-Fetch-Mode: navigate\r\n", false},
        {"the main page's form", "POST", "docmd=1&cmd=GO&token=" + token,
         chrome + "Origin: " + own + "\r\nSec-Fetch-Site: same-origin\r\nSec-Fetch-Mode: navigate\r\n", true},
        {"a form without the token", "POST", "docmd=1&cmd=GO",
         chrome + "Origin: " + own + "\r\nSec-Fetch-Site: same-origin\r\nSec-Fetch-Mode: navigate\r\n", false},
        {"a form with another token", "POST", "docmd=1&cmd=GO&token=0123",
         chrome + "Origin: " + own + "\r\nSec-Fetch-Site: same-origin\r\nSec-Fetch-Mode: navigate\r\n", false},
        // A name rebound to this console: the browser takes it for the same
        // site and sends no Referer when told not to.
        {"a page at a rebound name", "GET", "", chrome + "Sec-Fetch-Site: none\r\nSec-Fetch-Mode: navigate\r\n",
         false, "rebound.example:" + port},
        {"a command with the token at a rebound name", "GET", "token=" + token + "&cmdline=4@20",
         chrome + "Sec-Fetch-Site: same-origin\r\nSec-Fetch-Mode: cors\r\n", false, "rebound.example:" + port},
        {"a form at a rebound name", "POST", "docmd=1&cmd=GO&token=" + token,
         chrome + "Sec-Fetch-Site: same-origin\r\nSec-Fetch-Mode: navigate\r\n", false, "rebound.example:" + port},
        {"a browser naming no host", "GET", "", chrome + "Sec-Fetch-Site: none\r\n", false, " "},
        {"a browser at localhost", "GET", "", chrome + "Sec-Fetch-Site: none\r\n", true, "localhost:" + port},
        // A page's script may say it is no browser: a command is served
        // only at the console's own names, whoever sends it.
        {"a command from curl at another name", "GET", "cmdline=4@20", "User-Agent: curl/7.88.1\r\n", false,
         "console.lan:" + port},
        {"a command from curl at localhost", "GET", "cmdline=4@20", "User-Agent: curl/7.88.1\r\n", true,
         "localhost:" + port},
        {"a page read by curl at another name", "GET", "", "User-Agent: curl/7.88.1\r\n", true, "console.lan:" + port},
    };
    for (const Case &c : cases) {
        const bool get = c.method == "GET";
        // A GET carries its query in the URL, and the question mark is left out when there is
        // none, so that row stays a plain page read.
        QByteArray head = c.method + " /Show/window.html" + (get && !c.query.isEmpty() ? "?" + c.query : QByteArray())
                          + " HTTP/1.1\r\nHost: " + (c.host.isEmpty() ? "127.0.0.1:" + port : c.host.trimmed()) + "\r\n"
                          + c.headers;
        // A form goes in the body, and its length must be exact: one too large would leave the
        // server waiting for bytes that never come.
        if (c.method == "POST")
            head += "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: "
                    + QByteArray::number(c.query.size()) + "\r\n\r\n" + c.query;
        else
            head += "\r\n";
        const std::size_t before = delegate.calls.size();
        // A new connection for each row, since the server closes after its answer and readToClose
        // relies on that.
        RawClient browser(server->chosenPort());
        browser.send(head);
        const QByteArray answer = browser.readToClose();
        EXPECT_TRUE(answer.startsWith(c.served ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 403 ")) << c.what << ": "
                                                                                          << answer.constData();
        // Checked beside the status, so a refused row also proves that its command never reached
        // the delegate.
        EXPECT_EQ(delegate.calls.size() - before, c.served ? 1u : 0u) << c.what;
    }
    // 32 characters at four bits each make up the 128 bits.
    EXPECT_EQ(token.size(), 32) << "128 random bits";
}

} // namespace
} // namespace tessaline::test
