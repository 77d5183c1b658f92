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
// Threads: replies arrive on the threads that read the Art-Net sockets, the
// clean-up runs on the send thread, the output loop reads. m_lock serialises
// changes; every change publishes a new immutable snapshot, which readers
// (the output loop included) load without locking or allocating.
// "QZArtPollUpdated" is posted on the main thread, never waited for.
namespace tessaline {

inline constexpr char ArtPollUpdatedNotification[] = "QZArtPollUpdated";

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

    std::shared_ptr<const Records> replyList() const { return m_snapshot.load(); }
    int numberOfNodes() const { return int(replyList()->size()); }
    void postPollUpdate() const;

private:
    void publish(Records records);

    std::mutex m_lock;
    std::atomic<std::shared_ptr<const Records>> m_snapshot;
};

} // namespace tessaline
