#pragma once

#include <QtGlobal>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>

namespace tessaline {

// What a transport needs of one connected byte stream (a TCP connection), so
// that a test can hand it an in-memory one (MemoryStreamSocket) instead.
// Addresses are IPv4 in network byte order, ports in host order.
// Threads: one owner serialises calls, except close(), which any thread may
// call to wake a receive() waiting on another.
class StreamSocket
{
public:
    virtual ~StreamSocket() = default;

    // 0 or the errno of the failure (ETIMEDOUT when the peer did not answer in time).
    virtual int connect(quint32 address, quint16 port, std::chrono::milliseconds timeout) = 0;
    // Bytes written (never blocks: may be fewer than size, 0 when the buffer is
    // full), or -1 when the connection is gone.
    virtual qint64 send(const void *data, std::size_t size) = 0;
    // Bytes read; 0 when the peer closed the stream; -1 when nothing came
    // within the timeout or the socket was closed.
    virtual qint64 receive(void *buffer, std::size_t capacity, std::chrono::milliseconds timeout) = 0;
    virtual void close() = 0;
    // Ends the connection with a reset, so the peer's next send fails rather
    // than vanish; like close() otherwise.
    virtual void abort() { close(); }
    virtual bool isOpen() const = 0;
    virtual quint32 peerAddress() const = 0;
    virtual quint16 peerPort() const = 0;
};

// Accepts connections on one address and port.
// Threads: as StreamSocket; close() wakes an accept() waiting on another thread.
class StreamListener
{
public:
    virtual ~StreamListener() = default;

    // 0 or the errno of the failure. Port 0 lets the system choose.
    virtual int listen(quint32 address, quint16 port, int backlog) = 0;
    // The next connection, or nullptr when none came within the timeout or
    // the listener was closed.
    virtual std::unique_ptr<StreamSocket> accept(std::chrono::milliseconds timeout) = 0;
    virtual void close() = 0;
    virtual bool isListening() const = 0;
    virtual quint16 localPort() const = 0;
};

using StreamSocketFactory = std::function<std::unique_ptr<StreamSocket>()>;
using StreamListenerFactory = std::function<std::unique_ptr<StreamListener>()>;

// Real TCP sockets and listeners.
StreamSocketFactory realStreamSocketFactory();
StreamListenerFactory realStreamListenerFactory();

} // namespace tessaline
