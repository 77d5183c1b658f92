#pragma once

#include "remote/QZMIDIOutputPort.h"

#include <QString>

#include <cstdint>
#include <memory>

// The console's one MIDI output: MIDI Show Control commands as system
// exclusive messages, channel messages (program change, control change,
// note on and off, pitch bend) and prepared messages, sent to one
// destination found by display name at every send; also the two optional
// controllers that follow the up and down fades. Channels are kept to 4 bits
// and data bytes to 7, so no value can turn into a status byte on the wire.
// At most one sender is shared in the process; none means MIDI output is off.
// Threads: the main thread (received commands, cue actions, feedback and fade
// progress all run there); the shared instance is guarded by QZSharedInstance.
namespace tessaline {

class QZMIDIMessage;

class QZMSCSender
{
public:
    // Characters an MSC text may have: the 128-byte message less its frame.
    static constexpr int kMaximumTextLength = 120;

    static std::shared_ptr<QZMSCSender> initSharedMSCSenderWithDeviceIDFormatDestinationChannel(
        int device, int format, const QString &destination, int channel, std::unique_ptr<QZMIDIOutputPort> port);
    static std::shared_ptr<QZMSCSender> sharedMSCSender();
    static void releaseSharedMSCSender();
    // YES unless "midi_allow_pass_channel_change" is set.
    static bool suppressChannelLoopback();
    // "midi_send_channel_change_playback_only".
    static bool sendChannelsPlaybackOnly();

    QZMSCSender(int device, int format, QString destination, int channel, std::unique_ptr<QZMIDIOutputPort> port);

    int channel() const { return m_channel; }
    int mscDevice() const { return m_mscdevice; }
    void setMSCDevice(int device) { m_mscdevice = device; }
    int commandFormat() const { return m_cmdFormat; }
    void setCommandFormat(int format) { m_cmdFormat = format; }
    const QString &destination() const { return m_destination; }
    // A null text sends nothing.
    void setDestination(const QString &destination) { m_destination = destination; }
    QStringList destinationNames(bool rescan);

    // text: cue number, list and path separated by "\", or null for none.
    void sendMSCCommandDeviceFormatString(int command, int device, int format, const QString &text);
    void sendMSCCommandFormatString(int command, int format, const QString &text);
    // Nothing while the command format is below 1.
    void sendMSCCommandString(int command, const QString &text);

    void sendProgramChangeChannel(int program, int channel);
    void sendProgramChange(int program) { sendProgramChangeChannel(program, m_channel); }
    void sendControlChangeValueChannel(int controller, int value, int channel);
    void sendControlChangeValue(int controller, int value) { sendControlChangeValueChannel(controller, value, m_channel); }
    void sendNoteOnVelocityChannel(int note, int velocity, int channel);
    void sendNoteOnVelocity(int note, int velocity) { sendNoteOnVelocityChannel(note, velocity, m_channel); }
    void sendNoteOffVelocityChannel(int note, int velocity, int channel);
    void sendNoteOffVelocity(int note, int velocity) { sendNoteOffVelocityChannel(note, velocity, m_channel); }
    // level in percent; 100 gives the 14-bit value 16383.
    void sendPitchBendLevel(int channel, double level);
    void sendMessage(const QZMIDIMessage &message);
    void sendPacketData(int length, const std::uint8_t *data);

    // Fade-progress controllers (-1: off).
    void setUpControlChange(int controller) { m_upcc = controller; }
    void setDownControlChange(int controller) { m_downcc = controller; }
    void setUpControlChangeInitialValue(int value) { m_upccinitial = value; }
    void setDownControlChangeInitialValue(int value) { m_downccinitial = value; }
    void setUpControlChangeTargetValue(int value) { m_upcctarget = value; }
    void setDownControlChangeTargetValue(int value) { m_downcctarget = value; }
    void setUpControlChangeChannel(int channel) { m_upccchannel = channel; }
    void setDownControlChangeChannel(int channel) { m_downccchannel = channel; }
    void updateFadeProgressControlChangeWithUpDown(double up, double down);
    void resetProgressControlChanges();

private:
    void sendChannelMessage(int base, int channel, int first, int second, int length);
    void send(const std::uint8_t *bytes, std::size_t length, const char *failure);

    int m_mscdevice;
    int m_cmdFormat;
    int m_channel;
    int m_upcc = -1, m_downcc = -1;
    int m_upccinitial = 0, m_downccinitial = 0, m_upcctarget = 0, m_downcctarget = 0;
    int m_upccchannel, m_downccchannel;
    QString m_destination;
    std::unique_ptr<QZMIDIOutputPort> m_port;
};

} // namespace tessaline
