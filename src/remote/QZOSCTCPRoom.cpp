/*
 * Counts the held connections per address to pick the one that gives way, and remembers when each
 * refused address was last reported. admit() changes nothing itself: it returns an index into the
 * caller's list, which holds only as long as that list is unchanged.
 */
#include "remote/QZOSCTCPRoom.h"

#include <algorithm>

namespace tessaline {

QZOSCTCPRoom::QZOSCTCPRoom(int maxConnections, int maxPerAddress)
    : m_maxConnections(maxConnections)
    , m_maxPerAddress(maxPerAddress)
{
}

int QZOSCTCPRoom::admit(quint32 peer, const std::vector<Held> &held, double now) const
{
    std::unordered_map<quint32, int> slots;
    for (const Held &h : held)
        ++slots[h.peer];
    // The address's share is tested before the total: with a share of 2, a third connection
    // replaces one of its own two even while other slots are free.
    const bool addressFull = slots[peer] >= m_maxPerAddress;
    if (!addressFull && int(held.size()) < m_maxConnections)
        return kRoom;

    int victim = kRefuse;
    if (addressFull) {
        // The address's own connection silent longest: most likely one its
        // client has left behind.
        for (int i = 0; i < int(held.size()); ++i) {
            const Held &h = held[std::size_t(i)];
            if (h.peer == peer && (victim < 0 || h.lastActivity < held[std::size_t(victim)].lastActivity))
                victim = i;
        }
        return victim;
    }
    // A connection that has sent nothing for a while after its accept, of the
    // address holding most, the oldest first.
    for (int i = 0; i < int(held.size()); ++i) {
        const Held &h = held[std::size_t(i)];
        // With now at 100, a silent connection accepted at 95 can be taken, one accepted at 96
        // cannot yet.
        if (h.spoken || now - h.acceptedAt < kMuteSeconds)
            continue;
        if (victim < 0) {
            victim = i;
            continue;
        }
        const Held &v = held[std::size_t(victim)];
        // Holding more slots outweighs age: a silent connection from an address with 3 slots goes
        // before an older one from an address with 1.
        if (slots[h.peer] > slots[v.peer] || (slots[h.peer] == slots[v.peer] && h.acceptedAt < v.acceptedAt))
            victim = i;
    }
    return victim;
}

bool QZOSCTCPRoom::shouldReportRefusal(quint32 peer, double now)
{
    const auto it = m_reported.find(peer);
    if (it != m_reported.end() && now - it->second < kReportSeconds)
        return false;
    if (it == m_reported.end() && m_reported.size() >= kMaxAddresses) {
        const auto oldest = std::min_element(m_reported.begin(), m_reported.end(),
                                             [](const auto &a, const auto &b) { return a.second < b.second; });
        m_reported.erase(oldest);
    }
    // Only a reported refusal renews the time, so steady retries cannot silence the report: after
    // one at 100, the next comes from 160 on.
    m_reported[peer] = now;
    return true;
}

} // namespace tessaline
