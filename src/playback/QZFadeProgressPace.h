#pragma once

#include "playback/QZDisplayRefresh.h"

#include <atomic>
#include <limits>

namespace tessaline {

// When the main thread is woken to read a running fade's levels back. While
// something follows each step (a remote surface, subs fading with the cue,
// the update script) every step wakes it, as they need. When only a window
// a person can see follows, a step waits until kWindowInterval has passed
// since the last read-back, and each read-back redraws the display with
// it: a fade moves on screen ten times a second, as a full refresh may.
// With nothing following, it waits kUnfollowedInterval. A step after which
// no further one will come (the fade ended, held or is moved by hand; only
// then is the live cue resent) always goes at once. A fade nobody watches
// so costs the main thread four wakes a second, a watched one ten, instead
// of one per output pass.
// Threads: the output thread reports steps and flushes held ones (a stopped
// fade may report from the main thread); the main thread says whether each
// step is followed. Every field is an atomic.
class QZFadeProgressPace
{
public:
    enum class Follower { EveryStep, Window, Nobody };
    static constexpr double kWindowInterval = QZDisplayRefresh::kFullRefreshInterval;
    static constexpr double kUnfollowedInterval = 0.25;

    // Main thread; every step until told otherwise.
    void setFollower(Follower follower) { m_interval.store(intervalFor(follower)); }

    // A step was reported at now. wasPending: a step was already waiting to
    // be read back; moreSteps: the fade will report another on its own.
    // Answers whether to wake the main thread now.
    bool stepReported(double now, bool wasPending, bool moreSteps);
    // End of an output pass or display look: answers whether the held step
    // goes now. pending: it is still unread.
    bool flushHeld(double now, bool pending, bool moreSteps);
    bool holding() const { return m_held.load(); }

private:
    static constexpr double intervalFor(Follower follower)
    {
        return follower == Follower::EveryStep ? 0 : follower == Follower::Window ? kWindowInterval
                                                                                 : kUnfollowedInterval;
    }
    bool dueAt(double now, bool moreSteps) const;
    void sent(double now);

    std::atomic<double> m_interval{0};
    std::atomic<bool> m_held{false};
    std::atomic<double> m_sentAt{-std::numeric_limits<double>::infinity()};
};

} // namespace tessaline
