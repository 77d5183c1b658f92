#include "cues/QZTrackedLevels.h"

#include "cues/QZCue.h"
#include "cues/QZCueList.h"
#include "cues/QZGroupList.h"
#include "foundation/CTTextConversions.h"

#include <algorithm>

namespace tessaline {

namespace {

using ChannelArray = QZCue::ChannelArray;

// The levels that the cue marks replace those it would track.
void takeMarkedLevels(ChannelArray &work, const ChannelArray &cue)
{
    const size_t n = std::min(work.size(), cue.size());
    for (size_t i = 0; i < n; ++i)
        for (const QZQLevel &level : cue[i].levels())
            if (level.mark())
                if (QZQLevel *to = work[i].qLevelForSubindex(level.subindex()))
                    to->setLevel(float(level.level()));
}

} // namespace

QZTrackedLevels::QZTrackedLevels(const QZCueList &cues, const QZGroupList *groups)
    : m_cues(cues), m_groups(groups)
{
}

bool QZTrackedLevels::tracksFrom(const QZCue &cue, const QZCue &previous)
{
    return !cue.block() && !previous.only();
}

qint64 QZTrackedLevels::anchorForIndex(qint64 index) const
{
    while (index > 0 && tracksFrom(*m_cues.cueAtIndex(index), *m_cues.cueAtIndex(index - 1)))
        --index;
    return index;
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
        const size_t n = std::min(work.size(), levels.size());
        for (size_t i = 0; i < n; ++i)
            work[i].copyLevelsFromPresetQChannelUsingLevel(levels[i], level);
    }
}

std::optional<float> QZTrackedLevels::presetLevel(const QZCue &cue, qint64 channel, qint64 subindex) const
{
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
    const QZQLevel *own = cue.qLevelForChannelSubindex(channel, subindex);
    if (!own)
        return std::nullopt;
    QZQLevel played = *own;
    qint64 index = m_cues.indexOfCue(&cue);
    if (index == QZCue::kNotFound)
        return played;
    // Back through the cues until one says what this level is.
    while (true) {
        const QZCue &here = *m_cues.cueAtIndex(index);
        if (const auto preset = presetLevel(here, channel, subindex)) {
            played.setLevel(*preset);
            return played;
        }
        const QZQLevel *level = here.qLevelForChannelSubindex(channel, subindex);
        const QZCue *before = index > 0 ? m_cues.cueAtIndex(index - 1).get() : nullptr;
        if (!before || level->mark() || !tracksFrom(here, *before)
            || !before->qLevelForChannelSubindex(channel, subindex)) {
            played.setLevel(float(level->level()));
            return played;
        }
        --index;
    }
}

double QZTrackedLevels::levelForChannelSubindex(const QZCue &cue, qint64 channel, qint64 subindex) const
{
    const auto level = qLevelForChannelSubindex(cue, channel, subindex);
    return level ? level->level() : 0;
}

std::optional<QZCue::ChannelArray> QZTrackedLevels::playedChannels(const QZCue &cue) const
{
    const qint64 index = m_cues.indexOfCue(&cue);
    if (index == QZCue::kNotFound)
        return std::nullopt;
    // What the first cue of the stretch plays, then each cue after it up to
    // this one: the levels it marks, then its preset groups.
    const qint64 anchor = anchorForIndex(index);
    ChannelArray work = m_cues.cueAtIndex(anchor)->channels();
    applyPresets(work, *m_cues.cueAtIndex(anchor));
    for (qint64 i = anchor + 1; i <= index; ++i) {
        const QZCue &next = *m_cues.cueAtIndex(i);
        takeMarkedLevels(work, next.channels());
        applyPresets(work, next);
    }
    return work;
}

std::shared_ptr<QZCue> QZTrackedLevels::playedCue(const QZCue &cue) const
{
    auto played = cue.copy();
    trackCue(*played, cue);
    return played;
}

void QZTrackedLevels::trackCue(QZCue &cue) const
{
    trackCue(cue, cue);
}

void QZTrackedLevels::trackCue(QZCue &cue, const QZCue &inList) const
{
    const auto work = playedChannels(inList);
    if (!work)
        return;
    const size_t n = std::min(cue.m_channels.size(), work->size());
    for (size_t i = 0; i < n; ++i)
        cue.m_channels[i].copyLevelsFromQChannel((*work)[i]);
}

std::shared_ptr<QZCueList> QZTrackedLevels::playedList() const
{
    auto list = m_cues.copy();
    trackList(*list, true, m_groups, false);
    return list;
}

void QZTrackedLevels::markDifferencesWithPreviousForCue(QZCue &cue) const
{
    const qint64 index = m_cues.indexOfCue(&cue);
    if (index == QZCue::kNotFound || index == 0)
        return;
    const auto previous = playedChannels(*m_cues.cueAtIndex(index - 1));
    const size_t n = std::min(cue.m_channels.size(), previous->size());
    for (size_t i = 0; i < n; ++i)
        cue.m_channels[i].markDifferencesWithChannel((*previous)[i]);
}

QZTrackedLevels::Looks QZTrackedLevels::looks() const
{
    Looks looks;
    const auto played = playedList();
    for (qsizetype i = 0; i < m_cues.count(); ++i)
        looks.emplace(m_cues.cueAtIndex(i).get(), played->cueAtIndex(i)->channels());
    return looks;
}

void QZTrackedLevels::keepLooks(
    const Looks &before, const std::function<void(const std::shared_ptr<QZCue> &, ChannelArray)> &apply) const
{
    // What the cue before plays, carried along the list as each cue is settled.
    ChannelArray work;
    const QZCue *previous = nullptr;
    for (qsizetype index = 0; index < m_cues.count(); ++index) {
        const auto cue = m_cues.cueAtIndex(index);
        const bool tracks = previous && tracksFrom(*cue, *previous);
        // As playedChannels does, one cue on from the one before.
        const auto resolve = [&] {
            ChannelArray now = tracks ? work : cue->channels();
            if (tracks)
                takeMarkedLevels(now, cue->channels());
            applyPresets(now, *cue);
            return now;
        };
        ChannelArray now = resolve();
        const auto it = before.find(cue.get());
        if (it != before.end()) {
            ChannelArray records = cue->channels();
            bool changed = false;
            const size_t n = std::min({records.size(), now.size(), it->second.size()});
            for (size_t i = 0; i < n; ++i)
                for (const QZQLevel &was : it->second[i].levels()) {
                    const QZQLevel *is = now[i].qLevelForSubindex(was.subindex());
                    QZQLevel *record = records[i].qLevelForSubindex(was.subindex());
                    if (!is || !record || is->level() == was.level())
                        continue;
                    record->setLevel(float(was.level()));
                    if (tracks)
                        record->setMark(true);
                    changed = true;
                }
            if (changed) {
                apply(cue, std::move(records));
                now = resolve();
            }
        }
        work = std::move(now);
        previous = cue.get();
    }
}

void QZTrackedLevels::trackLevelsAndMarkDifferencesInAllCuesWithPresets(QZCueList &list, bool track,
                                                                       const QZGroupList *groups)
{
    trackList(list, track, groups, true);
}

void QZTrackedLevels::trackLevelsInAllCuesWithPresets(QZCueList &list, bool track, const QZGroupList *groups)
{
    trackList(list, track, groups, false);
}

void QZTrackedLevels::trackList(QZCueList &list, bool track, const QZGroupList *groups, bool mark)
{
    const QZCue *previous = nullptr;
    for (const auto &cue : list.cues()) {
        if (groups)
            cue->updateWithPresets(*groups);
        if (track && previous && tracksFrom(*cue, *previous)) {
            const size_t n = std::min(cue->m_channels.size(), previous->m_channels.size());
            for (size_t i = 0; i < n; ++i)
                cue->m_channels[i].trackLevelsFromQChannel(previous->m_channels[i]);
        }
        if (groups)
            cue->updateWithPresets(*groups);
        if (mark && previous)
            list.markDifferencesWithPreviousForCue(*cue);
        previous = cue.get();
    }
}

} // namespace tessaline
