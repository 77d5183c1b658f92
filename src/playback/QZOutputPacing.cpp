#include "playback/QZOutputPacing.h"

#include <algorithm>

namespace tessaline {

QZOutputPacing::Clock::time_point QZOutputPacing::fullPassDue(Clock::time_point now, Clock::duration period)
{
    if (!m_lastStart)
        m_due = now;
    else if (!m_onGrid || now > m_due)
        // A change (or a grid that fell behind): at once, but never sooner
        // than a period after the last packets.
        m_due = std::max(now, *m_lastStart + period);
    return m_due;
}

std::optional<QZOutputPacing::Clock::duration> QZOutputPacing::passRan(Clock::time_point start, Clock::time_point end,
                                                                       bool levels, Clock::duration period)
{
    m_lastStart = start;
    m_onGrid = levels;
    m_due += period;
    if (end <= m_due)
        return std::nullopt;
    const Clock::duration over = end - m_due;
    m_due = end;
    return over;
}

QZOutputPacing::Clock::time_point QZOutputPacing::lookDue(Clock::time_point now)
{
    m_due = std::max(m_due, now);
    return m_due;
}

} // namespace tessaline
