#pragma once

#include "playback/QZEffect.h"
#include "playback/QZEffectChannel.h"

#include <QVariantList>

#include <optional>

namespace tessaline {

// An effect that keeps its step levels itself: rows of channels, each with
// parameters holding one level per step. Every edit builds one private cue
// per step (each level set and marked, so parameters fade with intensity)
// and those cues are the steps the effect plays through its FX buffer.
//
// Owns: its rows (and through them their subchannels) and the step times.
// Threads: rows, levels and step times are the main thread's alone. The step
// cues they make reach the output thread only as the base effect's prepared
// steps, swapped in under its lock; a step that is fading keeps the targets it
// started with, so an edit shows from the next step on.
class QZChannelBasedEffect : public QZEffect
{
public:
    using EffectChannels = std::vector<std::unique_ptr<QZEffectChannel>>;
    using StepTimes = std::optional<QList<QZCueTime>>;

    QZChannelBasedEffect(QZEffectList *owner, const QString &title);
    static std::shared_ptr<QZChannelBasedEffect> effectWithOwnerTitle(QZEffectList *owner, const QString &title);
    static std::shared_ptr<QZChannelBasedEffect> effectWithOwnerXmlObject(QZEffectList *owner,
                                                                           const CTXMLObject &element);
    CTXMLObject::Ptr xmlobject() const override;
    void setupWithChannelsSetup(QZChannelsSetup *setup) override;

    const EffectChannels &effectChannels() const { return m_effectChannels; }
    qint64 numberOfEffectChannels() const { return qint64(m_effectChannels.size()); }
    // nullptr out of range.
    QZEffectChannel *effectChannelAtIndex(qint64 index) const;
    // The first row of that channel number, or nullptr.
    QZEffectChannel *effectChannelForNumber(qint64 channel) const;
    qint64 numberOfSubchannelsOfChannel(const QZEffectChannel *row) const;
    QZEffectSubchannel *subchannelOfChannelAtIndex(const QZEffectChannel *row, qint64 index) const;

    qint64 steps() const { return m_steps; }
    const StepTimes &stepTimes() const { return m_stepTimes; }
    void setStepTimes(StepTimes times);
    // Step i's own time, when set for every step.
    bool shouldUseStepTimes() const;
    QList<QZCueTime> populateStepTimes() const;
    // Override on: the effect time drives every step and the step times go;
    // off: each step gets a copy of the effect time to change.
    void changeOverridePresetsTime(bool override);

    // Steps: new levels come from the live cue; step times in use follow
    // their steps (a new step takes the effect time).
    void addNewCueStep();
    void insertCueStepAtIndex(qint64 index);
    // Expect a valid index (ignored otherwise).
    void removeCueStepAtIndex(qint64 index);
    void moveStepAtIndexToIndex(qint64 from, qint64 to);
    // Rebuilds the step cues.
    void generateCues();
    // The step cues as real cues of the show numbered from first up, each
    // replacing a cue of its number; the numbers made. The caller reports
    // the recording.
    QList<float> createCuesStartingWith(float first);

    // Rows.
    QZEffectChannel *addNewEffectChannel();
    void removeEffectChannel(const QZEffectChannel *row);
    void duplicateEffectChannel(const QZEffectChannel *row);
    // An intensity subchannel, even when the row has one.
    void addEffectSubchannel(QZEffectChannel *row);
    void removeEffectSubchannel(QZEffectSubchannel *subchannel);
    // (channel, subindex) pairs, e.g. the highlighted channels.
    void addEffectChannelsSubchannels(const QList<std::pair<qint64, qint64>> &references);
    void addEffectChannelSubchannel(qint64 channel, qint64 subindex);
    // Numbers below 1 are refused.
    void setEffectChannelChannelNumber(QZEffectChannel *row, qint64 channel);
    // Moves the rows so the lowest is at channel; below 1 is ignored.
    void setBaseChannelNumber(qint64 channel);
    // A channel inserted at or deleted from the channel number: the rows
    // follow their channels, and the rows of a deleted channel go, as its
    // levels do. False when no row changed.
    bool channelInsertedOrDeleted(qint64 number, bool inserted);

    // A deep copy of the rows with their levels, the step count and the step
    // times, and putting one back: what an undo of any row, level or step
    // edit restores.
    struct RowsState
    {
        EffectChannels rows;
        qint64 steps = 0;
        StepTimes stepTimes;
    };
    std::shared_ptr<const RowsState> rowsState() const;
    void restoreRowsState(const RowsState &state);

    // Level transfer for one row and step ({"si", "lv"} maps).
    std::optional<QVariantList> arrayOfLevelsFromEffectsChannelStepIndex(const QZEffectChannel *row,
                                                                          qint64 step) const;
    bool setLevelsInEffectChannelStep(const QVariantList &levels, QZEffectChannel *row, qint64 step);

protected:
    std::vector<std::shared_ptr<const QZPreparedFade>> prepareSteps() const override;

private:
    std::vector<std::shared_ptr<QZCue>> makeStepCues() const;
    const QZCue *liveCue() const;
    // The step times while there is one per step, else nullptr.
    QList<QZCueTime> *stepTimesInUse();
    void forEachSubchannel(const std::function<void(QZEffectSubchannel &)> &fn);

    EffectChannels m_effectChannels;
    StepTimes m_stepTimes;
    qint64 m_steps = 0;
};

} // namespace tessaline
