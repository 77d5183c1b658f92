#pragma once

#include <QHostAddress>

#include <chrono>
#include <deque>
#include <functional>

namespace tessaline {

// Accepted connections that wait, unread, for a free slot of their address:
// a descriptor each, with no notifier, so a waiting client never wakes the
// main thread. Oldest first; each waits until its deadline at most and is
// then closed unanswered.
// Threads: main thread only.
class QZWaitingConnections
{
public:
    using Clock = std::chrono::steady_clock;

    QZWaitingConnections() = default;
    ~QZWaitingConnections();
    QZWaitingConnections(const QZWaitingConnections &) = delete;
    QZWaitingConnections &operator=(const QZWaitingConnections &) = delete;

    // Takes the descriptor.
    void add(int descriptor, const QHostAddress &peer, Clock::time_point deadline);
    // Hands out the oldest descriptor whose peer may be served (its caller
    // then owns it), or -1.
    int takeFirst(const std::function<bool(const QHostAddress &)> &mayServe, QHostAddress &peer);
    // Closes those whose deadline has passed; how many.
    int closeExpired(Clock::time_point now);
    // The oldest deadline; only when not empty.
    Clock::time_point nextDeadline() const { return m_waiting.front().deadline; }
    int size() const { return int(m_waiting.size()); }
    bool empty() const { return m_waiting.empty(); }
    void clear();

private:
    struct Waiting
    {
        int descriptor;
        QHostAddress peer;
        Clock::time_point deadline;
    };
    std::deque<Waiting> m_waiting;
};

} // namespace tessaline
