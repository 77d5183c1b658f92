/*
 * Runs a timed list of events and hands their cue actions to the playback. A run is driven either
 * by output loop passes, which measure time from the start on the playback's clock, or by incoming
 * timecode readings. Both let events fire under m_lock; runDueActions then collects the pending
 * ones and executes their actions with the lock released. Passes reach it through m_wake, readings
 * call it directly. Once no event is left, the next pass or reading brings the run to
 * stopSequence, which takes the sequence off the manager and drops the playback.
 */
#include "playback/QZSequence.h"

#include "cues/QZCueAction.h"
#include "cues/QZCueActions.h"
#include "cues/QZCueTime.h"
#include "platform/CTNumberText.h"
#include "platform/CopyUnderLock.h"
#include "platform/MainThreadWake.h"
#include "playback/QZDisplayRefresh.h"
#include "playback/QZDocumentPlayback.h"
#include "playback/QZFadeBufferManager.h"
#include "playback/QZSequenceEvent.h"

#include <algorithm>

namespace tessaline {

QZSequence::QZSequence(const QString &name)
    : m_name(name), m_wake(std::make_unique<MainThreadWake>([this] { dispatchArrived(); }))
{
}

QZSequence::~QZSequence() = default;

std::shared_ptr<QZSequence> QZSequence::sequenceWithName(const QString &name)
{
    return std::make_shared<QZSequence>(name);
}

std::shared_ptr<QZSequence> QZSequence::sequenceWithXMLObject(const CTXMLObject &element)
{
    const auto name = element.oneChildWithIdent(QStringLiteral("name"));
    auto sequence = sequenceWithName(name ? name->data() : QString(""));
    if (const auto mtc = element.oneChildWithIdent(QStringLiteral("mtc")))
        sequence->m_usesTimecode = mtc->boolData();
    if (const auto events = element.oneChildWithIdent(QStringLiteral("events")))
        for (const auto &event : events->allChildrenWithIdent(QStringLiteral("event")))
            sequence->m_events.push_back(QZSequenceEvent::sequenceEventWithXMLObject(*event));
    return sequence;
}

CTXMLObject::Ptr QZSequence::xmlobject() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    auto element = CTXMLObject::objectWithIdent(QStringLiteral("sequence"));
    element->addChildWithIdentData(QStringLiteral("name"), m_name);
    if (m_usesTimecode)
        element->addChildWithIdentBoolData(QStringLiteral("mtc"), true);
    if (!m_events.empty()) {
        auto events = element->addChildWithIdent(QStringLiteral("events"));
        for (const auto &event : m_events)
            events->adoptChild(event->xmlobject());
    }
    return element;
}

QString QZSequence::name() const
{
    return copyUnderLock(m_lock, m_name);
}

void QZSequence::setName(const QString &name)
{
    storeUnderLock(m_lock, m_name, name);
}

bool QZSequence::usesTimecode() const
{
    return copyUnderLock(m_lock, m_usesTimecode);
}

void QZSequence::setUsesTimecode(bool on)
{
    storeUnderLock(m_lock, m_usesTimecode, on);
}

qint64 QZSequence::numberOfEvents() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return qint64(m_events.size());
}

std::shared_ptr<QZSequenceEvent> QZSequence::eventAtIndex(qint64 index) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return index >= 0 && index < qint64(m_events.size()) ? m_events[size_t(index)] : nullptr;
}

void QZSequence::addNewEvent()
{
    // Made before the lock is taken, because makeNextEvent locks m_lock itself and a std::mutex
    // cannot be locked twice by one thread.
    auto event = makeNextEvent();
    std::lock_guard<std::mutex> guard(m_lock);
    m_events.push_back(std::move(event));
}

std::shared_ptr<QZSequenceEvent> QZSequence::makeNextEvent() const
{
    auto event = QZSequenceEvent::sequenceEvent();
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_events.empty()) {
        const QZSequenceEvent &last = *m_events.back();
        // One second after the last event in the list: 12.5 gives 13.5. In an unsorted list that
        // need not be the latest one.
        event->setTime(last.time() + 1.0);
        // A single cue start goes on with the next cue.
        const auto &actions = last.actions();
        // A last event that only starts cue 7 gives a new one with "cuestart:8"; with several
        // actions, or another kind, the new event keeps its own default actions.
        if (actions->numberOfActions() == 1 && actions->actionAtIndex(0)->isCueStartAction())
            event->setActionsWithString(
                stringWithFormat("cuestart:%li", long(integerValue(actions->actionAtIndex(0)->parameter()) + 1)));
    }
    return event;
}

qint64 QZSequence::indexOfEvent(const QZSequenceEvent *event) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    for (size_t i = 0; i < m_events.size(); ++i)
        if (m_events[i].get() == event)
            return qint64(i);
    return -1;
}

void QZSequence::setTimeOfEvent(QZSequenceEvent &event, double seconds)
{
    // Passes compare event times under this lock, so the time changes under it too. The list is
    // not reordered here; sortEvents does that.
    std::lock_guard<std::mutex> guard(m_lock);
    event.setTime(seconds);
}

QZSequence::Events QZSequence::events() const
{
    return copyUnderLock(m_lock, m_events);
}

void QZSequence::setEvents(Events events)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // The old list ends up in the parameter, which outlives the guard, so events dropped here are
    // released after the lock.
    m_events.swap(events);
}

void QZSequence::insertEventAtIndex(std::shared_ptr<QZSequenceEvent> event, qint64 index)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // An index equal to the count appends; a null event or an index out of range changes nothing.
    if (event && index >= 0 && index <= qint64(m_events.size()))
        m_events.insert(m_events.begin() + index, std::move(event));
}

void QZSequence::removeEventAtIndex(qint64 index)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (index >= 0 && index < qint64(m_events.size()))
        m_events.erase(m_events.begin() + index);
}

void QZSequence::sortEvents()
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Stable, so events with the same time keep their order, which is also the order their actions
    // run in.
    std::stable_sort(m_events.begin(), m_events.end(),
                     [](const auto &a, const auto &b) { return a->time() < b->time(); });
}

double QZSequence::elapsed() const
{
    return copyUnderLock(m_lock, m_elapsed);
}

QString QZSequence::elapsedString() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_running.load() && m_moreLeft ? QZCueTime::cueFormattedTime(m_elapsed) : QString();
}

// ---- running ----

void QZSequence::startSequenceWithPlayback(QZDocumentPlayback &playback)
{
    // A second start during a run is ignored, so it cannot reset the time or fire events again.
    if (m_running.load())
        return;
    bool timecode;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Passes subtract this reading: started at 1000.0, a pass at 1002.5 has 2.5 seconds
        // elapsed.
        m_tref = playback.clock()->now();
        m_elapsed = 0;
        m_playback = &playback;
        for (const auto &event : m_events) {
            event->setFired(false);
            event->setDispatchPending(false);
        }
        // Set even for an empty list, so such a run gets one ordinary pass before the one that
        // ends it.
        m_moreLeft = true;
        m_started = true;
        m_timecodeStarted = false;
        timecode = m_usesTimecode;
    }
    // An end left over from an earlier run must not stop this one.
    m_endPending.store(false);
    m_running.store(true);
    if (!timecode)
        if (auto *manager = playback.manager())
            manager->addSequence(shared_from_this());
    // What runs is part of the stage the show keeps a record of.
    playback.stageChanged();
}

void QZSequence::stopSequence()
{
    QZDocumentPlayback *playback;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Copied first, because endSequence clears m_playback and the updates below still need it.
        playback = m_playback;
    }
    endSequence();
    if (playback) {
        playback->updateSequencesWindow();
        playback->stageChanged();
    }
}

void QZSequence::endSequence()
{
    QZDocumentPlayback *playback;
    {
        // The lock is let go before removeSequence: a pass needs it in updateSequenceOnOutputLoop,
        // so waiting for that pass while holding it would deadlock.
        std::lock_guard<std::mutex> guard(m_lock);
        playback = m_playback;
    }
    // Waits for a pass that may hold this sequence; never under m_lock.
    if (playback)
        if (auto *manager = playback->manager())
            manager->removeSequence(this);
    std::lock_guard<std::mutex> guard(m_lock);
    m_running.store(false);
    m_started = false;
    m_playback = nullptr;
}

void QZSequence::timecodeReceived(double seconds)
{
    bool due = false;
    bool end = false;
    QZDocumentPlayback *playback;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_usesTimecode || !m_playback)
            return;
        playback = m_playback;
        m_elapsed = seconds;
        // Started in the middle of the timecode: events already passed are
        // skipped; one exactly at the first position still fires.
        if (!m_timecodeStarted) {
            // With a first reading of 10.0, an event at 8.0 counts as fired without running its
            // actions, while one at 10.0 is left for the check below.
            for (const auto &event : m_events)
                if (event->time() < seconds)
                    event->setFired(true);
            m_timecodeStarted = true;
        }
        // The reading that finds nothing left only clears m_moreLeft; the following one takes the
        // other branch and ends the run.
        if (m_running.load() && m_moreLeft) {
            m_moreLeft = false;
            for (const auto &event : m_events)
                if (event->fireIfDueAtTime(seconds) >= 0)
                    m_moreLeft = true;
            due = true;
        } else if (m_started) {
            m_elapsed = -1;
            end = true;
        }
    }
    // Left until the lock is released, since runDueActions and stopSequence both take it.
    if (due) {
        runDueActions();
        // The show outlives its running sequences' actions.
        playback->displayRefresh().updateSequencesTable();
    }
    if (end)
        stopSequence();
}

bool QZSequence::updateSequenceOnOutputLoop()
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_running.load() && m_moreLeft && m_playback) {
        m_elapsed = m_playback->clock()->now() - m_tref;
        m_moreLeft = false;
        bool fired = false;
        for (const auto &event : m_events) {
            // Comparing before and after wakes the main thread only for passes in which an event
            // newly fired.
            const bool was = event->fired();
            if (event->fireIfDueAtTime(m_elapsed) >= 0)
                m_moreLeft = true;
            fired |= event->fired() && !was;
        }
        if (fired)
            m_wake->signal();
        m_playback->displayRefresh().setSequencesTableNeedsUpdate();
        return true;
    }
    // m_running stays true until endSequence runs on the main thread, but with m_started cleared
    // later passes answer false and ask for no second end.
    if (m_started) {
        // The pass after the last event: the end runs on the main thread,
        // once.
        m_started = false;
        m_endPending.store(true);
        m_wake->signal();
        return true;
    }
    return false;
}

void QZSequence::dispatchArrived()
{
    // Actions go before the end: stopSequence clears m_playback, and without it runDueActions
    // would drop those of the last events. The state sits in flags, so one call can serve both
    // requests.
    runDueActions();
    if (m_endPending.exchange(false))
        stopSequence();
}

void QZSequence::runDueActions()
{
    // Collected under the lock and executed after it, so an action that calls back into this
    // sequence can take m_lock. The shared pointers keep the actions alive even if their events
    // are removed meanwhile.
    std::vector<std::shared_ptr<QZCueAction>> due;
    QZDocumentPlayback *playback;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        playback = m_playback;
        for (const auto &event : m_events) {
            if (!event->dispatchPending())
                continue;
            // Cleared while collecting, so a later call does not run the same firing again; with
            // no playback, the actions are dropped.
            event->setDispatchPending(false);
            for (const auto &action : event->actions()->actions())
                due.push_back(action);
        }
    }
    if (playback)
        for (const auto &action : due)
            playback->executeCueAction(*action);
}

} // namespace tessaline
