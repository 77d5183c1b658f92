/*
 * Carries out undoable edits of whole cues on the document's cue, group and sub lists, and moves
 * cues to and from the pasteboard. Each edit pairs a list change with an undo action that calls
 * back into this class, so undo and redo run through the same methods as the first edit. List
 * changes are made under the live-state lock, and edits that change what is current end by telling
 * the document and mostly the output. A paste decodes the archive into new cue objects, then adds,
 * exchanges or merges them, and afterwards marks where the changed neighbours differ. Undo actions
 * hold shared pointers to the cues involved, so a cue taken off a list lives on for as long as an
 * action can bring it back.
 */
#include "commandline/QZCueStructureEditor.h"

#include "commandline/QZDocumentEditor.h"
#include "cues/QZCue.h"
#include "cues/QZCueList.h"
#include "cues/QZGroup.h"
#include "cues/QZLiveCue.h"
#include "cues/QZQChannel.h"
#include "cues/QZQLevel.h"
#include "cues/QZSub.h"
#include "cues/QZTrackedLevels.h"
#include "document/QZCueDocument.h"
#include "foundation/AlertPresenter.h"
#include "foundation/CTLog.h"
#include "foundation/CTStatusMessage.h"
#include "platform/CTUndoManager.h"
#include "platform/KeyedArchive.h"
#include "foundation/CTXMLObject.h"
#include "platform/Pasteboard.h"

#include <QMimeData>

#include <algorithm>
#include <mutex>

namespace tessaline {

namespace {

const QString kClassKey = QStringLiteral("class");
const QString kCuesKey = QStringLiteral("cues");

// The sub test comes before the group test, so a cue that passes both casts is written as a sub; a
// cue that passes no cast is written as a plain QZCue. decodeCue compares against these same
// strings, so a changed name must change there too.
QString classNameOf(const QZCue &cue)
{
    if (dynamic_cast<const QZSub *>(&cue))
        return QStringLiteral("QZSub");
    if (dynamic_cast<const QZGroup *>(&cue))
        return QStringLiteral("QZGroup");
    if (dynamic_cast<const QZLiveCue *>(&cue))
        return QStringLiteral("QZLiveCue");
    return QStringLiteral("QZCue");
}

// A cue encodes itself; its kind travels beside it.
struct CueEntry
{
    // Borrowed: the entry is only for the length of one archiving call and must not outlive the
    // cue.
    const QZCue *cue;
    void encodeWithCoder(KeyedArchiver &coder) const
    {
        cue->encodeWithCoder(coder);
        // The class goes into the same archive level as the cue's own keys, because decodeCue
        // reads both from one coder.
        coder.encodeStringForKey(classNameOf(*cue), kClassKey);
    }
};

void putOnPasteboard(const char *type, const QByteArray &data)
{
    auto mime = std::make_unique<QMimeData>();
    mime->setData(QString::fromLatin1(type), data);
    Pasteboard::general()->setMimeData(std::move(mime));
}

} // namespace

// m_doc is a reference taken from the editor, so the editor and its document must both outlive
// this object.
QZCueStructureEditor::QZCueStructureEditor(QZDocumentEditor &editor) : m_editor(editor), m_doc(editor.document()) {}

// The undo actions capture a bare this. Left on the undo manager, they would call into a destroyed
// object at the next undo.
QZCueStructureEditor::~QZCueStructureEditor()
{
    m_doc.undoManager().removeAllActionsWithTarget(this);
}

void QZCueStructureEditor::setCurrentCueAndUpdate(const std::shared_ptr<QZCue> &cue)
{
    m_doc.setCurrentCueAndUpdate(cue);
    m_editor.sendToOutput();
}

// ---- replacing ----

void QZCueStructureEditor::undoableReplaceCurrentCueMatchingCue(const std::shared_ptr<QZCue> &cue)
{
    // The live cue belongs to playback, which replaces it by its own road.
    if (!cue || dynamic_cast<const QZLiveCue *>(cue.get()))
        return;
    // Sub is asked before group, so that a cue passing both casts goes to the subs, in step with
    // classNameOf.
    const bool sub = dynamic_cast<const QZSub *>(cue.get());
    const bool group = !sub && dynamic_cast<const QZGroup *>(cue.get());
    const auto list = sub ? m_doc.subs() : group ? m_doc.groups() : m_doc.cues();
    // The entry is found by number, not by identity: the cue given is usually another object than
    // the one it replaces. With no entry of that number nothing changes and no undo is registered.
    const auto old = list->existingCueForCueNumber(cue->number());
    if (!old)
        return;
    // Undo calls this method with the old object, which finds the new one by their shared number
    // and registers it in turn as the redo.
    m_doc.undoManager().registerUndoWithTarget(this, [this, old] { undoableReplaceCurrentCueMatchingCue(old); });
    m_editor.withLiveStateLock([&] { list->replaceCueWithCue(old, cue); });
    if (sub)
        m_doc.setCurrentQZSub(cue);
    else if (group)
        m_doc.setCurrentQZGroup(cue);
    else
        m_doc.setCurrentQZCue(cue);
}

// Works on the cue list alone, whatever the kind of the cue given, and touches the document's
// current cue only if the replaced cue was current.
void QZCueStructureEditor::undoableReplaceNextCueMatchingCue(const std::shared_ptr<QZCue> &cue)
{
    if (!cue)
        return;
    const auto old = m_doc.cues()->existingCueForCueNumber(cue->number());
    if (!old)
        return;
    // Asked before the swap, while the old object is still the list's entry.
    const bool wasCurrent = m_doc.currentQZCueForCuesheet() == old;
    m_doc.undoManager().registerUndoWithTarget(this, [this, old] { undoableReplaceNextCueMatchingCue(old); });
    m_editor.withLiveStateLock([&] {
        // The list and the live cue's two pointers change under one hold of the lock, so nobody
        // who takes that lock finds the new cue in the list while the live cue still points at the
        // old one.
        m_doc.cues()->replaceCueWithCue(old, cue);
        // The live cue follows its current and next cue into the list: GO
        // still runs the cue it was going to run.
        if (m_doc.liveCue()->currentCue() == old)
            m_doc.liveCue()->setCurrentCue(cue);
        if (m_doc.liveCue()->nextCue() == old)
            m_doc.liveCue()->setNextCue(cue);
    });
    // Replacing a cue that is not current must not move the operator to it.
    if (wasCurrent)
        m_doc.setCurrentQZCue(cue);
}

// The original is never edited: it goes whole into the undo action, so the edit needs no record of
// its own. The edit must leave the number alone, because undo finds the copy by the original's
// number. If the cue list has no entry with that number, the edited copy is simply dropped.
void QZCueStructureEditor::replaceByEditedCopy(const std::shared_ptr<QZCue> &cue,
                                               const std::function<void(QZCue &)> &edit)
{
    if (!cue)
        return;
    const auto copy = cue->copy();
    // A flag says where later tracked edits stop; no cue plays otherwise.
    m_editor.undoableEdit([&] {
        // The copy takes its place in the list first and is edited there, since an edit such as
        // the unblocking one compares it with the cue before it.
        undoableReplaceNextCueMatchingCue(copy);
        m_editor.withLiveStateLock([&] { edit(*copy); });
    });
}

void QZCueStructureEditor::toggleBlockTrackingForCue(const std::shared_ptr<QZCue> &cue)
{
    replaceByEditedCopy(cue, [this](QZCue &copy) {
        // From here copy.block() is the new state, so the marking below runs when the block has
        // just been taken off.
        copy.setBlock(!copy.block());
        // An unblocked cue marks where it differs from the cue before it, so
        // that a tracked edit shows it as a change (it stops there anyway).
        if (!copy.block())
            m_doc.trackedLevels().markUnmarkedChanges(copy);
    });
}

QString QZCueStructureEditor::toggleDontTrackForCue(const std::shared_ptr<QZCue> &cue)
{
    if (!cue)
        return {};
    // The new value of the flag is worked out once here; the edit sets it rather than toggling
    // again, and the answer's wording depends on it.
    const bool only = !cue->only();
    // The cue after it plays, unmarked, levels this cue set: they came from
    // it and stay where they are.
    const auto list = m_doc.cues();
    // The place and the run-on count must be taken before replaceByEditedCopy, which swaps this
    // object out of the list, so that looking it up by pointer would no longer find it.
    const qint64 index = list ? list->indexOfCue(cue.get()) : QZCue::kNotFound;
    // Null for the last cue and for a cue that is not in the list; then there is nothing to run on
    // into.
    const std::shared_ptr<QZCue> next =
        index != QZCue::kNotFound && index + 1 < list->count() ? list->cueAtIndex(index + 1) : nullptr;
    // Counts levels, not channels: a channel with two matching subindices adds two. If this cue
    // has a level at 50, the next cue's 50 counts when unmarked; a marked 50 or a 40 does not, and
    // a level of 0 is skipped.
    qint64 runOn = 0;
    // Channel numbers start at 1 while the channels container starts at 0, hence ch - 1. The
    // smaller of the two channel counts keeps both cues in range.
    if (next && only)
        for (qint64 ch = 1; ch <= std::min(cue->numberOfChannels(), next->numberOfChannels()); ++ch)
            for (const QZQLevel &level : cue->channels()[size_t(ch - 1)].levels())
                if (level.level() > 0 && !next->markForChannelSubindex(ch, level.subindex())
                    && next->levelForChannelSubindex(ch, level.subindex()) == level.level())
                    ++runOn;
    replaceByEditedCopy(cue, [only](QZCue &copy) { copy.setOnly(only); });
    if (!only)
        return QStringLiteral("Cue %1 tracks again: its edits run on into the cues after it.").arg(cue->numberString());
    const QString set = QStringLiteral("Don't Track set on cue %1: its edits from now on stay in it.").arg(cue->numberString());
    if (runOn == 0)
        return set;
    // A count above zero means next was found, so naming it below needs no further test. With
    // three levels the sentence begins "The 3 levels it already runs on into cue".
    const QString levels = runOn == 1 ? QStringLiteral("The level") : QStringLiteral("The %1 levels").arg(runOn);
    return set + QStringLiteral(" %1 it already runs on into cue %2 and after stay there.")
                     .arg(levels, next->numberString());
}

// ---- adding and deleting ----

bool QZCueStructureEditor::addCueToCueListSetCurrent(const std::shared_ptr<QZCue> &cue,
                                                     const std::shared_ptr<QZCueList> &list, bool setCurrent)
{
    if (!cue || !list)
        return false;
    bool added = false;
    // The list decides whether the cue goes in; undo is registered only after it has said yes, so
    // a refused add leaves no action that would delete something.
    m_editor.withLiveStateLock([&] { added = list->addCue(cue); });
    if (!added)
        return false;
    m_editor.undoableEdit([&] {
        // The undo carries setCurrent along, so it moves the current cue only if the add did.
        m_doc.undoManager().registerUndoWithTarget(this, [this, cue, list, setCurrent] {
            deleteCueFromCueListSetCurrent(cue, list, setCurrent);
        });
    });
    if (setCurrent)
        m_doc.setCurrentCueAndMode(cue);
    // Sent even when the current cue stays, since the list itself has changed.
    m_editor.sendToOutput();
    return true;
}

// Undo takes one of two forms. A cue that leaves the list comes back by adding the same object; a
// list's only cue stays in place with its contents cleared, so a copy made beforehand is exchanged
// for it.
std::shared_ptr<QZCue> QZCueStructureEditor::deleteCueFromCueListSetCurrent(const std::shared_ptr<QZCue> &cue,
                                                                            const std::shared_ptr<QZCueList> &list,
                                                                            bool setCurrent)
{
    // A cue that is not in the list comes back as the answer, null included, with nothing
    // registered or sent.
    if (!cue || !list || list->indexOfCue(cue.get()) == QZCue::kNotFound)
        return cue;
    std::shared_ptr<QZCue> after;
    // Taken before the deletion, because afterwards the same index names the cue that followed.
    // With cues 1, 2 and 3, deleting 2 at index 1 leaves 3 at index 1; deleting 3 at index 2
    // leaves two entries, and the range test below finds no follower.
    const qint64 index = list->indexOfCue(cue.get());
    // The cue after the deleted one plays what it played, and marks where
    // that now differs from the cue before it; a list's only cue is cleared,
    // as deleting it says.
    m_editor.undoableEdit([&] {
        if (list->count() == 1) {
            // The list keeps its only cue, cleared: undo puts an untouched copy back.
            m_doc.undoManager().registerUndoWithTarget(this, [this, kept = cue->copy(), cue, list] {
                exchangeCueForCueInCueList(kept, cue, list);
            });
        } else {
            m_doc.undoManager().registerUndoWithTarget(this, [this, cue, list, setCurrent] {
                addCueToCueListSetCurrent(cue, list, setCurrent);
            });
        }
        m_editor.withLiveStateLock([&] {
            after = list->deleteCue(cue);
        });
        // Finding the cue still listed means it was the only one and was just cleared, so there is
        // no follower to mark. The marking sits inside the same edit, so one undo takes back both
        // the deletion and the marks.
        if (list->indexOfCue(cue.get()) == QZCue::kNotFound && index < list->count())
            markChangesOfCues({list->cueAtIndex(index)}, list);
    });
    // GO no longer runs a deleted cue: the one after the cue on stage instead.
    m_doc.keepLiveNextCueOnList();
    // The list's own answer is used here, not the cue at the old index, which does not exist when
    // the last cue was deleted.
    if (setCurrent)
        m_doc.setCurrentCueAndMode(after);
    m_editor.sendToOutput();
    return after;
}

// Its own inverse: it registers itself with the two cues swapped, so undo and redo alternate
// between them, and the cue put in becomes current each time.
void QZCueStructureEditor::exchangeCueForCueInCueList(const std::shared_ptr<QZCue> &fresh,
                                                      const std::shared_ptr<QZCue> &old,
                                                      const std::shared_ptr<QZCueList> &list)
{
    if (!fresh || !old || !list)
        return;
    m_doc.undoManager().registerUndoWithTarget(this, [this, fresh, old, list] {
        exchangeCueForCueInCueList(old, fresh, list);
    });
    // Looks for the object itself, not its number: a list's only cue is renumbered when cleared,
    // and the copy kept for undo must still find it.
    if (list->indexOfCue(old.get()) == QZCue::kNotFound)
        return;
    m_editor.withLiveStateLock([&] { list->replaceCueWithCue(old, fresh); });
    m_doc.setCurrentCueAndMode(fresh);
    m_editor.sendToOutput();
}

std::shared_ptr<QZCue> QZCueStructureEditor::addNewCurrentCueAfterCue(const std::shared_ptr<QZCue> &cue)
{
    const auto list = m_doc.currentCueList();
    std::shared_ptr<QZCue> created;
    // Adding the cue and filling it share one hold of the lock, so that nobody who takes it meets
    // the new cue half made. Groups and subs are left as their list creates them.
    m_editor.withLiveStateLock([&] {
        created = list->addNewCueAfter(cue.get());
        // A new cue starts holding what the cue before it plays.
        if (created && list == m_doc.cues())
            m_doc.startNewCueFromCueBefore(*created);
    });
    // The alert runs after the lock is released; a modal box under it would hold up everyone
    // waiting for the live state until the operator answers.
    if (!created) {
        AlertRequest alert;
        alert.messageText = QStringLiteral("A new cue cannot be added here.");
        alert.informativeText = QStringLiteral("There is no free cue number after this cue.");
        alert.buttonTitles = {QStringLiteral("OK")};
        AlertPresenter::current()->runModal(alert);
        return nullptr;
    }
    // Undo deletes the created object, and that deletion registers adding the same object back, so
    // redo returns it with whatever it was filled with since.
    m_editor.undoableEdit([&] {
        m_doc.undoManager().registerUndoWithTarget(this, [this, created, list] {
            deleteCueFromCueListSetCurrent(created, list, true);
        });
    });
    setCurrentCueAndUpdate(created);
    return created;
}

bool QZCueStructureEditor::deleteCurrentCue()
{
    // Cue and list are fetched once, before the question, and the deletion uses these same two:
    // what goes is what the question named, even if the current cue changes while it is open.
    const auto cue = m_doc.currentCueForMode(m_doc.displayMode());
    const auto list = m_doc.currentCueList();
    if (!cue || !list)
        return false;
    // The question names what goes, so a stale window cannot delete the wrong one unseen.
    const QString kind = m_doc.displayMode() == 1   ? QStringLiteral("group")
                         : m_doc.displayMode() == 2 ? QStringLiteral("sub")
                                                    : QStringLiteral("cue");
    AlertRequest alert;
    alert.messageText = QStringLiteral("Delete %1 %2?").arg(kind, cue->numberString());
    alert.informativeText = QStringLiteral("Its levels and times are removed from the show.");
    alert.buttonTitles = {QStringLiteral("Cancel"), QStringLiteral("OK")};
    // The answer is the place of the button in buttonTitles, so 0 is Cancel; reordering the titles
    // changes what this test means.
    if (AlertPresenter::current()->runModal(alert) == 0)
        return false;
    setCurrentCueAndUpdate(deleteCueFromCueListSetCurrent(cue, list, true));
    return true;
}

// ---- the pasteboard ----

QByteArray QZCueStructureEditor::archivedCue(const QZCue &cue)
{
    return KeyedArchiver::archivedDataWithRootObject(CueEntry{&cue});
}

// Null entries are left out. The array goes under its own key rather than as a root object, so
// data from here is read by unarchivedCues and data from archivedCue by unarchivedCue.
QByteArray QZCueStructureEditor::archivedCues(const QList<std::shared_ptr<QZCue>> &cues)
{
    std::vector<CueEntry> entries;
    for (const auto &cue : cues)
        if (cue)
            entries.push_back({cue.get()});
    KeyedArchiver archiver;
    archiver.encodeArrayOfObjectsForKey(entries, kCuesKey);
    return archiver.encodedData();
}

// Any kind other than QZSub or QZGroup, a live cue included, comes back as a plain QZCue.
std::shared_ptr<QZCue> QZCueStructureEditor::decodeCue(const KeyedUnarchiver &coder) const
{
    const auto decoded = std::make_shared<QZCue>(coder);
    const QString kind = coder.decodeStringForKey(kClassKey);
    // A group or sub comes back as an entry of its own list's kind.
    const auto home = kind == QLatin1String("QZSub")     ? m_doc.subs()
                      : kind == QLatin1String("QZGroup") ? m_doc.groups()
                                                         : nullptr;
    // A plain cue is returned without the document's channel setup; the paste methods apply that
    // before putting it in a list.
    if (!home)
        return decoded;
    const auto setup = m_doc.channelsSetup();
    // The list creates the entry, so it has the kind that list holds; content and number are then
    // copied over from the decoded cue.
    auto entry = home->createCueWithDocumentChannelsSetupUptimeDowntime(&m_doc, setup.get(), home->defaultUpTime(),
                                                                        home->defaultDownTime());
    entry->setWithCue(*decoded);
    entry->setNumber(decoded->number());
    return entry;
}

// Data that is no archive and an archive without a root object both end here as nullptr, which the
// paste methods accept and ignore.
std::shared_ptr<QZCue> QZCueStructureEditor::unarchivedCue(const QByteArray &data) const
{
    const auto archive = KeyedUnarchiver::fromData(data);
    const auto root = archive ? archive->nestedArchiveForKey(QString::fromLatin1(KeyedArchiver::kRootObjectKey))
                              : std::nullopt;
    if (!root) {
        CTLog::reportStatusLevel(QStringLiteral("pastecue scerr: the pasteboard holds no cue"), StatusLevelNotice);
        return nullptr;
    }
    return decodeCue(*root);
}

// An archive without the array key is logged and gives an empty list, so the paste loops run zero
// times.
QList<std::shared_ptr<QZCue>> QZCueStructureEditor::unarchivedCues(const QByteArray &data) const
{
    QList<std::shared_ptr<QZCue>> cues;
    const auto archive = KeyedUnarchiver::fromData(data);
    if (!archive || !archive->containsValueForKey(kCuesKey)) {
        CTLog::reportStatusLevel(QStringLiteral("pastecues scerr: the pasteboard holds no cues"), StatusLevelNotice);
        return cues;
    }
    for (const KeyedUnarchiver &entry : archive->nestedArchivesForKey(kCuesKey))
        cues.append(decodeCue(entry));
    return cues;
}

void QZCueStructureEditor::copyQZCue(const std::shared_ptr<QZCue> &cue)
{
    // The copy holds what the cue plays, so that it plays the same where it is pasted.
    if (cue)
        putOnPasteboard(kCueType, archivedCue(*m_doc.trackedLevels().playedCue(*cue)));
}

void QZCueStructureEditor::copyCurrentCue()
{
    copyQZCue(m_doc.currentCueForMode(m_doc.displayMode()));
}

// The first matching format wins: one cue, then an array of cues, then XML text. Without a current
// cue in the display mode nothing is pasted.
void QZCueStructureEditor::pasteCues()
{
    const QMimeData *mime = Pasteboard::general()->mimeData();
    if (!m_doc.currentCueForMode(m_doc.displayMode()) || !mime)
        return;
    // One group makes the whole paste a single undo step, however many cues it brings. No path
    // between begin and end may return, or the group would stay open.
    m_editor.beginUndoGroup();
    if (mime->hasFormat(QString::fromLatin1(kCueType)))
        pasteQZCue(unarchivedCue(mime->data(QString::fromLatin1(kCueType))));
    else if (mime->hasFormat(QString::fromLatin1(kCuesType)))
        for (const auto &cue : unarchivedCues(mime->data(QString::fromLatin1(kCuesType))))
            pasteQZCue(cue);
    else if (const auto root = CTXMLObject::rootFromPasteboard(mime))
        m_doc.mergeQZCuesFromXMLRoot(root); // show-file text copied from an editor
    m_editor.endUndoGroup();
}

void QZCueStructureEditor::pasteAsNewCueAfterCurrent(const QZCue &cue)
{
    // The pasted cue plays the levels it holds (a copy holds what its cue
    // played); the cue after it plays what it played.
    if (const auto created = addNewCurrentCueAfterCue(m_doc.currentCueForMode(m_doc.displayMode()))) {
        // The list chose a free number for the new cue; it is saved here and put back after
        // setWithCue, so the pasted cue's number cannot collide with an existing one.
        const float number = created->number();
        // Filling the cue needs no undo action of its own: undo removes the created object and
        // redo puts the same object back, content and all.
        m_editor.withLiveStateLock([&] {
            created->setWithCue(cue);
            created->setNumber(number);
            created->setDocument(&m_doc);
        });
        markChangesOfCueAndNext(created, m_doc.currentCueList());
    }
}

// deleteCueFromCueListSetCurrent also comes here when it runs as the undo of an add, and the test
// below then makes this do nothing.
void QZCueStructureEditor::markChangesOfCues(const std::vector<std::shared_ptr<QZCue>> &cues,
                                             const std::shared_ptr<QZCueList> &list)
{
    // Marks are bookkeeping of the edit being made: undo and redo put back
    // the marks they had.
    if (list == m_doc.cues() && !m_doc.undoManager().isUndoing() && !m_doc.undoManager().isRedoing())
        m_editor.undoableEdit([&] { m_doc.markChangesOfCues(cues); });
}

// A null cue or list, or a cue not in the list, does nothing.
void QZCueStructureEditor::markChangesOfCueAndNext(const std::shared_ptr<QZCue> &cue,
                                                   const std::shared_ptr<QZCueList> &list)
{
    const qint64 index = cue && list ? list->indexOfCue(cue.get()) : QZCue::kNotFound;
    if (index == QZCue::kNotFound)
        return;
    // Two cues suffice, because only they have a new neighbour to be compared with. When 2 is
    // pasted between 1 and 3, cue 2 is compared with 1 and cue 3 with 2, while 4 still follows 3.
    std::vector<std::shared_ptr<QZCue>> touched{cue};
    if (index + 1 < list->count())
        touched.push_back(list->cueAtIndex(index + 1));
    markChangesOfCues(touched, list);
}

// Three outcomes: a cue of another kind than the list's becomes a new cue after the current one;
// one with a free number is added under it; one whose number is taken makes the operator choose.
void QZCueStructureEditor::pasteQZCue(const std::shared_ptr<QZCue> &cue)
{
    const auto list = m_doc.currentCueList();
    if (!cue || !list)
        return;
    if (!list->classMatchesCue(*cue)) {
        pasteAsNewCueAfterCurrent(*cue);
        return;
    }
    // A decoded plain cue has no channel setup yet, so it is fitted to the document's before it
    // enters the list.
    cue->setupWithQZChannelsSetup(m_doc.channelsSetup().get());
    if (addCueToCueListSetCurrent(cue, list, true)) {
        markChangesOfCueAndNext(cue, list);
        setCurrentCueAndUpdate(cue);
        return;
    }
    // The question names what is pasted: a cue, a group or a sub.
    const QString kind = list == m_doc.groups() ? QStringLiteral("group")
                         : list == m_doc.subs() ? QStringLiteral("sub")
                                                : QStringLiteral("cue");
    AlertRequest alert;
    // The first letter is raised and the rest appended, so "cue" opens the sentence as "Cue".
    alert.messageText = QStringLiteral("%1%2 %3 exists.").arg(kind.at(0).toUpper(), kind.mid(1), cue->numberString());
    alert.informativeText =
        QStringLiteral("Replace it with the pasted %1, or give the pasted %1 a new number?").arg(kind);
    alert.buttonTitles = {QStringLiteral("Cancel"), QStringLiteral("Replace"), QStringLiteral("Renumber")};
    const int answer = AlertPresenter::current()->runModal(alert);
    // 1 is Replace and 2 is Renumber, after the order of the titles; any other answer leaves the
    // show as it was.
    if (answer != 1 && answer != 2)
        return;
    m_editor.beginUndoGroup();
    if (answer == 1) {
        const auto old = list->existingCueForCueNumber(cue->number());
        exchangeCueForCueInCueList(cue, old, list);
    } else if (const auto created = addNewCurrentCueAfterCue(m_doc.lastCueForMode(m_doc.displayMode()))) {
        // Renumbering lets the list make a new cue after the last one, only to get a valid number
        // and place, then exchanges the pasted cue for it.
        cue->setNumber(created->number());
        exchangeCueForCueInCueList(cue, created, list);
    }
    markChangesOfCueAndNext(cue, list);
    m_editor.endUndoGroup();
    setCurrentCueAndUpdate(cue);
}

// Merges into the current cue, or else into the entry with the pasted cue's number. With no such
// entry the cue is added as it is; a cue whose kind cannot merge into the list becomes a new cue.
void QZCueStructureEditor::pasteQZCueMergingTakeNonIntensityMergeToCurrent(const std::shared_ptr<QZCue> &cue,
                                                                           bool takeNonIntensity,
                                                                           bool mergeToCurrent)
{
    const auto list = m_doc.currentCueList();
    if (!cue || !list)
        return;
    // When merging into the current cue the kind is not tested, since only levels are taken and
    // the target keeps its own kind.
    if (!list->classMatchesCueForMerge(*cue) && !mergeToCurrent) {
        pasteAsNewCueAfterCurrent(*cue);
        return;
    }
    cue->setupWithQZChannelsSetup(m_doc.channelsSetup().get());
    const auto target = mergeToCurrent ? m_doc.currentCueForMode(m_doc.displayMode())
                                       : list->existingCueForCueNumber(cue->number());
    if (!target) {
        if (addCueToCueListSetCurrent(cue, list, true))
            setCurrentCueAndUpdate(cue);
        return;
    }
    // What the target plays takes the pasted levels, each through the write
    // path, so the merge is recorded in the target as any edit is.
    m_editor.undoableEdit([&] {
        m_editor.editPlayedLevels(target, [&](QZCue &played) {
            played.mergeLevelsHTPFromCueTakeNonIntensity(*cue, takeNonIntensity);
        });
    });
    // Made current as it is: its records are what undo puts back.
    m_doc.setCurrentCueAndMode(target);
    m_editor.sendToOutput();
}

// A single cue goes into the current cue whatever its number. An array of one does the same, while
// in an array of three each goes to the entry with its own number. Unlike pasteCues, this takes no
// XML text.
void QZCueStructureEditor::pasteCuesMergingTakeNonIntensity(bool takeNonIntensity)
{
    const QMimeData *mime = Pasteboard::general()->mimeData();
    if (!m_doc.currentCueForMode(m_doc.displayMode()) || !mime)
        return;
    m_editor.beginUndoGroup();
    if (mime->hasFormat(QString::fromLatin1(kCueType))) {
        pasteQZCueMergingTakeNonIntensityMergeToCurrent(unarchivedCue(mime->data(QString::fromLatin1(kCueType))),
                                                        takeNonIntensity, true);
    } else if (mime->hasFormat(QString::fromLatin1(kCuesType))) {
        // Decoded into a variable first, because the number of cues decides where each one is
        // merged.
        const auto cues = unarchivedCues(mime->data(QString::fromLatin1(kCuesType)));
        for (const auto &cue : cues)
            pasteQZCueMergingTakeNonIntensityMergeToCurrent(cue, takeNonIntensity, cues.size() == 1);
    }
    m_editor.endUndoGroup();
}

} // namespace tessaline
