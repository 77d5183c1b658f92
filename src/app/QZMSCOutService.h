#pragma once

#include "app/MIDIPortService.h"

namespace tessaline {

class QZMIDIOutputPort;

// The "MSC out" switch: the shared MIDI sender with "msc_send_deviceid",
// "msc_send_cmd_format", "msc_destination" and "midi_out_channel". Without
// an ALSA sequencer on the machine it is not available.
// Main thread.
class QZMSCOutService final : public MIDIPortService<QZMIDIOutputPort>
{
public:
    explicit QZMSCOutService(PortMaker makePort = {});
    ~QZMSCOutService() override;

    bool isActive() const override;
    bool start() override;
    void stop() override;
};

} // namespace tessaline
