#include "remote/QZNetSharingController.h"

#include "foundation/AlertPresenter.h"
#include "foundation/CTLog.h"
#include "foundation/QZNetworkIPv4Notifier.h"
#include "platform/CTUserDefaults.h"
#include "remote/QZBonjourPublisher.h"
#include "remote/QZHTTPResponse.h"
#include "remote/QZNetSharingDelegate.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <sys/socket.h>

namespace tessaline {

namespace {

// Bytes taken from the kernel per connection before they are parsed; a peer
// that sends more than it may waits in its own buffers.
constexpr qint64 kReadBufferBytes = 64 * 1024;

void showAlert(const QString &message, const QString &informative)
{
    // Later, from the event loop: the alert runs modally and must not hold up
    // the caller.
    QTimer::singleShot(0, [message, informative] {
        AlertRequest request;
        request.style = AlertRequest::Style::Informational;
        request.messageText = message;
        request.informativeText = informative;
        request.buttonTitles = {QStringLiteral("OK")};
        AlertPresenter::current()->runModal(request);
    });
}

// The text of a pushed PUT: carriage returns and control characters other
// than TAB and LF removed.
QString strippedPutText(const QByteArray &body)
{
    QString text = QString::fromUtf8(body);
    QString out;
    out.reserve(text.size());
    for (const QChar c : text)
        if (c == u'\t' || c == u'\n' || !(c.unicode() < 0x20 || c.unicode() == 0x7f))
            out.append(c);
    return out;
}

} // namespace

struct QZNetSharingController::Connection
{
    std::unique_ptr<QTcpSocket> socket;
    std::unique_ptr<QTimer> deadline;
    QZHTTPRequestParser parser;
    bool answered = false;
    bool halfClosed = false;
};

QZNetSharingController::QZNetSharingController(QZNetSharingDelegate *delegate, int initialPort)
    : QZNetSharingController(delegate, initialPort, Options())
{
}

QZNetSharingController::QZNetSharingController(QZNetSharingDelegate *delegate, int initialPort, Options options)
    : m_delegate(delegate)
    , m_initialport(initialPort)
    , m_options(options)
{
}

QZNetSharingController::~QZNetSharingController()
{
    endNetSharing();
}

bool QZNetSharingController::isListening() const
{
    return m_listeningSocket && m_listeningSocket->isListening();
}

bool QZNetSharingController::beginNetSharing()
{
    if (!m_listeningSocket) {
        m_chosenPort = 0;
        if (m_initialport < 0 || m_initialport > 65535) {
            CTLog::log(QStringLiteral("HTTP sharing: %1 is not a port").arg(m_initialport));
            return false;
        }
        auto server = std::make_unique<QTcpServer>();
        server->setListenBacklogSize(m_options.listenBacklog);
        server->setMaxPendingConnections(m_options.listenBacklog);
        if (!server->listen(m_options.bindAddress, quint16(m_initialport))) {
            CTLog::log(QStringLiteral("HTTP sharing could not listen on port %1: %2")
                           .arg(m_initialport)
                           .arg(server->errorString()));
            return false;
        }
        m_chosenPort = server->serverPort();
        QObject::connect(server.get(), &QTcpServer::newConnection, &m_context, [this] { connectionReceived(); });
        m_listeningSocket = std::move(server);
    }
    if (!m_netService && m_options.publish) {
        const QString name = serviceName();
        m_netService = std::make_unique<QZBonjourPublisher>(
            name, QLatin1String(kServiceType), QString(), m_chosenPort,
            [name](const QString &, int) {
                CTLog::reportStatusLevel(QStringLiteral("NetService Error: %1").arg(name), StatusLevelError);
            },
            m_options.avahiLibrary);
        if (m_netService->publish()) {
            m_netServiceRunning = true;
            m_stopAlertDisplayed = false;
            showAlert(QStringLiteral("Sharing Started At:"), internetAddressPortString());
        }
    }
    return true;
}

void QZNetSharingController::endNetSharing()
{
    if (m_netServiceRunning && !m_stopAlertDisplayed) {
        m_stopAlertDisplayed = true;
        showAlert(QStringLiteral("NetService Stopped:"), serviceName());
    }
    m_netServiceRunning = false;
    m_netService.reset();
    m_listeningSocket.reset();
    for (auto &[socket, connection] : m_connections) {
        socket->disconnect(&m_context);
        connection->deadline->disconnect(&m_context);
        socket->abort();
    }
    m_connections.clear();
}

QString QZNetSharingController::internetAddressPortString() const
{
    QString address = CTUserDefaults::standardUserDefaults().stringForKey(QStringLiteral("preferred_netsharing_ip"));
    if (address.isEmpty()) {
        for (const QString &candidate : localIPv4AddressStrings()) {
            if (!candidate.startsWith(QLatin1String("127")) && !candidate.contains(u':')) {
                address = candidate;
                break;
            }
        }
    }
    if (address.isEmpty())
        address = QStringLiteral("local");
    return QStringLiteral("%1:%2").arg(address).arg(m_chosenPort);
}

QString QZNetSharingController::serviceName() const
{
    return QStringLiteral("QZHTTP ") + internetAddressPortString();
}

void QZNetSharingController::connectionReceived()
{
    while (m_listeningSocket && m_listeningSocket->hasPendingConnections()) {
        std::unique_ptr<QTcpSocket> socket(m_listeningSocket->nextPendingConnection());
        if (!socket)
            break;
        socket->setParent(nullptr); // owned here, not by the listening socket
        if (int(m_connections.size()) >= m_options.maxConnections) {
            socket->abort();
            continue;
        }
        socket->setReadBufferSize(kReadBufferBytes);
        auto connection = std::make_unique<Connection>();
        connection->deadline = std::make_unique<QTimer>();
        connection->deadline->setSingleShot(true);
        QTcpSocket *raw = socket.get();
        QObject::connect(raw, &QTcpSocket::readyRead, &m_context, [this, raw] { readFrom(raw); });
        QObject::connect(raw, &QTcpSocket::disconnected, &m_context, [this, raw] { drop(raw); });
        QObject::connect(raw, &QTcpSocket::bytesWritten, &m_context, [this, raw] { closeWhenSent(raw); });
        QObject::connect(connection->deadline.get(), &QTimer::timeout, &m_context, [this, raw] {
            auto it = m_connections.find(raw);
            if (it == m_connections.end())
                return;
            Connection &c = *it->second;
            if (!c.answered && c.parser.hasStarted()) {
                QZHTTPResponse late;
                late.setText(408, QStringLiteral("Request Timeout"));
                send(c, late);
            } else {
                drop(raw);
            }
        });
        connection->deadline->start(m_options.requestTimeout);
        connection->socket = std::move(socket);
        m_connections.emplace(raw, std::move(connection));
        if (raw->bytesAvailable() > 0)
            readFrom(raw);
    }
}

void QZNetSharingController::readFrom(QTcpSocket *socket)
{
    auto it = m_connections.find(socket);
    if (it == m_connections.end())
        return;
    Connection &connection = *it->second;
    if (connection.answered) {
        // The rest of a refused body is read and dropped, so the peer is not
        // reset before it has read the answer.
        while (socket->bytesAvailable() > 0)
            socket->read(kReadBufferBytes);
        return;
    }
    const QByteArray bytes = socket->read(kReadBufferBytes);
    switch (connection.parser.feed(bytes)) {
    case QZHTTPRequestParser::State::Incomplete:
        // More may already be waiting beyond what one read takes.
        if (socket->bytesAvailable() > 0)
            QTimer::singleShot(0, &m_context, [this, socket] { readFrom(socket); });
        return;
    case QZHTTPRequestParser::State::Failed: {
        QZHTTPResponse refusal;
        refusal.setText(connection.parser.errorStatus(), QString::fromLatin1(kBadRequest));
        send(connection, refusal);
        return;
    }
    case QZHTTPRequestParser::State::Complete: {
        QZHTTPResponse response;
        answerRequest(connection.parser.request(), response);
        send(connection, response);
        return;
    }
    }
}

void QZNetSharingController::send(Connection &connection, const QZHTTPResponse &response)
{
    connection.answered = true;
    connection.deadline->start(m_options.requestTimeout);
    QTcpSocket *socket = connection.socket.get();
    socket->write(response.toBytes());
    closeWhenSent(socket);
}

void QZNetSharingController::closeWhenSent(QTcpSocket *socket)
{
    auto it = m_connections.find(socket);
    if (it == m_connections.end() || !it->second->answered || it->second->halfClosed || socket->bytesToWrite() > 0)
        return;
    // Our side ends once the answer has gone; the peer reads it and closes
    // (or the deadline drops the connection).
    it->second->halfClosed = true;
    ::shutdown(int(socket->socketDescriptor()), SHUT_WR);
}

void QZNetSharingController::drop(QTcpSocket *socket)
{
    auto it = m_connections.find(socket);
    if (it == m_connections.end())
        return;
    std::unique_ptr<Connection> connection = std::move(it->second);
    m_connections.erase(it);
    socket->disconnect(&m_context);
    connection->deadline->disconnect(&m_context);
    connection->deadline->stop();
    socket->abort();
    // This may run inside the socket's or the timer's own signal: both go
    // once the event loop is back.
    connection->socket.release()->deleteLater();
    connection->deadline.release()->deleteLater();
}

void QZNetSharingController::answerRequest(const QZHTTPRequest &request, QZHTTPResponse &response)
{
    using Operation = QZNetSharingDelegate::Operation;
    if (!m_delegate) {
        response.setText(503, QStringLiteral("Service Unavailable"));
        return;
    }
    if (request.method == "GET") {
        if (request.queryArgs && m_delegate->respondsTo(Operation::GETArgs))
            m_delegate->writeSharingDataToFileHandleForGETRequestArgs(response, request.path, *request.queryArgs);
        else
            m_delegate->writeSharingDataToFileHandleForGETRequest(response, request.path);
    } else if (request.method == "POST") {
        m_delegate->writeSharingDataToFileHandleForPOSTRequestArgs(response, request.path,
                                                                   request.formArgs ? &*request.formArgs : nullptr);
    } else if (request.method == "PUT") {
        answerPUT(request, response);
    } else {
        response.setText(405, QString::fromLatin1(kUnrecognizedRequest));
        response.addHeader("Allow", "GET, POST, PUT");
        return;
    }
    if (!response.isAnswered())
        response.setText(404, QString::fromLatin1(kNotFound));
}

void QZNetSharingController::answerPUT(const QZHTTPRequest &request, QZHTTPResponse &response)
{
    // The body is "PUT <name>\n<data>\ENDDATA\".
    QString text = strippedPutText(request.body);
    const QString marker = QString::fromLatin1(QZHTTPRequestParser::kEndDataMarker);
    while (text.endsWith(u'\n'))
        text.chop(1);
    if (text.endsWith(marker))
        text.chop(marker.size());
    else
        CTLog::log(QStringLiteral("ENDDATA Not Found\n%1\n").arg(text));
    const qsizetype put = text.indexOf(QLatin1String("PUT"));
    const qsizetype lineEnd = put < 0 ? -1 : text.indexOf(u'\n', put);
    if (put < 0 || lineEnd < 0) {
        response.setText(400, QString::fromLatin1(kBadRequest));
        return;
    }
    const qsizetype nameStart = qMin(put + 4, lineEnd);
    const QString name = text.mid(nameStart, lineEnd - nameStart);
    const QString data = text.mid(lineEnd + 1);
    m_delegate->writeSharingDataToFileHandleForPUTRequestDataString(response, name, data);
}

} // namespace tessaline
