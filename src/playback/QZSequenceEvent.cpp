#include "playback/QZSequenceEvent.h"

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
    if (!actions.isNull())
        element->addChildWithIdentData(QStringLiteral("actions"), actions);
    element->addChildWithIdentFloatData(QStringLiteral("time"), float(m_time));
    return element;
}

void QZSequenceEvent::setActionsWithString(const QString &text)
{
    m_actions = text.isEmpty() ? QZCueActions::cueActions() : QZCueActions::cueActionsWithString(text);
    if (!m_actions)
        m_actions = QZCueActions::cueActions();
}

QString QZSequenceEvent::actionsStringRepresentation() const
{
    return m_actions->numberOfActions() == 0 ? QString() : m_actions->stringValue();
}

double QZSequenceEvent::fireIfDueAtTime(double t)
{
    if (!m_fired && t >= m_time) {
        m_fired = true;
        m_dispatchPending = true;
    }
    return m_fired ? -1 : m_time;
}

} // namespace tessaline
