#pragma once

#include "remote/QZOSCInbox.h"
#include "remote/QZOSCInterfaceDelegate.h"

// The endpoint's delegate for the running program: each received message is
// posted as "QZOSC_Received" (the QZOSCMessage as payload) on the main thread,
// where the show documents dispatch it. The receiving thread never waits for
// that: messages pass through a QZOSCInbox, which keeps the socket drained
// while the main thread is busy, merges level messages for one address to the
// newest value and keeps every command in order. Reports go to the log by
// level. Before the receiving threads are stopped, cancelWaits() drops what
// is still queued; resumeWaits() before the next start.
// Threads: oscMessageReceived and oscInterfaceErrorLevel on any receiving
// thread; cancelWaits and resumeWaits on the main thread (the inbox guards
// its own state).
namespace tessaline {

inline constexpr char QZOSCReceivedNotification[] = "QZOSC_Received";

class QZOSCReceivedNotifier final : public QZOSCInterfaceDelegate
{
public:
    QZOSCReceivedNotifier();

    void oscMessageReceived(const QZOSCMessage &message) override;
    void oscInterfaceErrorLevel(const QString &text, int level) override;

    void cancelWaits() { m_inbox.cancel(); }
    void resumeWaits() { m_inbox.resume(); }
    QZOSCInbox::Counts counts() const { return m_inbox.counts(); }

private:
    QZOSCInbox m_inbox;
};

} // namespace tessaline
