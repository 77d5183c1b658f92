#pragma once

#include "dmx/DMXDataPackets.h"
#include "dmx/QZArtNetControlHandler.h"
#include "dmx/QZArtPollReplyRecordList.h"
#include "dmx/QZDMXEthernetConfig.h"
#include "dmx/QZDMXEthernetOutput.h"
#include "dmx/QZDMXEthernetReceiver.h"
#include "dmx/QZDMXEthernetSender.h"
#include "dmx/QZDMXEthernetSettings.h"
#include "platform/DatagramSocket.h"
#include "playback/QZDMXAddressUse.h"
#include "playback/QZPlaybackClock.h"

#include <QString>
#include <QtGlobal>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <span>

// Network DMX over Art-Net (ArtDmx) or sACN (E1.31): one instance per
// protocol, the object the output loop, the preferences and the windows
// call. It wires together and forwards to:
// - QZDMXEthernetSettings: the configuration snapshot;
// - QZDMXEthernetSender: the frame of 12 packets, the output socket, the
//   send thread and its keep-alive timing, failure reports;
// - QZArtPollReplyRecordList: the Art-Net nodes heard from (a snapshot the
//   output pass reads to route universes);
// - QZArtNetControlHandler: polls, replies, node programming, RDM and the
//   control socket on the Art-Net port;
// - QZDMXEthernetReceiver: DMX input on its own socket and listen thread.
//
// Threads: as each part's header says. Output operations come from the Main
// Output Loop; construction, setConfig, DMX input and close from the main
// thread; the send thread runs sendIfDue. The interface's own state is the
// input flag (an atomic) and the shared instances (g_sharedLock).
namespace tessaline {

inline constexpr char E131UUIDKey[] = "e131_uuid";

class QZDMXEthernetInterface
{
public:
    static constexpr int kSlotSize = DMXDataPackets::kSlotSize;
    static constexpr int kArtNetStart = DMXDataPackets::kArtNetStart;
    static constexpr int kSACNStart = DMXDataPackets::kSACNStart;
    static constexpr quint16 kArtNetPort = QZDMXEthernetSender::kArtNetPort;
    static constexpr quint16 kSACNPort = QZDMXEthernetSender::kSACNPort;
    static constexpr std::chrono::milliseconds kKeepAliveInterval = QZDMXEthernetSender::kKeepAliveInterval;
    static constexpr std::chrono::milliseconds kSACNKeepAliveInterval = QZDMXEthernetSender::kSACNKeepAliveInterval;
    static constexpr std::chrono::milliseconds kSACNRepeatInterval = QZDMXEthernetSender::kSACNRepeatInterval;
    static constexpr int kSACNRepeats = QZDMXEthernetSender::kSACNRepeats;
    static constexpr int kNoPageFailureBit = QZDMXEthernetSender::kNoPageFailureBit;
    static constexpr double kPollInterval = QZArtNetControlHandler::kPollInterval;
    static constexpr double kDiscoveryInterval = QZArtNetControlHandler::kDiscoveryInterval;
    static constexpr quint32 kDiscoveryGroup = QZArtNetControlHandler::kDiscoveryGroup;
    static constexpr int kDiscoveryHeaderLength = DMXDataPackets::kDiscoveryHeaderLength;

    using CID = DMXDataPackets::CID;
    using Levels = std::span<const quint8, DMXAddressCount>;
    // Finds the default broadcast address from the preferred local address and
    // fallback prefix; a null text when there is none.
    using BroadcastLookup = QZDMXEthernetSender::BroadcastLookup;

    // The sender's: where the output socket binds and sends, and the
    // keep-alive interval. Then: the factory makes the sockets (real UDP when
    // null); the clock times keep-alive resends (the steady clock when null).
    // Without the send thread, the owner calls sendIfDue.
    struct Options : QZDMXEthernetSender::Options
    {
        DatagramSocketFactory socketFactory;
        std::shared_ptr<const QZPlaybackClock> clock;
        bool sendThread = true;
        // Polls, universe discovery and the Art-Net control socket; off for
        // an output that only sends data (tests of the data path).
        bool controlPlane = true;
        // DMX input: where the input socket listens and what it is made by.
        QZDMXEthernetReceiver::Options input;
        // Which addresses are this computer's (loopback and the interfaces'
        // when null): a unicast target here leaves the Art-Net port free.
        QZArtNetControlHandler::AddressCheck isThisComputer;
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
    void prepareBufferForWrite() { m_sender.prepareBufferForWrite(); }
    void writeToBufferAddressUseProfiles(Levels levels, QZDMXAddressUse addressUse, Levels profiles)
    {
        m_sender.writeLevels(levels, addressUse, profiles);
    }
    void addToBufferAddressUseProfiles(Levels levels, QZDMXAddressUse addressUse, Levels profiles)
    {
        m_sender.addLevels(levels, addressUse, profiles);
    }
    void finishBufferWrite() { m_sender.finishBufferWrite(); }
    void fadeFinished() {}

    // Zero output (any thread).
    void zeroBuffer() { m_sender.zeroBuffer(); }
    void setZeroMode() { m_sender.setZeroMode(); }
    void cancelZero() { m_sender.cancelZero(); }

    // Sends the current frame now (output or send thread).
    void sendDMX() { m_sender.sendDMX(); }

    // Sending state. startSending only wakes the send thread, so the output
    // thread may call it.
    void startSending() { m_sender.startSending(); }
    void stopSending() { m_sender.stopSending(); }
    bool isSending() const { return m_sender.isSending(); }
    bool isClosing() const { return m_sender.isClosing(); }
    // Stops the listening sockets, joins the send thread, then closes the socket (main thread).
    void close();
    void setSuspendSendingErrorReporting(bool on) { m_sender.setSuspendSendingErrorReporting(on); }
    // One round of the send thread: makes the socket while sending, resends
    // the frame when a repeat or keep-alive is due, reports failures, then
    // the control plane's round. Returns the clock time of the next round
    // (infinity while not sending).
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
    QZArtNetControlHandler &controlHandler() const { return *m_control; }
    // Answers a poll from sender (network order) with our ArtPollReply, from
    // the input socket while listening for Art-Net, else from the output
    // socket while sending Art-Net (receiving thread).
    void sendArtNetReply(quint32 sender) { m_control->sendArtNetReply(sender); }
    int pollReplyCounter() const { return m_control->pollReplyCounter(); }
    // Whether the Art-Net port is held for control packets while the input
    // does not listen for Art-Net.
    bool isListeningForControl() const { return m_control->isListeningForControl(); }
    quint16 controlPort() const { return m_control->controlPort(); }
    QZArtNetControlHandler::Deafness repliesUnheard() const { return m_control->repliesUnheard(); }

    // Periodic packets (send thread): ArtPoll every 3 s for Art-Net, then, when
    // readReplies, what the output socket received and the node clean-up;
    // universe discovery every 10 s for sACN.
    void sendPeriodicPacketIfNeeded(bool readReplies) { m_control->sendPeriodicPacketIfNeeded(readReplies); }
    void broadcastArtNetPoll() { m_control->broadcastArtNetPoll(); }
    void sendUniverseDiscoveryPacket() { m_control->sendUniverseDiscoveryPacket(); }
    // Dispatches what waits on the output socket (send thread).
    void readAvailableArtNetPacketsFromBroadcastSocket() { m_control->readAvailableArtNetPacketsFromBroadcastSocket(); }
    double lastPollTime() const { return m_control->lastPollTime(); }

    // Node programming and RDM, to a node's address (network order). Each
    // answers whether the packet went out.
    bool sendArtRdmTODRequest(quint32 address, quint8 portAddressHi, quint8 portAddressLo)
    {
        return m_control->sendArtRdmTODRequest(address, portAddressHi, portAddressLo);
    }
    // message begins with the RDM start code; its checksum is added.
    bool sendRawArtRDM(std::span<const quint8> message, quint32 address, quint8 portAddressHi, quint8 portAddressLo)
    {
        return m_control->sendRawArtRDM(message, address, portAddressHi, portAddressLo);
    }
    bool sendArtCommand(const QString &command, quint32 address) { return m_control->sendArtCommand(command, address); }
    bool sendArtAddressCommand(quint8 command, quint32 address) { return m_control->sendArtAddressCommand(command, address); }
    // To the configured target address, when it is set and no broadcast.
    bool sendArtAddressCommand(qint64 command) { return m_control->sendArtAddressCommand(command); }
    bool sendArtAddressSetPortAddress(int portAddress, int portIndex, quint32 address)
    {
        return m_control->sendArtAddressSetPortAddress(portAddress, portIndex, address);
    }
    bool sendArtAddressSetPortName(const QString &shortName, const QString &longName, quint32 address)
    {
        return m_control->sendArtAddressSetPortName(shortName, longName, address);
    }
    // The transaction number of the next RDM request.
    quint8 nextRDMTransaction() { return m_control->nextRDMTransaction(); }

    // ArtAddress programming of our input port address (bit 7 set: take the value).
    void setInputUniverseAddress(quint8 value) { programInputPortAddress(0, 0, value); }
    void setInputSubnetAddress(quint8 value) { programInputPortAddress(0, value, 0); }
    void setInputNetAddress(quint8 value) { programInputPortAddress(value, 0, 0); }
    // The three at once, as one ArtAddress carries them.
    void programInputPortAddress(quint8 net, quint8 sub, quint8 universe)
    {
        m_control->programInputPortAddress(net, sub, universe);
    }

    // Configuration (main thread): checked by verifyConfig before it is used.
    std::shared_ptr<const QZDMXEthernetConfig> config() const { return m_settings.config(); }
    void setConfig(const QZDMXEthernetConfig &config);
    void verifyConfig(QZDMXEthernetConfig &config) { m_settings.verifyConfig(config); }
    bool localListen() const { return m_settings.localListen(); }
    QString defaultBroadcastAddress() const { return m_settings.defaultBroadcast(); }

    // State for callers and tests.
    int outpages() const { return m_sender.outpages(); }
    QZDMXAddressUse addressUse() const { return m_sender.addressUse(); }
    bool hasSendSocket() const { return m_sender.hasSendSocket(); }
    quint16 sendSocketPort() const { return m_sender.sendSocketPort(); }
    quint64 sendCount() const { return m_sender.sendCount(); }
    quint64 sendingErrorFlags() const { return m_sender.sendingErrorFlags(); }
    // Advances the counter.
    int packetSequenceNumberForUniverseIndex(int page) { return m_sender.packetSequenceNumberForUniverseIndex(page); }
    void resetSequenceNumbers() { m_sender.resetSequenceNumbers(); }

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
    // Built in this order and torn down in the reverse: the control handler
    // and the input refer to the settings, the node list and the sender.
    const Options m_options;
    QZDMXEthernetSettings m_settings;
    QZArtPollReplyRecordList m_artPollReplyList;
    QZDMXEthernetSender m_sender;
    std::atomic<bool> m_dmxinputenabled{false};
    std::unique_ptr<QZDMXEthernetReceiver> m_receiver;
    std::unique_ptr<QZArtNetControlHandler> m_control;
};

} // namespace tessaline
