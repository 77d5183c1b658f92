#pragma once

#include "app/QZLiveService.h"
#include "remote/QZOSCInterface.h"
#include "remote/QZOSCReceivedNotifier.h"

namespace tessaline {

// The "OSC in" switch: the shared OSC endpoint on "osc_ip_address" and
// "osc_port", published over Bonjour as "QZ_OSC@" and the host name. Received
// messages go out as "QZOSC_Received". Without an address nothing is opened;
// an address or port that cannot be bound closes the endpoint again, so the
// switch never shows on while nothing listens.
// Main thread (the endpoint's own threads are its business).
class QZOSCInService final : public QZLiveService
{
public:
    explicit QZOSCInService(QZOSCInterface::Transport transport = {});
    ~QZOSCInService() override;

    bool isActive() const override;
    bool start() override;
    void stop() override;
    // What the receiving threads have queued for the main thread, and what
    // it has taken, so far.
    QZOSCInbox::Counts counts() const { return m_notifier.counts(); }

private:
    QZOSCInterface::Transport m_transport;
    // Outlives the endpoint: stop() joins every receiving thread first.
    QZOSCReceivedNotifier m_notifier;
};

} // namespace tessaline
