#pragma once

#include "remote/QZOSCMessage.h"

#include <QtGlobal>

#include <functional>
#include <memory>

// Received OSC messages on their way to the main thread. A receiving thread
// never waits for the main thread: it queues the message and reads on, so
// the socket is drained however busy the main thread is, and the main thread
// takes the queue in order when it gets its turn.
// A level message (a channel, a playback fader's level, a DMX address, or a
// command made only of level words that take the argument) replaces the
// value of a message for the same address queued since the last other
// message, keeping its place: a surface moving a fader costs one entry
// however fast it sends, and the newest value is the one applied. Every
// other message (GO, keys, commands, the user's own addresses) is queued in
// order and never merged.
// The queue is bounded (kMaxQueued); a message beyond it is refused, counted
// and logged at 1, 2, 4, 8, ... refusals. The main thread takes messages for
// kDrainBudget at most per turn, then lets the rest of its work run.
// Threads: push from any receiving thread; cancel and resume on the main
// thread, where messages are also delivered. m_state->lock guards the queue,
// the merge index, the counts and the posted flag; delivery runs outside it.
namespace tessaline {

class QZOSCInbox
{
public:
    using Deliver = std::function<void(const QZOSCMessage &)>;

    static constexpr int kMaxQueued = 50000;
    static constexpr int kDrainBudgetMs = 20;

    struct Counts
    {
        quint64 received = 0;  // pushed
        quint64 merged = 0;    // replaced by a newer value for the same address
        quint64 delivered = 0; // handed to the main thread
        quint64 refused = 0;   // beyond the bound, or while cancelled
    };

    explicit QZOSCInbox(Deliver deliver);
    ~QZOSCInbox();
    QZOSCInbox(const QZOSCInbox &) = delete;
    QZOSCInbox &operator=(const QZOSCInbox &) = delete;

    void push(const QZOSCMessage &message);
    // Drops what is queued and refuses what comes until resume().
    void cancel();
    void resume();
    Counts counts() const;
    int queued() const;

    // Whether a newer message for the same address may replace this one.
    static bool isLevelMessage(const QZOSCMessage &message);

private:
    struct State;
    static void drain(const std::shared_ptr<State> &state);

    std::shared_ptr<State> m_state; // shared with the drain posted to the main thread
};

} // namespace tessaline
