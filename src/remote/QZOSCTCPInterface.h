#pragma once

#include "platform/StreamSocket.h"
#include "remote/QZOSCPacketDecoder.h"
#include "remote/QZOSCSlipReader.h"

#include <atomic>
#include <memory>
#include <thread>

// One accepted OSC-over-TCP connection: its own thread reads the stream, cuts
// it into SLIP frames and decodes each frame to the endpoint's delegate.
// A frame left unfinished for longer than one read wait is dropped; a
// connection silent for longer than the idle limit is closed.
// Threads: the socket, reader and decoder belong to the connection's thread;
// stopListening() (any other thread) closes the socket, which wakes the read,
// and joins. finished(), lastActivity(), acceptedAt() and hasSpoken() are atomics the
// endpoint reads to reap the connection or to choose which one makes room for a new one.
namespace tessaline {

class QZPlaybackClock;
class QZOSCInterfaceDelegate;

class QZOSCTCPInterface
{
public:
    static constexpr std::chrono::milliseconds kReadWait{200};

    QZOSCTCPInterface(std::unique_ptr<StreamSocket> socket, QZOSCInterfaceDelegate *delegate,
                      std::shared_ptr<const QZPlaybackClock> clock, double idleSeconds);
    ~QZOSCTCPInterface();
    QZOSCTCPInterface(const QZOSCTCPInterface &) = delete;
    QZOSCTCPInterface &operator=(const QZOSCTCPInterface &) = delete;

    void acceptAndStartListening();
    void stopListening();
    // Stops with a reset: the peer's sends fail from now on (a connection
    // closed to make room, or refused).
    void abortListening();
    bool finished() const { return m_finished.load(); }
    quint32 peerAddress() const { return m_peerAddress; }
    // The clock's time of the last bytes received (of the accept before any).
    double lastActivity() const { return m_lastActivity.load(); }
    // The clock's time of the accept.
    double acceptedAt() const { return m_acceptedAt.load(); }
    // Whether a whole OSC message has come: the peer is a client that speaks OSC.
    bool hasSpoken() const { return m_spoken.load(); }

private:
    void listen2tcp();

    std::unique_ptr<StreamSocket> m_socket;
    QZOSCInterfaceDelegate *m_delegate; // not owned
    std::shared_ptr<const QZPlaybackClock> m_clock;
    double m_idleSeconds;
    QZOSCSlipReader m_reader;
    QZOSCPacketDecoder m_decoder;
    std::atomic<bool> m_listening{false};
    std::atomic<bool> m_finished{false};
    std::atomic<double> m_lastActivity{0};
    std::atomic<double> m_acceptedAt{0};
    std::atomic<bool> m_spoken{false};
    const quint32 m_peerAddress;
    std::thread m_thread;
};

} // namespace tessaline
