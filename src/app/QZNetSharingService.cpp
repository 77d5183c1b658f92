#include "app/QZNetSharingService.h"

#include "foundation/CTLog.h"
#include "platform/CTUserDefaults.h"

namespace tessaline {

QZNetSharingService::QZNetSharingService(QZHTTPRouter::Windows windows, QZNetSharingController::Options options)
    : m_router(std::move(windows), [this] { return netSharingAddress(); })
    , m_options(options)
{
}

QZNetSharingService::~QZNetSharingService()
{
    m_stopAlertWanted = false;
    stop();
}

bool QZNetSharingService::start()
{
    const qint64 port = CTUserDefaults::standardUserDefaults().integerForKey(QStringLiteral("net_sharing_port"));
    if (port < 0 || port > 65535) {
        CTLog::reportStatusLevel(QStringLiteral("HTTP sharing: %1 is not a port.").arg(port), StatusLevelError);
        return false;
    }
    auto server = std::make_unique<QZNetSharingController>(&m_router, int(port), m_options);
    if (!server->beginNetSharing()) {
        CTLog::reportStatusLevel(QStringLiteral("HTTP sharing could not listen on port %1.").arg(port), StatusLevelError);
        return false;
    }
    m_server = std::move(server);
    return true;
}

void QZNetSharingService::stop()
{
    if (!m_server)
        return;
    m_server->setStopAlertDisplayed(!m_stopAlertWanted);
    m_server.reset();
}

QString QZNetSharingService::netSharingAddress() const
{
    return m_server ? m_server->internetAddressPortString() : QString();
}

} // namespace tessaline
