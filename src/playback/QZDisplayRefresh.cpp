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

void QZDisplayRefresh::request(Refresh &refresh, bool wakeOutputLoop)
{
    if (isSuspended())
        return;
    refresh.needed.store(true);
    if (wakeOutputLoop && m_wakeOutputLoop)
        m_wakeOutputLoop();
}

void QZDisplayRefresh::cueDisplayNeedsUpdate()
{
    request(m_full, true);
}

void QZDisplayRefresh::cueDisplayNeedsSimpleUpdate()
{
    request(m_simple, true);
}

void QZDisplayRefresh::setSequencesTableNeedsUpdate()
{
    request(m_sequences, false);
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

bool QZDisplayRefresh::postIfDue(Refresh &refresh)
{
    if (!refresh.needed.load() ||
        !isDue(m_clock->now(), refresh.updated.load(), refresh.requested, refresh.interval))
        return false;
    // Posted and not yet run: the one wake already carries it.
    if (!refresh.posted.exchange(true)) {
        m_wake->signal();
        refresh.requested = m_clock->now();
    }
    return true;
}

bool QZDisplayRefresh::updateDisplayOnOutputLoop()
{
    // A full refresh redraws everything: the others wait for a later pass.
    if (postIfDue(m_full))
        return true;
    postIfDue(m_simple);
    postIfDue(m_sequences);
    // A redraw held back by its interval needs a later pass too, or the last
    // step of a fade would stay undrawn once the loop goes idle.
    return m_full.needed.load() || m_simple.needed.load();
}

void QZDisplayRefresh::redrawFromMainThread()
{
    if (isSuspended())
        return;
    // The request time belongs to the output thread: a redraw it posted and
    // not yet run shows as posted, and one that ran as the update time.
    // The read-backs that ask for this come at the redraw interval, timed on
    // the output thread; the last redraw ran a little after the last of them,
    // so a redraw up to one output period early still counts as due (the
    // read-backs' own pace keeps the rate).
    const bool onItsWay = m_full.needed.load() || m_full.posted.load() || m_simple.posted.load();
    const double interval = m_simple.interval - kMainThreadRedrawLead;
    if (onItsWay || !isDue(m_clock->now(), m_simple.updated.load(), kNever, interval)) {
        cueDisplayNeedsSimpleUpdate();
        return;
    }
    updateCueDisplaySimply();
}

bool QZDisplayRefresh::refreshPosted() const
{
    return m_full.posted.load() || m_simple.posted.load() || m_sequences.posted.load();
}

void QZDisplayRefresh::postedArrived()
{
    if (m_full.posted.exchange(false))
        updateCueDisplay();
    if (m_simple.posted.exchange(false))
        updateCueDisplaySimply();
    if (m_sequences.posted.exchange(false))
        updateSequencesTable();
}

void QZDisplayRefresh::run(Refresh &refresh, void (QZDisplayRefreshObserver::*tell)())
{
    refresh.needed.store(false);
    ++refresh.count;
    tellObservers(tell);
}

void QZDisplayRefresh::tellObservers(void (QZDisplayRefreshObserver::*tell)())
{
    // A copy: an observer may remove itself while being told.
    const auto observers = m_observers;
    for (QZDisplayRefreshObserver *observer : observers)
        (observer->*tell)();
}

void QZDisplayRefresh::updateCueDisplay()
{
    if (isSuspended())
        return;
    // The full refresh redraws too: a pending simple one is covered.
    m_simple.needed.store(false);
    run(m_full, &QZDisplayRefreshObserver::cueDisplayNeedsRefresh);
    if (m_afterFullRefresh)
        m_afterFullRefresh();
    m_full.updated.store(m_clock->now());
    m_simple.updated.store(m_clock->now());
}

void QZDisplayRefresh::updateCueDisplaySimply()
{
    if (isSuspended())
        return;
    run(m_simple, &QZDisplayRefreshObserver::cueDisplayNeedsRedraw);
    m_simple.updated.store(m_clock->now());
}

void QZDisplayRefresh::updateSequencesTable()
{
    if (isSuspended())
        return;
    run(m_sequences, &QZDisplayRefreshObserver::sequencesTableNeedsReload);
    m_sequences.updated.store(m_clock->now());
}

void QZDisplayRefresh::reloadChannelControls()
{
    tellObservers(&QZDisplayRefreshObserver::channelControlsNeedReload);
}

void QZDisplayRefresh::redisplayAllFaders()
{
    tellObservers(&QZDisplayRefreshObserver::fadersNeedDisplay);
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
