#pragma once

#include "dmx/DMXDataPackets.h"
#include "dmx/QZDMXEthernetFrame.h"
#include "dmx/QZDMXEthernetSettings.h"
#include "dmx/QZDMXSendFailures.h"
#include "platform/DatagramSocket.h"
#include "playback/QZDMXAddressUse.h"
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

namespace tessaline {

class QZArtPollReplyRecordList;
class QZDMXEthernetConfig;

// The output side of a network DMX interface: the frame of 12 packets, the
// output socket and the send thread with its keep-alive timing.
//
// The socket sends from a port the OS chooses, so that a receiver on this
// computer holding the protocol's port gets every packet whatever the start
// order. A page goes to the unicast target, the default broadcast address
// or the universe's sACN group; Art-Net without a unicast target goes once
// to each node address that listed the universe (the node list's routes).
// When the output has been quiet the frame is sent again (keep-alive:
// Art-Net after 1.0 s; sACN three repeats of the final data 0.1 s apart,
// then every 0.8 s). Send failures set bits on the sending thread and are
// reported (logged, the user alerted once) by the send thread.
//
// Threads:
// - Main Output Loop: prepareBufferForWrite, writeLevels, addLevels,
//   finishBufferWrite. They never allocate, block on I/O, read preferences,
//   format or log: sends are non-blocking and failures only set bits.
// - Send thread (or the owner's rounds when there is none): sendRound, which
//   makes the socket, resends and reports; the owner's round function runs
//   on it too.
// - Any thread: zero operations, sendFromSocket, receive, the state getters.
// m_sthreadLock guards the frame, the zero and writing flags, the socket,
// the destination port, the CID, the last send time and the repeats due. It
// is held only for non-blocking work, so a pass and a resend never
// interleave within a frame. m_threadMutex and m_threadCv wake the send
// thread; the flags and failure bits are atomics. The node list is read as
// a snapshot held in a local for the whole walk.
class QZDMXEthernetSender
{
public:
    using CID = DMXDataPackets::CID;
    using Levels = QZDMXEthernetFrame::Levels;
    using BroadcastLookup = QZDMXEthernetSettings::BroadcastLookup;

    static constexpr quint16 kArtNetPort = 6454;
    static constexpr quint16 kSACNPort = 5568;
    static constexpr std::chrono::milliseconds kKeepAliveInterval{1000};
    // sACN receivers drop a source after 2.5 s of silence and expect three
    // repeats of the final data, then packets less than a second apart.
    static constexpr std::chrono::milliseconds kSACNKeepAliveInterval{800};
    static constexpr std::chrono::milliseconds kSACNRepeatInterval{100};
    static constexpr int kSACNRepeats = 3;
    static constexpr int kNoPageFailureBit = QZDMXSendFailures::kNoPageFailureBit;
    static constexpr double kNever = -std::numeric_limits<double>::infinity();

    // bindPort -1 (or 0) lets the OS choose; destinationPort -1 is the
    // protocol's port; a non-null bindAddress replaces the configuration's;
    // keepAliveInterval replaces the protocol's interval.
    struct Options
    {
        int bindPort = -1;
        int destinationPort = -1;
        QString bindAddress;
        std::optional<std::chrono::milliseconds> keepAliveInterval;
    };

    // What a round of the send thread did.
    enum class RoundResult { Stopped, NoSocket, Sent };
    struct Round
    {
        RoundResult result = RoundResult::Stopped;
        double next = std::numeric_limits<double>::infinity(); // clock time of the next round
    };

    QZDMXEthernetSender(QZDMXEthernetSettings &settings, const QZArtPollReplyRecordList &nodes, Options options, DatagramSocketFactory socketFactory,
                        std::shared_ptr<const QZPlaybackClock> clock, BroadcastLookup broadcastLookup, CID cid);
    ~QZDMXEthernetSender();
    QZDMXEthernetSender(const QZDMXEthernetSender &) = delete;
    QZDMXEthernetSender &operator=(const QZDMXEthernetSender &) = delete;

    // Starts the send thread, which calls round (the owner's whole round,
    // sendRound included) and sleeps until the time it answers.
    void startThread(std::function<double()> round);
    // Stops and joins the send thread, then closes the socket.
    void close();

    // Output pass (Main Output Loop thread).
    void prepareBufferForWrite();
    void writeLevels(Levels levels, QZDMXAddressUse use, Levels profiles);
    void addLevels(Levels levels, QZDMXAddressUse use, Levels profiles);
    void finishBufferWrite();

    void zeroBuffer();
    void setZeroMode();
    void cancelZero();
    // Sends the current frame now.
    void sendDMX();

    // startSending only wakes the send thread, so the output thread may call it.
    void startSending();
    void stopSending();
    bool isSending() const { return m_sending.load(); }
    bool isClosing() const { return m_closing.load(); }
    void setSuspendSendingErrorReporting(bool on) { m_suspend_send_error.store(on); }
    // Makes the socket while sending, resends the frame when a repeat or
    // keep-alive is due, reports failures; closes the socket when not sending.
    Round sendRound();

    // Another packet from the output socket (control packets): the errno of
    // the send, or nothing without an open socket. port: the configured
    // destination port when not given.
    std::optional<int> sendFromSocket(std::span<const quint8> packet, quint32 address,
                                      std::optional<quint16> port = std::nullopt);
    // A datagram waiting on the output socket, without waiting; -1 when none.
    qint64 receive(std::span<quint8> buffer, quint32 *address, quint16 *port);
    // Records a failure for the send thread to report once.
    void sendingFailure(int bit, int error, quint32 address);

    quint16 destinationPort(const QZDMXEthernetConfig &config) const;
    bool hasSendSocket() const;
    quint16 sendSocketPort() const;
    quint64 sendCount() const { return m_sendCount.load(); }
    quint64 sendingErrorFlags() const { return m_failures.flags(); }
    int outpages() const;
    QZDMXAddressUse addressUse() const;
    // Address use and page count of the same frame.
    std::pair<QZDMXAddressUse, int> pageUse() const;
    // Advances the page's counter (callers and tests; the frame is not locked).
    int packetSequenceNumberForUniverseIndex(int page) { return m_frame.nextSequenceNumber(page); }
    void resetSequenceNumbers();
    CID cid() const;
    void setCID(const CID &cid);

private:
    // Caller holds m_sthreadLock.
    void sendDMXLocked();
    void sendPageToNodes(int page, int size, bool sacn);
    bool targetAddressForPage(int page, const QZDMXPagesConfig &pages, quint32 *address) const;
    bool sendPage(int page, int size, quint32 address);
    double nextSendTimeLocked(int protocol) const;
    int dataStart() const;

    void run();
    std::chrono::duration<double> keepAliveInterval(int protocol) const;
    bool createSendSocket();
    void closeSendSocket();

    QZDMXEthernetSettings &m_settings; // the send thread sets the target to the broadcast address
    const QZArtPollReplyRecordList &m_nodes;
    const Options m_options;
    const DatagramSocketFactory m_socketFactory;
    const std::shared_ptr<const QZPlaybackClock> m_clock;
    const BroadcastLookup m_broadcastLookup;

    // Guarded by m_sthreadLock.
    mutable std::mutex m_sthreadLock;
    QZDMXEthernetFrame m_frame;
    bool m_zero = false;
    bool m_writing_to_buffer = false;
    std::unique_ptr<DatagramSocket> m_socket;
    quint16 m_destinationPort = 0;
    CID m_cid{};
    double m_last_send_time = kNever; // clock seconds
    int m_repeatsDue = 0;             // sACN repeats of the final data still to send

    // Send thread control.
    std::mutex m_threadMutex;
    std::condition_variable m_threadCv;
    std::atomic<bool> m_sending{false};
    std::atomic<bool> m_closing{false};
    std::atomic<bool> m_suspend_send_error{false};
    std::function<double()> m_round; // set before the thread starts
    std::thread m_sendthread;

    std::atomic<quint64> m_sendCount{0};
    QZDMXSendFailures m_failures;
};

} // namespace tessaline
