#pragma once

#include <QString>

// The MIDI and MSC output that cue actions and external show control send
// through; the MIDI subsystem fills it while its output is switched on.
// Main thread.
namespace tessaline {

class QZRemoteMIDIOut
{
public:
    virtual ~QZRemoteMIDIOut() = default;
    // The channel configured for MIDI output (1-16).
    virtual int channel() const = 0;
    // MSC to the sender's own device; or to the given device.
    virtual void sendMSCCommandFormatString(int command, int format, const QString &cue) = 0;
    virtual void sendMSCCommandDeviceFormatString(int command, int device, int format, const QString &cue) = 0;
    // MSC with the sender's own device and command format (none while unset).
    virtual void sendMSCCommandString(int command, const QString &cue) = 0;
    virtual void sendProgramChangeChannel(int program, int channel) = 0;
    virtual void sendControlChangeValueChannel(int controller, int value, int channel) = 0;
    virtual void sendNoteOnVelocityChannel(int note, int velocity, int channel) = 0;
    virtual void sendNoteOffVelocityChannel(int note, int velocity, int channel) = 0;
    // The controller sent as the up (or down) fade runs, from initial to target.
    virtual void setUpControlChange(int channel, int controller, int initial, int target) = 0;
    virtual void setDownControlChange(int channel, int controller, int initial, int target) = 0;
};

} // namespace tessaline
