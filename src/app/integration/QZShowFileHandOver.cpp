/*
 * Passes show files from a newly started console to the one already running, over the D-Bus
 * session bus. The running side registers its object at construction and removes it at
 * destruction; the starting side calls openFiles on it and waits for the answer. Both sides must
 * agree on the object path and the interface name. Received paths are filtered and then opened
 * from the event loop, after the call has returned.
 */
#include "app/integration/QZShowFileHandOver.h"

#include "app/scripting/QZShowScripting.h"
#include "foundation/CTLog.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QFileInfo>
#include <QTimer>

namespace tessaline {

namespace {
constexpr int kCallTimeoutMs = 10000;
}

QZShowFileHandOver::QZShowFileHandOver(Opener opener)
    : m_opener(std::move(opener))
{
    std::optional<QDBusConnection> bus = QZShowScripting::consoleBus();
    if (!bus)
        return;
    // The exported slots appear under the interface named in Q_CLASSINFO, which must stay equal to
    // kInterfaceName or the other start's call finds no method.
    m_published = bus->registerObject(QLatin1String(kObjectPath), this, QDBusConnection::ExportAllSlots);
    if (!m_published)
        CTLog::log(QStringLiteral("Could not publish %1 on D-Bus: shows named by other starts open there")
                       .arg(QLatin1String(kObjectPath)));
}

QZShowFileHandOver::~QZShowFileHandOver()
{
    // Without a registration of its own, this object must not unregister the path, which may
    // belong to another object.
    if (!m_published)
        return;
    if (std::optional<QDBusConnection> bus = QZShowScripting::consoleBus())
        bus->unregisterObject(QLatin1String(kObjectPath));
}

void QZShowFileHandOver::openFiles(const QStringList &paths)
{
    for (const QString &path : paths.mid(0, kMaxFiles)) {
        // A relative path is skipped because it would be resolved against this process's working
        // directory, not the sender's. Entries past the first 256 are dropped by the loop's limit.
        if (path.isEmpty() || path.size() > 4096 || !QFileInfo(path).isAbsolute())
            continue;
        CTLog::log(QStringLiteral("Opening %1, handed over by another start").arg(path));
        // The path is captured by value because the list is gone when the timer fires. Having this
        // object as context cancels the pending openings if it is destroyed first.
        QTimer::singleShot(0, this, [this, path] { m_opener(path); });
    }
}

bool QZShowFileHandOver::handOverToRunningConsole(const QStringList &files)
{
    if (files.isEmpty())
        return false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QStringList absolute;
    // Made absolute here, while the working directory is still the one the user typed the names
    // in.
    for (const QString &file : files)
        absolute << QFileInfo(file).absoluteFilePath();
    QDBusMessage call = QDBusMessage::createMethodCall(QLatin1String(QZShowScripting::kServiceName),
                                                       QLatin1String(kObjectPath), QLatin1String(kInterfaceName),
                                                       QStringLiteral("openFiles"));
    call << absolute;
    const QDBusMessage answer = bus.call(call, QDBus::Block, kCallTimeoutMs);
    // An error or a timeout is not a ReplyMessage and gives false. True means that openFiles has
    // answered, not that the shows are open yet.
    return answer.type() == QDBusMessage::ReplyMessage;
}

} // namespace tessaline
