/*
 * Wraps one UDP descriptor, with -1 for none, and reports failures as errno values, except that
 * receive() returns -1. open() comes first; the sharing options must be set before bind() to
 * affect it, while broadcast, multicast interface and group membership act on the open descriptor.
 * The port-sharing switch is read at each setReuseAddressAndPort() call, so changing it leaves
 * sockets already set up as they were.
 */
#include "platform/UdpSocket.h"

#include "platform/SocketWait.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <utility>

namespace tessaline {

namespace {

// Call it directly on the system call's result, before anything else can change errno.
int result(int rc)
{
    return rc < 0 ? errno : 0;
}

} // namespace

UdpSocket::~UdpSocket()
{
    close();
}

// The source is left with -1, so that just one of the two closes the descriptor.
UdpSocket::UdpSocket(UdpSocket &&other) noexcept
    : m_fd(std::exchange(other.m_fd, -1))
{
}

UdpSocket &UdpSocket::operator=(UdpSocket &&other) noexcept
{
    // Without this test a self-move would close the socket it is meant to keep.
    if (this != &other) {
        close();
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

int UdpSocket::open()
{
    // Reopening drops the old socket along with its binding, options and group memberships.
    close();
    m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    return m_fd < 0 ? errno : 0;
}

int UdpSocket::setBroadcast(bool on)
{
    const int v = on ? 1 : 0;
    return result(::setsockopt(m_fd, SOL_SOCKET, SO_BROADCAST, &v, sizeof v));
}

namespace {
std::atomic<bool> g_portsShared{true};
} // namespace

void UdpSocket::setPortsShared(bool shared)
{
    g_portsShared.store(shared);
}

int UdpSocket::setReuseAddressAndPort()
{
    if (!g_portsShared.load())
        return 0;
    const int v = 1;
    if (::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &v, sizeof v) < 0)
        return errno;
    return result(::setsockopt(m_fd, SOL_SOCKET, SO_REUSEPORT, &v, sizeof v));
}

int UdpSocket::bind(quint32 address, quint16 port)
{
    const sockaddr_in sa = socketAddress(address, port);
    return result(::bind(m_fd, reinterpret_cast<const sockaddr *>(&sa), sizeof sa));
}

int UdpSocket::setMulticastInterface(quint32 address)
{
    in_addr iface{};
    iface.s_addr = address;
    return result(::setsockopt(m_fd, IPPROTO_IP, IP_MULTICAST_IF, &iface, sizeof iface));
}

int UdpSocket::joinMulticastGroup(quint32 group, quint32 interfaceAddress)
{
    ip_mreq mreq{};
    mreq.imr_multiaddr.s_addr = group;
    mreq.imr_interface.s_addr = interfaceAddress;
    return result(::setsockopt(m_fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &mreq, sizeof mreq));
}

int UdpSocket::sendTo(const void *data, std::size_t size, quint32 address, quint16 port)
{
    if (m_fd < 0)
        return EBADF;
    const sockaddr_in sa = socketAddress(address, port);
    // With MSG_DONTWAIT a full send buffer gives EAGAIN instead of blocking the sender.
    const ssize_t n = ::sendto(m_fd, data, size, MSG_DONTWAIT | MSG_NOSIGNAL,
                               reinterpret_cast<const sockaddr *>(&sa), sizeof sa);
    return n < 0 ? errno : 0;
}

qint64 UdpSocket::receive(void *buffer, std::size_t capacity, std::chrono::milliseconds timeout,
                          quint32 *fromAddress, quint16 *fromPort)
{
    if (m_fd < 0)
        return -1;
    pollfd pfd{m_fd, POLLIN, 0};
    int ready;
    do {
        ready = ::poll(&pfd, 1, int(timeout.count()));
    } while (ready < 0 && errno == EINTR);
    if (ready <= 0)
        return -1;
    sockaddr_in from{};
    socklen_t len = sizeof from;
    // A datagram longer than capacity is cut and its rest lost; 0 is an empty datagram, not an end
    // of stream.
    const ssize_t n = ::recvfrom(m_fd, buffer, capacity, MSG_DONTWAIT, reinterpret_cast<sockaddr *>(&from), &len);
    if (n < 0)
        return -1;
    if (fromAddress)
        *fromAddress = from.sin_addr.s_addr;
    if (fromPort)
        *fromPort = ntohs(from.sin_port);
    return n;
}

void UdpSocket::close()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

quint16 UdpSocket::localPort() const
{
    return descriptorLocalPort(m_fd);
}

bool UdpSocket::parseIPv4(const QString &text, quint32 *address)
{
    in_addr addr{};
    // inet_pton() wants all four decimal parts, so "10.0.1" fails, and *address is then left
    // untouched.
    if (::inet_pton(AF_INET, text.toLatin1().constData(), &addr) != 1)
        return false;
    *address = addr.s_addr;
    return true;
}

QString UdpSocket::ipv4String(quint32 address)
{
    char text[INET_ADDRSTRLEN] = {};
    in_addr addr{};
    addr.s_addr = address;
    ::inet_ntop(AF_INET, &addr, text, sizeof text);
    return QString::fromLatin1(text);
}

quint32 UdpSocket::ipv4(quint8 a, quint8 b, quint8 c, quint8 d)
{
    // The casts keep a first part of 128 or more out of a signed int's sign bit. For 127, 0, 0, 1
    // the value is 0x7f000001, which htonl() makes 0x0100007f on a little-endian machine.
    return htonl((quint32(a) << 24) | (quint32(b) << 16) | (quint32(c) << 8) | d);
}

DatagramSocketFactory realDatagramSocketFactory()
{
    return [] { return std::unique_ptr<DatagramSocket>(std::make_unique<UdpSocket>()); };
}

} // namespace tessaline
