/*
 * Passes a closure to the main thread and blocks the caller until it has run or cancel() ends the
 * wait. Caller and closure share a reference-counted state, whose generation number marks the
 * closures that a cancel has made stale.
 */
#include "platform/MainThreadHandOff.h"

#include "platform/MainThread.h"

namespace tessaline {

MainThreadHandOff::MainThreadHandOff()
    : m_state(std::make_shared<State>())
{
}

MainThreadHandOff::~MainThreadHandOff()
{
    cancel();
}

bool MainThreadHandOff::runAndWait(std::function<void()> fn)
{
    if (isMainThread()) {
        fn();
        return true;
    }
    // The closure holds its own reference, since it may still be queued after this object is gone.
    const std::shared_ptr<State> state = m_state;
    auto done = std::make_shared<bool>(false);
    std::uint64_t generation;
    {
        std::lock_guard lock(state->lock);
        if (state->cancelled)
            return false;
        generation = state->generation;
    }
    postToMainThread([state, done, generation, fn = std::move(fn)] {
        {
            std::lock_guard lock(state->lock);
            // The flag alone is not enough: work queued at generation 4 stays dropped after
            // cancel() and resume(), because the number is then 5.
            if (state->cancelled || state->generation != generation)
                return;
        }
        fn();
        {
            std::lock_guard lock(state->lock);
            *done = true;
        }
        state->changed.notify_all();
    });
    std::unique_lock lock(state->lock);
    state->changed.wait(lock, [&] { return *done || state->cancelled || state->generation != generation; });
    return *done;
}

void MainThreadHandOff::cancel()
{
    {
        std::lock_guard lock(m_state->lock);
        m_state->cancelled = true;
        ++m_state->generation;
    }
    m_state->changed.notify_all();
}

void MainThreadHandOff::resume()
{
    std::lock_guard lock(m_state->lock);
    m_state->cancelled = false;
}

} // namespace tessaline
