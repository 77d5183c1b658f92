/*
 * Subscribes to logind's sleep signal over a D-Bus connection of its own and passes each signal's
 * flag to the handler. The constructor opens the connection and the destructor closes it, which
 * ends the subscription.
 */
#include "app/QZSleepWatcher.h"

#include "foundation/CTLog.h"

#include <QDBusConnection>

namespace tessaline {

namespace {

constexpr char kLogindService[] = "org.freedesktop.login1";
constexpr char kLogindPath[] = "/org/freedesktop/login1";
constexpr char kLogindManager[] = "org.freedesktop.login1.Manager";
constexpr char kPrepareForSleep[] = "PrepareForSleep";

} // namespace

// The object's address in hexadecimal makes the connection name unique: an object at 0x7f10 gets
// "tessaline-sleep-7f10". Closing one watcher's connection therefore leaves another watcher's
// open.
QZSleepWatcher::QZSleepWatcher(std::function<void(bool)> handler, const QString &busAddress)
    : m_handler(std::move(handler))
    , m_connectionName(QStringLiteral("tessaline-sleep-%1").arg(quintptr(this), 0, 16))
{
    QDBusConnection bus = busAddress.isEmpty()
                              ? QDBusConnection::connectToBus(QDBusConnection::SystemBus, m_connectionName)
                              : QDBusConnection::connectToBus(busAddress, m_connectionName);
    m_watching = bus.isConnected() &&
                 bus.connect(QLatin1String(kLogindService), QLatin1String(kLogindPath), QLatin1String(kLogindManager),
                             QLatin1String(kPrepareForSleep), this, SLOT(prepareForSleep(bool)));
    if (!m_watching)
        CTLog::log(QStringLiteral("No D-Bus system bus: network DMX is not stopped before the computer sleeps."));
}

QZSleepWatcher::~QZSleepWatcher()
{
    QDBusConnection::disconnectFromBus(m_connectionName);
}

void QZSleepWatcher::prepareForSleep(bool sleeping)
{
    // An empty handler is allowed; the signal is then ignored.
    if (m_handler)
        m_handler(sleeping);
}

} // namespace tessaline
