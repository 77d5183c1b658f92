/*
 * Keeps the known nodes and the universe-to-address routes derived from them, replacing both
 * together on each change. A change takes m_lock, copies the current records, edits the copy and
 * passes it to publish, which rebuilds the routes and swaps the snapshot pointer. Records inside a
 * published snapshot are therefore not edited, and a reader's copy stays consistent while a newer
 * one appears. Notifications are posted after m_lock is released.
 */
#include "dmx/QZArtPollReplyRecordList.h"

#include "foundation/CTLog.h"
#include "platform/CTNotificationCenter.h"

#include <algorithm>

namespace tessaline {

QZArtPollReplyRecordList::QZArtPollReplyRecordList() : m_snapshot(std::make_shared<const Snapshot>())
{
}

std::span<const QZArtPollReplyRecordList::Route>
QZArtPollReplyRecordList::Snapshot::routesForUniverse(int net, int sub, int universe) const
{
    // Net 0, sub-net 1, universe 2 make the key 0x000102, or 258. The search starts at address 0,
    // the lowest possible, so it lands on the first route of that key.
    const quint32 key = universeKey(net, sub, universe);
    const auto first = std::lower_bound(routes.begin(), routes.end(), Route{key, 0});
    auto last = first;
    while (last != routes.end() && last->universe == key)
        ++last;
    // The span points into this snapshot's own vector and is valid only while the snapshot lives;
    // it is empty when no node takes the universe.
    return std::span<const Route>(routes).subspan(std::size_t(first - routes.begin()), std::size_t(last - first));
}

// Callers hold m_lock from copying the records until this returns; otherwise two changes could
// start from the same snapshot and the later one would undo the earlier.
void QZArtPollReplyRecordList::publish(Records records)
{
    auto made = std::make_shared<Snapshot>();
    for (const QZArtPollReplyRecord &record : records) {
        // A disabled node gets no routes but stays in the records, so it can still be listed and
        // enabled again.
        if (record.disabled())
            continue;
        const auto route = [&](quint8 universe) {
            made->routes.push_back(Route{universeKey(record.nodeNetSw(), record.nodeSubSw(), universe),
                                         record.netOrderIPV4Address()});
        };
        // An output port takes the universe from Art-Net; an input port on it
        // takes it too (the node merges what the console sends).
        for (int p = 0; p < record.numberOfPorts(); ++p) {
            if (record.portType(p) & QZArtPollReplyRecord::kPortOutputs)
                route(record.swOut(p));
            if (record.portType(p) & QZArtPollReplyRecord::kPortInputs)
                route(record.swIn(p));
        }
    }
    // Sorting has to come first: unique drops only adjacent duplicates, and routesForUniverse does
    // a binary search. Two ports of one address on the same universe end up as one route.
    std::sort(made->routes.begin(), made->routes.end());
    made->routes.erase(std::unique(made->routes.begin(), made->routes.end()), made->routes.end());
    // The records are moved only now because the loop above still reads them.
    made->records = std::move(records);
    std::shared_ptr<const Snapshot> next = std::move(made);
    {
        const std::lock_guard guard(m_snapshotLock);
        m_snapshot.swap(next);
    }
    // The old snapshot is released here, outside the lock.
}

void QZArtPollReplyRecordList::makeRoomFor(Records &records, quint32 address)
{
    const auto older = [](const QZArtPollReplyRecord &a, const QZArtPollReplyRecord &b) {
        return a.timestamp() < b.timestamp();
    };
    const auto sameAddress = [address](const QZArtPollReplyRecord &r) { return r.netOrderIPV4Address() == address; };
    auto victim = records.end();
    // The cap per address is tested first, so an address that already has 64 records displaces its
    // own oldest one, even when the whole list is full too.
    if (std::count_if(records.begin(), records.end(), sameAddress) >= kMaxNodesPerAddress) {
        for (auto it = records.begin(); it != records.end(); ++it)
            if (sameAddress(*it) && (victim == records.end() || older(*it, *victim)))
                victim = it;
    } else if (int(records.size()) >= kMaxNodes) {
        victim = std::min_element(records.begin(), records.end(), older);
    }
    if (victim == records.end())
        return;
    // fetch_add returns the count before the increment, so only the first eviction is logged while
    // later ones are just counted.
    if (m_evicted.fetch_add(1) == 0)
        CTLog::log(QStringLiteral("Art-Net: too many nodes answer; the least recently heard ones are dropped."));
    records.erase(victim);
}

bool QZArtPollReplyRecordList::addPollReply(DMXInputPackets::Bytes reply, quint32 senderAddress, double now)
{
    // Parsing needs no shared state and is done before the lock, so a rejected reply costs no copy
    // of the list.
    const auto record = QZArtPollReplyRecord::artPollReplyRecordWithPollReply(reply, senderAddress, now);
    if (!record)
        return false;
    {
        const std::lock_guard guard(m_lock);
        Records records = snapshot()->records;
        auto same = std::find_if(records.begin(), records.end(),
                                 [&](const QZArtPollReplyRecord &r) { return r.matchesRecord(*record); });
        if (same != records.end()) {
            // A refresh keeps what the console set on or learnt of the node.
            QZArtPollReplyRecord refreshed = *record;
            // The refreshed record takes the old one's place in the vector, which preserves the
            // order of first reply.
            refreshed.keepConsoleStateFrom(*same);
            *same = std::move(refreshed);
        } else {
            // Room is made only for a new node; a refresh does not grow the list and must not
            // evict anything.
            makeRoomFor(records, record->netOrderIPV4Address());
            records.push_back(*record);
        }
        publish(std::move(records));
    }
    postPollUpdate();
    return true;
}

void QZArtPollReplyRecordList::cleanupExpiredReplies(double now)
{
    bool removed = false;
    {
        const std::lock_guard guard(m_lock);
        Records records = snapshot()->records;
        removed = std::erase_if(records, [now](QZArtPollReplyRecord &r) { return r.isExpiredAtTime(now); }) > 0;
        // This publishes even when nothing was removed, because the first stale check sets a flag
        // in the copied records. Dropping the copy would lose that mark, and no node would ever
        // reach its second stale check.
        publish(std::move(records));
    }
    // An open nodes window drops the node that stopped answering.
    if (removed)
        postPollUpdate();
}

void QZArtPollReplyRecordList::removeAll()
{
    {
        const std::lock_guard guard(m_lock);
        // Nodes that still answer come back as new records, without their device lists or disabled
        // flag.
        publish({});
    }
    postPollUpdate();
}

bool QZArtPollReplyRecordList::setNodeDisabled(quint32 address, bool disabled)
{
    const std::lock_guard guard(m_lock);
    Records records = snapshot()->records;
    const auto node = std::find_if(records.begin(), records.end(), [address](const QZArtPollReplyRecord &r) {
        return r.netOrderIPV4Address() == address;
    });
    if (node == records.end())
        return false;
    node->setDisabled(disabled);
    // Publishing rebuilds the routes, and that is what makes the disabled flag take effect for
    // readers of the new snapshot.
    publish(std::move(records));
    return true;
}

template <typename Match, typename Change>
bool QZArtPollReplyRecordList::changeFirstMatching(Match match, Change change)
{
    const std::lock_guard guard(m_lock);
    Records records = snapshot()->records;
    for (QZArtPollReplyRecord &record : records) {
        const int port = match(record);
        if (port < 0)
            continue;
        // The search ends at the first match even when the change is refused. The edited copy is
        // then discarded and the published snapshot stays as it was.
        if (!change(record, port))
            return false;
        publish(std::move(records));
        return true;
    }
    return false;
}

bool QZArtPollReplyRecordList::addTODDataSender(DMXInputPackets::Bytes todData, quint32 sender)
{
    const bool taken = changeFirstMatching(
        [&](const QZArtPollReplyRecord &r) { return r.matchesTODDataSender(todData, sender); },
        [&](QZArtPollReplyRecord &r, int port) {
            r.setDeviceListForPortTodData(port, todData);
            return true;
        });
    if (taken)
        post(ArtRdmTODUpdatedNotification);
    return taken;
}

bool QZArtPollReplyRecordList::artRDMReceivedSender(DMXInputPackets::Bytes artRdm, quint32 sender)
{
    // The header length is clamped to the datagram's size because subspan may not start past the
    // end; a short datagram yields an empty response.
    const DMXInputPackets::Bytes response = artRdm.subspan(std::min<std::size_t>(artRdm.size(), DMXInputPackets::kArtRdmHeaderLength));
    const bool taken = changeFirstMatching(
        [&](const QZArtPollReplyRecord &r) { return r.matchesRDMMessageSender(artRdm, sender); },
        [&](QZArtPollReplyRecord &r, int port) { return r.receivedRDMForPortRdmData(port, response); });
    if (taken)
        post(ArtRdmDataUpdatedNotification);
    return taken;
}

void QZArtPollReplyRecordList::postPollUpdate() const
{
    post(ArtPollUpdatedNotification);
}

void QZArtPollReplyRecordList::post(const char *name) const
{
    // The notification names the list as its object but carries no record data, so observers fetch
    // a snapshot themselves.
    CTNotification notification;
    notification.name = QString::fromLatin1(name);
    notification.object = this;
    CTNotificationCenter::defaultCenter().postOnMainThread(std::move(notification));
}

} // namespace tessaline
