#pragma once

#include "app/MIDIPortService.h"

namespace tessaline {

class QZMIDIInputPort;

// The "MIDI in" switch: the shared MIDI listener on "midi_channel",
// "msc_deviceid" and "midi_source", in go-box mode when "midi_enable_gobox"
// is set. Without an ALSA sequencer on the machine it is not available.
// Main thread.
class QZMIDIInService final : public MIDIPortService<QZMIDIInputPort>
{
public:
    explicit QZMIDIInService(PortMaker makePort = {});
    ~QZMIDIInService() override;

    bool isActive() const override;
    bool start() override;
    void stop() override;
};

} // namespace tessaline
