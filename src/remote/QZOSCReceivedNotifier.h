#pragma once

#include "platform/MainThreadHandOff.h"
#include "remote/QZOSCInterfaceDelegate.h"

// The endpoint's delegate for the running program: each received message is
// posted as "QZOSC_Received" (the QZOSCMessage as payload) on the main thread,
// where the show documents dispatch it, and the receiving thread waits until
// that has run. A flood is thus read no faster than the show handles it: the
// backlog stays in the socket's bounded buffer (where the system drops what
// does not fit), never in memory here. Reports go to the log by level.
// Before the receiving threads are stopped and joined from the main thread,
// cancelWaits() releases any of them waiting here; resumeWaits() before the
// next start.
// Threads: oscMessageReceived and oscInterfaceErrorLevel on any receiving
// thread; cancelWaits and resumeWaits on the main thread (the hand-off guards
// its own state).
namespace tessaline {

inline constexpr char QZOSCReceivedNotification[] = "QZOSC_Received";

class QZOSCReceivedNotifier final : public QZOSCInterfaceDelegate
{
public:
    void oscMessageReceived(const QZOSCMessage &message) override;
    void oscInterfaceErrorLevel(const QString &text, int level) override;

    void cancelWaits() { m_handOff.cancel(); }
    void resumeWaits() { m_handOff.resume(); }

private:
    MainThreadHandOff m_handOff;
};

} // namespace tessaline
