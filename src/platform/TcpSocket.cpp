/*
 * Runs a TCP connection on a non-blocking descriptor kept in m_socket, made by connect() or passed
 * in from a listener. Waiting happens in m_socket.wait(), which close() on another thread
 * interrupts; the socket calls themselves return at once. Their errors are folded into the counts,
 * 0 or -1 that send() and receive() return.
 */
#include "platform/TcpSocket.h"

#include "platform/SocketWait.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tessaline {

TcpSocket::TcpSocket() = default;

TcpSocket::TcpSocket(int fd, quint32 peerAddress, quint16 peerPort)
    : m_peerAddress(peerAddress), m_peerPort(peerPort)
{
    if (fd >= 0) {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        m_socket.adopt(fd);
    }
}

int TcpSocket::connect(quint32 address, quint16 port, std::chrono::milliseconds timeout)
{
    // True after a failed attempt too, as close() keeps the descriptor: once a socket was made,
    // the object cannot connect again.
    if (m_socket.fd() >= 0)
        return EISCONN;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_TCP);
    if (fd < 0)
        return errno;
    // Adopted before connecting, so that close() from another thread can end the wait below.
    m_socket.adopt(fd);
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    const sockaddr_in sa = socketAddress(address, port);
    int rc = ::connect(fd, reinterpret_cast<const sockaddr *>(&sa), sizeof sa);
    if (rc < 0 && errno != EINPROGRESS) {
        const int error = errno;
        close();
        return error;
    }
    if (rc < 0) {
        if (!m_socket.wait(POLLOUT, timeout)) {
            close();
            return ETIMEDOUT;
        }
        // Ready only means that the attempt is over; SO_ERROR holds its outcome, 0 for a
        // connection made.
        int error = 0;
        socklen_t len = sizeof error;
        ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len);
        if (error) {
            close();
            return error;
        }
    }
    m_peerAddress = address;
    m_peerPort = port;
    return 0;
}

qint64 TcpSocket::send(const void *data, std::size_t size)
{
    if (m_socket.isClosed())
        return -1;
    ssize_t n;
    do {
        // MSG_NOSIGNAL turns a write to a broken connection into EPIPE, and so -1, instead of a
        // SIGPIPE that would by default end the process.
        n = ::send(m_socket.fd(), data, size, MSG_DONTWAIT | MSG_NOSIGNAL);
    } while (n < 0 && errno == EINTR);
    if (n < 0)
        return (errno == EAGAIN || errno == EWOULDBLOCK) ? 0 : -1;
    return n;
}

qint64 TcpSocket::receive(void *buffer, std::size_t capacity, std::chrono::milliseconds timeout)
{
    // Shutting down makes the socket readable, so without the second check a local close could
    // read as the peer's 0.
    if (m_socket.isClosed() || !m_socket.wait(POLLIN, timeout) || m_socket.isClosed())
        return -1;
    ssize_t n;
    do {
        n = ::recv(m_socket.fd(), buffer, capacity, MSG_DONTWAIT);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return -1;
        // A reset connection reads as the end of the stream.
        return 0;
    }
    return n;
}

void TcpSocket::close()
{
    m_socket.shutDown();
}

void TcpSocket::abort()
{
    m_socket.reset();
}

bool TcpSocket::isOpen() const
{
    return !m_socket.isClosed();
}

StreamSocketFactory realStreamSocketFactory()
{
    return [] { return std::unique_ptr<StreamSocket>(std::make_unique<TcpSocket>()); };
}

} // namespace tessaline
