/*
 * Each default send encodes one message into the shared m_frame and writes it in a single call. An
 * encoder result of zero or less fails before any byte is written.
 */
#include "dmx/QZDMXWidgetConnection.h"

namespace tessaline {

bool QZDMXWidgetConnection::sendDMXMessageWithBufferSizeLabel(std::span<const quint8> slots, quint8 label)
{
    const int n = encodeDMXMessage(label, slots, m_frame);
    return n > 0 && writeBytes(std::span<const quint8>(m_frame.data(), size_t(n)));
}

bool QZDMXWidgetConnection::sendWidgetMessageWithLabel(quint8 label, std::span<const quint8> data)
{
    const int n = encodeWidgetMessage(label, data, m_frame);
    return n > 0 && writeBytes(std::span<const quint8>(m_frame.data(), size_t(n)));
}

} // namespace tessaline
