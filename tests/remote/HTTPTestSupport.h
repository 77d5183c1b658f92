#pragma once

// Real HTTP clients for the sharing tests: curl, and a raw socket that sends
// exactly the bytes it is given. Both let the server's event loop run while
// they wait.
#include "common/WaitFor.h"

#include <QByteArray>
#include <QHostAddress>
#include <QProcess>
#include <QStringList>
#include <QTcpSocket>

#include <memory>

namespace tessaline::test {

struct CurlResult
{
    int exitCode = -1;
    QByteArray out; // with -i: status line, headers and body
};

inline CurlResult runCurl(const QStringList &args, int timeoutMs = 20000)
{
    QProcess curl;
    curl.start(QStringLiteral("curl"), QStringList{QStringLiteral("-sS"), QStringLiteral("--max-time"),
                                                   QStringLiteral("15"), QStringLiteral("--noproxy"),
                                                   QStringLiteral("*")} + args);
    waitFor([&] { return curl.state() == QProcess::NotRunning; }, timeoutMs);
    CurlResult result;
    result.exitCode = curl.exitStatus() == QProcess::NormalExit ? curl.exitCode() : -1;
    result.out = curl.readAllStandardOutput();
    return result;
}

// A connection to the server on 127.0.0.1, from another loopback address
// (127.0.0.2, ...) when one is given, as a different peer would connect.
class RawClient
{
public:
    explicit RawClient(quint16 port, const QHostAddress &from = QHostAddress())
    {
        if (!from.isNull())
            m_socket->bind(from, 0);
        m_socket->connectToHost(QStringLiteral("127.0.0.1"), port);
        waitFor([this] { return m_socket->state() == QAbstractSocket::ConnectedState; });
    }
    bool connected() const { return m_socket->state() == QAbstractSocket::ConnectedState; }
    void send(const QByteArray &bytes)
    {
        m_socket->write(bytes);
        waitFor([this] { return m_socket->bytesToWrite() == 0; });
    }
    // Everything the server sends until it closes.
    QByteArray readToClose(int timeoutMs = kEventWaitMs)
    {
        waitFor([this] {
            m_received += m_socket->readAll();
            return m_socket->state() == QAbstractSocket::UnconnectedState;
        }, timeoutMs);
        m_received += m_socket->readAll();
        return m_received;
    }
    bool closedByServer(int timeoutMs = kEventWaitMs)
    {
        readToClose(timeoutMs);
        return m_socket->state() == QAbstractSocket::UnconnectedState;
    }

private:
    std::unique_ptr<QTcpSocket> m_socket = std::make_unique<QTcpSocket>();
    QByteArray m_received;
};

} // namespace tessaline::test
