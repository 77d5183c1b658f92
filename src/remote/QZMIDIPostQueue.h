#pragma once

#include "remote/QZMIDIByteParser.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

// Received MIDI posts waiting for the main thread, and the thread that hands
// them over one at a time: each is announced on the main thread under the
// notification of its kind, and leaves the queue only once delivered, so the
// queue stays non-empty while a post is being delivered.
// Threads: push from the receiving thread, isEmpty from any thread, both
// under the queue's lock. The posting thread never waits for the main thread
// itself: it waits on the lock's condition for "delivered or stopping", so
// stop() on the main thread ends it at once even with a delivery in flight
// (a delivery that runs after stop() announces nothing).
namespace tessaline {

class QZMIDIPostQueue
{
public:
    static constexpr const char *kControlReceived = "QZMIDI_Control_Received";
    static constexpr const char *kDataReceived = "QZMIDI_Data_Received";
    static constexpr const char *kMSCReceived = "QZMSC_Data_Received";
    static constexpr const char *kMackieReceived = "QZMCP_SysEx_Received";
    static constexpr const char *kTimecodeReceived = "QZMTC_Received";
    // Posts beyond this many waiting are dropped (a flood is not kept in memory).
    static constexpr std::size_t kMaximumWaiting = 4096;

    QZMIDIPostQueue();
    ~QZMIDIPostQueue();
    QZMIDIPostQueue(const QZMIDIPostQueue &) = delete;
    QZMIDIPostQueue &operator=(const QZMIDIPostQueue &) = delete;

    void postMIDIReceived(QZMIDIByteParser::Post &&post);
    bool queueIsEmpty() const;
    void stopPostingMessages();

    // The notification name of a post kind (0 to 4).
    static QString notificationNameForType(int type);
    // Posts the post's notification with the post as payload (main thread).
    static void postMessageOnMainThread(const QZMIDIByteParser::Post &post);
    // Main thread: handler gets each message announced under name (any kind
    // but timecode) until the observer leaves the default notification center.
    static void observeMessages(const void *observer, const char *name,
                                std::function<void(const QZMIDIMessage &)> handler);

private:
    struct Shared
    {
        mutable std::mutex lock;
        std::condition_variable changed;
        std::deque<QZMIDIByteParser::Post> queue;
        bool keepPosting = true;
        bool delivering = false;
        bool overflowReported = false;
    };
    static void postReceivedMessages(const std::shared_ptr<Shared> &shared);

    // Shared with deliveries still queued to the main thread.
    std::shared_ptr<Shared> m_shared;
    std::thread m_postingThread;
};

} // namespace tessaline
