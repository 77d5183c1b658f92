/*
 * Opens a non-blocking IPv4 socket and hands each client it accepts to the owner's callback. A
 * socket notifier wakes acceptPending(), which empties the kernel's queue until nothing is left or
 * the owner switches accepting off. The notifier is enabled only while accepting is wanted and no
 * rest after a failure is running. setAccepting() may be called before listen(), which then
 * applies the stored wish.
 */
#include "remote/QZHTTPListener.h"

#include "platform/SocketWait.h"

#include <QSocketNotifier>
#include <QTimer>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tessaline {

QZHTTPListener::QZHTTPListener(Accepted accepted)
    : m_accepted(std::move(accepted))
{
}

QZHTTPListener::~QZHTTPListener()
{
    // The notifier goes before the descriptor is closed, so it does not watch a number that the
    // system may hand out again.
    m_notifier.reset();
    if (m_fd >= 0)
        ::close(m_fd);
}

bool QZHTTPListener::listen(const QHostAddress &address, quint16 port, int backlog, QString &error)
{
    if (m_fd >= 0) {
        error = QStringLiteral("already listening");
        return false;
    }
    bool ipv4 = false;
    quint32 host = address.toIPv4Address(&ipv4);
    if (address == QHostAddress(QHostAddress::Any)) {
        host = 0;
        ipv4 = true;
    }
    if (!ipv4) {
        error = QStringLiteral("%1 is not an IPv4 address").arg(address.toString());
        return false;
    }
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_TCP);
    if (fd < 0) {
        error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    const sockaddr_in sa = socketAddress(htonl(host), port);
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&sa), sizeof sa) < 0 || ::listen(fd, backlog) < 0) {
        // The reason is read before close(), which may overwrite errno.
        error = QString::fromLocal8Bit(std::strerror(errno));
        ::close(fd);
        return false;
    }
    m_fd = fd;
    m_notifier = std::make_unique<QSocketNotifier>(qintptr(fd), QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(), [this] { acceptPending(); });
    m_notifier->setEnabled(m_accepting);
    return true;
}

quint16 QZHTTPListener::port() const
{
    return descriptorLocalPort(m_fd);
}

void QZHTTPListener::setAccepting(bool accepting)
{
    m_accepting = accepting;
    // During a rest only the wish is stored; the timer applies it afterwards.
    if (m_notifier)
        m_notifier->setEnabled(m_accepting && !m_resting);
}

void QZHTTPListener::acceptPending()
{
    // The owner may stop accepting, or end listening, from within a report.
    while (m_accepting && m_fd >= 0) {
        sockaddr_in from{};
        socklen_t length = sizeof from;
        // On Linux an accepted socket does not inherit these flags from the listening one, so they
        // are asked for again.
        const int fd = ::accept4(m_fd, reinterpret_cast<sockaddr *>(&from), &length, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            // An interrupted call or a client that gave up while queued says nothing about the
            // next one in the queue.
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK)
                restAfterFailure();
            return;
        }
        m_accepted(fd, QHostAddress(ntohl(from.sin_addr.s_addr)));
    }
}

void QZHTTPListener::restAfterFailure()
{
    // Out of descriptors or memory: the client stays queued and the notifier
    // would report it again at once, so the listener rests before retrying.
    m_resting = true;
    m_notifier->setEnabled(false);
    // With the notifier as its context, the timer is dropped when the notifier is destroyed, so
    // the lambda cannot run on a listener that is gone.
    QTimer::singleShot(kRestAfterFailure, m_notifier.get(), [this] {
        m_resting = false;
        setAccepting(m_accepting);
    });
}

} // namespace tessaline
