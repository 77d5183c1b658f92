#pragma once

#include "app/QZLiveService.h"
#include "remote/QZOSCSenderInterface.h"

namespace tessaline {

// The "OSC out" switch: the shared OSC sender made from
// "osc_out_connection_string" ("host:port", or the name of a peer to look for).
// Main thread.
class QZOSCOutService final : public QZLiveService
{
public:
    explicit QZOSCOutService(QZOSCSenderInterface::Transport transport = {});
    ~QZOSCOutService() override;

    bool isActive() const override;
    bool start() override;
    void stop() override;

private:
    QZOSCSenderInterface::Transport m_transport;
};

} // namespace tessaline
