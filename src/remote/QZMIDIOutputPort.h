#pragma once

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>

// The system's MIDI output as the sender sees it: a client with one output
// port that sends whole messages to a destination found by display name.
// Threads: the owner's thread only (the main thread).
namespace tessaline {

class QZMIDIOutputPort
{
public:
    // What send answers besides a failure's (negative) status code.
    static constexpr int kSent = 0;
    static constexpr int kNoDestination = 1;

    virtual ~QZMIDIOutputPort() = default;
    // 0 when the client and its port are open, else the system's status code.
    virtual int open() = 0;
    // The display names of the destinations, in the system's order.
    virtual QStringList destinationNames() = 0;
    // Looks the destination up again, so new devices appear.
    virtual void rescan() = 0;
    // Sends the bytes (one message, system exclusive included) to the first
    // destination of that name.
    virtual int send(const QString &destination, const std::uint8_t *bytes, std::size_t length) = 0;
};

} // namespace tessaline
