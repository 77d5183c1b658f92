#pragma once

#include <QList>
#include <QString>

#include <memory>

// Runs a firing MIDI action's command: each piece goes to the command words,
// then, as a channel-at command, through the playback-only and loopback gates
// (a change that only echoes this console's own feedback is dropped, and a
// change received here is not sent back out), and otherwise to the UI
// commands, queued behind the current pass ("SYNC" sends the table's levels
// out at once). Also applies MSC SET: a
// submaster, the grand master or a channel level by control number.
// Threads: the main thread.
namespace tessaline {

class QZDocumentPlayback;
class QZMIDIAction;
class QZMIDIActions;
class QZMIDICommandLanguage;

class QZMIDIActionExecutor
{
public:
    static constexpr int kGrandMasterControl = 510;
    static constexpr int kFirstChannelControl = 513;

    QZMIDIActionExecutor(QZDocumentPlayback &playback, QZMIDIActions &actions,
                         std::shared_ptr<QZMIDICommandLanguage> language);

    void executeMIDIActionCommand(const std::shared_ptr<QZMIDIAction> &action);
    void executeMIDIActionCommandString(const std::shared_ptr<QZMIDIAction> &action, const QString &piece);
    // Control number, value and, optionally, a time (not used).
    void executeMSCSet(const QList<double> &arguments);

private:
    QZDocumentPlayback &m_playback;
    QZMIDIActions &m_actions;
    std::shared_ptr<QZMIDICommandLanguage> m_language;
};

} // namespace tessaline
