#pragma once

#include "app/QZLiveService.h"

#include <functional>
#include <memory>

namespace tessaline {

class QZMIDIOutputPort;

// The "MSC out" switch: the shared MIDI sender with "msc_send_deviceid",
// "msc_send_cmd_format", "msc_destination" and "midi_out_channel". Without
// an ALSA sequencer on the machine it is not available.
// Main thread.
class QZMSCOutService final : public QZLiveService
{
public:
    using PortMaker = std::function<std::unique_ptr<QZMIDIOutputPort>()>;
    // A port maker stands in for the system's (tests); none uses ALSA.
    explicit QZMSCOutService(PortMaker makePort = {});
    ~QZMSCOutService() override;

    bool isActive() const override;
    bool start() override;
    void stop() override;
    QString unavailableReason() const override;

private:
    PortMaker m_makePort;
};

} // namespace tessaline
