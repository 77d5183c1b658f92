#pragma once

#include <QtGlobal>

#include <unordered_map>
#include <vector>

// Decides which OSC-over-TCP connection gives way when a new one would pass
// the endpoint's limits, or whether the new one is closed at once instead.
//
// Busy clients keep their place: a newcomer takes the slot of a connection
// silent for a long while, or of an address that holds more slots and
// connects more often than the newcomer's own. An address that keeps coming
// back (many connections in the last minutes) never pushes out a connection
// that was accepted just now, and never one of an address scoring no worse
// than itself, so peers that reconnect as fast as they are dropped only ever
// churn among themselves.
// Threads: the endpoint's listen thread only.
namespace tessaline {

class QZOSCTCPRoom
{
public:
    // One open connection, as the endpoint sees it.
    struct Held
    {
        quint32 peer = 0;
        double acceptedAt = 0;
        double lastActivity = 0;
    };

    static constexpr int kRoom = -1;   // there is room: nothing closes
    static constexpr int kRefuse = -2; // the newcomer is closed at once

    // Recent connections of an address count less and less, halving each period.
    static constexpr double kHalfLifeSeconds = 60;
    // An address with at least this many recent connections keeps coming back.
    static constexpr double kComingBackConnections = 2;
    // A connection this young is never closed for one that keeps coming back.
    static constexpr double kFreshSeconds = 2;
    // A connection silent this long gives way to a newcomer.
    static constexpr double kSilentSeconds = 30;
    // Scores (slots held plus recent connections) closer than this are equal.
    static constexpr double kScoreTie = 0.5;
    // Addresses remembered at most; the least recent are forgotten first.
    static constexpr std::size_t kMaxAddresses = 1024;

    QZOSCTCPRoom(int maxConnections, int maxPerAddress);

    // Records a new connection from peer at now and answers the index in held
    // of the connection that closes for it, kRoom or kRefuse.
    int admit(quint32 peer, const std::vector<Held> &held, double now);

private:
    struct History
    {
        double connections = 0; // decayed count
        double at = 0;
    };

    double recentConnections(quint32 peer, double now) const;
    void remember(quint32 peer, double now);

    int m_maxConnections;
    int m_maxPerAddress;
    std::unordered_map<quint32, History> m_history;
};

} // namespace tessaline
