/*
 * Turns a cue's action text into an ordered list of actions and back, and puts questions and name
 * changes to the actions in turn.
 */
#include "playback/QZCueActions.h"

#include <QStringList>

namespace tessaline {

std::shared_ptr<QZCueActions> QZCueActions::cueActions()
{
    return std::make_shared<QZCueActions>();
}

std::shared_ptr<QZCueActions> QZCueActions::cueActionsWithString(const QString &text)
{
    auto list = cueActions();
    // Empty pieces are dropped: "a;;b;" gives two actions and is written back as "a;b".
    for (const QString &piece : text.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        list->addAction(std::make_shared<QZCueAction>(piece));
    return list;
}

QString QZCueActions::stringValue() const
{
    QStringList texts;
    for (const auto &action : m_actions) {
        const QString text = action->stringValue();
        if (!text.isNull())
            texts.append(text);
    }
    return texts.isEmpty() ? QString() : texts.join(QLatin1Char(';'));
}

bool QZCueActions::hasLinkWhile() const
{
    // Actions read from text keep type 0, so only one typed through setActionType() can match.
    for (const auto &action : m_actions)
        if (action->actionType() == QZCueAction::kLinkWhileAction)
            return true;
    return false;
}

void QZCueActions::effectNameChangedTo(const QString &oldName, const QString &newName)
{
    for (const auto &action : m_actions)
        action->effectNameChangedTo(oldName, newName);
}

} // namespace tessaline
