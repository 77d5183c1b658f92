/*
 * Stores a message's bytes up to the fixed capacity and decodes fields from them. The buffer
 * starts zeroed, so a field beyond the stored bytes reads as 0, and the format tests fail on a
 * message too short to hold a format.
 */
#include "remote/QZMIDIMessage.h"

#include <cstdio>

namespace tessaline {

void QZMIDIMessage::addMessageByte(int byte)
{
    if (m_bytecount < kCapacity)
        m_msgbytes[m_bytecount++] = std::uint8_t(byte & 0xFF);
}

int QZMIDIMessage::msgByteAtIndex(int index) const
{
    return index >= 0 && index < kCapacity ? m_msgbytes[index] : 0;
}

bool QZMIDIMessage::matchesDeviceID(int device) const
{
    return m_msgbytes[2] == device || m_msgbytes[2] == 0x7F;
}

bool QZMIDIMessage::isLightingOrAllCallComandFormat() const
{
    return m_msgbytes[4] == 0x01 || m_msgbytes[4] == 0x7F;
}

bool QZMIDIMessage::isChaserOrAllCallComandFormat() const
{
    return m_msgbytes[4] == 0x06 || m_msgbytes[4] == 0x7F;
}

bool QZMIDIMessage::shouldPostComandFormat() const
{
    return m_msgbytes[4] == 0x01 || m_msgbytes[4] == 0x06 || m_msgbytes[4] == 0x7F;
}

QString QZMIDIMessage::stringFromBytesStartingAtIndex(int index) const
{
    if (index < 0 || index >= m_bytecount)
        return {};
    // Empty but not null, so a zero byte at the index gives an empty text, while a missing byte
    // gives null; callers use isNull to see whether a number was sent.
    QString text(0, Qt::Uninitialized);
    for (int i = index; i < m_bytecount && m_msgbytes[i] != 0; ++i)
        text += QChar(m_msgbytes[i]);
    return text;
}

int QZMIDIMessage::valueFromBytesStartingAtIndex(int index) const
{
    if (index < 0 || index >= m_bytecount)
        return 0;
    return m_msgbytes[index] + 128 * msgByteAtIndex(index + 1);
}

double QZMIDIMessage::timeintervalFromBytesStartingAtIndex(int index) const
{
    if (index < 0 || index + 4 > m_bytecount)
        return -1;
    const int hr = msgByteAtIndex(index), mn = msgByteAtIndex(index + 1), sc = msgByteAtIndex(index + 2),
              fr = msgByteAtIndex(index + 3);
    // Bytes past what is stored read as 0, so a missing ff adds nothing.
    const int ff = index + 4 < m_bytecount ? msgByteAtIndex(index + 4) : 0;
    const bool thirty = hr & 0x40;
    const double fps = thirty ? 30 : 24;
    // The upper bits of hr and fr are flags and are masked off. 61 02 03 0F 32 is 1 h 2 min 3 s,
    // 15/30 and 50/3000, about 3723.517 seconds.
    double t = (hr & 0x1F) * 3600.0 + (mn & 0x3F) * 60.0 + (sc & 0x3F) + (fr & 0x1F) / fps;
    // With bit 20 set in fr the fifth byte is not a fraction of a frame. Otherwise it counts
    // hundredths of a frame, hence 30 * 100 or 24 * 100.
    if (!(fr & 0x20))
        t += (ff & 0x7F) / (thirty ? 3000.0 : 2400.0);
    return t;
}

QString QZMIDIMessage::hexString() const
{
    QString text;
    for (int i = 0; i < m_bytecount; ++i)
        text += QString::asprintf("%02X ", m_msgbytes[i]);
    return text + QLatin1Char('\n');
}

void QZMIDIMessage::printBytes() const
{
    std::fputs(hexString().toLatin1().constData(), stdout);
}

} // namespace tessaline
