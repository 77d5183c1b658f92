#pragma once

#include "dmx/QZDMXReceivedMessage.h"
#include "playback/QZPlaybackClock.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

// The one merge of every DMX input source. It keeps the latest message of
// every source for every universe, drops messages that arrive out of sequence,
// forgets sources silent for 4.0 s, merges the live sources of a universe
// (only those at the highest priority take part, and among them the highest
// value of each slot wins) and hands the merged universe to the main thread as
// "DMXReceivedNotification" (payload: the message as
// std::shared_ptr<const QZDMXReceivedMessage>).
//
// Delivery keeps at most one merged message per universe waiting: a newer
// picture of a universe replaces the waiting one, so a busy main thread costs
// dropped intermediate pictures, never memory or delay. One queued call to the
// main thread empties the whole queue; no thread waits for the main thread.
//
// Threads: producers call messgageReceived on their receiving threads.
// m_mergeLock guards the sources and the merge; m_queueLock guards the queue,
// the pending flag and enabled. Lock order: merge, then queue. The main-thread
// call takes only the queue lock, and posts without holding it.
namespace tessaline {

inline constexpr char DMXReceivedNotification[] = "DMXReceivedNotification";

class QZDMXInputCenter : public std::enable_shared_from_this<QZDMXInputCenter>
{
public:
    using Message = std::shared_ptr<QZDMXReceivedMessage>;
    // Runs work later on the main thread without waiting (tests run it when they like).
    using MainThreadPerformer = std::function<void(std::function<void()>)>;
    static constexpr double kSourceTimeout = 4.0;

    // The steady clock and performOnMainThread when not given.
    explicit QZDMXInputCenter(std::shared_ptr<const QZPlaybackClock> clock = {}, MainThreadPerformer perform = {});
    ~QZDMXInputCenter();
    QZDMXInputCenter(const QZDMXInputCenter &) = delete;
    QZDMXInputCenter &operator=(const QZDMXInputCenter &) = delete;

    // The shared merge, made on first use by any thread. Closing forgets it;
    // what it has already queued is still delivered.
    static std::shared_ptr<QZDMXInputCenter> sharedDMXInputCenter();
    static void closeSharedDMXInputCenter();
    // The entry every producer calls: merges into the shared instance.
    static void sharedMessgageReceived(const Message &message);
    // Merged universes waiting for the main thread in the shared instance.
    static qint64 queueSize();

    // Merges one received universe; false when it was dropped (out of sequence).
    bool messgageReceived(const Message &message);
    void startReceiving();
    void stopReceiving();
    bool enabled() const;

    // Copies for callers and tests.
    std::vector<Message> sources() const;
    std::vector<Message> dmxReceivedQueue() const;

    // Main thread: posts every waiting universe, oldest first.
    void emptyDMXReceivedQueue();
    static void postReceivedDMXMessage(const Message &message);

private:
    // Caller holds m_mergeLock.
    void matchMessage(const Message &message);
    bool moveMessageToMatching(const Message &message);
    void removeExpiredMessages(const Message &message);
    Message consolidateMatchingMessages() const;
    void addMessageToDMXReceivedQueue(const Message &message);
    // Caller holds m_queueLock.
    void addMessageToQueue(const Message &message);

    const std::shared_ptr<const QZPlaybackClock> m_clock;
    const MainThreadPerformer m_perform;

    mutable std::mutex m_mergeLock;
    std::optional<std::vector<Message>> m_sources; // none until the first message
    int m_currentUniverse = 0;
    std::vector<Message> m_matching;
    std::vector<Message> m_others;

    mutable std::mutex m_queueLock;
    std::vector<Message> m_dmxReceivedQueue;
    bool m_enabled = true;
    bool m_deliveryPending = false;
};

} // namespace tessaline
