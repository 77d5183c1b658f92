#pragma once

#include "foundation/CTXMLObject.h"

#include <QList>
#include <QString>
#include <QVariantList>

#include <optional>

namespace tessaline {

class QZCue;
class QZEffectChannel;

// One parameter (subindex 0 = intensity) of a channel effect's row and its
// level in percent at each step; a level below 0 puts nothing into the step.
//
// Threads: main thread only; the effect turns the levels into prepared step
// fades that the output thread reads.
class QZEffectSubchannel
{
public:
    static constexpr float kNoLevel = -1;

    QZEffectSubchannel(QZEffectChannel *channel, qint64 subchannel);
    QZEffectSubchannel(QZEffectChannel *channel, const CTXMLObject &element);

    CTXMLObject::Ptr xmlobject() const;

    QZEffectChannel *channel() const { return m_channel; }
    void setChannel(QZEffectChannel *channel) { m_channel = channel; }
    qint64 subchannel() const { return m_subchannel; }
    void setSubchannel(qint64 subindex) { m_subchannel = subindex; }
    void setSubchannelAndUpdate(qint64 subindex);

    const QList<float> &channelSteps() const { return m_channelSteps; }
    void setChannelSteps(const QList<float> &levels) { m_channelSteps = levels; }
    qint64 numberOfChannelSteps() const { return m_channelSteps.size(); }
    std::optional<float> channelStepAtIndex(qint64 index) const;
    // The level of the step named by its index text, "" when it has none.
    QString stepValueForIdent(const QString &ident) const;
    // An empty text clears the level; out of range changes nothing.
    void replaceChannelStepForIdentWithValue(const QString &ident, const QString &value);

    // New levels come from the cue (the live levels), or without one are 0
    // for intensity and none for other parameters.
    void addNewCueStepFromCue(const QZCue *cue);
    void addNewCueStepAtIndexCue(qint64 index, const QZCue *cue);
    void removeCueStepAtIndex(qint64 index);
    // Appends {"si": subindex, "lv": level of the step}.
    void copyLevelsForStepToArray(qint64 step, QVariantList &array) const;
    void addLevelToCueStepIndex(QZCue &cue, qint64 step) const;
    // First level to the end (two or more levels).
    void rotateSteps();
    // Last level to the front (two or more levels).
    void revRotateSteps();
    void moveStepAtIndexToIndex(qint64 from, qint64 to);

private:
    float newLevelFromCue(const QZCue *cue) const;

    QZEffectChannel *m_channel;
    qint64 m_subchannel = 0;
    QList<float> m_channelSteps;
};

} // namespace tessaline
