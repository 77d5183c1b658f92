#pragma once

#include "dmx/QZArtPollReplyRecord.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

// The Art-Net nodes that answered our polls, in order of first reply. It
// decides where ArtDmx goes when no unicast target is set: to every node with
// a port on the universe.
//
// Threads: replies, tables of devices and RDM responses arrive on the
// threads that read the Art-Net sockets, the clean-up runs on the send
// thread, the output loop and the main thread read. m_lock serialises
// changes; every change (a node's device lists included) publishes a new
// immutable snapshot; readers (the output loop included) copy its pointer
// under m_snapshotLock, held for that copy alone, without allocating.
// "QZArtPollUpdated" is posted on the main thread, never waited for.
namespace tessaline {

inline constexpr char ArtPollUpdatedNotification[] = "QZArtPollUpdated";
inline constexpr char ArtRdmTODUpdatedNotification[] = "QZArtRdmTODUpdated";
inline constexpr char ArtRdmDataUpdatedNotification[] = "QZArtRdmDataUpdated";

class QZArtPollReplyRecordList
{
public:
    using Records = std::vector<QZArtPollReplyRecord>;

    QZArtPollReplyRecordList();

    // Adds or refreshes the node of a reply; false when the reply is not usable.
    bool addPollReply(DMXInputPackets::Bytes reply, quint32 senderAddress, double now);
    // Removes nodes found stale at two clean-ups in a row.
    void cleanupExpiredReplies(double now);
    void removeAll();
    // Stops or resumes DMX to the node at address (network order); false
    // when no such node is listed.
    bool setNodeDisabled(quint32 address, bool disabled);
    // A table of devices or an RDM response from sender (network order) for
    // the first node and port it addresses; false when none took it.
    bool addTODDataSender(DMXInputPackets::Bytes todData, quint32 sender);
    bool artRDMReceivedSender(DMXInputPackets::Bytes artRdm, quint32 sender);

    std::shared_ptr<const Records> replyList() const
    {
        const std::lock_guard guard(m_snapshotLock);
        return m_snapshot;
    }
    int numberOfNodes() const { return int(replyList()->size()); }
    void postPollUpdate() const;

private:
    void publish(Records records);
    void post(const char *name) const;
    // Applies change to the first record for which match finds a port;
    // publishes when change answers true.
    template <typename Match, typename Change>
    bool changeFirstMatching(Match match, Change change);

    std::mutex m_lock;
    // Held only to copy or swap the pointer: never while allocating.
    mutable std::mutex m_snapshotLock;
    std::shared_ptr<const Records> m_snapshot;
};

} // namespace tessaline
