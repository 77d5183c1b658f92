/*
 * Starts and stops the services behind the live switches and posts a notification so that the
 * windows can follow. No on/off state is kept here: isActive asks the service itself, so a failed
 * start simply reads as off. The toggle, stop and restart paths end in post, while stopQuietly and
 * stopAll leave it out.
 */
#include "app/QZLiveServices.h"

#include "foundation/CTLog.h"
#include "platform/CTNotificationCenter.h"
#include "platform/CTUserDefaults.h"

namespace tessaline {

namespace {

struct SwitchInfo
{
    const char *name;
    const char *notification;
};

// The rows are indexed by Switch and must stay in the order of that enum. A new switch needs its
// row here, or its name and notification would be null.
constexpr SwitchInfo kSwitches[QZLiveServices::SwitchCount] = {
    {"MIDI in", QZLiveServices::kMIDIInChanged},
    {"MSC out", QZLiveServices::kMIDIOutChanged},
    {"OSC in", QZLiveServices::kOSCChanged},
    {"OSC out", QZLiveServices::kOSCOutChanged},
    {"HTTP sharing", QZLiveServices::kNetSharingChanged},
    {"update script", QZLiveServices::kUpdateScriptActiveChanged},
};

void startOrSayWhy(QZLiveService &service, QZLiveServices::Switch which)
{
    if (!service.start())
        CTLog::reportStatusLevel(
            QStringLiteral("%1 could not be started.").arg(QLatin1String(QZLiveServices::serviceName(which))),
            StatusLevelError);
}

} // namespace

QZLiveServices::QZLiveServices(const void *notifier)
    : m_notifier(notifier)
{
}

void QZLiveServices::setService(Switch which, std::unique_ptr<QZLiveService> service)
{
    // A service installed earlier behind the same switch is destroyed here, and no notification
    // goes out.
    m_services[which] = std::move(service);
}

const char *QZLiveServices::notificationName(Switch which)
{
    return kSwitches[which].notification;
}

const char *QZLiveServices::serviceName(Switch which)
{
    return kSwitches[which].name;
}

bool QZLiveServices::isActive(Switch which) const
{
    return m_services[which] && m_services[which]->isActive();
}

void QZLiveServices::toggle(Switch which)
{
    // A running service is stopped before its availability is asked, so it can still be switched
    // off after its device has gone. A missing service or device is logged as a notice, a failed
    // start as an error.
    QZLiveService *s = m_services[which].get();
    if (!s)
        CTLog::reportStatusLevel(
            QStringLiteral("%1 is not available in this build.").arg(QLatin1String(serviceName(which))),
            StatusLevelNotice);
    else if (s->isActive())
        s->stop();
    else if (const QString why = s->unavailableReason(); !why.isEmpty())
        CTLog::reportStatusLevel(QStringLiteral("%1 is not available: %2").arg(QLatin1String(serviceName(which)), why),
                                 StatusLevelNotice);
    else
        startOrSayWhy(*s, which);
    post(which);
}

void QZLiveServices::restore(Switch which)
{
    // A service that already runs is left alone, and nothing is posted for it.
    if (!isActive(which))
        toggle(which);
}

void QZLiveServices::stop(Switch which)
{
    stopQuietly(which);
    post(which);
}

void QZLiveServices::stopQuietly(Switch which)
{
    if (isActive(which))
        m_services[which]->stop();
}

void QZLiveServices::restart(Switch which)
{
    // A service that is off stays off, so changed preferences do not switch it on.
    if (!isActive(which))
        return;
    m_services[which]->stop();
    startOrSayWhy(*m_services[which], which);
    // A restart that fails leaves the service off: its button follows.
    post(which);
}

void QZLiveServices::stopAll()
{
    for (int i = 0; i < SwitchCount; ++i)
        stopQuietly(Switch(i));
}

void QZLiveServices::post(Switch which) const
{
    // This holds back only the notification; the script has been switched by then.
    if (which == UpdateScript &&
        CTUserDefaults::standardUserDefaults().integerForKey(QStringLiteral("live_toolbutton_mode")) != 0)
        return;
    CTNotificationCenter::defaultCenter().postNotificationName(QLatin1String(notificationName(which)), m_notifier);
}

} // namespace tessaline
