#pragma once

#include <QCoreApplication>

#include <memory>
#include <mutex>
#include <utility>

// The one process-wide instance of a shared service: made once while none
// exists, fetched by anyone, and taken out for closing, so that a service is
// stopped outside the lock and a caller still holding it keeps it alive.
// Threads: every operation from any thread, under the instance's mutex.
namespace tessaline {

template <typename T>
class QZSharedInstance
{
public:
    QZSharedInstance() = default;
    ~QZSharedInstance()
    {
        // Statics going while the application object still stands: the
        // process ends from inside it (Qt calls exit() once the display is
        // lost). The service's threads may be waiting for the main thread,
        // which runs this, so it is left to the system, not stopped and joined.
        if (m_instance && QCoreApplication::instance())
            leftToTheSystem(std::move(m_instance));
    }
    QZSharedInstance(const QZSharedInstance &) = delete;
    QZSharedInstance &operator=(const QZSharedInstance &) = delete;

    // Makes it with make() when there is none; returns the shared one.
    template <typename Make>
    std::shared_ptr<T> initIfNone(Make make)
    {
        std::lock_guard lock(m_lock);
        if (!m_instance)
            m_instance = make();
        return m_instance;
    }
    std::shared_ptr<T> get() const
    {
        std::lock_guard lock(m_lock);
        return m_instance;
    }
    std::shared_ptr<T> take()
    {
        std::lock_guard lock(m_lock);
        return std::exchange(m_instance, nullptr);
    }

private:
    // Kept where nothing destroys it, and where leak checkers still see it.
    static void leftToTheSystem(std::shared_ptr<T> instance)
    {
        union Kept
        {
            Kept() {}
            ~Kept() {}
            std::shared_ptr<T> instance;
        };
        static Kept kept;
        std::construct_at(&kept.instance, std::move(instance));
    }

    mutable std::mutex m_lock;
    std::shared_ptr<T> m_instance;
};

} // namespace tessaline
