#pragma once

#include <QString>

namespace tessaline {

// A process-wide service that a live switch turns on and off (OSC in, OSC out,
// MIDI in, MSC out, HTTP sharing, the update script). The service reads its
// settings from the preferences when it starts. A service that cannot start
// (a port in use, a missing device) reports why through the log and answers
// false; it then stays off.
// Main thread.
class QZLiveService
{
public:
    virtual ~QZLiveService() = default;
    virtual bool isActive() const = 0;
    virtual bool start() = 0;
    virtual void stop() = 0;
    // Why the service cannot run on this machine at all (a missing device);
    // empty when it can. The switch then says so once and stays off.
    virtual QString unavailableReason() const { return {}; }
};

} // namespace tessaline
