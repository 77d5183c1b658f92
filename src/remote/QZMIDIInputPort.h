#pragma once

#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <functional>

// The system's MIDI input as the listener sees it: a client with one
// writable port that other programs can play into and to which sources are
// connected; every byte that arrives goes to one handler, in order.
// Threads: open, close and the source operations on the main thread; the
// handler runs on the port's own receiving thread, never after close returns.
namespace tessaline {

class QZMIDIInputPort
{
public:
    using BytesHandler = std::function<void(const std::uint8_t *, std::size_t)>;

    virtual ~QZMIDIInputPort() = default;
    // 0 when the client and its port are open, else the system's status code.
    virtual int open(BytesHandler handler) = 0;
    virtual void close() = 0;
    // The display names of the sources that can be connected, in the system's order.
    virtual QStringList sourceNames() = 0;
    // 0, or the status code of the failure.
    virtual int connectSource(int index) = 0;
    virtual void disconnectAll() = 0;
};

} // namespace tessaline
