#pragma once

#include "dmx/ArtNetControlPackets.h"
#include "dmx/DMXDataPackets.h"
#include "dmx/QZArtPollReplyRecordList.h"
#include "playback/QZDMXAddressUse.h"
#include "dmx/QZDMXEthernetConfig.h"
#include "dmx/QZDMXEthernetOutput.h"
#include "dmx/QZDMXEthernetReceiver.h"
#include "platform/DatagramSocket.h"
#include "playback/QZPlaybackClock.h"

#include <QString>
#include <QtGlobal>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <thread>

// Network DMX output over Art-Net (ArtDmx) or sACN (E1.31): one instance per
// protocol. Holds the packets of all 12 output pages in one preallocated
// buffer, so a pass writes levels straight into the packets and sends them
// without copying.
//
// Owns: the packet buffer, per-page sequence counters, the output socket and
// the send thread. The socket sends from a port the OS chooses, so that a
// receiver on this computer holding the protocol's port gets every packet
// whatever the start order; what it receives is drained after each send.
// The send thread makes the socket, resends the last frame when the output
// has been quiet (keep-alive: Art-Net after 1.0 s; sACN three repeats of
// the final data 0.1 s apart, then every 0.8 s) and reports send failures;
// it starts with the interface and sleeps until startSending().
//
// Threads:
// - Main Output Loop: prepareBufferForWrite, writeToBuffer..., addToBuffer...,
//   finishBufferWrite. They never allocate, block on I/O, read preferences,
//   format or log: sends are non-blocking and failures only set bits.
// - Main thread: construction, setConfig, zero operations, close, the shared
//   instance operations.
// - Send thread (sendIfDue; the owner calls it when there is no thread):
//   socket creation, repeats and keep-alive resends, failure reports.
// m_sthreadLock guards the buffer, counters, socket, the drain buffer, the
// last send time and the repeats due; it is held only for non-blocking work,
// so a pass and a resend never interleave within a frame.
// The configuration and CID are immutable snapshots replaced atomically.
// DMX input lives in m_receiver (its own socket and "DMX Listen" thread, see
// QZDMXEthernetReceiver), started and stopped on the main thread; the listen
// thread reads the configuration snapshot and the output socket's port.
// While Art-Net output goes to polled nodes (no unicast target) and the
// input does not listen for Art-Net, m_controlReceiver holds the Art-Net
// port for node replies, polls and RDM;
// m_controlMutex orders its start and stop against the input's (main and
// send threads). The send thread polls (Art-Net, every 3 s) or announces
// its universes (sACN, every 10 s), reads what reaches the output socket
// into m_prmessage (send thread only) and cleans up stale nodes. Node
// programming and RDM packets are sent from any thread under m_sthreadLock
// (or the receiver's socket lock). An ArtAddress that programs our input
// port address replaces the configuration snapshot on the receiving thread.
namespace tessaline {

class QZDMXPagesConfig;

inline constexpr char DMXEthernetConfigChangedNotification[] = "QZDMXEthernetConfigChanged";
inline constexpr char E131UUIDKey[] = "e131_uuid";

class QZDMXEthernetInterface
{
public:
    static constexpr int kSlotSize = DMXDataPackets::kSlotSize;
    static constexpr int kArtNetStart = DMXDataPackets::kArtNetStart;
    static constexpr int kSACNStart = DMXDataPackets::kSACNStart;
    static constexpr quint16 kArtNetPort = 6454;
    static constexpr quint16 kSACNPort = 5568;
    static constexpr std::chrono::milliseconds kKeepAliveInterval{1000};
    // sACN receivers drop a source after 2.5 s of silence and expect three
    // repeats of the final data, then packets less than a second apart.
    static constexpr std::chrono::milliseconds kSACNKeepAliveInterval{800};
    static constexpr std::chrono::milliseconds kSACNRepeatInterval{100};
    static constexpr int kSACNRepeats = 3;
    // Failure bits: 1 << page for a page; failures that concern no page have their own.
    static constexpr int kNoPageFailureBit = 16;
    static constexpr double kPollInterval = 3.0;
    static constexpr double kDiscoveryInterval = 10.0;
    static constexpr quint32 kDiscoveryGroup = 0xEFFFFAD6; // 239.255.250.214
    static constexpr int kDiscoveryHeaderLength = DMXDataPackets::kDiscoveryHeaderLength;

    using CID = DMXDataPackets::CID;
    using Levels = std::span<const quint8, DMXAddressCount>;
    // Finds the default broadcast address from the preferred local address and
    // fallback prefix; a null text when there is none.
    using BroadcastLookup = std::function<QString(const QString &preferred, const QString &prefix)>;

    // Where the output socket binds and sends: bindPort -1 (or 0) lets the OS
    // choose; destinationPort -1 is the protocol's port. A non-null
    // bindAddress replaces the configuration's bind address. keepAliveInterval replaces
    // the protocol's interval. The factory makes the sockets (real UDP when
    // null); the clock times keep-alive resends (the steady clock when null).
    // Without the send thread, the owner calls sendIfDue.
    struct Options
    {
        int bindPort = -1;
        int destinationPort = -1;
        QString bindAddress;
        std::optional<std::chrono::milliseconds> keepAliveInterval;
        DatagramSocketFactory socketFactory;
        std::shared_ptr<const QZPlaybackClock> clock;
        bool sendThread = true;
        // Polls, universe discovery and the Art-Net control socket; off for
        // an output that only sends data (tests of the data path).
        bool controlPlane = true;
        // DMX input: where the input socket listens and what it is made by.
        QZDMXEthernetReceiver::Options input;
    };

    // The protocol's ports, the configuration's bind address, the host's own broadcast address.
    explicit QZDMXEthernetInterface(const QZDMXEthernetConfig &config);
    QZDMXEthernetInterface(const QZDMXEthernetConfig &config, Options options, BroadcastLookup broadcastLookup);
    ~QZDMXEthernetInterface();
    QZDMXEthernetInterface(const QZDMXEthernetInterface &) = delete;
    QZDMXEthernetInterface &operator=(const QZDMXEthernetInterface &) = delete;

    // Shared instances (main thread).
    static std::shared_ptr<QZDMXEthernetInterface> initSharedArtNetInterfaceWithConfig(const QZDMXEthernetConfig &config);
    static std::shared_ptr<QZDMXEthernetInterface> initSharedSACNInterfaceWithConfig(const QZDMXEthernetConfig &config);
    // The same with ports, sockets and clock of the caller's choosing.
    static std::shared_ptr<QZDMXEthernetInterface> initSharedArtNetInterfaceWithConfigOptions(const QZDMXEthernetConfig &config,
                                                                                            Options options);
    static std::shared_ptr<QZDMXEthernetInterface> initSharedSACNInterfaceWithConfigOptions(const QZDMXEthernetConfig &config,
                                                                                          Options options);
    static std::shared_ptr<QZDMXEthernetInterface> sharedArtNetInterface();
    static std::shared_ptr<QZDMXEthernetInterface> sharedSACNInterface();
    static bool ethernetEnabled();
    static std::shared_ptr<const QZDMXEthernetConfig> sharedArtNetConfig();
    static std::shared_ptr<const QZDMXEthernetConfig> sharedSACNConfig();
    static void setSharedArtNetToDisabled();
    static void closeSharedArtNetInterface();
    static void closeSharedSACNInterface();
    static void closeSharedArtNetInterfaceForReset();
    static void closeSharedSACNInterfaceForReset();
    static void shutdownSharedArtNetInterface();
    static void shutdownSharedSACNInterface();

    // Output operations (Main Output Loop thread).
    void prepareForFade() {}
    void prepareBufferForWrite();
    void writeToBufferAddressUseProfiles(Levels levels, QZDMXAddressUse addressUse, Levels profiles);
    void addToBufferAddressUseProfiles(Levels levels, QZDMXAddressUse addressUse, Levels profiles);
    void finishBufferWrite();
    void fadeFinished() {}

    // Zero output (any thread).
    void zeroBuffer();
    void setZeroMode();
    void cancelZero();

    // Sends the current frame now (output or send thread).
    void sendDMX();

    // Sending state. startSending only wakes the send thread, so the output
    // thread may call it.
    void startSending();
    void stopSending();
    bool isSending() const { return m_sending.load(); }
    bool isClosing() const { return m_closing.load(); }
    // Stops and joins the send thread, then closes the socket (main thread).
    void close();
    void setSuspendSendingErrorReporting(bool on) { m_suspend_send_error.store(on); }
    // One round of the send thread: makes the socket while sending, resends
    // the frame when a repeat or keep-alive is due, reports failures. Returns
    // the clock time of the next round (infinity while not sending).
    double sendIfDue();

    // DMX input (main thread): on, the input socket listens on the input
    // protocol's port and received universes go to the input merge; off, the
    // listen thread is joined and the shared merge closed. False when the
    // input socket could not be made.
    bool setEnableDMXIn(bool on);
    bool dmxInputEnabled() const { return m_dmxinputenabled.load(); }
    void startListening();
    void stopListening();
    bool isListening() const { return m_receiver->isListening(); }
    QZDMXEthernetReceiver &receiver() const { return *m_receiver; }
    // The Art-Net nodes heard from; Art-Net without a unicast target goes to them.
    QZArtPollReplyRecordList &artPollReplyList() { return m_artPollReplyList; }
    // Answers a poll from sender (network order) with our ArtPollReply, from
    // the input socket while listening for Art-Net, else from the output
    // socket while sending Art-Net (receiving thread).
    void sendArtNetReply(quint32 sender);
    int pollReplyCounter() const { return m_poll_reply_counter.load(); }
    // Whether the Art-Net port is held for control packets while the input
    // does not listen for Art-Net.
    bool isListeningForControl() const { return m_controlReceiver->isListening(); }
    quint16 controlPort() const { return m_controlReceiver->localPort(); }

    // Periodic packets (send thread): ArtPoll every 3 s for Art-Net, then, when
    // readReplies, what the output socket received and the node clean-up;
    // universe discovery every 10 s for sACN.
    void sendPeriodicPacketIfNeeded(bool readReplies);
    void broadcastArtNetPoll();
    void sendUniverseDiscoveryPacket();
    // Dispatches what waits on the output socket (send thread).
    void readAvailableArtNetPacketsFromBroadcastSocket();
    double lastPollTime() const { return m_last_poll_time.load(); }

    // Node programming and RDM, to a node's address (network order). Each
    // answers whether the packet went out.
    bool sendArtRdmTODRequest(quint32 address, quint8 portAddressHi, quint8 portAddressLo);
    // message begins with the RDM start code; its checksum is added.
    bool sendRawArtRDM(std::span<const quint8> message, quint32 address, quint8 portAddressHi, quint8 portAddressLo);
    bool sendArtCommand(const QString &command, quint32 address);
    bool sendArtAddressCommand(quint8 command, quint32 address);
    // To the configured target address, when it is set and no broadcast.
    bool sendArtAddressCommand(qint64 command);
    bool sendArtAddressSetPortAddress(int portAddress, int portIndex, quint32 address);
    bool sendArtAddressSetPortName(const QString &shortName, const QString &longName, quint32 address);
    // The transaction number of the next RDM request.
    quint8 nextRDMTransaction() { return quint8(m_rdmTransaction.fetch_add(1)); }

    // ArtAddress programming of our input port address (bit 7 set: take the value).
    void setInputUniverseAddress(quint8 value);
    void setInputSubnetAddress(quint8 value);
    void setInputNetAddress(quint8 value);
    // The three at once, as one ArtAddress carries them.
    void programInputPortAddress(quint8 net, quint8 sub, quint8 universe);

    // Configuration (main thread): checked by verifyConfig before it is used.
    std::shared_ptr<const QZDMXEthernetConfig> config() const;
    void setConfig(const QZDMXEthernetConfig &config);
    void verifyConfig(QZDMXEthernetConfig &config);
    bool localListen() const { return m_localListen.load(); }
    QString defaultBroadcastAddress() const;

    // State for callers and tests.
    int outpages() const;
    QZDMXAddressUse addressUse() const;
    bool hasSendSocket() const;
    quint16 sendSocketPort() const;
    quint64 sendCount() const { return m_sendCount.load(); }
    quint64 sendingErrorFlags() const { return m_sendingErrorFlags.load(); }
    int packetSequenceNumberForUniverseIndex(int page); // advances the counter
    void resetSequenceNumbers();

    static int dmxStartIndexForProtocol(int protocol) { return protocol < 2 ? kArtNetStart : kSACNStart; }
    // The packet header builders, on a slot of kSlotSize bytes (see DMXDataPackets).
    static void setArtNetStringToBytes(quint8 *bytes) { DMXDataPackets::setArtNetStringToBytes(bytes); }
    static void writeArtDmxHeader(quint8 *slot, int subUni, int net) { DMXDataPackets::writeArtDmxHeader(slot, subUni, net); }
    static void addACNRootLayerToBytes(quint8 *bytes, int offset, int length, quint32 vector, const CID &cid)
    {
        DMXDataPackets::addACNRootLayerToBytes(bytes, offset, length, vector, cid);
    }
    static void addACNFramingToBytes(quint8 *bytes, int offset, int length, quint32 vector)
    {
        DMXDataPackets::addACNFramingToBytes(bytes, offset, length, vector);
    }
    static void writeE131DataHeader(quint8 *slot, const CID &cid, int universe, quint8 priority)
    {
        DMXDataPackets::writeE131DataHeader(slot, cid, universe, priority);
    }

    // "a.b.c.d": the sACN multicast group of a universe, or this computer's
    // Art-Net address (2.x or 10.x from the hardware address).
    static QString getNetIPStringForProtocolUniverse(int protocol, int universe);
    static quint32 sacnMulticastAddress(int universe) { return DMXDataPackets::sacnMulticastAddress(universe); }
    static QString getEn0MACstring();

    // The sACN component identifier, kept in the preference "e131_uuid" (16
    // numbers 0-255); made on first use, and again when the stored one is not valid.
    static CID UUIDArray();
    static void resetUUIDArray();

private:
    struct Settings
    {
        std::shared_ptr<const QZDMXEthernetConfig> config;
        enum Target { NoTarget, Unicast, DefaultTarget, SkipPages } target = NoTarget;
        quint32 targetAddress = 0;
    };

    static std::shared_ptr<const Settings> makeSettings(std::shared_ptr<const QZDMXEthernetConfig> config);
    void publishConfig(const QZDMXEthernetConfig &config);
    void postDMXEthernetConfigChanged();

    // Caller holds m_sthreadLock.
    void sendDMXLocked();
    void writeZeroOutput();
    void addHeaderToDMXMessage(const Settings &settings, const QZDMXPagesConfig *pages);
    void updateSequenceForPage(int page, int protocol, quint8 priority);
    bool forceTargetAddressForPage(int page, const Settings &settings, const QZDMXPagesConfig &pages,
                                   quint32 *address) const;
    bool sendDMXPageSizeAddress(int page, int size, quint32 address);
    void sendPageToNodes(int page, int size, int protocol);
    void updateControlListening();
    enum class ControlSocket { Output, OutputThenInput };
    bool sendControlPacket(std::span<const quint8> packet, quint32 address, ControlSocket which, const char *error);
    bool sendArtAddress(std::span<const quint8> packet, quint32 address);
    void updateConfig(const std::function<void(QZDMXEthernetConfig &)> &change);
    double nextPeriodicTime(int protocol) const;
    void setPageCountFromAddrMax();

    void sendingFailure(int bit, int error, quint32 address);
    void sendingSuccessForPage(int page);

    // Send thread.
    void send();
    double nextSendTimeLocked(int protocol) const;
    std::chrono::duration<double> keepAliveInterval(int protocol) const;
    bool createSendSocket();
    void closeSendSocket();
    void findDefaultBroadcastAddress(const QZDMXEthernetConfig &config);
    void reportPendingFailures();
    quint16 destinationPort(const QZDMXEthernetConfig &config) const;

    const Options m_options;
    const BroadcastLookup m_broadcastLookup;
    const std::shared_ptr<const QZPlaybackClock> m_clock;
    const DatagramSocketFactory m_socketFactory;

    // Guarded by m_sthreadLock.
    mutable std::mutex m_sthreadLock;
    std::array<quint8, kSlotSize * DMXUniverseCount> m_messageout{};
    std::array<quint8, DMXUniverseCount> m_sequence{};
    int m_outpages = 1;
    QZDMXAddressUse m_addr_use;
    bool m_zero = false;
    bool m_writing_to_buffer = false;
    std::unique_ptr<DatagramSocket> m_socket;
    std::array<quint8, QZDMXEthernetReceiver::kMaxDatagram> m_prmessage{}; // send thread only
    quint16 m_destinationPort = 0;
    CID m_cid{};
    static constexpr double kNever = -std::numeric_limits<double>::infinity();
    double m_last_send_time = kNever; // clock seconds
    int m_repeatsDue = 0;             // sACN repeats of the final data still to send

    // Replaced whole; written under m_configLock.
    std::atomic<std::shared_ptr<const Settings>> m_settings;
    mutable std::mutex m_configLock;
    QString m_defaultBroadcast;
    std::atomic<quint32> m_defaultBroadcastAddress{0};
    std::atomic<bool> m_localListen{false};

    // Send thread control.
    std::mutex m_threadMutex;
    std::condition_variable m_threadCv;
    std::atomic<bool> m_sending{false};
    std::atomic<bool> m_closing{false};
    std::atomic<bool> m_suspend_send_error{false};
    std::thread m_sendthread;

    std::atomic<quint64> m_sendCount{0};

    // DMX input.
    bool isOwnSender(quint32 address, quint16 port) const;
    static quint32 pollReplyNodeAddress(QZDMXEthernetReceiver::Bytes reply, quint32 sender);
    void receivedControlPacket(quint16 opCode, QZDMXEthernetReceiver::Bytes datagram, quint32 address, quint16 port);
    QZArtPollReplyRecordList m_artPollReplyList;
    std::vector<ArtNetControlPackets::ReplyPort> replyPorts(const QZDMXEthernetConfig &config, quint8 *net,
                                                            quint8 *sub) const;
    std::atomic<int> m_poll_reply_counter{0};
    std::unique_ptr<QZDMXEthernetReceiver> m_receiver;
    std::unique_ptr<QZDMXEthernetReceiver> m_controlReceiver;
    std::mutex m_controlMutex;
    std::atomic<double> m_last_poll_time{kNever};
    std::atomic<quint32> m_rdmTransaction{0};
    std::atomic<bool> m_dmxinputenabled{false};

    // Failures seen on the output thread, reported by the send thread.
    std::atomic<quint64> m_sendingErrorFlags{0};
    std::atomic<quint64> m_pendingFailures{0};
    std::array<std::atomic<int>, kNoPageFailureBit + 1> m_failureErrno{};
    std::array<std::atomic<quint32>, kNoPageFailureBit + 1> m_failureAddress{};
};

} // namespace tessaline
