#pragma once

#include "dmx/QZDMXWidgetConnection.h"
#include "dmx/QZDMXWidgetFrameReader.h"
#include "playback/QZDMXOutputInterface.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

// A USB DMX widget as a DMX output and input: up to 1024 addresses from the
// start address (two universes on a Mk2 or DMXking widget), received DMX
// handed on, and the widget's requests (parameters, serial number, the Mk2
// second API and port assignment).
//
// Owns: the connection to the device and one device thread that opens it
// (and opens it again after a failure, once a second, unless the connection
// gives up after a failed open), writes the latest output frame, sends
// requests and reads what the widget sends.
//
// Threads:
// - Main Output Loop: prepareBufferForWrite, writeTo/addToBuffer...,
//   finishBufferWrite. They fill m_slots (this thread's alone), copy the
//   frame into the back frame, swap it in with an atomic exchange and wake
//   the device thread through an eventfd: no allocation, no lock, no I/O.
// - Device thread: everything that touches the connection, the frame reader
//   and the front frame, taken with an atomic exchange. Zero levels asked
//   for by zeroBuffer (an atomic flag) are built here. Received DMX goes to
//   the input handler on it,
//   under m_inputLock, which stopListeningWaitUntilDone takes to wait out a
//   hand-off under way.
// - Main thread (or the widget manager's creation thread): construction,
//   start, stop, listening, zeroBuffer and the requests, which are queued
//   under m_requestLock for the device thread. The Mk2 question goes to the
//   main thread without waiting there; the device thread waits for the
//   answer, giving up when stopped, so a stop that joins it never deadlocks.
// API, start address, buffer size, flags and the widget state are atomics.
namespace tessaline {

inline constexpr char DMXErrorNotification[] = "DMXErrorNotification";
inline constexpr char DMXErrorNumberKey[] = "error";
// Posted (no object) on the main thread when a widget's state changes, and
// when the widget manager gets or loses a widget.
inline constexpr char USBWidgetStateChangedNotification[] = "USBWidgetStateChanged";

class QZDMXUSBInterface : public QZDMXOutputInterface
{
public:
    static constexpr int kSlotCount = 1024;
    static constexpr int kApiStandard = 0;
    static constexpr int kApiMk2 = 1;
    static constexpr int kApiDMXKing = 16;
    static constexpr std::chrono::milliseconds kReopenInterval{1000};
    // A message whose bytes stop arriving for this long is given up.
    static constexpr std::chrono::milliseconds kStallTimeout{50};
    // A reported outage ends, with a log line, after this long without a failure.
    static constexpr std::chrono::seconds kRecoveredAfter{10};
    static constexpr std::array<quint8, 4> kApi2Key{0x93, 0x7C, 0x1B, 0x4E}; // 0x4E1B7C93, low byte first
    // Received DMX is from this source, at this priority.
    static constexpr char kInputSource[] = "USB";
    static constexpr int kInputPriority = 100;
    // Request results.
    static constexpr int kHandled = 5;

    struct Input
    {
        std::span<const quint8> slots;
        quint8 sequence = 0;
    };
    // Called on the device thread for every DMX frame the widget received.
    using InputHandler = std::function<void(const Input &)>;

    // The API is 0 (ENTTEC), 1 (ENTTEC Mk2 second API) or 16 (DMXking).
    QZDMXUSBInterface(std::unique_ptr<QZDMXWidgetConnection> connection, int api);
    ~QZDMXUSBInterface() override;
    QZDMXUSBInterface(const QZDMXUSBInterface &) = delete;
    QZDMXUSBInterface &operator=(const QZDMXUSBInterface &) = delete;

    // Main thread. The input handler and listen period are set before start.
    void setInputHandler(InputHandler handler) { m_inputHandler = std::move(handler); }
    void setListenPeriod(std::chrono::milliseconds period) { m_listenPeriod = period; }
    void start();
    // Sends what zeroBuffer queued, closes the device and joins the thread.
    void stop();

    // Output operations (Main Output Loop).
    void prepareBufferForWrite() override {}
    void writeToBufferAddressUseProfiles(Levels levels, QZDMXAddressUse use, Levels profiles) override;
    void addToBufferAddressUseProfiles(Levels levels, QZDMXAddressUse use, Levels profiles) override;
    void finishBufferWrite() override;
    // Queues zero levels on every port in use (any thread but the output thread).
    void zeroBuffer();

    // Listening: received DMX reaches the input handler only while on.
    bool canListen() const { return m_canListen; }
    void startListening();
    void stopListeningWaitUntilDone(bool wait = true);
    bool isListening() const { return m_listening.load(); }

    // Requests, answered on the device thread through the status log. Made
    // on the device thread itself (the Mk2 set-up), a port-assignment request
    // is sent at once and its reply awaited; from any other thread it is queued.
    void sendGetWidgetParametersRequest();
    void sendSetWidgetParametersRequest();
    void sendGetPortAssignmentRequest();
    void sendSetPortAssignmentRequestPort1Port2(int port1, int port2);

    // Handles one message from the widget (device thread; tests call it
    // directly): 5 when handled, -10 for a receive fault, 0 for DMX with a
    // non-zero start code, -1 for a refused reply, otherwise the label.
    int receivedWidgetMessage(quint8 label, std::span<const quint8> data);

    int api() const { return m_api.load(); }
    void setAPI(int api) { m_api.store(api); }
    bool initializedApi() const { return m_initialized_api.load(); }
    void setInitializedApi(bool on) { m_initialized_api.store(on); }
    bool useApi2anyway() const { return m_useApi2anyway.load(); }
    void setUseApi2anyway(bool on) { m_useApi2anyway.store(on); }
    int startAddress() const { return m_startAddress.load(); }
    void setStartAddress(int address);
    bool apiIsENTTEC() const { return api() < kApiDMXKing; }
    bool apiIsMK2() const { return api() == kApiMk2; }
    bool desiredAPIisMK2() const { return m_desired_api == kApiMk2; }
    bool apiIsDMXKing() const { return api() == kApiDMXKing; }
    QString connection() const { return m_name; }
    int buffersize() const { return m_buffersize.load(); }

    bool isConnected() const { return m_connected.load(); }
    // What the operator is shown: not opened yet; connected; not answering
    // (a failed write or open) until it is back or has worked for a while;
    // not available (not tried again).
    enum class WidgetState { Opening, Connected, NotAnswering, NotAvailable };
    WidgetState widgetState() const { return WidgetState(m_widgetState.load()); }
    // When the state began (milliseconds since the epoch, wall clock).
    // "connected", "not answering since 14:02:11" (local time), ...
    QString widgetStateText() const;
    // Posts USBWidgetStateChangedNotification (any thread).
    static void postWidgetStateChanged();
    quint64 messagesSent() const { return m_messagesSent.load(); }
    quint64 sendErrors() const { return m_sendErrors.load(); }
    quint64 openFailures() const { return m_openFailures.load(); }
    // The device failed to open and is not tried again (until a new interface is made).
    bool openGivenUp() const { return m_openGivenUp.load(); }

private:
    // The text heading the widget parameter report.
    QString gotWidgetParametersMessage() const;

    struct PendingMessage
    {
        quint8 label = 0;
        int offset = 0;
        int size = 0;
    };
    using Messages = std::array<PendingMessage, 2>;
    struct Request
    {
        quint8 label = 0;
        QByteArray data;
        quint8 replyLabel = 0; // 0: no reply expected
    };

    // Sends a request now when on the device thread (answering its result:
    // 0 replied or sent, -1 no reply, -2 send failed, -3 not open), else queues it.
    int submitRequest(Request request);
    // The device thread's own request: sent, its reply awaited with retries.
    int runRequest(const Request &request);
    bool onDeviceThread() const { return std::this_thread::get_id() == m_deviceThreadId.load(); }

    // Which DMX messages carry a buffer of this many slots.
    int messagesForBufferSize(int buffersize, Messages &messages) const;
    int zeroMessages(Messages &messages) const;
    void queueRequest(Request request);
    void postDMXErrorMessage(int error);

    // Device thread.
    void deviceLoop();
    bool ensureOpen();
    void sendError();
    // True for the first failure of an outage, which is then reported.
    bool noteOutage();
    void noteSuccess();
    void setWidgetState(WidgetState state);
    void writePending();
    void runRequests();
    bool sendRequest(const Request &request);
    void readInput();
    enum class Wait { Woken, Input, Timeout, Gone };
    Wait waitForWork(std::chrono::milliseconds timeout);
    bool awaitReply(quint8 label, std::chrono::milliseconds timeout);
    void sendUseAPI2();
    bool sendGetHardwareVersionRequest();
    // Asks the user on the main thread whether to use the Mk2 API unconfirmed;
    // waits for the answer (false when the interface stops first).
    bool failedGetHardwareVersionRequest();
    void reportRequestResult(int result);

    std::unique_ptr<QZDMXWidgetConnection> m_connection;
    const QString m_name;
    const bool m_canListen;
    const int m_desired_api;
    std::atomic<int> m_api;
    std::atomic<bool> m_initialized_api;
    std::atomic<bool> m_useApi2anyway{false};
    std::atomic<bool> m_listening{false};
    std::atomic<int> m_startAddress{0};
    std::atomic<int> m_buffersize{0};
    InputHandler m_inputHandler;
    // Held while the input handler runs, so a stop that waits sees no later call.
    std::mutex m_inputLock;
    std::chrono::milliseconds m_listenPeriod{500};

    // Main Output Loop only.
    std::array<quint8, kSlotCount> m_slots{};

    // Frames go from the output thread to the device thread through three
    // buffers and no lock: the output thread fills its back frame and swaps it
    // with the middle one, marked fresh; the device thread swaps a fresh middle
    // frame for its front one. Neither ever waits for the other.
    struct Frame
    {
        std::array<quint8, kSlotCount> slots{};
        Messages messages{};
        int count = 0;
    };
    static constexpr int kFreshFrame = 4;
    std::array<Frame, 3> m_frames{};
    std::atomic<int> m_middleFrame{1};
    int m_backFrame = 0;  // output thread
    int m_frontFrame = 2; // device thread
    std::atomic<bool> m_zeroRequested{false};

    std::mutex m_requestLock;
    std::vector<Request> m_requests;

    // Device thread only.
    std::array<quint8, 512> m_readBuffer{};
    QZDMXWidgetFrameReader m_reader;
    quint8 m_in_sequence = 0;
    quint8 m_lastReplyLabel = 0;
    int m_lastReplyResult = 0;
    bool m_reportedOutage = false;
    // The device was open before (a reopen is a widget coming back), and
    // the frame last sent goes out again at once when it does.
    bool m_wasOpen = false;
    bool m_resendFront = false;
    // The window was told the widget went, and it could not be opened
    // since (pulled out): it is told when the widget is back.
    bool m_saidGone = false;
    bool m_openFailedSinceGone = false;
    // An open failed since the widget last stopped answering: a good open is it back.
    bool m_openFailedInOutage = false;
    std::chrono::steady_clock::time_point m_lastFailure;
    std::chrono::steady_clock::time_point m_lastInput;

    int m_wakeFd = -1;
    std::atomic<bool> m_stopping{false};
    std::atomic<bool> m_connected{false};
    // Written by the device thread, read anywhere.
    std::atomic<int> m_widgetState{int(WidgetState::Opening)};
    std::atomic<qint64> m_widgetStateSince{0};
    std::atomic<quint64> m_messagesSent{0};
    std::atomic<quint64> m_sendErrors{0};
    std::atomic<quint64> m_openFailures{0};
    std::atomic<bool> m_openGivenUp{false};
    std::thread m_deviceThread;
    std::atomic<std::thread::id> m_deviceThreadId{};
};

} // namespace tessaline
