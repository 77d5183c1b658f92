#include "playback/QZDisplayRefresh.h"

#include "platform/MainThreadWake.h"
#include "playback/QZDisplayRefreshObserver.h"

#include <algorithm>
#include <cmath>

namespace tessaline {

QZDisplayRefresh::QZDisplayRefresh(std::shared_ptr<const QZPlaybackClock> clock, std::function<void()> wakeOutputLoop,
                                   std::function<bool()> suspended)
    : m_clock(std::move(clock)),
      m_wakeOutputLoop(std::move(wakeOutputLoop)),
      m_suspended(std::move(suspended)),
      m_wake(std::make_unique<MainThreadWake>([this] { postedArrived(); }))
{
}

QZDisplayRefresh::~QZDisplayRefresh() = default;

void QZDisplayRefresh::cueDisplayNeedsUpdate()
{
    if (isSuspended())
        return;
    m_cueDisplayNeedsUpdate.store(true);
    if (m_wakeOutputLoop)
        m_wakeOutputLoop();
}

void QZDisplayRefresh::cueDisplayNeedsSimpleUpdate()
{
    if (isSuspended())
        return;
    m_cueDisplayNeedsSimpleUpdate.store(true);
    if (m_wakeOutputLoop)
        m_wakeOutputLoop();
}

void QZDisplayRefresh::setSequencesTableNeedsUpdate()
{
    if (!isSuspended())
        m_sequencesTableNeedsUpdate.store(true);
}

bool QZDisplayRefresh::isDue(double now, double updated, double requested, double interval) const
{
    // A time that is not a number counts as absent.
    double last = kNever;
    if (!std::isnan(updated))
        last = updated;
    if (!std::isnan(requested))
        last = std::max(last, requested);
    return now - last > interval;
}

bool QZDisplayRefresh::post(std::atomic<bool> &posted)
{
    if (posted.exchange(true))
        return false;
    m_wake->signal();
    return true;
}

bool QZDisplayRefresh::updateDisplayOnOutputLoop()
{
    if (m_cueDisplayNeedsUpdate.load() &&
        isDue(m_clock->now(), m_lastDisplayUpdateTime.load(), m_lastDisplayUpdateRequestTime, kFullRefreshInterval)) {
        if (post(m_fullPosted))
            m_lastDisplayUpdateRequestTime = m_clock->now();
        // A full refresh redraws everything: the others wait for a later pass.
        return true;
    }
    if (m_cueDisplayNeedsSimpleUpdate.load() &&
        isDue(m_clock->now(), m_lastSimpleDisplayUpdateTime.load(), m_lastSimpleDisplayUpdateRequestTime,
              kSimpleRefreshInterval)) {
        if (post(m_simplePosted))
            m_lastSimpleDisplayUpdateRequestTime = m_clock->now();
    }
    if (m_sequencesTableNeedsUpdate.load() &&
        isDue(m_clock->now(), m_lastSequencesTableUpdateTime.load(), m_lastSequencesTableUpdateRequestTime,
              kSequencesTableInterval)) {
        if (post(m_sequencesPosted))
            m_lastSequencesTableUpdateRequestTime = m_clock->now();
    }
    return m_cueDisplayNeedsUpdate.load();
}

bool QZDisplayRefresh::refreshPosted() const
{
    return m_fullPosted.load() || m_simplePosted.load() || m_sequencesPosted.load();
}

void QZDisplayRefresh::postedArrived()
{
    if (m_fullPosted.exchange(false))
        updateCueDisplay();
    if (m_simplePosted.exchange(false))
        updateCueDisplaySimply();
    if (m_sequencesPosted.exchange(false))
        updateSequencesTable();
}

void QZDisplayRefresh::updateCueDisplay()
{
    if (isSuspended())
        return;
    m_cueDisplayNeedsUpdate.store(false);
    m_cueDisplayNeedsSimpleUpdate.store(false);
    ++m_fullRefreshes;
    // A copy: an observer may remove itself while being told.
    const auto observers = m_observers;
    for (QZDisplayRefreshObserver *observer : observers)
        observer->cueDisplayNeedsRefresh();
    if (m_afterFullRefresh)
        m_afterFullRefresh();
    m_lastDisplayUpdateTime.store(m_clock->now());
    m_lastSimpleDisplayUpdateTime.store(m_clock->now());
}

void QZDisplayRefresh::updateCueDisplaySimply()
{
    if (isSuspended())
        return;
    m_cueDisplayNeedsSimpleUpdate.store(false);
    ++m_simpleRefreshes;
    const auto observers = m_observers;
    for (QZDisplayRefreshObserver *observer : observers)
        observer->cueDisplayNeedsRedraw();
    m_lastSimpleDisplayUpdateTime.store(m_clock->now());
}

void QZDisplayRefresh::updateSequencesTable()
{
    if (isSuspended())
        return;
    m_sequencesTableNeedsUpdate.store(false);
    ++m_sequencesRefreshes;
    const auto observers = m_observers;
    for (QZDisplayRefreshObserver *observer : observers)
        observer->sequencesTableNeedsReload();
    m_lastSequencesTableUpdateTime.store(m_clock->now());
}

void QZDisplayRefresh::addObserver(QZDisplayRefreshObserver *observer)
{
    if (observer && std::find(m_observers.begin(), m_observers.end(), observer) == m_observers.end())
        m_observers.push_back(observer);
}

void QZDisplayRefresh::removeObserver(QZDisplayRefreshObserver *observer)
{
    m_observers.erase(std::remove(m_observers.begin(), m_observers.end(), observer), m_observers.end());
}

} // namespace tessaline
