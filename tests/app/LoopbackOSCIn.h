#pragma once

#include "app/QZOSCInService.h"
#include "platform/CTUserDefaults.h"

#include <memory>

namespace tessaline {

// The program's OSC input, listening on 127.0.0.1 at a port the OS chooses
// (not published); nullptr when it could not start. The port goes to port.
inline std::unique_ptr<QZOSCInService> startLoopbackOSCIn(quint16 &port)
{
    CTUserDefaults &d = CTUserDefaults::standardUserDefaults();
    d.setObjectForKey(QStringLiteral("127.0.0.1"), QStringLiteral("osc_ip_address"));
    d.setIntegerForKey(0, QStringLiteral("osc_port"));
    QZOSCInterface::Transport transport;
    transport.publish = false;
    auto service = std::make_unique<QZOSCInService>(transport);
    if (!service->start())
        return nullptr;
    port = QZOSCInterface::sharedOSCInterface()->boundPort();
    return service;
}

} // namespace tessaline
