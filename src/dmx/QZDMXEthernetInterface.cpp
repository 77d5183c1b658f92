#include "dmx/QZDMXEthernetInterface.h"

#include "dmx/DMXDataPackets.h"
#include "dmx/QZDMXInputCenter.h"
#include "dmx/QZDMXPagesConfig.h"
#include "foundation/CTLog.h"
#include "foundation/CTUUID.h"
#include "foundation/QZNetworkIPv4Notifier.h"
#include "patch/QZDimmerProfileManager.h"
#include "platform/CTNotificationCenter.h"
#include "platform/CTNumberText.h"
#include "platform/CTUserDefaults.h"
#include "platform/MainThread.h"
#include "platform/UdpSocket.h"

#include <QSysInfo>
#include <QVariantList>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>

namespace tessaline {

namespace {

std::mutex g_sharedLock;
std::shared_ptr<QZDMXEthernetInterface> g_sharedArtNet;
std::shared_ptr<QZDMXEthernetInterface> g_sharedSACN;

std::shared_ptr<QZDMXEthernetInterface> closeShared(std::shared_ptr<QZDMXEthernetInterface> &shared)
{
    std::shared_ptr<QZDMXEthernetInterface> instance;
    {
        std::lock_guard lock(g_sharedLock);
        instance = std::move(shared);
    }
    if (instance)
        instance->close();
    return instance;
}

} // namespace

// ---------------------------------------------------------------- lifetime

QZDMXEthernetInterface::QZDMXEthernetInterface(const QZDMXEthernetConfig &config)
    : QZDMXEthernetInterface(config, Options(), BroadcastLookup())
{
}

QZDMXEthernetInterface::QZDMXEthernetInterface(const QZDMXEthernetConfig &config, Options options,
                                               BroadcastLookup broadcastLookup)
    : m_options(std::move(options))
    , m_broadcastLookup(broadcastLookup ? std::move(broadcastLookup)
                                        : BroadcastLookup([](const QString &preferred, const QString &prefix) {
                                              const QString address = QZNetworkIPv4Notifier::findNonLocalIPv4InterfaceAddressAlternatePrefix(preferred, prefix);
                                              return address.isNull() ? QString() : QZNetworkIPv4Notifier::findBroadcastAddressBestMatching(address);
                                          }))
    , m_clock(m_options.clock ? m_options.clock : QZPlaybackClock::steadyClock())
    , m_socketFactory(m_options.socketFactory ? m_options.socketFactory : realDatagramSocketFactory())
{
    m_cid = UUIDArray();
    QZDMXEthernetConfig checked = config;
    verifyConfig(checked);
    publishConfig(checked);
    QZDMXEthernetReceiver::Options input = m_options.input;
    if (!input.ownSender)
        input.ownSender = [this](quint32 address, quint16 port) { return isOwnSender(address, port); };
    if (!input.controlHandler) {
        input.controlHandler = [this](quint16 opCode, QZDMXEthernetReceiver::Bytes datagram, quint32 address,
                                      quint16 port) { receivedControlPacket(opCode, datagram, address, port); };
    }
    QZDMXEthernetReceiver::Options control = input;
    control.controlOnly = true;
    m_receiver = std::make_unique<QZDMXEthernetReceiver>([this] { return this->config(); }, std::move(input));
    m_controlReceiver = std::make_unique<QZDMXEthernetReceiver>([this] { return this->config(); }, std::move(control));
    if (m_options.sendThread)
        m_sendthread = std::thread([this] { send(); });
}

QZDMXEthernetInterface::~QZDMXEthernetInterface()
{
    close();
}

void QZDMXEthernetInterface::close()
{
    stopListening();
    {
        const std::lock_guard guard(m_controlMutex);
        m_controlReceiver->stopListening();
    }
    {
        std::lock_guard lock(m_threadMutex);
        m_closing = true;
        m_sending = false;
    }
    m_threadCv.notify_all();
    if (m_sendthread.joinable() && m_sendthread.get_id() != std::this_thread::get_id())
        m_sendthread.join();
    closeSendSocket();
}

// ---------------------------------------------------------------- DMX input

bool QZDMXEthernetInterface::setEnableDMXIn(bool on)
{
    m_dmxinputenabled = on;
    if (!on) {
        stopListening();
        updateControlListening();
        return true;
    }
    {
        // Two sockets on the Art-Net port would share its unicast: the
        // input takes it over.
        const std::lock_guard guard(m_controlMutex);
        if (config()->inprotocol() != QZDMXEthernetConfig::kProtocolSACN)
            m_controlReceiver->stopListening();
        startListening();
    }
    updateControlListening();
    return m_receiver->isListening();
}

void QZDMXEthernetInterface::updateControlListening()
{
    const std::lock_guard guard(m_controlMutex);
    const auto config = this->config();
    const int out = config->outprotocol();
    const bool artNetOut = out == QZDMXEthernetConfig::kProtocolArtNet2 || out == QZDMXEthernetConfig::kProtocolArtNet10;
    const bool inputHasPort = m_receiver->isListening() && config->inprotocol() != QZDMXEthernetConfig::kProtocolSACN;
    // Only routing to polled nodes needs the replies. With a unicast target
    // the port stays free for a receiver on this computer (the last socket
    // bound to a shared port takes its unicast datagrams).
    const bool routesToNodes = artNetOut && !config->sendToTarget();
    const bool wanted = m_options.controlPlane && routesToNodes && m_sending.load() && !m_closing.load() && !inputHasPort;
    if (wanted && !m_controlReceiver->isListening())
        m_controlReceiver->startListening();
    else if (!wanted && m_controlReceiver->isListening())
        m_controlReceiver->stopListening();
}

void QZDMXEthernetInterface::startListening()
{
    if (!m_receiver->isListening() && !m_receiver->startListening())
        m_dmxinputenabled = false;
}

void QZDMXEthernetInterface::stopListening()
{
    if (m_receiver && m_receiver->isListening()) {
        m_receiver->stopListening();
        QZDMXInputCenter::closeSharedDMXInputCenter();
    }
}

namespace {

bool isLocalAddress(quint32 address)
{
    const bool loopback = (qFromBigEndian(address) >> 24) == 127;
    return loopback || QZNetworkIPv4Notifier::hasIPv4InterfaceMatching(UdpSocket::ipv4String(address));
}

} // namespace

// Our output sends from a port of its own, so a local sender on that port is us.
bool QZDMXEthernetInterface::isOwnSender(quint32 address, quint16 port) const
{
    const quint16 own = sendSocketPort();
    if (own == 0 || port != own)
        return false;
    return isLocalAddress(address);
}

// ---------------------------------------------------------------- shared instances

namespace {

std::shared_ptr<QZDMXEthernetInterface> initShared(std::shared_ptr<QZDMXEthernetInterface> &shared,
                                                   const QZDMXEthernetConfig &config, QZDMXEthernetInterface::Options options)
{
    std::lock_guard lock(g_sharedLock);
    if (!shared)
        shared = std::make_shared<QZDMXEthernetInterface>(config, std::move(options), QZDMXEthernetInterface::BroadcastLookup());
    return shared;
}

} // namespace

std::shared_ptr<QZDMXEthernetInterface> QZDMXEthernetInterface::initSharedArtNetInterfaceWithConfig(const QZDMXEthernetConfig &config)
{
    return initShared(g_sharedArtNet, config, Options());
}

std::shared_ptr<QZDMXEthernetInterface> QZDMXEthernetInterface::initSharedSACNInterfaceWithConfig(const QZDMXEthernetConfig &config)
{
    return initShared(g_sharedSACN, config, Options());
}

std::shared_ptr<QZDMXEthernetInterface>
QZDMXEthernetInterface::initSharedArtNetInterfaceWithConfigOptions(const QZDMXEthernetConfig &config, Options options)
{
    return initShared(g_sharedArtNet, config, std::move(options));
}

std::shared_ptr<QZDMXEthernetInterface>
QZDMXEthernetInterface::initSharedSACNInterfaceWithConfigOptions(const QZDMXEthernetConfig &config, Options options)
{
    return initShared(g_sharedSACN, config, std::move(options));
}

std::shared_ptr<QZDMXEthernetInterface> QZDMXEthernetInterface::sharedArtNetInterface()
{
    std::lock_guard lock(g_sharedLock);
    return g_sharedArtNet;
}

std::shared_ptr<QZDMXEthernetInterface> QZDMXEthernetInterface::sharedSACNInterface()
{
    std::lock_guard lock(g_sharedLock);
    return g_sharedSACN;
}

bool QZDMXEthernetInterface::ethernetEnabled()
{
    std::lock_guard lock(g_sharedLock);
    return g_sharedArtNet || g_sharedSACN;
}

std::shared_ptr<const QZDMXEthernetConfig> QZDMXEthernetInterface::sharedArtNetConfig()
{
    const auto shared = sharedArtNetInterface();
    return shared ? shared->config() : nullptr;
}

std::shared_ptr<const QZDMXEthernetConfig> QZDMXEthernetInterface::sharedSACNConfig()
{
    const auto shared = sharedSACNInterface();
    return shared ? shared->config() : nullptr;
}

void QZDMXEthernetInterface::setSharedArtNetToDisabled()
{
    const auto shared = sharedArtNetInterface();
    if (!shared)
        return;
    QZDMXEthernetConfig config = *shared->config();
    config.setOutprotocol(QZDMXEthernetConfig::kProtocolOff);
    shared->setConfig(config);
    shared->stopSending();
    shared->artPollReplyList().removeAll();
}

void QZDMXEthernetInterface::closeSharedArtNetInterface()
{
    closeShared(g_sharedArtNet);
}

void QZDMXEthernetInterface::closeSharedSACNInterface()
{
    closeShared(g_sharedSACN);
}

// close() joins the send thread, so nothing is left to wait for on a reset.
void QZDMXEthernetInterface::closeSharedArtNetInterfaceForReset()
{
    closeShared(g_sharedArtNet);
}

void QZDMXEthernetInterface::closeSharedSACNInterfaceForReset()
{
    closeShared(g_sharedSACN);
}

void QZDMXEthernetInterface::shutdownSharedArtNetInterface()
{
    if (const auto shared = sharedArtNetInterface(); shared && shared->isSending())
        shared->zeroBuffer();
}

void QZDMXEthernetInterface::shutdownSharedSACNInterface()
{
    if (const auto shared = sharedSACNInterface(); shared && shared->isSending())
        shared->zeroBuffer();
}

// ---------------------------------------------------------------- configuration

void QZDMXEthernetInterface::verifyConfig(QZDMXEthernetConfig &config)
{
    if (config.outprotocol() == QZDMXEthernetConfig::kProtocolSACN) {
        if (config.sendToTarget() && config.targetAddress().endsWith(QLatin1String("255")))
            config.setSendToTarget(false);
        if (config.acnPriority() < 1)
            config.setAcnPriority(100);
        else if (config.acnPriority() >= 201)
            config.setAcnPriority(200);
    }
    m_localListen = config.inprotocol() != config.outprotocol();
}

std::shared_ptr<const QZDMXEthernetInterface::Settings>
QZDMXEthernetInterface::makeSettings(std::shared_ptr<const QZDMXEthernetConfig> config)
{
    auto settings = std::make_shared<Settings>();
    settings->config = config;
    if (config->sendToTarget()) {
        const QString target = config->targetAddress();
        if (target.isEmpty()) {
            settings->target = Settings::SkipPages;
        } else if (target == QLatin1String("*")) {
            settings->target = Settings::DefaultTarget;
        } else if (UdpSocket::parseIPv4(target, &settings->targetAddress)) {
            settings->target = Settings::Unicast;
        } else {
            // Sending to a misread address would broadcast; send nothing instead.
            settings->target = Settings::SkipPages;
            CTLog::reportStatusLevel(QStringLiteral("DMX Ethernet target address not valid: %1").arg(target), StatusLevelError);
        }
    }
    return settings;
}

void QZDMXEthernetInterface::publishConfig(const QZDMXEthernetConfig &config)
{
    std::lock_guard lock(m_configLock);
    m_settings.store(makeSettings(std::make_shared<const QZDMXEthernetConfig>(config)));
}

std::shared_ptr<const QZDMXEthernetConfig> QZDMXEthernetInterface::config() const
{
    return m_settings.load()->config;
}

void QZDMXEthernetInterface::setConfig(const QZDMXEthernetConfig &config)
{
    updateConfig([&](QZDMXEthernetConfig &changed) { changed = config; });
}

// Read, changed and replaced under one lock: a change from the receiving or
// send thread never undoes one made meanwhile on the main thread.
void QZDMXEthernetInterface::updateConfig(const std::function<void(QZDMXEthernetConfig &)> &change)
{
    std::lock_guard lock(m_configLock);
    QZDMXEthernetConfig changed = *m_settings.load()->config;
    change(changed);
    verifyConfig(changed);
    m_settings.store(makeSettings(std::make_shared<const QZDMXEthernetConfig>(changed)));
}

void QZDMXEthernetInterface::postDMXEthernetConfigChanged()
{
    CTNotification notification;
    notification.name = QLatin1String(DMXEthernetConfigChangedNotification);
    notification.object = this;
    notification.payload = config();
    CTNotificationCenter::defaultCenter().postOnMainThread(std::move(notification));
}

QString QZDMXEthernetInterface::defaultBroadcastAddress() const
{
    std::lock_guard lock(m_configLock);
    return m_defaultBroadcast;
}

// ---------------------------------------------------------------- output pass

void QZDMXEthernetInterface::prepareBufferForWrite()
{
    std::lock_guard lock(m_sthreadLock);
    if (!m_zero)
        m_writing_to_buffer = true;
}

void QZDMXEthernetInterface::setPageCountFromAddrMax()
{
    const int n = std::clamp((m_addr_use.addr_max + DMXUniverseSize - 1) / DMXUniverseSize, 1, DMXUniverseCount);
    m_outpages = n;
    m_addr_use.addr_max = n * DMXUniverseSize;
}

void QZDMXEthernetInterface::writeToBufferAddressUseProfiles(Levels levels, QZDMXAddressUse addressUse, Levels profiles)
{
    std::lock_guard lock(m_sthreadLock);
    if (m_zero)
        return;
    m_addr_use = addressUse;
    m_addr_use.addr_max = std::clamp(m_addr_use.addr_max, 0, DMXAddressCount);
    const int start = dmxStartIndexForProtocol(m_settings.load()->config->outprotocol());
    const int used = m_addr_use.addr_max;
    for (int page = 0; page < DMXUniverseCount; ++page) {
        quint8 *data = m_messageout.data() + page * kSlotSize + start;
        const int base = page * DMXUniverseSize;
        const int n = std::clamp(used - base, 0, DMXUniverseSize);
        for (int i = 0; i < n; ++i)
            data[i] = QZDimmerProfileManager::outputForProfile(levels[size_t(base + i)], profiles[size_t(base + i)]);
        std::memset(data + n, 0, size_t(DMXUniverseSize - n));
    }
    // The sequence counters run on across page-count changes: receivers drop a
    // packet whose sequence number goes back.
    setPageCountFromAddrMax();
}

void QZDMXEthernetInterface::addToBufferAddressUseProfiles(Levels levels, QZDMXAddressUse addressUse, Levels profiles)
{
    std::lock_guard lock(m_sthreadLock);
    if (m_zero)
        return;
    const int start = dmxStartIndexForProtocol(m_settings.load()->config->outprotocol());
    const int used = std::clamp(addressUse.addr_max, 0, DMXAddressCount);
    for (int i = 0; i < used; ++i) {
        const quint8 value = QZDimmerProfileManager::outputForProfile(levels[size_t(i)], profiles[size_t(i)]);
        quint8 &slot = m_messageout[size_t((i / DMXUniverseSize) * kSlotSize + start + i % DMXUniverseSize)];
        if (value > slot)
            slot = value;
    }
    m_addr_use.addr_max = std::max(used, m_addr_use.addr_max);
    m_addr_use.univ_flags |= addressUse.univ_flags;
    setPageCountFromAddrMax();
}

void QZDMXEthernetInterface::finishBufferWrite()
{
    {
        std::lock_guard lock(m_sthreadLock);
        if (m_sending) {
            sendDMXLocked();
            m_repeatsDue = kSACNRepeats;
            m_writing_to_buffer = false;
            return;
        }
        m_writing_to_buffer = false;
    }
    if (!m_closing)
        startSending();
}

// ---------------------------------------------------------------- zero output

void QZDMXEthernetInterface::writeZeroOutput()
{
    for (int page = 0; page < DMXUniverseCount; ++page)
        std::memset(m_messageout.data() + page * kSlotSize + dmxStartIndexForProtocol(m_settings.load()->config->outprotocol()),
                    0, DMXUniverseSize);
    m_addr_use.addr_max = m_addr_use.addr_max >= DMXUniverseSize + 1 ? DMXAddressCount : DMXUniverseSize;
}

void QZDMXEthernetInterface::zeroBuffer()
{
    std::lock_guard lock(m_sthreadLock);
    m_zero = true;
    sendDMXLocked();
    m_repeatsDue = kSACNRepeats;
}

void QZDMXEthernetInterface::setZeroMode()
{
    std::lock_guard lock(m_sthreadLock);
    m_zero = true;
    writeZeroOutput();
    sendDMXLocked();
    m_repeatsDue = kSACNRepeats;
}

void QZDMXEthernetInterface::cancelZero()
{
    std::lock_guard lock(m_sthreadLock);
    m_zero = false;
}

// ---------------------------------------------------------------- packets

void QZDMXEthernetInterface::addHeaderToDMXMessage(const Settings &settings, const QZDMXPagesConfig *pages)
{
    const QZDMXEthernetConfig &config = *settings.config;
    const bool sacn = config.outprotocol() >= QZDMXEthernetConfig::kProtocolSACN;
    for (int page = 0; page < m_outpages; ++page) {
        quint8 *slot = m_messageout.data() + page * kSlotSize;
        if (sacn) {
            const int universe = pages ? (pages->sacnOutHighByteUniverseForPage(page) << 8) | pages->sacnOutLowByteUniverseForPage(page) : 0;
            writeE131DataHeader(slot, m_cid, universe, quint8(config.acnPriority()));
        } else {
            writeArtDmxHeader(slot, pages ? pages->artNetOutLowBytePortAddressForPage(page) : 0,
                              pages ? pages->artNetOutHighBytePortAddressForPage(page) : 0);
        }
    }
}

int QZDMXEthernetInterface::packetSequenceNumberForUniverseIndex(int page)
{
    if (page < 0 || page >= DMXUniverseCount)
        return 0;
    m_sequence[size_t(page)] = quint8(m_sequence[size_t(page)] + 1);
    return m_sequence[size_t(page)];
}

void QZDMXEthernetInterface::resetSequenceNumbers()
{
    std::lock_guard lock(m_sthreadLock);
    m_sequence.fill(0);
}

void QZDMXEthernetInterface::updateSequenceForPage(int page, int protocol, quint8 priority)
{
    DMXDataPackets::setSequence(m_messageout.data() + page * kSlotSize, protocol == QZDMXEthernetConfig::kProtocolSACN,
                                quint8(packetSequenceNumberForUniverseIndex(page)), priority);
}

// ---------------------------------------------------------------- sending

void QZDMXEthernetInterface::sendDMX()
{
    std::lock_guard lock(m_sthreadLock);
    sendDMXLocked();
}

void QZDMXEthernetInterface::sendDMXLocked()
{
    if (!m_socket || !m_socket->isOpen())
        return;
    if (m_zero)
        writeZeroOutput();
    const std::shared_ptr<const Settings> settings = m_settings.load();
    const QZDMXEthernetConfig &config = *settings->config;
    const int protocol = config.outprotocol();
    // Output switched off sends nothing, whatever the target says.
    if (protocol != QZDMXEthernetConfig::kProtocolOff) {
        const std::shared_ptr<const QZDMXPagesConfig> pages = QZDMXPagesConfig::sharedDMXPagesConfig();
        addHeaderToDMXMessage(*settings, pages.get());
        int first = 0;
        int last = m_outpages - 1;
        if (const int single = config.singleUniverse(); single > 0) {
            first = single - 1;
            last = single > m_outpages ? -1 : single - 1;
        }
        const bool sacn = protocol == QZDMXEthernetConfig::kProtocolSACN;
        const int size = dmxStartIndexForProtocol(protocol) + DMXUniverseSize;
        for (int page = first; pages && page <= last; ++page) {
            if (!(m_addr_use.univ_flags & (1 << page)))
                continue;
            // Art-Net without a unicast target goes to the nodes whose poll
            // replies list the universe; with no such node nothing goes out.
            if (!sacn && !config.sendToTarget()) {
                if (pages->artNetEnabledForPage(page))
                    sendPageToNodes(page, size, protocol);
                continue;
            }
            if (!(sacn ? pages->sacnEnabledForPage(page) : pages->artNetEnabledForPage(page)))
                continue;
            quint32 address = 0;
            if (!forceTargetAddressForPage(page, *settings, *pages, &address))
                continue;
            updateSequenceForPage(page, protocol, quint8(config.acnPriority()));
            if (sendDMXPageSizeAddress(page, size, address))
                sendingSuccessForPage(page);
        }
    }
    m_last_send_time = m_clock->now();
    ++m_sendCount;
}

void QZDMXEthernetInterface::sendPageToNodes(int page, int size, int protocol)
{
    const quint8 *slot = m_messageout.data() + page * kSlotSize;
    const int net = slot[15];
    const int sub = slot[14] >> 4;
    const int universe = slot[14] & 0x0F;
    // Held for the whole walk: a reply arriving meanwhile publishes a new
    // snapshot and must not free this one under the loop.
    const auto nodes = m_artPollReplyList.snapshot();
    const auto routes = nodes->routesForUniverse(net, sub, universe);
    if (routes.empty())
        return;
    updateSequenceForPage(page, protocol, 0);
    for (const auto &route : routes) {
        // A failed send stops this universe; the failure is reported once.
        if (!sendDMXPageSizeAddress(page, size, route.address))
            return;
    }
    sendingSuccessForPage(page);
}

// Output goes to where a reply came from, never to an address its body
// names: anyone on the network could point the output at another host. A
// node running on this computer announces its network address but reaches
// us from whichever of our addresses the kernel picks (loopback included);
// sending to that network address stays on this computer, so from there a
// body naming one of our non-loopback addresses is taken as it stands.
quint32 QZDMXEthernetInterface::pollReplyNodeAddress(QZDMXEthernetReceiver::Bytes reply, quint32 sender)
{
    const quint32 body = QZArtPollReplyRecord::replyIPAddress(reply);
    const bool bodyLoopback = (qFromBigEndian(body) >> 24) == 127;
    if (body == 0 || body == sender || bodyLoopback || !isLocalAddress(sender))
        return sender;
    // Only an address of this computer can be bound: asked of the kernel,
    // which knows the addresses as they are now.
    UdpSocket probe;
    return probe.open() == 0 && probe.bind(body, 0) == 0 ? body : sender;
}

void QZDMXEthernetInterface::receivedControlPacket(quint16 opCode, QZDMXEthernetReceiver::Bytes datagram,
                                                   quint32 address, quint16 port)
{
    switch (opCode) {
    case DMXInputPackets::kOpPollReply:
        // Our own reply to someone's poll comes back to the Art-Net port.
        if (ArtNetControlPackets::isOwnPollReply(datagram) && isLocalAddress(address)
            && (port == sendSocketPort() || port == controlPort() || port == m_receiver->localPort()))
            return;
        m_artPollReplyList.addPollReply(datagram, pollReplyNodeAddress(datagram, address), m_clock->now());
        break;
    case DMXInputPackets::kOpPoll:
        if (isOwnSender(address, port))
            return;
        m_last_poll_time = m_clock->now();
        sendArtNetReply(address);
        break;
    case DMXInputPackets::kOpTodData:
        m_artPollReplyList.addTODDataSender(datagram, address);
        break;
    case DMXInputPackets::kOpRdm:
        m_artPollReplyList.artRDMReceivedSender(datagram, address);
        break;
    case DMXInputPackets::kOpAddress:
        programInputPortAddress(datagram[12], datagram[104], datagram[100]); // NetSwitch, SubSwitch, SwOut[0]
        break;
    default:
        break;
    }
}

std::vector<ArtNetControlPackets::ReplyPort> QZDMXEthernetInterface::replyPorts(const QZDMXEthernetConfig &config,
                                                                                quint8 *net, quint8 *sub) const
{
    using ArtNetControlPackets::ReplyPort;
    std::vector<ReplyPort> ports;
    *net = 0;
    *sub = 0;
    const int in = config.inprotocol();
    if ((in == QZDMXEthernetConfig::kProtocolArtNet2 || in == QZDMXEthernetConfig::kProtocolArtNet10)
        && m_dmxinputenabled.load()) {
        *net = quint8(config.artNetInNetSw());
        *sub = quint8(config.artNetInSubSw());
        const int u = config.artNetInUniv();
        const qint64 count = CTUserDefaults::standardUserDefaults().integerForKey(QStringLiteral("dmxin_universecount"));
        for (int i = 0; i < ArtNetControlPackets::inputPortCount(u, count); ++i)
            ports.push_back(ReplyPort{0x80, 0, 0x80, 0, quint8(u + i)});
        return ports;
    }
    const auto pages = QZDMXPagesConfig::sharedDMXPagesConfig();
    int flags = 0;
    int outpages = 0;
    {
        std::lock_guard lock(m_sthreadLock);
        flags = m_addr_use.univ_flags;
        outpages = m_outpages;
    }
    for (int page = 0; pages && page < outpages && int(ports.size()) < ArtNetControlPackets::kMaxPorts; ++page) {
        if (!(flags & (1 << page)) || !pages->artNetEnabledForPage(page))
            continue;
        if (ports.empty()) {
            *net = quint8(pages->artNetNetworkForPage(page));
            *sub = quint8(pages->artNetSubnetForPage(page));
        }
        ports.push_back(ReplyPort{0x40, 0x80, 0, quint8(pages->artNetUniverseForPage(page)), 0});
    }
    return ports;
}

void QZDMXEthernetInterface::sendArtNetReply(quint32 sender)
{
    const auto config = this->config();
    const bool fromInput = m_receiver->isListening() && config->inprotocol() != QZDMXEthernetConfig::kProtocolSACN;
    const bool fromControl = !fromInput && m_controlReceiver->isListening();
    const bool fromOutput = !fromInput && !fromControl && isSending()
                            && config->outprotocol() != QZDMXEthernetConfig::kProtocolSACN;
    if (!fromInput && !fromControl && !fromOutput) {
        CTLog::log(QStringLiteral("no socket to send Art-Net reply."));
        return;
    }
    const QString senderText = UdpSocket::ipv4String(sender);
    ArtNetControlPackets::ReplyFields fields;
    UdpSocket::parseIPv4(QZNetworkIPv4Notifier::findIPv4AddressBestMatching(senderText), &fields.address);
    fields.ports = replyPorts(*config, &fields.netSwitch, &fields.subSwitch);
    fields.shortName = config->shortName();
    fields.hostName = QSysInfo::machineHostName();
    int counter = m_poll_reply_counter.load();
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
    int error = 0;
    if (fromInput || fromControl) {
        error = (fromInput ? m_receiver : m_controlReceiver)->sendTo(reply, destination, kArtNetPort);
    } else {
        std::lock_guard lock(m_sthreadLock);
        error = m_socket ? m_socket->sendTo(reply.data(), reply.size(), destination, kArtNetPort) : EBADF;
    }
    if (error) {
        CTLog::log(QString::asprintf("ArtNet reply sendto error address %s\n",
                                     UdpSocket::ipv4String(destination).toLatin1().constData()));
    }
}

bool QZDMXEthernetInterface::forceTargetAddressForPage(int page, const Settings &settings,
                                                       const QZDMXPagesConfig &pages, quint32 *address) const
{
    switch (settings.target) {
    case Settings::SkipPages:
        return false;
    case Settings::Unicast:
        *address = settings.targetAddress;
        return true;
    case Settings::DefaultTarget:
    case Settings::NoTarget:
        break;
    }
    const int protocol = settings.config->outprotocol();
    if (protocol == QZDMXEthernetConfig::kProtocolArtNet2 || protocol == QZDMXEthernetConfig::kProtocolArtNet10) {
        const quint32 broadcast = m_defaultBroadcastAddress.load();
        *address = broadcast ? broadcast : UdpSocket::ipv4(127, 0, 0, 1);
        return true;
    }
    if (protocol == QZDMXEthernetConfig::kProtocolSACN) {
        *address = sacnMulticastAddress(pages.sacnUniverseForPage(page));
        return true;
    }
    return false;
}

bool QZDMXEthernetInterface::sendDMXPageSizeAddress(int page, int size, quint32 address)
{
    const int error = m_socket->sendTo(m_messageout.data() + page * kSlotSize, size_t(size), address, m_destinationPort);
    if (error == 0)
        return true;
    sendingFailure(page, error, address);
    return false;
}

void QZDMXEthernetInterface::sendingFailure(int bit, int error, quint32 address)
{
    const quint64 mask = quint64(1) << bit;
    if (m_sendingErrorFlags.load() & mask)
        return;
    m_failureErrno[size_t(bit)] = error;
    m_failureAddress[size_t(bit)] = address;
    m_pendingFailures.fetch_or(mask);
    m_threadCv.notify_one();
}

void QZDMXEthernetInterface::sendingSuccessForPage(int page)
{
    const quint64 mask = (quint64(1) << page) | (quint64(1) << kNoPageFailureBit);
    if (m_sendingErrorFlags.load() & mask)
        m_sendingErrorFlags.fetch_and(~mask);
}

void QZDMXEthernetInterface::reportPendingFailures()
{
    const quint64 pending = m_pendingFailures.exchange(0);
    if (!pending || m_suspend_send_error)
        return;
    bool reported = false;
    for (int bit = 0; bit <= kNoPageFailureBit; ++bit) {
        const quint64 mask = quint64(1) << bit;
        if (!(pending & mask) || (m_sendingErrorFlags.fetch_or(mask) & mask))
            continue;
        const int error = m_failureErrno[size_t(bit)];
        if (error == 0) {
            CTLog::reportStatusLevel(QStringLiteral("DMX Ethernet send failure."), StatusLevelLogLine);
        } else {
            const QByteArray to = UdpSocket::ipv4String(m_failureAddress[size_t(bit)]).toLatin1();
            const QString message = error == EBADF
                ? stringWithFormat("sending to: %s, connection not valid.", to.constData())
                : stringWithFormat("sending to: %s error: %s", to.constData(), std::strerror(error));
            CTLog::reportStatusLevel(QStringLiteral("DMX Ethernet send failure: %1").arg(message),
                                     bit == kNoPageFailureBit ? StatusLevelProgressFailure : StatusLevelInformUserError);
        }
        reported = true;
    }
    if (reported)
        CTLog::alertUserIfNeeded();
}

// ---------------------------------------------------------------- send thread

void QZDMXEthernetInterface::startSending()
{
    {
        std::lock_guard lock(m_threadMutex);
        m_sending = true;
    }
    m_threadCv.notify_one();
}

void QZDMXEthernetInterface::stopSending()
{
    {
        std::lock_guard lock(m_threadMutex);
        m_sending = false;
    }
    m_threadCv.notify_one();
}

std::chrono::duration<double> QZDMXEthernetInterface::keepAliveInterval(int protocol) const
{
    if (m_options.keepAliveInterval)
        return *m_options.keepAliveInterval;
    return protocol == QZDMXEthernetConfig::kProtocolSACN ? kSACNKeepAliveInterval : kKeepAliveInterval;
}

double QZDMXEthernetInterface::nextSendTimeLocked(int protocol) const
{
    if (m_last_send_time == kNever)
        return kNever;
    const bool repeat = protocol == QZDMXEthernetConfig::kProtocolSACN && m_repeatsDue > 0;
    const std::chrono::duration<double> wait = repeat ? std::chrono::duration<double>(kSACNRepeatInterval)
                                                      : keepAliveInterval(protocol);
    return m_last_send_time + wait.count();
}

double QZDMXEthernetInterface::sendIfDue()
{
    constexpr double kNotSending = std::numeric_limits<double>::infinity();
    const int protocol = config()->outprotocol();
    if (!m_sending) {
        closeSendSocket();
        updateControlListening();
        return kNotSending;
    }
    if (!hasSendSocket() && !createSendSocket()) {
        // Tried again a keep-alive interval later; the failure is reported once.
        reportPendingFailures();
        return m_clock->now() + keepAliveInterval(protocol).count();
    }
    double next;
    bool sent = false;
    {
        std::lock_guard lock(m_sthreadLock);
        const double now = m_clock->now();
        next = nextSendTimeLocked(protocol);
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
    reportPendingFailures();
    if (sent)
        m_suspend_send_error = false;
    updateControlListening();
    sendPeriodicPacketIfNeeded(true);
    // Whatever else reached the output socket since the last round.
    readAvailableArtNetPacketsFromBroadcastSocket();
    return std::min(next, nextPeriodicTime(protocol));
}

void QZDMXEthernetInterface::send()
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
        lock.unlock();
        const double next = sendIfDue();
        lock.lock();
        if (!m_sending)
            continue;
        const double wait = std::min(next - m_clock->now(), kLongestWait);
        if (wait > 0) {
            m_threadCv.wait_for(lock, duration<double>(wait),
                                [&] { return m_closing || !m_sending || m_pendingFailures.load() != 0; });
        }
    }
    lock.unlock();
    reportPendingFailures();
    closeSendSocket();
}

quint16 QZDMXEthernetInterface::destinationPort(const QZDMXEthernetConfig &config) const
{
    if (m_options.destinationPort >= 0)
        return quint16(m_options.destinationPort);
    return config.outprotocol() == QZDMXEthernetConfig::kProtocolSACN ? kSACNPort : kArtNetPort;
}

bool QZDMXEthernetInterface::createSendSocket()
{
    const std::shared_ptr<const QZDMXEthernetConfig> config = this->config();
    const bool sacn = config->outprotocol() == QZDMXEthernetConfig::kProtocolSACN;
    CTLog::reportStatusLevel(QStringLiteral("Creating output socket."), StatusLevelProgress);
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
        findDefaultBroadcastAddress(*config);
    }
    {
        std::lock_guard lock(m_sthreadLock);
        m_socket = std::move(made);
        m_destinationPort = destinationPort(*config);
    }
    CTLog::reportStatusLevel(QStringLiteral("DMX ethernet out OK"), StatusLevelProgressOK);
    return true;
}

void QZDMXEthernetInterface::closeSendSocket()
{
    // Closed outside the lock.
    std::unique_ptr<DatagramSocket> closing;
    {
        std::lock_guard lock(m_sthreadLock);
        closing = std::move(m_socket);
    }
}

bool QZDMXEthernetInterface::hasSendSocket() const
{
    std::lock_guard lock(m_sthreadLock);
    return m_socket && m_socket->isOpen();
}

quint16 QZDMXEthernetInterface::sendSocketPort() const
{
    std::lock_guard lock(m_sthreadLock);
    return m_socket ? m_socket->localPort() : 0;
}

void QZDMXEthernetInterface::findDefaultBroadcastAddress(const QZDMXEthernetConfig &config)
{
    QString preferred = config.preferredAddressForArtNet();
    if (config.useAnyInADDR() || preferred == QLatin1String("0.0.0.0"))
        preferred = QString();
    const QString prefix = config.outprotocol() == QZDMXEthernetConfig::kProtocolArtNet2 ? QStringLiteral("2")
                                                                                          : QStringLiteral("10");
    QString broadcast = m_broadcastLookup(preferred, prefix);
    quint32 address = 0;
    if (broadcast.isNull() || !UdpSocket::parseIPv4(broadcast, &address)) {
        broadcast = QStringLiteral("127.0.0.1");
        address = UdpSocket::ipv4(127, 0, 0, 1);
        CTLog::reportStatusLevel(QStringLiteral("No external ethernet connection for output."), StatusLevelNotice);
    }
    {
        std::lock_guard lock(m_configLock);
        m_defaultBroadcast = broadcast;
        m_defaultBroadcastAddress = address;
    }
    if (config.setTargetToBroadcast()) {
        updateConfig([&](QZDMXEthernetConfig &changed) { changed.setTargetAddress(broadcast); });
        postDMXEthernetConfigChanged();
    } else if (config.sendToTarget()) {
        CTLog::reportStatusLevel(QStringLiteral("ethernet broadcast address: %1").arg(broadcast), StatusLevelProgress);
    }
}

// ---------------------------------------------------------------- periodic packets

double QZDMXEthernetInterface::nextPeriodicTime(int protocol) const
{
    if (!m_options.controlPlane)
        return std::numeric_limits<double>::infinity();
    if (protocol == QZDMXEthernetConfig::kProtocolSACN)
        return m_last_poll_time.load() + kDiscoveryInterval;
    if (protocol == QZDMXEthernetConfig::kProtocolArtNet2 || protocol == QZDMXEthernetConfig::kProtocolArtNet10)
        return m_last_poll_time.load() + kPollInterval;
    return std::numeric_limits<double>::infinity();
}

void QZDMXEthernetInterface::sendPeriodicPacketIfNeeded(bool readReplies)
{
    if (!m_options.controlPlane || m_closing || !hasSendSocket())
        return;
    const int protocol = config()->outprotocol();
    const double now = m_clock->now();
    if (now <= nextPeriodicTime(protocol))
        return;
    if (protocol == QZDMXEthernetConfig::kProtocolSACN) {
        sendUniverseDiscoveryPacket();
        m_last_poll_time = now;
        return;
    }
    broadcastArtNetPoll();
    if (readReplies) {
        readAvailableArtNetPacketsFromBroadcastSocket();
        m_artPollReplyList.cleanupExpiredReplies(now);
    }
}

void QZDMXEthernetInterface::broadcastArtNetPoll()
{
    const auto settings = m_settings.load();
    const auto poll = ArtNetControlPackets::artPoll();
    quint32 broadcast = m_defaultBroadcastAddress.load();
    if (broadcast == 0) {
        broadcast = settings->config->outprotocol() == QZDMXEthernetConfig::kProtocolArtNet10
                        ? UdpSocket::ipv4(10, 255, 255, 255)
                        : UdpSocket::ipv4(2, 255, 255, 255);
    }
    int error = 0;
    int unicastError = 0;
    bool sent = false;
    {
        std::lock_guard lock(m_sthreadLock);
        if (m_socket && m_socket->isOpen()) {
            sent = true;
            error = m_socket->sendTo(poll.data(), poll.size(), broadcast, m_destinationPort);
            if (settings->target == Settings::Unicast)
                unicastError = m_socket->sendTo(poll.data(), poll.size(), settings->targetAddress, m_destinationPort);
        }
    }
    if (!sent) {
        CTLog::log(QStringLiteral("Art-Net:  no open fd to send poll"));
        m_last_poll_time = m_clock->now() - 25.0;
        return;
    }
    if (error)
        CTLog::log(QStringLiteral("Art-Net Poll failed to send"));
    if (unicastError)
        CTLog::log(QStringLiteral("Art-Net Poll failed to send to unicast"));
    m_last_poll_time = m_clock->now();
}

void QZDMXEthernetInterface::sendUniverseDiscoveryPacket()
{
    // At most 12 universes: the packet fits a fixed buffer.
    std::array<quint8, kDiscoveryHeaderLength + 2 * DMXUniverseCount> packet{};
    const auto config = this->config();
    int error = 0;
    {
        std::lock_guard lock(m_sthreadLock);
        if (!m_socket || !m_socket->isOpen())
            return;
        const int n = std::clamp(m_outpages, 1, DMXUniverseCount);
        const int length = DMXDataPackets::writeUniverseDiscovery(packet, m_cid, config->sacnOutUniverse(), n);
        error = m_socket->sendTo(packet.data(), std::size_t(length), qToBigEndian(kDiscoveryGroup),
                                 m_destinationPort);
    }
    if (error)
        sendingFailure(kNoPageFailureBit, error, qToBigEndian(kDiscoveryGroup));
}

void QZDMXEthernetInterface::readAvailableArtNetPacketsFromBroadcastSocket()
{
    // Bounded, so a flood cannot keep the send thread from its other work.
    constexpr int kMostPerRound = 64;
    const auto config = this->config();
    const int in = config->inprotocol();
    const bool artNet = config->outprotocol() != QZDMXEthernetConfig::kProtocolSACN;
    const bool readDMX = m_dmxinputenabled.load() && in != QZDMXEthernetConfig::kProtocolSACN;
    for (int n = 0; n < kMostPerRound && m_sending; ++n) {
        quint32 address = 0;
        quint16 port = 0;
        qint64 length = -1;
        {
            std::lock_guard lock(m_sthreadLock);
            if (!m_socket || !m_socket->isOpen())
                return;
            length = m_socket->receive(m_prmessage.data(), m_prmessage.size(), std::chrono::milliseconds(0), &address, &port);
        }
        if (length < 0)
            return;
        // Dispatched outside the lock: a poll is answered from this thread.
        if (artNet)
            m_receiver->receivedArtNetMessage(QZDMXEthernetReceiver::Bytes(m_prmessage.data(), std::size_t(length)),
                                              address, port, readDMX);
    }
}

// ---------------------------------------------------------------- node programming and RDM

bool QZDMXEthernetInterface::sendControlPacket(std::span<const quint8> packet, quint32 address, ControlSocket which,
                                               const char *error)
{
    const auto config = this->config();
    const quint16 port = destinationPort(*config);
    int result = EBADF;
    bool haveSocket = false;
    {
        std::lock_guard lock(m_sthreadLock);
        const bool outputUsable = m_socket && m_socket->isOpen()
                                  && (which == ControlSocket::Output
                                      || (isSending() && config->outprotocol() != QZDMXEthernetConfig::kProtocolSACN));
        if (outputUsable) {
            haveSocket = true;
            result = m_socket->sendTo(packet.data(), packet.size(), address, port);
        }
    }
    if (!haveSocket && which == ControlSocket::OutputThenInput) {
        QZDMXEthernetReceiver *receiver = nullptr;
        if (m_receiver->isListening() && config->inprotocol() != QZDMXEthernetConfig::kProtocolSACN)
            receiver = m_receiver.get();
        else if (m_controlReceiver->isListening())
            receiver = m_controlReceiver.get();
        if (receiver) {
            haveSocket = true;
            result = receiver->sendTo(packet, address, port);
        }
    }
    if (!haveSocket) {
        if (which == ControlSocket::OutputThenInput)
            CTLog::log(QStringLiteral("no socket to send Art-Net RDM."));
        return false;
    }
    if (result != 0) {
        CTLog::log(QString::asprintf(error, UdpSocket::ipv4String(address).toLatin1().constData()));
        return false;
    }
    return true;
}

bool QZDMXEthernetInterface::sendArtRdmTODRequest(quint32 address, quint8 portAddressHi, quint8 portAddressLo)
{
    const auto packet = ArtNetControlPackets::artTodRequest(portAddressHi, portAddressLo);
    return sendControlPacket(packet, address, ControlSocket::Output, "ArtNet TOD request error, address %s\n");
}

bool QZDMXEthernetInterface::sendRawArtRDM(std::span<const quint8> message, quint32 address, quint8 portAddressHi,
                                           quint8 portAddressLo)
{
    const auto packet = ArtNetControlPackets::artRdm(message, portAddressHi, portAddressLo);
    if (!packet) {
        CTLog::log(QStringLiteral("RDM message shorter than its length byte: not sent."));
        return false;
    }
    return sendControlPacket(*packet, address, ControlSocket::OutputThenInput, "ArtNet RDM error, address %s\n");
}

bool QZDMXEthernetInterface::sendArtCommand(const QString &command, quint32 address)
{
    const auto packet = ArtNetControlPackets::artCommand(command);
    if (!packet)
        return false;
    return sendControlPacket(*packet, address, ControlSocket::OutputThenInput, "ArtNet Command error, address %s\n");
}

bool QZDMXEthernetInterface::sendArtAddress(std::span<const quint8> packet, quint32 address)
{
    // Never to a broadcast address: every node there would take the change.
    if ((qFromBigEndian(address) & 0xFF) == 0xFF)
        return false;
    int error = EBADF;
    {
        std::lock_guard lock(m_sthreadLock);
        if (!m_socket || !m_socket->isOpen())
            return false;
        error = m_socket->sendTo(packet.data(), packet.size(), address, m_destinationPort);
    }
    if (error) {
        sendingFailure(kNoPageFailureBit, error, address);
        return false;
    }
    return true;
}

bool QZDMXEthernetInterface::sendArtAddressCommand(quint8 command, quint32 address)
{
    return sendArtAddress(ArtNetControlPackets::artAddressCommand(command), address);
}

bool QZDMXEthernetInterface::sendArtAddressCommand(qint64 command)
{
    const QString target = config()->targetAddress();
    quint32 address = 0;
    if (target.isEmpty() || target.endsWith(QLatin1String("255")) || !UdpSocket::parseIPv4(target, &address))
        return false;
    return sendArtAddressCommand(quint8(((command % 256) + 256) % 256), address);
}

bool QZDMXEthernetInterface::sendArtAddressSetPortAddress(int portAddress, int portIndex, quint32 address)
{
    return sendArtAddress(ArtNetControlPackets::artAddressSetPortAddress(portAddress, portIndex), address);
}

bool QZDMXEthernetInterface::sendArtAddressSetPortName(const QString &shortName, const QString &longName, quint32 address)
{
    return sendArtAddress(ArtNetControlPackets::artAddressSetPortName(shortName, longName), address);
}

// Bit 7 set: take the value; clear: leave that part as it is.
void QZDMXEthernetInterface::programInputPortAddress(quint8 net, quint8 sub, quint8 universe)
{
    const auto take = [](quint8 value) { return (value & 0x80) != 0; };
    if (!take(net) && !take(sub) && !take(universe))
        return;
    // One change and one notice for the whole packet.
    updateConfig([&](QZDMXEthernetConfig &changed) {
        int pa = changed.artInPortAddress();
        if (take(universe))
            pa = QZDMXEthernetConfig::setUnivInPortAddress(universe & 0x0F, pa);
        if (take(sub))
            pa = QZDMXEthernetConfig::setSubSwInPortAddress(sub & 0x0F, pa);
        if (take(net))
            pa = QZDMXEthernetConfig::setNetSwInPortAddress(net & 0x7F, pa);
        changed.setArtInPortAddress(pa);
    });
    postDMXEthernetConfigChanged();
}

void QZDMXEthernetInterface::setInputUniverseAddress(quint8 value)
{
    programInputPortAddress(0, 0, value);
}

void QZDMXEthernetInterface::setInputSubnetAddress(quint8 value)
{
    programInputPortAddress(0, value, 0);
}

void QZDMXEthernetInterface::setInputNetAddress(quint8 value)
{
    programInputPortAddress(value, 0, 0);
}

// ---------------------------------------------------------------- state

int QZDMXEthernetInterface::outpages() const
{
    std::lock_guard lock(m_sthreadLock);
    return m_outpages;
}

QZDMXAddressUse QZDMXEthernetInterface::addressUse() const
{
    std::lock_guard lock(m_sthreadLock);
    return m_addr_use;
}

// ---------------------------------------------------------------- addresses and identity

QString QZDMXEthernetInterface::getNetIPStringForProtocolUniverse(int protocol, int universe)
{
    if (protocol >= QZDMXEthernetConfig::kProtocolSACN)
        return stringWithFormat("%i.%i.%i.%i", 239, 255, (universe / 256) % 256, universe % 256);
    const QStringList bytes = getEn0MACstring().split(QLatin1Char(':'));
    auto byteAt = [&](int i) {
        bool ok = false;
        const int v = i < bytes.size() ? bytes[i].toInt(&ok, 16) : 0;
        return ok ? v : 0;
    };
    return stringWithFormat("%i.%i.%i.%i", protocol == QZDMXEthernetConfig::kProtocolArtNet2 ? 2 : 10,
                            98 + (byteAt(3) & 15), byteAt(4), byteAt(5));
}

QString QZDMXEthernetInterface::getEn0MACstring()
{
    // The first interface by name with a hardware address, loopback left out.
    ifaddrs *list = nullptr;
    if (getifaddrs(&list) != 0)
        return QString();
    QString bestName;
    QString best;
    for (ifaddrs *a = list; a; a = a->ifa_next) {
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_PACKET || (a->ifa_flags & IFF_LOOPBACK))
            continue;
        const auto *ll = reinterpret_cast<const sockaddr_ll *>(a->ifa_addr);
        if (ll->sll_halen != 6 || std::all_of(ll->sll_addr, ll->sll_addr + 6, [](unsigned char b) { return b == 0; }))
            continue;
        const QString name = QString::fromLocal8Bit(a->ifa_name);
        if (!best.isNull() && name >= bestName)
            continue;
        bestName = name;
        best = stringWithFormat("%02x:%02x:%02x:%02x:%02x:%02x", ll->sll_addr[0], ll->sll_addr[1], ll->sll_addr[2],
                                ll->sll_addr[3], ll->sll_addr[4], ll->sll_addr[5]);
    }
    freeifaddrs(list);
    return best;
}

QZDMXEthernetInterface::CID QZDMXEthernetInterface::UUIDArray()
{
    static std::mutex lock;
    std::lock_guard guard(lock);
    CTUserDefaults &defaults = CTUserDefaults::standardUserDefaults();
    const QVariant stored = defaults.objectForKey(QLatin1String(E131UUIDKey));
    const QVariantList list = defaults.arrayForKey(QLatin1String(E131UUIDKey));
    CID cid{};
    bool valid = list.size() == int(cid.size());
    for (int i = 0; valid && i < list.size(); ++i) {
        bool ok = false;
        const int v = list[i].toString().toInt(&ok);
        valid = ok && v >= 0 && v <= 255;
        cid[size_t(i)] = quint8(v);
    }
    if (valid)
        return cid;
    if (stored.isValid())
        CTLog::reportStatusLevel(QStringLiteral("The stored sACN identifier is not valid: a new one is made."), StatusLevelError);
    const QByteArray bytes = CTUUID().data();
    QVariantList numbers;
    for (int i = 0; i < int(cid.size()); ++i) {
        cid[size_t(i)] = quint8(bytes[i]);
        numbers << int(cid[size_t(i)]);
    }
    defaults.setObjectForKey(numbers, QLatin1String(E131UUIDKey));
    return cid;
}

void QZDMXEthernetInterface::resetUUIDArray()
{
    CTUserDefaults::standardUserDefaults().removeObjectForKey(QLatin1String(E131UUIDKey));
    const CID cid = UUIDArray();
    for (const auto &shared : {sharedArtNetInterface(), sharedSACNInterface()}) {
        if (shared) {
            std::lock_guard lock(shared->m_sthreadLock);
            shared->m_cid = cid;
        }
    }
}

} // namespace tessaline
