#pragma once

#include "platform/DatagramSocket.h"
#include "platform/StreamSocket.h"
#include "remote/QZOSCTCPRoom.h"

#include <QString>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// The console's OSC input: one UDP socket and one TCP listener on the same
// address and port. The listen thread decodes every datagram and accepts TCP
// connections (each served by a QZOSCTCPInterface on its own thread); every
// message goes to the delegate on the thread that received it.
//
// Start and stop: startListening() opens both sockets on the caller's thread
// (so a bad address or a taken port is known at once) and starts the thread;
// stopListening() stops every connection and the listen thread and joins them
// all, returning within one read wait. resetConnectionWithAddressPort() is a
// stop and a start on the new address. None of these may be called from a
// receiving thread (a delegate callback).
//
// Threads: m_lock guards m_connections, m_ipAddress, m_ipPort and m_boundPort;
// it is never held while a message is delivered or a thread is joined, so a
// delegate that waits on the main thread cannot deadlock a stop. The sockets
// belong to the listen thread while it runs; start and stop hand them over
// before it starts and after it is joined. The run flag is atomic.
namespace tessaline {

class QZOSCInterfaceDelegate;
class QZOSCTCPInterface;
class QZPlaybackClock;
class QZBonjourPublisher;

// The sockets and clock an endpoint uses: real ones by default, in-memory ones
// and a test clock in tests.
struct QZOSCInterfaceTransport
{
    DatagramSocketFactory datagram = realDatagramSocketFactory();
    StreamListenerFactory listener = realStreamListenerFactory();
    std::shared_ptr<const QZPlaybackClock> clock; // the steady clock when empty
    bool publish = true; // Bonjour, when a service name is given
};

class QZOSCInterface
{
public:
    // Open TCP connections at most, of all peers and of one address. When a
    // new one would pass either, QZOSCTCPRoom chooses a connection to close
    // or closes the new one: peers that send nothing cannot lock others out,
    // and no stranger pushes out a client that has sent OSC.
    static constexpr int kMaxTCPConnections = 32;
    static constexpr int kMaxTCPConnectionsPerAddress = 4;
    static constexpr double kTCPIdleSeconds = 300;

    using Transport = QZOSCInterfaceTransport;

    QZOSCInterface(const QString &address, quint16 port, const QString &serviceName,
                   QZOSCInterfaceDelegate *delegate, Transport transport = {});
    ~QZOSCInterface();
    QZOSCInterface(const QZOSCInterface &) = delete;
    QZOSCInterface &operator=(const QZOSCInterface &) = delete;

    // The shared endpoint: made and started by the first init, nullptr while off.
    static std::shared_ptr<QZOSCInterface> initSharedInterfaceWithAddressPortServiceNameDelegate(
        const QString &address, quint16 port, const QString &serviceName, QZOSCInterfaceDelegate *delegate,
        Transport transport = {});
    static std::shared_ptr<QZOSCInterface> sharedOSCInterface();
    static void closeSharedOSCInterface();
    static void resetAddressPort(const QString &address, quint16 port);

    bool startListening();
    void stopListening();
    void resetConnectionWithAddressPort(const QString &address, quint16 port);

    bool isListening() const { return m_listening.load(); }
    QString ipAddress() const;
    quint16 ipPort() const;
    // The UDP port actually bound (the system's choice when ipPort is 0).
    quint16 boundPort() const;
    int tcpConnectionCount() const;
    bool print_diagnostics() const { return m_print_diagnostics.load(); }
    void setPrint_diagnostics(bool on) { m_print_diagnostics = on; }
    QString netServiceName() const { return m_netServiceName; }

private:
    bool createListenSocket(const QString &address, quint16 port);
    void closeListenSocket();
    void listen();
    void addTCPConnection(std::unique_ptr<StreamSocket> socket);
    void reapFinishedConnections();
    void stopTCPConnections();
    void report(const QString &text, int level) const;

    QZOSCInterfaceDelegate *m_delegate; // not owned
    Transport m_transport;
    const QString m_netServiceName;
    std::unique_ptr<DatagramSocket> m_udp;
    std::unique_ptr<StreamListener> m_tcp;
    std::unique_ptr<QZBonjourPublisher> m_netService;
    std::thread m_listenthread;
    std::atomic<bool> m_listening{false};
    std::atomic<bool> m_print_diagnostics{true};
    QZOSCTCPRoom m_room{kMaxTCPConnections, kMaxTCPConnectionsPerAddress}; // listen thread only

    mutable std::mutex m_lock;
    std::vector<std::unique_ptr<QZOSCTCPInterface>> m_connections;
    QString m_ipAddress;
    quint16 m_ipPort;
    quint16 m_boundPort = 0;
};

} // namespace tessaline
