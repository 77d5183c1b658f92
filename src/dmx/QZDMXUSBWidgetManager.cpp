/*
 * Turns the preferences into a running USB DMX widget and passes each output pass on to it. A
 * request sets a flag and releases a semaphore; the creation loop then makes, starts and installs
 * a widget, and finally asks for a new output pass so the current levels reach it. Stopping,
 * unplugging and installing all meet at m_widgetLock, and whoever takes the widget out under that
 * lock stops it after letting the lock go. Since a pass keeps the same lock from prepare to
 * finish, its plain pointer to the widget stays valid throughout.
 */
#include "dmx/QZDMXUSBWidgetManager.h"

#include "dmx/QZDMXD2XXConnection.h"
#include "dmx/QZDMXDynamicLibrary.h"
#include "dmx/QZDMXInputCenter.h"
#include "dmx/QZDMXReceivedMessage.h"
#include "dmx/QZDMXSerialConnection.h"
#include "dmx/QZDMXUSBD2XXInterface.h"
#include "dmx/QZDMXuDMXConnection.h"
#include "dmx/QZDMXuDMXInterface.h"
#include "foundation/CTLog.h"
#include "platform/CTUserDefaults.h"
#include "playback/QZFadeBufferManager.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace tessaline {

namespace {

constexpr std::chrono::milliseconds kListenPeriodFast{25};
constexpr std::chrono::milliseconds kListenPeriod{500};
constexpr std::chrono::milliseconds kD2XXListenPeriodFast{50};
constexpr std::chrono::milliseconds kD2XXListenPeriod{100};

// Maps a connection name to a device path without checking that the device exists. With the folder
// "/dev", "ttyUSB0" gives "/dev/ttyUSB0" and "/dev/ttyACM0" comes back unchanged. Other names give
// a null string, which makeInterface reports as a failure.
QString devicePathForConnection(const QString &connection, const QString &deviceFolder)
{
    if (connection.startsWith(QLatin1Char('/')))
        return connection;
    if (connection.startsWith(QLatin1String("tty")) || connection.startsWith(QLatin1String("serial/"))
        || connection.startsWith(QLatin1String("cu.")))
        return deviceFolder + QLatin1Char('/') + connection;
    return QString();
}

// The preference holds the DMX address of the widget's first slot as the
// field shows it (from 1); the widget counts its addresses from 0. Below 1
// (an unset or old value) the widget starts at address 1.
int widgetStartIndex(int address)
{
    // Address 1 gives 0 and 513 gives 512; 0 and -5 both give 0. There is no upper limit here.
    return std::max(address, 1) - 1;
}

} // namespace

QZDMXUSBWidgetManager::Settings QZDMXUSBWidgetManager::settingsFromUserDefaults()
{
    // The library paths, device folder and retry time are not read from the preferences and keep
    // the defaults of Settings.
    const CTUserDefaults &defaults = CTUserDefaults::standardUserDefaults();
    Settings settings;
    settings.connection = defaults.stringForKey(QString::fromLatin1(DMXConnectionKey));
    settings.api = int(defaults.integerForKey(QString::fromLatin1(DMXUSBApiKey)));
    settings.startAddress = int(defaults.integerForKey(QString::fromLatin1(DMXUSBStartAddressKey)));
    settings.monitorFast = defaults.boolForKey(QString::fromLatin1(MonitorFastKey));
    return settings;
}

// m_settings is const, so later address changes live in m_startAddress. That initialiser reads
// m_settings, which is declared first and so already filled, because the parameter has been moved
// from by then.
QZDMXUSBWidgetManager::QZDMXUSBWidgetManager(Settings settings)
    : m_settings(std::move(settings))
    , m_startAddress(m_settings.startAddress)
{
}

QZDMXUSBWidgetManager::~QZDMXUSBWidgetManager()
{
    // A std::thread destroyed while joinable ends the program, so the join must happen here at the
    // latest. After an earlier stop this finds neither thread nor widget.
    stop();
}

// ---------------------------------------------------------------- discovery and creation

QStringList QZDMXUSBWidgetManager::findConnections(const QString &deviceFolder)
{
    QStringList found;
    // Holds the real device behind each link, so a device is not listed twice. With a by-id link
    // to ttyUSB0, and both ttyUSB0 and ttyACM0 present, the result is the link and then ttyACM0.
    QSet<QString> named;
    const QDir byId(deviceFolder + QStringLiteral("/serial/by-id"));
    // QDir::System is needed because device nodes are not regular files. A missing by-id folder
    // simply gives an empty list.
    for (const QFileInfo &link : byId.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot, QDir::Name)) {
        found.append(link.absoluteFilePath());
        named.insert(link.canonicalFilePath());
    }
    const QDir dev(deviceFolder);
    const QStringList patterns = {QStringLiteral("ttyUSB*"), QStringLiteral("ttyACM*")};
    for (const QString &pattern : patterns)
        for (const QFileInfo &device : dev.entryInfoList({pattern}, QDir::System | QDir::Files, QDir::Name))
            if (!named.contains(device.canonicalFilePath()))
                found.append(device.absoluteFilePath());
    return found;
}

QString QZDMXUSBWidgetManager::findDefaultConnection(const QString &deviceFolder)
{
    const QStringList found = findConnections(deviceFolder);
    return found.isEmpty() ? QString() : found.first();
}

// Each branch either makes the widget, leaves a path for a serial one, or returns nullptr with the
// reason in failure, which must not be null. The two special names are compared first, as
// devicePathForConnection would reject them.
std::shared_ptr<QZDMXUSBInterface> QZDMXUSBWidgetManager::makeInterface(const Settings &settings, QString *failure)
{
    const QString d2xxPath = settings.d2xxLibraryPath.isEmpty() ? QString::fromLatin1(QZDMXD2XXConnection::kDefaultLibraryPath)
                                                                : settings.d2xxLibraryPath;
    const QString libusbPath = settings.libusbLibraryPath.isEmpty()
                                   ? QString::fromLatin1(QZDMXuDMXConnection::kDefaultLibraryPath)
                                   : settings.libusbLibraryPath;
    std::shared_ptr<QZDMXUSBInterface> widget;
    QString path;
    if (settings.connection == QLatin1String(UDMXConnectionName)) {
        if (!QZDMXDynamicLibrary::isAvailable(libusbPath)) {
            *failure = QStringLiteral("libusb-compat Not found.");
            return nullptr;
        }
        widget = std::make_shared<QZDMXuDMXInterface>(libusbPath);
    } else if (settings.connection == QLatin1String(D2XXConnectionName)) {
        if (QZDMXDynamicLibrary::isAvailable(d2xxPath)) {
            widget = std::make_shared<QZDMXUSBD2XXInterface>(settings.api, d2xxPath);
            // No descriptor to wait on: the driver's queue is asked this often.
            widget->setListenPeriod(settings.monitorFast ? kD2XXListenPeriodFast : kD2XXListenPeriod);
        } else {
            // FTDI widgets show up as serial devices too.
            path = findDefaultConnection(settings.deviceFolder);
            if (path.isEmpty()) {
                *failure = QStringLiteral("D2XX driver not found.");
                return nullptr;
            }
            // A serial device stands in for the driver here, so this is logged and not returned as
            // a failure.
            CTLog::log(QStringLiteral("D2XX driver not found."));
        }
    } else if (settings.connection.isEmpty()) {
        path = findDefaultConnection(settings.deviceFolder);
    } else {
        path = devicePathForConnection(settings.connection, settings.deviceFolder);
        if (path.isEmpty()) {
            *failure = QStringLiteral("No USB DMX widget for the connection \"%1\".").arg(settings.connection);
            return nullptr;
        }
    }
    // Taken before the serial widget is made, while a null widget still means that no other kind
    // was chosen. The listen period below depends on it: a D2XX widget already has its own, and a
    // uDMX widget keeps the one it was made with.
    const bool serial = !widget;
    if (serial) {
        if (path.isEmpty()) {
            *failure = QStringLiteral("No USB DMX widget found.");
            return nullptr;
        }
        widget = std::make_shared<QZDMXUSBInterface>(std::make_unique<QZDMXSerialConnection>(path), settings.api);
    }
    widget->setStartAddress(widgetStartIndex(settings.startAddress));
    if (serial)
        widget->setListenPeriod(settings.monitorFast ? kListenPeriodFast : kListenPeriod);
    return widget;
}

void QZDMXUSBWidgetManager::start()
{
    // A second start does nothing until stop has joined the thread.
    if (m_creationThread.joinable())
        return;
    m_stopping.store(false);
    // The loop can end with this flag still set. Left so, requestCreation would take a request to
    // be pending and never wake the new thread.
    m_creationRequested.store(false);
    m_creationThread = std::thread([this] { creationLoop(); });
    requestCreation();
}

void QZDMXUSBWidgetManager::setStartAddress(int address)
{
    // Kept as counted from 1, since makeInterface does the conversion for later widgets; the
    // running widget gets the converted index below.
    m_startAddress.store(address);
    if (const auto widget = sharedQZDMXInterface()) {
        widget->setStartAddress(widgetStartIndex(address));
        // The widget shows the new window of addresses now, not at the next level change.
        QZFadeBufferManager::sharedFadeBufferManagerOutputNeedsUpdate();
    }
}

void QZDMXUSBWidgetManager::stop(bool zeroOutput)
{
    m_stopping.store(true);
    // Released directly, because requestCreation would do nothing while a request is pending and
    // the thread could stay asleep in acquire.
    m_creationWanted.release();
    {
        // Taking the lock for a moment means the creation thread is either already waiting or has
        // yet to check m_stopping. Without it the notify could fall between its check and its
        // wait, and the join would last for the whole retry time.
        std::lock_guard lock(m_retryLock);
    }
    m_retryCondition.notify_all();
    // Joined before the widget is taken, so the creation thread cannot install another one
    // afterwards.
    if (m_creationThread.joinable())
        m_creationThread.join();
    std::shared_ptr<QZDMXUSBInterface> widget;
    {
        std::lock_guard lock(m_widgetLock);
        widget = std::move(m_widget);
    }
    if (widget) {
        // Must come before the widget's stop, which sends the queued zero levels before closing
        // the device.
        if (zeroOutput)
            widget->zeroBuffer();
        widget->stop();
    }
}

void QZDMXUSBWidgetManager::releaseWidgetForUnplug()
{
    // Set before m_widgetLock is taken. A widget being made is then either installed already and
    // removed below, or its installer sees the flag under the lock and drops it.
    m_released.store(true);
    std::shared_ptr<QZDMXUSBInterface> widget;
    {
        std::lock_guard lock(m_widgetLock);
        widget = std::move(m_widget);
    }
    // Stops listening (waiting) and closes the device outside the lock, so
    // no output pass waits for it.
    if (widget)
        widget->stop();
    QZDMXUSBInterface::postWidgetStateChanged();
}

void QZDMXUSBWidgetManager::widgetReplugged()
{
    // Cleared before the request, which the creation loop would otherwise discard.
    m_released.store(false);
    if (!m_stopping.load())
        requestCreation();
}

void QZDMXUSBWidgetManager::requestCreation()
{
    // Never blocks: a semaphore release is a counter and a futex wake.
    if (!m_creationRequested.exchange(true))
        m_creationWanted.release();
}

void QZDMXUSBWidgetManager::creationLoop()
{
    for (;;) {
        m_creationWanted.acquire();
        if (m_stopping.load())
            return;
        {
            std::lock_guard lock(m_widgetLock);
            // A semaphore count left over from before a restart can wake the loop once more than
            // needed; with a widget in place it ends here.
            if (m_widget || m_released.load()) {
                m_creationRequested.store(false);
                continue;
            }
        }
        QString failure;
        Settings settings = m_settings;
        settings.startAddress = m_startAddress.load();
        auto widget = makeInterface(settings, &failure);
        m_creationAttempts.fetch_add(1);
        if (!widget) {
            // Only a changed reason is reported, so a widget missing for an hour does not fill the
            // log with the same line.
            if (failure != m_reportedFailure) {
                CTLog::alertUserToStatusLevel(failure, StatusLevelError);
                {
                    std::lock_guard shown(m_failureLock);
                    m_failureShown = failure;
                }
                QZDMXUSBInterface::postWidgetStateChanged();
            }
            m_reportedFailure = failure;
            std::unique_lock lock(m_retryLock);
            // The request flag stays set during this wait, so passes cannot queue another attempt
            // for creationRetry, 3000 ms by default. The loop does not try again by itself: after
            // the wait the next request, normally from an output pass, wakes it. A stop cuts the
            // wait short.
            m_retryCondition.wait_for(lock, m_settings.creationRetry, [this] { return m_stopping.load(); });
            m_creationRequested.store(false);
            continue;
        }
        // Forgotten on success, so the same reason is reported again if the widget is lost later.
        m_reportedFailure.clear();
        {
            std::lock_guard shown(m_failureLock);
            m_failureShown.clear();
        }
        // The handler is copied, as the next widget needs it too, and set before start because the
        // device thread calls it.
        widget->setInputHandler(m_inputHandler);
        widget->start();
        bool installed = false;
        {
            // Installed and switched together, so a listening change in between is not lost.
            std::lock_guard listen(m_listenLock);
            if (m_listening && !m_released.load())
                widget->startListening();
            std::lock_guard lock(m_widgetLock);
            // Released for unplugging while it was being made: it is not used.
            if (!m_released.load()) {
                m_widget = std::move(widget);
                installed = true;
            }
        }
        // Not moved from in this case, so the pointer is still good. It is stopped with both locks
        // released, as stop joins the device thread.
        if (!installed)
            widget->stop();
        QZDMXUSBInterface::postWidgetStateChanged();
        m_creationRequested.store(false);
        // A pass sends the levels that are up now.
        QZFadeBufferManager::sharedFadeBufferManagerOutputNeedsUpdate();
    }
}

// ---------------------------------------------------------------- main thread

std::shared_ptr<QZDMXUSBInterface> QZDMXUSBWidgetManager::sharedQZDMXInterface() const
{
    // The caller's shared pointer keeps the widget object alive even if it is removed meanwhile.
    // The call may wait for an output pass to finish, since the pass holds this lock.
    std::lock_guard lock(m_widgetLock);
    return m_widget;
}

QString QZDMXUSBWidgetManager::widgetStateText() const
{
    if (const auto widget = sharedQZDMXInterface())
        return QStringLiteral("%1: %2").arg(widget->connection(), widget->widgetStateText());
    // Checked before the failure text, so an older reason is not shown during a guided unplug.
    if (m_released.load())
        return QStringLiteral("released for unplugging");
    std::lock_guard shown(m_failureLock);
    return m_failureShown.isEmpty() ? QStringLiteral("looking for a widget") : m_failureShown;
}

std::shared_ptr<QZDMXUSBInterface> QZDMXUSBWidgetManager::sharedQZDMXInterfaceForReceive() const
{
    auto widget = sharedQZDMXInterface();
    return widget && widget->canListen() ? widget : nullptr;
}

QZDMXUSBInterface::InputHandler QZDMXUSBWidgetManager::inputToMerge()
{
    // Captures nothing, so the handler does not depend on a manager's lifetime.
    return [](const QZDMXUSBInterface::Input &in) {
        auto message = std::make_shared<QZDMXReceivedMessage>(in.slots.data(), int(in.slots.size()));
        message->setSourceID(QString::fromLatin1(QZDMXUSBInterface::kInputSource));
        message->setPriority(QZDMXUSBInterface::kInputPriority);
        message->setSequence(in.sequence);
        QZDMXInputCenter::sharedMessgageReceived(message);
    };
}

void QZDMXUSBWidgetManager::setListening(bool on)
{
    // Held through the wait for a hand-off under way, so a new widget cannot start with the old
    // setting. The input handler must not call this with false: it would wait for itself.
    std::lock_guard listen(m_listenLock);
    m_listening = on;
    if (auto widget = sharedQZDMXInterface()) {
        if (on)
            widget->startListening();
        else
            widget->stopListeningWaitUntilDone(true);
    }
}

// ---------------------------------------------------------------- output

void QZDMXUSBWidgetManager::prepareBufferForWrite()
{
    // The lock outlives this function, so each prepare needs its finishBufferWrite on the same
    // thread.
    m_passHoldsLock = m_widgetLock.try_lock();
    m_passWidget = m_passHoldsLock ? m_widget.get() : nullptr;
    if (m_passWidget)
        m_passWidget->prepareBufferForWrite();
    else if (m_passHoldsLock && !m_stopping.load() && !m_released.load())
        requestCreation();
}

void QZDMXUSBWidgetManager::writeToBufferAddressUseProfiles(Levels levels, QZDMXAddressUse use, Levels profiles)
{
    if (m_passWidget)
        m_passWidget->writeToBufferAddressUseProfiles(levels, use, profiles);
}

void QZDMXUSBWidgetManager::addToBufferAddressUseProfiles(Levels levels, QZDMXAddressUse use, Levels profiles)
{
    if (m_passWidget)
        m_passWidget->addToBufferAddressUseProfiles(levels, use, profiles);
}

void QZDMXUSBWidgetManager::finishBufferWrite()
{
    if (m_passWidget)
        m_passWidget->finishBufferWrite();
    // Cleared while the lock is still held, because the widget may be removed as soon as it is
    // released.
    m_passWidget = nullptr;
    // A pass whose try_lock failed does not own the mutex, and unlocking it then would be
    // undefined behaviour.
    if (m_passHoldsLock)
        m_widgetLock.unlock();
    m_passHoldsLock = false;
}

} // namespace tessaline
