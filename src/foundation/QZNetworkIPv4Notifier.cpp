/*
 * Turns kernel address events into fresh snapshots of the host's IPv4 addresses and answers
 * lookups from them. A netlink message serves only as a signal: socketActivated drains the socket,
 * reads every interface again, stores the new snapshot and then posts the notification. The static
 * lookups take the shared instance's current snapshot once and work on that, so a refresh in the
 * middle of a search can't mix old and new entries. One lock covers the shared pointer and another
 * the snapshot pointer, and neither is held while waiting for the main thread.
 */
#include "foundation/QZNetworkIPv4Notifier.h"

#include "foundation/CTLog.h"
#include "platform/CTNotificationCenter.h"
#include "platform/CopyUnderLock.h"
#include "platform/MainThread.h"

#include <QSocketNotifier>

#include <algorithm>
#include <arpa/inet.h>
#include <asm/types.h>
#include <cerrno>
#include <cstring>
#include <ifaddrs.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tessaline {

namespace {

// Compared as plain text and needs no dot, since an address part ends at 255 and so no other first
// part begins with these digits.
constexpr char kLoopbackPrefix[] = "127";
constexpr int kAddressParts = 4;

std::mutex s_sharedLock; // guards s_shared (the pointer only)
std::shared_ptr<QZNetworkIPv4Notifier> s_shared;

QString dottedText(const sockaddr *address)
{
    // The null check matters because an interface may carry no broadcast or peer address; the null
    // text returned then stands for "none".
    if (address == nullptr || address->sa_family != AF_INET)
        return QString();
    char text[INET_ADDRSTRLEN] = {};
    const auto *in = reinterpret_cast<const sockaddr_in *>(address);
    if (inet_ntop(AF_INET, &in->sin_addr, text, sizeof text) == nullptr)
        return QString();
    return QString::fromLatin1(text);
}

// NSString's hasPrefix: answers NO for an empty prefix.
bool hasPrefix(const QString &text, const QString &prefix)
{
    return !prefix.isEmpty() && text.startsWith(prefix);
}

qsizetype bestMatchIndex(const QStringList &addresses, const QString &wanted)
{
    const QStringList parts = wanted.split(u'.');
    if (parts.size() != kAddressParts)
        return -1;
    int bestScore = 0;
    qsizetype best = -1;
    for (qsizetype i = 0; i < addresses.size(); ++i) {
        const int score = QZNetworkIPv4Notifier::matchScoreForAddressToParts(addresses.at(i), parts);
        // Strictly greater, from a start of 0: an address whose first part differs is never
        // chosen, and among equal scores the earliest in the list wins.
        if (score > bestScore) {
            bestScore = score;
            best = i;
        }
    }
    return best;
}

} // namespace

QZNetworkIPv4Notifier::AddressLists QZNetworkIPv4Notifier::readInterfaceAddresses()
{
    AddressLists lists;
    ifaddrs *all = nullptr;
    if (getifaddrs(&all) != 0)
        return lists;
    for (const ifaddrs *ifa = all; ifa != nullptr; ifa = ifa->ifa_next) {
        if (ifa->ifa_addr == nullptr || ifa->ifa_addr->sa_family != AF_INET)
            continue;
        const QString address = dottedText(ifa->ifa_addr);
        if (address.isEmpty() || address.contains(u':'))
            continue;
        // The broadcast and peer addresses share one union in ifaddrs, so the interface flags must
        // decide which of them is read.
        QString broadcast;
        if (ifa->ifa_flags & IFF_BROADCAST)
            broadcast = dottedText(ifa->ifa_broadaddr);
        else if (ifa->ifa_flags & IFF_POINTOPOINT)
            broadcast = dottedText(ifa->ifa_dstaddr);
        // Both lists grow together in each pass, even without a broadcast address;
        // findBroadcastAddressBestMatching relies on the equal indexes.
        lists.ipv4Addresses.append(address);
        lists.broadcastAddresses.append(broadcast.isNull() ? QStringLiteral("") : broadcast);
    }
    freeifaddrs(all);
    return lists;
}

QStringList localIPv4AddressStrings()
{
    return QZNetworkIPv4Notifier::readInterfaceAddresses().ipv4Addresses;
}

void QZNetworkIPv4Notifier::createSharedQZNetworkIPv4Notifier()
{
    // Kept outside the locked block so the instance can be set up after the lock is released.
    // Waiting for the main thread with the lock held would deadlock if that thread were itself
    // asking for the shared instance.
    std::shared_ptr<QZNetworkIPv4Notifier> notifier;
    {
        std::lock_guard lock(s_sharedLock);
        if (s_shared)
            return;
        notifier = std::make_shared<QZNetworkIPv4Notifier>();
        s_shared = notifier;
    }
    // Listening starts before the first read, so an address that changes between the two steps is
    // still queued on the socket and causes another read. Until the read ends, lookups find the
    // empty lists made by the constructor. This first read posts no notification.
    performOnMainThread([notifier] { notifier->initChangeCallbackWithContext(nullptr); }, true);
    notifier->getIPv4InterfaceAddresses();
}

void QZNetworkIPv4Notifier::releaseSharedQZNetworkIPv4Notifier()
{
    std::shared_ptr<QZNetworkIPv4Notifier> notifier;
    {
        std::lock_guard lock(s_sharedLock);
        // Taken out of the shared slot first, so new lookups find no instance while the callback
        // is being removed. Callers that already hold the pointer keep the object alive, with its
        // last lists but no more updates.
        notifier = std::move(s_shared);
        s_shared.reset();
    }
    if (notifier)
        performOnMainThread([notifier] { notifier->removeCallback(); }, true);
}

std::shared_ptr<QZNetworkIPv4Notifier> QZNetworkIPv4Notifier::sharedQZNetworkIPv4Notifier()
{
    std::lock_guard lock(s_sharedLock);
    return s_shared;
}

std::shared_ptr<const QZNetworkIPv4Notifier::AddressLists> QZNetworkIPv4Notifier::sharedAddressLists()
{
    const std::shared_ptr<QZNetworkIPv4Notifier> notifier = sharedQZNetworkIPv4Notifier();
    // Answers empty lists instead of null when there is no instance, so the lookups can use the
    // result unchecked. The snapshot stays valid even if the notifier is released meanwhile.
    return notifier ? notifier->addressLists() : std::make_shared<const AddressLists>();
}

QString QZNetworkIPv4Notifier::findIPv4InterfaceAddressWithPrefix(const QString &prefix)
{
    const auto lists = sharedAddressLists();
    for (const QString &address : lists->ipv4Addresses) {
        if (hasPrefix(address, prefix))
            return address;
    }
    return QString();
}

bool QZNetworkIPv4Notifier::hasIPv4InterfaceMatching(const QString &address)
{
    return !address.isNull() && sharedAddressLists()->ipv4Addresses.contains(address);
}

// Three choices in order: the first address with the prefix, then the preferred address if the
// host has it, then an address outside loopback. The prefix search doesn't exclude loopback, so a
// prefix of "127" can return 127.0.0.1.
QString QZNetworkIPv4Notifier::findNonLocalIPv4InterfaceAddressWithPrefixPreferredAddress(
    const QString &prefix, const QString &preferredAddress)
{
    const auto lists = sharedAddressLists();
    const QStringList &addresses = lists->ipv4Addresses;
    for (const QString &address : addresses) {
        if (hasPrefix(address, prefix))
            return address;
    }
    if (!preferredAddress.isNull() && addresses.contains(preferredAddress))
        return preferredAddress;
    QString found;
    for (const QString &address : addresses) {
        // No break here, so the last suitable address in interface order wins, unlike the prefix
        // search above, which takes the first.
        if (!hasPrefix(address, QLatin1String(kLoopbackPrefix)) && address != preferredAddress)
            found = address;
    }
    return found;
}

// Keeps the given address while the host still has it; otherwise takes the last one with the
// alternate prefix, and failing that the last one outside loopback. The result is null when none
// of these exists.
QString QZNetworkIPv4Notifier::findNonLocalIPv4InterfaceAddressAlternatePrefix(const QString &address,
                                                                              const QString &alternatePrefix)
{
    const auto lists = sharedAddressLists();
    const QStringList &addresses = lists->ipv4Addresses;
    if (!address.isNull() && addresses.contains(address))
        return address;
    QString found;
    for (const QString &candidate : addresses) {
        if (hasPrefix(candidate, alternatePrefix))
            found = candidate;
    }
    if (!found.isNull())
        return found;
    for (const QString &candidate : addresses) {
        if (!hasPrefix(candidate, QLatin1String(kLoopbackPrefix)))
            found = candidate;
    }
    return found;
}

QString QZNetworkIPv4Notifier::findIPv4AddressBestMatching(const QString &address)
{
    const auto lists = sharedAddressLists();
    const qsizetype index = bestMatchIndex(lists->ipv4Addresses, address);
    return index < 0 ? QString() : lists->ipv4Addresses.at(index);
}

QString QZNetworkIPv4Notifier::findBroadcastAddressBestMatching(const QString &address)
{
    const auto lists = sharedAddressLists();
    const qsizetype index = bestMatchIndex(lists->ipv4Addresses, address);
    // The setters can replace either list alone, so the broadcast list may be shorter than the
    // address list. A null answer means no match; an empty one means the matched interface has no
    // broadcast address.
    if (index < 0 || index >= lists->broadcastAddresses.size())
        return QString();
    return lists->broadcastAddresses.at(index);
}

int QZNetworkIPv4Notifier::matchScoreForAddressToParts(const QString &address, const QStringList &parts)
{
    const QStringList own = address.split(u'.');
    if (own.size() != kAddressParts || parts.size() != kAddressParts)
        return 0;
    int score = 0;
    while (score < kAddressParts && own.at(score) == parts.at(score))
        ++score;
    return score;
}

QZNetworkIPv4Notifier::QZNetworkIPv4Notifier()
    : m_lists(std::make_shared<const AddressLists>())
{
}

QZNetworkIPv4Notifier::~QZNetworkIPv4Notifier()
{
    // The last holder may let go on any thread, but the socket notifier belongs to the main
    // thread, so the removal hops there and waits, which keeps this object alive until it is done.
    // After a normal release the flag is already false and no hop is made.
    if (m_callbackAdded)
        performOnMainThread([this] { removeCallback(); }, true);
}

bool QZNetworkIPv4Notifier::initChangeCallbackWithContext(void *context)
{
    // A second call keeps the existing socket and also the context given first.
    if (m_callbackAdded)
        return true;
    const int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
    if (fd < 0) {
        CTLog::log(QStringLiteral("IPv4 watcher: no rtnetlink socket (%1)").arg(QString::fromLocal8Bit(strerror(errno))));
        return false;
    }
    sockaddr_nl local{};
    local.nl_family = AF_NETLINK;
    // Subscribes to IPv4 address changes only; link and route changes don't wake this socket.
    local.nl_groups = RTMGRP_IPV4_IFADDR;
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&local), sizeof local) != 0) {
        // Logged before the close, which could overwrite errno.
        CTLog::log(QStringLiteral("IPv4 watcher: could not listen for address changes (%1)")
                       .arg(QString::fromLocal8Bit(strerror(errno))));
        ::close(fd);
        return false;
    }
    m_storeRef = fd;
    m_context = context;
    m_sourceRef = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    // The notifier is also the connection's context object, so destroying it in removeCallback
    // ends the connection that holds this raw pointer.
    QObject::connect(m_sourceRef.get(), &QSocketNotifier::activated, m_sourceRef.get(),
                     [this] { socketActivated(); });
    m_callbackAdded = true;
    return true;
}

void QZNetworkIPv4Notifier::removeCallback()
{
    if (!m_callbackAdded)
        return;
    // The notifier goes before the descriptor is closed; otherwise the event loop could watch a
    // closed descriptor, or one whose number has been reused.
    m_sourceRef.reset();
    ::close(m_storeRef);
    m_storeRef = -1;
    m_context = nullptr;
    m_callbackAdded = false;
}

// Reads until the socket is empty, so a burst of messages leads to one refresh instead of one for
// each message.
bool QZNetworkIPv4Notifier::drainSocket()
{
    bool changed = false;
    // Aligned because the message headers are read in place from this buffer.
    alignas(nlmsghdr) char buffer[8192];
    for (;;) {
        sockaddr_nl sender{};
        socklen_t senderLength = sizeof sender;
        const ssize_t length = ::recvfrom(m_storeRef, buffer, sizeof buffer, MSG_DONTWAIT,
                                          reinterpret_cast<sockaddr *>(&sender), &senderLength);
        if (length < 0) {
            if (errno == EINTR)
                continue;
            if (errno == ENOBUFS) { // the kernel dropped messages: assume a change
                changed = true;
                continue;
            }
            return changed; // EAGAIN: drained
        }
        if (length == 0)
            return changed;
        if (sender.nl_pid != 0) // only the kernel speaks for the interfaces
            continue;
        // Walks the messages by hand: the NLMSG_ macros compare signed and
        // unsigned lengths.
        const std::size_t total = std::size_t(length);
        std::size_t offset = 0;
        while (total - offset >= sizeof(nlmsghdr)) {
            const auto *header = reinterpret_cast<const nlmsghdr *>(buffer + offset);
            // A length below the header size could leave the offset standing still and loop
            // forever, and one beyond the received bytes would read past them; either ends the
            // walk of this datagram.
            if (header->nlmsg_len < sizeof(nlmsghdr) || header->nlmsg_len > total - offset)
                break;
            if (header->nlmsg_type == RTM_NEWADDR || header->nlmsg_type == RTM_DELADDR)
                changed = true;
            // Messages start on 4-byte boundaries, so one of 45 bytes advances by 48. The last may
            // lack its padding; capping the step at what remains keeps the unsigned total - offset
            // from wrapping around.
            offset += std::min<std::size_t>(NLMSG_ALIGN(header->nlmsg_len), total - offset);
        }
    }
}

void QZNetworkIPv4Notifier::socketActivated()
{
    if (!drainSocket())
        return;
    // The lists are replaced before the post, so an observer that looks up addresses in its
    // handler finds the new ones.
    getIPv4InterfaceAddresses();
    CTNotificationCenter::defaultCenter().postNotificationName(
        QString::fromLatin1(NetworkIPv4ConfigurationChangedNotification));
}

void QZNetworkIPv4Notifier::getIPv4InterfaceAddresses()
{
    setAddressLists(std::make_shared<const AddressLists>(readInterfaceAddresses()));
}

void QZNetworkIPv4Notifier::setAddressLists(std::shared_ptr<const AddressLists> lists)
{
    storeUnderLock(m_listsLock, m_lists, std::move(lists));
}

std::shared_ptr<const QZNetworkIPv4Notifier::AddressLists> QZNetworkIPv4Notifier::addressLists() const
{
    // Only the pointer is copied under the lock; the caller then reads the snapshot without it and
    // keeps it alive.
    std::lock_guard lock(m_listsLock);
    return m_lists;
}

QStringList QZNetworkIPv4Notifier::ipv4Addresses() const
{
    return addressLists()->ipv4Addresses;
}

void QZNetworkIPv4Notifier::setIpv4Addresses(const QStringList &addresses)
{
    // The lock spans both reading the old snapshot and storing the new one, so two setters running
    // at once can't lose each other's half.
    std::lock_guard lock(m_listsLock);
    m_lists = std::make_shared<const AddressLists>(AddressLists{addresses, m_lists->broadcastAddresses});
}

QStringList QZNetworkIPv4Notifier::broadcastAddresses() const
{
    return addressLists()->broadcastAddresses;
}

void QZNetworkIPv4Notifier::setIpv4AddressesBroadcastAddresses(const QStringList &addresses,
                                                                const QStringList &broadcastAddresses)
{
    setAddressLists(std::make_shared<const AddressLists>(AddressLists{addresses, broadcastAddresses}));
}

void QZNetworkIPv4Notifier::setBroadcastAddresses(const QStringList &addresses)
{
    std::lock_guard lock(m_listsLock);
    m_lists = std::make_shared<const AddressLists>(AddressLists{m_lists->ipv4Addresses, addresses});
}

} // namespace tessaline
