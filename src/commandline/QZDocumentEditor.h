#pragma once

#include "cues/QZCue.h"

#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>

namespace tessaline {

class QZCueDocument;
class QZCueList;
class QZDocumentPlayback;

// The show document's undoable editing operations on cue fields, levels,
// marks and parts, and the operations on the highlighted channels. Each
// setter registers its inverse with the document's undo manager, so undo and
// redo go through the same setter. Refresh bracket: updateDisplayForUndo()
// before a batch of edits, updateDisplayNowForRedo() after it; both send the
// current cue and the sub buffer to the output (when playback is attached)
// and ask the show for a display refresh.
//
// Holds the document and playback unretained; both outlive it.
// Threads: main thread only. Writes that bypass the document's own level and
// mark setters take the document's live-state lock, which the output pass
// holds while it reads levels.
class QZDocumentEditor
{
public:
    explicit QZDocumentEditor(QZCueDocument &document);

    QZCueDocument &document() const { return m_doc; }
    void setPlayback(QZDocumentPlayback *playback) { m_playback = playback; }
    QZDocumentPlayback *playback() const { return m_playback; }
    // Told every absolute level set through a level text (the command line's last level).
    void setLastLevelHandler(std::function<void(float)> handler) { m_lastLevel = std::move(handler); }

    // ---- refresh bracket ----
    void updateDisplayForUndo();
    void updateDisplayNowForRedo();
    // The current cue and the sub buffer go to the output on the next pass.
    void sendToOutput();
    // Runs the edit as one undo group inside the refresh bracket.
    template <typename Fn> void undoableEdit(Fn edit)
    {
        beginUndoGroup();
        updateDisplayForUndo();
        edit();
        updateDisplayNowForRedo();
        endUndoGroup();
    }
    // The same, named for the Edit menu ("Undo <name>").
    template <typename Fn> void undoableEdit(const QString &name, Fn edit)
    {
        beginUndoGroup();
        setUndoName(name);
        updateDisplayForUndo();
        edit();
        updateDisplayNowForRedo();
        endUndoGroup();
    }
    void beginUndoGroup();
    void endUndoGroup();
    // Names the undo group being recorded when it is not part of a larger one.
    void setUndoName(const QString &name);
    // An edit of the selected channels asked to update: in live mode while
    // no cue runs, the update script runs now.
    void runUpdateScriptImmediatelyIfLive(bool update);

    // ---- whole cues and lists ----
    // Undoably replaces a cue's channel records (levels, marks, parts); redo
    // puts back what undo replaced.
    void setCueChannelsWithUndo(const std::shared_ptr<QZCue> &cue, QZCue::ChannelArray channels);
    // Runs an in-place edit of a cue's channels (under the live-state lock)
    // so that undo restores them whole.
    template <typename Fn> void editCueChannelsUndoably(const std::shared_ptr<QZCue> &cue, Fn edit)
    {
        QZCue::ChannelArray before = cue->channels();
        withLiveStateLock([&] { edit(*cue); });
        QZCue::ChannelArray after = cue->channels();
        withLiveStateLock([&] { cue->setChannels(std::move(before)); });
        setCueChannelsWithUndo(cue, std::move(after));
    }
    // Installs a copy of the list with undo and answers the copy, which the
    // caller then edits; undo puts the untouched old list back.
    std::shared_ptr<QZCueList> listWithUndo(const std::shared_ptr<QZCueList> &list);
    void withLiveStateLock(const std::function<void()> &fn);
    // Edits what the cue plays: edit works on an unmarked copy holding every
    // level the cue plays, and each level it changes or marks goes through
    // the write path, all of them running on into the cues after it as one
    // batch (QZCueDocument::TrackedLevelsBatch).
    void editPlayedLevels(const std::shared_ptr<QZCue> &cue, const std::function<void(QZCue &played)> &edit);
    // Every unselected channel above the "unselected_dim_level" preference
    // goes down to it, as one undoable edit through the write path: in the
    // cue being edited, or on stage in the live cue while a cue runs.
    void dimUnselectedChannels();

    // ---- levels, marks, parts ----
    // A channel outside 1 to the channel count or a negative subindex is
    // refused with a log line and registers nothing.
    bool acceptsCueChannelSubindex(const std::shared_ptr<QZCue> &cue, qint64 channel, qint64 subindex) const;
    void setCueChannelSubindexLevel(const std::shared_ptr<QZCue> &cue, qint64 channel, qint64 subindex, float level);
    void setCueChannelSubindexMark(const std::shared_ptr<QZCue> &cue, qint64 channel, qint64 subindex, bool mark);
    void setCueChannelSubindexPart(const std::shared_ptr<QZCue> &cue, qint64 channel, qint64 subindex, qint64 part);
    void setCueChannelSubindexLevelString(const std::shared_ptr<QZCue> &cue, qint64 channel, qint64 subindex,
                                          const QString &text);
    void setCueChannelSubindexFullResLevel(const std::shared_ptr<QZCue> &cue, qint64 channel, qint64 subindex,
                                           float level);
    void setCueChannelSubindexFullResLevelString(const std::shared_ptr<QZCue> &cue, qint64 channel,
                                                 qint64 subindex, const QString &text);
    void setCueChannelSubindexFullResMark(const std::shared_ptr<QZCue> &cue, qint64 channel, qint64 subindex,
                                          bool mark);
    void bumpCueChannelSubindexByUp(const std::shared_ptr<QZCue> &cue, qint64 channel, qint64 subindex, float step,
                                    bool up);
    void bumpIfActiveInCueChannelSubindexByUp(const std::shared_ptr<QZCue> &cue, qint64 channel, qint64 subindex,
                                              float step, bool up);
    void setCueAddressLevel(const std::shared_ptr<QZCue> &cue, qint64 address, float level);

    // ---- cue fields (texts parsed as the cue sheet parses them) ----
    void setCueNumberObject(const std::shared_ptr<QZCue> &cue, const QString &number);
    void setCueNumber(const std::shared_ptr<QZCue> &cue, float number);
    void setCuePartUptimeObject(const std::shared_ptr<QZCue> &cue, qint64 part, const QString &time);
    void setCuePartDowntimeObject(const std::shared_ptr<QZCue> &cue, qint64 part, const QString &time);
    void setCuePartUpdelayObject(const std::shared_ptr<QZCue> &cue, qint64 part, const QString &time);
    void setCuePartDowndelayObject(const std::shared_ptr<QZCue> &cue, qint64 part, const QString &time);
    void setCueFollowObject(const std::shared_ptr<QZCue> &cue, const QString &time);
    void setCueLinkObject(const std::shared_ptr<QZCue> &cue, const QString &link);
    void setCueScriptPath(const std::shared_ptr<QZCue> &cue, const QString &actions);

    // ---- highlighted channels (in the current cue of the display mode) ----
    std::shared_ptr<QZCue> currentCueForMode() const;
    void setHighlightedChannelsLevelSubindexUpdate(float level, qint64 subindex, bool update);
    void setLevelOfHighlightedChannelsSubindex(double level, qint64 subindex);
    void setLevelOfHighlightedChannels(double level);
    void deltaLevelsOfHighlightedChannelsSwapPanTiltUndoable(double delta, bool swap, bool undoable);
    void setDefinedValueOfHighlightedChannelsSubindex(const QString &name, qint64 subindex);
    void setDefinedValueAtIndexOfHighlightedChannelsWithSubindex(qint64 index, qint64 subindex);
    // Marks, home levels and recorded home levels act on the given
    // parameters (subindices), or on the current one when none are given.
    void setMarkOfHighlightedChannels(bool mark, bool highlightedOnly, const QList<qint64> &subindices = {});
    // Each chosen parameter the cue being edited marks takes the level the
    // given cue holds, through the write path (an unmark with tracking on).
    void setLevelsOfChosenParametersFromCue(const QZCue &from, bool highlightedOnly,
                                            const QList<qint64> &subindices = {});
    void unmarkLiveCue();
    void sendChannelsCompletelyHomeHighlightedOnly(bool highlightedOnly);
    void sendHighlightedChannelsToHome(const QList<qint64> &subindices = {});
    void recordHomeForHighlightedChannels(const QList<qint64> &subindices = {});
    // The cue marks what differs from what the cue before it plays.
    void markDifferencesWithPreviousForCue(const std::shared_ptr<QZCue> &cue);
    // Runs an edit of a whole cue of the cue list (a record, a replace),
    // which answers the cue it edited or made: with tracking on, each level
    // that changed (for a new cue, each that differs from the cue before it)
    // runs on into the cues after it as the write path carries an edit; in
    // Cue Only the cue alone changes.
    void editingCue(const std::function<std::shared_ptr<QZCue>()> &edit);
    void cueWasRecorded();

private:
    template <typename Fn> void forEachHighlightedChannel(Fn fn) const;
    template <typename LevelFn> void setHighlightedChannelsDefinedLevel(qint64 subindex, LevelFn levelOf);
    void setTimeField(const std::shared_ptr<QZCue> &cue, qint64 part, const QString &time, int field);
    float levelBump() const;
    QList<qint64> subindicesOrCurrent(const QList<qint64> &subindices) const;
    // Calls fn(cue, setup, channel, subindex) for each chosen parameter
    // (subindicesOrCurrent) of the highlighted channels, or of every channel
    // when highlightedOnly is false, in the cue being edited; nothing happens
    // without such a cue or a patch.
    template <typename Fn>
    void forEachChosenParameter(const QList<qint64> &subindices, bool highlightedOnly, Fn fn);

    QZCueDocument &m_doc;
    QZDocumentPlayback *m_playback = nullptr;
    std::function<void(float)> m_lastLevel;
};

} // namespace tessaline
