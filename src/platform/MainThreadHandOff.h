#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

// Hands work from a receiving thread to the main thread and waits until the
// main thread has run it, so a sender faster than the main thread is slowed
// down to its pace instead of piling closures up in memory. The wait can be
// cancelled: the main thread cancels before it joins the receiving threads
// (which would otherwise wait for it while it waits for them); work handed
// over before the cancel that has not run yet is dropped, and runAndWait
// returns at once until resume().
// Threads: runAndWait from any thread (directly on the main thread); cancel
// and resume from the main thread. m_state->lock guards the generation, the
// cancel flag and every pending item's done flag.
namespace tessaline {

class MainThreadHandOff
{
public:
    MainThreadHandOff();
    ~MainThreadHandOff();
    MainThreadHandOff(const MainThreadHandOff &) = delete;
    MainThreadHandOff &operator=(const MainThreadHandOff &) = delete;

    // True once fn has run; false when cancelled (fn then never runs).
    bool runAndWait(std::function<void()> fn);
    void cancel();
    void resume();

private:
    struct State
    {
        std::mutex lock;
        std::condition_variable changed;
        std::uint64_t generation = 0;
        bool cancelled = false;
    };
    // Shared with closures still queued for the main thread.
    std::shared_ptr<State> m_state;
};

} // namespace tessaline
