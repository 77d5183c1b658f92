#include "app/scripting/QZScriptingCallGate.h"

#include <QAbstractEventDispatcher>
#include <QDBusMessage>
#include <QObject>

namespace tessaline {

QZScriptingCallGate::QZScriptingCallGate(QObject *context)
{
    // A new pass begins each time the loop comes back for more events,
    // whether it then waits or finds some at once.
    if (QAbstractEventDispatcher *loop = QAbstractEventDispatcher::instance()) {
        QObject::connect(loop, &QAbstractEventDispatcher::aboutToBlock, context, [this] { ++m_pass; });
        QObject::connect(loop, &QAbstractEventDispatcher::awake, context, [this] { ++m_pass; });
    }
}

bool QZScriptingCallGate::admit(const QDBusMessage &call)
{
    if (m_countedPass != m_pass) {
        m_calls.clear();
        m_countedPass = m_pass;
    }
    return ++m_calls[call.service()] <= kCallsPerPass;
}

QDBusMessage QZScriptingCallGate::busyReply(const QDBusMessage &call)
{
    return call.createErrorReply(
        QLatin1String(kBusyError),
        QStringLiteral("Busy: this client sent more than %1 calls before the earlier ones were answered; "
                       "the rest were not run. Wait for the answers, then call again.")
            .arg(kCallsPerPass));
}

} // namespace tessaline
