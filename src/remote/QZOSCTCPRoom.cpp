#include "remote/QZOSCTCPRoom.h"

#include <cmath>

namespace tessaline {

QZOSCTCPRoom::QZOSCTCPRoom(int maxConnections, int maxPerAddress)
    : m_maxConnections(maxConnections)
    , m_maxPerAddress(maxPerAddress)
{
}

double QZOSCTCPRoom::recentConnections(quint32 peer, double now) const
{
    const auto it = m_history.find(peer);
    if (it == m_history.end())
        return 0;
    return it->second.connections * std::exp2(-(now - it->second.at) / kHalfLifeSeconds);
}

void QZOSCTCPRoom::remember(quint32 peer, double now)
{
    const double count = recentConnections(peer, now) + 1;
    if (m_history.size() >= kMaxAddresses && m_history.find(peer) == m_history.end()) {
        auto least = m_history.begin();
        for (auto it = m_history.begin(); it != m_history.end(); ++it) {
            if (recentConnections(it->first, now) < recentConnections(least->first, now))
                least = it;
        }
        m_history.erase(least);
    }
    m_history[peer] = History{count, now};
}

int QZOSCTCPRoom::admit(quint32 peer, const std::vector<Held> &held, double now)
{
    const bool comingBack = recentConnections(peer, now) >= kComingBackConnections;
    remember(peer, now);

    std::unordered_map<quint32, int> slots;
    for (const Held &h : held)
        ++slots[h.peer];
    const bool addressFull = slots[peer] >= m_maxPerAddress;
    if (!addressFull && int(held.size()) < m_maxConnections)
        return kRoom;

    // An address over its share competes only with itself.
    const auto inPool = [&](const Held &h) { return !addressFull || h.peer == peer; };

    // A connection silent for long gives way to its own address, or to a
    // newcomer that does not keep coming back.
    int silentLongest = -1;
    for (int i = 0; i < int(held.size()); ++i) {
        if (inPool(held[std::size_t(i)])
            && (silentLongest < 0 || held[std::size_t(i)].lastActivity < held[std::size_t(silentLongest)].lastActivity))
            silentLongest = i;
    }
    if (silentLongest >= 0 && now - held[std::size_t(silentLongest)].lastActivity >= kSilentSeconds
        && (addressFull || !comingBack))
        return silentLongest;

    // Otherwise the address that holds more and connects more than the
    // newcomer's (counting the newcomer) loses its connection silent longest.
    const auto score = [&](quint32 address) { return slots[address] + recentConnections(address, now); };
    // Scores closer than kScoreTie are equal: the decay must not rank peers
    // that connected a moment apart.
    const double newcomer = score(peer) + 1; // its own history already counts this connection
    int victim = kRefuse;
    double victimScore = 0;
    for (int i = 0; i < int(held.size()); ++i) {
        const Held &h = held[std::size_t(i)];
        if (!inPool(h) || h.peer == peer || (comingBack && now - h.acceptedAt < kFreshSeconds))
            continue;
        const double s = score(h.peer);
        if (s <= newcomer + kScoreTie)
            continue;
        if (victim == kRefuse || s > victimScore + kScoreTie
            || (s >= victimScore - kScoreTie && h.lastActivity < held[std::size_t(victim)].lastActivity)) {
            victim = i;
            victimScore = s;
        }
    }
    return victim;
}

} // namespace tessaline
