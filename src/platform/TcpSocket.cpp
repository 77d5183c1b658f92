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

TcpSocket::TcpSocket()
    : m_wake(makeWakeDescriptor())
{
}

TcpSocket::TcpSocket(int fd, quint32 peerAddress, quint16 peerPort)
    : m_fd(fd), m_wake(makeWakeDescriptor()), m_peerAddress(peerAddress), m_peerPort(peerPort)
{
    m_closed = fd < 0;
    if (fd >= 0)
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

TcpSocket::~TcpSocket()
{
    close();
    if (m_fd >= 0)
        ::close(m_fd);
    if (m_wake >= 0)
        ::close(m_wake);
}

int TcpSocket::connect(quint32 address, quint16 port, std::chrono::milliseconds timeout)
{
    if (m_fd >= 0)
        return EISCONN;
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_TCP);
    if (m_fd < 0)
        return errno;
    m_closed = false;
    const int one = 1;
    ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = address;
    sa.sin_port = htons(port);
    int rc = ::connect(m_fd, reinterpret_cast<const sockaddr *>(&sa), sizeof sa);
    if (rc < 0 && errno != EINPROGRESS) {
        const int error = errno;
        close();
        return error;
    }
    if (rc < 0) {
        if (!waitForDescriptor(m_fd, POLLOUT, m_wake, timeout)) {
            close();
            return ETIMEDOUT;
        }
        int error = 0;
        socklen_t len = sizeof error;
        ::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &error, &len);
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
    if (m_closed || m_fd < 0)
        return -1;
    ssize_t n;
    do {
        n = ::send(m_fd, data, size, MSG_DONTWAIT | MSG_NOSIGNAL);
    } while (n < 0 && errno == EINTR);
    if (n < 0)
        return (errno == EAGAIN || errno == EWOULDBLOCK) ? 0 : -1;
    return n;
}

qint64 TcpSocket::receive(void *buffer, std::size_t capacity, std::chrono::milliseconds timeout)
{
    if (m_closed || m_fd < 0)
        return -1;
    if (!waitForDescriptor(m_fd, POLLIN, m_wake, timeout) || m_closed)
        return -1;
    ssize_t n;
    do {
        n = ::recv(m_fd, buffer, capacity, MSG_DONTWAIT);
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
    if (m_closed.exchange(true))
        return;
    if (m_fd >= 0)
        ::shutdown(m_fd, SHUT_RDWR);
    signalWakeDescriptor(m_wake);
}

bool TcpSocket::isOpen() const
{
    return !m_closed;
}

StreamSocketFactory realStreamSocketFactory()
{
    return [] { return std::unique_ptr<StreamSocket>(std::make_unique<TcpSocket>()); };
}

} // namespace tessaline
