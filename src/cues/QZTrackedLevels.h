#pragma once

#include "cues/QZCue.h"
#include "cues/QZQLevel.h"

#include <QtGlobal>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tessaline {

class QZCueList;
class QZGroupList;

// What each cue of a show's cue list plays: the one answer that playback, the
// tables, the inspector, the scripting and web doors, the exports, the
// effects that step through cues and the analysis all ask.
//
// The rule, which every writer and reader of cue levels follows:
// - A cue plays the levels it holds, then the levels its preset groups mark.
//   Nothing else is read: not the cue before it, not its marks, not the
//   tracking mode.
// - Tracking is how an edit is written. Every edit of a cue's level goes
//   through the document's one write path
//   (QZCueDocument::recordCueChannelSubindexLevel), which writes the level
//   into the edited cue, marked, and with tracking on into each cue after it
//   that the edit tracks into (tracksFrom) and that played the edited cue's
//   old value, up to the first that plays another value, marks the level or
//   takes it from a group it includes (there the edit changes nothing it
//   plays). A level a cue takes from a group is edited in the group, not in
//   the cue. In Cue Only the edited cue alone changes.
// - A change to the list (a move, delete, insert, paste, import, merge, copy
//   or unblock) marks, in the cues it touches and the cue after each, the
//   levels that differ from the cue before (unmarkedChanges). A file read
//   keeps the marks as written.
// - Marks say where a tracked edit stops and how the track sheet shows a
//   level. Reading, setting, clearing or translating them (files, merges,
//   imports, unmark, block) never changes what a cue plays, and neither do a
//   cue's flags, its place in the list or the tracking mode.
//
// An instance refers to the list and groups it was made with and is meant to
// be used at once, while they stand. Main thread, with the edits.
class QZTrackedLevels
{
public:
    QZTrackedLevels(const QZCueList &cues, const QZGroupList *groups);

    // The cue's own level record for (channel, subindex) (its mark, part and
    // resolution) holding the level it plays; none when the cue has no such level.
    std::optional<QZQLevel> qLevelForChannelSubindex(const QZCue &cue, qint64 channel, qint64 subindex) const;
    // The level played, 0 when the cue has no such level.
    double levelForChannelSubindex(const QZCue &cue, qint64 channel, qint64 subindex) const;
    // A copy of the cue (of its own kind) holding every level it plays.
    std::shared_ptr<QZCue> playedCue(const QZCue &cue) const;
    // What the cue plays, to be read at once: the cue itself when it
    // includes no group (it plays what it holds), else playedCue's copy.
    std::shared_ptr<const QZCue> playedLevels(const std::shared_ptr<const QZCue> &cue) const;
    // A copy of the whole list whose cues hold what they play.
    std::shared_ptr<QZCueList> playedList() const;

    // The cue of the list marks the levels it plays that differ from what
    // the cue before it plays, and only those (the first cue: nothing).
    void markDifferencesWithPreviousForCue(QZCue &cue) const;
    // The cue's records with those marks, the cue left as it is.
    QZCue::ChannelArray channelsMarkingDifferencesWithPrevious(const QZCue &cue) const;
    // The (channel, subindex) of each level the cue of the list plays that
    // differs from what the cue before it plays and that the cue does not
    // mark (nothing for the first cue or a cue outside the list).
    std::vector<std::pair<qint64, qint64>> unmarkedChanges(const QZCue &cue) const;
    // The cue marks those levels too; the marks it has stay.
    void markUnmarkedChanges(QZCue &cue) const;
    // The same for each of the cues (those of the list) and the cue after each.
    void markUnmarkedChangesOfCuesAndNext(const std::vector<std::shared_ptr<QZCue>> &cues) const;

    // Whether a tracked edit of the cue before runs on into the cue: not
    // into a blocked cue, nor out of a do-not-track ("only") cue.
    static bool tracksFrom(const QZCue &cue, const QZCue &previous);

private:
    // The level the cue's preset groups give (channel, subindex), if any.
    std::optional<float> presetLevel(const QZCue &cue, qint64 channel, qint64 subindex) const;
    // The cue's preset groups set the levels they mark.
    void applyPresets(QZCue::ChannelArray &work, const QZCue &cue) const;

    const QZCueList &m_cues;
    const QZGroupList *m_groups;
};

} // namespace tessaline
