#pragma once

#include <QHash>
#include <QString>

class QDBusMessage;
class QObject;

// Keeps one D-Bus client from holding the main thread. Every call of a show's
// scripting objects passes here first: while the event loop works through
// calls without coming back to wait for more, each client (bus name) has
// kCallsPerPass of them run and the rest answered at once with kBusyError. A
// client that sends without waiting for answers then costs nearly nothing
// beyond its share, a backlog drains in one quick pass, and a call from
// another client behind it is run as soon as the pass reaches it.
// Main thread only.
namespace tessaline {

class QZScriptingCallGate
{
public:
    static constexpr int kCallsPerPass = 16;
    static constexpr const char *kBusyError = "org.tessaline.Error.Busy";

    // context: the object whose life bounds the gate's watch of the event loop.
    explicit QZScriptingCallGate(QObject *context);

    // Counts the call; false when its client is over its share of this pass.
    bool admit(const QDBusMessage &call);
    // The answer to a call that was not admitted.
    static QDBusMessage busyReply(const QDBusMessage &call);

private:
    quint64 m_pass = 0;
    quint64 m_countedPass = 0;
    QHash<QString, int> m_calls; // by client, in the counted pass
};

} // namespace tessaline
