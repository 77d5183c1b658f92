#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace tessaline {

class QZChannelBasedEffect;
class QZEffectChannel;
class QZEffectSubchannel;
class QZEffectsWindowController;

// The channel steps of the effects window's current channel effect: its rows
// (channels), their parameters and a level per step. Each edit is one undo
// step through the window controller; without a current channel effect, or
// with a row, parameter or step out of range, nothing changes.
// Rows are addressed by index; a parameter by its row and its index in it.
// Holds the controller unretained (it owns this). Main thread.
class QZEffectChannelStepsEditor
{
public:
    explicit QZEffectChannelStepsEditor(QZEffectsWindowController &controller) : m_controller(controller) {}

    QZEffectChannel *channelRow(qint64 row) const;
    QZEffectSubchannel *subchannel(qint64 row, qint64 sub) const;
    void moveChannelStep(qint64 from, qint64 to);
    void addEffectChannel();
    void removeEffectChannel(qint64 row);
    void duplicateEffectChannel(qint64 row);
    void addEffectSubchannel(qint64 row);
    void removeEffectSubchannel(qint64 row, qint64 sub);
    // The highlighted channels with their parameters become rows of the effect.
    void addStepFromHilitedChannels();
    void setRowChannelNumber(qint64 row, qint64 channel);
    // A parameter's kind by its title ("Intensity", "Pan", ...); an unknown
    // title changes nothing.
    QString subchannelTitle(qint64 row, qint64 sub) const;
    void setSubchannelTitle(qint64 row, qint64 sub, const QString &title);
    // A level as typed; an empty text means no level at that step.
    void setLevelText(qint64 row, qint64 sub, qint64 step, const QString &text);
    void rotateSteps(qint64 row, bool reverse);
    // Below 1 is ignored.
    void setBaseChannelNumber(qint64 channel);
    // One row's levels at a step to the application's levels pasteboard, and
    // the pasteboard's levels into a row at a step (undoable); each answers
    // whether it did.
    bool copyLevelsOfRowAtStep(qint64 row, qint64 step) const;
    bool pasteLevelsIntoRowAtStep(qint64 row, qint64 step);

    // The steps as real cues numbered from first, and a new cue-step effect
    // "<name>-converted" playing them; the numbers made.
    QList<float> convertStepsIntoCues(float first);

private:
    void edit(const QString &actionName, const std::function<void(QZChannelBasedEffect &)> &change);

    QZEffectsWindowController &m_controller;
};

} // namespace tessaline
