/*
 * Stands in for a UDP socket with two in-memory lists: sendTo appends to one, and receive takes
 * from the front of the other, which inject fills. All state sits in the shared wire, so a test
 * can still read it after the socket is destroyed. One condition variable serves both directions,
 * waking receivers as well as tests waiting for sends. As with a real descriptor, open must come
 * first; until then the setters, bind and sendTo answer EBADF.
 */
#include "platform/MemoryDatagramSocket.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tessaline {

// A port for a socket bound to port 0, as the kernel would choose one.
constexpr quint16 kMemoryEphemeralPort = 49152;

void MemoryDatagramSocket::Wire::inject(const QByteArray &data, quint32 fromAddress, quint16 fromPort)
{
    {
        std::lock_guard lock(m_mutex);
        m_inbox.push_back({data, fromAddress, fromPort});
    }
    // All waiters are woken because receive and waitForSent wait on the same condition for
    // different things; waking just one could pick the wrong one.
    m_changed.notify_all();
}

std::vector<MemoryDatagramSocket::Datagram> MemoryDatagramSocket::Wire::takeSent()
{
    std::lock_guard lock(m_mutex);
    return std::exchange(m_sent, {});
}

bool MemoryDatagramSocket::Wire::waitForSent(std::size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(m_mutex);
    // Counts what is in the list now, so datagrams already removed by takeSent do not count
    // towards it.
    return m_changed.wait_for(lock, timeout, [&] { return m_sent.size() >= count; });
}

void MemoryDatagramSocket::Wire::setSendError(int error)
{
    storeUnderLock(m_mutex, m_sendError, error);
}

MemoryDatagramSocket::MemoryDatagramSocket(std::shared_ptr<Wire> wire)
    : m_wire(std::move(wire))
{
}

MemoryDatagramSocket::~MemoryDatagramSocket()
{
    close();
}

DatagramSocketFactory MemoryDatagramSocket::factory(const std::shared_ptr<Wire> &wire)
{
    // The lambda holds a reference, so the wire lives at least as long as the factory.
    return [wire] { return std::unique_ptr<DatagramSocket>(std::make_unique<MemoryDatagramSocket>(wire)); };
}

int MemoryDatagramSocket::open()
{
    std::lock_guard lock(m_wire->m_mutex);
    m_wire->m_open = true;
    return 0;
}

int MemoryDatagramSocket::setBroadcast(bool on)
{
    std::lock_guard lock(m_wire->m_mutex);
    if (!m_wire->m_open)
        return EBADF;
    m_wire->m_broadcast = on;
    return 0;
}

int MemoryDatagramSocket::setReuseAddressAndPort()
{
    std::lock_guard lock(m_wire->m_mutex);
    return m_wire->m_open ? 0 : EBADF;
}

int MemoryDatagramSocket::bind(quint32 address, quint16 port)
{
    std::lock_guard lock(m_wire->m_mutex);
    if (!m_wire->m_open)
        return EBADF;
    // A second bind is refused until close() clears the flag.
    if (m_wire->m_bound)
        return EINVAL;
    m_wire->m_bound = true;
    m_wire->m_boundAddress = address;
    // Port 0 is recorded as 49152, so localPort() reports a usable number after such a bind.
    m_wire->m_boundPort = port ? port : kMemoryEphemeralPort;
    return 0;
}

int MemoryDatagramSocket::setMulticastInterface(quint32 address)
{
    std::lock_guard lock(m_wire->m_mutex);
    if (!m_wire->m_open)
        return EBADF;
    m_wire->m_multicastInterface = address;
    return 0;
}

int MemoryDatagramSocket::joinMulticastGroup(quint32 group, quint32 /*interfaceAddress*/)
{
    std::lock_guard lock(m_wire->m_mutex);
    if (!m_wire->m_open)
        return EBADF;
    m_wire->m_groups.push_back(group);
    return 0;
}

int MemoryDatagramSocket::sendTo(const void *data, std::size_t size, quint32 address, quint16 port)
{
    {
        std::lock_guard lock(m_wire->m_mutex);
        if (!m_wire->m_open)
            return EBADF;
        // A send that is told to fail returns before recording, so the sent list holds successful
        // sends only.
        if (m_wire->m_sendError)
            return m_wire->m_sendError;
        m_wire->m_sent.push_back({QByteArray(static_cast<const char *>(data), qsizetype(size)), address, port});
    }
    m_wire->m_changed.notify_all();
    return 0;
}

qint64 MemoryDatagramSocket::receive(void *buffer, std::size_t capacity, std::chrono::milliseconds timeout,
                                     quint32 *fromAddress, quint16 *fromPort)
{
    std::unique_lock lock(m_wire->m_mutex);
    // Closing also satisfies the wait, so close() from another thread releases a blocked receive
    // at once. A timeout and a closed socket both give -1.
    if (!m_wire->m_changed.wait_for(lock, timeout, [&] { return !m_wire->m_open || !m_wire->m_inbox.empty(); }))
        return -1;
    if (!m_wire->m_open)
        return -1;
    Datagram d = std::move(m_wire->m_inbox.front());
    m_wire->m_inbox.pop_front();
    // As recvfrom does, a datagram longer than the buffer is cut to fit.
    const std::size_t n = std::min(capacity, std::size_t(d.data.size()));
    // An empty datagram, or a capacity of 0, copies nothing and returns 0, which stays distinct
    // from -1. With a capacity of 4, a datagram of 10 bytes returns 4 and its other 6 bytes are
    // lost, as it has already left the inbox.
    if (n)
        std::memcpy(buffer, d.data.constData(), n);
    if (fromAddress)
        *fromAddress = d.address;
    if (fromPort)
        *fromPort = d.port;
    return qint64(n);
}

void MemoryDatagramSocket::close()
{
    {
        std::lock_guard lock(m_wire->m_mutex);
        // Makes a repeated close harmless, such as the destructor's after an explicit one.
        if (!m_wire->m_open)
            return;
        // The inbox and the sent list are kept, so a test can still inspect what was sent, and
        // datagrams not yet received are there after the next open.
        m_wire->m_open = false;
        m_wire->m_bound = false;
        m_wire->m_groups.clear();
    }
    m_wire->m_changed.notify_all();
}

bool MemoryDatagramSocket::isOpen() const
{
    return m_wire->isOpen();
}

quint16 MemoryDatagramSocket::localPort() const
{
    return m_wire->boundPort();
}

} // namespace tessaline
