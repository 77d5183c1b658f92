/*
 * Keeps the ordered list of sequences of one playback: editing it with undo, saving and loading
 * it, exchanging single sequences through files and the pasteboard, and starting and stopping them
 * by script. An undoable edit checks its input, registers the opposite call with the document's
 * undo manager, makes the change and calls the interface handler. As the opposite is itself such
 * an edit, running it registers the way back. Loading and ending sequences bypass the undo
 * manager. Script commands look sequences up by name and leave a refusal text in shared state,
 * which the script entry point hands back.
 */
#include "playback/QZSequenceList.h"

#include "cues/QZCueAction.h"
#include "cues/QZCueTime.h"
#include "document/QZCueDocument.h"
#include "foundation/CTLog.h"
#include "foundation/CTStatusMessage.h"
#include "platform/CTNumberText.h"
#include "platform/CTUndoManager.h"
#include "platform/Pasteboard.h"
#include "playback/ListItemFiles.h"
#include "playback/QZDocumentPlayback.h"
#include "playback/QZSequence.h"
#include "playback/QZSequenceEvent.h"

#include <QMimeData>

#include <cmath>
#include <utility>

namespace tessaline {

namespace {
// One name serves loading the list, importing a file and checking pasted XML, so a change here
// affects all three.
const QString kSequenceElement = QStringLiteral("sequence");
const QString kNotApplicable = QStringLiteral("( n/a )");
} // namespace

QZSequenceList::QZSequenceList(QZDocumentPlayback &playback) : m_playback(playback) {}

QZSequenceList::~QZSequenceList()
{
    // The registered closures capture this, and the undo manager belongs to the document, so they
    // must go before the list does.
    undoManager().removeAllActionsWithTarget(this);
    endAllSequences();
}

CTUndoManager &QZSequenceList::undoManager() const
{
    return m_playback.document().undoManager();
}

void QZSequenceList::updateSequencesInterface()
{
    // The handler is optional; without one the edits still take effect.
    if (m_interfaceHandler)
        m_interfaceHandler();
}

qint64 QZSequenceList::indexOfSequence(const QZSequence *sequence) const
{
    // Compares by identity, not by name; -1 means the sequence is not in the list.
    for (size_t i = 0; i < m_sequences.size(); ++i)
        if (m_sequences[i].get() == sequence)
            return qint64(i);
    return -1;
}

std::shared_ptr<QZSequence> QZSequenceList::sequenceAtIndex(qint64 index) const
{
    return index >= 0 && index < numberOfSequences() ? m_sequences[size_t(index)] : nullptr;
}

std::shared_ptr<QZSequence> QZSequenceList::sequenceForName(const QString &name) const
{
    // Names need not be unique: the first match in list order wins, so reordering duplicates
    // changes which one a script reaches.
    for (const auto &sequence : m_sequences)
        if (sequence->name() == name)
            return sequence;
    return nullptr;
}

void QZSequenceList::addNewSequence()
{
    // Appends directly, with no undo step and no call of the interface handler, unlike
    // addSequence. With two sequences present the new one is named "Sequence 3".
    m_sequences.push_back(QZSequence::sequenceWithName(stringWithFormat("Sequence %i", int(numberOfSequences() + 1))));
}

// ---- undoable edits ----

void QZSequenceList::addSequence()
{
    insertSequenceAtIndex(QZSequence::sequenceWithName(stringWithFormat("Sequence %i", int(numberOfSequences() + 1))),
                          numberOfSequences());
}

bool QZSequenceList::insertSequenceAtIndex(std::shared_ptr<QZSequence> sequence, qint64 index)
{
    // An index equal to the count is allowed and appends.
    if (!sequence || index < 0 || index > numberOfSequences())
        return false;
    // Registered before the insertion, with the index the new sequence is about to take.
    undoManager().registerUndoWithTarget(this, [this, index] { deleteSequenceAtIndex(index); });
    m_sequences.insert(m_sequences.begin() + index, std::move(sequence));
    updateSequencesInterface();
    return true;
}

bool QZSequenceList::deleteSequenceAtIndex(qint64 index)
{
    const auto sequence = sequenceAtIndex(index);
    // A running sequence cannot be removed; it has to stop first.
    if (!sequence || sequence->running())
        return false;
    // The closure holds the sequence itself, so it stays alive after the erase and comes back as
    // the same object, which other undo steps may refer to.
    undoManager().registerUndoWithTarget(this, [this, sequence, index] { insertSequenceAtIndex(sequence, index); });
    m_sequences.erase(m_sequences.begin() + index);
    updateSequencesInterface();
    return true;
}

void QZSequenceList::setNameOfSequence(const std::shared_ptr<QZSequence> &sequence, const QString &name)
{
    // An unchanged name returns early, so it leaves no empty undo step.
    if (!sequence || name == sequence->name())
        return;
    const QString old = sequence->name();
    undoManager().registerUndoWithTarget(this, [this, sequence, old] { setNameOfSequence(sequence, old); });
    sequence->setName(name);
    updateSequencesInterface();
}

bool QZSequenceList::setUsesTimecodeOfSequence(const std::shared_ptr<QZSequence> &sequence, bool on)
{
    // The clock source is fixed while the sequence runs. False means refused; asking for the mode
    // already set answers true and registers nothing.
    if (!sequence || sequence->running())
        return false;
    if (sequence->usesTimecode() != on) {
        // This point is reached only when the mode differs, so the negation of the new value is
        // the old one.
        undoManager().registerUndoWithTarget(this, [this, sequence, on] { setUsesTimecodeOfSequence(sequence, !on); });
        sequence->setUsesTimecode(on);
        updateSequencesInterface();
    }
    return true;
}

void QZSequenceList::addEvent(const std::shared_ptr<QZSequence> &sequence)
{
    // Goes through the undoable insert, so the generated event can be taken back like an inserted
    // one.
    if (sequence)
        insertEventAtIndex(sequence, sequence->makeNextEvent(), sequence->numberOfEvents());
}

bool QZSequenceList::insertEventAtIndex(const std::shared_ptr<QZSequence> &sequence,
                                        std::shared_ptr<QZSequenceEvent> event, qint64 index)
{
    if (!sequence || !event || index < 0 || index > sequence->numberOfEvents())
        return false;
    undoManager().registerUndoWithTarget(this, [this, sequence, index] { deleteEventAtIndex(sequence, index); });
    sequence->insertEventAtIndex(std::move(event), index);
    updateSequencesInterface();
    return true;
}

bool QZSequenceList::deleteEventAtIndex(const std::shared_ptr<QZSequence> &sequence, qint64 index)
{
    // A null event stands for both a null sequence and an index at which the sequence has no
    // event.
    const auto event = sequence ? sequence->eventAtIndex(index) : nullptr;
    if (!event)
        return false;
    undoManager().registerUndoWithTarget(this,
                                         [this, sequence, event, index] { insertEventAtIndex(sequence, event, index); });
    sequence->removeEventAtIndex(index);
    updateSequencesInterface();
    return true;
}

void QZSequenceList::setTimeOfEvent(const std::shared_ptr<QZSequence> &sequence,
                                    const std::shared_ptr<QZSequenceEvent> &event, double seconds, bool sorted)
{
    // An event no longer in this sequence is left alone, which also makes an undo step for it
    // harmless to the list.
    if (!sequence || !event || sequence->indexOfEvent(event.get()) < 0)
        return;
    const double old = event->time();
    // The sorted flag travels with the old time, so undoing a move that re-sorted the events sorts
    // them again after restoring the time.
    undoManager().registerUndoWithTarget(
        this, [this, sequence, event, old, sorted] { setTimeOfEvent(sequence, event, old, sorted); });
    // Goes through the sequence rather than the event's own setter, because the output thread
    // reads the time under the sequence's lock.
    sequence->setTimeOfEvent(*event, seconds);
    if (sorted)
        sequence->sortEvents();
    updateSequencesInterface();
}

void QZSequenceList::sortEvents(const std::shared_ptr<QZSequence> &sequence)
{
    if (!sequence)
        return;
    // Sorts a copy, so the sequence sees a single change of order. The stable sort keeps events of
    // equal time in their present order: A at 2, B at 1, C at 2 becomes B, A, C.
    auto sorted = sequence->events();
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto &a, const auto &b) { return a->time() < b->time(); });
    setEventsOfSequence(sequence, std::move(sorted));
}

void QZSequenceList::setEventsOfSequence(const std::shared_ptr<QZSequence> &sequence,
                                         std::vector<std::shared_ptr<QZSequenceEvent>> events)
{
    auto old = sequence->events();
    // The vectors hold shared pointers, so this compares which events stand where, not their
    // contents. Sorting a sequence already in order therefore adds no undo step.
    if (old == events)
        return;
    // The whole former order is kept, since a sort cannot be reversed from the new order alone.
    undoManager().registerUndoWithTarget(
        this, [this, sequence, old = std::move(old)] { setEventsOfSequence(sequence, old); });
    sequence->setEvents(std::move(events));
    updateSequencesInterface();
}

void QZSequenceList::addAction(const std::shared_ptr<QZSequenceEvent> &event)
{
    // A new action starts as a cue start with parameter 1 and is appended after the existing ones.
    if (event)
        insertActionAtIndex(event, QZCueAction::cueActionWithString(QStringLiteral("cuestart:1")),
                            event->numberOfActions());
}

bool QZSequenceList::insertActionAtIndex(const std::shared_ptr<QZSequenceEvent> &event,
                                         std::shared_ptr<QZCueAction> action, qint64 index)
{
    if (!event || !action || index < 0 || index > event->numberOfActions())
        return false;
    undoManager().registerUndoWithTarget(this, [this, event, index] { deleteActionAtIndex(event, index); });
    event->insertActionAtIndex(std::move(action), index);
    updateSequencesInterface();
    return true;
}

bool QZSequenceList::deleteActionAtIndex(const std::shared_ptr<QZSequenceEvent> &event, qint64 index)
{
    const auto action = event ? event->actionAtIndex(index) : nullptr;
    if (!action)
        return false;
    // The closure keeps both the event and the removed action, so an undo puts back the same
    // object with its parameter.
    undoManager().registerUndoWithTarget(this,
                                         [this, event, action, index] { insertActionAtIndex(event, action, index); });
    event->removeActionAtIndex(index);
    updateSequencesInterface();
    return true;
}

void QZSequenceList::setActionParameter(const std::shared_ptr<QZCueAction> &action, const QString &parameter)
{
    // The not-applicable text is refused as a value, so it cannot become a parameter by this
    // route.
    if (!action || parameter == kNotApplicable || parameter == action->parameter())
        return;
    const QString old = action->parameter();
    undoManager().registerUndoWithTarget(this, [this, action, old] { setActionParameter(action, old); });
    action->setParameter(parameter);
    updateSequencesInterface();
}

void QZSequenceList::offsetSequenceAtIndexCueStartActionsCueNumbers(qint64 index, double offset)
{
    const auto sequence = sequenceAtIndex(index);
    if (!sequence || offset == 0)
        return;
    // Changes are gathered first and applied as one batch, so one undo restores them all. Only cue
    // start actions take part: parameter 12 with offset 10 becomes 22, written in the cue number
    // format.
    ParameterChanges changes;
    for (const auto &event : sequence->events())
        for (qint64 i = 0; i < event->numberOfActions(); ++i)
            if (const auto action = event->actionAtIndex(i); action->isCueStartAction())
                changes.emplace_back(action,
                                     QZCueTime::cueFormattedFloat(float(floatValue(action->parameter()) + offset)));
    if (!changes.empty())
        setActionParameters(changes);
}

void QZSequenceList::channelInsertedOrDeleted(qint64 number, bool inserted)
{
    // An action is listed only when renumbering would alter its parameter, so a channel that no
    // action is affected by leaves no undo step.
    ParameterChanges changes;
    for (const auto &sequence : m_sequences)
        for (const auto &event : sequence->events())
            for (qint64 i = 0; i < event->numberOfActions(); ++i)
                if (const auto action = event->actionAtIndex(i);
                    action->parameterRenumbered(number, inserted) != action->parameter())
                    changes.emplace_back(action, action->parameterRenumbered(number, inserted));
    if (!changes.empty())
        setActionParameters(changes);
}

void QZSequenceList::setActionParameters(const ParameterChanges &changes)
{
    // The old values are all read before the first one is set; the same list shape then serves as
    // input for the undo.
    ParameterChanges old;
    for (const auto &[action, parameter] : changes)
        old.emplace_back(action, action->parameter());
    undoManager().registerUndoWithTarget(this, [this, old] { setActionParameters(old); });
    for (const auto &[action, parameter] : changes)
        action->setParameter(parameter);
    updateSequencesInterface();
}

void QZSequenceList::setActionType(const std::shared_ptr<QZCueAction> &action, int type)
{
    if (!action || type == action->actionType())
        return;
    const int old = action->actionType();
    undoManager().registerUndoWithTarget(this, [this, action, old] { setActionType(action, old); });
    action->setActionType(type);
    updateSequencesInterface();
}

CTXMLObject::Ptr QZSequenceList::xmlobject() const
{
    return xmlObjectOfItems(kElement, m_sequences);
}

void QZSequenceList::readFromXMLObject(const CTXMLObject *element)
{
    // Running sequences are ended before the list lets go of them. A null element leaves the list
    // empty.
    endAllSequences();
    m_sequences.clear();
    if (element)
        for (const auto &child : element->allChildrenWithIdent(kSequenceElement))
            m_sequences.push_back(QZSequence::sequenceWithXMLObject(*child));
    updateSequencesInterface();
}

bool QZSequenceList::addSequenceFromPath(const QString &path, QStringList *refused)
{
    const auto file = readListItemFile(path, kFileRoot, kSequenceElement);
    if (!file.item)
        return false;
    auto sequence = QZSequence::sequenceWithXMLObject(*file.item);
    // A time out of range would fire at once or never: such events stay out.
    auto events = sequence->events();
    QZSequence::Events kept;
    for (size_t i = 0; i < events.size(); ++i) {
        const double t = events[i]->time();
        if (std::isfinite(t) && t >= 0 && t <= kLongestEventTime)
            kept.push_back(events[i]);
        else if (refused)
            *refused << QStringLiteral("event %1: time %2").arg(i + 1).arg(t);
    }
    sequence->setEvents(std::move(kept));
    return insertSequenceAtIndex(std::move(sequence), numberOfSequences());
}

bool QZSequenceList::exportSequenceAtIndexToPath(qint64 index, const QString &path) const
{
    const auto sequence = sequenceAtIndex(index);
    if (!sequence)
        return false;
    return writeListItemFile(path, kFileRoot, sequence->xmlobject());
}

void QZSequenceList::copySequenceAtIndex(qint64 index) const
{
    const auto sequence = sequenceAtIndex(index);
    if (!sequence)
        return;
    const QString xml = sequence->xmlobject()->xmlString();
    // The data carries the same XML twice: under the private type that pasting looks for, and as
    // plain text for other programs.
    auto data = std::make_unique<QMimeData>();
    data->setData(QLatin1String(kPasteboardType), xml.toUtf8());
    data->setText(xml);
    Pasteboard::general()->setMimeData(std::move(data));
}

bool QZSequenceList::pasteSequenceAtIndex(qint64 index)
{
    const QMimeData *data = Pasteboard::general()->mimeData();
    if (!data || !data->hasFormat(QLatin1String(kPasteboardType)))
        return false;
    const auto root = CTXMLObject::rootWithData(data->data(QLatin1String(kPasteboardType)));
    // The format name alone is not enough: the content must also parse and have a sequence as its
    // root.
    if (!root || root->ident() != kSequenceElement)
        return false;
    auto sequence = QZSequence::sequenceWithXMLObject(*root);
    sequence->setName(sequence->name() + QStringLiteral("-copy"));
    // A negative index means append; one beyond the count is refused by the insert.
    return insertSequenceAtIndex(std::move(sequence), index < 0 ? numberOfSequences() : index);
}

void QZSequenceList::stopAllSequences()
{
    for (const auto &sequence : m_sequences)
        sequence->stopSequence();
    updateSequencesInterface();
}

// Every sequence is handed the position, in list order; no selection by mode or running state
// happens here.
void QZSequenceList::timecodeReceived(double seconds)
{
    // A sequence may end itself on this position: walk a copy.
    for (const auto &sequence : Sequences(m_sequences))
        sequence->timecodeReceived(seconds);
}

void QZSequenceList::endAllSequences()
{
    for (const auto &sequence : m_sequences)
        sequence->endSequence();
}

std::shared_ptr<QZSequence> QZSequenceList::namedSequence(const QString &name)
{
    auto sequence = sequenceForName(name);
    if (!sequence) {
        // Only the message shortens the name to 200 characters; the lookup used all of it. The
        // text is kept for executeSEQScript as well as logged.
        m_refusal = QStringLiteral("No sequence is named \u201c%1\u201d.").arg(name.left(200));
        CTLog::reportStatusLevel(m_refusal, StatusLevelNotice);
    }
    return sequence;
}

void QZSequenceList::executeSEQStart(const QString &name)
{
    if (const auto sequence = namedSequence(name))
        sequence->startSequenceWithPlayback(m_playback);
    updateSequencesInterface();
}

void QZSequenceList::executeSEQStop(const QString &name)
{
    if (name.isEmpty()) {
        stopAllSequences();
        return;
    }
    // An actual sequence called ALL takes precedence over the keyword, so that name then stops
    // just the one sequence.
    if (const auto sequence = sequenceForName(name))
        sequence->stopSequence();
    else if (name == QLatin1String("ALL"))
        stopAllSequences();
    else
        namedSequence(name); // says that none has the name
    updateSequencesInterface();
}

QString QZSequenceList::executeSEQScript(const QString &script)
{
    // Clears a refusal left by an earlier direct call, so the result speaks of this script only.
    m_refusal.clear();
    // The prefixes are case-sensitive while the bare stop words are not: "seqstop" stops
    // everything, "seqstart:A" matches nothing. The numbers 9 and 8 below are the prefix lengths,
    // so "SEQStart:Intro" passes on "Intro", and "SEQStop:" passes an empty name, which stops all.
    if (script.startsWith(QLatin1String("SEQStart:")))
        executeSEQStart(script.mid(9));
    else if (script.compare(QLatin1String("SEQStop"), Qt::CaseInsensitive) == 0
             || script.compare(QLatin1String("SEQStopALL"), Qt::CaseInsensitive) == 0)
        stopAllSequences();
    else if (script.startsWith(QLatin1String("SEQStop:")))
        executeSEQStop(script.mid(8));
    // Hands over the refusal and empties the member in one step; a null text means that nothing
    // was refused, which includes scripts that match no command.
    return std::exchange(m_refusal, QString());
}

} // namespace tessaline
