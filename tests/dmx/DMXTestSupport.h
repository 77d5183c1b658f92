#pragma once

// Test helpers: an output on in-memory sockets and a test clock, a UDP
// receiver on 127.0.0.1 (optionally joined to sACN groups on the loopback
// interface), waiting on conditions, and an output pass.
#include "common/LoopbackArtNet.h"
#include "common/WaitFor.h"
#include "dmx/QZArtPollReplyRecordList.h"
#include "dmx/QZDMXEthernetInterface.h"
#include "dmx/QZDMXEthernetSender.h"
#include "dmx/QZDMXEthernetSettings.h"
#include "platform/MemoryDatagramSocket.h"
#include "platform/UdpSocket.h"
#include "playback/QZPlaybackClock.h"

#include <QByteArray>

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace tessaline::test {

using namespace std::chrono_literals;

inline bool waitUntil(const std::function<bool()> &condition, std::chrono::milliseconds timeout = std::chrono::milliseconds(kEventWaitMs))
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

class Receiver
{
public:
    Receiver() { openLoopbackReceiver(m_socket); }
    // Multicast receivers bind to any address and join on the loopback interface.
    explicit Receiver(int firstUniverse, int count)
    {
        m_socket.open();
        m_socket.bind(0, 0);
        for (int u = firstUniverse; u < firstUniverse + count; ++u)
            m_socket.joinMulticastGroup(QZDMXEthernetInterface::sacnMulticastAddress(u), UdpSocket::ipv4(127, 0, 0, 1));
    }
    quint16 port() const { return m_socket.localPort(); }

    // The next datagram, or an empty array when none comes within the timeout.
    QByteArray next(std::chrono::milliseconds timeout = std::chrono::milliseconds(kEventWaitMs), quint32 *from = nullptr)
    {
        std::array<char, 2048> buffer{};
        const qint64 n = m_socket.receive(buffer.data(), buffer.size(), timeout, from);
        return n < 0 ? QByteArray() : QByteArray(buffer.data(), int(n));
    }
    // What is already queued: a pass sends before it returns, and loopback
    // delivers within the send call.
    QByteArray queued() { return next(0ms); }
    int drain()
    {
        int n = 0;
        while (!queued().isEmpty())
            ++n;
        return n;
    }

private:
    UdpSocket m_socket;
};

struct Frame
{
    std::array<quint8, DMXAddressCount> levels{};
    std::array<quint8, DMXAddressCount> profiles{};
    QZDMXAddressUse use;

    // Level of address i (0-based): a pattern that differs per universe and slot.
    static Frame pattern(int universes, int seed = 0)
    {
        Frame f;
        for (int i = 0; i < universes * DMXUniverseSize; ++i)
            f.levels[size_t(i)] = quint8((i * 7 + i / DMXUniverseSize * 13 + seed) % 256);
        f.use.addr_max = universes * DMXUniverseSize;
        f.use.univ_flags = (1 << universes) - 1;
        return f;
    }
};

// Sends to a port on 127.0.0.1 from a port the OS picks on 127.0.0.1; the
// default broadcast address is faked to loopback. Keep-alive resends are held
// off unless the caller asks for them.
inline std::unique_ptr<QZDMXEthernetInterface> loopbackOutput(const QZDMXEthernetConfig &config, int destinationPort,
                                                             std::chrono::milliseconds keepAlive = std::chrono::hours(1))
{
    return std::make_unique<QZDMXEthernetInterface>(config, loopbackOutputOptions(destinationPort, false, keepAlive),
                                                    loopbackBroadcast);
}

inline void writePass(QZDMXEthernetInterface &out, const Frame &frame)
{
    out.prepareBufferForWrite();
    out.writeToBufferAddressUseProfiles(frame.levels, frame.use, frame.profiles);
    out.finishBufferWrite();
}

inline quint8 byteAt(const QByteArray &packet, int i)
{
    return quint8(packet.at(i));
}

// An output without network or send thread: its sockets are in memory (each
// one's wire kept in order of making), its time is a test clock, and the test
// runs the send thread's rounds itself. The default broadcast address is
// 192.0.2.255, a documentation network nothing answers.
class MemoryOutput
{
public:
    // With the control plane, the Art-Net control socket is in memory too
    // (its wires in controlWires).
    explicit MemoryOutput(const QZDMXEthernetConfig &config, bool controlPlane = false)
    {
        QZDMXEthernetInterface::Options options;
        options.controlPlane = controlPlane;
        options.input.listenPort = 0;
        options.input.socketFactory = [this] {
            controlWires.push_back(std::make_shared<MemoryDatagramSocket::Wire>());
            return std::unique_ptr<DatagramSocket>(std::make_unique<MemoryDatagramSocket>(controlWires.back()));
        };
        options.socketFactory = [this] {
            wires.push_back(std::make_shared<MemoryDatagramSocket::Wire>());
            return std::unique_ptr<DatagramSocket>(std::make_unique<MemoryDatagramSocket>(wires.back()));
        };
        options.clock = clock;
        options.sendThread = false;
        out = std::make_unique<QZDMXEthernetInterface>(
            config, options, [](const QString &, const QString &) { return QStringLiteral("192.0.2.255"); });
    }
    ~MemoryOutput() { out->close(); }
    MemoryOutput(const MemoryOutput &) = delete;
    MemoryOutput &operator=(const MemoryOutput &) = delete;

    // The first pass starts sending; the first round makes the socket and sends the frame.
    void start(const Frame &frame)
    {
        writePass(*out, frame);
        out->sendIfDue();
    }
    const std::shared_ptr<MemoryDatagramSocket::Wire> &wire() const { return wires.front(); }
    std::vector<MemoryDatagramSocket::Datagram> take() { return wires.empty() ? decltype(take())() : wire()->takeSent(); }

    std::vector<std::shared_ptr<MemoryDatagramSocket::Wire>> wires;
    std::vector<std::shared_ptr<MemoryDatagramSocket::Wire>> controlWires;
    std::shared_ptr<QZTestClock> clock = std::make_shared<QZTestClock>();
    std::unique_ptr<QZDMXEthernetInterface> out;
};

// The output parts without the interface around them: settings, node list
// and a sender on in-memory sockets (each one's wire kept in order of
// making) and a test clock, with no send thread. The default broadcast
// address is 192.0.2.255.
class SenderRig
{
public:
    explicit SenderRig(const QZDMXEthernetConfig &config, QZDMXEthernetSender::Options options = {})
        : settings(config, nullptr)
        , sender(settings, nodes, std::move(options), factory(wires), clock,
                 [](const QString &, const QString &) { return QStringLiteral("192.0.2.255"); },
                 QZDMXEthernetSender::CID{})
    {
    }

    static DatagramSocketFactory factory(std::vector<std::shared_ptr<MemoryDatagramSocket::Wire>> &wires)
    {
        return [&wires] {
            wires.push_back(std::make_shared<MemoryDatagramSocket::Wire>());
            return std::unique_ptr<DatagramSocket>(std::make_unique<MemoryDatagramSocket>(wires.back()));
        };
    }
    void pass(const Frame &frame)
    {
        sender.prepareBufferForWrite();
        sender.writeLevels(frame.levels, frame.use, frame.profiles);
        sender.finishBufferWrite();
    }
    // The first pass starts sending; the first round makes the socket and sends the frame.
    void start(const Frame &frame)
    {
        pass(frame);
        sender.sendRound();
    }
    std::vector<MemoryDatagramSocket::Datagram> take() { return wires.empty() ? decltype(take())() : wires.back()->takeSent(); }

    std::vector<std::shared_ptr<MemoryDatagramSocket::Wire>> wires;
    std::shared_ptr<QZTestClock> clock = std::make_shared<QZTestClock>();
    QZDMXEthernetSettings settings;
    QZArtPollReplyRecordList nodes;
    QZDMXEthernetSender sender;
};

} // namespace tessaline::test
