/*
 * Keeps one parameter's levels in a list whose position is the step number, and moves them between
 * XML, text values and cues. A negative level means none: it still takes up a step but is left out
 * of the cue. Changing a level by text or using setSubchannelAndUpdate also has the row regenerate
 * the cues; the other edits leave that to the caller.
 */
#include "playback/QZEffectSubchannel.h"

#include "cues/QZCue.h"
#include "platform/CTNumberText.h"
#include "playback/QZEffectChannel.h"

namespace tessaline {

QZEffectSubchannel::QZEffectSubchannel(QZEffectChannel *channel, qint64 subchannel)
    : m_channel(channel), m_subchannel(subchannel)
{
}

QZEffectSubchannel::QZEffectSubchannel(QZEffectChannel *channel, const CTXMLObject &element) : m_channel(channel)
{
    if (const auto sub = element.oneChildWithIdent(QStringLiteral("subchannel")))
        m_subchannel = sub->integerData();
    if (const auto levels = element.oneChildWithIdent(QStringLiteral("step_levels")))
        for (const auto &level : levels->allChildrenWithIdent(QStringLiteral("sl")))
            m_channelSteps.append(level->floatData());
}

CTXMLObject::Ptr QZEffectSubchannel::xmlobject() const
{
    auto element = CTXMLObject::objectWithIdent(QStringLiteral("sc"));
    element->addChildWithIdentIntData(QStringLiteral("subchannel"), int(m_subchannel));
    const auto levels = element->addChildWithIdent(QStringLiteral("step_levels"));
    // Levels of none are written as well, kNoLevel as -1.000000, because position alone gives the
    // step: dropping one would move each later level a step forward.
    for (const float level : m_channelSteps)
        levels->addChildWithIdentData(QStringLiteral("sl"), stringWithFormat("%f", double(level)));
    return element;
}

void QZEffectSubchannel::setSubchannelAndUpdate(qint64 subindex)
{
    m_subchannel = subindex;
    if (m_channel)
        m_channel->cuesNeedRegeneration();
}

std::optional<float> QZEffectSubchannel::channelStepAtIndex(qint64 index) const
{
    if (index < 0 || index >= m_channelSteps.size())
        return std::nullopt;
    return m_channelSteps[index];
}

QString QZEffectSubchannel::stepValueForIdent(const QString &ident) const
{
    const auto level = channelStepAtIndex(integerValue(ident));
    if (!level || *level < 0)
        return QString("");
    return textOfObject(QVariant(*level));
}

void QZEffectSubchannel::replaceChannelStepForIdentWithValue(const QString &ident, const QString &value)
{
    const qint64 index = integerValue(ident);
    if (index < 0 || index >= m_channelSteps.size())
        return;
    // Empty text and "0" differ: empty stores -1 and leaves the parameter out of the step, while 0
    // puts a level of 0 into it.
    m_channelSteps[index] = value.isEmpty() ? kNoLevel : floatValue(value);
    if (m_channel)
        m_channel->cuesNeedRegeneration();
}

float QZEffectSubchannel::newLevelFromCue(const QZCue *cue) const
{
    if (cue && m_channel)
        return float(cue->levelForChannelSubindex(m_channel->channel(), m_subchannel));
    // Subindex 0 gets 0 and subindex 3 gets -1. Either way the step has an entry, which keeps this
    // list in line with the row's others.
    return m_subchannel < 1 ? 0 : kNoLevel;
}

void QZEffectSubchannel::addNewCueStepFromCue(const QZCue *cue)
{
    m_channelSteps.append(newLevelFromCue(cue));
}

void QZEffectSubchannel::addNewCueStepAtIndexCue(qint64 index, const QZCue *cue)
{
    // An index equal to the size is accepted and appends, which a removal does not allow.
    if (index < 0 || index > m_channelSteps.size())
        return;
    m_channelSteps.insert(index, newLevelFromCue(cue));
}

void QZEffectSubchannel::removeCueStepAtIndex(qint64 index)
{
    if (index >= 0 && index < m_channelSteps.size())
        m_channelSteps.removeAt(index);
}

void QZEffectSubchannel::copyLevelsForStepToArray(qint64 step, QVariantList &array) const
{
    const auto level = channelStepAtIndex(step);
    if (!level)
        return;
    // A negative level is passed on here as it is, whereas addLevelToCueStepIndex skips it.
    array.append(QVariantMap{{QStringLiteral("si"), m_subchannel}, {QStringLiteral("lv"), *level}});
}

void QZEffectSubchannel::addLevelToCueStepIndex(QZCue &cue, qint64 step) const
{
    const auto level = channelStepAtIndex(step);
    // A missing step and a level of none both leave the cue as it is for this parameter.
    if (!level || *level < 0 || !m_channel)
        return;
    cue.setChannelSubindexLevel(m_channel->channel(), m_subchannel, *level);
    cue.setChannelSubindexMark(m_channel->channel(), m_subchannel, true);
}

void QZEffectSubchannel::rotateSteps()
{
    // 10, 20, 30 becomes 20, 30, 10. The size check also keeps takeFirst away from an empty list.
    if (m_channelSteps.size() >= 2)
        m_channelSteps.append(m_channelSteps.takeFirst());
}

// 10, 20, 30 becomes 30, 10, 20, which takes back one rotateSteps.
void QZEffectSubchannel::revRotateSteps()
{
    // With two levels this swaps them, as the forward rotation does.
    if (m_channelSteps.size() >= 2)
        m_channelSteps.prepend(m_channelSteps.takeLast());
}

void QZEffectSubchannel::moveStepAtIndexToIndex(qint64 from, qint64 to)
{
    if (from < 0 || from >= m_channelSteps.size())
        return;
    const float level = m_channelSteps.takeAt(from);
    // The target counts positions after the removal, unlike the move in QZEffectList: with 10, 20,
    // 30, moving 0 to 2 gives 20, 30, 10. The clamp uses the shortened list, so a target of 9 also
    // lands at the end.
    m_channelSteps.insert(std::clamp<qint64>(to, 0, m_channelSteps.size()), level);
}

} // namespace tessaline
