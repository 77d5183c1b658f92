#pragma once

#include "dmx/QZArtPollReplyRecord.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

// The Art-Net nodes that answered our polls, in order of first reply. It
// decides where ArtDmx goes when no unicast target is set: once to each node
// address with a port on the universe, however many ports or records (bind
// indices) that address has.
//
// What a stranger can make of it is bounded: at most kMaxNodes records, and
// at most kMaxNodesPerAddress from one address; a new node beyond either cap
// takes the place of the least recently refreshed one (of that address, or
// of the list).
//
// Threads: replies, tables of devices and RDM responses arrive on the
// threads that read the Art-Net sockets, the clean-up runs on the send
// thread, the output loop and the main thread read. m_lock serialises
// changes; every change (a node's device lists included) publishes a new
// immutable Snapshot (records and the routes built from them); readers (the
// output loop included) copy its pointer under m_snapshotLock, held for
// that copy alone, without allocating, and keep it in a named local for as
// long as they walk it. "QZArtPollUpdated" is posted on the main thread,
// never waited for.
namespace tessaline {

inline constexpr char ArtPollUpdatedNotification[] = "QZArtPollUpdated";
inline constexpr char ArtRdmTODUpdatedNotification[] = "QZArtRdmTODUpdated";
inline constexpr char ArtRdmDataUpdatedNotification[] = "QZArtRdmDataUpdated";

class QZArtPollReplyRecordList
{
public:
    using Records = std::vector<QZArtPollReplyRecord>;
    static constexpr int kMaxNodes = 1024;
    static constexpr int kMaxNodesPerAddress = 64;

    // One node address that takes a universe; routes are sorted by universe
    // key, then address, each pair once.
    struct Route
    {
        quint32 universe = 0; // universeKey()
        quint32 address = 0;  // network order
        auto operator<=>(const Route &) const = default;
    };
    static constexpr quint32 universeKey(int net, int sub, int universe)
    {
        return (quint32(net & 0xFF) << 16) | (quint32(sub & 0xFF) << 8) | quint32(universe & 0xFF);
    }

    struct Snapshot
    {
        Records records;
        std::vector<Route> routes;
        // The node addresses that take a universe (net, sub-net, universe bytes).
        std::span<const Route> routesForUniverse(int net, int sub, int universe) const;
    };

    QZArtPollReplyRecordList();

    // Adds or refreshes the node of a reply; false when the reply is not usable.
    bool addPollReply(DMXInputPackets::Bytes reply, quint32 senderAddress, double now);
    // Removes nodes found stale at two clean-ups in a row, and says so when
    // it removed any.
    void cleanupExpiredReplies(double now);
    void removeAll();
    // Stops or resumes DMX to the node at address (network order); false
    // when no such node is listed.
    bool setNodeDisabled(quint32 address, bool disabled);
    // A table of devices or an RDM response from sender (network order) for
    // the first node and port it addresses; false when none took it.
    bool addTODDataSender(DMXInputPackets::Bytes todData, quint32 sender);
    bool artRDMReceivedSender(DMXInputPackets::Bytes artRdm, quint32 sender);

    std::shared_ptr<const Snapshot> snapshot() const
    {
        const std::lock_guard guard(m_snapshotLock);
        return m_snapshot;
    }
    // The records of the current snapshot, holding the snapshot alive.
    std::shared_ptr<const Records> replyList() const
    {
        std::shared_ptr<const Snapshot> held = snapshot();
        const Records *records = &held->records;
        return std::shared_ptr<const Records>(std::move(held), records);
    }
    int numberOfNodes() const { return int(snapshot()->records.size()); }
    // Nodes that took the place of others since the list was made.
    quint64 evictedCount() const { return m_evicted.load(); }
    void postPollUpdate() const;

private:
    void publish(Records records);
    void makeRoomFor(Records &records, quint32 address);
    void post(const char *name) const;
    // Applies change to the first record for which match finds a port;
    // publishes when change answers true.
    template <typename Match, typename Change>
    bool changeFirstMatching(Match match, Change change);

    std::mutex m_lock;
    // Held only to copy or swap the pointer: never while allocating.
    mutable std::mutex m_snapshotLock;
    std::shared_ptr<const Snapshot> m_snapshot;
    std::atomic<quint64> m_evicted{0};
};

} // namespace tessaline
