/*
 * Keeps one process-wide flag that starts off; setting it stores the new value before posting the
 * notification, and only for a real change.
 */
#include "playback/QZOutputReadiness.h"

#include "platform/CTNotificationCenter.h"

namespace tessaline {

namespace {

bool s_waiting = false;

} // namespace

bool QZOutputReadiness::waiting()
{
    return s_waiting;
}

void QZOutputReadiness::setWaiting(bool waiting)
{
    if (s_waiting == waiting)
        return;
    s_waiting = waiting;
    CTNotificationCenter::defaultCenter().postNotificationName(QLatin1String(kChangedNotification));
}

} // namespace tessaline
