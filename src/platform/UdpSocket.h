#pragma once

#include "platform/DatagramSocket.h"

#include <QString>

// An IPv4 UDP socket owned by one object: closed when it goes out of scope.
// Addresses are in network byte order, ports in host order. Not shared between
// threads by itself: its owner serialises use (sends from several threads
// under the owner's lock are fine, the kernel keeps datagrams whole). Whether
// sockets may share their ports with other programs is one process-wide
// switch (an atomic, any thread).
namespace tessaline {

class UdpSocket final : public DatagramSocket
{
public:
    UdpSocket() = default;
    ~UdpSocket() override;
    UdpSocket(UdpSocket &&other) noexcept;
    UdpSocket &operator=(UdpSocket &&other) noexcept;
    UdpSocket(const UdpSocket &) = delete;
    UdpSocket &operator=(const UdpSocket &) = delete;

    int open() override;
    int setBroadcast(bool on) override;
    // Nothing while ports are not shared (setPortsShared): a bind to a port
    // another program holds then fails.
    int setReuseAddressAndPort() override;
    static void setPortsShared(bool shared);
    int bind(quint32 address, quint16 port) override;
    int setMulticastInterface(quint32 address) override;
    int joinMulticastGroup(quint32 group, quint32 interfaceAddress) override;
    int sendTo(const void *data, std::size_t size, quint32 address, quint16 port) override;

    qint64 receive(void *buffer, std::size_t capacity, std::chrono::milliseconds timeout,
                   quint32 *fromAddress = nullptr, quint16 *fromPort = nullptr) override;

    void close() override;
    bool isOpen() const override { return m_fd >= 0; }
    int descriptor() const { return m_fd; }
    quint16 localPort() const override;

    // "a.b.c.d" to network order; false for anything else.
    static bool parseIPv4(const QString &text, quint32 *address);
    static QString ipv4String(quint32 address);
    static quint32 ipv4(quint8 a, quint8 b, quint8 c, quint8 d);

private:
    int m_fd = -1;
};

} // namespace tessaline
