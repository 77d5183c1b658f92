/*
 * Edits the steps, channels and parameters of the effect that the effects window's controller
 * holds as current, addressed by row and index. The editing methods first check what they are
 * given and return without an edit if it does not fit or would change nothing. They then hand a
 * lambda to edit(), which passes it to the controller's editSteps under an action name. The
 * lambdas look their row up again in the effect they receive instead of keeping a pointer from the
 * check. Copying levels and converting steps into cues bypass edit(): the first only reads the
 * effect, the second marks the document changed itself.
 */
#include "app/playback/QZEffectChannelStepsEditor.h"

#include "app/playback/QZEffectsWindowController.h"
#include "commandline/QZTrackingEditor.h"
#include "document/QZCueDocument.h"
#include "patch/QZChannelsSetup.h"
#include "patch/QZSubindexList.h"
#include "playback/QZChannelBasedEffect.h"
#include "playback/QZDocumentPlayback.h"
#include "playback/QZEffectList.h"
#include "playback/QZEffectSubchannel.h"

namespace tessaline {

// The check for a current channel effect is what justifies the static_cast: editSteps hands over a
// plain QZEffect, which has to be that same effect. The change is captured by reference, so it has
// to run before editSteps returns.
void QZEffectChannelStepsEditor::edit(const QString &actionName,
                                      const std::function<void(QZChannelBasedEffect &)> &change)
{
    if (!m_controller.currentChannelEffect())
        return;
    m_controller.editSteps(actionName,
                           [&change](QZEffect &effect) { change(static_cast<QZChannelBasedEffect &>(effect)); });
}

// Answers null when there is no current channel effect. The row is passed on unchecked, and
// callers take a null result to mean that there is no such row.
QZEffectChannel *QZEffectChannelStepsEditor::channelRow(qint64 row) const
{
    const auto effect = m_controller.currentChannelEffect();
    return effect ? effect->effectChannelAtIndex(row) : nullptr;
}

QZEffectSubchannel *QZEffectChannelStepsEditor::subchannel(qint64 row, qint64 sub) const
{
    const QZEffectChannel *channel = channelRow(row);
    return channel ? channel->subchannelAtIndex(sub) : nullptr;
}

void QZEffectChannelStepsEditor::moveChannelStep(qint64 from, qint64 to)
{
    const auto effect = m_controller.currentChannelEffect();
    // Both ends have to be existing steps: with 8 steps, 0 to 7 are accepted and 8 is refused,
    // also as a target. Equal indexes stop here, so no "Move Step" action arises that moves
    // nothing.
    if (!effect || from == to || from < 0 || to < 0 || from >= effect->steps() || to >= effect->steps())
        return;
    edit(QStringLiteral("Move Step"),
                     [from, to](QZChannelBasedEffect &effect) { effect.moveStepAtIndexToIndex(from, to); });
}

void QZEffectChannelStepsEditor::addEffectChannel()
{
    edit(QStringLiteral("Add Channel"), [](QZChannelBasedEffect &effect) { effect.addNewEffectChannel(); });
}

void QZEffectChannelStepsEditor::removeEffectChannel(qint64 row)
{
    // Checked before edit(), so a row that does not exist never starts a named action and the
    // lambda has a channel to pass on.
    if (!channelRow(row))
        return;
    edit(QStringLiteral("Remove Channel"), [row](QZChannelBasedEffect &effect) {
        effect.removeEffectChannel(effect.effectChannelAtIndex(row));
    });
}

void QZEffectChannelStepsEditor::duplicateEffectChannel(qint64 row)
{
    if (!channelRow(row))
        return;
    edit(QStringLiteral("Duplicate Channel"), [row](QZChannelBasedEffect &effect) {
        effect.duplicateEffectChannel(effect.effectChannelAtIndex(row));
    });
}

void QZEffectChannelStepsEditor::addEffectSubchannel(qint64 row)
{
    if (!channelRow(row))
        return;
    edit(QStringLiteral("Add Parameter"), [row](QZChannelBasedEffect &effect) {
        effect.addEffectSubchannel(effect.effectChannelAtIndex(row));
    });
}

void QZEffectChannelStepsEditor::removeEffectSubchannel(qint64 row, qint64 sub)
{
    // This check covers both the row and the parameter, which is why the lambda can follow the two
    // lookups without testing for null.
    if (!subchannel(row, sub))
        return;
    edit(QStringLiteral("Remove Parameter"), [row, sub](QZChannelBasedEffect &effect) {
        effect.removeEffectSubchannel(effect.effectChannelAtIndex(row)->subchannelAtIndex(sub));
    });
}

void QZEffectChannelStepsEditor::addStepFromHilitedChannels()
{
    const auto setup = m_controller.list().playback().document().channelsSetup();
    if (!setup)
        return;
    // Each highlighted reference is reduced to an index and subindex pair, so channel 5 with
    // subindex 2 goes to the effect as {5, 2}. With nothing highlighted the list stays empty and
    // no action is started.
    QList<std::pair<qint64, qint64>> references;
    for (const auto &ref : setup->subindexChannelListForHighlighted()->references())
        references.append({ref->index(), ref->subindex()});
    if (references.isEmpty())
        return;
    edit(QStringLiteral("Add Highlighted Channels"), [&references](QZChannelBasedEffect &effect) {
        effect.addEffectChannelsSubchannels(references);
    });
}

void QZEffectChannelStepsEditor::setRowChannelNumber(qint64 row, qint64 channel)
{
    const QZEffectChannel *target = channelRow(row);
    // Channel numbers start at 1. Entering the number the row already has is not an edit.
    if (!target || channel < 1 || target->channel() == channel)
        return;
    edit(QStringLiteral("Change Channel"), [row, channel](QZChannelBasedEffect &effect) {
        effect.setEffectChannelChannelNumber(effect.effectChannelAtIndex(row), channel);
    });
}

QString QZEffectChannelStepsEditor::subchannelTitle(qint64 row, qint64 sub) const
{
    const QZEffectSubchannel *target = subchannel(row, sub);
    return target ? m_controller.list().playback().document().titleForSubindex(target->subchannel()) : QString();
}

void QZEffectChannelStepsEditor::setSubchannelTitle(qint64 row, qint64 sub, const QString &title)
{
    const QZEffectSubchannel *target = subchannel(row, sub);
    // A negative subindex means that the document knows no parameter by this title; the text is
    // then ignored and the old parameter stays.
    const qint64 subindex = m_controller.list().playback().document().subindexForTitle(title);
    if (!target || subindex < 0 || subindex == target->subchannel())
        return;
    edit(QStringLiteral("Change Parameter"), [row, sub, subindex](QZChannelBasedEffect &effect) {
        effect.effectChannelAtIndex(row)->subchannelAtIndex(sub)->setSubchannelAndUpdate(subindex);
    });
}

void QZEffectChannelStepsEditor::setLevelText(qint64 row, qint64 sub, qint64 step, const QString &text)
{
    const QZEffectSubchannel *target = subchannel(row, sub);
    // The step serves in two forms: as an index to check that it exists, and as decimal text, such
    // as "3" for step 3, to read and replace its value.
    const QString ident = QString::number(step);
    // The comparison uses the trimmed text, as does the replacement below, so typing " 50 " over
    // "50" changes nothing.
    if (!target || !target->channelStepAtIndex(step) || target->stepValueForIdent(ident) == text.trimmed())
        return;
    edit(QStringLiteral("Change Level"), [row, sub, ident, text](QZChannelBasedEffect &effect) {
        effect.effectChannelAtIndex(row)->subchannelAtIndex(sub)->replaceChannelStepForIdentWithValue(
            ident, text.trimmed());
    });
}

void QZEffectChannelStepsEditor::rotateSteps(qint64 row, bool reverse)
{
    if (!channelRow(row))
        return;
    edit(QStringLiteral("Rotate Steps"), [row, reverse](QZChannelBasedEffect &effect) {
        QZEffectChannel *channel = effect.effectChannelAtIndex(row);
        reverse ? channel->revRotateSteps() : channel->rotateSteps();
        // The rotation is done on the channel and not through the effect, so the effect is told to
        // generate its cues here, after the steps have their new order.
        effect.generateCues();
    });
}

void QZEffectChannelStepsEditor::setBaseChannelNumber(qint64 channel)
{
    // Only the number is checked here, since edit() itself does nothing without a current channel
    // effect.
    if (channel < 1)
        return;
    edit(QStringLiteral("Set Base Channel"),
                     [channel](QZChannelBasedEffect &effect) { effect.setBaseChannelNumber(channel); });
}

bool QZEffectChannelStepsEditor::copyLevelsOfRowAtStep(qint64 row, qint64 step) const
{
    const auto effect = m_controller.currentChannelEffect();
    const auto levels =
        effect ? effect->arrayOfLevelsFromEffectsChannelStepIndex(effect->effectChannelAtIndex(row), step) : std::nullopt;
    // With no effect or no levels for this step, the pasteboard keeps what it held before.
    if (!levels)
        return false;
    // The pasteboard belongs to QZTrackingEditor, and pasteLevelsIntoRowAtStep reads from the same
    // place.
    QZTrackingEditor::setLevelsPasteboard(*levels);
    return true;
}

bool QZEffectChannelStepsEditor::pasteLevelsIntoRowAtStep(qint64 row, qint64 step)
{
    const QVariantList levels = QZTrackingEditor::levelsPasteboard();
    const auto effect = m_controller.currentChannelEffect();
    if (!effect || !channelRow(row) || step < 0 || step >= effect->steps() || levels.isEmpty())
        return false;
    // Stays false unless the effect reports that it took the levels. The lambda writes to this
    // local, so the result is right only because the edit runs before the return.
    bool pasted = false;
    edit(QStringLiteral("Paste Levels"), [&](QZChannelBasedEffect &effect) {
        pasted = effect.setLevelsInEffectChannelStep(levels, effect.effectChannelAtIndex(row), step);
    });
    return pasted;
}

QList<float> QZEffectChannelStepsEditor::convertStepsIntoCues(float first)
{
    const auto effect = m_controller.currentChannelEffect();
    if (!effect)
        return {};
    const QList<float> numbers = effect->createCuesStartingWith(first);
    // No cues made means that the document is not marked changed and no effect is added; the empty
    // list tells the caller so.
    if (numbers.isEmpty())
        return numbers;
    QZCueDocument &doc = m_controller.list().playback().document();
    // The cues were not made through edit(), so the change count and the temporary file are
    // updated directly.
    doc.updateChangeCount(CTDocument::ChangeKind::Done);
    doc.saveTemporaryFile();
    // The cue-step effect that plays the new cues is added without undo, as
    // the cues themselves are.
    auto converted = QZEffect::effectWithOwnerTitle(&m_controller.list(), effect->name() + QStringLiteral("-converted"));
    // The numbers are widened from float to double in their order, so the new effect's references
    // follow the order of the cues.
    QList<double> steps;
    for (float number : numbers)
        steps.append(double(number));
    converted->setPresetReferences(steps);
    // Inserting at numberOfEffects() appends, so the indexes of the existing effects do not shift.
    // The references are already set by then, and the table is reloaded last so that it can show
    // the new entry.
    m_controller.list().insertEffectAtIndex(converted, m_controller.list().numberOfEffects());
    m_controller.list().reloadEffectsTable();
    return numbers;
}

} // namespace tessaline
