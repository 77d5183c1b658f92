/*
 * Reads and writes a list of actions as one text, with ";" between them, leaving each piece to
 * QZCueAction. Renames and channel changes are passed to every action in the list, and each
 * decides whether it is affected.
 */
#include "cues/QZCueActions.h"

#include <QStringList>

namespace tessaline {

std::shared_ptr<QZCueActions> QZCueActions::cueActions()
{
    return std::make_shared<QZCueActions>();
}

std::shared_ptr<QZCueActions> QZCueActions::cueActionsWithString(const QString &text)
{
    auto list = cueActions();
    // Splitting an empty text would still yield one empty piece, which would be read as a script
    // action with no text.
    if (text.isEmpty())
        return list;
    for (const QString &piece : text.split(QLatin1Char(';')))
        list->addAction(QZCueAction::cueActionWithString(piece));
    return list;
}

QString QZCueActions::stringValue() const
{
    // An empty list gives empty text, which cueActionsWithString reads back as an empty list.
    if (m_actions.isEmpty())
        return QString();
    QStringList texts;
    for (const auto &action : m_actions)
        texts.append(action->stringValue());
    return texts.join(QLatin1Char(';'));
}

std::shared_ptr<QZCueAction> QZCueActions::actionAtIndex(qint64 index) const
{
    // An index out of range gives a null pointer, so callers must test the result. Otherwise the
    // action is shared with the list, and changes to it show up in stringValue.
    return index >= 0 && index < m_actions.size() ? m_actions[index] : nullptr;
}

bool QZCueActions::hasLinkWhile() const
{
    for (const auto &action : m_actions)
        if (action->actionType() == QZCueAction::kLinkWhileAction)
            return true;
    return false;
}

void QZCueActions::channelInsertedOrDeleted(qint64 number, bool inserted)
{
    for (const auto &action : m_actions)
        action->channelInsertedOrDeleted(number, inserted);
}

void QZCueActions::effectNameChangedTo(const QString &oldName, const QString &newName)
{
    for (const auto &action : m_actions)
        action->effectNameChangedTo(oldName, newName);
}

} // namespace tessaline
