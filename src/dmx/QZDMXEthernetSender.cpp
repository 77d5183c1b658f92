/*
 * Collects the levels of output passes in one frame and sends it page by page as Art-Net or sACN.
 * While sending is on, finishBufferWrite() sends the frame itself; otherwise it switches sending
 * on and leaves the frame to the send thread. That thread works in rounds that make the socket,
 * send the frame again when a repeat or keep-alive is due, and close the socket after a stop.
 * m_sthreadLock guards the frame and the socket, and the thread's flags are set under
 * m_threadMutex; where both are held, m_threadMutex is taken first.
 */
#include "dmx/QZDMXEthernetSender.h"

#include "dmx/QZArtPollReplyRecordList.h"
#include "dmx/QZDMXEthernetSettings.h"
#include "dmx/QZDMXPagesConfig.h"
#include "foundation/CTLog.h"
#include "platform/CTNumberText.h"
#include "platform/CopyUnderLock.h"
#include "platform/UdpSocket.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tessaline {

QZDMXEthernetSender::QZDMXEthernetSender(QZDMXEthernetSettings &settings, const QZArtPollReplyRecordList &nodes,
                                         Options options, DatagramSocketFactory socketFactory,
                                         std::shared_ptr<const QZPlaybackClock> clock, BroadcastLookup broadcastLookup,
                                         CID cid)
    : m_settings(settings)
    , m_nodes(nodes)
    , m_options(std::move(options))
    , m_socketFactory(socketFactory ? std::move(socketFactory) : realDatagramSocketFactory())
    , m_clock(clock ? std::move(clock) : QZPlaybackClock::steadyClock())
    , m_broadcastLookup(std::move(broadcastLookup))
    , m_cid(cid)
{
}

QZDMXEthernetSender::~QZDMXEthernetSender()
{
    close();
}

void QZDMXEthernetSender::close()
{
    {
        // The flags change under m_threadMutex so that run() cannot miss them between testing its
        // wait condition and going to sleep.
        std::lock_guard lock(m_threadMutex);
        m_closing = true;
        m_sending = false;
    }
    m_threadCv.notify_all();
    if (m_sendthread.joinable() && m_sendthread.get_id() != std::this_thread::get_id())
        m_sendthread.join();
    closeSendSocket();
}

int QZDMXEthernetSender::dataStart() const
{
    // Levels are written behind the packet header, whose length depends on the protocol. Protocol
    // numbers below kProtocolSACN use the Art-Net offset, all others the sACN one.
    return m_settings.config()->outprotocol() < QZDMXEthernetConfig::kProtocolSACN ? DMXDataPackets::kArtNetStart
                                                                                   : DMXDataPackets::kSACNStart;
}

// ---------------------------------------------------------------- output pass

void QZDMXEthernetSender::prepareBufferForWrite()
{
    std::lock_guard lock(m_sthreadLock);
    // Marks the frame as half written, so a send round that falls due meanwhile puts itself off
    // instead of sending a mix of old and new levels.
    if (!m_zero)
        m_writing_to_buffer = true;
}

void QZDMXEthernetSender::writeLevels(Levels levels, QZDMXAddressUse use, Levels profiles)
{
    std::lock_guard lock(m_sthreadLock);
    if (!m_zero)
        m_frame.writeLevels(levels, use, profiles, dataStart());
}

void QZDMXEthernetSender::addLevels(Levels levels, QZDMXAddressUse use, Levels profiles)
{
    std::lock_guard lock(m_sthreadLock);
    if (!m_zero)
        m_frame.addLevels(levels, use, profiles, dataStart());
}

void QZDMXEthernetSender::finishBufferWrite()
{
    {
        std::lock_guard lock(m_sthreadLock);
        // While sending is on, the frame goes out here on the caller's thread, so a change need
        // not wait for the send thread to wake.
        if (m_sending) {
            sendDMXLocked();
            m_repeatsDue = kSACNRepeats;
            m_writing_to_buffer = false;
            return;
        }
        m_writing_to_buffer = false;
    }
    // Done after m_sthreadLock is released: run() takes m_sthreadLock through hasSendSocket()
    // while it holds m_threadMutex, so taking the two the other way round here could deadlock.
    if (!m_closing)
        startSending();
}

void QZDMXEthernetSender::zeroBuffer()
{
    std::lock_guard lock(m_sthreadLock);
    // Until cancelZero(), sendDMXLocked() now writes zeros before it sends, and writeLevels() and
    // addLevels() ignore what the passes bring.
    m_zero = true;
    sendDMXLocked();
    m_repeatsDue = kSACNRepeats;
}

void QZDMXEthernetSender::setZeroMode()
{
    std::lock_guard lock(m_sthreadLock);
    m_zero = true;
    // Clears the frame even with no socket open, where sendDMXLocked() returns before its own
    // writeZero().
    m_frame.writeZero(dataStart());
    sendDMXLocked();
    m_repeatsDue = kSACNRepeats;
}

void QZDMXEthernetSender::cancelZero()
{
    std::lock_guard lock(m_sthreadLock);
    // Sends nothing and restores no levels: the frame keeps what it holds until the next pass
    // writes to it.
    m_zero = false;
}

// ---------------------------------------------------------------- sending the frame

void QZDMXEthernetSender::sendDMX()
{
    std::lock_guard lock(m_sthreadLock);
    sendDMXLocked();
}

void QZDMXEthernetSender::sendDMXLocked()
{
    if (!m_socket || !m_socket->isOpen())
        return;
    if (m_zero)
        m_frame.writeZero(dataStart());
    const std::shared_ptr<const QZDMXEthernetSettings::Snapshot> settings = m_settings.snapshot();
    const QZDMXEthernetConfig &config = *settings->config;
    const int protocol = config.outprotocol();
    // Output switched off sends nothing, whatever the target says.
    if (protocol != QZDMXEthernetConfig::kProtocolOff) {
        const std::shared_ptr<const QZDMXPagesConfig> pages = QZDMXPagesConfig::sharedDMXPagesConfig();
        m_frame.writeHeaders(config, pages.get(), m_cid);
        const int outpages = m_frame.outpages();
        int first = 0;
        int last = outpages - 1;
        // singleUniverse counts from 1, and 0 or less means all pages. With 5 pages, 3 makes first
        // and last 2, while 7 makes last -1, so the loop runs for no page.
        if (const int single = config.singleUniverse(); single > 0) {
            first = single - 1;
            last = single > outpages ? -1 : single - 1;
        }
        const bool sacn = protocol == QZDMXEthernetConfig::kProtocolSACN;
        const int size = (sacn ? DMXDataPackets::kSACNStart : DMXDataPackets::kArtNetStart) + DMXUniverseSize;
        for (int page = first; pages && page <= last; ++page) {
            if (!(m_frame.addressUse().univ_flags & (1 << page)))
                continue;
            // Art-Net without a unicast target goes to the nodes whose poll
            // replies list the universe; with no such node nothing goes out.
            if (!sacn && !config.sendToTarget()) {
                if (pages->artNetEnabledForPage(page))
                    sendPageToNodes(page, size, sacn);
                continue;
            }
            if (!(sacn ? pages->sacnEnabledForPage(page) : pages->artNetEnabledForPage(page)))
                continue;
            quint32 address = 0;
            if (!targetAddressForPage(page, *pages, &address))
                continue;
            // Updated only when the page has an address and is about to go out, so a page skipped
            // above leaves its sequence alone.
            m_frame.updateSequence(page, sacn, quint8(config.acnPriority()));
            if (sendPage(page, size, address))
                m_failures.success(page);
        }
    }
    // Also set when the protocol is off and nothing went out, because sendRound() counts from it
    // and would otherwise find the next frame due at once, again and again.
    m_last_send_time = m_clock->now();
    ++m_sendCount;
}

void QZDMXEthernetSender::sendPageToNodes(int page, int size, bool sacn)
{
    // Reads the address back from the header that writeHeaders() filled in: byte 15 is the net,
    // and byte 14 holds sub-net and universe, so 0x25 means sub-net 2, universe 5.
    const quint8 *slot = m_frame.slot(page);
    const int net = slot[15];
    const int sub = slot[14] >> 4;
    const int universe = slot[14] & 0x0F;
    // Held for the whole walk: a reply arriving meanwhile publishes a new
    // snapshot and must not free this one under the loop.
    const auto nodes = m_nodes.snapshot();
    const auto routes = nodes->routesForUniverse(net, sub, universe);
    if (routes.empty())
        return;
    // Done once before the loop, so the nodes all get the same packet bytes.
    m_frame.updateSequence(page, sacn, 0);
    for (const auto &route : routes) {
        // A failed send stops this universe; the failure is reported once.
        if (!sendPage(page, size, route.address))
            return;
    }
    m_failures.success(page);
}

bool QZDMXEthernetSender::targetAddressForPage(int page, const QZDMXPagesConfig &pages, quint32 *address) const
{
    const auto settings = m_settings.snapshot();
    using Snapshot = QZDMXEthernetSettings::Snapshot;
    // SkipPages and Unicast settle the answer whatever the page. DefaultTarget and NoTarget go on
    // to the protocol's own default: broadcast for Art-Net, and for sACN a multicast group that
    // depends on the page's universe.
    switch (settings->target) {
    case Snapshot::SkipPages:
        return false;
    case Snapshot::Unicast:
        *address = settings->targetAddress;
        return true;
    case Snapshot::DefaultTarget:
    case Snapshot::NoTarget:
        break;
    }
    const int protocol = settings->config->outprotocol();
    if (protocol == QZDMXEthernetConfig::kProtocolArtNet2 || protocol == QZDMXEthernetConfig::kProtocolArtNet10) {
        const quint32 broadcast = m_settings.defaultBroadcastAddress();
        *address = broadcast ? broadcast : UdpSocket::ipv4(127, 0, 0, 1);
        return true;
    }
    if (protocol == QZDMXEthernetConfig::kProtocolSACN) {
        *address = DMXDataPackets::sacnMulticastAddress(pages.sacnUniverseForPage(page));
        return true;
    }
    return false;
}

bool QZDMXEthernetSender::sendPage(int page, int size, quint32 address)
{
    // The caller must hold m_sthreadLock and have found the socket open, as sendDMXLocked() does;
    // neither is tested here.
    const int error = m_socket->sendTo(m_frame.slot(page), size_t(size), address, m_destinationPort);
    if (error == 0)
        return true;
    sendingFailure(page, error, address);
    return false;
}

// ---------------------------------------------------------------- other packets

std::optional<int> QZDMXEthernetSender::sendFromSocket(std::span<const quint8> packet, quint32 address,
                                                       std::optional<quint16> port)
{
    std::lock_guard lock(m_sthreadLock);
    if (!m_socket || !m_socket->isOpen())
        return std::nullopt;
    return m_socket->sendTo(packet.data(), packet.size(), address, port.value_or(m_destinationPort));
}

qint64 QZDMXEthernetSender::receive(std::span<quint8> buffer, quint32 *address, quint16 *port)
{
    std::lock_guard lock(m_sthreadLock);
    if (!m_socket || !m_socket->isOpen())
        return -1;
    // The zero timeout matters because m_sthreadLock is held: waiting for data here would stall
    // output passes and the send thread.
    return m_socket->receive(buffer.data(), buffer.size(), std::chrono::milliseconds(0), address, port);
}

// ---------------------------------------------------------------- failures

void QZDMXEthernetSender::sendingFailure(int bit, int error, quint32 address)
{
    // Page failures arrive here with m_sthreadLock held, so this only wakes the send thread, which
    // does the reporting. Taking m_threadMutex here would reverse the lock order.
    if (m_failures.record(bit, error, address))
        m_threadCv.notify_one();
}

// ---------------------------------------------------------------- send thread

void QZDMXEthernetSender::startSending()
{
    {
        std::lock_guard lock(m_threadMutex);
        m_sending = true;
    }
    m_threadCv.notify_one();
}

void QZDMXEthernetSender::stopSending()
{
    {
        std::lock_guard lock(m_threadMutex);
        m_sending = false;
    }
    m_threadCv.notify_one();
}

std::chrono::duration<double> QZDMXEthernetSender::keepAliveInterval(int protocol) const
{
    if (m_options.keepAliveInterval)
        return *m_options.keepAliveInterval;
    return protocol == QZDMXEthernetConfig::kProtocolSACN ? kSACNKeepAliveInterval : kKeepAliveInterval;
}

double QZDMXEthernetSender::nextSendTimeLocked(int protocol) const
{
    // Before the first frame there is no time to count from; sendRound() also compares with kNever
    // to recognise that frame.
    if (m_last_send_time == kNever)
        return kNever;
    // After a change, sACN frames follow at kSACNRepeatInterval until m_repeatsDue reaches 0, and
    // then at the keep-alive interval. Other protocols ignore the counter.
    const bool repeat = protocol == QZDMXEthernetConfig::kProtocolSACN && m_repeatsDue > 0;
    const std::chrono::duration<double> wait = repeat ? std::chrono::duration<double>(kSACNRepeatInterval)
                                                      : keepAliveInterval(protocol);
    return m_last_send_time + wait.count();
}

QZDMXEthernetSender::Round QZDMXEthernetSender::sendRound()
{
    const int protocol = m_settings.config()->outprotocol();
    if (!m_sending) {
        // After a stop the send thread itself closes the socket. run() sleeps without a time limit
        // only when sending is off and no socket is left.
        closeSendSocket();
        return Round{};
    }
    if (!hasSendSocket() && !createSendSocket()) {
        // Tried again a keep-alive interval later; the failure is reported once.
        m_failures.report(m_suspend_send_error);
        return Round{RoundResult::NoSocket, m_clock->now() + keepAliveInterval(protocol).count()};
    }
    double next;
    bool sent = false;
    {
        std::lock_guard lock(m_sthreadLock);
        const double now = m_clock->now();
        next = nextSendTimeLocked(protocol);
        // Passes send too and move m_last_send_time, so a round may find nothing due. With a 1 s
        // interval, a wake at 11.0 after a pass sent at 10.6 gives next 11.6 and no send.
        if (now >= next) {
            if (m_writing_to_buffer) {
                // A pass is writing and sends when it ends: look again soon.
                next = now + 0.01;
            } else {
                // The first frame is a change too: the repeats follow it.
                const bool first = m_last_send_time == kNever;
                sendDMXLocked();
                m_repeatsDue = first ? kSACNRepeats : std::max(0, m_repeatsDue - 1);
                next = nextSendTimeLocked(protocol);
                sent = true;
            }
        }
    }
    m_failures.report(m_suspend_send_error);
    if (sent)
        m_suspend_send_error = false;
    return Round{RoundResult::Sent, next};
}

void QZDMXEthernetSender::startThread(std::function<double()> round)
{
    // m_round must be in place before the thread starts, since run() calls it without holding a
    // lock.
    m_round = std::move(round);
    m_sendthread = std::thread([this] { run(); });
}

void QZDMXEthernetSender::run()
{
    using namespace std::chrono;
    // Waits are capped so a clock that jumps cannot park the thread for long.
    constexpr double kLongestWait = 3600;
    std::unique_lock lock(m_threadMutex);
    while (!m_closing) {
        if (!m_sending && !hasSendSocket()) {
            m_threadCv.wait(lock, [&] { return m_closing || m_sending; });
            continue;
        }
        // The round runs unlocked so that startSending(), stopSending() and close() are not held
        // up by socket work. The flags can change meanwhile, hence the new test of m_sending
        // afterwards.
        lock.unlock();
        const double next = m_round();
        lock.lock();
        if (!m_sending)
            continue;
        const double wait = std::min(next - m_clock->now(), kLongestWait);
        if (wait > 0) {
            m_threadCv.wait_for(lock, duration<double>(wait),
                                [&] { return m_closing || !m_sending || m_failures.pending(); });
        }
    }
    lock.unlock();
    m_failures.report(m_suspend_send_error);
    closeSendSocket();
}

// ---------------------------------------------------------------- the socket

quint16 QZDMXEthernetSender::destinationPort(const QZDMXEthernetConfig &config) const
{
    if (m_options.destinationPort >= 0)
        return quint16(m_options.destinationPort);
    return config.outprotocol() == QZDMXEthernetConfig::kProtocolSACN ? kSACNPort : kArtNetPort;
}

bool QZDMXEthernetSender::createSendSocket()
{
    const std::shared_ptr<const QZDMXEthernetConfig> config = m_settings.config();
    const bool sacn = config->outprotocol() == QZDMXEthernetConfig::kProtocolSACN;
    CTLog::reportStatusLevel(QStringLiteral("Creating output socket."), StatusLevelProgress);
    // The socket is set up in a local variable without m_sthreadLock, so passes are not blocked
    // and find no open socket until it is complete.
    std::unique_ptr<DatagramSocket> made = m_socketFactory();
    DatagramSocket &socket = *made;
    auto fail = [&](const char *what, int error) {
        CTLog::reportStatusLevel(QString::fromLatin1(what), StatusLevelInformUserError);
        CTLog::reportStatusLevel(QString::fromLocal8Bit(std::strerror(error)), StatusLevelError);
        sendingFailure(kNoPageFailureBit, 0, 0);
        return false;
    };
    if (int error = socket.open())
        return fail("Failed to create output socket.", error);
    if (!sacn) {
        if (int error = socket.setBroadcast(true))
            return fail("DMX socket settings error.", error);
    }
    // Sent from a port the OS chooses: a socket bound to the protocol's port
    // would take the datagrams meant for a receiver on this computer that
    // bound it first (the last socket bound gets unicast on Linux).
    const quint16 port = m_options.bindPort >= 0 ? quint16(m_options.bindPort) : 0;
    if (port != 0) {
        if (int error = socket.setReuseAddressAndPort())
            return fail("DMX socket settings error.", error);
    }

    quint32 bindAddress = sacn ? config->bindAddressForSACN() : config->bindAddressForArtNet();
    if (!m_options.bindAddress.isNull() && !UdpSocket::parseIPv4(m_options.bindAddress, &bindAddress))
        bindAddress = 0;
    int error = socket.bind(bindAddress, port);
    // A specific address that cannot be bound is tried once more as any address. bindAddress
    // becomes 0 as well, so the multicast interface is then left to the system.
    if (error && bindAddress != 0) {
        CTLog::reportStatusLevel(stringWithFormat("Could not to bind output socket to %s.",
                                                  UdpSocket::ipv4String(bindAddress).toLatin1().constData()), StatusLevelNotice);
        bindAddress = 0;
        error = socket.bind(0, port);
    }
    if (error) {
        CTLog::reportStatusLevel(QStringLiteral("Failed to bind dmx output socket."), StatusLevelInformUserError);
        CTLog::reportStatusLevel(QString::fromLocal8Bit(std::strerror(error)), StatusLevelError);
        CTLog::alertUserIfNeeded();
        sendingFailure(kNoPageFailureBit, 0, 0);
        return false;
    }
    if (sacn) {
        if (bindAddress != 0 && socket.setMulticastInterface(bindAddress) != 0)
            CTLog::reportStatusLevel(QStringLiteral("IP_MULTICAST_IF sockopt error."), StatusLevelError);
    } else {
        // Looked up before the socket is published, because targetAddressForPage() may read the
        // default broadcast address as soon as frames can go out.
        m_settings.findDefaultBroadcastAddress(m_broadcastLookup, *config);
    }
    {
        std::lock_guard lock(m_sthreadLock);
        // Socket and port change under one lock, so no frame leaves a new socket with the previous
        // socket's destination port.
        m_socket = std::move(made);
        m_destinationPort = destinationPort(*config);
    }
    CTLog::reportStatusLevel(QStringLiteral("DMX ethernet out OK"), StatusLevelProgressOK);
    return true;
}

void QZDMXEthernetSender::closeSendSocket()
{
    // Closed outside the lock.
    std::unique_ptr<DatagramSocket> closing;
    {
        std::lock_guard lock(m_sthreadLock);
        closing = std::move(m_socket);
    }
}

// ---------------------------------------------------------------- state

bool QZDMXEthernetSender::hasSendSocket() const
{
    std::lock_guard lock(m_sthreadLock);
    return m_socket && m_socket->isOpen();
}

quint16 QZDMXEthernetSender::sendSocketPort() const
{
    std::lock_guard lock(m_sthreadLock);
    return m_socket ? m_socket->localPort() : 0;
}

int QZDMXEthernetSender::outpages() const
{
    std::lock_guard lock(m_sthreadLock);
    return m_frame.outpages();
}

QZDMXAddressUse QZDMXEthernetSender::addressUse() const
{
    std::lock_guard lock(m_sthreadLock);
    return m_frame.addressUse();
}

std::pair<QZDMXAddressUse, int> QZDMXEthernetSender::pageUse() const
{
    std::lock_guard lock(m_sthreadLock);
    // Both values are read under one lock and so describe the same state of the frame; separate
    // calls to addressUse() and outpages() could have a pass write between them.
    return {m_frame.addressUse(), m_frame.outpages()};
}

void QZDMXEthernetSender::resetSequenceNumbers()
{
    std::lock_guard lock(m_sthreadLock);
    m_frame.resetSequenceNumbers();
}

QZDMXEthernetSender::CID QZDMXEthernetSender::cid() const
{
    std::lock_guard lock(m_sthreadLock);
    return m_cid;
}

void QZDMXEthernetSender::setCID(const CID &cid)
{
    // Reaches the network with the next frame, when sendDMXLocked() hands m_cid to writeHeaders().
    storeUnderLock(m_sthreadLock, m_cid, cid);
}

} // namespace tessaline
