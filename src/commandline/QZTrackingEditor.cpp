/*
 * Copies channel levels between cues and through one pasteboard, and moves channels into a cue's
 * timing parts. An operation finds its cue, lets subindicesToEdit settle which subindices are
 * meant where that matters, and then makes its change, for level copies and channel moves inside
 * the editor's undoableEdit. Levels to copy are read in the form QZTrackedLevels says the cue
 * plays, not as the cue stores them. Adding a part and flattening change the cue directly under
 * the live state lock. Questions to the user come before the first change.
 */
#include "commandline/QZTrackingEditor.h"

#include "commandline/QZDocumentEditor.h"
#include "cues/QZCue.h"
#include "cues/QZCueList.h"
#include "cues/QZGroup.h"
#include "cues/QZGroupList.h"
#include "cues/QZLiveCue.h"
#include "cues/QZSub.h"
#include "cues/QZTrackedLevels.h"
#include "document/QZCueDocument.h"
#include "foundation/AlertPresenter.h"
#include "patch/QZChannelsSetup.h"
#include "patch/QZSubindexList.h"
#include "patch/QZSubindexRef.h"

namespace tessaline {

namespace {

// One list shared by every editor in the program, built on first use. It is handed out by
// reference so that the setter can assign to it, and it has no lock of its own.
QVariantList &pasteboard()
{
    static QVariantList levels;
    return levels;
}

} // namespace

QZTrackingEditor::QZTrackingEditor(QZDocumentEditor &editor, SubindexChooser chooser)
    : m_editor(editor), m_doc(editor.document()), m_chooser(std::move(chooser))
{
}

// A missing list counts as no subindex in use. When the channels use only one subindex, the answer
// is still the document's current subindex, which need not be that one. With two in use, both go
// to the chooser and its answer is returned unchanged, including none for a cancel.
std::optional<QList<qint64>> QZTrackingEditor::subindicesToEdit(bool onlyHighlighted, bool alwaysAsk) const
{
    const auto inUse = m_doc.channelsSetup()->subindexListForHighlightedChannels(onlyHighlighted);
    const qint64 count = inUse ? inUse->count() : 0;
    if (count < 2 && !alwaysAsk)
        return QList<qint64>{m_doc.currentSubindex()};
    QList<qint64> offered;
    for (qint64 i = 0; i < count; ++i)
        offered.append(inUse->subindexAtIndex(i));
    // Without a chooser nobody can be asked, so every offered subindex is taken.
    return m_chooser ? m_chooser(offered) : std::optional<QList<qint64>>(offered);
}

void QZTrackingEditor::setHighlightedChannelsLevelsInCuesCurrentCue(const QStringList &targets,
                                                                    const std::shared_ptr<QZCue> &source)
{
    auto list = m_doc.currentCueList();
    if (!source || !list || targets.isEmpty())
        return;
    // The same count that subindicesToEdit makes, kept because it also decides below which targets
    // are marked.
    const bool single = [&] {
        const auto inUse = m_doc.channelsSetup()->subindexListForHighlightedChannels(true);
        return !inUse || inUse->count() < 2;
    }();
    // Asked before anything changes, so a cancel leaves the show as it was.
    const auto subindices = subindicesToEdit(true, false);
    if (!subindices)
        return;
    // A sub or a group as the source turns the tracking rule off, even in tracking mode, so each
    // target is then marked.
    const bool tracking = m_doc.trackingMode() && !dynamic_cast<const QZSub *>(source.get())
                          && !dynamic_cast<const QZGroup *>(source.get());
    m_editor.undoableEdit([&] {
        // The list is edited on a copy installed with undo; a source from the
        // list is read from its copy.
        const qint64 sourceIndex = list->indexOfCue(source.get());
        // From here on list is the copy, so the position of the source had to be looked up before
        // this line. A source from outside the list has no position and is read directly.
        list = m_editor.listWithUndo(list);
        const auto groups = static_cast<const QZGroupList *>(m_doc.groups().get());
        // The levels copied are those the source plays.
        const auto from = QZTrackedLevels(*list, groups)
                              .playedCue(sourceIndex == QZCue::kNotFound ? *source : *list->cueAtIndex(sourceIndex));
        const bool markAll = !tracking;
        // The cue after the last target that exists keeps its own level (a
        // last name that finds nothing must not leave the copy tracking on),
        // in either mode.
        std::shared_ptr<QZCue> follower;
        // Searches from the last name backwards. With targets 5, 6 and 99 and no cue 99, the name
        // 99 is passed over and the follower is the cue after 6.
        for (auto name = targets.crbegin(); name != targets.crend() && !follower; ++name)
            if (list->existingCueForNumberString(*name))
                follower = list->cueAfterCueNamed(*name);
        m_editor.withLiveStateLock([&] {
            // The targets hold the levels; the cue after them marks the
            // channels, so a later tracked edit stops there.
            for (qint64 subindex : *subindices) {
                const QVariantList levels =
                    from->levelDictionaryArrayForHighlightedChannelsWithSubindexFirstOnly(subindex, false);
                bool first = true;
                for (const QString &name : targets)
                    if (const auto target = list->existingCueForNumberString(name)) {
                        // With tracking on, one subindex and targets 2, 3 and 4, only cue 2 gets
                        // true here and 3 and 4 get false, so the level tracks through them. With
                        // two or more subindices, or without tracking, all three get true. The
                        // flag falls on the first target that exists, not on the first name, and
                        // starts afresh for each subindex.
                        target->setLevelsFromLevelDictionaryArrayMark(levels, !single || first || markAll);
                        first = false;
                    }
                if (follower)
                    follower->setMarksFromLevelDictionaryArray(levels);
            }
        });
    });
}

void QZTrackingEditor::trackPrevious()
{
    const auto cue = m_doc.currentCueForMode(m_doc.displayMode());
    const auto list = m_doc.currentCueList();
    if (!cue || !list)
        return;
    // The list's previous cue wraps round; the first cue has none.
    const qint64 index = list->indexOfCue(cue.get());
    if (index == QZCue::kNotFound || index == 0)
        return;
    const auto previous = list->prevCue(cue.get());
    if (!previous || previous == cue)
        return;
    m_editor.undoableEdit([&] {
        // The played form also holds levels that only track into the previous cue, so those are
        // copied too.
        const auto played = m_doc.trackedLevels().playedCue(*previous);
        m_editor.editPlayedLevels(cue, [&](QZCue &c) { c.copyLevelsFromCue(*played); });
    });
}

QVariantList QZTrackingEditor::levelsPasteboard()
{
    return pasteboard();
}

void QZTrackingEditor::setLevelsPasteboard(const QVariantList &levels)
{
    pasteboard() = levels;
}

// With fewer than two subindices in use, the current subindex is copied without a question.
// Otherwise the chooser decides, and a cancel leaves the earlier pasteboard content in place.
void QZTrackingEditor::copyChannelLevels()
{
    const auto current = m_doc.currentCueForMode(m_doc.displayMode());
    if (!current)
        return;
    // The levels copied are those the cue plays.
    const auto cue = m_doc.trackedLevels().playedCue(*current);
    const auto inUse = m_doc.channelsSetup()->subindexListForHighlightedChannels(true);
    if (!inUse || inUse->count() < 2) {
        setLevelsPasteboard(cue->levelDictionaryArrayForHighlightedChannelsWithSubindexFirstOnly(
            m_doc.currentSubindex(), true));
        return;
    }
    const auto chosen = subindicesToEdit(true, true);
    if (!chosen)
        return;
    const auto only = QZSubindexList::emptySubindexList();
    // A chosen subindex that is not among those in use gives no reference and drops out.
    for (qint64 subindex : *chosen)
        if (const auto ref = inUse->subindexRefForSubindex(subindex))
            only->addSubindexRef(*ref);
    setLevelsPasteboard(cue->levelDictionaryArrayForHighlightedChannelsWithSubindexList(*only));
}

void QZTrackingEditor::pasteChannelLevels()
{
    const auto cue = m_doc.currentCueForMode(m_doc.displayMode());
    if (!cue)
        return;
    m_editor.undoableEdit([&] {
        // The lock is taken inside the undo bracket, so it covers just the write to the cue.
        m_editor.withLiveStateLock(
            [&] { cue->setLevelsInHilitedChannelsForDocumentLevelDictionaryArray(m_doc, pasteboard()); });
    });
}

std::shared_ptr<QZCue> QZTrackingEditor::cueForPartEdit() const
{
    return m_doc.liveMode() ? m_doc.liveCue()->currentCue() : m_doc.currentCueForMode(m_doc.displayMode());
}

void QZTrackingEditor::moveChannelsToCurrentPart(const std::shared_ptr<QZCue> &cue, const QList<qint64> &subindices,
                                                 bool onlyHighlighted)
{
    const auto setup = m_doc.channelsSetup();
    // The part index is read once, before the edit, so the wanted part must already be current
    // when this is called. Channels count from 1 up to and including numberOfChannels, and all the
    // moves together form one undo step.
    const qint64 part = cue->currentPartIndex();
    m_editor.undoableEdit([&] {
        for (qint64 ch = 1; ch <= setup->numberOfChannels(); ++ch)
            if (!onlyHighlighted || setup->highlightForChannelAtNumber(ch))
                for (qint64 subindex : subindices)
                    m_editor.setCueChannelSubindexPart(cue, ch, subindex, part);
    });
}

void QZTrackingEditor::addHilitedToPart()
{
    const auto cue = cueForPartEdit();
    if (!cue)
        return;
    if (const auto subindices = subindicesToEdit(true, false))
        moveChannelsToCurrentPart(cue, *subindices, true);
}

void QZTrackingEditor::hiliteCurrentPart()
{
    // Highlighting is no edit of the show, so there is no undo step, but the output is still sent.
    if (const auto cue = m_doc.currentCueForMode(m_doc.displayMode())) {
        cue->hiliteCurrentPart();
        m_editor.sendToOutput();
    }
}

bool QZTrackingEditor::confirmNewPart(const QZCue &cue) const
{
    AlertRequest alert;
    alert.messageText = QStringLiteral("Add a new part to this cue?");
    // A cue with no added parts counts as part 1 itself, so its first added part is shown as part
    // 2. Only the answer 0, the place of OK in the button list, counts as a yes.
    alert.informativeText = QStringLiteral("The new part will be part %1?").arg(cue.numberOfParts() + 2);
    alert.buttonTitles = {QStringLiteral("OK"), QStringLiteral("Cancel")};
    return AlertPresenter::current()->runModal(alert) == 0;
}

void QZTrackingEditor::addDelayedPart(QZCue &cue) const
{
    // Taken before the new part exists, so it is the length of the fades already there. With a
    // length of 5 and a default time of 2, the new part waits 5 and then fades for 2, both up and
    // down.
    const double length = cue.cueLength();
    const double time = m_doc.cues()->defaultDelayTime();
    std::lock_guard<std::recursive_mutex> live(m_doc.liveStateLock());
    cue.addNewPartWithIDName(0);
    const qint64 index = cue.numberOfParts();
    // Has to be made current here, because moveChannelsToCurrentPart asks the cue for its current
    // part afterwards.
    cue.setCurrentPart(index);
    cue.setUpDelayPart(length, index);
    cue.setDownDelayPart(length, index);
    cue.setUpPart(time, index);
    cue.setDownPart(time, index);
}

bool QZTrackingEditor::autoDelaySelectedChannels()
{
    return autoDelay(true);
}

bool QZTrackingEditor::autoDelaySubChannels()
{
    return autoDelay(false);
}

bool QZTrackingEditor::autoDelay(bool highlightedOnly)
{
    const auto cue = cueForPartEdit();
    if (!cue || !confirmNewPart(*cue))
        return false;
    // Asked before the part is added, so a cancel adds nothing. Every
    // channel's form always asks which subindices move.
    const auto subindices = subindicesToEdit(highlightedOnly, !highlightedOnly);
    if (!subindices)
        return false;
    // The order matters: the part must exist and be current before the channels can move into it.
    addDelayedPart(*cue);
    moveChannelsToCurrentPart(cue, *subindices, highlightedOnly);
    return true;
}

void QZTrackingEditor::flattenParts()
{
    if (const auto cue = m_doc.currentCueForMode(m_doc.displayMode())) {
        {
            // The inner braces release the lock before the output is sent.
            std::lock_guard<std::recursive_mutex> live(m_doc.liveStateLock());
            cue->flattenParts();
        }
        m_editor.sendToOutput();
    }
}

} // namespace tessaline
