/*
 * Keeps the level rows of a step effect and turns them into one cue per step. Edits to rows,
 * levels or steps change the main-thread data first and then call generateCues(), which has the
 * base effect refresh its prepared steps from what makeStepCues() builds. Two counts have to stay
 * in line with m_steps: the levels in each subchannel, and the step times, which are used only
 * while there is exactly one per step. The same cue builder also supplies real cues for the show's
 * list, and the XML functions store the rows and rebuild the effect from them.
 */
#include "playback/QZChannelBasedEffect.h"

#include "cues/QZCue.h"
#include "cues/QZCueList.h"
#include "cues/QZLiveCue.h"
#include "document/QZCueDocument.h"
#include "platform/CTNumberText.h"
#include "playback/QZPreparedFade.h"

#include <algorithm>

namespace tessaline {

namespace {

// Written to the show file as effect_class, so changing this text changes the stored format.
const QString kClassName = QStringLiteral("QZChannelBasedEffect");

QString fixedText(double value)
{
    // Six decimals: a time of 2.5 is stored as 2.500000.
    return stringWithFormat("%f", value);
}

} // namespace

QZChannelBasedEffect::QZChannelBasedEffect(QZEffectList *owner, const QString &title) : QZEffect(owner, title)
{
    setEffectType(kChannelEffect);
    // A new effect has no step times, so the effect time drives its steps until
    // changeOverridePresetsTime(false) fills them in.
    setOverrideTime(true);
    setUseSubs(false);
}

std::shared_ptr<QZChannelBasedEffect> QZChannelBasedEffect::effectWithOwnerTitle(QZEffectList *owner,
                                                                                 const QString &title)
{
    return std::make_shared<QZChannelBasedEffect>(owner, title);
}

void QZChannelBasedEffect::setupWithChannelsSetup(QZChannelsSetup *setup)
{
    QZEffect::setupWithChannelsSetup(setup);
    // The step cues are built against the document's channels setup, so they are made again once
    // the base class has taken the new one.
    generateCues();
}

// ---- rows ----

QZEffectChannel *QZChannelBasedEffect::effectChannelAtIndex(qint64 index) const
{
    return index >= 0 && index < numberOfEffectChannels() ? m_effectChannels[size_t(index)].get() : nullptr;
}

QZEffectChannel *QZChannelBasedEffect::effectChannelForNumber(qint64 channel) const
{
    for (const auto &row : m_effectChannels)
        if (row->channel() == channel)
            return row.get();
    return nullptr;
}

qint64 QZChannelBasedEffect::numberOfSubchannelsOfChannel(const QZEffectChannel *row) const
{
    return row ? row->numberOfSubchannels() : 0;
}

QZEffectSubchannel *QZChannelBasedEffect::subchannelOfChannelAtIndex(const QZEffectChannel *row, qint64 index) const
{
    return row ? row->subchannelAtIndex(index) : nullptr;
}

QZEffectChannel *QZChannelBasedEffect::addNewEffectChannel()
{
    // Counts on from the last row in list order, not from the highest number: rows 9 and then 4
    // give 5.
    const qint64 number = m_effectChannels.empty() ? 1 : m_effectChannels.back()->channel() + 1;
    auto row = std::make_unique<QZEffectChannel>(this, number);
    // A new subchannel is told the step count, so that it has a level for each existing step.
    row->addNewEffectSubchannel(0, m_steps);
    m_effectChannels.push_back(std::move(row));
    generateCues();
    return m_effectChannels.back().get();
}

void QZChannelBasedEffect::removeEffectChannel(const QZEffectChannel *row)
{
    // Rows are matched by address, so nullptr or another effect's row removes nothing. The removed
    // row is destroyed here, and pointers to it or its subchannels end with it.
    std::erase_if(m_effectChannels, [&](const auto &r) { return r.get() == row; });
    generateCues();
}

void QZChannelBasedEffect::duplicateEffectChannel(const QZEffectChannel *row)
{
    if (!row)
        return;
    auto copy = row->duplicate();
    copy->setEffect(this);
    // The next number may already have a row. Both then stay, and effectChannelForNumber() finds
    // the one earlier in the list.
    copy->setChannel(row->channel() + 1);
    m_effectChannels.push_back(std::move(copy));
    generateCues();
}

void QZChannelBasedEffect::addEffectSubchannel(QZEffectChannel *row)
{
    if (!row)
        return;
    row->addNewEffectSubchannel(0, m_steps);
    generateCues();
}

void QZChannelBasedEffect::removeEffectSubchannel(QZEffectSubchannel *subchannel)
{
    if (!subchannel || !subchannel->channel())
        return;
    // Only the subchannel goes: a row that loses its last one stays in the list, and
    // arrayOfLevelsFromEffectsChannelStepIndex() gives nullopt for it.
    subchannel->channel()->removeEffectSubchannel(subchannel);
    generateCues();
}

void QZChannelBasedEffect::addEffectChannelsSubchannels(const QList<std::pair<qint64, qint64>> &references)
{
    for (const auto &[channel, subindex] : references)
        addEffectChannelSubchannel(channel, subindex);
}

void QZChannelBasedEffect::addEffectChannelSubchannel(qint64 channel, qint64 subindex)
{
    QZEffectChannel *row = effectChannelForNumber(channel);
    // A pair that is already there is left alone with its levels, so repeated references add
    // nothing.
    if (row && row->subchannelForSubindex(subindex))
        return;
    if (!row) {
        m_effectChannels.push_back(std::make_unique<QZEffectChannel>(this, channel));
        row = m_effectChannels.back().get();
    }
    row->addNewEffectSubchannel(subindex, m_steps);
    generateCues();
}

void QZChannelBasedEffect::setEffectChannelChannelNumber(QZEffectChannel *row, qint64 channel)
{
    if (!row || channel < 1)
        return;
    row->setChannel(channel);
    generateCues();
}

void QZChannelBasedEffect::setBaseChannelNumber(qint64 channel)
{
    if (m_effectChannels.empty() || channel < 1)
        return;
    // The lowest row need not be the first, as rows keep the order in which they were added.
    qint64 lowest = m_effectChannels.front()->channel();
    for (const auto &row : m_effectChannels)
        lowest = std::min(lowest, row->channel());
    // A row numbered below 1 stops the move, and no row is changed.
    if (lowest < 1)
        return;
    // All rows shift by the same amount and keep their spacing: rows 5, 7 and 6 moved to base 10
    // become 10, 12 and 11.
    for (const auto &row : m_effectChannels)
        row->setChannel(row->channel() + channel - lowest);
    generateCues();
}

bool QZChannelBasedEffect::channelInsertedOrDeleted(qint64 number, bool inserted)
{
    bool changed = false;
    // The deleted channel's rows must go before the shift. With channel 5 deleted, row 5 is erased
    // and row 6 becomes 5; erasing afterwards would take the old row 6 instead.
    if (!inserted)
        changed = std::erase_if(m_effectChannels, [&](const auto &row) { return row->channel() == number; }) > 0;
    for (const auto &row : m_effectChannels) {
        if (row->channel() < number)
            continue;
        // An insertion at 5 moves row 5 to 6 and row 6 to 7, while row 4 stays.
        row->setChannel(row->channel() + (inserted ? 1 : -1));
        changed = true;
    }
    if (changed)
        generateCues();
    return changed;
}

// ---- steps ----

void QZChannelBasedEffect::forEachSubchannel(const std::function<void(QZEffectSubchannel &)> &fn)
{
    // fn must not add or remove rows or subchannels, since both lists are being walked while it
    // runs.
    for (const auto &row : m_effectChannels)
        for (const auto &sub : row->effectSubchannels())
            fn(*sub);
}

const QZCue *QZChannelBasedEffect::liveCue() const
{
    return cueDocument().liveCue().get();
}

QList<QZCueTime> *QZChannelBasedEffect::stepTimesInUse()
{
    // Step times that match the steps travel with them; without them (the
    // override on) the steps keep using the effect time.
    return m_stepTimes && shouldUseStepTimes() ? &*m_stepTimes : nullptr;
}

void QZChannelBasedEffect::addNewCueStep()
{
    // Asked before the count changes: with 3 steps and 3 times, a check after the increment would
    // compare 3 with 4 and leave the times behind.
    QList<QZCueTime> *times = stepTimesInUse();
    ++m_steps;
    forEachSubchannel([&](QZEffectSubchannel &sub) { sub.addNewCueStepFromCue(liveCue()); });
    if (times)
        times->append(effectTime());
    generateCues();
}

void QZChannelBasedEffect::insertCueStepAtIndex(qint64 index)
{
    // An index equal to the step count is allowed and adds the step at the end.
    if (index < 0 || index > m_steps)
        return;
    QList<QZCueTime> *times = stepTimesInUse();
    ++m_steps;
    forEachSubchannel([&](QZEffectSubchannel &sub) { sub.addNewCueStepAtIndexCue(index, liveCue()); });
    if (times)
        times->insert(index, effectTime());
    generateCues();
}

void QZChannelBasedEffect::removeCueStepAtIndex(qint64 index)
{
    if (index < 0 || index >= m_steps)
        return;
    // Taken before the decrement for the same reason as when adding: the times match only the old
    // count.
    QList<QZCueTime> *times = stepTimesInUse();
    --m_steps;
    forEachSubchannel([&](QZEffectSubchannel &sub) { sub.removeCueStepAtIndex(index); });
    if (times)
        times->removeAt(index);
    generateCues();
}

void QZChannelBasedEffect::moveStepAtIndexToIndex(qint64 from, qint64 to)
{
    if (from < 0 || from >= m_steps)
        return;
    forEachSubchannel([&](QZEffectSubchannel &sub) { sub.moveStepAtIndexToIndex(from, to); });
    // A move leaves the step count alone, so the times can be looked up after the levels have
    // moved.
    if (QList<QZCueTime> *times = stepTimesInUse()) {
        const QZCueTime time = times->takeAt(from);
        // The target index counts after the removal: moving 0 to 2 in a, b, c, d gives b, c, a, d.
        // The clamp keeps a target beyond the shortened list at its end.
        times->insert(std::clamp<qint64>(to, 0, times->size()), time);
    }
    generateCues();
}

std::shared_ptr<const QZChannelBasedEffect::RowsState> QZChannelBasedEffect::rowsState() const
{
    auto state = std::make_shared<RowsState>();
    for (const auto &row : m_effectChannels)
        state->rows.push_back(row->duplicate());
    state->steps = m_steps;
    state->stepTimes = m_stepTimes;
    return state;
}

void QZChannelBasedEffect::restoreRowsState(const RowsState &state)
{
    EffectChannels rows;
    for (const auto &row : state.rows) {
        // Copied once more, so the state keeps its own rows and can be restored again after later
        // edits.
        rows.push_back(row->duplicate());
        rows.back()->setEffect(this);
    }
    // The old rows are destroyed here, so row and subchannel pointers fetched earlier must be
    // looked up again.
    m_effectChannels = std::move(rows);
    m_steps = state.steps;
    m_stepTimes = state.stepTimes;
    generateCues();
}

void QZChannelBasedEffect::setStepTimes(StepTimes times)
{
    // Any number of times is accepted, but a list that does not match the step count is kept
    // unused.
    m_stepTimes = std::move(times);
    generateCues();
}

bool QZChannelBasedEffect::shouldUseStepTimes() const
{
    // No times count as 0, so this is also true for an effect without steps or times. Code that
    // reads the list must check that it exists or, as makeStepCues() does, reach it only inside a
    // loop over the steps.
    return qint64(m_stepTimes ? m_stepTimes->size() : 0) == m_steps;
}

QList<QZCueTime> QZChannelBasedEffect::populateStepTimes() const
{
    return QList<QZCueTime>(m_steps, effectTime());
}

void QZChannelBasedEffect::changeOverridePresetsTime(bool override)
{
    setOverrideTime(override);
    // Both branches end in setStepTimes(), which rebuilds the step cues.
    if (override)
        setStepTimes(std::nullopt);
    else
        setStepTimes(populateStepTimes());
}

std::vector<std::shared_ptr<QZCue>> QZChannelBasedEffect::makeStepCues() const
{
    QZCueDocument &doc = cueDocument();
    const bool ownTimes = shouldUseStepTimes();
    const QZCueTime time = effectTime();
    std::vector<std::shared_ptr<QZCue>> cues;
    // The count can come from a file. A negative one would become a huge size when cast, so it
    // reserves nothing, and the loop below then makes no cues.
    cues.reserve(size_t(std::max<qint64>(m_steps, 0)));
    for (qint64 i = 0; i < m_steps; ++i) {
        auto cue = std::make_shared<QZCue>(&doc, doc.channelsSetup().get());
        cue->setCueTime(ownTimes ? (*m_stepTimes)[i] : time);
        // Rows are applied in list order to the cue of this one step.
        for (const auto &row : m_effectChannels)
            row->addLevelsToCueStepIndex(*cue, i);
        cues.push_back(std::move(cue));
    }
    return cues;
}

std::vector<std::shared_ptr<const QZPreparedFade>> QZChannelBasedEffect::prepareSteps() const
{
    std::vector<std::shared_ptr<const QZPreparedFade>> steps;
    // Each call prepares newly built cues, so earlier prepared steps are not altered by an edit.
    for (auto &cue : makeStepCues())
        steps.push_back(QZPreparedFade::stepWithCue(std::move(cue)));
    return steps;
}

void QZChannelBasedEffect::generateCues()
{
    // A running step keeps the targets it started with; the new steps are
    // taken from the next one on.
    refreshPreparedSteps();
}

QList<float> QZChannelBasedEffect::createCuesStartingWith(float first)
{
    generateCues();
    QList<float> numbers;
    const auto &list = cueDocument().cues();
    if (!list)
        return numbers;
    float number = first;
    // A separate set of cues is built for the show's list, so editing a recorded cue does not
    // reach into the effect's own steps. Three steps from 10 become cues 10, 11 and 12.
    for (auto &cue : makeStepCues()) {
        cue->setNumber(number);
        if (const auto existing = list->existingCueForCueNumber(number))
            list->replaceCueWithCue(existing, cue);
        else
            list->addCue(cue);
        numbers.append(number);
        number += 1;
    }
    return numbers;
}

// ---- level transfer ----

std::optional<QVariantList> QZChannelBasedEffect::arrayOfLevelsFromEffectsChannelStepIndex(const QZEffectChannel *row,
                                                                                            qint64 step) const
{
    // nullopt means there is nothing to copy from: no row, a step out of range or a row without
    // subchannels.
    if (!row || step < 0 || step >= m_steps || row->numberOfSubchannels() == 0)
        return std::nullopt;
    QVariantList levels;
    row->copyLevelsForStepToArray(step, levels);
    return levels;
}

bool QZChannelBasedEffect::setLevelsInEffectChannelStep(const QVariantList &levels, QZEffectChannel *row, qint64 step)
{
    if (!row || step < 0 || step >= m_steps)
        return false;
    bool any = false;
    // Subchannels find a step's level by its index written as text, so step 2 is "2".
    const QString ident = stringWithFormat("%i", int(step));
    for (const QVariant &item : levels) {
        const QVariantMap level = item.toMap();
        // An entry that is not a map, or lacks either key, is skipped while the others still
        // apply.
        if (!level.contains(QStringLiteral("si")) || !level.contains(QStringLiteral("lv")))
            continue;
        const qint64 subindex = level.value(QStringLiteral("si")).toLongLong();
        QZEffectSubchannel *sub = row->subchannelForSubindex(subindex);
        // A missing parameter is added with the full number of steps, although only this step
        // receives a level from the list.
        if (!sub)
            sub = row->addNewEffectSubchannel(subindex, m_steps);
        const float value = level.value(QStringLiteral("lv")).toFloat();
        sub->replaceChannelStepForIdentWithValue(ident, value < 0 ? QString("") : textOfObject(QVariant(value)));
        any = true;
    }
    // The cues are rebuilt once after the whole list, and not at all when no entry was usable.
    if (any)
        generateCues();
    return any;
}

// ---- show file ----

CTXMLObject::Ptr QZChannelBasedEffect::xmlobject() const
{
    auto element = CTXMLObject::objectWithIdent(QStringLiteral("effect"));
    element->addChildWithIdentData(QStringLiteral("effect_class"), kClassName);
    writeCommonElements(*element, false);
    element->addChildWithIdentData(QStringLiteral("steps"), stringWithFormat("%i", int(m_steps)));
    const auto rows = element->addChildWithIdent(QStringLiteral("effect_channels"));
    for (const auto &row : m_effectChannels)
        rows->adoptChild(row->xmlobject());
    // Times that do not match the step count are not saved. The second test covers an effect with
    // no steps and no list, where the counts agree at 0.
    if (shouldUseStepTimes() && m_stepTimes) {
        const auto times = element->addChildWithIdent(QStringLiteral("step_times"));
        for (const QZCueTime &time : *m_stepTimes) {
            const auto st = times->addChildWithIdent(QStringLiteral("st"));
            st->addChildWithIdentData(QStringLiteral("up"), fixedText(time.up()));
            st->addChildWithIdentData(QStringLiteral("dn"), fixedText(time.down()));
            st->addChildWithIdentData(QStringLiteral("ft"), fixedText(time.followon()));
        }
    }
    return element;
}

std::shared_ptr<QZChannelBasedEffect> QZChannelBasedEffect::effectWithOwnerXmlObject(QZEffectList *owner,
                                                                                     const CTXMLObject &element)
{
    auto effect = effectWithOwnerTitle(owner, QString(""));
    // Comes before the step times, which are read only with the override off; the constructor has
    // left it on.
    effect->readCommonElements(element);
    if (const auto steps = element.oneChildWithIdent(QStringLiteral("steps")))
        effect->m_steps = steps->integerData();
    if (const auto times = element.oneChildWithIdent(QStringLiteral("step_times")); times && !effect->overrideTime()) {
        QList<QZCueTime> list;
        for (const auto &st : times->allChildrenWithIdent(QStringLiteral("st"))) {
            const auto value = [&](const char *name) {
                const auto child = st->oneChildWithIdent(QLatin1String(name));
                // A missing time element reads as 0.
                return child ? doubleValue(child->data()) : 0.0;
            };
            list.append(QZCueTime::cueTimeWithUpTimeDownTimeFollowTime(value("up"), value("dn"), value("ft")));
        }
        // The number of times is not compared with the steps here; shouldUseStepTimes() decides
        // that whenever they are needed.
        effect->m_stepTimes = std::move(list);
    }
    if (const auto rows = element.oneChildWithIdent(QStringLiteral("effect_channels"))) {
        for (const auto &ec : rows->allChildrenWithIdent(QStringLiteral("ec")))
            effect->m_effectChannels.push_back(std::make_unique<QZEffectChannel>(effect.get(), *ec));
        // Runs after the steps, times and rows are in place, so the cues are built once from the
        // complete effect.
        effect->generateCues();
    }
    return effect;
}

} // namespace tessaline
