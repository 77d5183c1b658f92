/*
 * Hands messages from the receiving threads to an inbox whose handler posts them as notifications,
 * and sorts the endpoint's reports by level.
 */
#include "remote/QZOSCReceivedNotifier.h"

#include "foundation/CTLog.h"
#include "platform/CTNotificationCenter.h"
#include "remote/QZOSCMessage.h"

namespace tessaline {

QZOSCReceivedNotifier::QZOSCReceivedNotifier()
    : m_inbox([](const QZOSCMessage &message) {
        // The handler captures nothing, so it does not depend on this object.
        CTNotification notification;
        notification.name = QString::fromLatin1(QZOSCReceivedNotification);
        notification.payload = message;
        CTNotificationCenter::defaultCenter().postNotification(notification);
    })
{
}

void QZOSCReceivedNotifier::oscMessageReceived(const QZOSCMessage &message)
{
    m_inbox.push(message);
}

// Errors and warnings reach the messages window; information and diagnostics
// only the log file.
void QZOSCReceivedNotifier::oscInterfaceErrorLevel(const QString &text, int level)
{
    // The scales differ: an error is 3 here but 1 for reportStatusLevel, while a warning is 2 in
    // both.
    if (level >= 3)
        CTLog::reportStatusLevel(text, 1);
    else if (level == 2)
        CTLog::reportStatusLevel(text, 2);
    else
        CTLog::log(text);
}

} // namespace tessaline
