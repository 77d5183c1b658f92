/*
 * Turns UDP datagrams into DMX input messages. startListening() finishes the socket, with its
 * options, bind and sACN groups, before publishing it and starting the thread. listen() then reads
 * one datagram at a time and hands it to the Art-Net or the sACN branch; DMX from both ends in
 * deliver(), which checks the universe and builds the message. stopListening() joins the thread
 * before it takes the socket away, an order that the loop's raw socket pointer depends on.
 */
#include "dmx/QZDMXEthernetReceiver.h"

#include "playback/QZDMXAddressUse.h"
#include "dmx/QZDMXEthernetInterface.h"
#include "dmx/QZDMXInputCenter.h"
#include "foundation/CTLog.h"
#include "foundation/CTUUID.h"
#include "platform/CTUserDefaults.h"
#include "platform/UdpSocket.h"

#include <algorithm>
#include <cstring>

namespace tessaline {

namespace {

constexpr std::chrono::milliseconds kReceiveTimeout{100}; // how soon a stop is noticed
constexpr char kUniverseCountKey[] = "dmxin_universecount";

bool isSACN(int protocol)
{
    return protocol == QZDMXEthernetConfig::kProtocolSACN;
}

} // namespace

QZDMXEthernetReceiver::QZDMXEthernetReceiver(ConfigSource config, Options options)
    : m_config(std::move(config)), m_options(std::move(options))
{
}

QZDMXEthernetReceiver::~QZDMXEthernetReceiver()
{
    // The thread captures this, and destroying a std::thread that is still joinable ends the
    // program, so it is joined here at the latest.
    stopListening();
}

int QZDMXEthernetReceiver::inputProtocol() const
{
    // controlOnly overrides the configured protocol, so the port, the broadcast option and the
    // dispatch in listen() all follow Art-Net even when input is set to sACN.
    return m_options.controlOnly ? QZDMXEthernetConfig::kProtocolArtNet2 : m_config()->inprotocol();
}

bool QZDMXEthernetReceiver::startListening()
{
    if (m_listenthread.joinable())
        return true;
    const auto config = m_config();
    const bool sacn = isSACN(inputProtocol());
    auto socket = (m_options.socketFactory ? m_options.socketFactory : realDatagramSocketFactory())();
    const auto fail = [this](const QString &what, int error) {
        const QString reason = QString::fromLocal8Bit(std::strerror(error));
        const QString failure = what + QLatin1Char('\n') + reason;
        // Text and reason together form the key: the same step failing with another error is
        // reported again, while an identical failure stays quiet but still returns false.
        if (failure == m_lastStartFailure)
            return false;
        m_lastStartFailure = failure;
        CTLog::reportStatusLevel(what, StatusLevelInformUserError);
        CTLog::reportStatusLevel(reason, StatusLevelError);
        CTLog::alertUserIfNeeded();
        return false;
    };
    // With DMX input off the socket only hears the nodes' replies: said as such.
    const bool control = m_options.controlOnly;
    if (int error = socket->open())
        return fail(control ? QStringLiteral("Replies from Art-Net nodes cannot be heard: no socket could be made.")
                            : QStringLiteral("Failed to create input socket."),
                    error);
    if (!sacn) {
        if (int error = socket->setBroadcast(true)) {
            CTLog::reportStatusLevel(QStringLiteral("Could not set socket to broadcast."), StatusLevelError);
            CTLog::reportStatusLevel(QString::fromLocal8Bit(std::strerror(error)), StatusLevelError);
        }
    }
    // Shared with other receivers on this computer holding the same port.
    socket->setReuseAddressAndPort();
    quint32 address = 0;
    if (!m_options.listenAddress.isNull() && !UdpSocket::parseIPv4(m_options.listenAddress, &address))
        address = 0;
    const quint16 port = m_options.listenPort >= 0 ? quint16(m_options.listenPort)
                                                   : (sacn ? QZDMXEthernetInterface::kSACNPort
                                                           : QZDMXEthernetInterface::kArtNetPort);
    if (int error = socket->bind(address, port))
        return fail(control ? QStringLiteral("Replies from Art-Net nodes cannot be heard: another program holds "
                                             "the Art-Net port.")
                            : QStringLiteral("Failed to bind input socket."),
                    error);

    m_groups.clear();
    if (sacn) {
        const qint64 n = m_options.universeCount >= 0
                             ? m_options.universeCount
                             : CTUserDefaults::standardUserDefaults().integerForKey(QString::fromLatin1(kUniverseCountKey));
        // first is one below the first universe joined, last is the last one. With sacnInUniverse
        // 3 and n 2 they are 2 and 4, so groups 3 and 4 are joined. A count of 0 joins none, and a
        // large count stops at DMXUniverseCount.
        const int first = std::max(config->sacnInUniverse() - 1, 0);
        const int last = int(std::min<qint64>(config->sacnInUniverse() + n - 1, DMXUniverseCount));
        for (int u = first + 1; u <= last; ++u) {
            const quint32 group = QZDMXEthernetInterface::sacnMulticastAddress(u);
            // A failed join costs only this universe: it stays out of m_groups, and the start goes
            // on with the rest.
            if (int error = socket->joinMulticastGroup(group, m_options.multicastInterface)) {
                CTLog::reportStatusLevel(QStringLiteral("Input socket settings error."), StatusLevelInformUserError);
                CTLog::reportStatusLevel(QStringLiteral("Could not join multicast group. %1").arg(UdpSocket::ipv4String(group)),
                                         StatusLevelInformUserError);
                CTLog::reportStatusLevel(QString::fromLocal8Bit(std::strerror(error)), StatusLevelError);
                continue;
            }
            m_groups.push_back(group);
        }
    }
    CTLog::reportStatusLevel(control ? QStringLiteral("Listening for replies from Art-Net nodes.")
                                     : QStringLiteral("Input socket OK"),
                             StatusLevelProgressOK);
    m_lastStartFailure.clear();
    {
        // Published only once fully set up, so sendTo() and localPort() on other threads see
        // either no socket or a bound one.
        const std::lock_guard guard(m_socketLock);
        m_socket = std::move(socket);
    }
    m_refusalLogged = false;
    // Set before the thread exists; listen() tests the flag first and would end at once if it were
    // still false.
    m_listening = true;
    m_listenthread = std::thread([this] { listen(); });
    return true;
}

void QZDMXEthernetReceiver::stopListening()
{
    // The loop sees the flag after its current receive, so the join can take up to about
    // kReceiveTimeout.
    m_listening = false;
    if (m_listenthread.joinable())
        m_listenthread.join();
    std::unique_ptr<DatagramSocket> closing;
    {
        const std::lock_guard guard(m_socketLock);
        // Moved out under the lock and destroyed after it, so a concurrent sendTo() gets either
        // the live socket or EBADF.
        closing = std::move(m_socket);
    }
    // Leaving the groups is implied by closing the socket.
}

quint16 QZDMXEthernetReceiver::localPort() const
{
    const std::lock_guard guard(m_socketLock);
    return m_socket ? m_socket->localPort() : 0;
}

int QZDMXEthernetReceiver::sendTo(Bytes datagram, quint32 address, quint16 port)
{
    const std::lock_guard guard(m_socketLock);
    if (!m_socket)
        return EBADF;
    return m_socket->sendTo(datagram.data(), datagram.size(), address, port);
}

std::vector<quint32> QZDMXEthernetReceiver::multicastGroups() const
{
    return m_groups;
}

void QZDMXEthernetReceiver::listen()
{
    pthread_setname_np(pthread_self(), "DMX Listen");
    DatagramSocket *socket = nullptr;
    {
        const std::lock_guard guard(m_socketLock);
        // A raw pointer taken once is enough because stopListening() joins this thread before it
        // moves the socket out. Receiving without m_socketLock keeps replies through sendTo() from
        // waiting out the receive timeout.
        socket = m_socket.get();
    }
    while (m_listening.load()) {
        quint32 address = 0;
        quint16 port = 0;
        const qint64 length = socket->receive(m_messagein.data(), m_messagein.size(), kReceiveTimeout, &address, &port);
        if (length <= 0)
            continue;
        const Bytes datagram(m_messagein.data(), std::size_t(length));
        if (isSACN(inputProtocol()))
            receivedDMXOverEthernetMessage(datagram, address, port);
        else
            receivedArtNetMessage(datagram, address, port, !m_options.controlOnly);
    }
}

void QZDMXEthernetReceiver::receivedArtNetMessage(Bytes datagram, quint32 address, quint16 port, bool readDMX)
{
    const auto opCode = DMXInputPackets::artNetOpCode(datagram);
    if (!opCode)
        return;
    const bool own = m_options.ownSender && m_options.ownSender(address, port);
    if (*opCode == DMXInputPackets::kOpDmx) {
        if (own || !readDMX)
            return;
        const auto config = m_config();
        const auto data = DMXInputPackets::readArtDmx(datagram);
        // The packet must match the configured net and sub-net. The high nibble of subUni is the
        // sub-net, the low one the universe: 0x25 needs artNetInSubSw 2 and is delivered as
        // universe 5. Low nibbles 12 to 15 go on to deliver() and are refused there.
        if (!data || (data->subUni >> 4) != config->artNetInSubSw() || data->net != config->artNetInHighBytePortAddress())
            return;
        deliver(data->subUni & 0x0F, data->slots, QStringLiteral("Art-Net_") + UdpSocket::ipv4String(address),
                QZDMXReceivedMessage::kDefaultPriority, data->sequence);
        return;
    }
    // Of our own control packets only kOpAddress is dropped here; the others go on towards the
    // handler.
    if (*opCode == DMXInputPackets::kOpAddress && own)
        return;
    if (*opCode == DMXInputPackets::kOpRdm && !DMXInputPackets::artRdmChecksumHolds(datagram))
        return;
    if (m_options.controlHandler)
        m_options.controlHandler(*opCode, datagram, address, port);
}

void QZDMXEthernetReceiver::receivedDMXOverEthernetMessage(Bytes datagram, quint32 address, quint16 port)
{
    if (m_options.ownSender && m_options.ownSender(address, port))
        return;
    QString error;
    const auto data = DMXInputPackets::readE131Data(datagram, &error);
    if (!data) {
        // One line per kind of fault in a row, so a stream of bad packets cannot fill the log.
        if (!error.isEmpty() && error != m_lastError)
            CTLog::log(error);
        m_lastError = error;
        return;
    }
    m_lastError.clear();
    if (data->universeHigh != m_config()->sacnInHighByteUniverseForPage(0))
        return;
    // sACN universes count from 1 and messages from 0: a low byte of 1 becomes 0, and 0 becomes
    // -1, which deliver() refuses.
    deliver(int(data->universeLow) - 1, data->slots, CTUUID(data->cid.data()).stringValue(), data->priority,
            data->sequence);
}

void QZDMXEthernetReceiver::deliver(int universe, Bytes slots, const QString &source, qint64 priority, quint8 sequence)
{
    // The universe becomes an address offset in the show: only the 12 input universes may.
    if (universe < 0 || universe >= DMXUniverseCount) {
        refuseUniverse(universe);
        return;
    }
    auto message = std::make_shared<QZDMXReceivedMessage>(slots.data(), int(slots.size()));
    message->setReceivedUniverse(universe);
    message->setSourceID(source);
    message->setPriority(priority);
    message->setSequence(sequence);
    if (m_options.sink)
        m_options.sink(message);
    else
        QZDMXInputCenter::sharedMessgageReceived(message);
}

void QZDMXEthernetReceiver::refuseUniverse(int universe)
{
    ++m_refusedUniverses;
    // exchange() lets only the first refusal of a session log, while the counter goes on and is
    // not reset by a new start. The log shows the one-based number, so index 12 is written as
    // universe 13.
    if (!m_refusalLogged.exchange(true))
        CTLog::log(QStringLiteral("DMX input: universe %1 is outside the input universes; ignored.").arg(universe + 1));
}

} // namespace tessaline
