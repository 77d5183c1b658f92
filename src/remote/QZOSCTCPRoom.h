#pragma once

#include <QtGlobal>

#include <unordered_map>
#include <vector>

// Decides which OSC-over-TCP connection gives way when a new one would pass
// the endpoint's limits, or whether the new one is closed at once instead.
//
// A client that has sent OSC keeps its place against strangers however long
// it is quiet (a surface waits between cues): a newcomer only takes the slot
// of a connection that has sent no message since it was accepted a while
// ago. An address that holds its whole share competes with itself alone (a
// surface reconnecting replaces its own connection silent longest). With no
// such slot the newcomer is refused.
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
        bool spoken = false; // a whole OSC message came from it
    };

    static constexpr int kRoom = -1;   // there is room: nothing closes
    static constexpr int kRefuse = -2; // the newcomer is closed at once

    // A connection that has said nothing this long after its accept holds a
    // slot for no one: a newcomer may take it.
    static constexpr double kMuteSeconds = 5;
    // A refused address is reported at most once in this time.
    static constexpr double kReportSeconds = 60;
    // Addresses remembered for reports at most; the oldest are forgotten first.
    static constexpr std::size_t kMaxAddresses = 1024;

    QZOSCTCPRoom(int maxConnections, int maxPerAddress);

    // The index in held of the connection that closes for a new connection
    // from peer at now, kRoom or kRefuse.
    int admit(quint32 peer, const std::vector<Held> &held, double now) const;
    // Whether the refusal of peer at now is reported (once a minute per address).
    bool shouldReportRefusal(quint32 peer, double now);

private:
    int m_maxConnections;
    int m_maxPerAddress;
    std::unordered_map<quint32, double> m_reported;
};

} // namespace tessaline
