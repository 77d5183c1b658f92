#pragma once

#include "playback/QZCueAction.h"

#include <QList>
#include <QString>

#include <memory>

namespace tessaline {

// The ordered actions of a cue, read from and written as texts joined by ";".
// Owned by its cue. Main thread.
class QZCueActions
{
public:
    static std::shared_ptr<QZCueActions> cueActions();
    static std::shared_ptr<QZCueActions> cueActionsWithString(const QString &text);

    // The texts of the actions that give one, joined by ";"; null when none does.
    QString stringValue() const;
    const QList<std::shared_ptr<QZCueAction>> &actions() const { return m_actions; }
    void addAction(std::shared_ptr<QZCueAction> action) { m_actions.append(std::move(action)); }
    bool hasLinkWhile() const;
    void effectNameChangedTo(const QString &oldName, const QString &newName);

private:
    QList<std::shared_ptr<QZCueAction>> m_actions;
};

} // namespace tessaline
