#include "remote/QZNetSharingController.h"

#include "foundation/AlertPresenter.h"
#include "foundation/CTLog.h"
#include "foundation/CTRepeatedLog.h"
#include "foundation/QZNetworkIPv4Notifier.h"
#include "platform/CTUserDefaults.h"
#include "remote/QZBonjourPublisher.h"
#include "remote/QZHTTPListener.h"
#include "remote/QZHTTPResponse.h"
#include "remote/QZNetSharingDelegate.h"
#include "remote/QZWaitingConnections.h"

#include <QPointer>
#include <QRandomGenerator>
#include <QSysInfo>
#include <QTcpSocket>
#include <QTimer>
#include <QtMath>
#include <QUrl>

#include <cstring>
#include <algorithm>
#include <utility>

#include <sys/socket.h>
#include <unistd.h>

namespace tessaline {

namespace {

// Bytes taken from the kernel per connection before they are parsed; a peer
// that sends more than it may waits in its own buffers.
constexpr qint64 kReadBufferBytes = 64 * 1024;

void showAlert(const QString &message, const QString &informative)
{
    // Later, from the event loop: the alert runs modally and must not hold up
    // the caller.
    QTimer::singleShot(0, [message, informative] { AlertPresenter::tell(message, informative); });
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

// Any header that only browsers send, or a browser's User-Agent (older
// browsers send no Sec-Fetch-* headers and may leave out the Referer).
bool sentByABrowser(const QZHTTPRequest &request)
{
    for (const auto &header : request.headers)
        if (header.first.startsWith("sec-fetch-") || header.first == "origin" || header.first == "referer")
            return true;
    return request.header("user-agent").startsWith("Mozilla/");
}

} // namespace

struct QZNetSharingController::Connection
{
    std::unique_ptr<QTcpSocket> socket;
    std::unique_ptr<QTimer> deadline;
    QZHTTPRequestParser parser;
    QHostAddress peer;
    QHostAddress reachedAt;
    bool headDone = false;
    bool queued = false; // read in full, waiting for its turn to be answered
    bool peerClosed = false; // closed while queued: run, but nobody to answer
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
        auto listener = std::make_unique<QZHTTPListener>(
            [this](int descriptor, const QHostAddress &peer) { connectionAccepted(descriptor, peer); });
        QString error;
        if (!listener->listen(m_options.bindAddress, quint16(m_initialport), m_options.listenBacklog, error)) {
            CTLog::log(QStringLiteral("HTTP sharing could not listen on port %1: %2").arg(m_initialport).arg(error));
            return false;
        }
        m_chosenPort = listener->port();
        m_waiting = std::make_unique<QZWaitingConnections>();
        m_waitingDeadline = std::make_unique<QTimer>();
        m_waitingDeadline->setSingleShot(true);
        QObject::connect(m_waitingDeadline.get(), &QTimer::timeout, &m_context, [this] { closeExpiredWaiting(); });
        m_listeningSocket = std::move(listener);
    }
    if (!m_netService && m_options.publish) {
        const QString name = serviceName();
        m_netService = std::make_unique<QZBonjourPublisher>(
            name, QLatin1String(kServiceType), QString(), m_chosenPort,
            [name, address = internetAddressPortString()](const QString &why, int level) {
                // Level 3: the daemon refused the name. Below: no daemon (or no
                // client library) to announce through; the server still serves.
                if (level >= 3)
                    CTLog::reportStatusLevel(QStringLiteral("NetService Error: %1").arg(name), StatusLevelError);
                else
                    CTLog::reportStatusLevel(QStringLiteral("The show is shared at http://%1 but not announced on "
                                                            "the network (%2).")
                                                 .arg(address, why),
                                             StatusLevelNotice);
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
    m_waitingDeadline.reset();
    m_waiting.reset();
    m_unanswered.clear();
    for (auto &[socket, connection] : m_connections) {
        socket->disconnect(&m_context);
        connection->deadline->disconnect(&m_context);
        socket->abort();
    }
    m_connections.clear();
    m_perAddress.clear();
}

QString QZNetSharingController::internetAddressPortString() const
{
    QString address = CTUserDefaults::standardUserDefaults().stringForKey(QStringLiteral("preferred_netsharing_ip"));
    // "Any Interface" is no address a browser can be sent to.
    if (address == QLatin1String("0.0.0.0"))
        address.clear();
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

int QZNetSharingController::numberOfWaitingConnections() const
{
    return m_waiting ? m_waiting->size() : 0;
}

bool QZNetSharingController::hasRoomFor(const QHostAddress &peer) const
{
    return int(m_connections.size()) < m_options.maxConnections
           && m_perAddress.value(peer) < m_options.maxConnectionsPerAddress;
}

void QZNetSharingController::connectionAccepted(int descriptor, const QHostAddress &peer)
{
    if (hasRoomFor(peer)) {
        serve(descriptor, peer);
    } else {
        const bool first = m_waiting->empty();
        m_waiting->add(descriptor, peer, QZWaitingConnections::Clock::now() + m_options.headTimeout);
        if (first)
            m_waitingDeadline->start(m_options.headTimeout);
        // Counted, logged at 1, 2, 4, 8, ... so a flood cannot flood the log.
        ++m_waitedCount;
        if ((m_waitedCount & (m_waitedCount - 1)) == 0)
            CTLog::log(QStringLiteral("HTTP sharing: %1 connections waited for a free slot of their address")
                           .arg(m_waitedCount));
    }
    updateAccepting();
}

void QZNetSharingController::updateAccepting()
{
    if (m_listeningSocket)
        m_listeningSocket->setAccepting(int(m_connections.size()) < m_options.maxConnections
                                        && m_waiting->size() < m_options.maxWaitingConnections);
}

void QZNetSharingController::admitWaiting()
{
    if (!m_waiting)
        return;
    for (;;) {
        QHostAddress peer;
        const int descriptor = m_waiting->takeFirst([this](const QHostAddress &p) { return hasRoomFor(p); }, peer);
        if (descriptor < 0)
            break;
        serve(descriptor, peer);
    }
    updateAccepting();
}

void QZNetSharingController::closeExpiredWaiting()
{
    const auto now = QZWaitingConnections::Clock::now();
    const int closed = m_waiting->closeExpired(now);
    if (closed > 0) {
        const quint64 before = m_expiredCount;
        m_expiredCount += quint64(closed);
        // Logged when the count passes a power of two.
        if (before == 0 || qNextPowerOfTwo(before) <= m_expiredCount)
            CTLog::log(QStringLiteral("HTTP sharing: %1 connections closed unanswered after waiting for a free slot")
                           .arg(m_expiredCount));
    }
    if (!m_waiting->empty())
        m_waitingDeadline->start(std::chrono::ceil<std::chrono::milliseconds>(m_waiting->nextDeadline() - now));
    updateAccepting();
}

void QZNetSharingController::serve(int descriptor, const QHostAddress &peer)
{
    auto socket = std::make_unique<QTcpSocket>();
    if (!socket->setSocketDescriptor(descriptor)) {
        ::close(descriptor);
        return;
    }
    socket->setReadBufferSize(kReadBufferBytes);
    auto connection = std::make_unique<Connection>();
    connection->peer = peer;
    connection->reachedAt = socket->localAddress();
    connection->deadline = std::make_unique<QTimer>();
    connection->deadline->setSingleShot(true);
    QTcpSocket *raw = socket.get();
    QObject::connect(raw, &QTcpSocket::readyRead, &m_context, [this, raw] { readFrom(raw); });
    QObject::connect(raw, &QTcpSocket::disconnected, &m_context, [this, raw] { peerClosed(raw); });
    QObject::connect(raw, &QTcpSocket::bytesWritten, &m_context, [this, raw] { closeWhenSent(raw); });
    QObject::connect(connection->deadline.get(), &QTimer::timeout, &m_context, [this, raw] {
        auto it = m_connections.find(raw);
        if (it == m_connections.end())
            return;
        Connection &c = *it->second;
        if (c.queued)
            return; // read in time; the server owes the answer
        if (!c.answered && c.parser.hasStarted()) {
            QZHTTPResponse late;
            late.setText(408, QStringLiteral("Request Timeout"));
            send(c, late);
        } else {
            drop(raw);
        }
    });
    connection->deadline->start(m_options.headTimeout);
    connection->socket = std::move(socket);
    m_connections.emplace(raw, std::move(connection));
    ++m_perAddress[peer];
    if (raw->bytesAvailable() > 0)
        readFrom(raw);
}

void QZNetSharingController::readFrom(QTcpSocket *socket)
{
    auto it = m_connections.find(socket);
    if (it == m_connections.end())
        return;
    Connection &connection = *it->second;
    if (connection.answered || connection.queued) {
        // The rest of a refused body (or anything after a request) is read
        // and dropped, so the peer is not reset before it has read the answer.
        while (socket->bytesAvailable() > 0)
            socket->read(kReadBufferBytes);
        return;
    }
    const QByteArray bytes = socket->read(kReadBufferBytes);
    const QZHTTPRequestParser::State state = connection.parser.feed(bytes);
    if (!connection.headDone && connection.parser.headIsComplete()) {
        // The head came in time; the body has the request deadline.
        connection.headDone = true;
        connection.deadline->start(m_options.requestTimeout);
    }
    switch (state) {
    case QZHTTPRequestParser::State::Incomplete:
        // More may already be waiting beyond what one read takes.
        if (socket->bytesAvailable() > 0)
            QTimer::singleShot(0, &m_context, [this, socket] { readFrom(socket); });
        return;
    case QZHTTPRequestParser::State::Failed:
    case QZHTTPRequestParser::State::Complete:
        queueAnswer(connection);
        return;
    }
}

void QZNetSharingController::queueAnswer(Connection &connection)
{
    // The peer has done its part in time: from here the wait is the server's.
    connection.queued = true;
    connection.deadline->stop();
    m_unanswered.push_back(connection.socket.get());
    scheduleAnswers();
}

void QZNetSharingController::scheduleAnswers()
{
    if (std::exchange(m_answersScheduled, true))
        return;
    // Posted behind what the event loop already holds (OSC's queue, D-Bus
    // calls, the output's reports), which run before the next answers.
    QMetaObject::invokeMethod(&m_context, [this] { answerQueued(); }, Qt::QueuedConnection);
}

void QZNetSharingController::answerQueued()
{
    m_answersScheduled = false;
    // A command run by a request may end sharing, or release this server.
    const QPointer<QObject> alive(&m_context);
    const auto start = std::chrono::steady_clock::now();
    while (!m_unanswered.empty()) {
        QTcpSocket *socket = m_unanswered.front();
        m_unanswered.pop_front();
        auto it = m_connections.find(socket);
        if (it == m_connections.end())
            continue;
        it->second->queued = false;
        const QZHTTPRequestParser &parser = it->second->parser;
        QZHTTPResponse response;
        if (parser.state() == QZHTTPRequestParser::State::Failed)
            response.setText(parser.errorStatus(), QString::fromLatin1(kBadRequest));
        else
            answerRequest(parser.request(), response, it->second->reachedAt);
        if (!alive)
            return;
        it = m_connections.find(socket);
        if (it != m_connections.end() && it->second->peerClosed)
            drop(socket);
        else if (it != m_connections.end())
            send(*it->second, response);
        if (std::chrono::steady_clock::now() - start >= m_options.answerBudget)
            break;
    }
    if (!m_unanswered.empty())
        scheduleAnswers();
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

void QZNetSharingController::peerClosed(QTcpSocket *socket)
{
    // A client may close its sending side once its request is sent (which
    // ends the whole socket here): what it sent in full still runs, as a
    // pushed text must not be lost, though the answer has nowhere to go.
    auto it = m_connections.find(socket);
    if (it != m_connections.end() && it->second->queued)
        it->second->peerClosed = true;
    else
        drop(socket);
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
    if (connection->queued) {
        const auto waiting = std::find(m_unanswered.begin(), m_unanswered.end(), socket);
        if (waiting != m_unanswered.end())
            m_unanswered.erase(waiting);
    }
    if (--m_perAddress[connection->peer] <= 0)
        m_perAddress.remove(connection->peer);
    admitWaiting();
}

QString QZNetSharingController::commandToken()
{
    static const QString token = [] {
        quint32 words[4];
        QRandomGenerator::system()->fillRange(words);
        return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(words), sizeof words).toHex());
    }();
    return token;
}

bool QZNetSharingController::isOwnHost(const QString &name, const QHostAddress &reachedAt) const
{
    // Names a rebinding attacker's domain cannot take: the console's own
    // addresses and host names only.
    const QString host = name.toLower();
    const QString machine = QSysInfo::machineHostName().toLower();
    if (host == QLatin1String("localhost") || (!machine.isEmpty() && (host == machine || host == machine + QLatin1String(".local"))))
        return true;
    const QHostAddress address(host);
    if (address.isNull())
        return false;
    const auto same = [&](const QHostAddress &other) {
        return !other.isNull() && address.isEqual(other, QHostAddress::ConvertV4MappedToIPv4);
    };
    if (same(reachedAt) || address.isLoopback())
        return true;
    if (m_options.bindAddress != QHostAddress::AnyIPv4 && m_options.bindAddress != QHostAddress::Any
        && same(m_options.bindAddress))
        return true;
    const QString shown = internetAddressPortString();
    if (same(QHostAddress(shown.left(shown.lastIndexOf(u':')))))
        return true;
    const QStringList interfaces = localIPv4AddressStrings();
    return std::any_of(interfaces.begin(), interfaces.end(), [&](const QString &a) { return same(QHostAddress(a)); });
}

std::optional<QByteArray> QZNetSharingController::namedHost(const QZHTTPRequest &request)
{
    // A request line in absolute form names the host itself, and a server
    // takes it over the Host header (so does any proxy on the way).
    const QByteArray &target = request.target;
    for (const char *scheme : {"http://", "https://"}) {
        const qsizetype start = qsizetype(std::strlen(scheme));
        if (target.left(start).toLower() == scheme) {
            qsizetype end = target.size();
            for (const char stop : {'/', '?', '#'})
                if (const qsizetype at = target.indexOf(stop, start); at >= 0 && at < end)
                    end = at;
            return target.mid(start, end - start);
        }
    }
    int hosts = 0;
    for (const auto &header : request.headers)
        hosts += header.first == "host";
    if (hosts == 0)
        return std::nullopt;
    return request.header("host");
}

bool QZNetSharingController::isServedHost(const QZHTTPRequest &request, const QHostAddress &reachedAt) const
{
    int hosts = 0;
    for (const auto &header : request.headers)
        hosts += header.first == "host";
    const std::optional<QByteArray> named = namedHost(request);
    // A request that names no host (a companion app's push, HTTP/1.0) is no
    // browser's at a rebound name: browsers always name one.
    if (!named)
        return !sentByABrowser(request);
    if (hosts > 1)
        return false;
    const QUrl host(QStringLiteral("http://") + QString::fromLatin1(*named), QUrl::StrictMode);
    // With or without the port, but no other port.
    return host.isValid() && !host.host().isEmpty() && host.userInfo().isEmpty() && host.path().isEmpty()
           && !host.hasQuery() && !host.hasFragment() && (host.port() == -1 || host.port() == int(m_chosenPort))
           && isOwnHost(host.host(), reachedAt);
}

bool QZNetSharingController::needsServedHost(const QZHTTPRequest &request)
{
    // A browser, anything that runs a command (a client that says it is no
    // browser may be one all the same: some let a page set the User-Agent),
    // and anything that carries the token.
    if (sentByABrowser(request) || request.method != "GET" || request.queryArgs)
        return true;
    return request.target.contains(commandToken().toLatin1());
}

bool QZNetSharingController::mayRunCommands(const QZHTTPRequest &request, const QHostAddress &reachedAt) const
{
    if (needsServedHost(request) && !isServedHost(request, reachedAt))
        return false;
    const bool browser = sentByABrowser(request);
    if (request.method == "GET" && !request.queryArgs)
        return true;
    // What a browser says of the page that sent the request: only the
    // console's own pages, or the operator's own address bar, may command.
    const QByteArray site = request.header("sec-fetch-site").trimmed().toLower();
    if (!site.isEmpty() && site != "same-origin" && site != "none")
        return false;
    // A browser may be made to send a GET (an image, a link) or a form by any
    // page, even without saying where from: one must carry what only the
    // show's own pages hold.
    if (browser && (request.method == "GET" || request.method == "POST")) {
        const QString token = QLatin1String(kCommandTokenArgument);
        const bool carried = (request.queryArgs && request.queryArgs->value(token) == commandToken())
                             || (request.method == "POST" && request.formArgs
                                 && request.formArgs->value(token) == commandToken());
        if (!carried)
            return false;
    }
    QByteArray source = request.header("origin");
    if (source.isEmpty())
        source = request.header("referer");
    if (source.isEmpty())
        return true;
    // "null" (a sandboxed or local page) and anything unreadable are refused.
    const QUrl url(QString::fromLatin1(source), QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("http") || url.host().isEmpty()
        || url.port(80) != int(m_chosenPort))
        return false;
    return isOwnHost(url.host(), reachedAt);
}

QString QZNetSharingController::commandTokenFormField()
{
    return QStringLiteral("<input type=hidden name=%1 value=\"%2\">").arg(QLatin1String(kCommandTokenArgument), commandToken());
}

void QZNetSharingController::answerRequest(const QZHTTPRequest &request, QZHTTPResponse &response,
                                           const QHostAddress &reachedAt)
{
    using Operation = QZNetSharingDelegate::Operation;
    if (!m_delegate) {
        response.setText(503, QStringLiteral("Service Unavailable"));
        return;
    }
    // A stranger can repeat these without end: each reason is counted, not
    // written once a request.
    const auto refuseHost = [&] {
        CTRepeatedLog::log(QStringLiteral("HTTP sharing: requests refused: asked for at a name not this console's"),
                           QStringLiteral("HTTP sharing: %1 %2 refused: asked for at a name not this console's (host: %3)")
                               .arg(QString::fromLatin1(request.method), request.path.left(200),
                                    QString::fromLatin1(request.header("host")).left(200)));
        response.setText(403, QString::fromLatin1(kForeignHostRefused));
    };
    if (std::count_if(request.headers.begin(), request.headers.end(), [](const auto &h) { return h.first == "host"; }) > 1) {
        CTRepeatedLog::log(QStringLiteral("HTTP sharing: requests refused: naming more than one host"),
                           QStringLiteral("HTTP sharing: %1 %2 refused: it names more than one host")
                               .arg(QString::fromLatin1(request.method), request.path.left(200)));
        response.setText(400, QString::fromLatin1(kBadRequest));
        return;
    }
    const bool servedHost = isServedHost(request, reachedAt);
    if (!servedHost && needsServedHost(request)) {
        refuseHost();
        return;
    }
    if (!mayRunCommands(request, reachedAt)) {
        const QByteArray origin = request.header("origin");
        const QByteArray site = request.header("sec-fetch-site");
        const QByteArray from = !origin.isEmpty() ? origin : request.header("referer");
        CTRepeatedLog::log(QStringLiteral("HTTP sharing: requests refused: not sent by this console's own pages"),
                           QStringLiteral("HTTP sharing: %1 %2 refused: not sent by this console's own pages (from: %3; Sec-Fetch-Site: %4)")
                               .arg(QString::fromLatin1(request.method), request.path.left(200),
                                    from.isEmpty() ? QStringLiteral("not said") : QString::fromLatin1(from).left(200),
                                    site.isEmpty() ? QStringLiteral("none sent") : QString::fromLatin1(site).left(40)));
        response.setText(403, QString::fromLatin1(kCrossSiteRefused));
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
    // A page that carries the token (one whose forms run commands) goes
    // only to a request that names the console by its own name, whoever asks.
    if ((!servedHost || !namedHost(request)) && response.body().contains(commandToken().toLatin1())) {
        response = QZHTTPResponse();
        refuseHost();
    }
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
