#pragma once

#include <QObject>

#include <atomic>
#include <functional>
#include <memory>

class QSocketNotifier;

namespace tessaline {

// One preallocated wake-up of the main thread for reports from threads that
// must not wait or allocate (the Main Output Loop): signal() writes to an
// eventfd only when no wake is pending, so a burst of reports collapses into
// one call of the handler on the main thread, which then reads whatever the
// reporting thread left in atomics.
// Made and destroyed on the main thread; signal() from any thread.
class MainThreadWake
{
public:
    explicit MainThreadWake(std::function<void()> handler);
    ~MainThreadWake();
    MainThreadWake(const MainThreadWake &) = delete;
    MainThreadWake &operator=(const MainThreadWake &) = delete;

    void signal();
    bool pending() const { return m_pending.load(); }

private:
    void activated();

    int m_fd = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::atomic<bool> m_pending{false};
    std::function<void()> m_handler;
};

} // namespace tessaline
