#pragma once

#include "app/QZLiveService.h"

#include <functional>
#include <memory>

namespace tessaline {

class QZMIDIInputPort;

// The "MIDI in" switch: the shared MIDI listener on "midi_channel",
// "msc_deviceid" and "midi_source", in go-box mode when "midi_enable_gobox"
// is set. Without an ALSA sequencer on the machine it is not available.
// Main thread.
class QZMIDIInService final : public QZLiveService
{
public:
    using PortMaker = std::function<std::unique_ptr<QZMIDIInputPort>()>;
    // A port maker stands in for the system's (tests); none uses ALSA.
    explicit QZMIDIInService(PortMaker makePort = {});
    ~QZMIDIInService() override;

    bool isActive() const override;
    bool start() override;
    void stop() override;
    QString unavailableReason() const override;

private:
    PortMaker m_makePort;
};

} // namespace tessaline
