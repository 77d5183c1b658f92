#pragma once

#include "commandline/QZCueStructureEditor.h"

#include <QString>

namespace tessaline {

class QZCommandLineController;
class QZCueDocument;
class QZDocumentEditor;
class QZTrackingEditor;

// The Edit menu's and the toolbar's commands on one show, each an operation
// with the rule that enables it, so the windows only bind menu items to
// perform() and ask isEnabled() when a menu is about to show. Every command
// that edits is one undo step inside the refresh bracket.
//
// Holds the command line (and through it the show) unretained.
// Threads: main thread only.
class QZEditActions
{
public:
    enum class Action {
        NextCue,
        PrevCue,
        GotoCurrentCue,
        AddCue,
        DeleteCue,
        CopyCue,
        CutCue,
        PasteCues,
        PasteCuesMerging,
        // Merging that also takes the pasted cues' other parameters.
        PasteCuesMergingAllParameters,
        MarkAll,
        MarkSelected,
        UnmarkAll,
        UnmarkSelected,
        SelectMarked,
        UpdateTracking,
        SelectNonZeroChannels,
        DimUnselectedChannels,
        ClearLevels,
        ClearCurrentLevels,
        ClearAllLevels,
        HomeAllLevels,
        HomeAllSelectedLevels,
        HomeSelectedLevels,
        RecordCurrentLevelsAsHome,
        AutocreateGroups,
        AnalyzeCues,
        TrackPrevious,
        CopyChannelLevels,
        PasteChannelLevels,
        AddHilitedToPart,
        HiliteCurrentPart,
        AutoDelaySelectedChannels,
        AutoDelaySubChannels,
        FlattenParts,
    };

    explicit QZEditActions(QZCommandLineController &commandLine);

    bool isEnabled(Action action) const;
    // Runs the action when it is enabled; answers whether it ran.
    bool perform(Action action);

    QZCueStructureEditor &cueEditor() { return m_cues; }

    // Channel numbers typed into the insert and delete sheets: empty text,
    // negative numbers and numbers above the channel count are ignored.
    bool doInsertChannel(const QString &text);
    bool doDeleteChannel(const QString &text);

private:
    void step(Action action);
    bool changeChannel(const QString &text, bool insert);
    void moveToCue(bool next);
    void unmark(bool highlightedOnly);
    // The current entry, cleared on an undoable copy (subindex -1: all).
    void clearLevelsOfSubindex(qint64 subindex);
    void clearIdleLiveCueLevels(QZCue &live, qint64 subindex);
    void replaceByCopy(const std::function<void(QZCue &)> &edit);
    // An edit of the current entry's levels: a cue's through the write path
    // (it tracks), a group's or sub's on an undoable copy.
    void editLevels(const std::function<void(QZCue &)> &edit);
    bool anyHighlighted() const;
    bool runningLiveCueIsCurrent() const;

    QZCommandLineController &m_cl;
    QZCueDocument &m_doc;
    QZDocumentEditor &m_editor;
    QZTrackingEditor &m_tracking;
    QZCueStructureEditor m_cues;
};

} // namespace tessaline
