#include "playback/QZFadeProgressPace.h"

namespace tessaline {

bool QZFadeProgressPace::stepReported(double now, bool wasPending, bool moreSteps)
{
    // A wake already on its way reads this step too.
    if (wasPending && !m_held.load())
        return false;
    if (dueAt(now, moreSteps)) {
        sent(now);
        return true;
    }
    m_held.store(true);
    return false;
}

bool QZFadeProgressPace::flushHeld(double now, bool pending, bool moreSteps)
{
    if (!m_held.load())
        return false;
    // Read back meanwhile, by a wake for something else.
    if (!pending) {
        m_held.store(false);
        return false;
    }
    if (!dueAt(now, moreSteps))
        return false;
    sent(now);
    return true;
}

bool QZFadeProgressPace::dueAt(double now, bool moreSteps) const
{
    const double interval = m_interval.load();
    return interval <= 0 || !moreSteps || now - m_sentAt.load() >= interval;
}

void QZFadeProgressPace::sent(double now)
{
    m_held.store(false);
    m_sentAt.store(now);
}

} // namespace tessaline
