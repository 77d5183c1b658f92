#pragma once

#include "cues/QZCue.h"
#include "cues/QZQLevel.h"

#include <QtGlobal>

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>

namespace tessaline {

class QZCueList;
class QZGroupList;

// What each cue of a show's cue list plays: the one answer that playback, the
// tables, the inspector, the scripting and web doors, the exports, the
// effects that step through cues, the analysis and the show file all ask.
//
// The rule, which every writer and reader of cue levels follows:
// - A level that a cue marks (a change recorded in that cue) is what it plays.
//   A level it does not mark is what the cue before it plays, and so on back
//   to the last cue that marks it; a blocked cue, a cue after a do-not-track
//   ("only") cue and the first cue play their own levels. Last, the cue's
//   preset groups set the levels they mark. The tracking mode plays no part
//   here: it only says how an edit is written.
// - Every edit of a cue's level goes through the document's one write path
//   (QZCueDocument::recordCueChannelSubindexLevel), which marks it in the
//   edited cue. With tracking on, the change then runs on through the cues
//   that do not mark the level; in Cue Only the next cue first marks what it
//   played, so it keeps it.
// - Nothing but an edit changes what a cue plays. Where a change of flags or
//   of the list (block, only, a move, a deletion, an inserted copy) would
//   make a cue resolve differently, the cues first take back into their own
//   records what they played (keepLooks).
//
// Nothing is kept between questions: every answer is worked out from the cues
// as they stand, so an undo needs nothing of its own. An instance refers to
// the list and groups it was made with and is meant to be used at once, while
// they stand. Main thread, with the edits.
class QZTrackedLevels
{
public:
    QZTrackedLevels(const QZCueList &cues, const QZGroupList *groups);

    // What each cue of the list plays, by cue.
    using Looks = std::unordered_map<const QZCue *, QZCue::ChannelArray>;

    // The cue's own level record for (channel, subindex) (its mark, part and
    // resolution) holding the level it plays; none when the cue has no such level.
    std::optional<QZQLevel> qLevelForChannelSubindex(const QZCue &cue, qint64 channel, qint64 subindex) const;
    // The level played, 0 when the cue has no such level.
    double levelForChannelSubindex(const QZCue &cue, qint64 channel, qint64 subindex) const;
    // A copy of the cue (of its own kind) holding every level it plays.
    std::shared_ptr<QZCue> playedCue(const QZCue &cue) const;
    // A copy of the whole list whose cues hold what they play (one pass).
    std::shared_ptr<QZCueList> playedList() const;
    // The cue's own record takes what it plays (its marked levels already
    // hold it, so the cue plays the same afterwards).
    void trackCue(QZCue &cue) const;

    // The cue of the list marks the levels it holds that differ from what
    // the cue before it plays, and only those (the first cue: nothing).
    void markDifferencesWithPreviousForCue(QZCue &cue) const;

    // What every cue of the list plays now (one pass).
    Looks looks() const;
    // In list order, each cue that before played otherwise than it would now
    // gets the channel records that make it play its look again: the level
    // it played, marked where the cue tracks from the one before it. apply
    // installs them (undoably, under the live-state lock) before the next
    // cue is resolved. Cues that are not in before are left as they are.
    void keepLooks(const Looks &before,
                   const std::function<void(const std::shared_ptr<QZCue> &, QZCue::ChannelArray)> &apply) const;
    // Whether the cue takes the levels it does not mark from the one before it.
    static bool tracksFrom(const QZCue &cue, const QZCue &previous);

    // In list order, each cue takes its preset groups, with track the levels
    // it tracks from the cue before it, its preset groups again, and then
    // marks the levels that differ from the cue before it (the show file's
    // form: the first cue is neither tracked nor marked). Without track the
    // stored levels are taken as what each cue plays (an old show file).
    static void trackLevelsAndMarkDifferencesInAllCuesWithPresets(QZCueList &list, bool track,
                                                                 const QZGroupList *groups);
    // The same without marking: every cue's own record takes what it plays.
    static void trackLevelsInAllCuesWithPresets(QZCueList &list, bool track, const QZGroupList *groups);

private:
    // The position of the first cue of the stretch that ends at index and
    // whose cues each track from the one before.
    qint64 anchorForIndex(qint64 index) const;
    // The level the cue's preset groups give (channel, subindex), if any.
    std::optional<float> presetLevel(const QZCue &cue, qint64 channel, qint64 subindex) const;
    // The cue's preset groups set the levels they mark.
    void applyPresets(QZCue::ChannelArray &work, const QZCue &cue) const;
    // Every level the cue of the list plays; none for a cue outside the list.
    std::optional<QZCue::ChannelArray> playedChannels(const QZCue &cue) const;
    // The record takes what the list's cue plays.
    void trackCue(QZCue &cue, const QZCue &inList) const;
    static void trackList(QZCueList &list, bool track, const QZGroupList *groups, bool mark);

    const QZCueList &m_cues;
    const QZGroupList *m_groups;
};

} // namespace tessaline
