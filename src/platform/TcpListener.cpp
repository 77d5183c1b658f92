/*
 * Listens on a non-blocking TCP socket and turns each accepted connection into a TcpSocket.
 * listen() gives the descriptor to m_socket only once bind and listen have succeeded; from then on
 * accept() waits through it, and close() from another thread ends that wait.
 */
#include "platform/TcpListener.h"

#include "platform/SocketWait.h"
#include "platform/TcpSocket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tessaline {

TcpListener::TcpListener() = default;

int TcpListener::listen(quint32 address, quint16 port, int backlog)
{
    // The descriptor stays after close(), so one object can listen successfully only once.
    if (m_socket.fd() >= 0)
        return EISCONN;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_TCP);
    if (fd < 0)
        return errno;
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    const sockaddr_in sa = socketAddress(address, port);
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&sa), sizeof sa) < 0 || ::listen(fd, backlog) < 0) {
        // Saved first, since ::close() may change errno.
        const int error = errno;
        ::close(fd);
        return error;
    }
    m_socket.adopt(fd);
    return 0;
}

std::unique_ptr<StreamSocket> TcpListener::accept(std::chrono::milliseconds timeout)
{
    // Checked again after the wait: shutting the socket down can itself make it ready, before the
    // wake arrives.
    if (m_socket.isClosed() || !m_socket.wait(POLLIN, timeout) || m_socket.isClosed())
        return nullptr;
    sockaddr_in from{};
    socklen_t len = sizeof from;
    int fd;
    do {
        fd = ::accept4(m_socket.fd(), reinterpret_cast<sockaddr *>(&from), &len, SOCK_CLOEXEC | SOCK_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    // Also when the connection went away between the wait and accept4(), which does not block.
    if (fd < 0)
        return nullptr;
    return std::make_unique<TcpSocket>(fd, from.sin_addr.s_addr, ntohs(from.sin_port));
}

void TcpListener::close()
{
    m_socket.shutDown();
}

bool TcpListener::isListening() const
{
    return !m_socket.isClosed();
}

quint16 TcpListener::localPort() const
{
    return descriptorLocalPort(m_socket.fd());
}

StreamListenerFactory realStreamListenerFactory()
{
    return [] { return std::unique_ptr<StreamListener>(std::make_unique<TcpListener>()); };
}

} // namespace tessaline
