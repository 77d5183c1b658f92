#pragma once

#include "platform/StreamSocket.h"
#include "platform/WakeableDescriptor.h"

namespace tessaline {

// A TCP connection owned by one object. The descriptor is released only by
// the destructor; close() shuts the connection down and wakes a receive()
// waiting on another thread (see WakeableDescriptor).
// Threads: one owner thread for connect/send/receive; close() from any thread.
class TcpSocket final : public StreamSocket
{
public:
    TcpSocket();
    // Takes a connected descriptor (from a listener).
    TcpSocket(int fd, quint32 peerAddress, quint16 peerPort);
    ~TcpSocket() override = default;
    TcpSocket(const TcpSocket &) = delete;
    TcpSocket &operator=(const TcpSocket &) = delete;

    int connect(quint32 address, quint16 port, std::chrono::milliseconds timeout) override;
    qint64 send(const void *data, std::size_t size) override;
    qint64 receive(void *buffer, std::size_t capacity, std::chrono::milliseconds timeout) override;
    void close() override;
    void abort() override;
    bool isOpen() const override;
    quint32 peerAddress() const override { return m_peerAddress; }
    quint16 peerPort() const override { return m_peerPort; }

private:
    WakeableDescriptor m_socket;
    quint32 m_peerAddress = 0;
    quint16 m_peerPort = 0;
};

} // namespace tessaline
