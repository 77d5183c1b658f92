/*
 * Drives a USB DMX widget from a thread of its own, which alone opens, writes and reads the
 * device. Callers fill m_slots with a write pass, may merge more levels in, then publish the
 * result as a frame through a three-buffer exchange; requests from other threads go through a
 * locked queue, and a wake descriptor tells the thread about both. Bytes from the widget pass
 * through m_reader to receivedWidgetMessage, which hands DMX input on and leaves the result
 * awaitReply looks for. A write or read error closes the device, and the loop then tries to reopen
 * it.
 */
#include "dmx/QZDMXUSBInterface.h"

#include "foundation/AlertPresenter.h"
#include "foundation/CTLog.h"
#include "patch/QZDimmerProfileManager.h"
#include "platform/CTNotificationCenter.h"
#include "platform/MainThread.h"
#include "platform/SocketWait.h"

#include <QDateTime>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <optional>
#include <poll.h>
#include <unistd.h>
#include <utility>

namespace tessaline {

using namespace std::chrono_literals;

namespace {

constexpr quint64 kLevelReport = 4;
constexpr quint64 kLevelWidgetInfo = 36;
constexpr quint64 kLevelInvalidReply = 33;
constexpr quint64 kLevelPortAssignment = 20;
constexpr quint64 kLevelConnection = 19;
constexpr std::chrono::milliseconds kReplyTimeout{500};
// Each attempt waits up to kReplyTimeout, so a widget that stays silent holds the device thread,
// and with it the output, for about 3 x 500 ms = 1.5 s per request.
constexpr int kRequestAttempts = 3;
constexpr int kHardwareVersionAttempts = 5;

void alertUser(const QString &text)
{
    CTLog::alertUserToStatusLevel(text, StatusLevelError);
}

} // namespace

// m_name and m_canListen are read from m_connection, not from the parameter, which is empty once
// moved. Any API but MK2 counts as initialized from the start; MK2 output stays blocked until
// sendUseAPI2 has settled which API the widget takes.
QZDMXUSBInterface::QZDMXUSBInterface(std::unique_ptr<QZDMXWidgetConnection> connection, int api)
    : m_connection(std::move(connection)),
      m_name(m_connection->connection()),
      m_canListen(m_connection->canListen()),
      m_desired_api(api),
      m_api(api),
      m_initialized_api(api != kApiMk2),
      m_reader([this](quint8 label, std::span<const quint8> data) {
          m_lastReplyResult = receivedWidgetMessage(label, data);
          m_lastReplyLabel = label;
      }),
      m_wakeFd(makeWakeDescriptor())
{
    if (m_wakeFd < 0)
        CTLog::log(QStringLiteral("USB DMX: no wake descriptor (%1); output waits for the device's own timing.")
                       .arg(QString::fromLocal8Bit(strerror(errno))));
}

QZDMXUSBInterface::~QZDMXUSBInterface()
{
    // The thread polls m_wakeFd, so it has to be joined before the descriptor is closed; otherwise
    // it could poll a number already reused for another file.
    stop();
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
}

void QZDMXUSBInterface::start()
{
    if (m_deviceThread.joinable())
        return;
    m_stopping.store(false);
    m_deviceThread = std::thread([this] { deviceLoop(); });
}

// Must not run on the device thread, which cannot join itself. The flag is set before the wake, so
// the woken thread sees it, and after the join the connection can be closed here without a race.
// It also works when the thread was never started, and start can be called again afterwards.
void QZDMXUSBInterface::stop()
{
    m_stopping.store(true);
    signalWakeDescriptor(m_wakeFd);
    if (m_deviceThread.joinable())
        m_deviceThread.join();
    m_connection->closeConnection();
    m_connected.store(false);
}

void QZDMXUSBInterface::setStartAddress(int address)
{
    m_startAddress.store(std::clamp(address, 0, DMXAddressCount - 1));
}

// ---------------------------------------------------------------- output

void QZDMXUSBInterface::writeToBufferAddressUseProfiles(Levels levels, QZDMXAddressUse use, Levels profiles)
{
    if (!m_initialized_api.load())
        return;
    const int start = m_startAddress.load();
    const int addrMax = std::clamp(use.addr_max, 0, DMXAddressCount);
    for (int i = 0; i < kSlotCount; ++i) {
        const int a = start + i;
        // Slots past addr_max are zeroed, so nothing of an earlier pass remains. With start 100
        // and addr_max 110, slots 0 to 9 carry addresses 100 to 109, the other slots are 0 and
        // m_buffersize becomes 10.
        m_slots[size_t(i)] = a < addrMax ? QZDimmerProfileManager::outputForProfile(levels[size_t(a)], profiles[size_t(a)]) : 0;
    }
    m_buffersize.store(std::clamp(addrMax - start, 0, kSlotCount));
}

void QZDMXUSBInterface::addToBufferAddressUseProfiles(Levels levels, QZDMXAddressUse use, Levels profiles)
{
    if (!m_initialized_api.load())
        return;
    const int start = m_startAddress.load();
    // Negative when the start address lies past addr_max; then neither the loop nor the size
    // update below does anything.
    const int n = std::min(std::clamp(use.addr_max, 0, DMXAddressCount) - start, kSlotCount);
    for (int i = 0; i < n; ++i) {
        const quint8 value = QZDimmerProfileManager::outputForProfile(levels[size_t(start + i)], profiles[size_t(start + i)]);
        // The higher of the two outputs wins, compared after the profiles were applied: 120
        // already in the slot and 200 here give 200. This needs a write pass first, as the slots
        // keep their old values otherwise.
        m_slots[size_t(i)] = std::max(m_slots[size_t(i)], value);
    }
    if (n > m_buffersize.load())
        m_buffersize.store(n);
}

// Returns how many entries of messages are valid, 0 for an API that is neither ENTTEC nor DMXKing.
// An ENTTEC widget gets a message as short as the buffer up to one universe; beyond it both
// entries are full universes, and the second counts only for MK2. DMXKing messages are full at any
// size, so with 512 slots to a universe a buffer of 600 gives two messages of 512.
int QZDMXUSBInterface::messagesForBufferSize(int buffersize, Messages &messages) const
{
    if (apiIsENTTEC()) {
        if (buffersize <= DMXUniverseSize) {
            messages[0] = {WidgetLabel::SendDMX, 0, buffersize};
            return 1;
        }
        messages[0] = {WidgetLabel::SendDMX, 0, DMXUniverseSize};
        messages[1] = {WidgetLabel::SendDMXPort2, DMXUniverseSize, DMXUniverseSize};
        return apiIsMK2() ? 2 : 1;
    }
    if (apiIsDMXKing()) {
        messages[0] = {WidgetLabel::SendDMXKingPort1, 0, DMXUniverseSize};
        messages[1] = {WidgetLabel::SendDMXKingPort2, DMXUniverseSize, DMXUniverseSize};
        return buffersize > DMXUniverseSize ? 2 : 1;
    }
    return 0;
}

void QZDMXUSBInterface::finishBufferWrite()
{
    if (!m_initialized_api.load())
        return;
    Frame &frame = m_frames[size_t(m_backFrame)];
    frame.count = messagesForBufferSize(m_buffersize.load(), frame.messages);
    if (frame.count == 0)
        return;
    frame.slots = m_slots;
    // The writer, the device thread and the middle position each own one frame. The exchange
    // publishes the filled frame with the fresh bit and takes back the one in the middle; & 3
    // keeps only its index. With back 0 and middle 1, the middle becomes 0 plus the bit and 1 is
    // filled next. A frame not fetched in time is reused for a later pass, so only the newest goes
    // out, and neither side waits.
    m_backFrame = m_middleFrame.exchange(m_backFrame | kFreshFrame, std::memory_order_acq_rel) & 3;
    signalWakeDescriptor(m_wakeFd);
}

void QZDMXUSBInterface::zeroBuffer()
{
    m_zeroRequested.store(true);
    signalWakeDescriptor(m_wakeFd);
}

int QZDMXUSBInterface::zeroMessages(Messages &messages) const
{
    const int buffersize = m_buffersize.load();
    int count = messagesForBufferSize(0, messages);
    // Size 0 gives an ENTTEC message without slots, which would set nothing to zero, so it is
    // widened to a full universe.
    if (apiIsENTTEC())
        messages[0].size = DMXUniverseSize;
    // The second port goes dark too when it was in use.
    if (buffersize > DMXUniverseSize && (apiIsMK2() || apiIsDMXKing())) {
        messages[1] = {apiIsMK2() ? WidgetLabel::SendDMXPort2 : WidgetLabel::SendDMXKingPort2, DMXUniverseSize,
                       buffersize - DMXUniverseSize};
        count = 2;
    }
    return count;
}

// ---------------------------------------------------------------- listening and requests

void QZDMXUSBInterface::startListening()
{
    if (!m_canListen)
        return;
    // Besides letting input through, the flag makes ensureOpen repeat the request whenever the
    // device is opened again.
    m_listening.store(true);
    queueRequest({WidgetLabel::ReceiveDMXOnChange, QByteArray(1, '\0'), 0});
}

void QZDMXUSBInterface::stopListeningWaitUntilDone(bool wait)
{
    m_listening.store(false);
    // The device thread is left out because it may be calling from inside the input handler, where
    // it already holds m_inputLock and would block itself.
    if (wait && std::this_thread::get_id() != m_deviceThread.get_id()) {
        // Waits out a hand-off under way; later ones see the flag.
        std::lock_guard lock(m_inputLock);
    }
}

void QZDMXUSBInterface::sendGetWidgetParametersRequest()
{
    queueRequest({WidgetLabel::SerialNumber, QByteArray(), WidgetLabel::SerialNumber});
    queueRequest({WidgetLabel::GetWidgetParameters, QByteArray("\x05\x00", 2), WidgetLabel::GetWidgetParameters});
    if (apiIsMK2())
        queueRequest({WidgetLabel::GetWidgetParametersPort2, QByteArray("\x05\x00", 2), WidgetLabel::GetWidgetParametersPort2});
}

void QZDMXUSBInterface::sendSetWidgetParametersRequest()
{
    // No user data, break time 9, mark after break 1, fastest rate.
    queueRequest({WidgetLabel::SetWidgetParameters, QByteArray("\x00\x00\x09\x01\x00", 5), 0});
}

void QZDMXUSBInterface::sendGetPortAssignmentRequest()
{
    // Submitted rather than queued: on the device thread it runs at once, which lets sendUseAPI2
    // finish it before output is let through.
    submitRequest({WidgetLabel::GetPortAssignment, QByteArray(), WidgetLabel::GetPortAssignment});
}

void QZDMXUSBInterface::sendSetPortAssignmentRequestPort1Port2(int port1, int port2)
{
    QByteArray data;
    data.append(char(port1));
    data.append(char(port2));
    submitRequest({WidgetLabel::SetPortAssignment, data, 0});
}

int QZDMXUSBInterface::submitRequest(Request request)
{
    if (onDeviceThread())
        return runRequest(request);
    queueRequest(std::move(request));
    return 0;
}

void QZDMXUSBInterface::queueRequest(Request request)
{
    {
        std::lock_guard lock(m_requestLock);
        m_requests.push_back(std::move(request));
    }
    signalWakeDescriptor(m_wakeFd);
}

void QZDMXUSBInterface::postDMXErrorMessage(int error)
{
    CTNotification note;
    note.name = QString::fromLatin1(DMXErrorNotification);
    note.userInfo.insert(QString::fromLatin1(DMXErrorNumberKey), error);
    CTNotificationCenter::defaultCenter().postOnMainThread(std::move(note));
}

void QZDMXUSBInterface::reportRequestResult(int result)
{
    if (result == -3)
        alertUser(QStringLiteral("No Connection."));
    else if (result == -2)
        alertUser(QStringLiteral("Error sending request."));
    else if (result == -1)
        alertUser(QStringLiteral("No data available.\n   Widget did not respond.\n"));
}

QString QZDMXUSBInterface::gotWidgetParametersMessage() const
{
    return QStringLiteral("Widget Parameters from %1 driver:").arg(m_connection->driverName());
}

// ---------------------------------------------------------------- messages from the widget

int QZDMXUSBInterface::receivedWidgetMessage(quint8 label, std::span<const quint8> data)
{
    // The return value matters to awaitReply, which takes kHandled for the awaited label as
    // success and anything else as a failed attempt.
    const int length = int(data.size());
    switch (label) {
    case 0:
        return 0;
    case WidgetLabel::GetWidgetParameters:
    case WidgetLabel::GetWidgetParametersPort2: {
        if (length >= 6) {
            CTLog::reportStatusLevel(gotWidgetParametersMessage(), kLevelReport);
            CTLog::reportStatusLevel(QString::asprintf("Firmware version: %i.%i", data[1], data[0]), kLevelReport);
            CTLog::reportStatusLevel(QString::asprintf("DMX break time: %f \u03c5s", data[2] * 10.67), kLevelReport);
            CTLog::reportStatusLevel(QString::asprintf("DMX mark after break: %f \u03c5s", data[3] * 10.67), kLevelReport);
            CTLog::reportStatusLevel(QString::asprintf("DMX packets/sec (0=max): %i", data[4]), kLevelReport);
        }
        CTLog::reportStatusLevel(QStringLiteral("--See Console for user data, if any--"), kLevelWidgetInfo);
        QString dump = QStringLiteral("Widget User Data\n_________\n");
        for (int i = 0; i < length; ++i) {
            dump += QString::asprintf("%i=%i ", i - 4, data[size_t(i)]);
            if ((i - 4) % 8 == 0)
                dump += QLatin1Char('\n');
        }
        dump += QStringLiteral(" __________\n");
        CTLog::log(dump);
        return kHandled;
    }
    case WidgetLabel::ReceivedDMX: {
        if (length < 2)
            return -1;
        // The first byte is the widget's receive status, the second the DMX start code. Only start
        // code 0 carries levels, so other packets are not passed on.
        if (data[1] != 0) {
            CTLog::log(QString::asprintf("warning: dmx with non-zero start code %i received.\n", data[1]));
            return 0;
        }
        if (data[0] != 0) {
            if (data[0] == 1)
                CTLog::log(QStringLiteral("warning: widget receive queue overflowed."));
            else if (data[0] == 2)
                CTLog::log(QStringLiteral("warning: widget receive overrun occurred."));
            else
                CTLog::log(QString::asprintf("warning: widget receive status-> %i.\n", data[0]));
            m_connection->flushConnection();
            return -10;
        }
        // The slots are what arrived after status and start code, at most one universe.
        const Input input{data.subspan(2, size_t(std::min(length - 2, DMXUniverseSize))), m_in_sequence++};
        // Held during the handler call, so that stopListeningWaitUntilDone can wait it out. The
        // flag is read under the lock, so once that wait is over no further input is handed on
        // while the flag stays off.
        std::lock_guard lock(m_inputLock);
        if (m_listening.load() && m_inputHandler)
            m_inputHandler(input);
        return kHandled;
    }
    case WidgetLabel::SerialNumber:
        // The bytes arrive lowest first and are printed in reverse: 78 56 34 12 reads 12345678.
        if (length == 4)
            CTLog::reportStatusLevel(QString::asprintf("Widget Serial Number: %02x%02x%02x%02x", data[3], data[2], data[1], data[0]),
                                     kLevelWidgetInfo);
        else
            CTLog::reportStatusLevel(QStringLiteral("Invalid Serial Number Reply"), kLevelInvalidReply);
        return kHandled;
    case WidgetLabel::HardwareVersion:
        // Only a single byte 2 confirms an MK2; any other answer makes awaitReply fail at once,
        // and the request is sent again while attempts remain.
        return length == 1 && data[0] == 2 ? kHandled : -1;
    case WidgetLabel::GetPortAssignment:
        if (length == 2) {
            CTLog::reportStatusLevel(QStringLiteral("DMX Pro Mk 2 Port Assignments"), kLevelPortAssignment);
            CTLog::reportStatusLevel(QString::asprintf("Port 1: %i", data[0]), kLevelPortAssignment);
            CTLog::reportStatusLevel(QString::asprintf("Port 2: %i", data[1]), kLevelPortAssignment);
        }
        return kHandled;
    case WidgetLabel::NothingToDo:
        return kHandled;
    default: {
        QString text = QString::asprintf(" ___ non-dmx widget message received label = %i ___", label);
        for (int i = 0; i < length; ++i)
            text += QString::asprintf("\n%i = %i", i, data[size_t(i)]);
        CTLog::log(text);
        return label;
    }
    }
}

// ---------------------------------------------------------------- device thread

void QZDMXUSBInterface::deviceLoop()
{
    m_deviceThreadId.store(std::this_thread::get_id());
    m_lastInput = std::chrono::steady_clock::now();
    while (!m_stopping.load()) {
        if (m_openGivenUp.load()) {
            // Output passes keep waking this thread; nothing is tried until it stops.
            waitForWork(kReopenInterval);
            continue;
        }
        if (!ensureOpen()) {
            // Output passes keep waking this thread; the device is tried again
            // only once the interval has passed.
            const auto retry = std::chrono::steady_clock::now() + kReopenInterval;
            for (auto left = kReopenInterval; left.count() > 0 && !m_stopping.load();
                 left = std::chrono::duration_cast<std::chrono::milliseconds>(retry - std::chrono::steady_clock::now()))
                waitForWork(left);
            continue;
        }
        writePending();
        runRequests();
        if (m_canListen)
            readInput();
        // Any step above may have closed the device through sendError; ensureOpen is then tried at
        // once instead of waiting for work.
        if (!m_connection->isOpen())
            continue;
        const bool inside = m_reader.isInsideMessage();
        waitForWork(inside ? kStallTimeout : m_listenPeriod);
        // A wake for output can end the wait early, so the time since the last byte is checked as
        // well before the reader is told that its half message has stalled.
        if (inside && m_reader.isInsideMessage() && std::chrono::steady_clock::now() - m_lastInput >= kStallTimeout)
            m_reader.inputStalled();
    }
    // What zeroBuffer queued goes out before the device closes.
    if (m_connection->isOpen())
        writePending();
    m_connection->closeConnection();
    m_connected.store(false);
}

bool QZDMXUSBInterface::ensureOpen()
{
    if (m_connection->isOpen())
        return true;
    if (!m_connection->openConnection()) {
        m_openFailures.fetch_add(1);
        // True only for a widget that had been open before, so a first connection is not announced
        // as a return.
        m_openFailedSinceGone = m_wasOpen;
        // Tells an outage with failed opens from one with failed writes only: after the former, a
        // successful open is enough to show the widget as connected.
        m_openFailedInOutage = true;
        if (!m_connection->retriesFailedOpen()) {
            m_openGivenUp.store(true);
            setWidgetState(WidgetState::NotAvailable);
            CTLog::log(QStringLiteral("USB DMX widget %1 not available; it is looked for again when USB output is "
                                      "switched on again.")
                           .arg(m_name));
        } else {
            if (noteOutage())
                CTLog::log(QStringLiteral("USB DMX widget %1 not available; trying again every second.").arg(m_name));
            setWidgetState(WidgetState::NotAnswering);
        }
        return false;
    }
    m_connected.store(true);
    // A widget that failed only its writes stays not answering until it has
    // worked for a while (noteSuccess).
    if (widgetState() != WidgetState::NotAnswering || std::exchange(m_openFailedInOutage, false))
        setWidgetState(WidgetState::Connected);
    if (std::exchange(m_wasOpen, true)) {
        // A widget plugged back: the stage it had goes out at once, not at
        // the next change of a level.
        m_resendFront = true;
        if (m_saidGone && std::exchange(m_openFailedSinceGone, false)) {
            m_saidGone = false;
            CTLog::reportStatusLevel(
                QStringLiteral("USB DMX widget %1 is back; the current levels go out again.").arg(m_name),
                StatusLevelNotice);
        }
    }
    // Drops half a message left from before the device closed, which would otherwise be joined to
    // the new bytes.
    m_reader.reset();
    if (m_listening.load())
        sendRequest({WidgetLabel::ReceiveDMXOnChange, QByteArray(1, '\0'), 0});
    // Runs until it has settled the API once; it leaves m_initialized_api false when the device
    // closes midway, so the next open starts over.
    if (m_desired_api == kApiMk2 && !m_initialized_api.load())
        sendUseAPI2();
    return m_connection->isOpen();
}

// Closing the device is what starts recovery: deviceLoop sees it closed and goes to ensureOpen. A
// caller must therefore stop using the connection once this returns.
void QZDMXUSBInterface::sendError()
{
    m_sendErrors.fetch_add(1);
    m_connection->closeConnection();
    m_connected.store(false);
    setWidgetState(WidgetState::NotAnswering);
    if (noteOutage()) {
        m_saidGone = true;
        CTLog::reportStatusLevel(
            QStringLiteral("USB DMX widget %1 stopped answering (unplugged?); trying to open it again.").arg(m_name),
            StatusLevelError);
    }
}

bool QZDMXUSBInterface::noteOutage()
{
    m_lastFailure = std::chrono::steady_clock::now();
    if (m_reportedOutage)
        return false;
    m_reportedOutage = true;
    if (m_listening.load())
        postDMXErrorMessage(-6);
    return true;
}

void QZDMXUSBInterface::noteSuccess()
{
    // A widget that fails now and then (one that takes bytes only after each
    // reopen) stays reported until it has worked for a while.
    if (m_reportedOutage && std::chrono::steady_clock::now() - m_lastFailure >= kRecoveredAfter) {
        m_reportedOutage = false;
        CTLog::log(QStringLiteral("USB DMX widget %1 is answering again.").arg(m_name));
        setWidgetState(WidgetState::Connected);
    }
}

void QZDMXUSBInterface::setWidgetState(WidgetState state)
{
    if (widgetState() == state)
        return;
    if (state != WidgetState::NotAnswering)
        m_openFailedInOutage = false;
    // Stored before the state, so that a reader who sees the new state also finds its time.
    m_widgetStateSince.store(QDateTime::currentMSecsSinceEpoch());
    m_widgetState.store(int(state));
    postWidgetStateChanged();
}

void QZDMXUSBInterface::postWidgetStateChanged()
{
    CTNotification note;
    note.name = QString::fromLatin1(USBWidgetStateChangedNotification);
    CTNotificationCenter::defaultCenter().postOnMainThread(std::move(note));
}

QString QZDMXUSBInterface::widgetStateText() const
{
    switch (widgetState()) {
    case WidgetState::Opening: return QStringLiteral("opening");
    case WidgetState::Connected: return QStringLiteral("connected");
    case WidgetState::NotAnswering:
        return QStringLiteral("not answering since %1")
            .arg(QDateTime::fromMSecsSinceEpoch(m_widgetStateSince.load()).toString(QStringLiteral("HH:mm:ss")));
    case WidgetState::NotAvailable: return QStringLiteral("not available");
    }
    return {};
}

void QZDMXUSBInterface::writePending()
{
    const bool fresh = (m_middleFrame.load(std::memory_order_acquire) & kFreshFrame) != 0;
    // Exchanged only when fresh; otherwise the swap would bring back an older frame and return the
    // current one to the writer.
    if (fresh)
        m_frontFrame = m_middleFrame.exchange(m_frontFrame, std::memory_order_acq_rel) & 3;
    Frame &frame = m_frames[size_t(m_frontFrame)];
    // Zeros replace whatever frame came before them.
    if (m_zeroRequested.exchange(false)) {
        // A fresh frame was fetched above even so, which keeps it from going out after the zeros.
        // The zeros stay in the front frame, so a reopened widget gets them too, not the old
        // levels.
        frame.slots.fill(0);
        frame.count = zeroMessages(frame.messages);
    } else if (!fresh && !(m_resendFront && frame.count > 0)) {
        return;
    }
    // Cleared before sending; if a send fails, the next successful open sets it again and the
    // whole frame is repeated.
    m_resendFront = false;
    for (int m = 0; m < frame.count; ++m) {
        const PendingMessage &message = frame.messages[size_t(m)];
        const auto slots = std::span<const quint8>(frame.slots).subspan(size_t(message.offset), size_t(message.size));
        if (!m_connection->sendDMXMessageWithBufferSizeLabel(slots, message.label)) {
            sendError();
            return;
        }
        m_messagesSent.fetch_add(1);
    }
    noteSuccess();
}

void QZDMXUSBInterface::runRequests()
{
    std::vector<Request> requests;
    {
        std::lock_guard lock(m_requestLock);
        // Swapped out so that no lock is held while requests run; other threads can queue more
        // during the long reply waits.
        requests.swap(m_requests);
    }
    for (const Request &request : requests) {
        if (m_stopping.load())
            return;
        const int result = runRequest(request);
        // Without a reply label only a failed send is reported; a closed device is passed over in
        // silence.
        if (request.replyLabel != 0 || result == -2)
            reportRequestResult(result);
    }
}

int QZDMXUSBInterface::runRequest(const Request &request)
{
    if (!m_connection->isOpen())
        return -3;
    // A reply must not be mistaken for older input; requests without one
    // leave the input alone.
    if (request.replyLabel != 0) {
        m_connection->flushConnection();
        m_reader.reset();
    }
    int result = sendRequest(request) ? 0 : -2;
    if (result == 0 && request.replyLabel != 0) {
        result = -1;
        // The first attempt only waits, as the request went out above; the later ones send it
        // again. A silent widget thus gets it three times, and a failed resend ends the loop with
        // -2.
        for (int attempt = 0; attempt < kRequestAttempts && result == -1 && !m_stopping.load(); ++attempt) {
            if (attempt > 0 && !sendRequest(request))
                result = -2;
            else if (awaitReply(request.replyLabel, kReplyTimeout))
                result = 0;
        }
    }
    return result;
}

bool QZDMXUSBInterface::sendRequest(const Request &request)
{
    const auto data = std::span<const quint8>(reinterpret_cast<const quint8 *>(request.data.constData()),
                                              size_t(request.data.size()));
    if (m_connection->sendWidgetMessageWithLabel(request.label, data))
        return true;
    sendError();
    return false;
}

void QZDMXUSBInterface::readInput()
{
    // Bounded, so a widget that never stops talking cannot hold off output.
    for (int round = 0; round < 16; ++round) {
        const qint64 n = m_connection->readBytes(m_readBuffer);
        if (n < 0) {
            sendError();
            return;
        }
        if (n == 0)
            return;
        m_lastInput = std::chrono::steady_clock::now();
        m_reader.addBytes(std::span<const quint8>(m_readBuffer.data(), size_t(n)));
    }
}

QZDMXUSBInterface::Wait QZDMXUSBInterface::waitForWork(std::chrono::milliseconds timeout)
{
    // poll skips negative descriptors, so a closed or output-only device, or a missing wake
    // descriptor, leaves just the timeout and the other entry.
    const int fd = m_canListen && m_connection->isOpen() ? m_connection->pollDescriptor() : -1;
    pollfd fds[2] = {{m_wakeFd, POLLIN, 0}, {fd, POLLIN, 0}};
    const int ready = ::poll(fds, 2, int(timeout.count()));
    if (ready <= 0)
        return Wait::Timeout;
    if (fds[0].revents & POLLIN) {
        std::uint64_t count = 0;
        // Takes the wake away, or the next poll would return at once. Input that is ready at the
        // same moment stays readable and is found by the next read.
        [[maybe_unused]] const ssize_t n = ::read(m_wakeFd, &count, sizeof count);
        return Wait::Woken;
    }
    return fds[1].revents & POLLIN ? Wait::Input : Wait::Gone;
}

bool QZDMXUSBInterface::awaitReply(quint8 label, std::chrono::milliseconds timeout)
{
    // Forgets earlier replies, so that one with the same label is not taken for this answer.
    m_lastReplyLabel = 0;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!m_stopping.load() && m_connection->isOpen()) {
        readInput();
        if (m_lastReplyLabel == label)
            return m_lastReplyResult == kHandled;
        // Wakes for output and unrelated messages end a wait early, so what is left is worked out
        // anew and the total stays within the timeout.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        // Devices without a descriptor to wait on are asked again every few milliseconds.
        const auto step = m_connection->pollDescriptor() >= 0 ? left : std::min(left, std::chrono::milliseconds(5));
        if (waitForWork(step) == Wait::Gone) {
            sendError();
            return false;
        }
    }
    return false;
}

bool QZDMXUSBInterface::sendGetHardwareVersionRequest()
{
    const Request request{WidgetLabel::HardwareVersion, QByteArray(), WidgetLabel::HardwareVersion};
    m_connection->flushConnection();
    for (int attempt = 0; attempt < kHardwareVersionAttempts; ++attempt) {
        if (!sendRequest(request)) {
            alertUser(QStringLiteral("Can't determine hardware version, send error %1").arg(-3));
            return false;
        }
        if (awaitReply(WidgetLabel::HardwareVersion, kReplyTimeout)) {
            CTLog::reportStatusLevel(QStringLiteral("MK2 api OK."), kLevelConnection);
            return true;
        }
        if (!m_connection->isOpen() || m_stopping.load())
            return false;
    }
    alertUser(QStringLiteral("Can't determine hardware version, no response."));
    return false;
}

void QZDMXUSBInterface::sendUseAPI2()
{
    if (!sendGetHardwareVersionRequest()) {
        if (!m_connection->isOpen() || m_stopping.load())
            return; // tried again on the next open
        // The user is asked only while there is no yes on record; a yes is kept for later opens.
        if (!m_useApi2anyway.load() && failedGetHardwareVersionRequest())
            m_useApi2anyway.store(true);
        if (m_stopping.load())
            return;
        if (!m_useApi2anyway.load()) {
            alertUser(QStringLiteral("Hardware is not able to use api2\n"));
            // The API is stored before m_initialized_api, here and below, because the output
            // methods check that flag first and then choose their messages by the API.
            m_api.store(kApiStandard);
            m_initialized_api.store(true);
            return;
        }
    }
    const Request setApi{WidgetLabel::SetAPI, QByteArray(reinterpret_cast<const char *>(kApi2Key.data()), 4), 0};
    if (!sendRequest(setApi)) {
        // The device was closed; the next open asks again.
        alertUser(QStringLiteral("Could not send setAPI message\n"));
        return;
    }
    // Both ports as outputs, with the assignment reported before and after.
    sendGetPortAssignmentRequest();
    sendSetPortAssignmentRequestPort1Port2(1, 1);
    sendGetPortAssignmentRequest();
    m_api.store(kApiMk2);
    m_initialized_api.store(true);
}

bool QZDMXUSBInterface::failedGetHardwareVersionRequest()
{
    struct Answer
    {
        std::mutex lock;
        std::condition_variable given;
        std::optional<bool> useAnyway;
    };
    // Shared with the posted alert, which may still be open, or not yet shown, when a stop makes
    // this function return.
    auto answer = std::make_shared<Answer>();
    // The alert runs on the main thread; this thread waits, but not past a stop.
    postToMainThread([answer] {
        AlertRequest request;
        request.messageText = QStringLiteral("Cannot confirm DMX USB Mk2.");
        request.informativeText = QStringLiteral("Try to use as MK2 anyway? (Not recommended)");
        request.buttonTitles = {QStringLiteral("Cancel"), QStringLiteral("Use Anyway")};
        const bool useAnyway = AlertPresenter::current()->runModal(request) == 1;
        {
            // Taken only after the dialog has closed; held longer, it would keep the waiting
            // thread from noticing a stop.
            std::lock_guard lock(answer->lock);
            answer->useAnyway = useAnyway;
        }
        answer->given.notify_all();
    });
    std::unique_lock lock(answer->lock);
    // stop does not notify the condition, so the flag is looked at every 50 ms. A stop on the main
    // thread may hold up the alert itself, so waiting for the answer alone could last forever.
    while (!answer->useAnyway && !m_stopping.load())
        answer->given.wait_for(lock, 50ms);
    return answer->useAnyway.value_or(false);
}

} // namespace tessaline
