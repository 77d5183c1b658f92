#include "app/scripting/QZScriptingCallGate.h"

#include <QAbstractEventDispatcher>
#include <QDBusConnection>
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
    const Clock::time_point now = Clock::now();
    if (m_countedPass != m_pass) {
        m_spent.clear();
        m_running.clear();
        m_countedPass = m_pass;
    } else if (!m_running.isNull()) {
        m_spent[m_running] += now - m_runningSince;
    }
    const QString client = call.service();
    const auto it = m_spent.constFind(client);
    if (it != m_spent.constEnd() && *it >= kTimePerPass) {
        m_running.clear(); // a busy answer costs next to nothing
        return false;
    }
    m_running = client;
    m_runningSince = now;
    return true;
}

void QZScriptingCallGate::sendBusyReply(const QDBusMessage &call, const QDBusConnection &connection)
{
    if (!call.isReplyRequired())
        return;
    // Written once: a flood is answered thousands of times a second.
    static const QString text =
        QStringLiteral("Busy: this client's calls have taken their share of the console's time (%1 ms) before "
                       "the console could answer others; the rest were not run. Wait for the answers, then call again.")
            .arg(std::chrono::duration_cast<std::chrono::milliseconds>(kTimePerPass).count());
    connection.send(call.createErrorReply(QLatin1String(kBusyError), text));
}

} // namespace tessaline
