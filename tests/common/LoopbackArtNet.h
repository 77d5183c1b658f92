#pragma once

#include "dmx/QZDMXEthernetConfig.h"
#include "dmx/QZDMXEthernetInterface.h"
#include "platform/UdpSocket.h"

#include <array>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <vector>

// Opens the socket on 127.0.0.1 at a port the system chooses; answers 0 or
// the error.
inline int openLoopbackReceiver(tessaline::UdpSocket &socket)
{
    using tessaline::UdpSocket;
    if (const int error = socket.open())
        return error;
    return socket.bind(UdpSocket::ipv4(127, 0, 0, 1), 0);
}

// Sends to a port on 127.0.0.1 from a port the system chooses on 127.0.0.1;
// keep-alive resends are held off unless asked for. With the control plane,
// the Art-Net control socket listens on 127.0.0.1 too.
inline tessaline::QZDMXEthernetInterface::Options
loopbackOutputOptions(int destinationPort, bool controlPlane = false,
                      std::chrono::milliseconds keepAlive = std::chrono::hours(1))
{
    tessaline::QZDMXEthernetInterface::Options options;
    options.bindPort = 0;
    options.destinationPort = destinationPort;
    options.bindAddress = QStringLiteral("127.0.0.1");
    options.keepAliveInterval = keepAlive;
    options.controlPlane = controlPlane;
    if (controlPlane) {
        options.input.listenPort = 0;
        options.input.listenAddress = QStringLiteral("127.0.0.1");
    }
    return options;
}

// The default broadcast address faked to loopback.
inline QString loopbackBroadcast(const QString &, const QString &)
{
    return QStringLiteral("127.0.0.1");
}

// Art-Net output sent only to a receiver on 127.0.0.1 at the given port, from
// a port the system chooses; no keep-alive resends get in a test's way.
inline std::shared_ptr<tessaline::QZDMXEthernetInterface> loopbackArtNetInterface(quint16 receiverPort)
{
    using namespace tessaline;
    QZDMXEthernetConfig config;
    config.setOutprotocol(QZDMXEthernetConfig::kProtocolArtNet2);
    config.setSendToTarget(true);
    config.setTargetAddress(QStringLiteral("127.0.0.1"));
    return std::make_shared<QZDMXEthernetInterface>(config, loopbackOutputOptions(receiverPort), loopbackBroadcast);
}

// The level at a slot (from 1) of a received packet of n bytes when it is an
// ArtDmx packet (of that port address's low byte, when one is given).
inline std::optional<quint8> artDmxSlot(const char *packet, qint64 n, int slot,
                                        std::optional<int> portAddress = std::nullopt)
{
    if (n < 18 + slot || std::memcmp(packet, "Art-Net", 8) != 0 || quint8(packet[9]) != 0x50)
        return std::nullopt;
    if (portAddress && quint8(packet[14]) != *portAddress)
        return std::nullopt;
    return quint8(packet[17 + slot]);
}

// Reads every packet the receiver holds, waiting up to `wait` for the first,
// and hands each to `each(packet, n)`. A test that looks at the wire between
// turns of a busy main thread reads all that came meanwhile, so what it reads
// keeps up with the wire instead of falling further behind at each look.
template <class Each>
void readQueuedPackets(tessaline::UdpSocket &receiver, std::chrono::milliseconds wait, Each each)
{
    std::array<char, 1024> packet{};
    for (qint64 n; (n = receiver.receive(packet.data(), packet.size(), wait, nullptr)) >= 0;
         wait = std::chrono::milliseconds(0))
        each(packet.data(), n);
}

// The newest ArtDmx packet of each port address a test's receiver has read:
// what the wire carries now. A change goes out once (then only on
// keep-alive), so a test checking two slots of one change must look at the
// packet it already read rather than wait for another.
class LatestArtDmx
{
public:
    void add(const char *packet, qint64 n)
    {
        if (artDmxSlot(packet, n, 1))
            m_latest[quint8(packet[14])].assign(packet, packet + n);
    }
    // Whether the newest packet of that port address's low byte (of any,
    // when none is given) holds the value at the slot (from 1).
    bool carries(int slot, quint8 value, std::optional<int> portAddress = std::nullopt) const
    {
        for (const auto &[address, packet] : m_latest)
            if ((!portAddress || address == quint8(*portAddress))
                && artDmxSlot(packet.data(), qint64(packet.size()), slot) == value)
                return true;
        return false;
    }

private:
    std::map<quint8, std::vector<char>> m_latest;
};
