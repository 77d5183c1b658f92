#pragma once

#include <QString>
#include <QtGlobal>

#include <chrono>
#include <cstddef>

// An IPv4 UDP socket owned by one object: closed when it goes out of scope.
// Addresses are in network byte order, ports in host order. Not shared between
// threads by itself: its owner serialises use (sends from several threads
// under the owner's lock are fine, the kernel keeps datagrams whole).
namespace tessaline {

class UdpSocket
{
public:
    UdpSocket() = default;
    ~UdpSocket();
    UdpSocket(UdpSocket &&other) noexcept;
    UdpSocket &operator=(UdpSocket &&other) noexcept;
    UdpSocket(const UdpSocket &) = delete;
    UdpSocket &operator=(const UdpSocket &) = delete;

    // Each returns 0 or the errno of the failure.
    int open();
    int setBroadcast(bool on);
    int setReuseAddressAndPort();
    int bind(quint32 address, quint16 port);
    int setMulticastInterface(quint32 address);
    int joinMulticastGroup(quint32 group, quint32 interfaceAddress);
    // Never blocks: a full send buffer is reported as EAGAIN.
    int sendTo(const void *data, std::size_t size, quint32 address, quint16 port);

    // The datagram's size, or -1 when none came within the timeout (or on error).
    qint64 receive(void *buffer, std::size_t capacity, std::chrono::milliseconds timeout,
                   quint32 *fromAddress = nullptr, quint16 *fromPort = nullptr);

    void close();
    bool isOpen() const { return m_fd >= 0; }
    int descriptor() const { return m_fd; }
    quint16 localPort() const;

    // "a.b.c.d" to network order; false for anything else.
    static bool parseIPv4(const QString &text, quint32 *address);
    static QString ipv4String(quint32 address);
    static quint32 ipv4(quint8 a, quint8 b, quint8 c, quint8 d);

private:
    int m_fd = -1;
};

} // namespace tessaline
