#pragma once

#include "cues/QZCueAction.h"

#include <QList>
#include <QString>

#include <memory>

namespace tessaline {

// The ordered actions of a cue, written as their texts joined by ";".
// Owned by its cue. Main thread.
class QZCueActions
{
public:
    static std::shared_ptr<QZCueActions> cueActions();
    // Every piece between ";" is one action, empty pieces included; "" is no action.
    static std::shared_ptr<QZCueActions> cueActionsWithString(const QString &text);

    // Null for an empty list.
    QString stringValue() const;
    const QList<std::shared_ptr<QZCueAction>> &actions() const { return m_actions; }
    void addAction(std::shared_ptr<QZCueAction> action) { m_actions.append(std::move(action)); }
    qint64 numberOfActions() const { return m_actions.size(); }
    // nullptr when the index is not below the count.
    std::shared_ptr<QZCueAction> actionAtIndex(qint64 index) const;
    bool hasLinkWhile() const;
    void effectNameChangedTo(const QString &oldName, const QString &newName);
    void channelInsertedOrDeleted(qint64 number, bool inserted);

private:
    QList<std::shared_ptr<QZCueAction>> m_actions;
};

} // namespace tessaline
