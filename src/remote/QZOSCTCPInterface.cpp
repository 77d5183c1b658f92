/*
 * Runs one connection on its own thread: bytes read from the socket pass through the SLIP reader,
 * which hands each completed frame to the decoder from inside its callback. The thread ends when
 * the peer closes, the idle limit passes or the connection is stopped, and then marks the
 * connection finished. The thread uses this object's members, so the destructor stops and joins it
 * first.
 */
#include "remote/QZOSCTCPInterface.h"

#include "playback/QZPlaybackClock.h"
#include "remote/QZOSCInterfaceDelegate.h"

#include <array>

namespace tessaline {

QZOSCTCPInterface::QZOSCTCPInterface(std::unique_ptr<StreamSocket> socket, QZOSCInterfaceDelegate *delegate,
                                     std::shared_ptr<const QZPlaybackClock> clock, double idleSeconds)
    : m_socket(std::move(socket))
    , m_delegate(delegate)
    , m_clock(std::move(clock))
    , m_idleSeconds(idleSeconds)
    , m_decoder(delegate)
    , m_peerAddress(m_socket->peerAddress())
{
    m_decoder.setSenderAddress(m_peerAddress);
}

QZOSCTCPInterface::~QZOSCTCPInterface()
{
    stopListening();
}

void QZOSCTCPInterface::acceptAndStartListening()
{
    if (m_thread.joinable())
        return;
    // Set before the thread starts, because listen2tcp() leaves its loop as soon as it reads
    // false.
    m_listening = true;
    m_acceptedAt = m_clock->now();
    m_lastActivity = m_acceptedAt.load(); // idle time counts from the accept
    m_thread = std::thread([this] { listen2tcp(); });
}

void QZOSCTCPInterface::abortListening()
{
    if (m_socket)
        m_socket->abort();
    stopListening();
}

void QZOSCTCPInterface::stopListening()
{
    m_listening = false;
    if (m_socket)
        m_socket->close();
    // A thread cannot join itself, so a call from the connection's own thread only clears the flag
    // and closes the socket.
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
}

void QZOSCTCPInterface::listen2tcp()
{
    std::array<std::uint8_t, QZOSCSlipReader::kFrameCapacity> buffer;
    while (m_listening && m_socket->isOpen()) {
        const qint64 n = m_socket->receive(buffer.data(), buffer.size(), kReadWait);
        if (n == 0)
            break; // the peer closed
        if (n < 0) {
            // A pause ends the burst: a half-received frame is not completed later.
            m_reader.discardFrame();
            // Tested only when a read brings no bytes; a silence of exactly the limit still keeps
            // the connection.
            if (m_clock->now() - m_lastActivity.load() > m_idleSeconds) {
                if (m_delegate)
                    m_delegate->oscInterfaceErrorLevel(QStringLiteral("OSC tcp connection idle, closed"), 1);
                break;
            }
            continue;
        }
        m_lastActivity = m_clock->now();
        m_reader.addBytes(buffer.data(), std::size_t(n), [this](const std::uint8_t *frame, std::size_t length) {
            // The cut flag has to be read here: addBytes() clears it once this callback returns.
            m_decoder.packetReceived(frame, length, m_reader.frameWasCut());
        });
        if (!m_spoken.load() && m_decoder.messagesDecoded() > 0)
            m_spoken = true;
    }
    m_socket->close();
    m_finished = true;
}

} // namespace tessaline
