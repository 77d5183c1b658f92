#pragma once

#include <QtGlobal>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>

namespace tessaline {

// What a transport needs of a UDP socket, so that a test can hand it an
// in-memory one (MemoryDatagramSocket) and drive it without the network.
// Addresses are IPv4 in network byte order, ports in host order. Each call
// that can fail returns 0 or the errno of the failure.
// Threads: an implementation is used by one owner, which serialises calls;
// sendTo from several threads under the owner's lock is fine.
class DatagramSocket
{
public:
    virtual ~DatagramSocket() = default;

    virtual int open() = 0;
    virtual int setBroadcast(bool on) = 0;
    virtual int setReuseAddressAndPort() = 0;
    virtual int bind(quint32 address, quint16 port) = 0;
    virtual int setMulticastInterface(quint32 address) = 0;
    virtual int joinMulticastGroup(quint32 group, quint32 interfaceAddress) = 0;
    // Never blocks: a full send buffer is reported as EAGAIN.
    virtual int sendTo(const void *data, std::size_t size, quint32 address, quint16 port) = 0;
    // The datagram's size, or -1 when none came within the timeout (or on error).
    virtual qint64 receive(void *buffer, std::size_t capacity, std::chrono::milliseconds timeout,
                           quint32 *fromAddress = nullptr, quint16 *fromPort = nullptr) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    virtual quint16 localPort() const = 0;
};

// Makes the sockets a transport opens; the default makes a real UdpSocket.
using DatagramSocketFactory = std::function<std::unique_ptr<DatagramSocket>()>;

DatagramSocketFactory realDatagramSocketFactory();

} // namespace tessaline
