#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>

class QSocketNotifier;

namespace tessaline {

// Posted on the main thread, object nil, after the address lists were refreshed.
inline constexpr char NetworkIPv4ConfigurationChangedNotification[] = "kQZNetworkIPv4ConfigurationChanged";

// Keeps the host's IPv4 interface addresses and their broadcast (or peer)
// addresses, and announces every change of them. The change source is an
// rtnetlink socket that only listens (RTMGRP_IPV4_IFADDR), watched on the
// main thread; the addresses come from getifaddrs.
// Threads: the shared instance is made and released on the main thread (the
// class operations hop there and wait); the lists are immutable snapshots
// replaced whole under a short lock, so a lookup on any thread reads a list
// that nobody changes while it reads.
class QZNetworkIPv4Notifier
{
public:
    // One snapshot: the addresses in the system's interface order and, index for
    // index, the broadcast or peer address (the empty text when the interface has none).
    struct AddressLists
    {
        QStringList ipv4Addresses;
        QStringList broadcastAddresses;
    };

    // Reads the host's addresses once; empty lists when the query fails.
    static AddressLists readInterfaceAddresses();

    static void createSharedQZNetworkIPv4Notifier(); // does nothing when one exists
    static void releaseSharedQZNetworkIPv4Notifier();
    static std::shared_ptr<QZNetworkIPv4Notifier> sharedQZNetworkIPv4Notifier();

    // Lookups over the shared instance's lists; without one nothing is found.
    // A null text stands for "none". As on the platform, an empty prefix
    // begins no address.
    static QString findIPv4InterfaceAddressWithPrefix(const QString &prefix);
    static bool hasIPv4InterfaceMatching(const QString &address);
    static QString findNonLocalIPv4InterfaceAddressWithPrefixPreferredAddress(const QString &prefix,
                                                                            const QString &preferredAddress);
    static QString findNonLocalIPv4InterfaceAddressAlternatePrefix(const QString &address,
                                                                   const QString &alternatePrefix);
    static QString findIPv4AddressBestMatching(const QString &address);
    static QString findBroadcastAddressBestMatching(const QString &address);
    // The number of leading dotted parts equal as texts (0 to 4); 0 unless both have four.
    static int matchScoreForAddressToParts(const QString &address, const QStringList &parts);

    QZNetworkIPv4Notifier();
    ~QZNetworkIPv4Notifier();
    QZNetworkIPv4Notifier(const QZNetworkIPv4Notifier &) = delete;
    QZNetworkIPv4Notifier &operator=(const QZNetworkIPv4Notifier &) = delete;

    // Main thread. Opens the listening socket and watches it; false (and no
    // watcher, the lists still usable) when the system refuses.
    bool initChangeCallbackWithContext(void *context);
    void removeCallback();
    bool callbackAdded() const { return m_callbackAdded; }
    void getIPv4InterfaceAddresses();

    std::shared_ptr<const AddressLists> addressLists() const;
    QStringList ipv4Addresses() const;
    void setIpv4Addresses(const QStringList &addresses);
    QStringList broadcastAddresses() const;
    void setBroadcastAddresses(const QStringList &addresses);
    // Replaces both lists in one step, so no reader sees one new and one old.
    void setIpv4AddressesBroadcastAddresses(const QStringList &addresses, const QStringList &broadcastAddresses);

private:
    void socketActivated();
    bool drainSocket(); // true when an address changed or messages were lost
    void setAddressLists(std::shared_ptr<const AddressLists> lists);
    static std::shared_ptr<const AddressLists> sharedAddressLists();

    int m_storeRef = -1;                          // the rtnetlink socket (owned)
    std::unique_ptr<QSocketNotifier> m_sourceRef; // watches it on the main thread
    bool m_callbackAdded = false;
    void *m_context = nullptr;

    mutable std::mutex m_listsLock;               // guards the pointer only
    std::shared_ptr<const AddressLists> m_lists;
};

// The dotted texts of every IPv4 interface address, loopback included, in the
// system's order, read once without the watcher. Any thread.
QStringList localIPv4AddressStrings();

} // namespace tessaline
