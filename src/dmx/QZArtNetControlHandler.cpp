/*
 * Runs the Art-Net side of a DMX output and input: it polls for nodes, answers polls, collects
 * node replies and sends commands to nodes. The send thread drives it through round(), which first
 * settles who holds the Art-Net port, then sends a poll or discovery packet if one is due, then
 * drains the output socket into the input's message handler. Control packets come back through
 * receivedControlPacket(), which feeds the node list, answers, or changes the input port address.
 * One poll time serves all periodic packets and is also moved by other controllers' polls. Send
 * results keep two failures apart: an empty optional means no open socket, a nonzero value is an
 * error number.
 */
#include "dmx/QZArtNetControlHandler.h"

#include "dmx/DMXDataPackets.h"
#include "dmx/QZArtPollReplyRecordList.h"
#include "dmx/QZDMXEthernetSender.h"
#include "dmx/QZDMXEthernetSettings.h"
#include "dmx/QZDMXPagesConfig.h"
#include "foundation/CTLog.h"
#include "foundation/QZNetworkIPv4Notifier.h"
#include "platform/CTUserDefaults.h"
#include "platform/UdpSocket.h"

#include <QSysInfo>
#include <QtEndian>

#include <algorithm>
#include <cerrno>

namespace tessaline {

namespace {

// Takes the address in network byte order, as the other address parameters here do.
bool isLocalAddress(quint32 address)
{
    const bool loopback = (qFromBigEndian(address) >> 24) == 127;
    return loopback || QZNetworkIPv4Notifier::hasIPv4InterfaceMatching(UdpSocket::ipv4String(address));
}

// Narrower than the "not sACN" tests used for the sockets below: a protocol value that is neither
// Art-Net nor sACN fails here but passes those.
bool isArtNet(int protocol)
{
    return protocol == QZDMXEthernetConfig::kProtocolArtNet2 || protocol == QZDMXEthernetConfig::kProtocolArtNet10;
}

} // namespace

// The settings, sender, node list, input and enabled flag are kept as references, so they must
// outlive the handler. A null clock becomes the steady clock and a null address check becomes
// isLocalAddress.
QZArtNetControlHandler::QZArtNetControlHandler(QZDMXEthernetSettings &settings, QZDMXEthernetSender &sender,
                                               QZArtPollReplyRecordList &nodes, QZDMXEthernetReceiver &input,
                                               const std::atomic<bool> &inputEnabled,
                                               std::shared_ptr<const QZPlaybackClock> clock, bool enabled,
                                               QZDMXEthernetReceiver::Options control, AddressCheck isThisComputer)
    : m_settings(settings)
    , m_sender(sender)
    , m_nodes(nodes)
    , m_input(input)
    , m_inputEnabled(inputEnabled)
    , m_clock(clock ? std::move(clock) : QZPlaybackClock::steadyClock())
    , m_enabled(enabled)
    , m_isThisComputer(isThisComputer ? std::move(isThisComputer) : AddressCheck(isLocalAddress))
{
    // Set here whatever the caller passed in. The receiver gets a callback instead of a copy of
    // the configuration, so each call of it reads the current settings.
    control.controlOnly = true;
    m_controlReceiver = std::make_unique<QZDMXEthernetReceiver>([this] { return m_settings.config(); }, std::move(control));
}

// Members declared after m_controlReceiver, among them the mutex, the poll time and the counters,
// are destroyed before it. Its listening therefore has to end here, while what a received packet
// touches still exists.
QZArtNetControlHandler::~QZArtNetControlHandler()
{
    stopControlListening();
}

// ---------------------------------------------------------------- the Art-Net port

void QZArtNetControlHandler::updateControlListening()
{
    // Held across both the checks and the start or stop, so the input cannot take the port between
    // the decision and the action.
    const std::lock_guard guard(m_controlMutex);
    // Protocol and unicast target come from one snapshot, so a settings change midway cannot pair
    // an old protocol with a new target.
    const auto snapshot = m_settings.snapshot();
    const auto &config = snapshot->config;
    const bool inputHasPort = m_input.isListening() && config->inprotocol() != QZDMXEthernetConfig::kProtocolSACN;
    // Nodes answer on the Art-Net port wherever the output goes, so the port
    // is held unless the output goes only to a receiver on this computer,
    // which needs the port itself (the last socket bound to a shared port
    // takes its unicast datagrams).
    const bool targetHere = snapshot->target == QZDMXEthernetSettings::Snapshot::Unicast
                            && m_isThisComputer(snapshot->targetAddress);
    // An output that is closing no longer counts as running, so the port is let go before the
    // sender is gone.
    const bool running = m_enabled && isArtNet(config->outprotocol()) && m_sender.isSending() && !m_sender.isClosing();
    const bool wanted = running && !targetHere && !inputHasPort;
    // Acts only on a difference, so calling this every round costs little. A start that failed
    // leaves isListening() false, and the next call tries again.
    if (wanted && !m_controlReceiver->isListening())
        m_controlReceiver->startListening();
    else if (!wanted && m_controlReceiver->isListening())
        m_controlReceiver->stopListening();
    // Said while Art-Net output is set up that way, sending or between frames.
    Deafness deafness = Deafness::None;
    // TargetOnThisComputer needs only the settings, so it is reported even when nothing is being
    // sent. PortTaken needs a running output: at that point the socket was wanted, and still not
    // listening means the start just above did not succeed.
    if (m_enabled && isArtNet(config->outprotocol()) && !inputHasPort) {
        if (targetHere)
            deafness = Deafness::TargetOnThisComputer;
        else if (running && !m_controlReceiver->isListening())
            deafness = Deafness::PortTaken;
    }
    m_deafness.store(deafness);
}

// The callback runs with m_controlMutex held, and that mutex is not recursive: start must not call
// updateControlListening(), stopControlListening() or this method, or the thread would block on
// itself.
void QZArtNetControlHandler::startInputListening(const std::function<void()> &start)
{
    // Two sockets on the Art-Net port would share its unicast: the input takes it over.
    const std::lock_guard guard(m_controlMutex);
    // An sACN input does not use the Art-Net port, so in that case the control socket goes on
    // listening beside it.
    if (m_settings.config()->inprotocol() != QZDMXEthernetConfig::kProtocolSACN)
        m_controlReceiver->stopListening();
    // If the input fails to start, the port stays free only until the next
    // updateControlListening(), which sees that the input is not listening and takes it back if
    // still wanted.
    start();
}

void QZArtNetControlHandler::stopControlListening()
{
    const std::lock_guard guard(m_controlMutex);
    m_controlReceiver->stopListening();
}

// Our output sends from a port of its own, so a local sender on that port is us.
bool QZArtNetControlHandler::isOwnSender(quint32 address, quint16 port) const
{
    // Zero stands for no bound output socket; without that test a source port of 0 would match it.
    const quint16 own = m_sender.sendSocketPort();
    if (own == 0 || port != own)
        return false;
    return isLocalAddress(address);
}

// ---------------------------------------------------------------- received packets

// Output goes to where a reply came from, never to an address its body
// names: anyone on the network could point the output at another host. A
// node running on this computer announces its network address but reaches
// us from whichever of our addresses the kernel picks (loopback included);
// sending to that network address stays on this computer, so from there a
// body naming one of our non-loopback addresses is taken as it stands.
quint32 QZArtNetControlHandler::pollReplyNodeAddress(QZDMXEthernetReceiver::Bytes reply, quint32 sender)
{
    const quint32 body = QZArtPollReplyRecord::replyIPAddress(reply);
    const bool bodyLoopback = (qFromBigEndian(body) >> 24) == 127;
    if (body == 0 || body == sender || bodyLoopback || !isLocalAddress(sender))
        return sender;
    // Only an address of this computer can be bound: asked of the kernel,
    // which knows the addresses as they are now.
    UdpSocket probe;
    // Port 0 lets the kernel choose a free port, so the test depends on the address alone and not
    // on who holds the Art-Net port. A failed open or bind falls back to the sender.
    return probe.open() == 0 && probe.bind(body, 0) == 0 ? body : sender;
}

void QZArtNetControlHandler::receivedControlPacket(quint16 opCode, QZDMXEthernetReceiver::Bytes datagram,
                                                   quint32 address, quint16 port)
{
    switch (opCode) {
    // sendArtNetReply() may use any of three sockets, so all three local ports are compared.
    // Content, local address and port must all match: a node program on this computer that sends
    // from another port is still listed.
    case DMXInputPackets::kOpPollReply:
        // Our own reply to someone's poll comes back to the Art-Net port.
        if (ArtNetControlPackets::isOwnPollReply(datagram) && isLocalAddress(address)
            && (port == m_sender.sendSocketPort() || port == controlPort() || port == m_input.localPort()))
            return;
        // The arrival time is stored with the reply because cleanupExpiredReplies() later drops
        // nodes by age.
        m_nodes.addPollReply(datagram, pollReplyNodeAddress(datagram, address), m_clock->now());
        break;
    case DMXInputPackets::kOpPoll:
        // Our broadcast poll can reach our own listening socket; answering it would make us reply
        // to ourselves.
        if (isOwnSender(address, port))
            return;
        // This is the same time that paces our own packets. A foreign poll heard at 10.0 puts our
        // next Art-Net poll off until after 13.0.
        m_last_poll_time = m_clock->now();
        sendArtNetReply(address);
        break;
    case DMXInputPackets::kOpTodData:
        m_nodes.addTODDataSender(datagram, address);
        break;
    case DMXInputPackets::kOpRdm:
        m_nodes.artRDMReceivedSender(datagram, address);
        break;
    case DMXInputPackets::kOpAddress:
        // The highest index read is 104 and no length is checked here, so the datagram must
        // already have been checked against kArtAddressLength (107).
        programInputPortAddress(datagram[12], datagram[104], datagram[100]); // NetSwitch, SubSwitch, SwOut[0]
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------- poll replies

std::vector<ArtNetControlPackets::ReplyPort> QZArtNetControlHandler::replyPorts(const QZDMXEthernetConfig &config,
                                                                                quint8 *net, quint8 *sub) const
{
    using ArtNetControlPackets::ReplyPort;
    std::vector<ReplyPort> ports;
    *net = 0;
    *sub = 0;
    // An enabled Art-Net input takes precedence: the reply then describes only input universes and
    // lists no output pages. With u = 3 and a port count of 2, the ports carry universes 3 and 4.
    if (isArtNet(config.inprotocol()) && m_inputEnabled.load()) {
        *net = quint8(config.artNetInNetSw());
        *sub = quint8(config.artNetInSubSw());
        const int u = config.artNetInUniv();
        const qint64 count = CTUserDefaults::standardUserDefaults().integerForKey(QStringLiteral("dmxin_universecount"));
        for (int i = 0; i < ArtNetControlPackets::inputPortCount(u, count); ++i)
            ports.push_back(ReplyPort{0x80, 0, 0x80, 0, quint8(u + i)});
        return ports;
    }
    // May be null; the loop condition then ends at once and the reply carries no ports, with net
    // and subnet 0.
    const auto pages = QZDMXPagesConfig::sharedDMXPagesConfig();
    const auto [use, outpages] = m_sender.pageUse();
    // Stops at kMaxPorts listed ports, not pages: skipped pages take no place in the reply.
    for (int page = 0; pages && page < outpages && int(ports.size()) < ArtNetControlPackets::kMaxPorts; ++page) {
        // One bit per page: page 2 is tested with 0x4. A page is listed only if it is in use and
        // also enabled for Art-Net.
        if (!(use.univ_flags & (1 << page)) || !pages->artNetEnabledForPage(page))
            continue;
        // A reply has a single net and subnet for all its ports, so the first listed page sets
        // them and later pages add only their universe.
        if (ports.empty()) {
            *net = quint8(pages->artNetNetworkForPage(page));
            *sub = quint8(pages->artNetSubnetForPage(page));
        }
        ports.push_back(ReplyPort{0x40, 0x80, 0, quint8(pages->artNetUniverseForPage(page)), 0});
    }
    return ports;
}

void QZArtNetControlHandler::sendArtNetReply(quint32 sender)
{
    const auto config = m_settings.config();
    // At most one of the three flags is true, in the order input, control socket, output. The
    // first two hold the Art-Net port, so the reply then leaves from that port.
    const bool fromInput = m_input.isListening() && config->inprotocol() != QZDMXEthernetConfig::kProtocolSACN;
    const bool fromControl = !fromInput && m_controlReceiver->isListening();
    const bool fromOutput = !fromInput && !fromControl && m_sender.isSending()
                            && config->outprotocol() != QZDMXEthernetConfig::kProtocolSACN;
    if (!fromInput && !fromControl && !fromOutput) {
        CTLog::log(QStringLiteral("no socket to send Art-Net reply."));
        return;
    }
    const QString senderText = UdpSocket::ipv4String(sender);
    ArtNetControlPackets::ReplyFields fields;
    // With several interfaces, the address announced is the one that best matches the poll's
    // sender, not a fixed one.
    UdpSocket::parseIPv4(QZNetworkIPv4Notifier::findIPv4AddressBestMatching(senderText), &fields.address);
    fields.ports = replyPorts(*config, &fields.netSwitch, &fields.subSwitch);
    fields.shortName = config->shortName();
    fields.hostName = QSysInfo::machineHostName();
    int counter = m_poll_reply_counter.load();
    // On failure the exchange reloads counter with the current value, so after the loop it holds
    // the value that was replaced. Applying nextReplyCounter() again gives exactly what was
    // stored, and two threads answering at once each take their own step.
    while (!m_poll_reply_counter.compare_exchange_weak(counter, ArtNetControlPackets::nextReplyCounter(counter))) {
    }
    fields.counter = ArtNetControlPackets::nextReplyCounter(counter);
    const auto reply = ArtNetControlPackets::artPollReply(fields);

    // The directed broadcast of the sender's network; a sender without one
    // (loopback, or a network we have no address on) gets the reply directly,
    // never a limited broadcast out of every interface.
    quint32 destination = sender;
    const bool loopback = (qFromBigEndian(sender) >> 24) == 127;
    quint32 broadcast = 0;
    if (!loopback && UdpSocket::parseIPv4(QZNetworkIPv4Notifier::findBroadcastAddressBestMatching(senderText), &broadcast)
        && broadcast != 0)
        destination = broadcast;
    // The answer goes to the Art-Net port, even if the poll was sent from another one.
    const quint16 port = QZDMXEthernetSender::kArtNetPort;
    int error = 0;
    // The output socket can close between the check above and this send; the empty result is then
    // turned into EBADF so that it is logged like any other error.
    if (fromInput || fromControl)
        error = (fromInput ? m_input : *m_controlReceiver).sendTo(reply, destination, port);
    else
        error = m_sender.sendFromSocket(reply, destination, port).value_or(EBADF);
    if (error) {
        CTLog::log(QString::asprintf("ArtNet reply sendto error address %s\n",
                                     UdpSocket::ipv4String(destination).toLatin1().constData()));
    }
}

// ---------------------------------------------------------------- periodic packets

double QZArtNetControlHandler::round()
{
    const int protocol = m_settings.config()->outprotocol();
    // Comes before the poll, so that the control socket is already listening when nodes start to
    // answer.
    updateControlListening();
    sendPeriodicPacketIfNeeded(true);
    // Whatever else reached the output socket since the last round.
    readAvailableArtNetPacketsFromBroadcastSocket();
    return nextPeriodicTime(protocol);
}

// Before the first packet the stored time is minus infinity, so the sum is too and the packet is
// due at once. Plus infinity means never. The result can lie in the past, for example while there
// is no send socket and the poll time does not advance.
double QZArtNetControlHandler::nextPeriodicTime(int protocol) const
{
    if (!m_enabled)
        return std::numeric_limits<double>::infinity();
    if (protocol == QZDMXEthernetConfig::kProtocolSACN)
        return m_last_poll_time.load() + kDiscoveryInterval;
    if (isArtNet(protocol))
        return m_last_poll_time.load() + kPollInterval;
    return std::numeric_limits<double>::infinity();
}

void QZArtNetControlHandler::sendPeriodicPacketIfNeeded(bool readReplies)
{
    if (!m_enabled || m_sender.isClosing() || !m_sender.hasSendSocket())
        return;
    const int protocol = m_settings.config()->outprotocol();
    const double now = m_clock->now();
    // The comparison is strict: after a poll at 10.0 nothing is sent at exactly 13.0, only later.
    // For a protocol without periodic packets the due time is infinite, so the code below runs for
    // sACN and Art-Net only.
    if (now <= nextPeriodicTime(protocol))
        return;
    if (protocol == QZDMXEthernetConfig::kProtocolSACN) {
        sendUniverseDiscoveryPacket();
        // Set whether or not the send succeeded, so a failed discovery packet also waits the full
        // interval.
        m_last_poll_time = now;
        return;
    }
    broadcastArtNetPoll();
    // Waiting replies are read before old ones are expired, so a node whose answer is already in
    // the socket is recorded first.
    if (readReplies) {
        readAvailableArtNetPacketsFromBroadcastSocket();
        m_nodes.cleanupExpiredReplies(now);
    }
}

void QZArtNetControlHandler::broadcastArtNetPoll()
{
    const auto settings = m_settings.snapshot();
    const auto poll = ArtNetControlPackets::artPoll();
    quint32 broadcast = m_settings.defaultBroadcastAddress();
    // Without a configured broadcast address, the protocol chooses between the two Art-Net
    // networks, 10.x.x.x and 2.x.x.x.
    if (broadcast == 0) {
        broadcast = settings->config->outprotocol() == QZDMXEthernetConfig::kProtocolArtNet10
                        ? UdpSocket::ipv4(10, 255, 255, 255)
                        : UdpSocket::ipv4(2, 255, 255, 255);
    }
    const std::optional<int> error = m_sender.sendFromSocket(poll, broadcast);
    if (!error) {
        CTLog::log(QStringLiteral("Art-Net:  no open fd to send poll"));
        // Leaves the poll overdue instead of starting a new interval: at 100.0 this stores 75.0,
        // which makes it due after 78.0, so the next round tries again.
        m_last_poll_time = m_clock->now() - 25.0;
        return;
    }
    int unicastError = 0;
    // A unicast target may lie outside the broadcast's network, so it is polled directly as well.
    if (settings->target == QZDMXEthernetSettings::Snapshot::Unicast)
        unicastError = m_sender.sendFromSocket(poll, settings->targetAddress).value_or(EBADF);
    if (*error)
        CTLog::log(QStringLiteral("Art-Net Poll failed to send"));
    if (unicastError)
        CTLog::log(QStringLiteral("Art-Net Poll failed to send to unicast"));
    // Reached after send errors too: with an open socket, a failing network is tried once per
    // interval, not every round.
    m_last_poll_time = m_clock->now();
}

void QZArtNetControlHandler::sendUniverseDiscoveryPacket()
{
    // At most 12 universes: the packet fits a fixed buffer.
    std::array<quint8, DMXDataPackets::kDiscoveryHeaderLength + 2 * DMXUniverseCount> packet{};
    const auto config = m_settings.config();
    // The lower bound announces one universe even with no output pages; the upper one keeps the
    // writer inside the packet array.
    const int n = std::clamp(m_sender.outpages(), 1, DMXUniverseCount);
    const int length = DMXDataPackets::writeUniverseDiscovery(packet, m_sender.cid(), config->sacnOutUniverse(), n);
    // The constant is in host order while the sockets take network order. Swapped, its bytes are
    // EF FF FA D6, which is 239.255.250.214.
    const quint32 group = qToBigEndian(kDiscoveryGroup);
    // Only the written length is sent, not the whole buffer. A missing socket passes silently; a
    // real error goes to the sender's failure record under the bit that belongs to no page.
    const std::optional<int> error = m_sender.sendFromSocket(std::span(packet.data(), std::size_t(length)), group);
    if (error && *error)
        m_sender.sendingFailure(QZDMXEthernetSender::kNoPageFailureBit, *error, group);
}

void QZArtNetControlHandler::readAvailableArtNetPacketsFromBroadcastSocket()
{
    // Bounded, so a flood cannot keep the send thread from its other work.
    constexpr int kMostPerRound = 64;
    const auto config = m_settings.config();
    const int in = config->inprotocol();
    const bool artNet = config->outprotocol() != QZDMXEthernetConfig::kProtocolSACN;
    const bool readDMX = m_inputEnabled.load() && in != QZDMXEthernetConfig::kProtocolSACN;
    // With 100 datagrams waiting, 64 are handled now and 36 stay for the next round. Under sACN
    // output they are still read, then dropped, so they do not pile up in the socket.
    for (int n = 0; n < kMostPerRound && m_sender.isSending(); ++n) {
        quint32 address = 0;
        quint16 port = 0;
        const qint64 length = m_sender.receive(m_prmessage, &address, &port);
        if (length < 0)
            return;
        // Dispatched outside the socket's lock: a poll is answered from this thread.
        if (artNet)
            m_input.receivedArtNetMessage(QZDMXEthernetReceiver::Bytes(m_prmessage.data(), std::size_t(length)),
                                          address, port, readDMX);
    }
}

// ---------------------------------------------------------------- node programming and RDM

bool QZArtNetControlHandler::sendControlPacket(std::span<const quint8> packet, quint32 address, ControlSocket which,
                                               const char *error)
{
    // Returns true once a socket has accepted the packet, which says nothing about whether the
    // node received it.
    const auto config = m_settings.config();
    const quint16 port = m_sender.destinationPort(*config);
    std::optional<int> result;
    // Output always tries the output socket; OutputThenInput does so only while it is sending
    // something other than sACN.
    if (which == ControlSocket::Output
        || (m_sender.isSending() && config->outprotocol() != QZDMXEthernetConfig::kProtocolSACN))
        result = m_sender.sendFromSocket(packet, address, port);
    // The fallback needs an empty result. If the output socket was there but the send failed, that
    // error stands and no second socket is tried.
    if (!result && which == ControlSocket::OutputThenInput) {
        if (m_input.isListening() && config->inprotocol() != QZDMXEthernetConfig::kProtocolSACN)
            result = m_input.sendTo(packet, address, port);
        else if (m_controlReceiver->isListening())
            result = m_controlReceiver->sendTo(packet, address, port);
    }
    if (!result) {
        if (which == ControlSocket::OutputThenInput)
            CTLog::log(QStringLiteral("no socket to send Art-Net RDM."));
        return false;
    }
    // The error text is used as a printf format, so it must hold exactly one %s, for the address.
    if (*result != 0) {
        CTLog::log(QString::asprintf(error, UdpSocket::ipv4String(address).toLatin1().constData()));
        return false;
    }
    return true;
}

bool QZArtNetControlHandler::sendArtRdmTODRequest(quint32 address, quint8 portAddressHi, quint8 portAddressLo)
{
    const auto packet = ArtNetControlPackets::artTodRequest(portAddressHi, portAddressLo);
    return sendControlPacket(packet, address, ControlSocket::Output, "ArtNet TOD request error, address %s\n");
}

bool QZArtNetControlHandler::sendRawArtRDM(std::span<const quint8> message, quint32 address, quint8 portAddressHi,
                                           quint8 portAddressLo)
{
    const auto packet = ArtNetControlPackets::artRdm(message, portAddressHi, portAddressLo);
    if (!packet) {
        CTLog::log(QStringLiteral("RDM message shorter than its length byte: not sent."));
        return false;
    }
    return sendControlPacket(*packet, address, ControlSocket::OutputThenInput, "ArtNet RDM error, address %s\n");
}

bool QZArtNetControlHandler::sendArtCommand(const QString &command, quint32 address)
{
    const auto packet = ArtNetControlPackets::artCommand(command);
    if (!packet)
        return false;
    return sendControlPacket(*packet, address, ControlSocket::OutputThenInput, "ArtNet Command error, address %s\n");
}

bool QZArtNetControlHandler::sendArtAddress(std::span<const quint8> packet, quint32 address)
{
    // Never to a broadcast address: every node there would take the change.
    if ((qFromBigEndian(address) & 0xFF) == 0xFF)
        return false;
    const std::optional<int> error = m_sender.sendFromSocket(packet, address);
    if (!error)
        return false;
    if (*error) {
        m_sender.sendingFailure(QZDMXEthernetSender::kNoPageFailureBit, *error, address);
        return false;
    }
    return true;
}

bool QZArtNetControlHandler::sendArtAddressCommand(quint8 command, quint32 address)
{
    return sendArtAddress(ArtNetControlPackets::artAddressCommand(command), address);
}

// Uses the configured target and returns false without sending when that is empty, ends in 255 or
// is not an IPv4 address.
bool QZArtNetControlHandler::sendArtAddressCommand(qint64 command)
{
    const QString target = m_settings.config()->targetAddress();
    quint32 address = 0;
    if (target.isEmpty() || target.endsWith(QLatin1String("255")) || !UdpSocket::parseIPv4(target, &address))
        return false;
    // C++ keeps the sign in %, so adding 256 and reducing again brings negatives into a byte: -1
    // becomes 255, and 300 becomes 44.
    return sendArtAddressCommand(quint8(((command % 256) + 256) % 256), address);
}

bool QZArtNetControlHandler::sendArtAddressSetPortAddress(int portAddress, int portIndex, quint32 address)
{
    return sendArtAddress(ArtNetControlPackets::artAddressSetPortAddress(portAddress, portIndex), address);
}

bool QZArtNetControlHandler::sendArtAddressSetPortName(const QString &shortName, const QString &longName, quint32 address)
{
    return sendArtAddress(ArtNetControlPackets::artAddressSetPortName(shortName, longName), address);
}

void QZArtNetControlHandler::programInputPortAddress(quint8 net, quint8 sub, quint8 universe)
{
    const auto take = [](quint8 value) { return (value & 0x80) != 0; };
    // With no part flagged, the settings are not touched and no change notice goes out.
    if (!take(net) && !take(sub) && !take(universe))
        return;
    // One change and one notice for the whole packet.
    m_settings.update([&](QZDMXEthernetConfig &changed) {
        // Starts from the current port address, so unflagged parts keep their value. Net 0x81, sub
        // 0x05 and universe 0x83 set net 1 and universe 3 and leave the subnet alone.
        int pa = changed.artInPortAddress();
        if (take(universe))
            pa = QZDMXEthernetConfig::setUnivInPortAddress(universe & 0x0F, pa);
        // The masks strip the flag bit and keep each part in its range: four bits for subnet and
        // universe, seven for net.
        if (take(sub))
            pa = QZDMXEthernetConfig::setSubSwInPortAddress(sub & 0x0F, pa);
        if (take(net))
            pa = QZDMXEthernetConfig::setNetSwInPortAddress(net & 0x7F, pa);
        changed.setArtInPortAddress(pa);
    });
    // Posted after the update has been made, so whoever reacts to the notice reads the new port
    // address.
    m_settings.postChanged();
}

} // namespace tessaline
