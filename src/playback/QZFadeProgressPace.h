#pragma once

#include <atomic>
#include <limits>

namespace tessaline {

// When the main thread is woken to read a running fade's levels back. While
// anything follows each step (a window a person can see, a remote surface,
// subs fading with the cue, the update script) every step wakes it, as the
// display and the surfaces need. Otherwise a step waits until
// kUnfollowedInterval has passed since the last read-back, or until no
// further step will come (the fade ended, held or is moved by hand; only
// then is the live cue resent): a fade nobody watches then costs the main
// thread four wakes a second instead of one per output pass.
// Threads: the output thread reports steps and flushes held ones (a stopped
// fade may report from the main thread); the main thread says whether each
// step is followed. Every field is an atomic.
class QZFadeProgressPace
{
public:
    static constexpr double kUnfollowedInterval = 0.25;

    // Main thread; true until told otherwise.
    void setEveryStepFollowed(bool followed) { m_everyStep.store(followed); }

    // A step was reported at now. wasPending: a step was already waiting to
    // be read back; moreSteps: the fade will report another on its own.
    // Answers whether to wake the main thread now.
    bool stepReported(double now, bool wasPending, bool moreSteps);
    // End of an output pass or display look: answers whether the held step
    // goes now. pending: it is still unread.
    bool flushHeld(double now, bool pending, bool moreSteps);
    bool holding() const { return m_held.load(); }

private:
    bool dueAt(double now, bool moreSteps) const;
    void sent(double now);

    std::atomic<bool> m_everyStep{true};
    std::atomic<bool> m_held{false};
    std::atomic<double> m_sentAt{-std::numeric_limits<double>::infinity()};
};

} // namespace tessaline
