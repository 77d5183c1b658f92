#pragma once

#include <QHash>
#include <QString>

#include <chrono>

class QDBusConnection;
class QDBusMessage;
class QObject;

// Keeps one D-Bus client from holding the main thread. Every call of a show's
// scripting objects, property reads and writes included, passes here first:
// while the event loop works through calls without coming back to wait for
// more, each client (bus name) has kTimePerPass of main-thread time for its
// calls, and once that is spent the rest of its calls in the pass are
// answered at once with kBusyError. The first call of a client in a pass
// always runs, so a call from another client behind a flood is run as soon
// as the pass reaches it, whatever the flood's calls cost; a client that
// sends without waiting for answers costs nearly nothing beyond its share.
// Main thread only.
namespace tessaline {

class QZOperatorQuestions;

class QZScriptingCallGate
{
public:
    static constexpr std::chrono::microseconds kTimePerPass{20000};
    static constexpr const char *kBusyError = "org.tessaline.Error.Busy";
    using Clock = std::chrono::steady_clock;

    // context: the object whose life bounds the gate's watch of the event loop.
    explicit QZScriptingCallGate(QObject *context);

    // While a question of the show is open, a call that would program the
    // show is not admitted (reads, Hold and Stop still are).
    void holdWhileAsking(const QZOperatorQuestions *questions) { m_questions = questions; }

    // Whether the call runs: its client has time left in this pass, and no
    // open question holds it. The call admitted before it in the pass is
    // charged the time until now (calls run one after another on the main
    // thread), so a slot's cost is known without wrapping it.
    bool admit(const QDBusMessage &call);
    // Answers a call that was not admitted with kBusyError, or with the
    // open question's refusal, unless its caller asked for no answer: a
    // flood of such calls then costs one check each.
    void sendRefusal(const QDBusMessage &call, const QDBusConnection &connection) const;
    static void sendBusyReply(const QDBusMessage &call, const QDBusConnection &connection);
    // Whether a call only reads, or only holds or stops the stage.
    static bool allowedWhileAsking(const QDBusMessage &call);

private:
    const QZOperatorQuestions *m_questions = nullptr;
    bool m_heldByQuestion = false; // why the last call was not admitted
    quint64 m_pass = 0;
    quint64 m_countedPass = 0;
    QHash<QString, Clock::duration> m_spent; // by client, in the counted pass
    QString m_running;                       // the client of the call admitted last in the pass
    Clock::time_point m_runningSince;
};

} // namespace tessaline
