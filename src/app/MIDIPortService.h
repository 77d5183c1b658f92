#pragma once

#include "app/QZLiveService.h"

#include <functional>
#include <memory>

namespace tessaline {

// Why the ALSA sequencer cannot be used on this machine; empty when it can.
QString alsaSequencerMissingReason();

// A live switch over one MIDI port (MIDI in, MSC out): the port a maker
// gives (tests stand in for the system with one), else the ALSA sequencer's;
// without a sequencer on the machine and no maker it is not available.
// Main thread.
template <class Port>
class MIDIPortService : public QZLiveService
{
public:
    using PortMaker = std::function<std::unique_ptr<Port>()>;

    QString unavailableReason() const override { return m_makePort ? QString() : alsaSequencerMissingReason(); }

protected:
    explicit MIDIPortService(PortMaker makePort) : m_makePort(std::move(makePort)) {}

    // The maker's port, else a SystemPort on the sequencer.
    template <class SystemPort>
    std::unique_ptr<Port> makePort() const
    {
        return m_makePort ? m_makePort() : std::make_unique<SystemPort>();
    }

private:
    PortMaker m_makePort;
};

} // namespace tessaline
