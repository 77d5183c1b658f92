/*
 * Keeps one row's parameters in step with each other: the row stores no level itself but passes
 * each step edit to its subchannels in turn, and they do their own range checks. Rotating or
 * moving steps ends by having the effect generate its cues again, while adding or removing a step
 * does not do so here. Subchannels point back to their row with a raw pointer, so a duplicate gets
 * new ones.
 */
#include "playback/QZEffectChannel.h"

#include "playback/QZChannelBasedEffect.h"

#include <algorithm>

namespace tessaline {

QZEffectChannel::QZEffectChannel(QZChannelBasedEffect *effect, qint64 channel) : m_effect(effect), m_channel(channel)
{
}

QZEffectChannel::QZEffectChannel(QZChannelBasedEffect *effect, const CTXMLObject &element) : m_effect(effect)
{
    // Without a channel element the number stays at its default of 1, and without subchannels the
    // row starts empty.
    if (const auto channel = element.oneChildWithIdent(QStringLiteral("channel")))
        m_channel = channel->integerData();
    if (const auto subs = element.oneChildWithIdent(QStringLiteral("subchannels")))
        for (const auto &sc : subs->allChildrenWithIdent(QStringLiteral("sc")))
            m_effectSubchannels.push_back(std::make_unique<QZEffectSubchannel>(this, *sc));
}

std::unique_ptr<QZEffectChannel> QZEffectChannel::duplicate() const
{
    auto copy = std::make_unique<QZEffectChannel>(m_effect, m_channel);
    for (const auto &sub : m_effectSubchannels) {
        // A new subchannel is built around the copy because its back pointer must name the row
        // that now owns it; otherwise it would take the channel number from the original row.
        auto subCopy = std::make_unique<QZEffectSubchannel>(copy.get(), sub->subchannel());
        subCopy->setChannelSteps(sub->channelSteps());
        copy->m_effectSubchannels.push_back(std::move(subCopy));
    }
    return copy;
}

CTXMLObject::Ptr QZEffectChannel::xmlobject() const
{
    auto element = CTXMLObject::objectWithIdent(QStringLiteral("ec"));
    element->addChildWithIdentIntData(QStringLiteral("channel"), int(m_channel));
    const auto subs = element->addChildWithIdent(QStringLiteral("subchannels"));
    for (const auto &sub : m_effectSubchannels)
        subs->adoptChild(sub->xmlobject());
    return element;
}

void QZEffectChannel::setEffect(QZChannelBasedEffect *effect)
{
    m_effect = effect;
    for (const auto &sub : m_effectSubchannels)
        sub->setChannel(this);
}

QZEffectSubchannel *QZEffectChannel::subchannelAtIndex(qint64 index) const
{
    return index >= 0 && index < numberOfSubchannels() ? m_effectSubchannels[size_t(index)].get() : nullptr;
}

QZEffectSubchannel *QZEffectChannel::subchannelForSubindex(qint64 subindex) const
{
    for (const auto &sub : m_effectSubchannels)
        if (sub->subchannel() == subindex)
            return sub.get();
    return nullptr;
}

QZEffectSubchannel *QZEffectChannel::addNewEffectSubchannel(qint64 subindex, qint64 steps)
{
    auto sub = std::make_unique<QZEffectSubchannel>(this, subindex);
    // A negative count becomes 0: steps of 4 gives four levels of 0, and -1 gives an empty list.
    sub->setChannelSteps(QList<float>(std::max<qint64>(steps, 0), 0.0f));
    m_effectSubchannels.push_back(std::move(sub));
    // The pointer names the heap object, so it stays good when the vector grows, until that
    // subchannel is removed or the row goes.
    return m_effectSubchannels.back().get();
}

void QZEffectChannel::removeEffectSubchannel(const QZEffectSubchannel *subchannel)
{
    // Compared by address, so null or another row's subchannel removes nothing. A match is
    // destroyed here, and the caller's pointer is dead afterwards.
    std::erase_if(m_effectSubchannels, [&](const auto &sub) { return sub.get() == subchannel; });
}

void QZEffectChannel::addNewCueStepFromCue(const QZCue *cue)
{
    for (const auto &sub : m_effectSubchannels)
        sub->addNewCueStepFromCue(cue);
}

void QZEffectChannel::addNewCueStepAtIndexCue(qint64 index, const QZCue *cue)
{
    for (const auto &sub : m_effectSubchannels)
        sub->addNewCueStepAtIndexCue(index, cue);
}

void QZEffectChannel::removeCueStepAtIndex(qint64 index)
{
    for (const auto &sub : m_effectSubchannels)
        sub->removeCueStepAtIndex(index);
}

void QZEffectChannel::copyLevelsForStepToArray(qint64 step, QVariantList &array) const
{
    for (const auto &sub : m_effectSubchannels)
        sub->copyLevelsForStepToArray(step, array);
}

void QZEffectChannel::addLevelsToCueStepIndex(QZCue &cue, qint64 step) const
{
    for (const auto &sub : m_effectSubchannels)
        sub->addLevelToCueStepIndex(cue, step);
}

void QZEffectChannel::rotateSteps()
{
    for (const auto &sub : m_effectSubchannels)
        sub->rotateSteps();
    // Called once, after the loop, so that cues are not generated from a row with only part of its
    // parameters rotated.
    cuesNeedRegeneration();
}

void QZEffectChannel::revRotateSteps()
{
    for (const auto &sub : m_effectSubchannels)
        sub->revRotateSteps();
    cuesNeedRegeneration();
}

void QZEffectChannel::moveStepAtIndexToIndex(qint64 from, qint64 to)
{
    for (const auto &sub : m_effectSubchannels)
        sub->moveStepAtIndexToIndex(from, to);
    cuesNeedRegeneration();
}

void QZEffectChannel::cuesNeedRegeneration()
{
    if (m_effect)
        m_effect->generateCues();
}

} // namespace tessaline
