#pragma once

#include <memory>
#include <mutex>
#include <utility>

namespace tessaline {

// One immutable value published to several threads: readers take a
// reference to the current value, a writer replaces it whole. A copy of a
// shared pointer under a short lock: no allocation, so the output loop may
// read it. (libstdc++ 12's std::atomic<std::shared_ptr> releases its
// internal lock after a load without ordering, a race the thread checker
// rightly reports.)
// Threads: any thread; m_lock guards m_value and is held only for the copy.
template <typename T>
class SharedSnapshot
{
public:
    SharedSnapshot() = default;
    explicit SharedSnapshot(std::shared_ptr<const T> value) : m_value(std::move(value)) {}
    SharedSnapshot(const SharedSnapshot &) = delete;
    SharedSnapshot &operator=(const SharedSnapshot &) = delete;

    std::shared_ptr<const T> load() const
    {
        const std::lock_guard guard(m_lock);
        return m_value;
    }
    // The previous value is released after the lock, so its destructor
    // never runs under it.
    void store(std::shared_ptr<const T> value)
    {
        {
            const std::lock_guard guard(m_lock);
            m_value.swap(value);
        }
    }

private:
    mutable std::mutex m_lock;
    std::shared_ptr<const T> m_value;
};

} // namespace tessaline
