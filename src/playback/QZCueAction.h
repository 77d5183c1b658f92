#pragma once

#include <QString>

#include <memory>

namespace tessaline {

// One action of a cue: a type code and a parameter text. Until the action
// vocabulary is built, an action read from text keeps that text as it stands
// (type 0) so that nothing read is lost when it is written back.
// Main thread.
class QZCueAction
{
public:
    static constexpr int kNoAction = 0;
    static constexpr int kScriptAction = 1;
    static constexpr int kLinkWhileAction = 13;

    QZCueAction() = default;
    explicit QZCueAction(const QString &text) : m_text(text) {}

    int actionType() const { return m_actionType; }
    void setActionType(int type) { m_actionType = type; }
    const QString &parameter() const { return m_parameter; }
    void setParameter(const QString &parameter) { m_parameter = parameter; }
    // The action's text, null when it gives none.
    QString stringValue() const { return m_text; }
    void effectNameChangedTo(const QString &oldName, const QString &newName);

private:
    int m_actionType = kNoAction;
    QString m_parameter;
    QString m_text;
};

} // namespace tessaline
