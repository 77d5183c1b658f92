/*
 * Turns a timed event into XML and back, edits its list of actions and decides when the event is
 * due. The methods here rely on the action pointer being set, from construction on. Insertion and
 * removal build a new list and then swap it in, while the due test touches only the time and the
 * two flags.
 */
#include "playback/QZSequenceEvent.h"

#include "cues/QZCueAction.h"
#include "cues/QZCueActions.h"
#include "platform/CTNumberText.h"

namespace tessaline {

QZSequenceEvent::QZSequenceEvent() : m_actions(QZCueActions::cueActions()) {}

std::shared_ptr<QZSequenceEvent> QZSequenceEvent::sequenceEventWithXMLObject(const CTXMLObject &element)
{
    auto event = sequenceEvent();
    if (const auto actions = element.oneChildWithIdent(QStringLiteral("actions")))
        event->setActionsWithString(actions->data());
    if (const auto time = element.oneChildWithIdent(QStringLiteral("time")))
        event->m_time = time->floatData();
    return event;
}

CTXMLObject::Ptr QZSequenceEvent::xmlobject() const
{
    auto element = CTXMLObject::objectWithIdent(QStringLiteral("event"));
    const QString actions = actionsStringRepresentation();
    // An event without actions gets no actions element; on reading, the missing element leaves the
    // empty list made by the constructor.
    if (!actions.isNull())
        element->addChildWithIdentData(QStringLiteral("actions"), actions);
    element->addChildWithIdentFloatData(QStringLiteral("time"), float(m_time));
    return element;
}

void QZSequenceEvent::setActionsWithString(const QString &text)
{
    // Empty text and text that yields no list both end as an empty list, because the other methods
    // dereference the pointer untested.
    m_actions = text.isEmpty() ? QZCueActions::cueActions() : QZCueActions::cueActionsWithString(text);
    if (!m_actions)
        m_actions = QZCueActions::cueActions();
}

QString QZSequenceEvent::actionsStringRepresentation() const
{
    return m_actions->numberOfActions() == 0 ? QString() : m_actions->stringValue();
}

qint64 QZSequenceEvent::numberOfActions() const
{
    return m_actions->numberOfActions();
}

std::shared_ptr<QZCueAction> QZSequenceEvent::actionAtIndex(qint64 index) const
{
    return m_actions->actionAtIndex(index);
}

void QZSequenceEvent::insertActionAtIndex(std::shared_ptr<QZCueAction> action, qint64 index)
{
    if (!action || index < 0 || index > numberOfActions())
        return;
    auto actions = QZCueActions::cueActions();
    // The loop runs one pass beyond the count so that an index equal to it appends: X at 1 in A, B
    // gives A, X, B, and at 2 gives A, B, X.
    for (qint64 i = 0; i <= numberOfActions(); ++i) {
        if (i == index)
            actions->addAction(action);
        if (i < numberOfActions())
            actions->addAction(m_actions->actionAtIndex(i));
    }
    m_actions = std::move(actions);
}

void QZSequenceEvent::removeActionAtIndex(qint64 index)
{
    if (index < 0 || index >= numberOfActions())
        return;
    auto actions = QZCueActions::cueActions();
    for (qint64 i = 0; i < numberOfActions(); ++i)
        if (i != index)
            actions->addAction(m_actions->actionAtIndex(i));
    m_actions = std::move(actions);
}

double QZSequenceEvent::fireIfDueAtTime(double t)
{
    // With time 2.5, clock 2 answers 2.5; clock 2.5 sets both flags and answers -1; later clocks
    // answer -1 without raising the dispatch flag again.
    if (!m_fired && t >= m_time) {
        m_fired = true;
        m_dispatchPending = true;
    }
    return m_fired ? -1 : m_time;
}

} // namespace tessaline
