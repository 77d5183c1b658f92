#pragma once

#include "remote/QZMIDIMessage.h"
#include "remote/QZMIDITimecode.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <variant>

// Turns the incoming MIDI byte stream into whole messages: channel messages
// (with running status), MIDI Show Control for this console, Mackie Control
// system exclusive messages and MIDI timecode (quarter frames after F1 and
// full-frame system exclusive messages). Real-time bytes (F8 to FF) may come
// anywhere and pass through without touching the message being built.
// Malformed input is dropped; nothing is ever read or written outside the
// 128-byte message.
// Threads: processMIDIPacket and the parser state belong to the one receiving
// thread; the MSC device and go-box mode are atomics any thread may set.
namespace tessaline {

class QZMIDIByteParser
{
public:
    using Post = std::variant<QZMIDIMessage, QZMIDITimecode>;
    using PostHandler = std::function<void(Post &&)>;

    QZMIDIByteParser(int mscDevice, PostHandler post);

    int mscDevice() const { return m_mscdevice.load(); }
    void setMSCDevice(int device) { m_mscdevice.store(device); }
    bool enableGoBox() const { return m_enable_go_box.load(); }
    void setEnableGoBox(bool on) { m_enable_go_box.store(on); }

    void processMIDIPacket(const std::uint8_t *bytes, std::size_t length);
    void resetMessage();

private:
    enum State { Idle = -1, Channel = 1, SystemExclusive = 2, SystemCommon = 3 };

    void doStatusByte(std::uint8_t status);
    void doDataByte(std::uint8_t data);
    void doDataMessage(std::uint8_t data);
    void doSystemCommonMessage(std::uint8_t data);
    void doSystemExclusiveMessage();
    void doMSCSysExMessage();
    void doFullFrameTimecode();
    void doOtherSysExMessage();
    // A channel message is complete: post it and wait for the next one under
    // the same status byte.
    void postAndKeepRunningStatus(int type);
    void postTimecode();
    void postMessage(int type);

    std::atomic<int> m_mscdevice;
    std::atomic<bool> m_enable_go_box{false};
    PostHandler m_post;
    State m_state = Idle;
    std::uint8_t m_runningStatus = 0;
    QZMIDIMessage m_midimsg;
    int m_tc_frame = 0, m_tc_seconds = 0, m_tc_minutes = 0, m_tc_hours = 0, m_tc_type = 0;
};

} // namespace tessaline
