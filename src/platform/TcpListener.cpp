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

TcpListener::TcpListener()
    : m_wake(makeWakeDescriptor())
{
}

TcpListener::~TcpListener()
{
    close();
    if (m_fd >= 0)
        ::close(m_fd);
    if (m_wake >= 0)
        ::close(m_wake);
}

int TcpListener::listen(quint32 address, quint16 port, int backlog)
{
    if (m_fd >= 0)
        return EISCONN;
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_TCP);
    if (m_fd < 0)
        return errno;
    const int one = 1;
    ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = address;
    sa.sin_port = htons(port);
    if (::bind(m_fd, reinterpret_cast<const sockaddr *>(&sa), sizeof sa) < 0 || ::listen(m_fd, backlog) < 0) {
        const int error = errno;
        ::close(m_fd);
        m_fd = -1;
        return error;
    }
    m_closed = false;
    return 0;
}

std::unique_ptr<StreamSocket> TcpListener::accept(std::chrono::milliseconds timeout)
{
    if (m_closed || !waitForDescriptor(m_fd, POLLIN, m_wake, timeout) || m_closed)
        return nullptr;
    sockaddr_in from{};
    socklen_t len = sizeof from;
    int fd;
    do {
        fd = ::accept4(m_fd, reinterpret_cast<sockaddr *>(&from), &len, SOCK_CLOEXEC | SOCK_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return nullptr;
    return std::make_unique<TcpSocket>(fd, from.sin_addr.s_addr, ntohs(from.sin_port));
}

void TcpListener::close()
{
    if (m_closed.exchange(true))
        return;
    if (m_fd >= 0)
        ::shutdown(m_fd, SHUT_RDWR);
    signalWakeDescriptor(m_wake);
}

bool TcpListener::isListening() const
{
    return !m_closed;
}

quint16 TcpListener::localPort() const
{
    return descriptorLocalPort(m_fd);
}

StreamListenerFactory realStreamListenerFactory()
{
    return [] { return std::unique_ptr<StreamListener>(std::make_unique<TcpListener>()); };
}

} // namespace tessaline
