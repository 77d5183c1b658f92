/*
 * Decides which edit-menu actions can run on the current cue of the display mode, and carries them
 * out. An action passes an availability check first and is then dispatched inside the command
 * line's runAsking, going on to the cue structure, tracking or document editor that does the work.
 * The cue is looked up afresh at each stage, and the dispatch leans on the check having found what
 * the action needs. Level clearing takes different routes for a running live cue, an idle live
 * cue, a cue of the main list, and a group or sub.
 */
#include "commandline/QZEditActions.h"

#include "commandline/QZCommandLineController.h"
#include "commandline/QZDocumentEditor.h"
#include "commandline/QZTrackingEditor.h"
#include "cues/QZAutoSubMaker.h"
#include "cues/QZCue.h"
#include "cues/QZCueList.h"
#include "cues/QZGroupList.h"
#include "cues/QZLiveCue.h"
#include "cues/QZSubList.h"
#include "cues/QZTrackedLevels.h"
#include "document/QZCueDocument.h"
#include "foundation/AlertPresenter.h"
#include "patch/QZChannelsSetup.h"
#include "platform/CTNumberText.h"
#include "platform/Pasteboard.h"

#include <QMimeData>

namespace tessaline {

QZEditActions::QZEditActions(QZCommandLineController &commandLine)
    : m_cl(commandLine), m_doc(commandLine.document()), m_editor(commandLine.editor()),
      m_tracking(commandLine.tracking()), m_cues(commandLine.editor())
{
}

// Channel numbers start at 1, so the loop includes the count itself. It stops at the first
// highlighted channel, and a patch with no channels answers false. A channels setup must exist.
bool QZEditActions::anyHighlighted() const
{
    const auto setup = m_doc.channelsSetup();
    for (qint64 ch = 1; ch <= setup->numberOfChannels(); ++ch)
        if (setup->highlightForChannelAtNumber(ch))
            return true;
    return false;
}

// Both conditions count: an idle live cue answers false, which lets clearLevelsOfSubindex go on to
// its undoable branches.
bool QZEditActions::runningLiveCueIsCurrent() const
{
    return m_doc.liveMode() && m_doc.liveCue()->isRunning();
}

// The cases of step() use the cue, list or part without testing for null, so the conditions here
// are their preconditions. Loosening one means adding the check there. An action not named in the
// switch falls to the default and needs only a current cue.
bool QZEditActions::isEnabled(Action action) const
{
    const bool live = m_doc.liveMode();
    const auto cue = m_doc.currentCueForMode(m_doc.displayMode());
    // Asking the clipboard is a round trip to the display server: only the
    // paste items do (the toolbar asks the others at every change).
    const auto cuesOnPasteboard = [] {
        const QMimeData *mime = Pasteboard::general()->mimeData();
        return mime
               && (mime->hasFormat(QString::fromLatin1(QZCueStructureEditor::kCueType))
                   || mime->hasFormat(QString::fromLatin1(QZCueStructureEditor::kCuesType)));
    };
    // In live mode the delay actions depend on the cue the live cue holds as its current one, not
    // on the live cue itself; otherwise this is the edited cue.
    const auto partCue = live ? m_doc.liveCue()->currentCue() : cue;
    switch (action) {
    case Action::NextCue:
    case Action::PrevCue:
    case Action::AddCue:
    case Action::DeleteCue:
    case Action::CopyCue:
    case Action::CutCue:
        return !live && cue;
    case Action::GotoCurrentCue:
        return !live && m_doc.liveCue()->currentCue();
    case Action::PasteCues:
    case Action::PasteCuesMerging:
    case Action::PasteCuesMergingAllParameters:
        return cue && cuesOnPasteboard();
    case Action::MarkSelected:
    case Action::UnmarkSelected:
    case Action::HomeAllSelectedLevels:
    case Action::HomeSelectedLevels:
    case Action::RecordCurrentLevelsAsHome:
    case Action::DimUnselectedChannels:
    case Action::CopyChannelLevels:
    case Action::AddHilitedToPart:
        return cue && anyHighlighted();
    case Action::PasteChannelLevels:
        return cue && anyHighlighted() && !QZTrackingEditor::levelsPasteboard().isEmpty();
    case Action::AutocreateGroups:
        // step() treats mode 1 as groups and anything else as subs, so a further mode let through
        // here would overwrite the subs.
        return !live && (m_doc.displayMode() == 1 || m_doc.displayMode() == 2);
    case Action::TrackPrevious: {
        const auto list = m_doc.currentCueList();
        const qint64 index = cue && list ? list->indexOfCue(cue.get()) : QZCue::kNotFound;
        // The first cue, at index 0, has nothing before it to track from. Not found is tested on
        // its own, so the result doesn't depend on the sign of kNotFound.
        return index != QZCue::kNotFound && index > 0;
    }
    case Action::HiliteCurrentPart:
    case Action::FlattenParts:
        return cue && cue->numberOfParts() > 0;
    case Action::AutoDelaySelectedChannels:
        return partCue && anyHighlighted();
    case Action::AutoDelaySubChannels:
        return bool(partCue);
    default:
        return bool(cue);
    }
}

// False means the action was unavailable and nothing ran. True means only that step() was run: it
// may still have changed nothing, for instance when no parameters were chosen.
bool QZEditActions::perform(Action action)
{
    if (!isEnabled(action))
        return false;
    m_cl.runAsking([&] { step(action); });
    return true;
}

// When the list has no cue in that direction the target is null and the current cue stays as it
// is.
void QZEditActions::moveToCue(bool next)
{
    const auto list = m_doc.currentCueList();
    const auto cue = m_doc.currentCueForMode(m_doc.displayMode());
    const auto target = next ? list->nextCueLinkFx(cue.get(), false, false) : list->prevCue(cue.get());
    if (target)
        m_doc.setCurrentCueAndUpdate(target);
}

// The copy takes the cue's place first and is edited afterwards, so undo brings back the original,
// which the edit never touched. By then the copy is the current cue and the edit bypasses the
// document's setters, hence the live-state lock against the output pass.
void QZEditActions::replaceByCopy(const std::function<void(QZCue &)> &edit)
{
    const auto cue = m_doc.currentCueForMode(m_doc.displayMode());
    if (!cue)
        return;
    const auto copy = cue->copy();
    m_editor.undoableEdit([&] {
        m_cues.undoableReplaceCurrentCueMatchingCue(copy);
        m_editor.withLiveStateLock([&] { edit(*copy); });
    });
}

void QZEditActions::unmark(bool highlightedOnly)
{
    // Unmarking everything in live mode goes straight to the live cue, without asking which
    // parameters are meant.
    if (m_doc.liveMode() && !highlightedOnly) {
        m_editor.undoableEdit([&] { m_editor.unmarkLiveCue(); });
        return;
    }
    // Asked before the undo group opens, so that no answer leaves no empty group behind.
    const auto chosen = m_tracking.subindicesToEdit(highlightedOnly, false);
    if (!chosen)
        return;
    m_editor.undoableEdit([&] {
        // With tracking on, a cue of the list that tracks from the cue
        // before it takes that cue's level where it is unmarked: an edit,
        // which runs on into the cues after it. Otherwise only marks change.
        const auto cue = m_doc.currentCueForMode(m_doc.displayMode());
        const auto list = m_doc.cues();
        const qint64 index = cue && list ? list->indexOfCue(cue.get()) : QZCue::kNotFound;
        // A cue of another list (a group, a sub) has no cue before it here.
        const bool inList = index != QZCue::kNotFound && index > 0;
        const auto previous = inList ? list->cueAtIndex(index - 1) : nullptr;
        // Levels have to be taken over before the marks go, because only parameters the cue still
        // marks are given the earlier level. If the cue marks a channel at 80 and the cue before
        // it holds 30, the channel first becomes 30 and then loses its mark; the other way round
        // it would stay at 80.
        if (!m_doc.liveMode() && m_doc.trackingMode() && previous && QZTrackedLevels::tracksFrom(*cue, *previous))
            m_editor.setLevelsOfChosenParametersFromCue(*previous, highlightedOnly, *chosen);
        m_editor.setMarkOfHighlightedChannels(false, highlightedOnly, *chosen);
    });
}

// A negative subindex stands for all parameters. The running case is handled first, then the idle
// live cue, and only then cues that belong to a list.
void QZEditActions::clearLevelsOfSubindex(qint64 subindex)
{
    if (runningLiveCueIsCurrent()) {
        if (subindex < 0) {
            AlertRequest alert;
            alert.style = AlertRequest::Style::Informational;
            alert.messageText = QStringLiteral("Can't clear all levels while cue is running!");
            alert.buttonTitles = {QStringLiteral("OK")};
            AlertPresenter::current()->runModal(alert);
        } else {
            // With 512 channels the text is "1>512@0". It carries no subindex; the only
            // non-negative one passed in this code is the current subindex, from
            // ClearCurrentLevels.
            m_cl.doExternalCommandString(QString::asprintf("1>%lli@0", m_doc.numberOfChannels()));
        }
        return;
    }
    const auto cue = m_doc.currentCueForMode(m_doc.displayMode());
    if (cue && cue == std::static_pointer_cast<QZCue>(m_doc.liveCue())) {
        clearIdleLiveCueLevels(*cue, subindex);
        return;
    }
    editLevels([subindex](QZCue &levels) { levels.clearLevelsForSubindex(subindex); });
}

void QZEditActions::editLevels(const std::function<void(QZCue &)> &edit)
{
    const auto cue = m_doc.currentCueForMode(m_doc.displayMode());
    if (!cue)
        return;
    // The lists are compared by identity: only the document's own cue list takes the tracking
    // route.
    if (m_doc.currentCueList() == m_doc.cues()) {
        // What the cue plays is edited, each level through the write path,
        // so that with tracking on the cues after it that played the old
        // level take the new one.
        m_editor.undoableEdit([&] { m_editor.editPlayedLevels(cue, edit); });
        return;
    }
    // A group or sub has no cues after it to track into.
    replaceByCopy(edit);
}

void QZEditActions::clearIdleLiveCueLevels(QZCue &live, qint64 subindex)
{
    // The live cue is not in a list to be replaced by a copy: its levels are
    // set to 0 (and marked as live changes) one by one, undoably, the way a
    // typed "@0" sets them.
    std::vector<std::pair<qint64, qint64>> lit;
    // The levels to clear are collected before any is written, so the setters don't change the
    // records while they are being walked. Records are indexed from 0 and channels from 1: record
    // 4 is channel 5.
    const auto &channels = live.channels();
    for (size_t i = 0; i < channels.size(); ++i)
        for (const QZQLevel &level : channels[i].levels())
            if (level.level() != 0 && (subindex < 0 || level.subindex() == subindex))
                lit.emplace_back(qint64(i) + 1, level.subindex());
    // With nothing above or below 0 to clear, no undo step is recorded.
    if (lit.empty())
        return;
    // The setters take a shared pointer, so the live cue passed in must already be owned by one.
    const auto cue = live.shared_from_this();
    m_editor.undoableEdit([&] {
        for (const auto &[channel, s] : lit) {
            m_editor.setCueChannelSubindexLevel(cue, channel, s, 0);
            m_editor.setCueChannelSubindexMark(cue, channel, s, true);
        }
    });
}

// Call it through perform(), which has checked availability. The cue is fetched once, before the
// action runs, so after an edit that replaces the current cue it still points to the earlier one.
void QZEditActions::step(Action action)
{
    const auto cue = m_doc.currentCueForMode(m_doc.displayMode());
    switch (action) {
    case Action::NextCue: moveToCue(true); break;
    case Action::PrevCue: moveToCue(false); break;
    case Action::GotoCurrentCue: m_doc.setCurrentCueAndUpdate(m_doc.liveCue()->currentCue()); break;
    case Action::AddCue: m_editor.undoableEdit([&] { m_cues.addNewCurrentCueAfterCue(cue); }); break;
    case Action::DeleteCue: m_editor.undoableEdit([&] { m_cues.deleteCurrentCue(); }); break;
    case Action::CopyCue: m_cues.copyCurrentCue(); break;
    case Action::CutCue:
        // Copying comes first, while the cue is still the current one, and stays outside the undo
        // group, which covers only the deletion.
        m_cues.copyCurrentCue();
        m_editor.undoableEdit([&] { m_cues.deleteCurrentCue(); });
        break;
    case Action::PasteCues: m_cues.pasteCues(); break;
    case Action::PasteCuesMerging: m_cues.pasteCuesMergingTakeNonIntensity(false); break;
    case Action::PasteCuesMergingAllParameters: m_cues.pasteCuesMergingTakeNonIntensity(true); break;
    case Action::MarkAll:
    case Action::MarkSelected: {
        const bool highlightedOnly = action == Action::MarkSelected;
        if (const auto chosen = m_tracking.subindicesToEdit(highlightedOnly, false))
            m_editor.undoableEdit([&] { m_editor.setMarkOfHighlightedChannels(true, highlightedOnly, *chosen); });
        break;
    }
    case Action::UnmarkAll: unmark(false); break;
    case Action::UnmarkSelected: unmark(true); break;
    // Only marks of the current parameter count. Every channel loses its highlight before the
    // marked ones are added, so the old selection doesn't linger: with 1 and 2 highlighted and 2
    // and 3 marked, 1 is dropped and 2 and 3 are added.
    case Action::SelectMarked: {
        const auto setup = m_doc.channelsSetup();
        const qint64 subindex = m_doc.currentSubindex();
        m_cl.clearCommandLine();
        for (qint64 ch = 1; ch <= setup->numberOfChannels(); ++ch) {
            const bool marked = cue->markForChannelSubindex(ch, subindex);
            setup->setHighlightForChannelAtNumber(false, ch);
            if (marked)
                m_cl.addChannelToCommandLineToggle(ch, true);
        }
        break;
    }
    case Action::UpdateTracking:
        m_editor.undoableEdit([&] { m_doc.markDifferencesInAllCues(); });
        break;
    case Action::SelectNonZeroChannels:
        (m_doc.liveMode() ? std::static_pointer_cast<QZCue>(m_doc.liveCue()) : cue)->hiliteNonZeroChannels();
        // The selection becomes the command line's last command too, so "@"
        // on an empty line acts on it and not on the channels typed before.
        m_cl.setLastCommand(m_doc.lastCommand());
        break;
    case Action::DimUnselectedChannels: m_editor.dimUnselectedChannels(); break;
    case Action::ClearLevels: clearLevelsOfSubindex(-1); break;
    case Action::ClearCurrentLevels: clearLevelsOfSubindex(m_doc.currentSubindex()); break;
    // Works on the whole list being shown, not just one cue. The copy is cleared before it is
    // installed, so the list in use isn't altered and undo can put it back.
    case Action::ClearAllLevels: {
        auto copy = m_doc.currentCueList()->copy();
        copy->clearLevels();
        m_editor.undoableEdit([&] { m_doc.setCurrentCueListWithUndo(copy); });
        break;
    }
    case Action::HomeAllLevels:
    case Action::HomeAllSelectedLevels:
        m_editor.undoableEdit([&] {
            m_editor.sendChannelsCompletelyHomeHighlightedOnly(action == Action::HomeAllSelectedLevels);
        });
        break;
    case Action::HomeSelectedLevels:
        if (const auto chosen = m_tracking.subindicesToEdit(true, false))
            m_editor.undoableEdit([&] { m_editor.sendHighlightedChannelsToHome(*chosen); });
        break;
    case Action::RecordCurrentLevelsAsHome:
        if (const auto chosen = m_tracking.subindicesToEdit(true, false))
            m_editor.undoableEdit([&] { m_editor.recordHomeForHighlightedChannels(*chosen); });
        break;
    // The generated list replaces the whole group or sub list as one undoable edit, rather than
    // adding to it.
    case Action::AutocreateGroups: {
        const auto setup = m_doc.channelsSetup();
        const auto maker = QZAutoSubMaker::subMakerWithChannelsSetup(setup.get());
        m_editor.undoableEdit([&] {
            if (m_doc.displayMode() == 1)
                m_doc.setGroupsWithUndo(maker->makeGroupListWithOwner(&m_doc));
            else
                m_doc.setSubsWithUndo(maker->makeSubListWithOwner(&m_doc));
        });
        break;
    }
    case Action::AnalyzeCues: m_editor.undoableEdit([&] { m_doc.analyzeCues(m_doc.currentCueList()); }); break;
    case Action::TrackPrevious: m_tracking.trackPrevious(); break;
    case Action::CopyChannelLevels: m_tracking.copyChannelLevels(); break;
    case Action::PasteChannelLevels: m_tracking.pasteChannelLevels(); break;
    case Action::AddHilitedToPart: m_tracking.addHilitedToPart(); break;
    case Action::HiliteCurrentPart: m_tracking.hiliteCurrentPart(); break;
    case Action::AutoDelaySelectedChannels: m_tracking.autoDelaySelectedChannels(); break;
    case Action::AutoDelaySubChannels: m_tracking.autoDelaySubChannels(); break;
    case Action::FlattenParts: m_tracking.flattenParts(); break;
    }
}

bool QZEditActions::doInsertChannel(const QString &text)
{
    return changeChannel(text, true);
}

bool QZEditActions::doDeleteChannel(const QString &text)
{
    return changeChannel(text, false);
}

// Shared by insert and delete. Text that is empty or out of range is refused before an undo group
// opens: with 512 channels, 513 and -1 both answer false. Otherwise the result is the document's
// own answer.
bool QZEditActions::changeChannel(const QString &text, bool insert)
{
    if (text.isEmpty())
        return false;
    const qint64 n = integerValue(text);
    if (n < 0 || n > m_doc.numberOfChannels())
        return false;
    // This opens a bare undo group without the refresh bracket of undoableEdit, so nothing here
    // asks for a display refresh or sends to the output. The group is closed whether or not the
    // document accepted the change.
    m_editor.beginUndoGroup();
    const bool done = insert ? m_doc.undoableInsertChannel(n) : m_doc.undoableDeleteChannel(n);
    m_editor.endUndoGroup();
    return done;
}

} // namespace tessaline
