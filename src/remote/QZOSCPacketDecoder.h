#pragma once

#include <QString>
#include <QtGlobal>

#include <cstddef>
#include <cstdint>

// Turns one received datagram or TCP frame into messages: single messages,
// several one after another, and bundles nested to any depth. Every size read
// from the bytes is checked against the bytes left before it is used; decoding
// never reads past what was received, nor past the receive buffer size.
// Messages go to the delegate synchronously, in wire order, on the calling
// thread. Threads: one decoder per receiving thread, used by that thread only;
// it keeps no state between packets.
namespace tessaline {

class QZOSCInterfaceDelegate;

class QZOSCPacketDecoder
{
public:
    static constexpr std::size_t kBufferSize = 4096;

    explicit QZOSCPacketDecoder(QZOSCInterfaceDelegate *delegate) : m_delegate(delegate) {}

    // Decodes the first kBufferSize bytes at most. A packet that was longer
    // (length above kBufferSize, or cutShort: its end was dropped before it
    // got here) has a message that runs into the cut refused for that reason.
    void packetReceived(const std::uint8_t *bytes, std::size_t length, bool cutShort = false);

    bool print_diagnostics() const { return m_print_diagnostics; }
    void setPrint_diagnostics(bool on) { m_print_diagnostics = on; }
    // The sender of the bytes that follow (its port 0 when not known): set on
    // every message, and shown in the diagnostic dump.
    void setSenderAddress(quint32 address, quint16 port = 0)
    {
        m_sender = address;
        m_senderPort = port;
    }
    // Messages handed to the delegate so far.
    quint64 messagesDecoded() const { return m_messagesDecoded; }

    static qint32 decodeInt(const std::uint8_t *bytes);
    static float decodeFloat(const std::uint8_t *bytes);
    static double decodeDouble(const std::uint8_t *bytes);

private:
    // Returns the position after what was decoded, or -1 when the caller stops.
    qint64 processMessageAt(qint64 start, qint64 limit);
    qint64 processBundleAt(qint64 start, qint64 end);
    qint64 nextZeroLocation(qint64 position) const;
    void report(const QString &text, int level) const;
    // A malformed message: said as such, or as cut off when it runs to the
    // end of a packet whose end was cut.
    void reportFormatError(const QString &text, qint64 messageEnd) const;
    void printMessage() const;

    QZOSCInterfaceDelegate *m_delegate; // not owned
    const std::uint8_t *m_bytes = nullptr;
    qint64 m_length = 0;
    bool m_cut = false;
    bool m_print_diagnostics = false;
    quint32 m_sender = 0;
    quint16 m_senderPort = 0;
    quint64 m_messagesDecoded = 0;
};

} // namespace tessaline
