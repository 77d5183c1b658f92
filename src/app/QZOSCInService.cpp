/*
 * Opens and closes the process-wide OSC endpoint from the stored address and port. The endpoint
 * itself is the on/off state, so isActive only asks whether it exists, and a failed start has to
 * close it again through stop(). The notifier and its waits are shared by successive endpoints.
 */
#include "app/QZOSCInService.h"

#include "foundation/CTLog.h"
#include "platform/CTUserDefaults.h"

#include <QSysInfo>

namespace tessaline {

QZOSCInService::QZOSCInService(QZOSCInterface::Transport transport)
    : m_transport(std::move(transport))
{
}

QZOSCInService::~QZOSCInService()
{
    stop();
}

bool QZOSCInService::isActive() const
{
    return QZOSCInterface::sharedOSCInterface() != nullptr;
}

bool QZOSCInService::start()
{
    const CTUserDefaults &d = CTUserDefaults::standardUserDefaults();
    const QString address = d.stringForKey(QStringLiteral("osc_ip_address"));
    if (address.isEmpty()) {
        CTLog::reportStatusLevel(QStringLiteral("OSC in needs an address to listen on."), StatusLevelError);
        return false;
    }
    const qint64 port = d.integerForKey(QStringLiteral("osc_port"));
    // Checked before the cast to quint16, which would turn 65536 into 0 and open another port than
    // the one stored.
    if (port < 0 || port > 65535) {
        CTLog::reportStatusLevel(QStringLiteral("OSC in: %1 is not a port.").arg(port), StatusLevelError);
        return false;
    }
    const QString serviceName = QStringLiteral("QZ_OSC@%1").arg(QSysInfo::machineHostName());
    // An earlier stop() leaves the waits cancelled, so they are resumed before a new endpoint gets
    // the notifier.
    m_notifier.resumeWaits();
    const auto endpoint = QZOSCInterface::initSharedInterfaceWithAddressPortServiceNameDelegate(
        address, quint16(port), serviceName, &m_notifier, m_transport);
    if (!endpoint->isListening()) {
        // The endpoint has said why; nothing is left half open.
        stop();
        return false;
    }
    endpoint->setPrint_diagnostics(d.boolForKey(QStringLiteral("osc_diagnostic_messages")));
    return true;
}

void QZOSCInService::stop()
{
    // A receiving thread waiting for this (main) thread is released before
    // the threads are joined.
    m_notifier.cancelWaits();
    QZOSCInterface::closeSharedOSCInterface();
}

} // namespace tessaline
