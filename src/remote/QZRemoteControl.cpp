/*
 * Connects one show's remote control to the rest of the application and keeps its OSC action table
 * current. Received messages arrive as notifications and go to the dispatcher, while playback
 * reaches the cue action executor through two hooks; the destructor undoes these links. When a
 * channel is inserted or deleted, the commands are rewritten in a copy of the table, which then
 * replaces the old one, is saved and can be undone.
 */
#include "remote/QZRemoteControl.h"

#include "cues/ChannelListRenumbering.h"
#include "document/QZCueDocument.h"
#include "platform/CTNotificationCenter.h"
#include "platform/CTUndoManager.h"
#include "playback/QZDocumentPlayback.h"
#include "playback/QZLiveController.h"
#include "remote/QZOSCReceivedNotifier.h"

namespace tessaline {

// Members are built in the header's order, so the show, table, alert and executor exist before the
// dispatcher that is given them.
QZRemoteControl::QZRemoteControl(QZRemoteShow show, std::shared_ptr<const QZPlaybackClock> clock)
    : m_show(show)
    , m_executor(m_show)
    , m_dispatcher(m_show, m_actions, m_executor, m_alert, std::move(clock))
    , m_cueActions(m_show)
{
    m_actions.readFromDocument(m_show.document);
    CTNotificationCenter::defaultCenter().addObserver(
        this, QString::fromLatin1(QZOSCReceivedNotification), nullptr, [this](const CTNotification &n) {
            if (const auto *message = n.payloadAs<QZOSCMessage>())
                m_dispatcher.oscMessageReceived(*message);
        });
    CTNotificationCenter::defaultCenter().addObserver(
        this, QString::fromLatin1(QZCueDocument::kChannelInsertedOrDeletedNotification), &m_show.document,
        [this](const CTNotification &n) {
            channelInsertedOrDeleted(n.userInfo.value(QStringLiteral("number")).toLongLong(),
                                     n.userInfo.value(QStringLiteral("inserted")).toBool());
        });
    m_show.playback.setExternalCueActionHandler([this](const QZCueAction &a) { m_cueActions.executeCueAction(a); });
    m_show.playback.liveController().setGoObserver([this] { m_cueActions.externalShowControlGo(); });
}

QZRemoteControl::~QZRemoteControl()
{
    // The undo steps registered here hold this pointer; one left behind would call a destroyed
    // object.
    m_show.document.undoManager().removeAllActionsWithTarget(this);
    m_show.playback.setExternalCueActionHandler(nullptr);
    m_show.playback.liveController().setGoObserver(nullptr);
    CTNotificationCenter::defaultCenter().removeObserver(this);
}

void QZRemoteControl::testOSCActionAtIndex(int index)
{
    if (index < 0 || index >= m_actions.numberOfActions())
        return;
    // The test message goes to a copy, leaving the table's own entry as it was.
    QZOSCAction action = m_actions.actions()[size_t(index)];
    QZOSCMessage message;
    message.setAddressPattern(action.addressPattern());
    message.addArgument(QZOSCArgument::argumentWithInt(1));
    action.beginActionWithMessage(message);
    m_executor.executeOSCActionCommand(action);
}

void QZRemoteControl::saveOSCActions()
{
    m_actions.writeToDocument(m_show.document);
}

void QZRemoteControl::channelInsertedOrDeleted(qint64 number, bool inserted)
{
    std::vector<QZOSCAction> actions = m_actions.actions();
    bool changed = false;
    for (QZOSCAction &action : actions) {
        const QString command = commandTextRenumbered(action.command(), number, inserted);
        changed = changed || command != action.command();
        action.setCommand(command);
    }
    // With no text changed, no undo step is registered and nothing is saved.
    if (changed)
        setOSCActionsWithUndo(std::move(actions));
}

void QZRemoteControl::setOSCActionsWithUndo(std::vector<QZOSCAction> actions)
{
    // The old table is captured before setActions replaces it. Undoing calls this method again,
    // which registers the table being left, so redo works the same way.
    m_show.document.undoManager().registerUndoWithTarget(this,
                                                         [this, old = m_actions.actions()] { setOSCActionsWithUndo(old); });
    m_actions.setActions(std::move(actions));
    saveOSCActions();
}

} // namespace tessaline
