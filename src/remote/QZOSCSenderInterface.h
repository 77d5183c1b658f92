#pragma once

#include "platform/DatagramSocket.h"
#include "platform/StreamSocket.h"
#include "remote/QZOSCSendMessage.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

// The console's one OSC sender: one unbound UDP socket sending to a main
// target and an optional second target (preference
// "osc_second_send_address_port"), to any host on request, and over TCP with
// SLIP framing when a host text begins with "tcp". It also holds the loopback
// guard: a change received over OSC at an address is not fed back to the
// surface that sent it (the one feedback to that address skips that target),
// while every other target hears it.
//
// TCP sends never block their caller: each frame is queued to a sender thread
// (QZOSCTCPSender) that connects, sends and closes, so a GO on the main thread
// never waits for a peer; failures are logged there.
//
// Threads: every send operation may be called from any thread. m_lock guards
// the UDP socket and the targets; sends are non-blocking system calls, so it is
// held only briefly and never while waiting for anything. The guard flag is
// atomic. m_echoLock guards the addresses awaiting their echo. Bonjour results
// arrive on Avahi's thread and take m_lock only.
// Start/stop: the shared sender is made by initShared… and closed by
// closeSharedOSCSenderInterface(), which joins the TCP thread.
namespace tessaline {

class QZOSCMessage;
class QZOSCTCPSender;
class QZOSCDestination;
class QZBonjourBrowser;

inline constexpr char OSCSenderStoppedNotification[] = "OSCSenderStopped";
inline constexpr char OSCOutFoundConnectionNotification[] = "oscOutFoundConnection";

struct QZOSCSenderTransport
{
    DatagramSocketFactory datagram = realDatagramSocketFactory();
    StreamSocketFactory stream = realStreamSocketFactory();
    bool browse = true; // look for peers by name over Bonjour
};

// Who sent a change over OSC: its address (network order) and the port it
// sent from (0 when not known). An address of 0 is a sender not known.
struct QZOSCPeer
{
    quint32 address = 0;
    quint16 port = 0;
};

class QZOSCSenderInterface
{
public:
    using Transport = QZOSCSenderTransport;
    using Peer = QZOSCPeer;
    // The feedback that echoes a change skips its sender; nullopt skips no one.
    using Echo = std::optional<Peer>;
    // Where every live level goes as blocks of channel records.
    static constexpr char kAllChannelsAddress[] = "/qzchannels/";

    // No main target yet; desiredName is the peer to look for (null for none).
    explicit QZOSCSenderInterface(const QString &desiredName, Transport transport = {});
    // A sender with a fixed main target.
    static std::unique_ptr<QZOSCSenderInterface> oscSenderWithAddressPort(const QString &address, int port,
                                                                          Transport transport = {});
    ~QZOSCSenderInterface();
    QZOSCSenderInterface(const QZOSCSenderInterface &) = delete;
    QZOSCSenderInterface &operator=(const QZOSCSenderInterface &) = delete;

    // --- The shared sender
    // "host:port" or the name of a peer to look for; none replaces an existing one.
    static std::shared_ptr<QZOSCSenderInterface> initSharedOSCSenderInterfaceWithString(const QString &text,
                                                                                         Transport transport = {});
    static std::shared_ptr<QZOSCSenderInterface> sharedOSCSenderInterface();
    static void closeSharedOSCSenderInterface();
    static void sendOSCMessageValue(const QString &address, float value);
    static void sendOSCMessageString(const QString &address, const QString &text);
    static void sendOSCMessageData(const QString &address, const QByteArray &data);
    static void sendOSCMessage(const QZOSCMessage &message);
    static void sendOSCToOstrelmMessageData(const QString &address, const QByteArray &data, const Echo &echo = {});
    static void sendOSCToOstrelmMessageString(const QString &address, const QString &text, const Echo &echo = {});
    // A received message the console did not take, when forwarding is on.
    // Never sent back to the console it came from.
    static void forwardOSCMessage(const QZOSCMessage &message);

    // --- Feedback to control surfaces, through the shared sender's gates
    // (nothing without a shared sender). Levels in percent unless noted.
    static void subChangedLevel(const QString &subNumber, float level);
    static void faderChangedLevel(qint64 fader, float level);
    static void faderChangedLabel(qint64 fader, const QString &label);
    static void masterChanged(float level);  // 0-1
    static void manualChanged(float level);  // 0-1
    static void channelControlsFaderChangerLevel(const QString &control, float value);
    // A null text: the line was cleared.
    static void commandLineChanged(const QString &text);
    static void dimmerCheckChanged(const QString &text);
    static void runningCueChanged(const QString &text);
    static void nextCueChanged(const QString &text);
    static void lastCueChanged(const QString &text);
    static void runningFadeStringChanged(const QString &text);

    // --- Sending to the targets (nothing when neither is valid); an echo
    // skips the target that is its sender.
    void sendMessageValue(const QString &address, float value, const Echo &echo = {});
    void sendMessageValue1Value2(const QString &address, float first, float second, const Echo &echo = {});
    void sendMessageInteger(const QString &address, qint32 value, const Echo &echo = {});
    void sendMessageString(const QString &address, const QString &text, const Echo &echo = {});
    void sendMessageString1String2(const QString &address, const QString &first, const QString &second);
    void sendMessageData(const QString &address, const QByteArray &data, const Echo &echo = {});
    void sendMessage(const QZOSCMessage &message, const Echo &echo = {});
    void sendQZOSCMessage(const QZOSCSendMessage &message, const Echo &echo = {});

    // --- Sending to any host ("tcp" before the address: TCP with SLIP)
    bool sendToPortString(const QString &host, int port, const QString &text);
    bool sendToPortMessageValue(const QString &host, int port, const QString &address, float value);
    bool sendToPortMessageInteger(const QString &host, int port, const QString &address, qint32 value);
    bool sendToPortMessageString(const QString &host, int port, const QString &address, const QString &text);
    bool sendToPortMessageData(const QString &host, int port, const QString &address, const QByteArray &data);
    bool sendToPortMessage(const QString &host, int port, const QZOSCMessage &message);
    bool sendToPortSendMessage(const QString &host, int port, const QZOSCSendMessage &message);
    // Queues the frame; false when it cannot be queued.
    bool sendMessageUsingTCPtoPort(const QZOSCSendMessage &message, const QString &host, int port);
    void sendToDestinationString(const QZOSCDestination &destination, const QString &text);

    // --- Loopback guard and feedback gates
    // A change came in over OSC at this address from the peer: the next
    // feedback to the address skips the target that is that peer, so a
    // surface's control is not sent back what it just sent while the other
    // surfaces learn of it. Changes from other doors (D-Bus, the web, the
    // window, MIDI) arm nothing.
    void disableToPreventLoopback(const QString &address, Peer peer = {});
    // Once, when the feedback to the address echoes a change: who sent it.
    Echo takeEchoTo(const QString &address);
    // The sub gate: preference "osc_allow_send_sub_change".
    bool allowSendSubChange() const;
    bool allowSendCmdlineChange() const;
    static bool sharedAllowSendSubChange();
    static bool sharedAllowSendCmdlineChange();

    bool hasGoodConnection() const;
    // Why nothing can be sent (no socket, no target, a target still looked
    // for); empty while a target is usable.
    QString targetProblem() const;
    QString netaddress() const;
    int netport() const;
    QString desiredName() const { return m_desiredName; }
    bool disableLoopbackPrevention() const { return m_disableLoopbackPrevention; }
    // The visualiser peer; an empty address forgets it.
    void setOstrelmAddressPort(const QString &address, int port);
    QString ostrelmnetaddress() const;

    // --- Peers found over Bonjour (service type "_osc._udp")
    void findSenderConnectionForName(const QString &name);
    // Which found services are resolved, and what a resolved one becomes:
    // the main target (its name holds the name looked for, or any service but
    // another console's when looking for "*"), or the visualiser peer.
    bool shouldResolveServiceNamed(const QString &name) const;
    bool netServiceIsDefaultNotLocal(const QString &name) const;
    void netServiceDidResolveAddressPort(const QString &name, const QString &address, int port);

private:
    struct Target
    {
        QString text;
        quint32 address = 0;
        quint16 port = 0;
        bool valid = false;
    };
    // Whether the target is the sender of an echo (other: the other target):
    // the target at its address and port; when neither target is, a target
    // at its address; every target when the sender is not known.
    static bool isEchoTarget(const Target &target, const Target &other, const Peer &peer);
    void initDefaultSettings();
    void findSenderConnectionForNameLocked();
    bool createSendSocket();
    static bool targetFromHostPort(const QString &host, qint64 port, Target *target);
    bool sendDatagram(const QZOSCSendMessage &message, quint32 address, quint16 port, const QString &host);
    void sendingFailureToSendAddress(const QString &text, bool mainTarget);
    template <typename Encode>
    void sendEncoded(Encode encode, const Echo &echo);
    // The sub gate's feedback: sent unless the gate is closed, its echo muted.
    template <typename Send>
    static void sendSubGated(const QString &address, Send send);
    void sendTextFeedback(const QString &pageAddress, const QString &textAddress, const QString &text);
    static void commandLineGatedText(const QString &pageAddress, const QString &textAddress, const QString &text);
    template <typename ToPeer, typename ToTargets>
    void sendToOstrelm(ToPeer toPeer, ToTargets toTargets, bool touchOSCTakesNoCopy);

    Transport m_transport;
    const QString m_desiredName;
    bool m_disableLoopbackPrevention = false;
    // Addresses whose echo is still to come, with the peer that sent the
    // change, oldest first; held small, so echoes that never come (a control
    // no feedback goes to) cost nothing.
    static constexpr size_t kMostAwaitedEchoes = 32;
    struct AwaitedEcho
    {
        QString address;
        Peer peer;
    };
    std::mutex m_echoLock;
    std::vector<AwaitedEcho> m_awaitedEchoes;
    std::unique_ptr<QZOSCTCPSender> m_tcp;
    std::mutex m_browserLock; // guards m_browser; never taken by Avahi's callbacks
    std::unique_ptr<QZBonjourBrowser> m_browser;

    mutable std::mutex m_lock;
    std::unique_ptr<DatagramSocket> m_bfd;
    Target m_main;
    Target m_second;
    QString m_ostrelmnetaddress;
    int m_ostrelmnetport = 0;
};

} // namespace tessaline
