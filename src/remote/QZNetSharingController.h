#pragma once

#include "remote/QZHTTPRequestParser.h"

#include <QHostAddress>
#include <QObject>
#include <QString>

#include <chrono>
#include <map>
#include <memory>

class QTcpServer;
class QTcpSocket;

namespace tessaline {

class QZBonjourPublisher;
class QZHTTPResponse;
class QZNetSharingDelegate;
struct QZHTTPRequest;

// The console's small HTTP server: listens on one TCP port, announces itself
// over Bonjour as "_http._tcp", reads each connection's request as its bytes
// arrive (never waiting for them), hands it to the delegate and sends the
// delegate's answer, then closes the connection. Requests are answered in the
// order they complete. A request has limits on its head and body size and on
// the time it may take; a peer that breaks them gets an error status and is
// closed, and nothing it sends shows an alert.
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
        // From the connection to the complete request, and again for the
        // answer to be taken.
        std::chrono::milliseconds requestTimeout{10000};
        // Connections beyond this are closed at once.
        int maxConnections = 512;
        int listenBacklog = 128;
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
    bool netServiceIsRunning() const { return m_netServiceRunning; }
    void setStopAlertDisplayed(bool displayed) { m_stopAlertDisplayed = displayed; }
    int numberOfConnections() const { return int(m_connections.size()); }

    // "address:port" for users and links: "preferred_netsharing_ip", else the
    // host's first IPv4 address outside 127/8, else "local".
    QString internetAddressPortString() const;
    QString serviceName() const;

    // A request read in full, answered by the delegate (or the server's own
    // error answers). Public so that tests and the parser's fuzzing reach it.
    void answerRequest(const QZHTTPRequest &request, QZHTTPResponse &response);

private:
    struct Connection;

    void connectionReceived();
    void readFrom(QTcpSocket *socket);
    void send(Connection &connection, const QZHTTPResponse &response);
    void closeWhenSent(QTcpSocket *socket);
    void drop(QTcpSocket *socket);
    void answerPUT(const QZHTTPRequest &request, QZHTTPResponse &response);

    QZNetSharingDelegate *m_delegate;
    int m_initialport;
    Options m_options;
    quint16 m_chosenPort = 0;
    bool m_netServiceRunning = false;
    bool m_stopAlertDisplayed = false;
    QObject m_context; // the connections' signal handlers die with it
    std::unique_ptr<QTcpServer> m_listeningSocket;
    std::unique_ptr<QZBonjourPublisher> m_netService;
    std::map<QTcpSocket *, std::unique_ptr<Connection>> m_connections;
};

} // namespace tessaline
