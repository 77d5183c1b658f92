/*
 * Shares out main-thread time among D-Bus clients by counting event loop passes. The constructor
 * raises a pass number from the loop's signals; admit compares it with the pass it last counted,
 * starts the tallies afresh when they differ, and otherwise charges the elapsed time to the client
 * admitted before. A refused call is then answered by sendRefusal, which depends on the reason
 * admit stored, so it belongs right after the admit that failed.
 */
#include "app/scripting/QZScriptingCallGate.h"

#include "app/scripting/QZShowScripting.h"
#include "document/QZOperatorQuestions.h"

#include <QAbstractEventDispatcher>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QStringList>

namespace tessaline {

QZScriptingCallGate::QZScriptingCallGate(QObject *context)
{
    // A new pass begins each time the loop comes back for more events,
    // whether it then waits or finds some at once.
    if (QAbstractEventDispatcher *loop = QAbstractEventDispatcher::instance()) {
        // The pass number is only compared for inequality, so counting both signals in one turn of
        // the loop does no harm. The lambdas hold a bare pointer to the gate and are cut when
        // context is destroyed, so the loop must not run between the gate's end and context's.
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
        // With calls of 8 ms each, a client is found at 0, 8 and 16 ms and admitted, then at 24 ms
        // and refused: the share is checked before a call, never during it.
        m_spent[m_running] += now - m_runningSince;
    }
    // Set on every call, so a refusal for spent time leaves it false and sendRefusal picks the
    // busy answer.
    m_heldByQuestion = m_questions && m_questions->open() && !allowedWhileAsking(call);
    if (m_heldByQuestion) {
        // Clearing the client stops the time after a refusal from being charged to whoever ran
        // before it.
        m_running.clear();
        return false;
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

bool QZScriptingCallGate::allowedWhileAsking(const QDBusMessage &call)
{
    const QString member = call.member();
    // Tested before the wider prefix below, which would also match this interface and let Set
    // through.
    if (call.interface() == QLatin1String("org.freedesktop.DBus.Properties"))
        return member != QLatin1String("Set");
    if (call.interface().startsWith(QLatin1String("org.freedesktop.DBus.")))
        return true;
    // A command text is judged piece by piece where it runs: Hold and Stop pass.
    static const QStringList allowed{
        QStringLiteral("doCommandFromScript"), QStringLiteral("liveHold"),   QStringLiteral("liveStop"),
        QStringLiteral("liveStopAll"),         QStringLiteral("sendOSCFromScript"),
        QStringLiteral("ethernetOn"),          QStringLiteral("ethernetOff"), QStringLiteral("oscInOn"),
        QStringLiteral("oscInOff"),            QStringLiteral("oscOutOn"),    QStringLiteral("oscOutOff"),
        QStringLiteral("midiInOn"),            QStringLiteral("midiInOff"),   QStringLiteral("midiOutOn"),
        QStringLiteral("midiOutOff")};
    return member.startsWith(QLatin1String("get")) || member.startsWith(QLatin1String("export"))
           || allowed.contains(member);
}

void QZScriptingCallGate::sendRefusal(const QDBusMessage &call, const QDBusConnection &connection) const
{
    if (!m_heldByQuestion) {
        sendBusyReply(call, connection);
        return;
    }
    if (call.isReplyRequired())
        connection.send(call.createErrorReply(QLatin1String(QZShowScripting::kQuestionOpenError),
                                              QLatin1String(QZOperatorQuestions::kOpenMessage)));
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
