#pragma once

#include <atomic>
#include <functional>
#include <memory>

namespace tessaline {

// One preallocated wake-up of the main thread for reports from threads that
// must not wait or allocate (the Main Output Loop): signal() raises this
// wake's flag and, when the thread's shared wake is not already pending,
// writes once to its eventfd. A burst of reports, from one wake or several,
// so collapses into one return from the event loop's poll, which then calls
// the handler of every raised wake; each reads whatever the reporting thread
// left in atomics. All wakes of a thread share one eventfd, so a thread's
// poll watches one descriptor however many wakes exist.
// Made and destroyed on one thread (the main thread), which runs the
// handlers; signal() from any thread.
class MainThreadWake
{
public:
    explicit MainThreadWake(std::function<void()> handler);
    ~MainThreadWake();
    MainThreadWake(const MainThreadWake &) = delete;
    MainThreadWake &operator=(const MainThreadWake &) = delete;

    void signal();
    bool pending() const { return m_pending.load(); }

    // While one lives on a thread, that thread's signals raise their flags
    // at once but wake the main thread only when the outermost one ends: the
    // reports of one output pass (fade progress, a display refresh) reach it
    // as one wake instead of one each. Every wake signalled inside must
    // outlive the batch. No allocation.
    class Batch
    {
    public:
        Batch();
        ~Batch();
        Batch(const Batch &) = delete;
        Batch &operator=(const Batch &) = delete;
    };

private:
    class Shared;

    std::shared_ptr<Shared> m_shared;
    std::atomic<bool> m_pending{false};
    std::function<void()> m_handler;
};

} // namespace tessaline
