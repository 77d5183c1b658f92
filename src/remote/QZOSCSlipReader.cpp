/*
 * Undoes SLIP escaping one byte at a time, keeping the escape and frame state in members between
 * calls.
 */
#include "remote/QZOSCSlipReader.h"

namespace tessaline {

void QZOSCSlipReader::discardFrame()
{
    // With this cleared, addByte() skips what is left of the dropped frame until the next END.
    m_inFrame = false;
    m_escape = false;
    m_length = 0;
    m_cut = false;
}

bool QZOSCSlipReader::addByte(std::uint8_t byte)
{
    if (m_escape) {
        m_escape = false;
        if (byte == kEscEnd)
            byte = kEnd;
        else if (byte == kEscEsc)
            byte = kEsc;
    } else if (byte == kEnd) {
        // An END right after another finds length 0, so C0 C0 completes nothing and just leaves a
        // frame open.
        const bool complete = m_inFrame && m_length > 0;
        m_inFrame = true;
        if (!complete) {
            m_length = 0;
            m_cut = false;
        }
        return complete;
    } else if (byte == kEsc) {
        m_escape = m_inFrame;
        return false;
    }
    if (!m_inFrame)
        return false;
    if (m_length < kFrameCapacity)
        m_frame[m_length++] = byte;
    else
        m_cut = true;
    return false;
}

} // namespace tessaline
