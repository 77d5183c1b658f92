#pragma once

#include "foundation/CTXMLObject.h"

#include <QString>

#include <memory>

namespace tessaline {

class QZCueAction;
class QZCueActions;

// One timed event of a sequence: the cue actions that fire when the
// sequence's clock reaches its time (seconds from the start, or the timecode
// position in timecode mode).
// Owns its actions. Threads: the time and fired flags are guarded by its
// sequence's lock; the actions are read and edited on the main thread only.
class QZSequenceEvent
{
public:
    QZSequenceEvent();
    static std::shared_ptr<QZSequenceEvent> sequenceEvent() { return std::make_shared<QZSequenceEvent>(); }
    static std::shared_ptr<QZSequenceEvent> sequenceEventWithXMLObject(const CTXMLObject &element);
    CTXMLObject::Ptr xmlobject() const;

    double time() const { return m_time; }
    void setTime(double seconds) { m_time = seconds; }
    bool fired() const { return m_fired; }
    void setFired(bool fired) { m_fired = fired; }
    // Fired on the output thread, actions not yet run on the main thread.
    bool dispatchPending() const { return m_dispatchPending; }
    void setDispatchPending(bool pending) { m_dispatchPending = pending; }
    const std::shared_ptr<QZCueActions> &actions() const { return m_actions; }
    // Replaces the actions by those of a ";"-separated text.
    void setActionsWithString(const QString &text);
    // nullptr-like null text when there are none.
    QString actionsStringRepresentation() const;
    qint64 numberOfActions() const;
    std::shared_ptr<QZCueAction> actionAtIndex(qint64 index) const;
    // Positions 0 to the count (which appends); others change nothing.
    void insertActionAtIndex(std::shared_ptr<QZCueAction> action, qint64 index);
    void removeActionAtIndex(qint64 index);

    // The due test with clock t: marks the event fired when due; answers -1
    // once fired, else the time still to come.
    double fireIfDueAtTime(double t);

private:
    double m_time = 0;
    bool m_fired = false;
    bool m_dispatchPending = false;
    std::shared_ptr<QZCueActions> m_actions;
};

} // namespace tessaline
