#pragma once

#include "foundation/CTXMLObject.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace tessaline {

class CTUndoManager;
class QZCueAction;
class QZDocumentPlayback;
class QZSequence;
class QZSequenceEvent;

// The sequences of one show: the show file's "sequences" element, sequence
// files ("qzsequence"), the pasteboard, the SEQ command strings, and the
// undoable edits of sequences, their events and actions (each registers its
// inverse with the show's undo manager and asks the window to refresh).
// Owns its sequences. Threads: main thread only; running sequences reach the
// output loop through the fade-buffer manager's own snapshot list, and an
// event list or time changes under its sequence's lock.
class QZSequenceList
{
public:
    using Sequences = std::vector<std::shared_ptr<QZSequence>>;
    static constexpr const char *kElement = "sequences";
    static constexpr const char *kFileRoot = "qzsequence";
    static constexpr const char *kPasteboardType = "application/x-tessaline-qzsequence";
    // Event times outside 0 to a day (the timecode's range) are refused on import.
    static constexpr double kLongestEventTime = 86400;

    explicit QZSequenceList(QZDocumentPlayback &playback);
    ~QZSequenceList();
    QZSequenceList(const QZSequenceList &) = delete;
    QZSequenceList &operator=(const QZSequenceList &) = delete;

    const Sequences &sequences() const { return m_sequences; }
    qint64 numberOfSequences() const { return qint64(m_sequences.size()); }
    std::shared_ptr<QZSequence> sequenceAtIndex(qint64 index) const;
    // The first sequence of exactly that name.
    std::shared_ptr<QZSequence> sequenceForName(const QString &name) const;
    qint64 indexOfSequence(const QZSequence *sequence) const;
    // Appends "Sequence n" (no undo).
    void addNewSequence();

    // The show's undo manager; the undoable edits below register with it.
    CTUndoManager &undoManager() const;
    // What an open Sequences window does to refresh (none: no window).
    void setInterfaceHandler(std::function<void()> handler) { m_interfaceHandler = std::move(handler); }
    void updateSequencesInterface();

    // Undoable edits. Positions run from 0 to the count (which appends);
    // others, and deletes outside the list, are refused.
    void addSequence();
    bool insertSequenceAtIndex(std::shared_ptr<QZSequence> sequence, qint64 index);
    // Also refused for a running sequence.
    bool deleteSequenceAtIndex(qint64 index);
    void setNameOfSequence(const std::shared_ptr<QZSequence> &sequence, const QString &name);
    // Refused while the sequence runs: its clock would change under it.
    bool setUsesTimecodeOfSequence(const std::shared_ptr<QZSequence> &sequence, bool on);
    void addEvent(const std::shared_ptr<QZSequence> &sequence);
    bool insertEventAtIndex(const std::shared_ptr<QZSequence> &sequence, std::shared_ptr<QZSequenceEvent> event,
                            qint64 index);
    bool deleteEventAtIndex(const std::shared_ptr<QZSequence> &sequence, qint64 index);
    // sorted: the events are sorted by time afterwards.
    void setTimeOfEvent(const std::shared_ptr<QZSequence> &sequence, const std::shared_ptr<QZSequenceEvent> &event,
                        double seconds, bool sorted);
    void sortEvents(const std::shared_ptr<QZSequence> &sequence);
    // The event's new action is "cuestart:1".
    void addAction(const std::shared_ptr<QZSequenceEvent> &event);
    bool insertActionAtIndex(const std::shared_ptr<QZSequenceEvent> &event, std::shared_ptr<QZCueAction> action,
                             qint64 index);
    bool deleteActionAtIndex(const std::shared_ptr<QZSequenceEvent> &event, qint64 index);
    // Ignored for the table's "( n/a )".
    void setActionParameter(const std::shared_ptr<QZCueAction> &action, const QString &parameter);
    void setActionType(const std::shared_ptr<QZCueAction> &action, int type);

    // Show file: nullptr when there is no sequence.
    CTXMLObject::Ptr xmlobject() const;
    void readFromXMLObject(const CTXMLObject *element);
    // Appends the sequence of a sequence file (undoable); false when the file
    // is none. Events timed outside 0 to kLongestEventTime are left out and
    // named in refused.
    bool addSequenceFromPath(const QString &path, QStringList *refused = nullptr);
    bool exportSequenceAtIndexToPath(qint64 index, const QString &path) const;
    // Every cue-start action of the sequence goes to its cue number plus the
    // offset (undoable).
    void offsetSequenceAtIndexCueStartActionsCueNumbers(qint64 index, double offset);
    // A channel inserted at or deleted from the channel number: the park,
    // unpark and command actions of every event go on naming the channels
    // they named (undoable).
    void channelInsertedOrDeleted(qint64 number, bool inserted);

    // The general pasteboard: a copy of a sequence; a paste inserts it at the
    // index (at the end when negative) named "<name>-copy" (undoable).
    void copySequenceAtIndex(qint64 index) const;
    bool pasteSequenceAtIndex(qint64 index);

    void stopAllSequences();
    void endAllSequences();
    // A MIDI timecode position (seconds) for the running timecode sequences.
    void timecodeReceived(double seconds);
    void documentWillClose() { endAllSequences(); }

    // A name that no sequence has changes nothing and is logged; the script
    // answers why it changed nothing (empty when it acted).
    void executeSEQStart(const QString &name);
    void executeSEQStop(const QString &name);
    QString executeSEQScript(const QString &script);

private:
    using ParameterChanges = std::vector<std::pair<std::shared_ptr<QZCueAction>, QString>>;
    void setActionParameters(const ParameterChanges &changes);
    // sequenceForName, with a log line when no sequence has the name.
    std::shared_ptr<QZSequence> namedSequence(const QString &name);
    void setEventsOfSequence(const std::shared_ptr<QZSequence> &sequence, std::vector<std::shared_ptr<QZSequenceEvent>> events);

    QZDocumentPlayback &m_playback;
    Sequences m_sequences;
    std::function<void()> m_interfaceHandler;
    // Why the SEQ command being run changed nothing.
    QString m_refusal;
};

} // namespace tessaline
