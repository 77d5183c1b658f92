/*
 * Makes and closes the process-wide OSC sender; whether that sender exists is the switch's state.
 */
#include "app/QZOSCOutService.h"

#include "platform/CTUserDefaults.h"

namespace tessaline {

QZOSCOutService::QZOSCOutService(QZOSCSenderInterface::Transport transport)
    : m_transport(std::move(transport))
{
}

QZOSCOutService::~QZOSCOutService()
{
    stop();
}

bool QZOSCOutService::isActive() const
{
    return QZOSCSenderInterface::sharedOSCSenderInterface() != nullptr;
}

bool QZOSCOutService::start()
{
    // The text is read at each start, so a changed connection takes effect by stopping and
    // starting again. A null sender is reported as a failed start.
    const QString text =
        CTUserDefaults::standardUserDefaults().stringForKey(QStringLiteral("osc_out_connection_string"));
    return QZOSCSenderInterface::initSharedOSCSenderInterfaceWithString(text, m_transport) != nullptr;
}

void QZOSCOutService::stop()
{
    QZOSCSenderInterface::closeSharedOSCSenderInterface();
}

} // namespace tessaline
