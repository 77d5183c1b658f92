#pragma once

#include "foundation/CTXMLObject.h"
#include "playback/QZPlaybackClock.h"
#include "remote/QZMIDIAction.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

// A show's MIDI action table: received channel messages ("QZMIDI_Data_Received")
// find the first matching row, which stores the received value and has its
// command executed; the other way, levels of subs, masters, the manual fade
// and live channels go back to the controller as feedback, with a short hold
// so a change received over MIDI is not echoed. The table lives with the show:
// it is read from and written to the show's "midi_actions" element.
// Threads: the main thread (MIDI notifications are delivered there).
namespace tessaline {

class QZDocumentPlayback;
class QZMIDIMessage;

class QZMIDIActions
{
public:
    using Execute = std::function<void(const std::shared_ptr<QZMIDIAction> &)>;
    // The channel controls' level in percent of a parameter (the window's).
    using ChannelControlsLevel = std::function<float(qint64 subindex)>;

    static constexpr const char *kElementName = "midi_actions";
    // What the command column offers, in order.
    static const QStringList &commandChoices();

    // Reads the show's "midi_actions" element when it has one.
    QZMIDIActions(QZDocumentPlayback &playback,
                  std::shared_ptr<const QZPlaybackClock> clock = QZPlaybackClock::steadyClock());
    // One row per "midi_action" child of an element named "midi_actions".
    QZMIDIActions(QZDocumentPlayback &playback, const CTXMLObject &element,
                  std::shared_ptr<const QZPlaybackClock> clock = QZPlaybackClock::steadyClock());
    ~QZMIDIActions();
    QZMIDIActions(const QZMIDIActions &) = delete;
    QZMIDIActions &operator=(const QZMIDIActions &) = delete;

    // Who executes a matching row's command (the show's executor).
    void setExecute(Execute execute) { m_execute = std::move(execute); }
    void setChannelControlsLevel(ChannelControlsLevel level) { m_channelControlsLevel = std::move(level); }

    const std::vector<std::shared_ptr<QZMIDIAction>> &actions() const { return m_actions; }
    void setActions(std::vector<std::shared_ptr<QZMIDIAction>> actions);
    int numberOfActions() const { return int(m_actions.size()); }
    CTXMLObject::Ptr xmlobject() const;
    // The rows of a "midi_actions" element (none for another element), on this table's clock.
    std::vector<std::shared_ptr<QZMIDIAction>> actionsWithXMLObject(const CTXMLObject &element) const;
    // Writes the table into the show, so that a save keeps it.
    void storeInDocument() const;
    // A channel inserted at or deleted from the channel number: the commands
    // go on naming the channels they named (undoable with the show).
    void channelInsertedOrDeleted(qint64 number, bool inserted);

    std::shared_ptr<QZMIDIAction> addNewMIDIAction();
    void deleteMIDIActionAtIndex(int index);
    void moveActionAtIndexToIndex(int from, int to);
    void testMIDIActionAtIndex(int index);
    // Edits of the table's two columns (row text and command).
    void setupActionAtIndexWithString(int index, const QString &text);
    void setCommandOfActionAtIndex(int index, const QString &command);

    std::shared_ptr<QZMIDIAction> actionForMessageIsDefaultChannel(const QZMIDIMessage &message,
                                                                   bool isDefaultChannel) const;
    std::shared_ptr<QZMIDIAction> actionForString(const QString &command) const;
    // The receiving path.
    void midiMessageReceived(const QZMIDIMessage &message);

    bool disableLiveChannelChange();
    void doDisableLiveChannelChange();

    // Feedback (nothing without a MIDI sender).
    void subChangedLevel(const QString &subName, float percent);
    void masterChanged(float fraction);
    void manualChanged(float fraction);
    void liveChannelsChanged();
    void syncActions();

private:
    // Sets the rows' commands and stores the table, registering the old
    // commands as the undo.
    void setCommandsWithUndo(const std::vector<std::pair<std::shared_ptr<QZMIDIAction>, QString>> &commands);
    // The channel and subindex of a command "c@%v" or "c.s@%v"; false for other commands.
    bool channelOfCommand(const QString &command, qint64 &channel, qint64 &subindex) const;
    void sendChannelLevel(QZMIDIAction &action, qint64 channel, qint64 subindex, int defaultChannel);
    void sendToCommand(const QString &command, const std::function<void(QZMIDIAction &, int)> &send);
    bool validIndex(int index) const { return index >= 0 && index < numberOfActions(); }

    QZDocumentPlayback &m_playback;
    std::shared_ptr<const QZPlaybackClock> m_clock;
    std::vector<std::shared_ptr<QZMIDIAction>> m_actions;
    bool m_disableLiveChannelChange = false;
    double m_disableTimestamp = 0;
    Execute m_execute;
    ChannelControlsLevel m_channelControlsLevel;
};

} // namespace tessaline
