/*
 * Backs the inspector page for a cue, group or sub: fields() gathers what the page shows, and the
 * change methods turn typed text and clicks into document edits. Two targets must be kept apart:
 * currentCue() is the entry of the display mode, while cueBeingEdited() is the live cue's next cue
 * in live mode and receives times, follow, link and notes. Note text is written late, when
 * checkTextViewsNeedUpdate() runs. Action edits register undo steps that call the same setters,
 * which is what makes redo work.
 */
#include "app/inspector/QZInspectorController.h"

#include "foundation/CTLog.h"
#include "foundation/CTStatusMessage.h"

#include "app/tables/CueTableEditing.h"

#include "cues/QZCueNumberText.h"
#include "commandline/QZCueStructureEditor.h"
#include "commandline/QZDocumentEditor.h"
#include "cues/QZCue.h"
#include "cues/QZCueAction.h"
#include "cues/QZCueActions.h"
#include "cues/QZCueList.h"
#include "cues/QZCueTime.h"
#include "cues/QZGroupList.h"
#include "cues/QZLiveCue.h"
#include "cues/QZSub.h"
#include "document/QZCueDocument.h"
#include "foundation/AlertPresenter.h"
#include "platform/CTUndoManager.h"

#include <cmath>

namespace tessaline {

namespace {

// Compared with the document's displayMode(). The -1 that cueLabelWithModeForInspector accepts is
// not a mode but asks for the current one.
constexpr int kCueMode = 0;
constexpr int kGroupMode = 1;
constexpr int kSubMode = 2;

// The actions of a cue with one change, as a fresh list the cue takes whole.
template <typename Fn> void changeActions(QZCue &cue, Fn fn)
{
    // A separate list, so fn does not disturb the cue's own while it works; a cue without actions
    // starts from an empty one. The action objects themselves are shared, so undo steps that hold
    // one still refer to the action in the cue.
    QList<std::shared_ptr<QZCueAction>> list = cue.actions() ? cue.actions()->actions()
                                                             : QList<std::shared_ptr<QZCueAction>>();
    fn(list);
    auto actions = QZCueActions::cueActions();
    for (auto &action : list)
        actions->addAction(action);
    cue.setActions(actions);
}

} // namespace

QZInspectorController::QZInspectorController(QZCueDocument &document, QZDocumentEditor &editor,
                                             QZCueStructureEditor &cues)
    : m_doc(document)
    , m_editor(editor)
    , m_cues(cues)
{
}

QZInspectorController::~QZInspectorController()
{
    // Undo steps registered here capture this and would call a destroyed controller if they stayed
    // on the stack.
    m_doc.undoManager().removeAllActionsWithTarget(this);
}

std::shared_ptr<QZCue> QZInspectorController::currentCue() const
{
    return m_doc.currentCueForMode(m_doc.displayMode());
}

std::shared_ptr<QZCue> QZInspectorController::cueBeingEdited() const
{
    // Null in live mode when there is no live cue, so each caller tests the result.
    if (m_doc.liveMode())
        return m_doc.liveCue() ? m_doc.liveCue()->nextCue() : nullptr;
    return currentCue();
}

std::shared_ptr<QZCue> QZInspectorController::currentSub() const
{
    // Null outside sub mode, which makes the sub toggles do nothing on the other pages.
    return m_doc.displayMode() == kSubMode ? m_doc.currentQZSub() : nullptr;
}

template <typename Fn> void QZInspectorController::edit(const std::shared_ptr<QZCue> &cue, const char *what, Fn fn)
{
    // Names the undo step after the cue and the field, then lets the document editor run fn as
    // that step. The cue must not be null.
    m_editor.undoableEdit(CueTableEditing::undoName(*cue, QLatin1String(what)), fn);
}

QString QZInspectorController::cueLabelWithModeForInspector(int mode, bool forInspector) const
{
    if (mode == -1)
        mode = m_doc.displayMode();
    if (mode == kSubMode)
        return QStringLiteral("Sub:");
    if (mode == kGroupMode)
        return QStringLiteral("Group:");
    if (forInspector && m_doc.liveMode())
        return QStringLiteral("Next Cue:");
    return QStringLiteral("Cue:");
}

// Cuts off extra digits and does not round: in cue mode 3.27 becomes 32.7, then 32, then 3.2; for
// groups and subs it becomes 3. Text that is not a number gives 0.
float QZInspectorController::cuefieldValueForMode(const QString &text) const
{
    const double value = text.trimmed().toDouble();
    if (m_doc.displayMode() == kCueMode)
        return float(std::trunc(value * 10.0) / 10.0);
    return float(std::trunc(value));
}

QZInspectorController::Fields QZInspectorController::fields() const
{
    Fields f;
    const auto cue = currentCue();
    // Without an entry the page gets the defaults of Fields unchanged.
    if (!cue)
        return f;
    const int mode = m_doc.displayMode();
    const bool live = m_doc.liveMode();
    f.hasCue = true;
    f.number = cue->numberString();
    f.numberEnabled = !live;
    f.label = cueLabelWithModeForInspector(-1, true);
    // The heading names the entry as the label does: live, the page shows
    // the next cue, not the one on stage that the toolbar names.
    f.heading = mode == kGroupMode ? QString() : QStringLiteral("%1 %2").arg(f.label, f.number);
    f.what = cue->what();
    f.timesEnabled = mode != kGroupMode;
    if (f.timesEnabled) {
        f.up = cue->upStringForCurrentPart();
        f.down = cue->downStringForCurrentPart();
    }
    // The part index counts from 0, so index 0 is shown as "Part 1". A cue without parts leaves
    // the text empty.
    if (cue->numberOfParts() > 0)
        f.part = QStringLiteral("Part %1").arg(cue->currentPartIndex() + 1);
    if (mode == kCueMode) {
        f.cueOnlyFieldsEnabled = true;
        f.upDelay = cue->upDelayStringForCurrentPart();
        f.downDelay = cue->downDelayStringForCurrentPart();
        f.followon = cue->followonString();
        f.link = cue->linkString();
        f.when = cue->when();
        f.cueChecksVisible = true;
        f.cueChecksEnabled = !live;
        f.block = cue->block();
        f.only = cue->only();
        f.actionsOnly = cue->actionsOnly();
        f.actionsEnabled = !live;
        f.actionsLabel = QStringLiteral("Actions:");
    } else if (mode == kSubMode) {
        f.subChecksVisible = true;
        // An entry that is not a QZSub keeps the default sub values.
        if (const auto sub = std::dynamic_pointer_cast<QZSub>(cue)) {
            f.niMode = !sub->nonIntensityMode();
            f.niLive = sub->nonIntensitySetsLive();
            f.inhibitive = sub->inhibitive();
            f.independent = sub->independent();
            f.effect = sub->effectString();
        }
        f.actionsLabel = QStringLiteral("Effect:");
    } else {
        f.actionsLabel = QStringLiteral("Actions:");
    }
    return f;
}

bool QZInspectorController::askReplace(const QString &message) const
{
    // An installed callback answers in place of the alert. With the alert, button 0 is OK, so
    // anything else means no.
    if (m_askReplace)
        return m_askReplace(message);
    return AlertPresenter::ask(message, QStringLiteral("OK replaces it with the cue you are editing."),
                               {QStringLiteral("OK"), QStringLiteral("Cancel")}) == 0;
}

// Returns the text the field should show afterwards: the old number when the entry is refused,
// otherwise the new one in its standard form.
QString QZInspectorController::cueNumberChanged(const QString &text)
{
    const auto cue = currentCue();
    if (!cue)
        return text;
    // Unreadable text arrives as 0 and is turned away by the test below, together with negative
    // numbers.
    const float n = cuefieldValueForMode(text);
    // Finer numbers than the lists show (5.002 beside 5) are not taken.
    if (n <= 0 || !QZCueNumberText::isCueNumber(n))
        return QZCueTime::cueFormattedFloat(cue->number());
    // No change means no undo step, but the text is still tidied, so "3.27" typed for cue 3.2 goes
    // back to 3.2.
    if (n == cue->number())
        return QZCueTime::cueFormattedFloat(n);
    const auto list = m_doc.currentCueList();
    if (!list)
        return cue->numberString();
    // Another entry holds the number already. Finding the edited cue itself is no conflict.
    if (const auto existing = list->existingCueForCueNumber(n); existing && existing != cue) {
        // "Cue 3 already exists.": the label without its colon.
        QString kind = cueLabelWithModeForInspector(-1, false);
        kind.chop(kind.endsWith(QLatin1Char(':')) ? 1 : 0);
        const QString message = QStringLiteral("%1 %2 already exists.").arg(kind, existing->numberString());
        if (!askReplace(message))
            return cue->numberString();
        // The edited cue takes the existing one's number and place.
        std::lock_guard<std::recursive_mutex> live(m_doc.liveStateLock());
        // Replacing and renumbering share one hold of the lock, so no other holder can see the cue
        // in its new place with its old number.
        list->replaceCueWithCue(existing, cue);
        cue->setNumber(n);
        m_doc.updateDisplay();
        return cue->numberString();
    }
    edit(cue, "Number", [&] { m_editor.setCueNumberObject(cue, QString::number(double(n))); });
    // The new number may belong elsewhere in the order, so the list is sorted before the display
    // is refreshed.
    list->sortCues();
    m_doc.updateDisplay();
    return cue->numberString();
}

// Shared path of the four time fields. The two getters supply the text to compare with: current
// for live mode, currentForPart otherwise. The setter writes to the cue's current part in both
// cases. goFields asks for the m_goFields callback after a live edit.
void QZInspectorController::editTime(const QString &text, QString (QZCue::*current)() const,
                                     QString (QZCue::*currentForPart)() const,
                                     void (QZDocumentEditor::*setter)(const std::shared_ptr<QZCue> &, qint64,
                                                                      const QString &),
                                     bool goFields, const char *what)
{
    const auto cue = cueBeingEdited();
    if (!cue)
        return;
    const bool live = m_doc.liveMode();
    // Text equal to the present value ends here, so leaving a field unchanged adds no undo step.
    if (text == (live ? ((*cue).*current)() : ((*cue).*currentForPart)()))
        return;
    edit(cue, what, [&] { (m_editor.*setter)(cue, cue->currentPartIndex(), text); });
    if (live && goFields && m_goFields)
        m_goFields();
}

void QZInspectorController::cueUpChanged(const QString &text)
{
    // The up time is converted before editTime compares it, so the comparison and the stored value
    // use the same form. The other three times are passed on as typed.
    editTime(QZCueTime::requiredTimeStringValueOfField(text), &QZCue::upString, &QZCue::upStringForCurrentPart,
             &QZDocumentEditor::setCuePartUptimeObject, true, "Up");
}

void QZInspectorController::cueDownChanged(const QString &text)
{
    editTime(text, &QZCue::downString, &QZCue::downStringForCurrentPart, &QZDocumentEditor::setCuePartDowntimeObject,
             true, "Down");
}

void QZInspectorController::cueUpDelayChanged(const QString &text)
{
    // Delays pass false, so a live edit of one does not call m_goFields.
    editTime(text, &QZCue::upDelayString, &QZCue::upDelayStringForCurrentPart,
             &QZDocumentEditor::setCuePartUpdelayObject, false, "Up Delay");
}

void QZInspectorController::cueDownDelayChanged(const QString &text)
{
    editTime(text, &QZCue::downDelayString, &QZCue::downDelayStringForCurrentPart,
             &QZDocumentEditor::setCuePartDowndelayObject, false, "Down Delay");
}

void QZInspectorController::cueFollowonChanged(const QString &text)
{
    const auto cue = cueBeingEdited();
    // The same rule as for times: unchanged text makes no undo step. Follow and link belong to the
    // whole cue, so no part index is passed.
    if (cue && text != cue->followonString())
        edit(cue, "Follow", [&] { m_editor.setCueFollowObject(cue, text); });
}

void QZInspectorController::cueLinkChanged(const QString &text)
{
    const auto cue = cueBeingEdited();
    if (cue && text != cue->linkString())
        edit(cue, "Link", [&] { m_editor.setCueLinkObject(cue, text); });
}

// Entering the up time that is already there copies it to the down time. With an up time of 5,
// entering 5 sets down to 5 and returns true; entering 7 changes nothing and returns false, which
// leaves the text to the caller.
bool QZInspectorController::enterInUpField(const QString &text)
{
    const auto current = currentCue();
    const auto cue = cueBeingEdited();
    const QString value = QZCueTime::requiredTimeStringValueOfField(text);
    // The comparison uses the current cue, but the write below goes to cueBeingEdited(), which in
    // live mode is the next cue.
    if (!current || !cue || value != current->upStringForCurrentPart())
        return false;
    edit(cue, "Down", [&] { m_editor.setCuePartDowntimeObject(cue, cue->currentPartIndex(), value); });
    if (m_doc.liveMode() && m_goFields)
        m_goFields();
    return true;
}

bool QZInspectorController::enterInUpDelayField(const QString &text)
{
    // Works as enterInUpField does, for the delays, but converts the text with
    // timeStringValueOfField and does not call m_goFields.
    const auto current = currentCue();
    const auto cue = cueBeingEdited();
    const QString value = QZCueTime::timeStringValueOfField(text);
    if (!current || !cue || value != current->upDelayStringForCurrentPart())
        return false;
    edit(cue, "Down Delay", [&] { m_editor.setCuePartDowndelayObject(cue, cue->currentPartIndex(), value); });
    return true;
}

void QZInspectorController::setCueWhen(const std::shared_ptr<QZCue> &cue, const std::optional<CTAttributedString> &when)
{
    // Registered before the change so that old holds the earlier text. Undo comes back through
    // this method and registers the way forward again. The step holds the cue, so it stays alive
    // even if it leaves the list.
    m_doc.undoManager().registerUndoWithTarget(this, [this, cue, old = cue->when()] { setCueWhen(cue, old); });
    cue->setWhen(when);
}

void QZInspectorController::whatDidChange()
{
    // Only the first change since the last write records the cue. If the selection then moves from
    // cue 3 to cue 4, the pending text still goes to cue 3.
    if (!m_whatneedsupdate)
        m_whatCue = cueBeingEdited();
    m_whatneedsupdate = true;
}

void QZInspectorController::whenDidChange()
{
    // Kept apart from the other text, so each can be pending alone and for a different cue.
    if (!m_whenneedsupdate)
        m_whenCue = cueBeingEdited();
    m_whenneedsupdate = true;
}

// Must run before the text views are loaded with another entry, because the text is fetched from
// m_whatSource and m_whenSource only now and would otherwise be the new entry's.
void QZInspectorController::checkTextViewsNeedUpdate()
{
    // An entry deleted since keeps nothing: the text goes with it.
    if (m_whatneedsupdate) {
        // Cleared before the edit, so a call that comes back here during it does not write the
        // same text twice.
        m_whatneedsupdate = false;
        if (const auto cue = m_whatCue.lock(); cue && m_whatSource)
            edit(cue, "What", [&] { m_doc.setCueWhat(cue, m_whatSource()); });
    }
    if (m_whenneedsupdate) {
        m_whenneedsupdate = false;
        // setCueWhen registers its own undo step inside the edit that names it.
        if (const auto cue = m_whenCue.lock(); cue && m_whenSource)
            edit(cue, "When", [&] { setCueWhen(cue, m_whenSource()); });
    }
}

void QZInspectorController::toggleBlockTracking()
{
    if (const auto cue = currentCue())
        m_cues.toggleBlockTrackingForCue(cue);
}

void QZInspectorController::toggleDontTrack()
{
    // The toggle returns its outcome as a message, which is passed on as a status notice.
    if (const auto cue = currentCue())
        CTLog::reportStatusLevel(m_cues.toggleDontTrackForCue(cue), StatusLevelNotice);
}

void QZInspectorController::toggleCueActionsOnly()
{
    const auto cue = currentCue();
    if (!cue)
        return;
    // The change is made on a copy that then replaces the cue, so the cue itself keeps its old
    // setting until the undoable replacement runs.
    const auto copy = cue->copy();
    copy->setActionsOnly(!cue->actionsOnly());
    edit(cue, "Actions Only", [&] { m_cues.undoableReplaceCurrentCueMatchingCue(copy); });
}

// Shared path of the sub toggles: finds the sub, changes it under the live-state lock and then
// refreshes the sub buffer. Does nothing when the current entry is not a sub.
template <typename Fn> void QZInspectorController::changeCurrentSub(Fn change)
{
    const auto sub = std::dynamic_pointer_cast<QZSub>(currentSub());
    if (!sub)
        return;
    {
        // The output pass reads a sub's modes and levels.
        std::lock_guard<std::recursive_mutex> live(m_doc.liveStateLock());
        change(*sub);
    }
    // Runs after the inner block has released this hold of the lock.
    m_doc.updateSubBuffer();
}

void QZInspectorController::toggleNonIntensityMode()
{
    changeCurrentSub([](QZSub &sub) {
        sub.setNonIntensityMode(!sub.nonIntensityMode());
        // Sets-live may be on only while non-intensity mode is on. Turning the mode off clears
        // sets-live here, and turning sets-live on switches the mode on in
        // toggleNonIntensitySetsLive().
        if (!sub.nonIntensityMode())
            sub.setNonIntensitySetsLive(false);
    });
}

void QZInspectorController::toggleNonIntensitySetsLive()
{
    changeCurrentSub([](QZSub &sub) {
        sub.setNonIntensitySetsLive(!sub.nonIntensitySetsLive());
        if (sub.nonIntensitySetsLive())
            sub.setNonIntensityMode(true);
    });
}

void QZInspectorController::toggleInhibitiveMode()
{
    changeCurrentSub([](QZSub &sub) {
        sub.setInhibitive(!sub.inhibitive());
        // The earlier master level is not kept: becoming inhibitive sets it to 100 and leaving
        // that mode sets it to 0.
        sub.setMasterLevel(sub.inhibitive() ? 100.0 : 0.0);
    });
}

void QZInspectorController::toggleIndependentMode()
{
    changeCurrentSub([](QZSub &sub) { sub.setIndependent(!sub.independent()); });
}

void QZInspectorController::subEffectFieldChanged(const QString &text)
{
    // Empty text is stored as a null QString, so a cleared field leaves one form of "no effect".
    if (const auto sub = std::dynamic_pointer_cast<QZSub>(currentSub()))
        sub->setEffectString(text.isEmpty() ? QString() : text);
}

// ---- preset groups ----

qint64 QZInspectorController::numberOfPresets() const
{
    const auto cue = currentCue();
    // The live cue counts as having no presets. The row checks in the methods below rest on this
    // number, so its presets can be neither listed nor edited through them.
    return cue && cue->hasPresets() && cue != m_doc.liveCue() ? cue->numberOfPresets() : 0;
}

QString QZInspectorController::presetAtIndex(qint64 row) const
{
    return row >= 0 && row < numberOfPresets() ? currentCue()->presetAtIndex(row) : QString();
}

QString QZInspectorController::presetWhatAtIndex(qint64 row) const
{
    // A valid row also proves that currentCue() is not null, since the count is 0 without a cue.
    if (row < 0 || row >= numberOfPresets())
        return {};
    const auto group = m_doc.groups()->existingCueForCueNumber(currentCue()->presetGroupNumberAtIndex(row));
    return group ? group->whatAsciiTextString() : QStringLiteral("does not exist");
}

bool QZInspectorController::setPresetAtIndex(const QString &text, qint64 row)
{
    if (row < 0 || row >= numberOfPresets())
        return false;
    // A false result means the cue refused the value; the user is told, and the caller learns that
    // the row is unchanged.
    if (currentCue()->setPresetAtIndex(text, row))
        return true;
    AlertPresenter::ask(QStringLiteral("Can't set requested value."), QStringLiteral("Group already exists in list."),
                        {QStringLiteral("OK")});
    return false;
}

void QZInspectorController::cueAddPresetGroup(qint64 selectedRow)
{
    const auto cue = currentCue();
    if (!cue || !cue->hasPresets() || m_doc.displayMode() != kCueMode)
        return;
    // A new entry "0" goes in before the selected row; without a valid selection it goes at the
    // end.
    if (selectedRow >= 0 && selectedRow < cue->numberOfPresets())
        cue->insertPresetAtIndex(QStringLiteral("0"), selectedRow);
    else
        cue->addPreset(QStringLiteral("0"));
}

void QZInspectorController::cueDeletePresetGroup(qint64 selectedRow)
{
    if (selectedRow >= 0 && selectedRow < numberOfPresets())
        currentCue()->deletePresetAtIndex(selectedRow);
}

void QZInspectorController::movePresetAtIndexToIndex(qint64 from, qint64 to)
{
    const qint64 n = numberOfPresets();
    // The target may equal the count, meaning the place after the last row. With 3 presets, from
    // runs from 0 to 2 and to from 0 to 3.
    if (from >= 0 && from < n && to >= 0 && to <= n && from != to)
        currentCue()->movePresetAtIndexToIndex(from, to);
}

void QZInspectorController::cueUpdatePresets()
{
    const auto cue = currentCue();
    const auto *groups = dynamic_cast<const QZGroupList *>(m_doc.groups().get());
    // Without presets there is nothing to recompute, and an empty undo step is avoided.
    if (!cue || !groups || numberOfPresets() == 0)
        return;
    // The levels change: undoable, under the live-state lock.
    edit(cue, "Update Presets", [&] { m_editor.editCueChannelsUndoably(cue, [&](QZCue &c) { c.updateWithPresets(*groups); }); });
    m_doc.cueDisplayNeedsSimpleUpdate();
}

// ---- cue actions ----

qint64 QZInspectorController::numberOfActions() const
{
    const auto cue = currentCue();
    // Reports none on the group and sub pages, which also makes actionAtIndex() return null there.
    if (m_doc.displayMode() != kCueMode || !cue || !cue->actions())
        return 0;
    return cue->actions()->numberOfActions();
}

std::shared_ptr<QZCueAction> QZInspectorController::actionAtIndex(qint64 row) const
{
    const auto cue = currentCue();
    // The count is 0 without a cue or without an action list, so a row that passes this test makes
    // both pointers below usable.
    if (row < 0 || row >= numberOfActions())
        return nullptr;
    return cue->actions()->actionAtIndex(row);
}

template <typename Fn> void QZInspectorController::grouped(const char *name, Fn fn)
{
    CTUndoManager &undo = m_doc.undoManager();
    undo.beginUndoGrouping();
    // Only the outermost group sets the name: level 1 right after opening means no group was open
    // before. During undo or redo the step keeps the name it has.
    if (undo.groupingLevel() == 1 && !undo.isUndoing() && !undo.isRedoing())
        undo.setActionName(QLatin1String(name));
    fn();
    undo.endUndoGrouping();
}

void QZInspectorController::actionsChanged()
{
    if (m_actionsChanged)
        m_actionsChanged();
}

// Adding and deleting register each other as their undo, so undoing an add is a delete that in
// turn registers the add for redo.
void QZInspectorController::addCueActionAtIndex(const std::shared_ptr<QZCueAction> &action, qint64 index)
{
    const auto cue = currentCue();
    if (!cue || !action)
        return;
    grouped("Add Cue Action", [&] {
        m_doc.undoManager().registerUndoWithTarget(this, [this, index] { deleteCueActionAtIndex(index); });
        // An index equal to the list's size appends, which is how cueAddAction puts a new action
        // last.
        changeActions(*cue, [&](auto &list) { list.insert(std::clamp<qint64>(index, 0, list.size()), action); });
    });
    actionsChanged();
}

void QZInspectorController::deleteCueActionAtIndex(qint64 index)
{
    const auto cue = currentCue();
    const auto action = actionAtIndex(index);
    if (!cue || !action)
        return;
    grouped("Delete Cue Action", [&] {
        // The step holds the removed action itself, so undo returns the same object and older
        // steps that changed its type or parameter still apply to it.
        m_doc.undoManager().registerUndoWithTarget(this, [this, action, index] { addCueActionAtIndex(action, index); });
        changeActions(*cue, [&](auto &list) { list.removeAt(index); });
    });
    actionsChanged();
}

void QZInspectorController::setActionType(const std::shared_ptr<QZCueAction> &action, int type)
{
    if (!action)
        return;
    grouped("Action Type", [&] {
        // Tied to the action and not to its row, so the step finds its target even if rows have
        // moved since.
        m_doc.undoManager().registerUndoWithTarget(this, [this, action, old = action->actionType()] {
            setActionType(action, old);
        });
        action->setActionType(type);
    });
    actionsChanged();
}

void QZInspectorController::setActionTypeMenuIndexAtIndex(qint64 row, int menuIndex)
{
    const auto action = actionAtIndex(row);
    // Menu positions and action types are numbered separately, so the index is converted before it
    // is compared with the action's type.
    const int type = QZCueAction::actionTypeWithMenuIndex(menuIndex);
    // Nothing chosen, or the kind the action has already: no undo step.
    if (!action || type == QZCueAction::kNoAction || type == action->actionType())
        return;
    setActionType(action, type);
}

void QZInspectorController::setActionParameter(const std::shared_ptr<QZCueAction> &action, const QString &parameter)
{
    // The text "( n/a )" is turned away, so it cannot be stored as a parameter from here.
    if (!action || parameter == QLatin1String("( n/a )"))
        return;
    grouped("Action Parameter", [&] {
        // The old parameter is captured before it is overwritten, and undo comes back through this
        // method to register redo.
        m_doc.undoManager().registerUndoWithTarget(this, [this, action, old = action->parameter()] {
            setActionParameter(action, old);
        });
        action->setParameter(parameter);
    });
    actionsChanged();
}

void QZInspectorController::cueAddAction()
{
    if (m_doc.displayMode() != kCueMode || !currentCue())
        return;
    auto action = QZCueAction::cueActionWithString(QString(QLatin1String("")));
    // Set directly on the action before it joins the cue, so adding it is one undo step and not a
    // second one for the type.
    action->setActionType(0);
    addCueActionAtIndex(action, numberOfActions());
}

void QZInspectorController::cueDeleteAction(qint64 selectedRow)
{
    // A row outside the list, such as -1 for no selection, finds no action and changes nothing.
    deleteCueActionAtIndex(selectedRow);
}

void QZInspectorController::cueEditAction(qint64 selectedRow)
{
    const auto action = actionAtIndex(selectedRow);
    // Opens the editor callback only for an action whose parameter can be edited, and does nothing
    // when no callback is installed.
    if (action && action->canEditParameter() && m_editAction)
        m_editAction(action);
}

} // namespace tessaline
