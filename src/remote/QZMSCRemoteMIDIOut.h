#pragma once

#include "remote/QZRemoteMIDIOut.h"

// Cue actions and external show control send MIDI and MSC through the shared
// MIDI sender while MIDI output is switched on; with it off nothing is sent.
// Main thread.
namespace tessaline {

class QZMSCRemoteMIDIOut final : public QZRemoteMIDIOut
{
public:
    int channel() const override;
    void sendMSCCommandFormatString(int command, int format, const QString &cue) override;
    void sendMSCCommandDeviceFormatString(int command, int device, int format, const QString &cue) override;
    void sendMSCCommandString(int command, const QString &cue) override;
    void sendProgramChangeChannel(int program, int channel) override;
    void sendControlChangeValueChannel(int controller, int value, int channel) override;
    void sendNoteOnVelocityChannel(int note, int velocity, int channel) override;
    void sendNoteOffVelocityChannel(int note, int velocity, int channel) override;
    void setUpControlChange(int channel, int controller, int initial, int target) override;
    void setDownControlChange(int channel, int controller, int initial, int target) override;
};

} // namespace tessaline
