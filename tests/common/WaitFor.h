#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QThread>

#include <functional>

// How long a test waits for the event it judges: a limit a loaded CI machine
// meets (the wait ends as soon as the event comes, so a passing test is no
// slower for it). Checks that something does not happen name their own
// shorter window.
inline constexpr int kEventWaitMs = 30000;

// Handles events on the calling (main) thread until the condition holds or the
// timeout passes; returns the condition's last value. No fixed sleeps.
inline bool waitFor(const std::function<bool()> &condition, int timeoutMs = kEventWaitMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return condition();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (!condition())
            QThread::yieldCurrentThread();
    }
    return true;
}

// Handles every event already posted, including zero timers they start.
inline void drainEvents()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}
