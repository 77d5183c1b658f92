#pragma once

#include "remote/QZHTTPRequestParser.h"

#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QString>

#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <optional>

class QTcpSocket;
class QTimer;

namespace tessaline {

class QZBonjourPublisher;
class QZHTTPListener;
class QZHTTPResponse;
class QZWaitingConnections;
class QZNetSharingDelegate;
struct QZHTTPRequest;

// The console's small HTTP server: listens on one TCP port, announces itself
// over Bonjour as "_http._tcp", reads each connection's request as its bytes
// arrive (never waiting for them), hands it to the delegate and sends the
// delegate's answer, then closes the connection. Requests are answered in the
// order they complete, for at most the answer budget in each turn of the
// event loop: what is left waits in order for the next turn, so a flood of
// page requests never holds back the show-control doors (OSC, D-Bus, GO)
// that share the main thread. A request has limits on its head and body size and on
// the time it may take (its head within the head deadline, the whole request
// within the request deadline); a peer that breaks them gets an error status
// and is closed, and nothing it sends shows an alert. A client over a limit
// never pushes out a busy one and costs the main thread nearly nothing: when
// every slot is taken the server stops accepting, so new clients wait in the
// kernel's listen queue; a client whose address holds its share waits
// accepted but unread (a bare descriptor) until a slot of its address frees,
// and is closed unanswered if none frees within the head deadline. While
// the waiting room is full too, the server stops accepting.
// Requests that carry commands (anything but a plain GET of a page) are
// refused when a browser marks them as sent by another site (Sec-Fetch-Site
// other than same-origin or none) or their Origin or Referer names a site
// other than this server, so a page elsewhere cannot drive the show through
// the operator's browser. A command GET that a browser sent (it has any of
// those headers, or a browser's User-Agent) must also carry this run's
// command token, which only the show's own pages hold. Clients that send
// none of them (curl, companion apps) need no token.
// Against a name rebound to this console's address, whatever the client
// says it is: a request from a browser, one that runs a command or carries
// the token, and the pages that carry the token are served only when the
// request names exactly one host, and that host is one of this console's
// own names or addresses (localhost, the host name, loopback, an interface
// address), with this server's port or none. Two Host headers are refused;
// a client that names no host at all (never a browser) is served.
// Threads: main thread only (the socket notifications come through its event
// loop); the Bonjour report comes from Avahi's thread and only logs.
class QZNetSharingController
{
public:
    struct Options
    {
        QHostAddress bindAddress = QHostAddress::AnyIPv4;
        bool publish = true;
        const char *avahiLibrary = "libavahi-client.so.3";
        QZHTTPRequestParser::Limits limits;
        // From the end of the head to the complete request, and again for
        // the answer to be taken.
        std::chrono::milliseconds requestTimeout{10000};
        // From the connection to the end of the request's head.
        std::chrono::milliseconds headTimeout{5000};
        // Connections served at once, of all peers and of one address.
        int maxConnections = 512;
        int maxConnectionsPerAddress = 32;
        // Connections accepted but waiting for a slot of their address.
        int maxWaitingConnections = 512;
        int listenBacklog = 128;
        // Main-thread time spent answering requests in one turn of the event
        // loop; the request that crosses it is the turn's last.
        std::chrono::microseconds answerBudget{4000};
    };

    static constexpr const char *kServiceType = "_http._tcp";
    static constexpr const char *kUnrecognizedRequest = "Unrecognized Request";
    static constexpr const char *kBadRequest = "Bad or Incomplete Request";
    static constexpr const char *kNotFound = "Resource Not Found";

    // The delegate is not owned and outlives the server. Port 0: the system chooses.
    QZNetSharingController(QZNetSharingDelegate *delegate, int initialPort);
    QZNetSharingController(QZNetSharingDelegate *delegate, int initialPort, Options options);
    ~QZNetSharingController();
    QZNetSharingController(const QZNetSharingController &) = delete;
    QZNetSharingController &operator=(const QZNetSharingController &) = delete;

    QZNetSharingDelegate *delegate() const { return m_delegate; }
    void setDelegate(QZNetSharingDelegate *delegate) { m_delegate = delegate; }

    // Opens the socket, accepts and publishes; false (with a log line) when
    // the port cannot be bound.
    bool beginNetSharing();
    void endNetSharing();
    bool isListening() const;
    quint16 chosenPort() const { return m_chosenPort; }
    // The address listened on (every IPv4 interface unless one was chosen).
    QHostAddress listeningAddress() const { return m_options.bindAddress; }
    bool netServiceIsRunning() const { return m_netServiceRunning; }
    void setStopAlertDisplayed(bool displayed) { m_stopAlertDisplayed = displayed; }
    int numberOfConnections() const { return int(m_connections.size()); }
    int numberOfWaitingConnections() const;

    // "address:port" for users and links: "preferred_netsharing_ip", else the
    // host's first IPv4 address outside 127/8, else "local".
    QString internetAddressPortString() const;
    QString serviceName() const;

    // A request read in full, answered by the delegate (or the server's own
    // error answers). Public so that tests and the parser's fuzzing reach it.
    // reachedAt: the local address the peer connected to (one of this
    // server's own names for the same-site check).
    void answerRequest(const QZHTTPRequest &request, QZHTTPResponse &response,
                       const QHostAddress &reachedAt = QHostAddress());
    // Whether a request may run commands: where its host must be this
    // console's, only when it is. Then a plain GET of a page always; any
    // other only when no browser marks it cross-site, its Origin (else its
    // Referer), if it sends one, names this server by one of its own names
    // and its port, and, for a GET or a form POST from a browser, it carries
    // the command token.
    bool mayRunCommands(const QZHTTPRequest &request, const QHostAddress &reachedAt) const;
    // The host a request names: the authority of an absolute-form request
    // line, else its Host header; none when it names neither.
    static std::optional<QByteArray> namedHost(const QZHTTPRequest &request);
    // Whether the request names exactly one host, and that one this
    // console's own (with this server's port or none); or names none and
    // is no browser's.
    bool isServedHost(const QZHTTPRequest &request, const QHostAddress &reachedAt) const;
    // Whether the request is served only at this console's own names: from
    // a browser, running a command, or carrying the token.
    static bool needsServedHost(const QZHTTPRequest &request);
    // localhost, this computer's host name (with ".local"), a loopback
    // address, or an address this server is reached at, bound to, shows or
    // has on an interface.
    bool isOwnHost(const QString &host, const QHostAddress &reachedAt) const;

    static constexpr const char *kCrossSiteRefused = "Commands are only taken from this console's own pages";
    static constexpr const char *kForeignHostRefused = "This console answers only at its own names and addresses";
    // The query argument that carries the command token.
    static constexpr const char *kCommandTokenArgument = "token";
    // A random text made once per run of the program; the show's pages put
    // it in the command GETs and forms they send.
    static QString commandToken();
    // The hidden form field that carries the token in the pages' forms.
    static QString commandTokenFormField();

private:
    struct Connection;

    void connectionAccepted(int descriptor, const QHostAddress &peer);
    bool hasRoomFor(const QHostAddress &peer) const;
    void serve(int descriptor, const QHostAddress &peer);
    // Serves the waiting connections that now have a slot, then accepts
    // again when there is room.
    void admitWaiting();
    void closeExpiredWaiting();
    void updateAccepting();
    void readFrom(QTcpSocket *socket);
    // Queues a read request (or a refusal) for its answer.
    void queueAnswer(Connection &connection);
    void scheduleAnswers();
    void answerQueued();
    void send(Connection &connection, const QZHTTPResponse &response);
    void closeWhenSent(QTcpSocket *socket);
    void peerClosed(QTcpSocket *socket);
    void drop(QTcpSocket *socket);
    void answerPUT(const QZHTTPRequest &request, QZHTTPResponse &response);

    QZNetSharingDelegate *m_delegate;
    int m_initialport;
    Options m_options;
    quint16 m_chosenPort = 0;
    bool m_netServiceRunning = false;
    bool m_stopAlertDisplayed = false;
    QObject m_context; // the connections' signal handlers die with it
    std::unique_ptr<QZHTTPListener> m_listeningSocket;
    std::unique_ptr<QZWaitingConnections> m_waiting;
    std::unique_ptr<QTimer> m_waitingDeadline;
    QHash<QHostAddress, int> m_perAddress; // served connections of each peer
    std::unique_ptr<QZBonjourPublisher> m_netService;
    std::map<QTcpSocket *, std::unique_ptr<Connection>> m_connections;
    // Connections whose request is read and waits for its answer, in order.
    std::deque<QTcpSocket *> m_unanswered;
    bool m_answersScheduled = false;
    quint64 m_waitedCount = 0;
    quint64 m_expiredCount = 0;
};

} // namespace tessaline
