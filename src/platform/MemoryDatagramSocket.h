#pragma once

#include "platform/CopyUnderLock.h"
#include "platform/DatagramSocket.h"

#include <QByteArray>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace tessaline {

// A datagram socket without a network, for tests: what the owner sends is
// recorded, and what the test injects is what receive() returns, in order.
// The test keeps a shared_ptr to the socket's state (MemoryDatagramSocket::Wire)
// so it can inject and inspect after the transport has taken the socket.
// Threads: any thread; every member of Wire is guarded by its mutex.
class MemoryDatagramSocket final : public DatagramSocket
{
public:
    struct Datagram
    {
        QByteArray data;
        quint32 address = 0;
        quint16 port = 0;
    };

    class Wire
    {
    public:
        // A datagram arriving from address:port.
        void inject(const QByteArray &data, quint32 fromAddress, quint16 fromPort);
        // Everything sent so far, oldest first; takeSent() also forgets it.
        std::vector<Datagram> sent() const { return copyUnderLock(m_mutex, m_sent); }
        std::vector<Datagram> takeSent();
        // Waits until at least count datagrams were sent or the timeout passed.
        bool waitForSent(std::size_t count, std::chrono::milliseconds timeout) const;

        bool isOpen() const { return copyUnderLock(m_mutex, m_open); }
        bool isBound() const { return copyUnderLock(m_mutex, m_bound); }
        quint32 boundAddress() const { return copyUnderLock(m_mutex, m_boundAddress); }
        quint16 boundPort() const { return copyUnderLock(m_mutex, m_boundPort); }
        bool broadcast() const { return copyUnderLock(m_mutex, m_broadcast); }
        quint32 multicastInterface() const { return copyUnderLock(m_mutex, m_multicastInterface); }
        std::vector<quint32> joinedGroups() const { return copyUnderLock(m_mutex, m_groups); }
        // The errno the next calls of sendTo answer (0: succeed).
        void setSendError(int error);

    private:
        friend class MemoryDatagramSocket;
        mutable std::mutex m_mutex;
        mutable std::condition_variable m_changed;
        std::deque<Datagram> m_inbox;
        std::vector<Datagram> m_sent;
        bool m_open = false;
        bool m_bound = false;
        bool m_broadcast = false;
        quint32 m_boundAddress = 0;
        quint16 m_boundPort = 0;
        quint32 m_multicastInterface = 0;
        std::vector<quint32> m_groups;
        int m_sendError = 0;
    };

    explicit MemoryDatagramSocket(std::shared_ptr<Wire> wire = std::make_shared<Wire>());
    ~MemoryDatagramSocket() override;

    const std::shared_ptr<Wire> &wire() const { return m_wire; }

    // A factory whose sockets all share one wire, so a test sees every socket
    // a transport opens through it (one at a time: closing any closes the wire).
    // A transport holding two sockets at once gets a lambda handing out two wires.
    static DatagramSocketFactory factory(const std::shared_ptr<Wire> &wire);

    int open() override;
    int setBroadcast(bool on) override;
    int setReuseAddressAndPort() override;
    int bind(quint32 address, quint16 port) override;
    int setMulticastInterface(quint32 address) override;
    int joinMulticastGroup(quint32 group, quint32 interfaceAddress) override;
    int sendTo(const void *data, std::size_t size, quint32 address, quint16 port) override;
    qint64 receive(void *buffer, std::size_t capacity, std::chrono::milliseconds timeout,
                   quint32 *fromAddress = nullptr, quint16 *fromPort = nullptr) override;
    void close() override;
    bool isOpen() const override;
    quint16 localPort() const override;

private:
    std::shared_ptr<Wire> m_wire;
};

} // namespace tessaline
