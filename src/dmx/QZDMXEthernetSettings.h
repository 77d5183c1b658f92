#pragma once

#include "dmx/QZDMXEthernetConfig.h"
#include "foundation/SharedSnapshot.h"

#include <QString>
#include <QtGlobal>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

// The configuration of one network DMX interface as the threads that send,
// receive and answer see it: an immutable snapshot (the checked
// configuration and the unicast target read from it) replaced whole, and
// the default broadcast address found when the output socket is made.
//
// Threads: any thread reads; snapshot() is one short-locked copy and never
// allocates, so the output loop may call it. Every change (main thread,
// send thread, receiving thread for an ArtAddress) reads, changes and
// replaces the snapshot under m_lock, so changes from several threads never
// undo one another. m_lock also guards the broadcast text.
namespace tessaline {

inline constexpr char DMXEthernetConfigChangedNotification[] = "QZDMXEthernetConfigChanged";

class QZDMXEthernetSettings
{
public:
    // Finds the default broadcast address from the preferred local address and
    // fallback prefix; a null text when there is none.
    using BroadcastLookup = std::function<QString(const QString &preferred, const QString &prefix)>;

    struct Snapshot
    {
        std::shared_ptr<const QZDMXEthernetConfig> config;
        enum Target { NoTarget, Unicast, DefaultTarget, SkipPages } target = NoTarget;
        quint32 targetAddress = 0; // network order, for Unicast
    };

    // owner is the object "QZDMXEthernetConfigChanged" is posted for.
    QZDMXEthernetSettings(const QZDMXEthernetConfig &config, const void *owner);

    std::shared_ptr<const Snapshot> snapshot() const { return m_snapshot.load(); }
    std::shared_ptr<const QZDMXEthernetConfig> config() const { return m_snapshot.load()->config; }
    // Applies change to a copy of the current configuration, checks it and publishes it.
    void update(const std::function<void(QZDMXEthernetConfig &)> &change);
    // Brings a configuration within what the protocol allows.
    void verifyConfig(QZDMXEthernetConfig &config);
    bool localListen() const { return m_localListen.load(); }
    // Posts "QZDMXEthernetConfigChanged" with the current configuration on the main thread.
    void postChanged() const;

    // Finds where Art-Net goes without a unicast target (this computer's
    // broadcast address, loopback when there is none); the target too when
    // the configuration asks for it (send thread, on making the socket).
    void findDefaultBroadcastAddress(const BroadcastLookup &lookup, const QZDMXEthernetConfig &config);
    QString defaultBroadcast() const;
    quint32 defaultBroadcastAddress() const { return m_defaultBroadcastAddress.load(); }
    void setDefaultBroadcast(const QString &text, quint32 address);

private:
    static std::shared_ptr<const Snapshot> makeSnapshot(std::shared_ptr<const QZDMXEthernetConfig> config);

    const void *const m_owner;
    mutable std::mutex m_lock;
    SharedSnapshot<Snapshot> m_snapshot;
    QString m_defaultBroadcast;
    std::atomic<quint32> m_defaultBroadcastAddress{0};
    std::atomic<bool> m_localListen{false};
};

} // namespace tessaline
