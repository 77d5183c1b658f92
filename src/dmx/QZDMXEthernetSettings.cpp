/*
 * Holds a checked network DMX configuration as an immutable snapshot that readers take whole and
 * writers replace. Each change copies the current configuration, passes it through verifyConfig
 * and then makeSnapshot, which works out the kind of target once so that readers need not parse
 * its text. The default broadcast address is kept beside the snapshot; finding it may also write
 * it back as the target through the same update path and announce the change.
 */
#include "dmx/QZDMXEthernetSettings.h"

#include "foundation/CTLog.h"
#include "platform/CTNotificationCenter.h"
#include "platform/UdpSocket.h"

namespace tessaline {

QZDMXEthernetSettings::QZDMXEthernetSettings(const QZDMXEthernetConfig &config, const void *owner)
    : m_owner(owner)
{
    QZDMXEthernetConfig checked = config;
    verifyConfig(checked);
    m_snapshot.store(makeSnapshot(std::make_shared<const QZDMXEthernetConfig>(checked)));
}

// Corrects the caller's copy in place, so it must run before makeSnapshot takes the values. It
// also writes m_localListen, so even a configuration passed in just for checking changes what
// localListen() answers.
void QZDMXEthernetSettings::verifyConfig(QZDMXEthernetConfig &config)
{
    if (config.outprotocol() == QZDMXEthernetConfig::kProtocolSACN) {
        // With sACN a target ending in 255 is taken for a broadcast address and sending to a
        // target is turned off, which leaves the universe's multicast group.
        if (config.sendToTarget() && config.targetAddress().endsWith(QLatin1String("255")))
            config.setSendToTarget(false);
        // Priority 0 becomes 100 and 250 becomes 200, while 1 to 200 pass unchanged.
        if (config.acnPriority() < 1)
            config.setAcnPriority(100);
        else if (config.acnPriority() >= 201)
            config.setAcnPriority(200);
    }
    m_localListen = config.inprotocol() != config.outprotocol();
}

std::shared_ptr<const QZDMXEthernetSettings::Snapshot>
QZDMXEthernetSettings::makeSnapshot(std::shared_ptr<const QZDMXEthernetConfig> config)
{
    auto snapshot = std::make_shared<Snapshot>();
    snapshot->config = config;
    if (config->sendToTarget()) {
        const QString target = config->targetAddress();
        if (target.isEmpty()) {
            snapshot->target = Snapshot::SkipPages;
        } else if (target == QLatin1String("*")) {
            snapshot->target = Snapshot::DefaultTarget;
        } else if (UdpSocket::parseIPv4(target, &snapshot->targetAddress)) {
            snapshot->target = Snapshot::Unicast;
        } else {
            // Sending to a misread address would broadcast; send nothing instead.
            snapshot->target = Snapshot::SkipPages;
            CTLog::reportStatusLevel(QStringLiteral("DMX Ethernet target address not valid: %1").arg(target), StatusLevelError);
        }
    }
    return snapshot;
}

// Read, changed and replaced under one lock: a change from the receiving or
// send thread never undoes one made meanwhile on the main thread.
void QZDMXEthernetSettings::update(const std::function<void(QZDMXEthernetConfig &)> &change)
{
    // change runs with m_lock held and the mutex is not recursive, so it must not call update,
    // defaultBroadcast or setDefaultBroadcast on this object.
    std::lock_guard lock(m_lock);
    QZDMXEthernetConfig changed = *m_snapshot.load()->config;
    change(changed);
    verifyConfig(changed);
    m_snapshot.store(makeSnapshot(std::make_shared<const QZDMXEthernetConfig>(changed)));
}

void QZDMXEthernetSettings::postChanged() const
{
    CTNotification notification;
    notification.name = QLatin1String(DMXEthernetConfigChangedNotification);
    notification.object = m_owner;
    notification.payload = config();
    CTNotificationCenter::defaultCenter().postOnMainThread(std::move(notification));
}

QString QZDMXEthernetSettings::defaultBroadcast() const
{
    std::lock_guard lock(m_lock);
    return m_defaultBroadcast;
}

void QZDMXEthernetSettings::setDefaultBroadcast(const QString &text, quint32 address)
{
    std::lock_guard lock(m_lock);
    m_defaultBroadcast = text;
    m_defaultBroadcastAddress = address;
}

void QZDMXEthernetSettings::findDefaultBroadcastAddress(const BroadcastLookup &lookup, const QZDMXEthernetConfig &config)
{
    QString preferred = config.preferredAddressForArtNet();
    // A null string tells the lookup that no local address is preferred.
    if (config.useAnyInADDR() || preferred == QLatin1String("0.0.0.0"))
        preferred = QString();
    const QString prefix = config.outprotocol() == QZDMXEthernetConfig::kProtocolArtNet2 ? QStringLiteral("2")
                                                                                          : QStringLiteral("10");
    QString broadcast = lookup(preferred, prefix);
    quint32 address = 0;
    if (broadcast.isNull() || !UdpSocket::parseIPv4(broadcast, &address)) {
        broadcast = QStringLiteral("127.0.0.1");
        address = UdpSocket::ipv4(127, 0, 0, 1);
        CTLog::reportStatusLevel(QStringLiteral("No external ethernet connection for output."), StatusLevelNotice);
    }
    setDefaultBroadcast(broadcast, address);
    if (config.setTargetToBroadcast()) {
        // update starts from the current configuration and not from config, so a change published
        // since the caller took its copy survives. With sACN, verifyConfig then turns target
        // sending off if the address ends in 255.
        update([&](QZDMXEthernetConfig &changed) { changed.setTargetAddress(broadcast); });
        postChanged();
    } else if (config.sendToTarget()) {
        CTLog::reportStatusLevel(QStringLiteral("ethernet broadcast address: %1").arg(broadcast), StatusLevelProgress);
    }
}

} // namespace tessaline
