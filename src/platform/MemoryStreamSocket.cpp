/*
 * Imitates TCP connections inside the process. Two sockets share a Pipe, whose buffers carry one
 * direction each and whose closed flag ends both; send() appends under the mutex and notifies, and
 * receive() or readAll() waits for that. For the listener, connectClient() makes such a pair,
 * queues the server end for accept() and hands back the client end. The Queue is shared between
 * the test and the listener, and takes connections only between listen() and close().
 */
#include "platform/MemoryStreamSocket.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tessaline {

// A port for a listener bound to port 0, as the kernel would choose one.
constexpr quint16 kMemoryListenerPort = 49153;

struct MemoryStreamSocket::Pipe
{
    std::mutex mutex;
    std::condition_variable changed;
    QByteArray toSide[2]; // bytes waiting to be read by side 0 and side 1
    bool closed = false;
};

std::pair<std::unique_ptr<MemoryStreamSocket>, std::unique_ptr<MemoryStreamSocket>>
MemoryStreamSocket::pair(quint32 peerAddress, quint16 peerPort)
{
    auto pipe = std::make_shared<Pipe>();
    return {std::make_unique<MemoryStreamSocket>(pipe, 0, peerAddress, peerPort),
            std::make_unique<MemoryStreamSocket>(pipe, 1, peerAddress, peerPort)};
}

MemoryStreamSocket::MemoryStreamSocket(std::shared_ptr<Pipe> pipe, int side, quint32 peerAddress, quint16 peerPort)
    : m_pipe(std::move(pipe)), m_side(side), m_peerAddress(peerAddress), m_peerPort(peerPort)
{
}

MemoryStreamSocket::~MemoryStreamSocket()
{
    close();
}

int MemoryStreamSocket::connect(quint32, quint16, std::chrono::milliseconds)
{
    return ECONNREFUSED;
}

qint64 MemoryStreamSocket::send(const void *data, std::size_t size)
{
    {
        std::lock_guard lock(m_pipe->mutex);
        if (m_pipe->closed)
            return -1;
        // The peer's buffer: side 0 writes to toSide[1], side 1 to toSide[0].
        m_pipe->toSide[1 - m_side].append(static_cast<const char *>(data), qsizetype(size));
    }
    m_pipe->changed.notify_all();
    return qint64(size);
}

qint64 MemoryStreamSocket::receive(void *buffer, std::size_t capacity, std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_pipe->mutex);
    QByteArray &in = m_pipe->toSide[m_side];
    // Notifications wake both ends, so the predicate rechecks this side's own buffer. False here
    // means the timeout passed with the stream still open and nothing to read.
    if (!m_pipe->changed.wait_for(lock, timeout, [&] { return m_pipe->closed || !in.isEmpty(); }))
        return -1;
    // Tested after the wait so that bytes sent before a close are still delivered before the end
    // is reported.
    if (in.isEmpty())
        return 0; // closed: the end of the stream
    const qsizetype n = std::min(qsizetype(capacity), in.size());
    std::memcpy(buffer, in.constData(), size_t(n));
    // With 10 bytes waiting and a capacity of 4, this call returns 4 and leaves 6 for the next.
    in.remove(0, n);
    return n;
}

QByteArray MemoryStreamSocket::readAll(qsizetype count, std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_pipe->mutex);
    QByteArray &in = m_pipe->toSide[m_side];
    // The wait's result is ignored: on timeout or close the caller gets what there is, perhaps
    // fewer than count bytes, and otherwise everything, even beyond count.
    m_pipe->changed.wait_for(lock, timeout, [&] { return m_pipe->closed || in.size() >= count; });
    return std::exchange(in, QByteArray());
}

void MemoryStreamSocket::close()
{
    {
        std::lock_guard lock(m_pipe->mutex);
        m_pipe->closed = true;
    }
    m_pipe->changed.notify_all();
}

bool MemoryStreamSocket::isOpen() const
{
    std::lock_guard lock(m_pipe->mutex);
    return !m_pipe->closed;
}

std::unique_ptr<MemoryStreamSocket> MemoryStreamListener::Queue::connectClient(quint32 fromAddress, quint16 fromPort)
{
    auto [server, client] = MemoryStreamSocket::pair(fromAddress, fromPort);
    {
        // Check and push share one lock, so a close() cannot fall between them and leave a
        // connection in a queue that no longer listens.
        std::lock_guard lock(m_mutex);
        if (!m_listening)
            return nullptr;
        m_pending.push_back(std::move(server));
    }
    m_changed.notify_all();
    // A structured binding is not moved from implicitly, and a unique_ptr cannot be copied.
    return std::move(client);
}

MemoryStreamListener::MemoryStreamListener(std::shared_ptr<Queue> queue)
    : m_queue(std::move(queue))
{
}

MemoryStreamListener::~MemoryStreamListener()
{
    close();
}

StreamListenerFactory MemoryStreamListener::factory(const std::shared_ptr<Queue> &queue)
{
    return [queue] { return std::unique_ptr<StreamListener>(std::make_unique<MemoryStreamListener>(queue)); };
}

int MemoryStreamListener::listen(quint32 address, quint16 port, int)
{
    std::lock_guard lock(m_queue->m_mutex);
    if (m_queue->m_listening)
        return EADDRINUSE;
    m_queue->m_listening = true;
    m_queue->m_address = address;
    m_queue->m_port = port ? port : kMemoryListenerPort;
    return 0;
}

std::unique_ptr<StreamSocket> MemoryStreamListener::accept(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_queue->m_mutex);
    if (!m_queue->m_changed.wait_for(lock, timeout,
                                     [&] { return !m_queue->m_listening || !m_queue->m_pending.empty(); }))
        return nullptr;
    if (!m_queue->m_listening)
        return nullptr;
    auto socket = std::move(m_queue->m_pending.front());
    m_queue->m_pending.pop_front();
    return socket;
}

void MemoryStreamListener::close()
{
    {
        std::lock_guard lock(m_queue->m_mutex);
        if (!m_queue->m_listening)
            return;
        m_queue->m_listening = false;
        // Destroying the queued server ends closes their pipes, so clients that were not accepted
        // see the stream end.
        m_queue->m_pending.clear();
    }
    m_queue->m_changed.notify_all();
}

bool MemoryStreamListener::isListening() const
{
    return m_queue->isListening();
}

quint16 MemoryStreamListener::localPort() const
{
    return m_queue->port();
}

} // namespace tessaline
