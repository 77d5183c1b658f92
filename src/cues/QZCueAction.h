#pragma once

#include <QString>

#include <memory>

namespace tessaline {

// One thing that happens when a cue fires or a sequence event comes due: an
// integer type code and a parameter text, read from and written as
// "type:parameter" (for example "midi-pc:1/5"). Owned by a cue's action list
// or a sequence event. Main thread.
class QZCueAction
{
public:
    static constexpr int kNoAction = 0;
    static constexpr int kScriptAction = 1;
    static constexpr int kCueStartAction = 2;
    static constexpr int kSubsFadeUpAction = 5;
    static constexpr int kSubsFadeDownAction = 6;
    static constexpr int kClearSubsAction = 7;
    static constexpr int kStopAllAction = 8;
    static constexpr int kCounterSetAction = 11;
    static constexpr int kCounterIfSetAction = 12;
    static constexpr int kLinkWhileAction = 13;
    static constexpr int kCounterNextAction = 14;
    static constexpr int kGoFieldAction = 15;
    static constexpr int kMSCAction = 31;
    static constexpr int kOSCAction = 32;
    static constexpr int kEFXStartAction = 41;
    static constexpr int kEFXStopAction = 42;
    static constexpr int kEFXStepAction = 43;
    static constexpr int kEFXClearAction = 44;
    static constexpr int kEFXMasterAction = 45;
    static constexpr int kEFXRateAction = 46;
    static constexpr int kSEQStartAction = 51;
    static constexpr int kSEQStopAction = 52;
    static constexpr int kCommandAction = 60;
    static constexpr int kParkAction = 61;
    static constexpr int kUnparkAction = 62;

    QZCueAction() = default;
    explicit QZCueAction(const QString &text);
    static std::shared_ptr<QZCueAction> cueActionWithString(const QString &text);

    int actionType() const { return m_atype; }
    void setActionType(int type) { m_atype = type; }
    // Null when the action has none.
    const QString &parameter() const { return m_parameter; }
    void setParameter(const QString &parameter) { m_parameter = parameter; }
    QString stringValue() const;

    bool isCounterAction() const { return m_atype >= 11 && m_atype <= 19; }
    bool isMIDIAction() const { return m_atype >= 21 && m_atype <= 29; }
    bool isEffectAction() const { return m_atype >= 41 && m_atype <= 49; }
    bool isAppleScriptAction() const { return m_atype == kScriptAction; }
    bool isCueStartAction() const { return m_atype == kCueStartAction; }
    bool isSubsMasterAction() const { return m_atype == 5 || m_atype == 6; }
    bool isMSCAction() const { return m_atype == kMSCAction; }
    bool isOSCAction() const { return m_atype == kOSCAction; }
    bool isSequenceAction() const { return m_atype == 51 || m_atype == 52; }
    bool isEffectActionWithPercent() const { return m_atype == 45 || m_atype == 46; }
    bool hasNoParameter() const;
    bool canEditParameter() const { return !hasNoParameter(); }
    QString parameterForTable() const;

    // Popup positions from 1 (0: nothing chosen, or a type not offered).
    static constexpr int kCueActionMenuItems = 28;
    static constexpr int kSequenceActionMenuItems = 17;
    int menuIndexForActionType() const;
    int menuIndexForSequenceActionType() const;
    static int actionTypeWithMenuIndex(int index);
    static int actionTypeWithSequenceMenuIndex(int index);

    void effectNameChangedTo(const QString &oldName, const QString &newName);
    // A channel inserted at or deleted from the channel number: a park,
    // unpark or command action goes on naming the channels it named.
    void channelInsertedOrDeleted(qint64 number, bool inserted);
    // The parameter that would name them; the parameter itself for an
    // action of any other kind.
    QString parameterRenumbered(qint64 number, bool inserted) const;

private:
    int m_atype = kNoAction;
    QString m_parameter;
};

} // namespace tessaline
