/*
 * Builds one network interface from its parts and drives it: the constructor ties the receiver and
 * the control handler together with lambdas, and the send thread then calls sendIfDue, which runs
 * the sender's round and, after a sent one, the control handler's. Switching DMX input on or off
 * also updates the control socket. Two process-wide instances, one for Art-Net and one for sACN,
 * are made, handed out and closed through g_sharedLock. The last functions work out this
 * computer's identity on the network: its Art-Net address, hardware address and stored sACN
 * identifier.
 */
#include "dmx/QZDMXEthernetInterface.h"

#include "dmx/QZDMXInputCenter.h"
#include "foundation/CTLog.h"
#include "foundation/CTUUID.h"
#include "foundation/QZNetworkIPv4Notifier.h"
#include "platform/CTNumberText.h"
#include "platform/CTUserDefaults.h"

#include <QVariantList>

#include <algorithm>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>

namespace tessaline {

namespace {

// Guards the two pointers, not the objects behind them. The getters return a shared_ptr copy, so
// an instance outlives its removal here for as long as a caller holds it.
std::mutex g_sharedLock;
std::shared_ptr<QZDMXEthernetInterface> g_sharedArtNet;
std::shared_ptr<QZDMXEthernetInterface> g_sharedSACN;

// Takes the pointer out under the lock but closes after releasing it: close() joins the send
// thread, and a caller of a shared getter would otherwise wait for that. From the move on the
// getters answer null; other holders are left with a closed instance.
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

QZDMXEthernetInterface::BroadcastLookup hostBroadcastLookup()
{
    return [](const QString &preferred, const QString &prefix) {
        const QString address = QZNetworkIPv4Notifier::findNonLocalIPv4InterfaceAddressAlternatePrefix(preferred, prefix);
        return address.isNull() ? QString() : QZNetworkIPv4Notifier::findBroadcastAddressBestMatching(address);
    };
}

} // namespace

// ---------------------------------------------------------------- lifetime

QZDMXEthernetInterface::QZDMXEthernetInterface(const QZDMXEthernetConfig &config)
    : QZDMXEthernetInterface(config, Options(), BroadcastLookup())
{
}

// The members are built in the order of their declaration, so m_options is filled before the
// sender reads from it. A null broadcastLookup falls back to the host's own lookup.
QZDMXEthernetInterface::QZDMXEthernetInterface(const QZDMXEthernetConfig &config, Options options,
                                               BroadcastLookup broadcastLookup)
    : m_options(std::move(options))
    , m_settings(config, this)
    , m_sender(m_settings, m_artPollReplyList, m_options, m_options.socketFactory, m_options.clock,
               broadcastLookup ? std::move(broadcastLookup) : hostBroadcastLookup(), UUIDArray())
{
    // The input and the control socket hand control packets to the handler;
    // neither listens before the handler exists.
    QZDMXEthernetReceiver::Options input = m_options.input;
    // m_control is still null at this point; the lambda reads it when called, not when made. A
    // function already given in the options is kept.
    if (!input.ownSender)
        input.ownSender = [this](quint32 address, quint16 port) { return m_control->isOwnSender(address, port); };
    if (!input.controlHandler) {
        input.controlHandler = [this](quint16 opCode, QZDMXEthernetReceiver::Bytes datagram, quint32 address,
                                      quint16 port) { m_control->receivedControlPacket(opCode, datagram, address, port); };
    }
    // Copied before input is moved into the receiver, so that the control socket gets the same
    // options with both functions filled in.
    QZDMXEthernetReceiver::Options control = input;
    m_receiver = std::make_unique<QZDMXEthernetReceiver>([this] { return this->config(); }, std::move(input));
    m_control = std::make_unique<QZArtNetControlHandler>(m_settings, m_sender, m_artPollReplyList, *m_receiver,
                                                         m_dmxinputenabled, m_options.clock, m_options.controlPlane,
                                                         std::move(control), m_options.isThisComputer);
    // Started last, because sendIfDue uses m_control from its first round.
    if (m_options.sendThread)
        m_sender.startThread([this] { return sendIfDue(); });
}

QZDMXEthernetInterface::~QZDMXEthernetInterface()
{
    close();
}

// Stops the sources of incoming packets before the sender, since the control handler that receives
// them refers to it. The destructor calls this again after an explicit close, so each step has to
// bear a second call.
void QZDMXEthernetInterface::close()
{
    stopListening();
    m_control->stopControlListening();
    m_sender.close();
}

double QZDMXEthernetInterface::sendIfDue()
{
    const QZDMXEthernetSender::Round round = m_sender.sendRound();
    switch (round.result) {
    case QZDMXEthernetSender::RoundResult::Stopped:
        m_control->updateControlListening();
        return round.next;
    case QZDMXEthernetSender::RoundResult::NoSocket:
        return round.next;
    case QZDMXEthernetSender::RoundResult::Sent:
        break;
    }
    // The control handler's round is reached only after a Sent round; a stopped sender just lets
    // the handler update its control socket. The earlier time wins: 12.0 and 10.5 give 10.5.
    return std::min(round.next, m_control->round());
}

void QZDMXEthernetInterface::setConfig(const QZDMXEthernetConfig &config)
{
    // Replaces the whole configuration, so to change one field start from a copy of config(), as
    // setSharedArtNetToDisabled does.
    m_settings.update([&](QZDMXEthernetConfig &changed) { changed = config; });
}

// ---------------------------------------------------------------- DMX input

bool QZDMXEthernetInterface::setEnableDMXIn(bool on)
{
    // Set before listening starts: the control handler was given this flag, and startListening
    // clears it again on failure. Setting it afterwards would hide that failure.
    m_dmxinputenabled = on;
    if (!on) {
        stopListening();
        m_control->updateControlListening();
        return true;
    }
    m_control->startInputListening([this] { startListening(); });
    m_control->updateControlListening();
    return m_receiver->isListening();
}

void QZDMXEthernetInterface::startListening()
{
    // When already listening, this changes nothing. A failed start takes the flag back, so
    // dmxInputEnabled does not report an input that is not there.
    if (!m_receiver->isListening() && !m_receiver->startListening())
        m_dmxinputenabled = false;
}

void QZDMXEthernetInterface::stopListening()
{
    // Only a receiver that was listening closes the shared merge, so closing an interface without
    // input leaves the merge to whoever uses it. The receiver stops first, so that it no longer
    // delivers when the merge closes.
    if (m_receiver && m_receiver->isListening()) {
        m_receiver->stopListening();
        QZDMXInputCenter::closeSharedDMXInputCenter();
    }
}

// ---------------------------------------------------------------- shared instances

namespace {

std::shared_ptr<QZDMXEthernetInterface> initShared(std::shared_ptr<QZDMXEthernetInterface> &shared,
                                                   const QZDMXEthernetConfig &config, QZDMXEthernetInterface::Options options)
{
    // Held through construction so that two callers cannot make two instances. The constructor
    // must therefore not call the shared getters: std::mutex is not recursive. When an instance
    // exists, the given configuration and options are ignored.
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
    // config() is a read-only snapshot, so a copy is edited and set. The instance stays shared;
    // its output is switched off and its node list emptied.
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
    // Only zeroes the levels: the instance remains open and shared, and one that is not sending is
    // left alone.
    if (const auto shared = sharedArtNetInterface(); shared && shared->isSending())
        shared->zeroBuffer();
}

void QZDMXEthernetInterface::shutdownSharedSACNInterface()
{
    if (const auto shared = sharedSACNInterface(); shared && shared->isSending())
        shared->zeroBuffer();
}

// ---------------------------------------------------------------- addresses and identity

QString QZDMXEthernetInterface::getNetIPStringForProtocolUniverse(int protocol, int universe)
{
    // The universe number fills the last two bytes: universe 300 gives 239.255.1.44.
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
        // Leaves out interfaces whose hardware address is not 6 bytes long or is all zeros.
        if (ll->sll_halen != 6 || std::all_of(ll->sll_addr, ll->sll_addr + 6, [](unsigned char b) { return b == 0; }))
            continue;
        const QString name = QString::fromLocal8Bit(a->ifa_name);
        // Keeps the name that sorts lowest, whatever order the system lists them in: eth0 wins
        // over wlan0.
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
    // Makes reading, checking and storing one step, so that two threads on first use cannot end up
    // with different identifiers.
    static std::mutex lock;
    std::lock_guard guard(lock);
    CTUserDefaults &defaults = CTUserDefaults::standardUserDefaults();
    const QVariant stored = defaults.objectForKey(QLatin1String(E131UUIDKey));
    const QVariantList list = defaults.arrayForKey(QLatin1String(E131UUIDKey));
    CID cid{};
    // One bad entry rejects the whole list. Entries are read through their text, so "17" passes as
    // well as 17, while 256 fails.
    bool valid = list.size() == int(cid.size());
    for (int i = 0; valid && i < list.size(); ++i) {
        bool ok = false;
        const int v = list[i].toString().toInt(&ok);
        valid = ok && v >= 0 && v <= 255;
        cid[size_t(i)] = quint8(v);
    }
    if (valid)
        return cid;
    // A missing value is normal on first use and goes unreported; only a value that is present but
    // invalid is logged.
    if (stored.isValid())
        CTLog::reportStatusLevel(QStringLiteral("The stored sACN identifier is not valid: a new one is made."), StatusLevelError);
    const QByteArray bytes = CTUUID().data();
    QVariantList numbers;
    for (int i = 0; i < int(cid.size()); ++i) {
        cid[size_t(i)] = quint8(bytes[i]);
        numbers << int(cid[size_t(i)]);
    }
    // Stored so that the next start uses the same identifier, by which E1.31 receivers tell
    // sources apart.
    defaults.setObjectForKey(numbers, QLatin1String(E131UUIDKey));
    return cid;
}

void QZDMXEthernetInterface::resetUUIDArray()
{
    // With the key gone, UUIDArray makes and stores a new identifier. Existing senders keep the
    // one they were built with until setCID hands them the new one.
    CTUserDefaults::standardUserDefaults().removeObjectForKey(QLatin1String(E131UUIDKey));
    const CID cid = UUIDArray();
    for (const auto &shared : {sharedArtNetInterface(), sharedSACNInterface()}) {
        if (shared) {
            shared->m_sender.setCID(cid);
        }
    }
}

} // namespace tessaline
