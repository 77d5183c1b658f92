/*
 * Assembles a MIDI byte stream into messages and timecodes and posts each one when complete.
 * Status bytes choose the state, and data bytes are then handled by that state until the message
 * is full or, for system exclusive, the end byte arrives. The state, the partial message, the
 * running status and the timecode parts live in members, so a message may be split over several
 * packets. Quarter frames fill the timecode piece by piece, while a full frame sets it at once.
 */
#include "remote/QZMIDIByteParser.h"

#include <utility>

namespace tessaline {

namespace {
constexpr std::uint8_t kSysExStart = 0xF0;
constexpr std::uint8_t kQuarterFrame = 0xF1;
constexpr std::uint8_t kSysExEnd = 0xF7;
constexpr std::uint8_t kFirstRealTime = 0xF8;
constexpr int kUniversalRealTime = 0x7F;
constexpr int kMSCSubID = 0x02;
constexpr int kTimecodeSubID = 0x01;
constexpr int kFullFrame = 0x01;
constexpr int kMackieManufacturer = 0x66;
constexpr int kGoBoxChannel = 16;
constexpr int kProgramChange = 0xC;
} // namespace

QZMIDIByteParser::QZMIDIByteParser(int mscDevice, PostHandler post)
    : m_mscdevice(mscDevice), m_post(std::move(post))
{
}

void QZMIDIByteParser::processMIDIPacket(const std::uint8_t *bytes, std::size_t length)
{
    for (std::size_t i = 0; i < length; ++i) {
        const std::uint8_t b = bytes[i];
        // Real-time bytes may fall in the middle of another message, even a system exclusive one,
        // so they are skipped before they can reset the state.
        if (b >= kFirstRealTime)
            continue; // clock, start, stop, active sensing: not ours, and they interrupt nothing
        if (b & 0x80)
            doStatusByte(b);
        else
            doDataByte(b);
    }
}

// Leaves the running status and the timecode parts alone; the latter must survive, as they are
// gathered over eight separate messages.
void QZMIDIByteParser::resetMessage()
{
    m_state = Idle;
    m_midimsg = QZMIDIMessage();
}

void QZMIDIByteParser::doStatusByte(std::uint8_t status)
{
    // The end byte is not added to the message, so the length tests that follow count without it.
    // Any other status byte abandons an unfinished message without posting it.
    if (status == kSysExEnd && m_state == SystemExclusive) {
        doSystemExclusiveMessage();
        return;
    }
    resetMessage();
    if (status < kSysExStart) {
        m_state = Channel;
        m_runningStatus = status;
    } else {
        // System messages end running status.
        m_state = status == kSysExStart ? SystemExclusive : SystemCommon;
        m_runningStatus = 0;
    }
    m_midimsg.addMessageByte(status);
}

void QZMIDIByteParser::doDataByte(std::uint8_t data)
{
    switch (m_state) {
    case Channel:
        doDataMessage(data);
        break;
    case SystemExclusive:
        m_midimsg.addMessageByte(data); // past 128 bytes the rest is dropped
        break;
    case SystemCommon:
        doSystemCommonMessage(data);
        break;
    case Idle:
        break;
    }
}

void QZMIDIByteParser::doDataMessage(std::uint8_t data)
{
    m_midimsg.addMessageByte(data);
    if (m_midimsg.count() == 3) {
        // Only three-byte messages can become control messages; a program change on the same
        // channel is still posted as data.
        const bool goBox = m_midimsg.channel() == kGoBoxChannel && m_enable_go_box.load();
        postAndKeepRunningStatus(goBox ? QZMIDIPost::Control : QZMIDIPost::Data);
    } else if (m_midimsg.count() == 2 && m_midimsg.message() == kProgramChange) {
        // A program change has a single data byte, so its channel is added as a third byte to give
        // it the same length as the other data messages.
        m_midimsg.addMessageByte(m_midimsg.channel());
        postAndKeepRunningStatus(QZMIDIPost::Data);
    }
    // Otherwise wait for the next data byte (a channel pressure takes two).
}

void QZMIDIByteParser::postAndKeepRunningStatus(int type)
{
    postMessage(type);
    // Starts the next message with the remembered status, as a sender may leave it out: after 90
    // 3C 40, the bytes 3E 40 alone make a second note message.
    m_midimsg = QZMIDIMessage();
    m_midimsg.addMessageByte(m_runningStatus);
    m_state = Channel;
}

void QZMIDIByteParser::doSystemCommonMessage(std::uint8_t data)
{
    // Only a quarter frame carries timecode; the data of the other system
    // common messages (song position, song select) is not ours.
    if (m_midimsg.count() != 1 || m_midimsg.msgByteAtIndex(0) != kQuarterFrame) {
        resetMessage();
        return;
    }
    const int nibble = data & 0x0F;
    // The upper bits number the piece and the lower four carry its value. Low pieces assign and
    // high pieces add, so the low one must come first: 2B sets the seconds to 11, then 32 adds 32
    // and makes 43.
    switch (data >> 4) {
    case 0: m_tc_frame = nibble; break;
    case 1: m_tc_frame += (data & 0x01) << 4; break;
    case 2: m_tc_seconds = nibble; break;
    case 3: m_tc_seconds += (data & 0x03) << 4; break;
    case 4: m_tc_minutes = nibble; break;
    case 5: m_tc_minutes += (data & 0x03) << 4; break;
    case 6: m_tc_hours = nibble; break;
    case 7:
        // The last piece holds both the rate code and the top bit of the hours: after 64 has set 4
        // hours, 73 gives type 1 and 20 hours. Only this piece posts the time.
        m_tc_type = (data >> 1) & 0x03;
        m_tc_hours += (data & 0x01) << 4;
        postTimecode();
        break;
    default: break;
    }
    // A quarter frame is one status and one data byte.
    resetMessage();
}

void QZMIDIByteParser::doSystemExclusiveMessage()
{
    if (m_midimsg.dataOne() == kUniversalRealTime) {
        // The shortest show control message is F0 7F device 02 format command, six bytes; a full
        // frame needs nine to reach its frame number. Shorter ones are dropped, so the handlers
        // can read their bytes without testing the length.
        if (m_midimsg.count() >= 6 && m_midimsg.dataThree() == kMSCSubID)
            doMSCSysExMessage();
        else if (m_midimsg.count() >= 9 && m_midimsg.dataThree() == kTimecodeSubID &&
                 m_midimsg.msgByteAtIndex(4) == kFullFrame)
            doFullFrameTimecode();
    } else {
        doOtherSysExMessage();
    }
    resetMessage();
}

void QZMIDIByteParser::doMSCSysExMessage()
{
    if (m_midimsg.matchesDeviceID(m_mscdevice.load()) && m_midimsg.shouldPostComandFormat())
        postMessage(QZMIDIPost::MSC);
}

void QZMIDIByteParser::doFullFrameTimecode()
{
    // F0 7F device 01 01 hr mn sc fr: hr holds the rate code in bits 5 and 6.
    const int hr = m_midimsg.msgByteAtIndex(5);
    // For example, an hour byte of 6A gives type 3 and 10 hours.
    m_tc_type = (hr >> 5) & 0x03;
    m_tc_hours = hr & 0x1F;
    m_tc_minutes = m_midimsg.msgByteAtIndex(6) & 0x3F;
    m_tc_seconds = m_midimsg.msgByteAtIndex(7) & 0x3F;
    m_tc_frame = m_midimsg.msgByteAtIndex(8) & 0x1F;
    postTimecode();
}

void QZMIDIByteParser::doOtherSysExMessage()
{
    if (m_midimsg.dataOne() == 0x00 && m_midimsg.dataThree() == kMackieManufacturer)
        postMessage(QZMIDIPost::MackieControl);
}

void QZMIDIByteParser::postTimecode()
{
    m_post(QZMIDITimecode(m_tc_hours, m_tc_minutes, m_tc_seconds, m_tc_frame, m_tc_type));
}

void QZMIDIByteParser::postMessage(int type)
{
    // Works on a copy, so the type is set only on what is posted; the callers clear or restart the
    // member afterwards.
    QZMIDIMessage message = m_midimsg;
    message.setType(type);
    m_post(std::move(message));
}

} // namespace tessaline
