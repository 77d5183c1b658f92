/*
 * Carries URLs between two starts of the program over a local socket, one URL per line. Early in a
 * start, handOverURLArguments takes URLs out of the arguments and tries to send them to a
 * listening console. If that fails they wait in a static list, which the constructor empties into
 * the handler once the server has been set up. Sender and receiver find each other by computing
 * the same socket name, so both need the same user folder and environment.
 */
#include "app/integration/QZURLHandOver.h"

#include "foundation/CTLog.h"
#include "foundation/QZApplicationSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

#include <QLocalSocket>
#include <QUrl>

#include <memory>
#include <unistd.h>

namespace tessaline {

namespace {
constexpr int kConnectTimeoutMs = 1000;
}

QZURLHandOver::QZURLHandOver(Handler handler, QString name)
    : m_handler(std::move(handler))
{
    // Has to come before listen, which applies the access rights when it creates the socket.
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server.listen(name)) {
        // A socket left by a console that died is removed; a live one is left alone.
        QLocalSocket probe;
        // Failing to listen does not tell whether the name is in use or left over; a connection
        // attempt does. If the probe connects, the socket stays, the second listen fails too and
        // this console runs without receiving URLs.
        probe.connectToServer(name);
        if (!probe.waitForConnected(kConnectTimeoutMs))
            QLocalServer::removeServer(name);
        if (!m_server.listen(name))
            CTLog::log(QStringLiteral("Cannot receive URLs from other starts: %1").arg(m_server.errorString()));
    }
    QObject::connect(&m_server, &QLocalServer::newConnection, &m_server, [this] {
        while (QLocalSocket *socket = m_server.nextPendingConnection()) {
            // The socket frees itself when the peer leaves, so nothing here keeps a list of
            // connections.
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
                // One URL per line; an overlong line ends the connection.
                while (socket->canReadLine()) {
                    const QString url = QString::fromUtf8(socket->readLine()).trimmed();
                    if (!url.isEmpty())
                        m_handler(url);
                }
                // Complete lines are already read, so the limit counts an unfinished one: 8192
                // waiting bytes are kept, 8193 end the connection.
                if (socket->bytesAvailable() > kMaxURLBytes)
                    socket->abort();
            });
        }
    });
    // The list is emptied before the handlers run, so a URL that a handler adds to it cannot
    // disturb this loop.
    const QStringList pending = std::exchange(pendingURLs(), {});
    for (const QString &url : pending)
        m_handler(url);
}

QZURLHandOver::~QZURLHandOver()
{
    m_server.close();
}

QString QZURLHandOver::defaultName()
{
    const QString override = qEnvironmentVariable(kSocketNameVariable);
    if (!override.isEmpty())
        return override;
    // One socket per console's own folder (consoles of one user with folders
    // of their own never take each other's sign-in replies), in the session's
    // private run folder; the shared temporary folder only when there is none.
    const QByteArray folderKey = QCryptographicHash::hash(QZApplicationSupport::userSupportPath().toUtf8(),
                                                          QCryptographicHash::Sha1)
                                     .toHex()
                                     .left(12);
    // Twelve hex digits of the hash stand for the folder path, which keeps the name short; Unix
    // limits the length of a socket path.
    const QString name = QStringLiteral("tessaline-urls-%1").arg(QString::fromLatin1(folderKey));
    const QString run = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!run.isEmpty() && QFileInfo(run).isDir() && QFileInfo(run).isWritable())
        return QDir(run).filePath(name);
    // A name without a path is placed in the temporary folder by Qt. Users share that folder, so
    // the user ID is added to keep their sockets apart.
    return QStringLiteral("%1-%2").arg(name).arg(getuid());
}

QStringList &QZURLHandOver::pendingURLs()
{
    // A function-local static exists from its first use, so the list can be filled before a
    // QZURLHandOver is built.
    static QStringList urls;
    return urls;
}

bool QZURLHandOver::sendToRunningInstance(const QStringList &urls, const QString &name)
{
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(kConnectTimeoutMs))
        return false;
    for (const QString &url : urls)
        socket.write(url.toUtf8() + '\n');
    // The wait also returns false when there is nothing left to write, so an empty write buffer
    // counts as sent too. Sent means written to the socket, not handled by the other console.
    const bool sent = socket.waitForBytesWritten(kConnectTimeoutMs) || socket.bytesToWrite() == 0;
    socket.disconnectFromServer();
    // Waiting is valid only while the socket is still closing; it may already have disconnected.
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(kConnectTimeoutMs);
    return sent;
}

bool QZURLHandOver::handOverURLArguments(QStringList &arguments, const QString &name)
{
    QStringList urls;
    for (auto it = arguments.begin() + (arguments.isEmpty() ? 0 : 1); it != arguments.end();) {
        const QUrl url(*it);
        if (url.isLocalFile()) {
            *it = url.toLocalFile(); // the desktop names shows as file URLs
            ++it;
        } else if (it->contains(QLatin1String("://"))) {
            urls << *it;
            it = arguments.erase(it);
        } else {
            ++it;
        }
    }
    if (urls.isEmpty())
        return false;
    if (sendToRunningInstance(urls, name))
        return true;
    pendingURLs() << urls;
    return false;
}

} // namespace tessaline
