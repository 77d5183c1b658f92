/*
 * Works out what a cue plays once its preset groups are laid over its own levels, and compares
 * that with what the cue before it in the list plays. Whole cues go through playedCue and
 * applyPresets, which work on a copy; presetLevel does the same for a single channel. The
 * comparisons yield marks, and only the mark methods at the end write to the cues given to them.
 * Cues are found in the list by address, so a copy of a listed cue does not count as being in it.
 */
#include "cues/QZTrackedLevels.h"

#include "cues/QZCue.h"
#include "cues/QZCueList.h"
#include "cues/QZGroupList.h"
#include "cues/StoredLevels.h"
#include "foundation/CTTextConversions.h"

#include <algorithm>

namespace tessaline {

using ChannelArray = QZCue::ChannelArray;

QZTrackedLevels::QZTrackedLevels(const QZCueList &cues, const QZGroupList *groups)
    : m_cues(cues), m_groups(groups)
{
}

bool QZTrackedLevels::tracksFrom(const QZCue &cue, const QZCue &previous)
{
    // Either cue can stop the tracking: a block on the later one, or "only" on the earlier one.
    return !cue.block() && !previous.only();
}

void QZTrackedLevels::applyPresets(ChannelArray &work, const QZCue &cue) const
{
    if (!m_groups)
        return;
    // As the cue's own updateWithPresets does: each reference in order, a
    // later one over an earlier one where both mark a level.
    for (const QString &reference : cue.presets()) {
        const float level = levelFromAddressLevelString(reference);
        const auto group = m_groups->existingCueForCueNumber(QZCue::presetGroupNumberFromString(reference));
        if (!group)
            continue;
        const ChannelArray &levels = group->channels();
        // A group may have fewer or more channels than the cue; only those both have are touched.
        const size_t n = std::min(work.size(), levels.size());
        for (size_t i = 0; i < n; ++i)
            work[i].copyLevelsFromPresetQChannelUsingLevel(levels[i], level);
    }
}

std::optional<float> QZTrackedLevels::presetLevel(const QZCue &cue, qint64 channel, qint64 subindex) const
{
    // Channels count from 1 here and from 0 in the array, so channel 1 is element 0.
    if (!m_groups || cue.presets().isEmpty() || channel < 1 || channel > cue.numberOfChannels())
        return std::nullopt;
    // The channel alone, through the same steps as the whole cue.
    ChannelArray work{cue.channels()[size_t(channel - 1)]};
    bool set = false;
    for (const QString &reference : cue.presets()) {
        const auto group = m_groups->existingCueForCueNumber(QZCue::presetGroupNumberFromString(reference));
        if (!group || channel > group->numberOfChannels())
            continue;
        const QZQChannel &levels = group->channels()[size_t(channel - 1)];
        // Remembers whether at least one group marks this level. If none does, the presets have no
        // say in it and the caller keeps the cue's own level.
        set = set || levels.markForSubindex(subindex);
        work[0].copyLevelsFromPresetQChannelUsingLevel(levels, levelFromAddressLevelString(reference));
    }
    if (!set)
        return std::nullopt;
    return float(work[0].levelForSubindex(subindex));
}

std::optional<QZQLevel> QZTrackedLevels::qLevelForChannelSubindex(const QZCue &cue, qint64 channel,
                                                                  qint64 subindex) const
{
    // The cue must hold the level itself; one that only a group marks gives no result.
    const QZQLevel *own = cue.qLevelForChannelSubindex(channel, subindex);
    if (!own)
        return std::nullopt;
    // Only the percent is replaced by the preset; mark, part and resolution stay the cue's own.
    QZQLevel played = *own;
    if (const auto preset = presetLevel(cue, channel, subindex))
        played.setLevel(*preset);
    return played;
}

double QZTrackedLevels::levelForChannelSubindex(const QZCue &cue, qint64 channel, qint64 subindex) const
{
    const auto level = qLevelForChannelSubindex(cue, channel, subindex);
    return level ? level->level() : 0;
}

std::shared_ptr<QZCue> QZTrackedLevels::playedCue(const QZCue &cue) const
{
    auto played = cue.copy();
    if (!cue.presets().isEmpty())
        applyPresets(played->m_channels.write(), cue);
    return played;
}

std::shared_ptr<const QZCue> QZTrackedLevels::playedLevels(const std::shared_ptr<const QZCue> &cue) const
{
    // With no presets the cue already is what it plays, so the same object is returned without a
    // copy, and null passes through.
    if (!cue || cue->presets().isEmpty())
        return cue;
    return playedCue(*cue);
}

std::shared_ptr<QZCueList> QZTrackedLevels::playedList() const
{
    auto list = m_cues.copy();
    for (const auto &cue : list->cues())
        if (!cue->presets().isEmpty())
            applyPresets(cue->m_channels.write(), *cue);
    return list;
}

ChannelArray QZTrackedLevels::channelsMarkingDifferencesWithPrevious(const QZCue &cue) const
{
    ChannelArray channels = cue.channels();
    const qint64 index = m_cues.indexOfCue(&cue);
    // The first cue has nothing to be compared with, so its marks stay as they are, as do those of
    // a cue outside the list.
    if (index == QZCue::kNotFound || index == 0)
        return channels;
    const auto previous = playedCue(*m_cues.cueAtIndex(index - 1));
    const auto played = playedCue(cue);
    const size_t n = std::min({channels.size(), previous->m_channels.read().size(), played->m_channels.read().size()});
    for (size_t i = 0; i < n; ++i) {
        // The marks of what the cue plays, set on its own records.
        QZQChannel marks = played->m_channels.read()[i];
        marks.markDifferencesWithChannel(previous->m_channels.read()[i]);
        // Only marks are carried over. The levels returned are the cue's own, so preset levels do
        // not get written into it.
        channels[i].copyMarksFromQChannel(marks);
    }
    return channels;
}

std::vector<std::pair<qint64, qint64>> QZTrackedLevels::unmarkedChanges(const QZCue &cue) const
{
    std::vector<std::pair<qint64, qint64>> changes;
    const qint64 index = m_cues.indexOfCue(&cue);
    if (index == QZCue::kNotFound || index == 0)
        return changes;
    // What each plays: a copy only for a cue with preset groups.
    const QZCue &previous = *m_cues.cueAtIndex(index - 1);
    // These pointers own the copies that the references below refer to, so they have to live until
    // the loops end.
    const auto previousPlayed = previous.presets().isEmpty() ? nullptr : playedCue(previous);
    const auto cuePlayed = cue.presets().isEmpty() ? nullptr : playedCue(cue);
    const ChannelArray &was = previousPlayed ? previousPlayed->m_channels.read() : previous.m_channels.read();
    const ChannelArray &now = cuePlayed ? cuePlayed->m_channels.read() : cue.m_channels.read();
    const size_t n = std::min({cue.m_channels.read().size(), was.size(), now.size()});
    for (size_t i = 0; i < n; ++i)
        for (const QZQLevel &level : now[i].levels()) {
            const QZQLevel *own = cue.m_channels.read()[i].qLevelForSubindex(level.subindex());
            // A mark can only be set on a record the cue holds, and one already marked needs
            // nothing.
            if (!own || own->mark())
                continue;
            const QZQLevel *before = was[i].qLevelForSubindex(level.subindex());
            // A level the previous cue lacks counts as 0 there: 50 on the first channel is then a
            // change, reported as channel 1, while 0 is not.
            if (before ? !StoredLevels::sameStoredLevel(level, *before) : level.level() != 0)
                changes.emplace_back(qint64(i) + 1, level.subindex());
        }
    return changes;
}

void QZTrackedLevels::markUnmarkedChanges(QZCue &cue) const
{
    // The changes are collected in full before the first mark is set, so the records are not
    // altered while they are being walked.
    for (const auto &[channel, subindex] : unmarkedChanges(cue))
        cue.setChannelSubindexMark(channel, subindex, true);
}

void QZTrackedLevels::markUnmarkedChangesOfCuesAndNext(const std::vector<std::shared_ptr<QZCue>> &cues) const
{
    for (const auto &cue : cues) {
        const qint64 index = cue ? m_cues.indexOfCue(cue.get()) : QZCue::kNotFound;
        if (index == QZCue::kNotFound)
            continue;
        markUnmarkedChanges(*cue);
        // The next cue is compared with this one, so an edit here can make its unmarked levels
        // into changes. If it is also in the list passed in, the second pass finds its changes
        // already marked.
        if (index + 1 < m_cues.count())
            markUnmarkedChanges(*m_cues.cueAtIndex(index + 1));
    }
}

void QZTrackedLevels::markDifferencesWithPreviousForCue(QZCue &cue) const
{
    // The new array is complete before the cue's own is opened for writing, so the comparison sees
    // the old state throughout.
    cue.m_channels.write() = channelsMarkingDifferencesWithPrevious(cue);
}

} // namespace tessaline
