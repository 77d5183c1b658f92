#pragma once

#include "remote/QZMIDIPost.h"

#include <QString>

#include <array>
#include <cstdint>

// The bytes of one MIDI message, received or to be sent, from its status
// byte on (a system exclusive message without its final F7), with readers
// for the parts of channel and MIDI Show Control messages. Holds at most 128
// bytes; reads past what is stored give 0, never memory outside the buffer.
// Threads: a value, one thread at a time.
namespace tessaline {

class QZMIDIMessage : public QZMIDIPost
{
public:
    static constexpr int kCapacity = 128;

    QZMIDIMessage() = default;
    static QZMIDIMessage MIDIMessage() { return {}; }

    int count() const { return m_bytecount; }
    const std::uint8_t *bytes() const { return m_msgbytes.data(); }
    // Appends the low 8 bits; dropped once the message is full.
    void addMessageByte(int byte);

    // 1 to 16.
    int channel() const { return (m_msgbytes[0] & 0x0F) + 1; }
    // The status kind: 8 note off, 9 note on ... 0xF system.
    int message() const { return m_msgbytes[0] >> 4; }
    int dataOne() const { return m_msgbytes[1]; }
    int dataTwo() const { return m_msgbytes[2]; }
    int dataThree() const { return m_msgbytes[3]; }
    int mscCommandFormat() const { return m_msgbytes[4]; }
    int mscCommand() const { return m_msgbytes[5]; }
    // 0 for an index outside the buffer.
    int msgByteAtIndex(int index) const;

    bool matchesDeviceID(int device) const;
    bool isLightingOrAllCallComandFormat() const;
    bool isChaserOrAllCallComandFormat() const;
    bool shouldPostComandFormat() const;

    // The bytes from the index to the first zero byte or the end, one
    // character each; null when the index holds no byte.
    QString stringFromBytesStartingAtIndex(int index) const;
    // The 14-bit value, low 7 bits first; 0 when the index holds no byte.
    int valueFromBytesStartingAtIndex(int index) const;
    // An MSC time (hr mn sc fr ff) in seconds, -1 when it is not all there.
    double timeintervalFromBytesStartingAtIndex(int index) const;
    // The stored bytes as "%02X " each and a line feed.
    QString hexString() const;
    void printBytes() const;

private:
    std::array<std::uint8_t, kCapacity> m_msgbytes{};
    int m_bytecount = 0;
};

} // namespace tessaline
