#pragma once

#include "cues/QZCueTime.h"
#include "playback/QZFlatLevels.h"

#include <QList>

#include <memory>
#include <vector>

namespace tessaline {

class QZChannelLevelRef;
class QZChannelsSetup;
class QZCue;
class QZPart;

// Everything a fade buffer needs to start a fade to one cue, made off the
// output thread: the level targets, private copies of the cue's timing parts
// (the main thread may edit the cue's own) and each slot's part. Starting a
// prepared fade then only swaps shared lists, so an effect's steps can begin
// on the Main Output Loop without allocating.
// Immutable once made; any thread may read it.
class QZPreparedFade
{
public:
    using ChannelLevelRefs = QList<std::shared_ptr<QZChannelLevelRef>>;
    using Parts = QList<std::shared_ptr<QZPart>>;

    // cue may be nullptr (a fade to levels alone: number 0, zero time). With
    // a patch, the slots of wheel parameters are found on it (they change at
    // the start of the fade); without one every slot fades.
    QZPreparedFade(std::shared_ptr<const QZCue> cue, ChannelLevelRefs refs, const Parts *parts,
                   QZChannelsSetup *setup = nullptr);
    // The targets an effect's step fades to: intensity levels always, other
    // parameters where the cue marks them.
    static std::shared_ptr<const QZPreparedFade> stepWithCue(std::shared_ptr<const QZCue> cue);

    const std::shared_ptr<const QZCue> &cue() const { return m_cue; }
    const ChannelLevelRefs &refs() const { return m_refs; }
    const Parts &parts() const { return m_parts; }
    // Slot i's timing part, nullptr for the main part.
    QZPart *slotPart(qint64 slot) const
    {
        return slot >= 0 && size_t(slot) < m_slotParts.size() ? m_slotParts[size_t(slot)] : nullptr;
    }
    // Slot i's target level and whether it merges highest-takes-precedence,
    // kept side by side so a fade starts without visiting every reference.
    qint64 numberOfSlots() const { return qint64(m_targets.size()); }
    double targetLevel(qint64 slot) const { return m_targets[size_t(slot)]; }
    bool slotIsHTP(qint64 slot) const { return m_htp[size_t(slot)] != 0; }
    // Slot i's parameter is a wheel: it changes at the start of its fade.
    bool slotChangesAtStart(qint64 slot) const
    {
        return slot >= 0 && size_t(slot) < m_atStart.size() && m_atStart[size_t(slot)] != 0;
    }
    // A step's cue laid out flat (its marks say which parameters the step
    // takes); not usable for a fade without a cue or a cue too large.
    const QZFlatLevels &flatLevels() const { return m_flat; }
    float cueNumber() const { return m_number; }
    const QZCueTime &cueTime() const { return m_time; }

private:
    std::shared_ptr<const QZCue> m_cue;
    ChannelLevelRefs m_refs;
    Parts m_parts;
    std::vector<QZPart *> m_slotParts;
    std::vector<double> m_targets;
    std::vector<char> m_htp;
    std::vector<char> m_atStart;
    float m_number = 0;
    QZCueTime m_time;
    QZFlatLevels m_flat;
};

} // namespace tessaline
