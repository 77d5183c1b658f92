#pragma once

#include "remote/QZOSCMessage.h"

#include <QtGlobal>

#include <chrono>
#include <functional>
#include <memory>

// Received OSC messages on their way to the main thread. A receiving thread
// never waits for the main thread: it queues the message and reads on, so
// the socket is drained however busy the main thread is, and the main thread
// takes the queue when it gets its turn.
// A level message (a channel, a playback fader's level, a DMX address, or a
// command made only of level words that take the argument) replaces the
// value of a message for the same address queued since the last other
// message, keeping its place: a surface moving a fader costs one entry
// however fast it sends, and the newest value is the one applied. Every
// other message (keys, commands, the user's own addresses) is queued in
// order and never merged.
// GO, BACK, STOP, HOLD and PANIC (stop all), whatever OSC form carries them,
// keep their place behind a short backlog, and behind a longer one go
// ahead of it in a lane of their own, served in turns with the queue: a
// flood of commands never holds them back, a flood of them never holds the
// levels back, and they are not refused while there is room in their lane
// (which has its own bound and takes nothing of the queue's budget).
// The queue is bounded by the main-thread time it would take (its
// messages' measured cost, by kind), not by a count: beyond kBacklogBudget
// (commands: kCommandShare of it, leaving room for levels) a queued level
// or repeatable command that a newer one for the same address (the same
// command) stands for is dropped to make room, and when none is left the
// newcomer is refused: a value nothing newer replaces is never dropped.
// Both are counted and logged at 1, 2, 4, 8, ... The main thread
// takes messages for kDrainBudget at most per turn, then goes back to its
// event loop, so the other doors (D-Bus, the web, the window's input) get
// their turn between batches.
// Threads: push from any receiving thread; cancel and resume on the main
// thread, where messages are also delivered. m_state->lock guards both
// lanes, the merge and supersede indexes, the cost estimates, the counts and
// the posted flag; delivery runs outside it.
namespace tessaline {

class QZOSCInbox
{
public:
    using Deliver = std::function<void(const QZOSCMessage &)>;

    // What the queued messages may cost the main thread before overtaken
    // values are dropped and newcomers refused.
    static constexpr std::chrono::milliseconds kBacklogBudget{1000};
    // The part of that budget other messages than levels may fill.
    static constexpr double kCommandShare = 0.75;
    // What one turn of the main thread spends delivering.
    static constexpr std::chrono::milliseconds kDrainBudget{10};
    // A GO keeps its place behind a backlog shorter than this.
    static constexpr std::chrono::milliseconds kInOrderBacklog{5};
    // GOs and the like waiting in their own lane, at most.
    static constexpr int kMaxLiveQueued = 256;

    enum class Kind {
        Live,       // GO, BACK, STOP, HOLD, PANIC
        Level,      // merged by address
        Repeatable, // a command that only sets levels: a later one says it again
        Other,
    };

    struct Counts
    {
        quint64 received = 0;  // pushed
        quint64 merged = 0;    // replaced by a newer value for the same address
        quint64 delivered = 0; // handed to the main thread
        quint64 refused = 0;   // beyond the bound (nothing older to drop), or while cancelled
        quint64 dropped = 0;   // values dropped for newer ones of the same address, to make room
        quint64 overtook = 0;  // GOs and the like taken ahead of a backlog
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
    // Messages waiting, in both lanes.
    int queued() const;
    // The main-thread time the waiting messages are expected to take.
    std::chrono::microseconds backlog() const;

    static Kind kindOfMessage(const QZOSCMessage &message);
    // Whether a newer message for the same address may replace this one.
    static bool isLevelMessage(const QZOSCMessage &message);

private:
    struct State;
    static void drain(const std::shared_ptr<State> &state);
    // Delivers for the budget; true when messages are left.
    static bool deliverFor(const std::shared_ptr<State> &state, std::chrono::microseconds budget);

    std::shared_ptr<State> m_state; // shared with the drain posted to the main thread
};

} // namespace tessaline
