/*
 * Takes each connection from QTcpServer, gathers its bytes until a whole request is there, keeps
 * the parsed WebRequest, and writes back what the handler returns before closing. Everything after
 * construction runs from Qt's event loop in the server's thread, so a test has to process events
 * to be answered. The handler and the certificate come in through the constructor, and the
 * certificate decides whether a connection is encrypted first.
 */
#pragma once

// A small web server on 127.0.0.1 for tests of the program's web clients:
// plain HTTP, or HTTPS with a certificate made by openssl for the test. It
// answers each request from a handler and keeps what it was asked.
#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QMap>
#include <QProcess>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <vector>

namespace tessaline::test {

struct WebRequest
{
    QByteArray method;
    QByteArray target; // path and query
    // A header sent twice keeps only its last value, because insert() replaces.
    QMap<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;
};

struct WebResponse
{
    int status = 200;
    QByteArray body;
    QByteArray contentType = "text/plain";
};

// A self-signed certificate for 127.0.0.1, made with openssl.
struct TestCertificate
{
    QSslCertificate certificate;
    QSslKey key;

    static TestCertificate make()
    {
        // The folder and both files go when make() returns, so they are read into memory before
        // that.
        QTemporaryDir dir;
        const QString key = dir.filePath(QStringLiteral("key.pem"));
        const QString cert = dir.filePath(QStringLiteral("cert.pem"));
        QProcess openssl;
        // The key is written without a passphrase, so QSslKey can read it as it is. The address is
        // also given as a subjectAltName, which is where clients look when they check a host.
        openssl.start(QStringLiteral("openssl"),
                          {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                           QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-keyout"), key,
                           QStringLiteral("-out"), cert, QStringLiteral("-days"), QStringLiteral("1"),
                           QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                           QStringLiteral("subjectAltName=IP:127.0.0.1")});
        // Waits up to a minute. A file that cannot be opened afterwards leaves its member null.
        openssl.waitForFinished(60000);
        TestCertificate made;
        QFile c(cert), k(key);
        if (c.open(QIODevice::ReadOnly))
            made.certificate = QSslCertificate(c.readAll());
        if (k.open(QIODevice::ReadOnly))
            made.key = QSslKey(k.readAll(), QSsl::Rsa);
        return made;
    }
};

class LoopbackWebServer : public QTcpServer
{
public:
    using Handler = std::function<WebResponse(const WebRequest &)>;

    explicit LoopbackWebServer(Handler handler, const TestCertificate *tls = nullptr)
        : m_handler(std::move(handler)), m_tls(tls)
    {
        // Port 0 lets the system choose a free one, so servers running at the same time do not
        // collide; baseURL() reads it back.
        listen(QHostAddress::LocalHost, 0);
    }
    QString baseURL() const
    {
        return QStringLiteral("%1://127.0.0.1:%2").arg(m_tls ? "https" : "http").arg(serverPort());
    }
    std::vector<WebRequest> requests;

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto *socket = new QSslSocket(this); // parented: the server frees it
        socket->setSocketDescriptor(descriptor);
        // One buffer for each connection, kept alive by the lambda that captures it.
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(socket, &QSslSocket::readyRead, socket, [this, socket, buffer] {
            buffer->append(socket->readAll());
            // readyRead may bring any part of a request, so an unfinished head just waits for the
            // next call.
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            WebRequest request;
            // Splitting at the line feed leaves a carriage return on each line, which trimmed()
            // removes: "GET /a?b=1 HTTP/1.1" gives the method GET and the target /a?b=1.
            const QList<QByteArray> lines = buffer->left(end).split('\n');
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            request.method = first.value(0);
            request.target = first.value(1);
            for (const QByteArray &line : lines.mid(1)) {
                const qsizetype colon = line.indexOf(':');
                if (colon > 0)
                    request.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
            }
            const qsizetype length = request.headers.value("content-length", "0").toLongLong();
            // The 4 is the blank line's bytes: a head ending at 50 with a length of 10 needs 64
            // bytes. Without the header the length is 0.
            if (buffer->size() < end + 4 + length)
                return;
            request.body = buffer->mid(end + 4, length);
            buffer->clear();
            // Kept before the handler runs, so a handler finds its own request last in the list.
            requests.push_back(request);
            const WebResponse response = m_handler(request);
            socket->write("HTTP/1.1 " + QByteArray::number(response.status) + " X\r\nContent-Type: "
                          + response.contentType + "\r\nContent-Length: " + QByteArray::number(response.body.size())
                          + "\r\nConnection: close\r\n\r\n" + response.body);
            socket->disconnectFromHost();
        });
        // The certificate and key must be set before the handshake starts; readyRead then brings
        // decrypted bytes.
        if (m_tls) {
            socket->setLocalCertificate(m_tls->certificate);
            socket->setPrivateKey(m_tls->key);
            socket->startServerEncryption();
        }
    }

private:
    Handler m_handler;
    // Not owned: it has to outlive the server, as each new connection reads it. Null means plain
    // HTTP.
    const TestCertificate *m_tls;
};

} // namespace tessaline::test
