#include "remote/QZOSCInterface.h"

#include "platform/CTNumberText.h"
#include "platform/UdpSocket.h"
#include "playback/QZPlaybackClock.h"
#include "remote/QZBonjourPublisher.h"
#include "remote/QZOSCInterfaceDelegate.h"
#include "remote/QZOSCPacketDecoder.h"
#include "remote/QZOSCTCPInterface.h"
#include "remote/QZSharedInstance.h"

#include <array>
#include <chrono>
#include <cstring>

namespace tessaline {

namespace {

constexpr char kBonjourType[] = "_osc._udp";
constexpr std::chrono::milliseconds kReadWait{200};

QZSharedInstance<QZOSCInterface> g_shared;

} // namespace

QZOSCInterface::QZOSCInterface(const QString &address, quint16 port, const QString &serviceName,
                               QZOSCInterfaceDelegate *delegate, Transport transport)
    : m_delegate(delegate)
    , m_transport(std::move(transport))
    , m_netServiceName(serviceName)
    , m_ipAddress(address)
    , m_ipPort(port)
{
    if (!m_transport.clock)
        m_transport.clock = QZPlaybackClock::steadyClock();
}

QZOSCInterface::~QZOSCInterface()
{
    stopListening();
}

// --- Shared endpoint ---------------------------------------------------------

std::shared_ptr<QZOSCInterface> QZOSCInterface::initSharedInterfaceWithAddressPortServiceNameDelegate(
    const QString &address, quint16 port, const QString &serviceName, QZOSCInterfaceDelegate *delegate,
    Transport transport)
{
    return g_shared.initIfNone([&] {
        auto made = std::make_shared<QZOSCInterface>(address, port, serviceName, delegate, std::move(transport));
        made->startListening();
        return made;
    });
}

std::shared_ptr<QZOSCInterface> QZOSCInterface::sharedOSCInterface()
{
    return g_shared.get();
}

void QZOSCInterface::closeSharedOSCInterface()
{
    if (const auto closing = g_shared.take())
        closing->stopListening();
}

void QZOSCInterface::resetAddressPort(const QString &address, quint16 port)
{
    if (const auto shared = sharedOSCInterface())
        shared->resetConnectionWithAddressPort(address, port);
}

// --- Start and stop ------------------------------------------------------------

bool QZOSCInterface::startListening()
{
    if (m_listenthread.joinable())
        return true;
    QString address;
    quint16 port;
    {
        std::lock_guard lock(m_lock);
        address = m_ipAddress;
        port = m_ipPort;
    }
    if (!createListenSocket(address, port))
        return false;
    m_listening = true;
    m_listenthread = std::thread([this] { listen(); });
    return true;
}

void QZOSCInterface::stopListening()
{
    m_listening = false;
    if (m_listenthread.joinable())
        m_listenthread.join();
    stopTCPConnections();
    closeListenSocket();
}

void QZOSCInterface::resetConnectionWithAddressPort(const QString &address, quint16 port)
{
    const bool wasListening = m_listenthread.joinable();
    stopListening();
    {
        std::lock_guard lock(m_lock);
        m_ipAddress = address;
        m_ipPort = port;
    }
    if (wasListening)
        startListening();
}

// The TCP listener binds the same address as UDP (never every interface when
// one is asked for) and the port UDP got, so both share one number.
bool QZOSCInterface::createListenSocket(const QString &address, quint16 port)
{
    quint32 bindAddress = 0;
    if (!address.isEmpty() && !UdpSocket::parseIPv4(address, &bindAddress)) {
        report(QStringLiteral("socket bind error"), 3);
        return false;
    }
    // Asked for any port, UDP takes a free one; that number may be taken for
    // TCP (another program's connection), so a few more are tried before
    // OSC over TCP is left off.
    const int attempts = port == 0 ? 16 : 1;
    quint16 bound = 0;
    for (int attempt = 1; attempt <= attempts; ++attempt) {
        m_tcp.reset();
        // Held until the next socket is bound, so the next takes another number.
        const auto previous = std::move(m_udp);
        m_udp = m_transport.datagram();
        if (!m_udp || m_udp->open() != 0) {
            report(QStringLiteral("could not create OSC socket"), 3);
            m_udp.reset();
            return false;
        }
        m_udp->setReuseAddressAndPort();
        if (const int error = m_udp->bind(bindAddress, port)) {
            report(QStringLiteral("socket bind error: ") + QString::fromLocal8Bit(std::strerror(error)), 3);
            m_udp.reset();
            return false;
        }
        bound = m_udp->localPort();
        m_tcp = m_transport.listener();
        if (!m_tcp)
            break;
        if (m_tcp->listen(bindAddress, bound, 4) == 0)
            break;
        m_tcp.reset();
    }
    {
        std::lock_guard lock(m_lock);
        m_boundPort = bound;
    }
    report(stringWithFormat("OSC connected at %s port %i", address.isEmpty() ? "*" : address.toLatin1().constData(),
                            int(bound)),
           1);
    if (!m_tcp)
        report(QStringLiteral("OSC tcp listen error: OSC over tcp is off"), 2);

    if (m_transport.publish && !m_netServiceName.isEmpty()) {
        const QString domain = address == QLatin1String("127.0.0.1") ? QStringLiteral("local") : QString();
        m_netService = std::make_unique<QZBonjourPublisher>(m_netServiceName, QLatin1String(kBonjourType), domain, bound,
                                                            [this](const QString &text, int level) { report(text, level); });
        m_netService->publish();
    }
    return true;
}

void QZOSCInterface::closeListenSocket()
{
    m_netService.reset();
    if (m_tcp)
        m_tcp->close();
    m_tcp.reset();
    if (m_udp)
        m_udp->close();
    m_udp.reset();
}

// --- Listen thread ----------------------------------------------------------------

void QZOSCInterface::listen()
{
    // One byte more than is decoded: a datagram that fills it was longer, and
    // the decoder says so rather than misreading its cut end.
    std::array<std::uint8_t, QZOSCPacketDecoder::kBufferSize + 1> buffer;
    QZOSCPacketDecoder decoder(m_delegate);
    const std::chrono::milliseconds datagramWait = m_tcp ? kReadWait / 2 : kReadWait;
    auto listenerLooked = std::chrono::steady_clock::now();
    while (m_listening) {
        decoder.setPrint_diagnostics(m_print_diagnostics);
        quint32 from = 0;
        quint16 fromPort = 0;
        // A burst is drained without waiting: receive returns at once while data waits.
        const qint64 n = m_udp->receive(buffer.data(), buffer.size(), datagramWait, &from, &fromPort);
        if (n > 0) {
            decoder.setSenderAddress(from, fromPort);
            decoder.packetReceived(buffer.data(), std::size_t(n));
        }
        // The TCP listener is looked at when the wait for a datagram ends
        // empty, and while datagrams stream in once per such wait: a
        // connection waits no longer than on a quiet socket, and a surface's
        // fader costs no look at the listener per message.
        const auto now = std::chrono::steady_clock::now();
        if (m_tcp && (n <= 0 || now - listenerLooked >= datagramWait)) {
            listenerLooked = now;
            while (auto connection = m_tcp->accept(std::chrono::milliseconds(0)))
                addTCPConnection(std::move(connection));
        }
        reapFinishedConnections();
    }
}

void QZOSCInterface::addTCPConnection(std::unique_ptr<StreamSocket> socket)
{
    reapFinishedConnections();
    std::unique_ptr<QZOSCTCPInterface> closing;
    bool refused = false;
    const quint32 peer = socket->peerAddress();
    const double now = m_transport.clock->now();
    {
        std::lock_guard lock(m_lock);
        std::vector<QZOSCTCPRoom::Held> held;
        held.reserve(m_connections.size());
        for (const auto &c : m_connections)
            held.push_back({c->peerAddress(), c->acceptedAt(), c->lastActivity(), c->hasSpoken()});
        const int victim = m_room.admit(peer, held, now);
        refused = victim == QZOSCTCPRoom::kRefuse;
        if (refused) {
            socket->abort(); // the newcomer goes before it costs a thread, and its sends fail
        } else {
            if (victim >= 0) {
                closing = std::move(m_connections[std::size_t(victim)]);
                m_connections.erase(m_connections.begin() + victim);
            }
            auto connection = std::make_unique<QZOSCTCPInterface>(std::move(socket), m_delegate, m_transport.clock,
                                                                  kTCPIdleSeconds);
            connection->acceptAndStartListening();
            m_connections.push_back(std::move(connection));
        }
    }
    if (closing) {
        // Its client learns at its next send that it was cut off.
        closing->abortListening(); // joins, outside the lock
        report(QStringLiteral("OSC tcp: a connection from %1 that sent nothing was closed for one from %2")
                   .arg(UdpSocket::ipv4String(closing->peerAddress()), UdpSocket::ipv4String(peer)),
               2);
    }
    if (refused && m_room.shouldReportRefusal(peer, now)) {
        // Said once a minute per address, so a flood of peers cannot flood the log.
        report(QStringLiteral("OSC tcp: connection from %1 refused: %2 connections open, %3 at most from one address")
                   .arg(UdpSocket::ipv4String(peer))
                   .arg(kMaxTCPConnections)
                   .arg(kMaxTCPConnectionsPerAddress),
               1);
    }
}

void QZOSCInterface::reapFinishedConnections()
{
    std::vector<std::unique_ptr<QZOSCTCPInterface>> finished;
    {
        std::lock_guard lock(m_lock);
        for (auto it = m_connections.begin(); it != m_connections.end();) {
            if ((*it)->finished()) {
                finished.push_back(std::move(*it));
                it = m_connections.erase(it);
            } else {
                ++it;
            }
        }
    }
    finished.clear(); // joins, outside the lock
}

void QZOSCInterface::stopTCPConnections()
{
    std::vector<std::unique_ptr<QZOSCTCPInterface>> connections;
    {
        std::lock_guard lock(m_lock);
        connections.swap(m_connections);
    }
    for (auto &c : connections)
        c->stopListening();
}

void QZOSCInterface::report(const QString &text, int level) const
{
    if (m_delegate)
        m_delegate->oscInterfaceErrorLevel(text, level);
}

QString QZOSCInterface::ipAddress() const
{
    std::lock_guard lock(m_lock);
    return m_ipAddress;
}

quint16 QZOSCInterface::ipPort() const
{
    std::lock_guard lock(m_lock);
    return m_ipPort;
}

quint16 QZOSCInterface::boundPort() const
{
    std::lock_guard lock(m_lock);
    return m_boundPort;
}

int QZOSCInterface::tcpConnectionCount() const
{
    std::lock_guard lock(m_lock);
    return int(m_connections.size());
}

} // namespace tessaline
