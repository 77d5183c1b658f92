#pragma once

#include "dmx/DMXInputPackets.h"
#include "dmx/QZDMXEthernetConfig.h"
#include "dmx/QZDMXReceivedMessage.h"
#include "platform/DatagramSocket.h"

#include <QString>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// Network DMX input: the input socket on the input protocol's port (Art-Net
// 6454 or sACN 5568, joined to the groups of the input universes) and the
// "DMX Listen" thread that reads it. Received ArtDmx and E1.31 data become
// QZDMXReceivedMessage objects for the input merge; Art-Net control packets
// go to the owner's control handler.
//
// Only universes that fit the 12 input universes (0-11 as received) are
// passed on; others are refused with one log line per listening session.
// A datagram from our own output socket (a local address and the output
// socket's port) is not taken as input.
//
// Threads: start and stop on the owner's thread (main); the listen thread
// calls the dispatch operations, the sink and the control handler. The
// configuration is an immutable snapshot read through the config source.
// m_socketLock guards the socket pointer for localPort() and sends from other
// threads; the listen thread is the only reader of the socket.
namespace tessaline {

class QZDMXEthernetReceiver
{
public:
    using Bytes = DMXInputPackets::Bytes;
    using Message = std::shared_ptr<QZDMXReceivedMessage>;
    using MessageSink = std::function<void(const Message &)>;
    using ConfigSource = std::function<std::shared_ptr<const QZDMXEthernetConfig>()>;
    // True for a datagram our own output sent.
    using OwnSender = std::function<bool(quint32 address, quint16 port)>;
    // An Art-Net control datagram (already length-checked for its OpCode).
    using ControlHandler = std::function<void(quint16 opCode, Bytes datagram, quint32 address, quint16 port)>;

    static constexpr std::size_t kMaxDatagram = 1500;

    struct Options
    {
        int listenPort = -1;              // -1: the protocol's port; 0: the OS chooses
        QString listenAddress;            // null: any address
        quint32 multicastInterface = 0;   // where sACN groups are joined; 0: any
        int universeCount = -1;           // -1: the preference "dmxin_universecount"
        DatagramSocketFactory socketFactory; // null: real UDP
        MessageSink sink;                 // null: the shared input merge
        OwnSender ownSender;              // null: nothing is ours
        ControlHandler controlHandler;    // null: control packets ignored
        // Listens on the Art-Net port for control packets only (node replies,
        // polls, RDM), whatever the input protocol; DMX is not read.
        bool controlOnly = false;
    };

    QZDMXEthernetReceiver(ConfigSource config, Options options);
    ~QZDMXEthernetReceiver();
    QZDMXEthernetReceiver(const QZDMXEthernetReceiver &) = delete;
    QZDMXEthernetReceiver &operator=(const QZDMXEthernetReceiver &) = delete;

    // Opens and binds the input socket for the configuration's input protocol
    // and starts the listen thread; false when the socket fails, logged (and
    // the user alerted) once: the same failure again, as a retry meets it
    // while another program holds the port, is not said again until the
    // failure changes or a start succeeds.
    bool startListening();
    // Ends and joins the listen thread and closes the socket.
    void stopListening();
    bool isListening() const { return m_listening.load(); }
    quint16 localPort() const;
    // Sends from the input socket (replies to polls); errno or 0.
    int sendTo(Bytes datagram, quint32 address, quint16 port);

    // Dispatch of one datagram (listen thread; tests and fuzzing call them directly).
    void receivedArtNetMessage(Bytes datagram, quint32 address, quint16 port, bool readDMX);
    void receivedDMXOverEthernetMessage(Bytes datagram, quint32 address, quint16 port);

    // The sACN groups joined for the input universes (network order).
    std::vector<quint32> multicastGroups() const;
    quint64 refusedUniverseCount() const { return m_refusedUniverses.load(); }

private:
    void listen();
    void deliver(int universe, Bytes slots, const QString &source, qint64 priority, quint8 sequence);
    void refuseUniverse(int universe);
    int inputProtocol() const;

    const ConfigSource m_config;
    const Options m_options;

    mutable std::mutex m_socketLock;
    std::unique_ptr<DatagramSocket> m_socket;
    std::thread m_listenthread;
    std::atomic<bool> m_listening{false};
    std::vector<quint32> m_groups; // set before the thread starts
    QString m_lastStartFailure;    // owner's thread

    // Listen thread only.
    std::array<quint8, kMaxDatagram> m_messagein{};
    QString m_lastError;

    std::atomic<quint64> m_refusedUniverses{0};
    std::atomic<bool> m_refusalLogged{false};
};

} // namespace tessaline
