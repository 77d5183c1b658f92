/*
 * Runs the Sequences window without its widgets: it holds what is selected and turns the user's
 * commands into undoable edits of the show's sequence list. Selections nest, from sequence to
 * event to action, and a change at one level clears those below it. Edits go through namedStep, so
 * each becomes one named undo step. Whatever changes, refresh first drops selections that no
 * longer hold and then calls the window's handler, which reads the state back through the getters.
 */
#include "app/playback/QZSequencesWindowController.h"

#include "app/tables/CueActionColumns.h"
#include "cues/QZCueAction.h"
#include "cues/QZCueTime.h"
#include "document/QZCueDocument.h"
#include "platform/CTNumberText.h"
#include "platform/CTUndoManager.h"
#include "playback/QZDocumentPlayback.h"
#include "playback/QZSequence.h"
#include "playback/QZSequenceEvent.h"
#include "playback/QZSequenceList.h"
#include "remote/QZMIDITimecode.h"

namespace tessaline {

QZSequencesWindowController::QZSequencesWindowController(QZDocumentPlayback &playback) : m_playback(playback)
{
    // The handler captures this controller, so the destructor has to clear it.
    sequenceList().setInterfaceHandler([this] { refresh(); });
    if (sequenceList().numberOfSequences() > 0)
        m_sequence = sequenceList().sequenceAtIndex(0);
}

QZSequencesWindowController::~QZSequencesWindowController()
{
    sequenceList().setInterfaceHandler(nullptr);
}

QZSequenceList &QZSequencesWindowController::sequenceList() const
{
    return m_playback.sequenceList();
}

// Works from the outside in: the event is looked up in the selected sequence and the actions are
// counted in the selected event. The window's handler comes last, so that it sees selections that
// are already valid.
void QZSequencesWindowController::refresh()
{
    // A selection that left the show (an undo, a delete) is no longer selected.
    if (selectedSequenceIndex() < 0) {
        m_sequence.reset();
        m_editing = false;
    }
    if (selectedEventIndex() < 0)
        m_event.reset();
    // The action is held as a plain index, so it can run past the end: with index 2 selected of
    // three actions, deleting one leaves a count of 2 and the selection becomes -1.
    if (m_action >= numberOfActions())
        m_action = -1;
    if (m_refresh)
        m_refresh();
}

// ---- selections ----

qint64 QZSequencesWindowController::selectedSequenceIndex() const
{
    // The selection is a weak pointer and does not keep a sequence alive. The index is looked up
    // each time, so it stays right when the order of the list changes.
    const auto sequence = m_sequence.lock();
    return sequence ? sequenceList().indexOfSequence(sequence.get()) : -1;
}

std::shared_ptr<QZSequence> QZSequencesWindowController::selectedSequence() const
{
    // Goes by way of the list index instead of returning the locked pointer, so a sequence that is
    // still held elsewhere but has left the list does not count as selected.
    return sequenceList().sequenceAtIndex(selectedSequenceIndex());
}

void QZSequencesWindowController::selectSequenceAtIndex(qint64 index)
{
    // The list's selection changes only while the list is shown.
    if (m_editing)
        return;
    const auto sequence = sequenceList().sequenceAtIndex(index);
    // Selecting the same sequence again does nothing, which keeps the event and action selections
    // and avoids a needless refresh.
    if (sequence == m_sequence.lock())
        return;
    m_sequence = sequence;
    // Event and action belong to the sequence just left.
    m_event.reset();
    m_action = -1;
    refresh();
}

qint64 QZSequencesWindowController::selectedEventIndex() const
{
    const auto sequence = selectedSequence();
    const auto event = m_event.lock();
    // The event is searched for in the selected sequence, so one that belongs to another sequence
    // or was removed gives -1.
    return sequence && event ? sequence->indexOfEvent(event.get()) : -1;
}

std::shared_ptr<QZSequenceEvent> QZSequencesWindowController::selectedEvent() const
{
    const auto sequence = selectedSequence();
    return sequence ? sequence->eventAtIndex(selectedEventIndex()) : nullptr;
}

void QZSequencesWindowController::selectEventAtIndex(qint64 index)
{
    const auto sequence = selectedSequence();
    const auto event = sequence ? sequence->eventAtIndex(index) : nullptr;
    if (event == m_event.lock())
        return;
    m_event = event;
    // The index counted the actions of the previous event and would point at an unrelated one
    // here.
    m_action = -1;
    refresh();
}

qint64 QZSequencesWindowController::selectedActionIndex() const
{
    // Checked again here because the event may have lost actions since the last refresh.
    return m_action >= 0 && m_action < numberOfActions() ? m_action : -1;
}

std::shared_ptr<QZCueAction> QZSequencesWindowController::selectedAction() const
{
    return actionAtIndex(selectedActionIndex());
}

void QZSequencesWindowController::selectActionAtIndex(qint64 index)
{
    // An index out of range clears the selection. Unlike the other two selections, this one does
    // not call refresh.
    m_action = index >= 0 && index < numberOfActions() ? index : -1;
}

// ---- playback ----

bool QZSequencesWindowController::startEnabled() const
{
    const auto sequence = selectedSequence();
    return sequence && !sequence->running();
}

bool QZSequencesWindowController::stopEnabled() const
{
    const auto sequence = selectedSequence();
    return sequence && sequence->running();
}

void QZSequencesWindowController::startSequence()
{
    // A sequence that is already running is left alone and not started anew.
    if (const auto sequence = selectedSequence(); sequence && !sequence->running()) {
        sequence->startSequenceWithPlayback(m_playback);
        refresh();
    }
}

void QZSequencesWindowController::stopSequence()
{
    // The stop refreshes the window through the show.
    if (const auto sequence = selectedSequence())
        sequence->stopSequence();
}

void QZSequencesWindowController::namedStep(const QString &name, const std::function<void()> &edit)
{
    // The name goes to the step the edit makes (set before it, it would
    // name the step before); an edit that changes nothing makes no step.
    CTUndoManager &undo = sequenceList().undoManager();
    undo.beginUndoGrouping();
    undo.setActionName(name);
    // The edit runs before this method returns, so callers may capture their locals by reference.
    edit();
    undo.endUndoGrouping();
}

// ---- the list ----

void QZSequencesWindowController::addSequence()
{
    namedStep(QStringLiteral("Add Sequence"), [&] { sequenceList().addSequence(); });
    // The last entry is taken to be the one just added.
    m_sequence = sequenceList().sequenceAtIndex(sequenceList().numberOfSequences() - 1);
    refresh();
}

void QZSequencesWindowController::deleteSequence()
{
    const qint64 index = selectedSequenceIndex();
    if (index < 0)
        return;
    // The index was read before the step begins, so the edit works on the sequence that was
    // selected at the call.
    namedStep(QStringLiteral("Delete Sequence"), [&] { sequenceList().deleteSequenceAtIndex(index); });
}

void QZSequencesWindowController::renameSequenceAtIndex(qint64 index, const QString &name)
{
    // An empty name is refused before a step is opened, and the old name stays.
    if (name.isEmpty())
        return;
    namedStep(QStringLiteral("Rename Sequence"), [&] {
        sequenceList().setNameOfSequence(sequenceList().sequenceAtIndex(index), name);
    });
}

// ---- the editor ----

bool QZSequencesWindowController::editSequence()
{
    if (!selectedSequence())
        return false;
    // From here on selectSequenceAtIndex ignores calls, so the sequence cannot change under the
    // editor until editing is done or the sequence leaves the show.
    m_editing = true;
    refresh();
    return true;
}

void QZSequencesWindowController::doneEditingSequence()
{
    // A second call returns here and does not save again.
    if (!m_editing)
        return;
    m_editing = false;
    m_playback.document().saveTemporaryFile();
    refresh();
}

bool QZSequencesWindowController::usesTimecode() const
{
    const auto sequence = selectedSequence();
    return sequence && sequence->usesTimecode();
}

void QZSequencesWindowController::setUsesTimecode(bool on)
{
    namedStep(QStringLiteral("Timecode"), [&] { sequenceList().setUsesTimecodeOfSequence(selectedSequence(), on); });
    // A refused change shows the mode as it stays.
    refresh();
}

QString QZSequencesWindowController::timeLabel() const
{
    // Without a selected sequence usesTimecode is false, so the label falls back to seconds.
    return usesTimecode() ? QStringLiteral("(@timecode)") : QStringLiteral("(@seconds)");
}

void QZSequencesWindowController::setKeepTimesSorted(bool on)
{
    // The flag acts on later time edits, which pass it to the list. Switching it on also sorts the
    // existing events at once, as an undo step of its own; switching it off leaves their order as
    // it is.
    m_keepTimesSorted = on;
    if (on && selectedSequence()) {
        namedStep(QStringLiteral("Sort Events"), [&] { sequenceList().sortEvents(selectedSequence()); });
    }
}

qint64 QZSequencesWindowController::numberOfEvents() const
{
    const auto sequence = selectedSequence();
    return sequence ? sequence->numberOfEvents() : 0;
}

QString QZSequencesWindowController::timeStringForEventAtIndex(qint64 index) const
{
    const auto sequence = selectedSequence();
    const auto event = sequence ? sequence->eventAtIndex(index) : nullptr;
    if (!event)
        return QString();
    // The stored time is the same in both modes; the mode decides just how it is written.
    return sequence->usesTimecode() ? QZMIDITimecode::timecodeStringWithSeconds(event->time())
                                    : QZCueTime::cueFormattedTime(event->time());
}

void QZSequencesWindowController::setTimeTextForEventAtIndex(qint64 index, const QString &text)
{
    const auto sequence = selectedSequence();
    const auto event = sequence ? sequence->eventAtIndex(index) : nullptr;
    const double seconds = QZCueTime::secondsWithTimeString(text);
    // An empty or negative time would fire at the start: refused.
    if (!event || seconds < 0)
        return;
    // Selects the event itself, not its row, so the selection follows when sorting moves it. With
    // events at 1, 2 and 3 seconds, changing the first to 2.5 moves it from row 0 to row 1, and
    // selectedEventIndex then gives 1.
    m_event = event;
    namedStep(QStringLiteral("Event Time"), [&] {
        sequenceList().setTimeOfEvent(sequence, event, seconds, m_keepTimesSorted);
    });
}

void QZSequencesWindowController::addEvent()
{
    const auto sequence = selectedSequence();
    if (!sequence)
        return;
    namedStep(QStringLiteral("Add Event"), [&] { sequenceList().addEvent(sequence); });
    // The last event is taken to be the new one; it has its own actions, so the action selection
    // is cleared.
    m_event = sequence->eventAtIndex(sequence->numberOfEvents() - 1);
    m_action = -1;
    refresh();
}

void QZSequencesWindowController::removeEvent()
{
    const qint64 index = selectedEventIndex();
    if (index < 0)
        return;
    namedStep(QStringLiteral("Delete Event"), [&] { sequenceList().deleteEventAtIndex(selectedSequence(), index); });
}

void QZSequencesWindowController::testEvent()
{
    const auto event = selectedEvent();
    if (!event)
        return;
    // A copy: an action may change the show's sequences.
    std::vector<std::shared_ptr<QZCueAction>> actions;
    // The shared pointers also keep each action alive until the loop below ends, even if an
    // earlier action removes it from the event.
    for (qint64 i = 0; i < event->numberOfActions(); ++i)
        actions.push_back(event->actionAtIndex(i));
    for (const auto &action : actions)
        m_playback.executeCueAction(*action);
}

// ---- actions ----

qint64 QZSequencesWindowController::numberOfActions() const
{
    const auto event = selectedEvent();
    return event ? event->numberOfActions() : 0;
}

std::shared_ptr<QZCueAction> QZSequencesWindowController::actionAtIndex(qint64 index) const
{
    const auto event = selectedEvent();
    return event ? event->actionAtIndex(index) : nullptr;
}

void QZSequencesWindowController::setActionTypeMenuIndexAtIndex(qint64 index, int menuIndex)
{
    // Type 0 means the menu position has no action type; it is refused below, before an undo step
    // is opened.
    const int type = QZCueAction::actionTypeWithSequenceMenuIndex(menuIndex);
    const auto action = actionAtIndex(index);
    if (!action || type == 0)
        return;
    namedStep(QStringLiteral("Action Type"), [&] { sequenceList().setActionType(action, type); });
}

void QZSequencesWindowController::setActionParameterAtIndex(qint64 index, const QString &parameter)
{
    namedStep(QStringLiteral("Action Parameter"), [&] {
        sequenceList().setActionParameter(actionAtIndex(index), parameter);
    });
}

void QZSequencesWindowController::addAction()
{
    const auto event = selectedEvent();
    if (!event)
        return;
    namedStep(QStringLiteral("Add Action"), [&] { sequenceList().addAction(event); });
    // The new action is expected at the end, so its index is the count less one.
    m_action = event->numberOfActions() - 1;
    refresh();
}

void QZSequencesWindowController::removeAction()
{
    // The checked index is used, so an outdated selection gives -1 and nothing is deleted.
    const qint64 index = selectedActionIndex();
    if (index < 0)
        return;
    namedStep(QStringLiteral("Delete Action"), [&] { sequenceList().deleteActionAtIndex(selectedEvent(), index); });
}

void QZSequencesWindowController::testAction()
{
    // The local shared pointer keeps the action alive while it runs, even if it changes the
    // sequences.
    if (const auto action = selectedAction())
        m_playback.executeCueAction(*action);
}

QStringList QZSequencesWindowController::actionTypeTitles()
{
    // Uses the same mapping as setActionTypeMenuIndexAtIndex, so a title and the type set by its
    // position agree.
    return cueActionTypeTitles(&QZCueAction::actionTypeWithSequenceMenuIndex, QZCueAction::kSequenceActionMenuItems);
}

void QZSequencesWindowController::offsetSequenceCueNumbers(const QString &text)
{
    namedStep(QStringLiteral("Offset Cue Numbers"), [&] {
        // The text is turned into a number here, and the offset is made as one undo step for the
        // whole sequence.
        sequenceList().offsetSequenceAtIndexCueStartActionsCueNumbers(selectedSequenceIndex(), floatValue(text));
    });
}

// ---- files and the pasteboard ----

QString QZSequencesWindowController::importSequenceFromPath(const QString &path)
{
    QStringList refused;
    bool added = false;
    namedStep(QStringLiteral("Import Sequence"), [&] { added = sequenceList().addSequenceFromPath(path, &refused); });
    // Three answers are possible: this message when nothing was added, an empty string when all
    // went in, and otherwise a list of the events left out of a sequence that was still added.
    if (!added)
        return QStringLiteral("The file is not a sequence file.");
    m_sequence = sequenceList().sequenceAtIndex(sequenceList().numberOfSequences() - 1);
    refresh();
    if (refused.isEmpty())
        return QString();
    return QStringLiteral("Events not imported:\n") + refused.join(QLatin1Char('\n'));
}

bool QZSequencesWindowController::exportSequenceToPath(const QString &path) const
{
    return sequenceList().exportSequenceAtIndexToPath(selectedSequenceIndex(), path);
}

void QZSequencesWindowController::copySequence() const
{
    sequenceList().copySequenceAtIndex(selectedSequenceIndex());
}

bool QZSequencesWindowController::cutSequence()
{
    const qint64 index = selectedSequenceIndex();
    if (index < 0)
        return false;
    // The copy must come before the delete, while the index still points at the sequence.
    copySequence();
    bool cut = false;
    namedStep(QStringLiteral("Cut Sequence"), [&] { cut = sequenceList().deleteSequenceAtIndex(index); });
    return cut;
}

bool QZSequencesWindowController::pasteSequence()
{
    // Read before the paste, since the paste changes the list.
    const qint64 index = selectedSequenceIndex();
    bool pasted = false;
    namedStep(QStringLiteral("Paste Sequence"), [&] { pasted = sequenceList().pasteSequenceAtIndex(index); });
    if (!pasted)
        return false;
    // The pasted sequence is selected: at the index where the selection was, or as the last entry
    // when there was none. With three sequences and none selected, the count becomes 4 and index 3
    // is taken.
    m_sequence = sequenceList().sequenceAtIndex(index < 0 ? sequenceList().numberOfSequences() - 1 : index);
    refresh();
    return true;
}

} // namespace tessaline
