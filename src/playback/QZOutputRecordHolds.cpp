/*
 * Counts the live tokens against one shared deadline, which each new hold moves on.
 */
#include "playback/QZOutputRecordHolds.h"

namespace tessaline {

QZOutputRecordHolds::QZOutputRecordHolds(std::function<void()> wake) : m_wake(std::move(wake)) {}

std::shared_ptr<const void> QZOutputRecordHolds::hold()
{
    // The deadline is stored before the count rises, so a reader that sees this hold counted
    // cannot pair it with an older deadline.
    m_deadline.store((Clock::now() + std::chrono::milliseconds(kLongestMs)).time_since_epoch().count());
    m_count.fetch_add(1);
    // The token points at nothing of its own: its end is the release.
    return std::shared_ptr<const void>(this, [self = shared_from_this()](const void *) { self->release(); });
}

bool QZOutputRecordHolds::holding() const
{
    return m_count.load() > 0 && Clock::now() < deadline();
}

QZOutputRecordHolds::Clock::time_point QZOutputRecordHolds::deadline() const
{
    return Clock::time_point(Clock::duration(m_deadline.load()));
}

void QZOutputRecordHolds::clearWake()
{
    std::lock_guard guard(m_lock);
    m_wake = nullptr;
}

void QZOutputRecordHolds::release()
{
    // fetch_sub answers the count before: of two tokens, the first to end gets 2 and returns, the
    // last gets 1.
    if (m_count.fetch_sub(1) != 1)
        return;
    std::lock_guard guard(m_lock);
    if (m_wake)
        m_wake();
}

} // namespace tessaline
