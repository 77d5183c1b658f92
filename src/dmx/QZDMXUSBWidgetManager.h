#pragma once

#include "dmx/QZDMXUSBInterface.h"
#include "playback/QZDMXOutputInterface.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <semaphore>
#include <thread>

// Finds, opens and owns the USB DMX widget the preferences choose, and is the
// one DMX output the Main Output Loop sees for it. The widget is made on this
// manager's own creation thread: a pass that finds no widget only asks for
// one and goes on, so the loop never waits for a device. Without a widget the
// creation is asked again at most every few seconds, and each new reason for
// having none is logged once.
//
// Threads:
// - Main thread: construction, start, stop, the widget accessors and the
//   listening switch.
// - Main Output Loop: the output operations. prepareBufferForWrite takes
//   m_widgetLock with try_lock and holds it until finishBufferWrite; a pass
//   that cannot take it (a widget being installed or removed) skips this output.
// - Creation thread: makes and starts widgets and installs them under
//   m_widgetLock, switching listening on first under m_listenLock, the lock
//   setListening holds too (order: m_listenLock, then m_widgetLock).
// - The creation thread keeps why it has no widget under m_failureLock for
//   widgetStateText; changes are posted as USBWidgetStateChangedNotification.
// - m_released (the guided unplug) is set and cleared on the main thread and
//   read by the creation thread, which checks it again under m_widgetLock
//   before installing, and by the output pass.
namespace tessaline {

inline constexpr char DMXConnectionKey[] = "dmx_connection";
inline constexpr char DMXUSBApiKey[] = "dmxusb_api";
inline constexpr char DMXUSBStartAddressKey[] = "dmxusb_start_address";
inline constexpr char MonitorFastKey[] = "monitor_fast";
inline constexpr char D2XXConnectionName[] = "D2XX Driver";
inline constexpr char UDMXConnectionName[] = "uDMX";

class QZDMXUSBWidgetManager : public QZDMXOutputInterface
{
public:
    static constexpr std::chrono::milliseconds kCreationRetry{3000};

    struct Settings
    {
        QString connection; // "D2XX Driver", "uDMX", a device path or a name in /dev; empty: the first found
        int api = QZDMXUSBInterface::kApiStandard;
        int startAddress = 1; // the DMX address of slot 1 (from 1), as the preference holds it
        bool monitorFast = false;
        QString d2xxLibraryPath;
        QString libusbLibraryPath;
        QString deviceFolder = QStringLiteral("/dev");
        std::chrono::milliseconds creationRetry = kCreationRetry;
    };
    // The settings from the preferences (main thread).
    static Settings settingsFromUserDefaults();

    explicit QZDMXUSBWidgetManager(Settings settings);
    ~QZDMXUSBWidgetManager() override;
    QZDMXUSBWidgetManager(const QZDMXUSBWidgetManager &) = delete;
    QZDMXUSBWidgetManager &operator=(const QZDMXUSBWidgetManager &) = delete;

    // Before start: where received DMX goes (called on the widget's device thread).
    void setInputHandler(QZDMXUSBInterface::InputHandler handler) { m_inputHandler = std::move(handler); }
    // The handler that hands each received frame to the shared input merge,
    // from the source "USB" at priority 100.
    static QZDMXUSBInterface::InputHandler inputToMerge();
    // Starts the creation thread and asks for a widget at once.
    void start();
    // Closes the widget and ends every thread of this manager; with
    // zeroOutput the widget sends an all-zero frame first.
    void stop(bool zeroOutput = true);
    // The start address ("dmxusb_start_address", from 1: the DMX address of
    // slot 1) for the running widget at once and for any widget made later;
    // the widget is not opened again.
    void setStartAddress(int address);

    // The guided unplug: the widget stops listening and closes its device,
    // and no widget is made again (not even for an output pass) until
    // widgetReplugged() asks for one at once.
    void releaseWidgetForUnplug();
    void widgetReplugged();
    bool isReleasedForUnplug() const { return m_released.load(); }

    // The widget in use, nullptr while there is none (main thread).
    std::shared_ptr<QZDMXUSBInterface> sharedQZDMXInterface() const;
    // The widget when it can receive DMX, else nullptr.
    std::shared_ptr<QZDMXUSBInterface> sharedQZDMXInterfaceForReceive() const;
    bool usbDMXEnabled() const { return sharedQZDMXInterface() != nullptr; }
    // What the operator reads of the widget (any thread): its name and
    // state ("ttyUSB0: connected"), or why there is none.
    QString widgetStateText() const;
    quint64 creationAttempts() const { return m_creationAttempts.load(); }
    // Received DMX is handed on while on; kept across widget changes.
    void setListening(bool on);

    // Output operations (Main Output Loop).
    void prepareBufferForWrite() override;
    void writeToBufferAddressUseProfiles(Levels levels, QZDMXAddressUse use, Levels profiles) override;
    void addToBufferAddressUseProfiles(Levels levels, QZDMXAddressUse use, Levels profiles) override;
    void finishBufferWrite() override;

    // Serial widgets under the folder: by-id links first (their names survive
    // replugging), then ttyUSB* and ttyACM* not already named by a link.
    static QStringList findConnections(const QString &deviceFolder = QStringLiteral("/dev"));
    static QString findDefaultConnection(const QString &deviceFolder = QStringLiteral("/dev"));

    // The widget the settings choose, not started; nullptr with the reason
    // when there is none. Never on the output thread: it may load libraries.
    static std::shared_ptr<QZDMXUSBInterface> makeInterface(const Settings &settings, QString *failure);

private:
    void requestCreation();
    void creationLoop();

    const Settings m_settings;
    // The start address set since (the creation thread reads it).
    std::atomic<int> m_startAddress{1};
    QZDMXUSBInterface::InputHandler m_inputHandler;
    std::mutex m_listenLock; // guards m_listening and its hand-over to a new widget
    bool m_listening = false;

    mutable std::mutex m_widgetLock;
    std::shared_ptr<QZDMXUSBInterface> m_widget;
    QZDMXUSBInterface *m_passWidget = nullptr; // output thread: held from prepare to finish
    bool m_passHoldsLock = false;

    std::counting_semaphore<> m_creationWanted{0};
    std::atomic<bool> m_creationRequested{false};
    std::atomic<bool> m_stopping{false};
    std::atomic<bool> m_released{false};
    std::atomic<quint64> m_creationAttempts{0};
    std::mutex m_retryLock;
    std::condition_variable m_retryCondition;
    QString m_reportedFailure; // creation thread
    mutable std::mutex m_failureLock;
    QString m_failureShown; // why there is no widget, for widgetStateText (under m_failureLock)
    std::thread m_creationThread;
};

} // namespace tessaline
