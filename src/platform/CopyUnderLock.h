#pragma once

#include <mutex>
#include <utility>

namespace tessaline {

// A copy of a value taken while holding the mutex that guards it.
template <class T, class Mutex>
T copyUnderLock(Mutex &mutex, const T &value)
{
    std::lock_guard lock(mutex);
    return value;
}

// A value replaced while holding the mutex that guards it.
template <class T, class U, class Mutex>
void storeUnderLock(Mutex &mutex, T &field, U &&value)
{
    std::lock_guard lock(mutex);
    field = std::forward<U>(value);
}

} // namespace tessaline
