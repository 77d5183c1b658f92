/*
 * Sends OSC messages as UDP datagrams to a main and an optional second target, and to arbitrary
 * hosts over UDP or SLIP-framed TCP. The main target is either a fixed host and port or a peer
 * found by name through a Bonjour browser. Application changes enter through static methods that
 * use one shared sender, pass the settings gates and the echo list, are encoded into a
 * QZOSCSendMessage and end in sendDatagram. Targets and socket are guarded by m_lock, the browser
 * by m_browserLock and the awaited echoes by m_echoLock.
 */
#include "remote/QZOSCSenderInterface.h"

#include "foundation/CTLog.h"
#include "platform/CTNumberText.h"
#include "platform/CTNotificationCenter.h"
#include "platform/CTUserDefaults.h"
#include "platform/UdpSocket.h"
#include "remote/QZBonjourBrowser.h"
#include "remote/QZOSCDestination.h"
#include "remote/QZOSCMessage.h"
#include "remote/QZOSCTCPSender.h"
#include "remote/QZSharedInstance.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tessaline {

namespace {

// Callers get a shared_ptr from here, so a sender that is being closed stays alive until the last
// call using it returns.
QZSharedInstance<QZOSCSenderInterface> g_shared;

// The first two settings are copied into members by initDefaultSettings. The others are read from
// the defaults at the moment of use, so a change there takes effect with the next message.
const QString kSecondSendAddressPort = QStringLiteral("osc_second_send_address_port");
const QString kDisableLoopbackPrevent = QStringLiteral("osc_disable_loopback_prevent");
const QString kAllowForwardMessages = QStringLiteral("osc_allow_forward_messages");
const QString kForwardingAddress = QStringLiteral("osc_forwarding_address");
const QString kAllowSendSubChange = QStringLiteral("osc_allow_send_sub_change");
const QString kAllowSendCmdlineChange = QStringLiteral("osc_allow_send_cmdline_change");
const QString kAllowSendCmdlineColor = QStringLiteral("osc_allow_send_cmdline_color");
const QString kSendTextForLemur = QStringLiteral("osc_send_text_for_lemur");
// Not a settings key: the first string of the two-string message that text mode sends.
const QString kContent = QStringLiteral("@content");

// "host:port" split at the first colon.
bool splitHostPort(const QString &text, QString *host, qint64 *port)
{
    // "desk:8000" gives host "desk" and port 8000. ":8000" also succeeds, with an empty host, so
    // callers that need a host test for it.
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    // Both outputs stay untouched here. forwardOSCMessage ignores the result and relies on its own
    // initial values, an empty host and port 0, to notice this case.
    if (colon < 0)
        return false;
    *host = text.left(colon);
    *port = integerValue(QStringView(text).mid(colon + 1));
    // True means that a colon was found, not that the port is usable; the range is tested in
    // targetFromHostPort.
    return true;
}

// An empty text goes out as a single blank, as surfaces expect some text.
QString nonEmpty(const QString &text)
{
    return text.isEmpty() ? QStringLiteral(" ") : text;
}

} // namespace

// A null name means a fixed target: no socket and no browsing here, since oscSenderWithAddressPort
// does the rest. An empty but non-null name makes the socket but starts no browser. m_tcp is built
// from m_transport, so m_transport has to be declared before it in the class.
QZOSCSenderInterface::QZOSCSenderInterface(const QString &desiredName, Transport transport)
    : m_transport(std::move(transport))
    , m_desiredName(desiredName)
    , m_tcp(std::make_unique<QZOSCTCPSender>(m_transport.stream))
{
    if (!desiredName.isNull()) {
        createSendSocket();
        findSenderConnectionForName(desiredName);
    }
    initDefaultSettings();
}

// A sender is returned even when the address does not parse. Its main target is then invalid,
// sends to it are skipped, and targetProblem gives the reason.
std::unique_ptr<QZOSCSenderInterface> QZOSCSenderInterface::oscSenderWithAddressPort(const QString &address, int port,
                                                                                     Transport transport)
{
    // The null name also tells sendingFailureToSendAddress to keep the main target after a failed
    // send.
    auto sender = std::make_unique<QZOSCSenderInterface>(QString(), std::move(transport));
    {
        std::lock_guard lock(sender->m_lock);
        targetFromHostPort(address, port, &sender->m_main);
    }
    sender->createSendSocket();
    return sender;
}

// The browser goes first because its callbacks hold a bare this and write the targets. Its lock is
// released before m_lock is taken, so the two are not held together.
QZOSCSenderInterface::~QZOSCSenderInterface()
{
    {
        std::lock_guard lock(m_browserLock);
        m_browser.reset();
    }
    m_tcp.reset();
    std::lock_guard lock(m_lock);
    if (m_bfd)
        m_bfd->close();
}

// Clears the second target before reading it, so an empty setting or one without a colon leaves it
// invalid and unused. A true loopback setting switches the muting of echoes off.
void QZOSCSenderInterface::initDefaultSettings()
{
    CTUserDefaults &defaults = CTUserDefaults::standardUserDefaults();
    QString host;
    qint64 port = 0;
    std::lock_guard lock(m_lock);
    m_second = Target();
    if (splitHostPort(defaults.stringForKey(kSecondSendAddressPort), &host, &port) && !host.isEmpty())
        targetFromHostPort(host, port, &m_second);
    m_disableLoopbackPrevention = defaults.boolForKey(kDisableLoopbackPrevent);
}

// Fills the target from scratch. Text and port are stored even when the result is invalid, because
// netaddress, netport and targetProblem report them. When the target is a member of a sender, the
// caller holds m_lock.
bool QZOSCSenderInterface::targetFromHostPort(const QString &host, qint64 port, Target *target)
{
    *target = Target();
    target->text = host;
    target->port = quint16(port);
    // The range test uses the uncut port: 70000 is stored as 4464 by the cast above, yet valid
    // becomes false. The host is parsed only when the port is in range, and it must be a numeric
    // IPv4 address, as no name lookup is done here.
    target->valid = port > 0 && port <= 65535 && UdpSocket::parseIPv4(host, &target->address);
    return target->valid;
}

// May be called again at no cost while the socket is open. On failure m_bfd is reset, so the tests
// for an open socket elsewhere need no separate error state.
bool QZOSCSenderInterface::createSendSocket()
{
    std::lock_guard lock(m_lock);
    if (m_bfd && m_bfd->isOpen())
        return true;
    m_bfd = m_transport.datagram();
    if (!m_bfd || m_bfd->open() != 0) {
        CTLog::reportStatusLevel(QStringLiteral("Failed to create output socket."), 33);
        m_bfd.reset();
        return false;
    }
    // Without this option the system refuses datagrams to a broadcast address, so a failure here
    // counts as having no socket at all.
    if (const int error = m_bfd->setBroadcast(true)) {
        CTLog::reportStatusLevel(QStringLiteral("OSC socket settings error."), 33);
        CTLog::reportStatusLevel(QString::fromLocal8Bit(std::strerror(error)), 1);
        m_bfd.reset();
        return false;
    }
    m_bfd->setReuseAddressAndPort();
    CTLog::reportStatusLevel(QStringLiteral("OSC out socket created."), 19);
    return true;
}

// --- The shared sender ------------------------------------------------------------

std::shared_ptr<QZOSCSenderInterface> QZOSCSenderInterface::initSharedOSCSenderInterfaceWithString(const QString &text,
                                                                                                   Transport transport)
{
    // Text with a colon, such as "desk:8000", makes a sender with a fixed target; text without one
    // is taken as the peer name to look for. Both branches move transport away, so the lambda must
    // not run twice.
    return g_shared.initIfNone([&]() -> std::shared_ptr<QZOSCSenderInterface> {
        QString host;
        qint64 port = 0;
        if (splitHostPort(text, &host, &port))
            return oscSenderWithAddressPort(host, int(port), std::move(transport));
        return std::make_shared<QZOSCSenderInterface>(text, std::move(transport));
    });
}

std::shared_ptr<QZOSCSenderInterface> QZOSCSenderInterface::sharedOSCSenderInterface()
{
    return g_shared.get();
}

void QZOSCSenderInterface::closeSharedOSCSenderInterface()
{
    // Taking the sender out of the shared slot first means that calls arriving from now on find
    // none and do nothing.
    auto closing = g_shared.take();
    if (!closing)
        return;
    // Kept as an identity for observers to compare. The object may already be gone when the
    // notification is posted, so it must not be dereferenced.
    const void *object = closing.get();
    closing.reset(); // joins the TCP thread when no send is still using it
    CTNotificationCenter::defaultCenter().postNotificationName(QString::fromLatin1(OSCSenderStoppedNotification), object);
}

// Does nothing without a shared sender. The local shared_ptr keeps the sender alive through the
// send even if another thread closes the shared one meanwhile; the static methods below rely on
// the same pattern.
void QZOSCSenderInterface::sendOSCMessageValue(const QString &address, float value)
{
    if (const auto s = sharedOSCSenderInterface())
        s->sendMessageValue(address, value);
}

void QZOSCSenderInterface::sendOSCMessageString(const QString &address, const QString &text)
{
    if (const auto s = sharedOSCSenderInterface())
        s->sendMessageString(address, text);
}

void QZOSCSenderInterface::sendOSCMessageData(const QString &address, const QByteArray &data)
{
    if (const auto s = sharedOSCSenderInterface())
        s->sendMessageData(address, data);
}

void QZOSCSenderInterface::sendOSCMessage(const QZOSCMessage &message)
{
    if (const auto s = sharedOSCSenderInterface())
        s->sendMessage(message);
}

// The visualiser found by name gets its own copy; the targets get one too
// when the sender was looking for the visualiser itself, or when no visualiser
// is known (except, for blobs, when the peer is TouchOSC, which has no use for them).
template <typename ToPeer, typename ToTargets>
void QZOSCSenderInterface::sendToOstrelm(ToPeer toPeer, ToTargets toTargets, bool touchOSCTakesNoCopy)
{
    // An empty peer stands for both "none known" and "same host as the main target". In the second
    // case the message goes out once, through toTargets, instead of twice to one host.
    QString peer;
    int port = 0;
    {
        // The pair is copied and the lock released before sending, because the send paths take
        // m_lock themselves.
        std::lock_guard lock(m_lock);
        if (m_ostrelmnetaddress != m_main.text) {
            peer = m_ostrelmnetaddress;
            port = m_ostrelmnetport;
        }
    }
    if (!peer.isEmpty()) {
        // A failed send forgets the peer, so the next message takes the other branch until the
        // browser resolves the peer again.
        if (!toPeer(peer, port))
            setOstrelmAddressPort(QString(), 0);
        if (m_desiredName == QLatin1String("Ostrelm_OSC") || m_desiredName == QLatin1String("Vandreth_OSC"))
            toTargets();
    } else if (!touchOSCTakesNoCopy || m_desiredName != QLatin1String("TouchOSC")) {
        toTargets();
    }
}

// The echo is applied to the copy for the targets alone; the copy for the peer goes out
// regardless. The final true is what withholds blobs from TouchOSC. Capturing by reference works
// because both callables run before sendToOstrelm returns.
void QZOSCSenderInterface::sendOSCToOstrelmMessageData(const QString &address, const QByteArray &data,
                                                       const Echo &echo)
{
    if (const auto s = sharedOSCSenderInterface())
        s->sendToOstrelm([&](const QString &peer, int port) { return s->sendToPortMessageData(peer, port, address, data); },
                         [&] { s->sendMessageData(address, data, echo); }, true);
}

void QZOSCSenderInterface::sendOSCToOstrelmMessageString(const QString &address, const QString &text,
                                                         const Echo &echo)
{
    if (const auto s = sharedOSCSenderInterface())
        s->sendToOstrelm([&](const QString &peer, int port) { return s->sendToPortMessageString(peer, port, address, text); },
                         [&] { s->sendMessageString(address, text, echo); }, false);
}

// The forward target may share the sender's computer (another program on
// the surface's laptop), so a message goes there whoever sent it. Without a
// forward target a message never goes back to the surface that sent it.
void QZOSCSenderInterface::forwardOSCMessage(const QZOSCMessage &message)
{
    const auto s = sharedOSCSenderInterface();
    CTUserDefaults &defaults = CTUserDefaults::standardUserDefaults();
    if (!s || !defaults.boolForKey(kAllowForwardMessages))
        return;
    const QString forwarding = defaults.stringForKey(kForwardingAddress);
    if (!forwarding.isEmpty()) {
        QString host;
        qint64 port = 0;
        // The result can be ignored: without a colon, host stays empty and port stays 0, which the
        // next test rejects.
        splitHostPort(forwarding, &host, &port);
        if (port <= 0 || host.isEmpty())
            return;
        // A host that starts with "tcp" is sent over TCP, so the forwarding setting can choose the
        // transport as well.
        s->sendToPortMessage(host, int(port), message);
        return;
    }
    {
        std::lock_guard lock(s->m_lock);
        // The comparison is by address without the port, and a match with either target drops the
        // message for both.
        if ((s->m_main.valid && s->m_main.address == message.sourceAddress()) ||
            (s->m_second.valid && s->m_second.address == message.sourceAddress()))
            return;
    }
    s->sendMessage(message);
}

// --- Feedback -------------------------------------------------------------------------

template <typename Send>
void QZOSCSenderInterface::sendSubGated(const QString &address, Send send)
{
    // The address must equal, character for character, the one given to disableToPreventLoopback;
    // otherwise the awaited echo is not found and the change is sent to both targets.
    const auto s = sharedOSCSenderInterface();
    if (!s)
        return;
    // The echo is taken even with the gate closed, so it never waits to mute
    // a later, real change.
    const Echo echo = s->takeEchoTo(address);
    if (s->allowSendSubChange())
        send(*s, echo);
}

// Levels come in as percent and go out as a fraction: 50 is sent as 0.5. Sub "7" gets the address
// "/cmd.tessaline/SUB-7".
void QZOSCSenderInterface::subChangedLevel(const QString &subNumber, float level)
{
    const QString address = QStringLiteral("/cmd.tessaline/SUB-") + subNumber;
    sendSubGated(address, [&](QZOSCSenderInterface &s, const Echo &echo) {
        s.sendMessageValue(address, level / 100.0f, echo);
    });
}

// Scaled like the subs: fader 3 at 25 sends 0.25 to "/fader.tessaline/3/level".
void QZOSCSenderInterface::faderChangedLevel(qint64 fader, float level)
{
    const QString address = stringWithFormat("/fader.tessaline/%lli/level", static_cast<long long>(fader));
    sendSubGated(address, [&](QZOSCSenderInterface &s, const Echo &echo) {
        s.sendMessageValue(address, level / 100.0f, echo);
    });
}

// The label has its own address, so an echo awaited for the level of the same fader does not mute
// it. An empty label is sent as a blank.
void QZOSCSenderInterface::faderChangedLabel(qint64 fader, const QString &label)
{
    const QString address = stringWithFormat("/fader.tessaline/%lli/label", static_cast<long long>(fader));
    sendSubGated(address,
                 [&](QZOSCSenderInterface &s, const Echo &echo) { s.sendMessageString(address, label, echo); });
}

// The value goes out unscaled, unlike sub and fader levels. The "@%p" is literal text of the
// address, since no formatter runs over it; the same holds for manualChanged.
void QZOSCSenderInterface::masterChanged(float level)
{
    const QString address = QStringLiteral("/cmd.tessaline/master@%p");
    sendSubGated(address, [&](QZOSCSenderInterface &s, const Echo &echo) { s.sendMessageValue(address, level, echo); });
}

void QZOSCSenderInterface::manualChanged(float level)
{
    const QString address = QStringLiteral("/cmd.tessaline/manual@%p");
    sendSubGated(address, [&](QZOSCSenderInterface &s, const Echo &echo) { s.sendMessageValue(address, level, echo); });
}

// Does not consult the gate for sub changes, but still takes the awaited echo, so the surface that
// moved the control is not answered.
void QZOSCSenderInterface::channelControlsFaderChangerLevel(const QString &control, float value)
{
    const QString address = QStringLiteral("/cmd.tessaline/") + control;
    if (const auto s = sharedOSCSenderInterface())
        s->sendMessageValue(address, value, s->takeEchoTo(address));
}

// Text mode (surfaces that show text through a content property): no page
// prefix, and the text after "@content".
void QZOSCSenderInterface::sendTextFeedback(const QString &pageAddress, const QString &textAddress, const QString &text)
{
    // Both forms replace an empty text by a blank further down, so passing an empty text clears
    // what the surface shows.
    if (CTUserDefaults::standardUserDefaults().boolForKey(kSendTextForLemur))
        sendMessageString1String2(textAddress, kContent, text);
    else
        sendMessageString(pageAddress, text);
}

void QZOSCSenderInterface::commandLineGatedText(const QString &pageAddress, const QString &textAddress,
                                                const QString &text)
{
    const auto s = sharedOSCSenderInterface();
    if (s && s->allowSendCmdlineChange())
        s->sendTextFeedback(pageAddress, textAddress, text);
}

void QZOSCSenderInterface::commandLineChanged(const QString &text)
{
    const auto s = sharedOSCSenderInterface();
    if (!s || !s->allowSendCmdlineChange())
        return;
    const bool colour = CTUserDefaults::standardUserDefaults().boolForKey(kAllowSendCmdlineColor);
    // Null and empty differ here. Null sends either the colour "brown" or a blank text, depending
    // on the colour setting; an empty but non-null text takes the normal path below, with "green"
    // first when colour is on.
    if (text.isNull()) {
        if (colour)
            s->sendMessageString(QStringLiteral("/1/cmdline/color"), QStringLiteral("brown"));
        else
            s->sendTextFeedback(QStringLiteral("/1/cmdline"), QStringLiteral("/cmdline"), QLatin1String(""));
        return;
    }
    if (colour)
        s->sendMessageString(QStringLiteral("/1/cmdline/color"), QStringLiteral("green"));
    s->sendTextFeedback(QStringLiteral("/1/cmdline"), QStringLiteral("/cmdline"), text);
}

void QZOSCSenderInterface::dimmerCheckChanged(const QString &text)
{
    commandLineGatedText(QStringLiteral("/1/dimmer"), QStringLiteral("/dimmer"), text);
}

void QZOSCSenderInterface::runningCueChanged(const QString &text)
{
    commandLineGatedText(QStringLiteral("/2/running_cue"), QStringLiteral("/running_cue"), text);
}

void QZOSCSenderInterface::nextCueChanged(const QString &text)
{
    commandLineGatedText(QStringLiteral("/2/next_cue"), QStringLiteral("/next_cue"), text);
}

void QZOSCSenderInterface::lastCueChanged(const QString &text)
{
    commandLineGatedText(QStringLiteral("/2/last_cue"), QStringLiteral("/last_cue"), text);
}

// Writes to the same address as runningCueChanged, so on the surface the later of the two replaces
// the earlier. It needs both gates open, the one for command line changes and the one for sub
// changes.
void QZOSCSenderInterface::runningFadeStringChanged(const QString &text)
{
    const auto s = sharedOSCSenderInterface();
    if (s && s->allowSendCmdlineChange() && s->allowSendSubChange())
        s->sendTextFeedback(QStringLiteral("/2/running_cue"), QStringLiteral("/running_cue"), text);
}

// --- Sending to the targets ----------------------------------------------------------

template <typename Encode>
void QZOSCSenderInterface::sendEncoded(Encode encode, const Echo &echo)
{
    {
        std::lock_guard lock(m_lock);
        if (!m_main.valid && !m_second.valid)
            return;
    }
    sendQZOSCMessage(encode(), echo);
}

void QZOSCSenderInterface::sendMessageValue(const QString &address, float value, const Echo &echo)
{
    sendEncoded([&] { return QZOSCSendMessage::messageWithValue(address, value); }, echo);
}

// Goes through a QZOSCMessage because QZOSCSendMessage has no direct form for two floats.
void QZOSCSenderInterface::sendMessageValue1Value2(const QString &address, float first, float second,
                                                   const Echo &echo)
{
    QZOSCMessage m(address);
    m.addArgument(QZOSCArgument::argumentWithFloat(first));
    m.addArgument(QZOSCArgument::argumentWithFloat(second));
    sendMessage(m, echo);
}

void QZOSCSenderInterface::sendMessageInteger(const QString &address, qint32 value, const Echo &echo)
{
    sendEncoded([&] { return QZOSCSendMessage::messageWithInteger(address, value); }, echo);
}

void QZOSCSenderInterface::sendMessageString(const QString &address, const QString &text, const Echo &echo)
{
    sendEncoded([&] { return QZOSCSendMessage::messageWithString(address, nonEmpty(text)); }, echo);
}

// Passes no echo, so a text sent this way reaches both valid targets.
void QZOSCSenderInterface::sendMessageString1String2(const QString &address, const QString &first,
                                                     const QString &second)
{
    sendEncoded([&] { return QZOSCSendMessage::messageWithString1String2(address, first, nonEmpty(second)); }, {});
}

void QZOSCSenderInterface::sendMessageData(const QString &address, const QByteArray &data, const Echo &echo)
{
    sendEncoded([&] { return QZOSCSendMessage::messageWithData(address, data); }, echo);
}

void QZOSCSenderInterface::sendMessage(const QZOSCMessage &message, const Echo &echo)
{
    sendEncoded([&] { return QZOSCSendMessage::messageWith(message); }, echo);
}

// Tells whether target is where the peer's change came from. Say main and second share one address
// with ports 8000 and 9000. A change from port 8000 mutes main and still reaches second; a change
// from port 5555 matches neither port and mutes neither. With main alone at that address, port
// 5555 mutes main.
bool QZOSCSenderInterface::isEchoTarget(const Target &target, const Target &other, const Peer &peer)
{
    // Address 0 means the origin is unknown, and then both targets are muted.
    if (peer.address == 0)
        return true;
    const auto exact = [&peer](const Target &t) {
        return t.valid && t.address == peer.address && t.port == peer.port;
    };
    // A surface that sends from the port it listens on is told apart from
    // another on the same computer; one that sends from another port is
    // known by its address alone, so when both targets share that address
    // neither is muted: each must hear the other's moves.
    if (exact(target) || exact(other))
        return exact(target);
    return target.address == peer.address && !(other.valid && other.address == peer.address);
}

void QZOSCSenderInterface::sendQZOSCMessage(const QZOSCSendMessage &message, const Echo &echo)
{
    // The encoder has already logged a message that did not fit, so nothing more is reported.
    if (message.length() == 0)
        return;
    // Works on copies: the echo step below clears valid flags for this one message, and the
    // members must keep theirs.
    Target main;
    Target second;
    bool open = false;
    {
        std::lock_guard lock(m_lock);
        main = m_main;
        second = m_second;
        open = m_bfd && m_bfd->isOpen();
    }
    if (!open) {
        sendingFailureToSendAddress(QStringLiteral("socket not open."), true);
        return;
    }
    if (echo) {
        // Computed before second.valid changes, because isEchoTarget reads the valid flags of
        // both. If second were the exact peer and were cleared first, a main target at the same
        // address would no longer see that match and would be muted too.
        const bool mainIsPeer = isEchoTarget(main, second, *echo);
        second.valid = second.valid && !isEchoTarget(second, main, *echo);
        main.valid = main.valid && !mainIsPeer;
    }
    // The flag true lets a failure here drop a main target found by name and restart the search. A
    // failure of the second target is only reported.
    if (main.valid && !sendDatagram(message, main.address, main.port, main.text))
        sendingFailureToSendAddress(QStringLiteral("sendto() ") + main.text, true);
    if (second.valid && !sendDatagram(message, second.address, second.port, second.text))
        sendingFailureToSendAddress(QStringLiteral("sendto() ") + second.text, false);
}

bool QZOSCSenderInterface::sendDatagram(const QZOSCSendMessage &message, quint32 address, quint16 port,
                                        const QString &host)
{
    int error;
    {
        // Held across sendTo so that the socket cannot be closed or replaced during the call.
        // Callers must not hold m_lock themselves.
        std::lock_guard lock(m_lock);
        if (!m_bfd || !m_bfd->isOpen())
            return false;
        error = m_bfd->sendTo(message.bytes(), message.length(), address, port);
    }
    // This message is lost, but returning true keeps the caller from treating a full buffer as a
    // dead peer and dropping a good target.
    if (error == EAGAIN || error == EWOULDBLOCK) {
        CTLog::log(QStringLiteral("Tried too many times to send OSC, connection not ready"));
        return true; // the target is fine, the buffer was full
    }
    if (error != 0)
        CTLog::log(QStringLiteral("osc send %1: %2").arg(host, QString::fromLocal8Bit(std::strerror(error))));
    return error == 0;
}

// A sender looking for a peer by name forgets the peer after a failure; a
// sender made with a fixed host and port keeps it, so that a network that is
// down for a moment does not end OSC output until it is switched off and on.
void QZOSCSenderInterface::sendingFailureToSendAddress(const QString &text, bool mainTarget)
{
    // Takes m_lock and then m_browserLock one after the other, so callers must hold neither.
    // Clearing valid leaves the text in place, and netaddress still reports the last address.
    CTLog::reportStatusLevel(QStringLiteral("OSC sending failure: ") + text, 1);
    if (mainTarget && !m_desiredName.isNull()) {
        {
            std::lock_guard lock(m_lock);
            m_main.valid = false;
        }
        // Look again: the peer may come back at another address.
        std::lock_guard lock(m_browserLock);
        // findSenderConnectionForNameLocked returns at once while a browser exists, so the old one
        // has to go before a new search can start.
        m_browser.reset();
        findSenderConnectionForNameLocked();
    }
    CTLog::alertUserIfNeeded();
}

// --- Sending to any host ------------------------------------------------------------------

bool QZOSCSenderInterface::sendToPortString(const QString &host, int port, const QString &text)
{
    // The form of the text picks the type: "/go" sends the float 1.0, "/label "Act one"" the
    // string without its quotes, "/level 0.5" a float and "/page 3" an integer. Splitting at the
    // first blank lets the quoted text contain blanks, and testing for the quote before the dot
    // keeps "1.5" in quotes a string.
    const qsizetype blank = text.indexOf(QLatin1Char(' '));
    if (blank < 0)
        return sendToPortMessageValue(host, port, text, 1.0f);
    const QString address = text.left(blank);
    const QString rest = text.mid(blank + 1);
    if (rest.startsWith(QLatin1Char('"')))
        return sendToPortMessageString(host, port, address, rest.mid(1, rest.size() - 2));
    if (rest.contains(QLatin1Char('.')))
        return sendToPortMessageValue(host, port, address, floatValue(rest));
    return sendToPortMessageInteger(host, port, address, intValue(rest));
}

// This and the four methods below encode and pass on to sendToPortSendMessage. They ignore the
// targets, the gates and the awaited echoes.
bool QZOSCSenderInterface::sendToPortMessageValue(const QString &host, int port, const QString &address, float value)
{
    return sendToPortSendMessage(host, port, QZOSCSendMessage::messageWithValue(address, value));
}

bool QZOSCSenderInterface::sendToPortMessageInteger(const QString &host, int port, const QString &address,
                                                    qint32 value)
{
    return sendToPortSendMessage(host, port, QZOSCSendMessage::messageWithInteger(address, value));
}

bool QZOSCSenderInterface::sendToPortMessageString(const QString &host, int port, const QString &address,
                                                   const QString &text)
{
    return sendToPortSendMessage(host, port, QZOSCSendMessage::messageWithString(address, nonEmpty(text)));
}

bool QZOSCSenderInterface::sendToPortMessageData(const QString &host, int port, const QString &address,
                                                 const QByteArray &data)
{
    return sendToPortSendMessage(host, port, QZOSCSendMessage::messageWithData(address, data));
}

bool QZOSCSenderInterface::sendToPortMessage(const QString &host, int port, const QZOSCMessage &message)
{
    return sendToPortSendMessage(host, port, QZOSCSendMessage::messageWith(message));
}

bool QZOSCSenderInterface::sendToPortSendMessage(const QString &host, int port, const QZOSCSendMessage &message)
{
    if (message.length() == 0)
        return false;
    // The prefix is cut off before parsing, so what follows "tcp" must be a plain IPv4 address.
    if (host.startsWith(QLatin1String("tcp")))
        return sendMessageUsingTCPtoPort(message, host.mid(3), port);
    Target target;
    if (!targetFromHostPort(host, port, &target)) {
        // The failures in this method pass false, so trouble with some other host leaves the
        // sender's main target alone.
        sendingFailureToSendAddress(QStringLiteral("sendto() ") + host, false);
        return false;
    }
    bool open;
    {
        // Tested here to give this case its own report. sendDatagram tests again under its own
        // lock, as the socket may close in between.
        std::lock_guard lock(m_lock);
        open = m_bfd && m_bfd->isOpen();
    }
    if (!open) {
        sendingFailureToSendAddress(QStringLiteral("socket not open."), false);
        return false;
    }
    if (!sendDatagram(message, target.address, target.port, host)) {
        sendingFailureToSendAddress(QStringLiteral("sendto() ") + host, false);
        return false;
    }
    return true;
}

// True means that the frame was queued for the TCP sender, not that it was delivered.
bool QZOSCSenderInterface::sendMessageUsingTCPtoPort(const QZOSCSendMessage &message, const QString &host, int port)
{
    Target target;
    if (!targetFromHostPort(host, port, &target)) {
        sendingFailureToSendAddress(QStringLiteral("Could not connect to destination %1:%2 using tcp.").arg(host).arg(port),
                                    false);
        return false;
    }
    // A TCP stream keeps no message boundaries, so SLIP framing marks them. Even a 4096-byte
    // message in which each byte is escaped fits the buffer of 2 * 4096 + 2 = 8194 bytes.
    const QByteArray frame = QZOSCSendMessage::messageWithSlipEncodedMessage(message).toByteArray();
    if (!m_tcp->queue(frame, target.address, target.port, host)) {
        sendingFailureToSendAddress(QStringLiteral("tcp osc send queue full."), false);
        return false;
    }
    return true;
}

void QZOSCSenderInterface::sendToDestinationString(const QZOSCDestination &destination, const QString &text)
{
    if (!destination.ipaddress().isEmpty())
        sendToPortString(destination.ipaddress(), destination.port(), text);
}

// --- Loopback guard and gates -------------------------------------------------------

void QZOSCSenderInterface::disableToPreventLoopback(const QString &address, Peer peer)
{
    if (m_disableLoopbackPrevention || address.isEmpty())
        return;
    std::lock_guard lock(m_echoLock);
    const auto awaited = std::find_if(m_awaitedEchoes.begin(), m_awaitedEchoes.end(),
                                      [&](const AwaitedEcho &e) { return e.address == address; });
    // The latest sender's change is the one the next feedback reports.
    if (awaited != m_awaitedEchoes.end()) {
        awaited->peer = peer;
        return;
    }
    // New entries go to the back, so the front one was added first. The limit keeps addresses
    // whose feedback is not sent from piling up.
    if (m_awaitedEchoes.size() >= kMostAwaitedEchoes)
        m_awaitedEchoes.erase(m_awaitedEchoes.begin());
    m_awaitedEchoes.push_back({address, peer});
}

// Removes the note as it returns it, so one received change mutes one feedback message. An empty
// result means that nobody is to be left out.
QZOSCSenderInterface::Echo QZOSCSenderInterface::takeEchoTo(const QString &address)
{
    std::lock_guard lock(m_echoLock);
    const auto found = std::find_if(m_awaitedEchoes.begin(), m_awaitedEchoes.end(),
                                    [&](const AwaitedEcho &e) { return e.address == address; });
    if (found == m_awaitedEchoes.end())
        return std::nullopt;
    const Peer peer = found->peer;
    m_awaitedEchoes.erase(found);
    return peer;
}

bool QZOSCSenderInterface::allowSendSubChange() const
{
    return CTUserDefaults::standardUserDefaults().boolForKey(kAllowSendSubChange);
}

bool QZOSCSenderInterface::allowSendCmdlineChange() const
{
    return CTUserDefaults::standardUserDefaults().boolForKey(kAllowSendCmdlineChange);
}

// Without a shared sender the answer is false, whatever the setting says; the same goes for
// sharedAllowSendCmdlineChange.
bool QZOSCSenderInterface::sharedAllowSendSubChange()
{
    const auto s = sharedOSCSenderInterface();
    return s && s->allowSendSubChange();
}

bool QZOSCSenderInterface::sharedAllowSendCmdlineChange()
{
    const auto s = sharedOSCSenderInterface();
    return s && s->allowSendCmdlineChange();
}

// Covers the local side: an open socket and at least one usable target. UDP gives no sign here of
// whether a peer is listening.
bool QZOSCSenderInterface::hasGoodConnection() const
{
    std::lock_guard lock(m_lock);
    return m_bfd && m_bfd->isOpen() && (m_main.valid || m_second.valid);
}

// The order of the tests matters: a missing socket outranks the targets, and one valid target is
// enough to report nothing. A sender with a name then reports its search, also after a failed send
// has dropped the peer. Names and hosts are cut to 60 characters to keep the text short.
QString QZOSCSenderInterface::targetProblem() const
{
    std::lock_guard lock(m_lock);
    if (!m_bfd || !m_bfd->isOpen())
        return QStringLiteral("its socket could not be made");
    if (m_main.valid || m_second.valid)
        return {};
    if (!m_desiredName.isEmpty())
        return QStringLiteral("no peer named \u201c%1\u201d found yet").arg(m_desiredName.left(60));
    if (m_main.text.isEmpty())
        return QStringLiteral("no address:port set in Preferences");
    return QStringLiteral("\u201c%1:%2\u201d is no IPv4 address and port").arg(m_main.text.left(60)).arg(m_main.port);
}

// Gives the text as configured or resolved, even while the target is invalid. sendToOstrelm
// compares against this same text.
QString QZOSCSenderInterface::netaddress() const
{
    std::lock_guard lock(m_lock);
    return m_main.text;
}

int QZOSCSenderInterface::netport() const
{
    std::lock_guard lock(m_lock);
    return m_main.port;
}

QString QZOSCSenderInterface::ostrelmnetaddress() const
{
    std::lock_guard lock(m_lock);
    return m_ostrelmnetaddress;
}

// --- Bonjour --------------------------------------------------------------------------

void QZOSCSenderInterface::findSenderConnectionForName(const QString &name)
{
    Q_UNUSED(name); // the name looked for is fixed when the sender is made
    std::lock_guard lock(m_browserLock);
    findSenderConnectionForNameLocked();
}

// The caller holds m_browserLock. Starts nothing if a search is running, if the transport has
// browsing off or if there is no name.
void QZOSCSenderInterface::findSenderConnectionForNameLocked()
{
    if (m_browser || !m_transport.browse || m_desiredName.isEmpty())
        return;
    m_browser = std::make_unique<QZBonjourBrowser>(
        QStringLiteral("_osc._udp"), [this](const QString &name) { return shouldResolveServiceNamed(name); },
        [this](const QString &name, const QString &address, quint16 port) {
            netServiceDidResolveAddressPort(name, address, port);
        },
        [](const QString &text, int level) {
            CTLog::reportStatusLevel(text, level >= 3 ? 1 : 19);
        });
    m_browser->browse();
}

bool QZOSCSenderInterface::shouldResolveServiceNamed(const QString &name) const
{
    // Lets through the desired peer and both visualisers; netServiceDidResolveAddressPort sorts
    // them apart later. An empty desired name would match everything, but no browser is started
    // for one.
    return name.contains(m_desiredName) || m_desiredName == QLatin1String("*") ||
           name.contains(QLatin1String("Ostrelm_OSC")) || name.contains(QLatin1String("Vandreth_OSC"));
}

// "*" accepts whatever service turns up except those whose name begins with "QZ_OSC".
bool QZOSCSenderInterface::netServiceIsDefaultNotLocal(const QString &name) const
{
    return m_desiredName == QLatin1String("*") && !name.startsWith(QLatin1String("QZ_OSC"));
}

void QZOSCSenderInterface::netServiceDidResolveAddressPort(const QString &name, const QString &address, int port)
{
    // The desired peer is tested first, so a visualiser that is itself the desired name, or is
    // found under "*", becomes the main target and not the separate peer. A later match replaces
    // the earlier one.
    if (name.contains(m_desiredName) || netServiceIsDefaultNotLocal(name)) {
        {
            std::lock_guard lock(m_lock);
            targetFromHostPort(address, port, &m_main);
        }
        // The temporary byte array lives until the end of this statement, so the pointer stays
        // good while the text is formatted.
        CTLog::reportStatusLevel(stringWithFormat("OSC out resolved to %s port %i", address.toLatin1().constData(), port),
                                 19);
    } else if (name.contains(QLatin1String("Vandreth_OSC"))) {
        // Both visualisers share one address and port, so the one resolved last receives the
        // peer's copy.
        setOstrelmAddressPort(address, port);
        CTLog::reportStatusLevel(QStringLiteral("OSC out to Ostrelm iPad resolved to %1 port %2").arg(address).arg(port), 19);
    } else if (name.contains(QLatin1String("Ostrelm_OSC"))) {
        setOstrelmAddressPort(address, port);
        CTLog::reportStatusLevel(QStringLiteral("OSC out to Ostrelm Mac resolved to %1 port %2").arg(address).arg(port), 19);
    } else {
        return;
    }
    // Reached after a target or peer was stored. Queuing with merging on the name spares observers
    // one run per service when several resolve in a burst.
    CTNotification found;
    found.name = QString::fromLatin1(OSCOutFoundConnectionNotification);
    found.object = this;
    CTNotificationCenter::defaultCenter().enqueueWhenIdle(std::move(found), CTNotificationCenter::CoalesceOnName);
}

// Sets both values under one lock so that sendToOstrelm cannot read the address of one peer with
// the port of another. A null address with port 0 forgets the peer.
void QZOSCSenderInterface::setOstrelmAddressPort(const QString &address, int port)
{
    std::lock_guard lock(m_lock);
    m_ostrelmnetaddress = address;
    m_ostrelmnetport = port;
}

} // namespace tessaline
