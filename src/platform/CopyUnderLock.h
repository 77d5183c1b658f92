#pragma once

#include <mutex>

namespace tessaline {

// A copy of a value taken while holding the mutex that guards it.
template <class T, class Mutex>
T copyUnderLock(Mutex &mutex, const T &value)
{
    std::lock_guard lock(mutex);
    return value;
}

} // namespace tessaline
