#pragma once

#include "playback/QZPlaybackClock.h"
#include "remote/QZCueActionExecutor.h"
#include "remote/QZOSCActions.h"
#include "remote/QZOSCCommandExecutor.h"
#include "remote/QZOSCDispatcher.h"
#include "remote/QZRemoteShow.h"
#include "remote/QZWarningAlert.h"

#include <memory>

// Remote control of one open show: its OSC action table (read from the show
// and written back on save), the dispatch of every received OSC message, the
// command executor, the remote-answerable questions and the cue actions that
// reach beyond playback. Made when the show opens, after its playback; it
// observes "QZOSC_Received", runs playback's outward cue actions and follows
// every GO for external show control until it goes, before the show's playback.
// Threads: main thread only.
namespace tessaline {

class QZRemoteControl
{
public:
    explicit QZRemoteControl(QZRemoteShow show,
                             std::shared_ptr<const QZPlaybackClock> clock = QZPlaybackClock::steadyClock());
    ~QZRemoteControl();
    QZRemoteControl(const QZRemoteControl &) = delete;
    QZRemoteControl &operator=(const QZRemoteControl &) = delete;

    QZRemoteShow &show() { return m_show; }
    QZOSCActions &oscActions() { return m_actions; }
    QZOSCCommandExecutor &executor() { return m_executor; }
    QZOSCDispatcher &dispatcher() { return m_dispatcher; }
    QZWarningAlert &warningAlert() { return m_alert; }
    QZCueActionExecutor &cueActions() { return m_cueActions; }

    // Fires the action at the index as if its address had arrived with the integer 1.
    void testOSCActionAtIndex(int index);
    // The table goes back into the show's file elements.
    void saveOSCActions();
    // A channel inserted at or deleted from the channel number: the commands
    // go on naming the channels they named (undoable with the show).
    void channelInsertedOrDeleted(qint64 number, bool inserted);

private:
    // Replaces the table and saves it, registering the table it had as the undo.
    void setOSCActionsWithUndo(std::vector<QZOSCAction> actions);

    QZRemoteShow m_show;
    QZOSCActions m_actions;
    QZWarningAlert m_alert;
    QZOSCCommandExecutor m_executor;
    QZOSCDispatcher m_dispatcher;
    QZCueActionExecutor m_cueActions;
};

} // namespace tessaline
