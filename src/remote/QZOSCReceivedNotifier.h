#pragma once

#include "remote/QZOSCInterfaceDelegate.h"

// The endpoint's delegate for the running program: each received message is
// posted as "QZOSC_Received" (the QZOSCMessage as payload) to the main thread,
// where the show documents dispatch it; reports go to the log by level.
// Posting never waits, so a receiving thread never blocks on the main thread.
// Threads: stateless; any receiving thread.
namespace tessaline {

inline constexpr char QZOSCReceivedNotification[] = "QZOSC_Received";

class QZOSCReceivedNotifier final : public QZOSCInterfaceDelegate
{
public:
    void oscMessageReceived(const QZOSCMessage &message) override;
    void oscInterfaceErrorLevel(const QString &text, int level) override;
};

} // namespace tessaline
