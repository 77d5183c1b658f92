#pragma once

#include "dmx/QZDMXEthernetConfig.h"
#include "dmx/QZDMXEthernetInterface.h"

#include <chrono>
#include <memory>

// Art-Net output sent only to a receiver on 127.0.0.1 at the given port, from
// a port the system chooses; no keep-alive resends get in a test's way.
inline std::shared_ptr<tessaline::QZDMXEthernetInterface> loopbackArtNetInterface(quint16 receiverPort)
{
    using namespace tessaline;
    QZDMXEthernetConfig config;
    config.setOutprotocol(QZDMXEthernetConfig::kProtocolArtNet2);
    config.setSendToTarget(true);
    config.setTargetAddress(QStringLiteral("127.0.0.1"));
    QZDMXEthernetInterface::Options options;
    options.bindPort = 0;
    options.destinationPort = receiverPort;
    options.bindAddress = QStringLiteral("127.0.0.1");
    options.keepAliveInterval = std::chrono::hours(1);
    options.controlPlane = false;
    return std::make_shared<QZDMXEthernetInterface>(
        config, options, [](const QString &, const QString &) { return QStringLiteral("127.0.0.1"); });
}
