#pragma once

#include "dmx/ArtNetControlPackets.h"
#include "dmx/QZDMXEthernetReceiver.h"
#include "playback/QZPlaybackClock.h"

#include <QString>
#include <QtGlobal>

#include <array>
#include <atomic>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

namespace tessaline {

class QZArtPollReplyRecordList;
class QZDMXEthernetConfig;
class QZDMXEthernetSender;
class QZDMXEthernetSettings;

// The Art-Net control plane of a network DMX interface: polls (every 3 s)
// or sACN universe discovery (every 10 s), answers to polls, node replies
// into the node list, ArtAddress programming of nodes and of our own input
// port address, ArtCommand, tables of devices and RDM.
//
// While Art-Net output goes out of this computer (to polled nodes, a
// broadcast or a unicast target elsewhere) and the input does not listen
// for Art-Net, the control socket holds the Art-Net port for node replies,
// polls and RDM. Only a unicast target on this computer leaves the port
// free, for the receiver there; replies are then not heard, which
// repliesUnheard() tells. Packets go out from the output
// socket, else from the socket that holds the Art-Net port.
//
// Threads:
// - Receiving threads (the input's and the control socket's listen threads,
//   and the send thread reading the output socket): receivedControlPacket and
//   the answers it sends.
// - Send thread: round (periodic packets, reading the output socket).
// - Main thread: start and stop of the control socket, the node programming
//   operations (any thread may call them: sends go through the sockets'
//   own locks).
// m_controlMutex orders the control socket's start and stop against the
// input's (main and send threads). m_prmessage is the send thread's alone;
// the counters and poll time are atomics. The configuration is read as the
// settings' snapshot; an ArtAddress that programs our input port address
// replaces it on the receiving thread.
class QZArtNetControlHandler
{
public:
    static constexpr double kPollInterval = 3.0;
    static constexpr double kDiscoveryInterval = 10.0;
    static constexpr quint32 kDiscoveryGroup = 0xEFFFFAD6; // 239.255.250.214

    // enabled false: no polls, discovery or control socket (an output that
    // only sends data). control: the options of the control socket.
    // isThisComputer: whether an address (network order) is one of this
    // computer's (loopback or an interface's when null).
    using AddressCheck = std::function<bool(quint32)>;
    QZArtNetControlHandler(QZDMXEthernetSettings &settings, QZDMXEthernetSender &sender,
                           QZArtPollReplyRecordList &nodes, QZDMXEthernetReceiver &input,
                           const std::atomic<bool> &inputEnabled, std::shared_ptr<const QZPlaybackClock> clock,
                           bool enabled, QZDMXEthernetReceiver::Options control, AddressCheck isThisComputer = {});
    ~QZArtNetControlHandler();
    QZArtNetControlHandler(const QZArtNetControlHandler &) = delete;
    QZArtNetControlHandler &operator=(const QZArtNetControlHandler &) = delete;

    // A control datagram from address:port (receiving threads).
    void receivedControlPacket(quint16 opCode, QZDMXEthernetReceiver::Bytes datagram, quint32 address, quint16 port);
    // A datagram from our own output socket.
    bool isOwnSender(quint32 address, quint16 port) const;
    // Answers a poll from sender (network order) with our ArtPollReply.
    void sendArtNetReply(quint32 sender);
    int pollReplyCounter() const { return m_poll_reply_counter.load(); }

    // Takes or frees the Art-Net port as the output and input now need.
    void updateControlListening();
    // Runs start (which starts the input) with the port held: an Art-Net
    // input takes the Art-Net port over from the control socket.
    void startInputListening(const std::function<void()> &start);
    void stopControlListening();
    bool isListeningForControl() const { return m_controlReceiver->isListening(); }
    // Why Art-Net replies (node replies, polls, RDM answers) reach no
    // socket of ours while Art-Net output runs, as of the last update.
    enum class Deafness { None, TargetOnThisComputer, PortTaken };
    Deafness repliesUnheard() const { return m_deafness.load(); }
    quint16 controlPort() const { return m_controlReceiver->localPort(); }

    // The send thread's part of a round: the control socket, the periodic
    // packets and what reached the output socket. Answers when the next
    // periodic packet is due.
    double round();
    double nextPeriodicTime(int protocol) const;
    void sendPeriodicPacketIfNeeded(bool readReplies);
    void broadcastArtNetPoll();
    void sendUniverseDiscoveryPacket();
    void readAvailableArtNetPacketsFromBroadcastSocket();
    double lastPollTime() const { return m_last_poll_time.load(); }

    // Node programming and RDM, to a node's address (network order).
    bool sendArtRdmTODRequest(quint32 address, quint8 portAddressHi, quint8 portAddressLo);
    bool sendRawArtRDM(std::span<const quint8> message, quint32 address, quint8 portAddressHi, quint8 portAddressLo);
    bool sendArtCommand(const QString &command, quint32 address);
    bool sendArtAddressCommand(quint8 command, quint32 address);
    bool sendArtAddressCommand(qint64 command);
    bool sendArtAddressSetPortAddress(int portAddress, int portIndex, quint32 address);
    bool sendArtAddressSetPortName(const QString &shortName, const QString &longName, quint32 address);
    quint8 nextRDMTransaction() { return quint8(m_rdmTransaction.fetch_add(1)); }
    // Bit 7 set: take the value; clear: leave that part as it is.
    void programInputPortAddress(quint8 net, quint8 sub, quint8 universe);

private:
    static constexpr double kNever = -std::numeric_limits<double>::infinity();
    enum class ControlSocket { Output, OutputThenInput };
    static quint32 pollReplyNodeAddress(QZDMXEthernetReceiver::Bytes reply, quint32 sender);
    std::vector<ArtNetControlPackets::ReplyPort> replyPorts(const QZDMXEthernetConfig &config, quint8 *net,
                                                            quint8 *sub) const;
    bool sendControlPacket(std::span<const quint8> packet, quint32 address, ControlSocket which, const char *error);
    bool sendArtAddress(std::span<const quint8> packet, quint32 address);

    QZDMXEthernetSettings &m_settings;
    QZDMXEthernetSender &m_sender;
    QZArtPollReplyRecordList &m_nodes;
    QZDMXEthernetReceiver &m_input;
    const std::atomic<bool> &m_inputEnabled;
    const std::shared_ptr<const QZPlaybackClock> m_clock;
    const bool m_enabled;

    const AddressCheck m_isThisComputer;
    std::atomic<Deafness> m_deafness{Deafness::None};
    std::unique_ptr<QZDMXEthernetReceiver> m_controlReceiver;
    std::mutex m_controlMutex;
    std::array<quint8, QZDMXEthernetReceiver::kMaxDatagram> m_prmessage{}; // send thread only
    std::atomic<double> m_last_poll_time{kNever};
    std::atomic<int> m_poll_reply_counter{0};
    std::atomic<quint32> m_rdmTransaction{0};
};

} // namespace tessaline
