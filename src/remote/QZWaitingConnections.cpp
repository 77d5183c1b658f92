/*
 * Keeps accepted descriptors in arrival order. Each one leaves the queue either handed to
 * takeFirst's caller, who must then close it, or closed here on expiry, on clear or on
 * destruction.
 */
#include "remote/QZWaitingConnections.h"

#include <unistd.h>

namespace tessaline {

QZWaitingConnections::~QZWaitingConnections()
{
    clear();
}

void QZWaitingConnections::add(int descriptor, const QHostAddress &peer, Clock::time_point deadline)
{
    m_waiting.push_back({descriptor, peer, deadline});
}

int QZWaitingConnections::takeFirst(const std::function<bool(const QHostAddress &)> &mayServe, QHostAddress &peer)
{
    for (auto it = m_waiting.begin(); it != m_waiting.end(); ++it) {
        if (mayServe(it->peer)) {
            const int descriptor = it->descriptor;
            peer = it->peer;
            m_waiting.erase(it);
            return descriptor;
        }
    }
    return -1;
}

int QZWaitingConnections::closeExpired(Clock::time_point now)
{
    int closed = 0;
    // Looks only at the front, so deadlines must be added in non-decreasing order. A deadline
    // equal to now counts as passed.
    while (!m_waiting.empty() && m_waiting.front().deadline <= now) {
        ::close(m_waiting.front().descriptor);
        m_waiting.pop_front();
        ++closed;
    }
    return closed;
}

void QZWaitingConnections::clear()
{
    for (const Waiting &w : m_waiting)
        ::close(w.descriptor);
    m_waiting.clear();
}

} // namespace tessaline
