#pragma once

#include "foundation/CTXMLObject.h"
#include "playback/QZEffectSubchannel.h"

#include <QVariantList>

#include <memory>
#include <vector>

namespace tessaline {

class QZChannelBasedEffect;
class QZCue;

// One row of a channel effect: a channel number and its parameters, each
// with a level per step. Step edits go to every parameter so that all hold
// the effect's number of steps.
//
// Owns: its subchannels. Threads: main thread only (see QZEffectSubchannel).
class QZEffectChannel
{
public:
    using Subchannels = std::vector<std::unique_ptr<QZEffectSubchannel>>;

    QZEffectChannel(QZChannelBasedEffect *effect, qint64 channel);
    QZEffectChannel(QZChannelBasedEffect *effect, const CTXMLObject &element);
    // A deep copy belonging to the same effect.
    std::unique_ptr<QZEffectChannel> duplicate() const;

    CTXMLObject::Ptr xmlobject() const;

    QZChannelBasedEffect *effect() const { return m_effect; }
    void setEffect(QZChannelBasedEffect *effect);
    qint64 channel() const { return m_channel; }
    void setChannel(qint64 channel) { m_channel = channel; }
    const Subchannels &effectSubchannels() const { return m_effectSubchannels; }
    qint64 numberOfSubchannels() const { return qint64(m_effectSubchannels.size()); }
    // nullptr out of range.
    QZEffectSubchannel *subchannelAtIndex(qint64 index) const;
    // The first subchannel of that subindex, or nullptr.
    QZEffectSubchannel *subchannelForSubindex(qint64 subindex) const;
    // Appends a subchannel holding a level of 0 for every step.
    QZEffectSubchannel *addNewEffectSubchannel(qint64 subindex, qint64 steps);
    void removeEffectSubchannel(const QZEffectSubchannel *subchannel);

    void addNewCueStepFromCue(const QZCue *cue);
    void addNewCueStepAtIndexCue(qint64 index, const QZCue *cue);
    void removeCueStepAtIndex(qint64 index);
    void copyLevelsForStepToArray(qint64 step, QVariantList &array) const;
    void addLevelsToCueStepIndex(QZCue &cue, qint64 step) const;
    void rotateSteps();
    void revRotateSteps();
    void moveStepAtIndexToIndex(qint64 from, qint64 to);
    // The effect's step cues are built again.
    void cuesNeedRegeneration();

private:
    QZChannelBasedEffect *m_effect;
    qint64 m_channel = 1;
    Subchannels m_effectSubchannels;
};

} // namespace tessaline
