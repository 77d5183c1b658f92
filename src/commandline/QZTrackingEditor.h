#pragma once

#include <QList>
#include <QStringList>
#include <QVariantList>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <optional>

namespace tessaline {

class QZCue;
class QZCueDocument;
class QZDocumentEditor;

// Editing operations that copy the highlighted channels' levels between cues
// (copy into cues with the tracking marks, track previous, copy and paste of
// channel levels between shows) and that move channels into a cue's timing
// parts (add to part, automatic delay, flatten).
//
// In tracking mode a level copied into a run of cues is recorded as a change
// in the first one and tracks on through the others; the cue after the run is
// marked so that it keeps its own level.
//
// Holds the editor unretained (it outlives this).
// Threads: main thread only, the levels pasteboard included.
class QZTrackingEditor
{
public:
    // The subindices to act on, from those offered; none when cancelled.
    using SubindexChooser = std::function<std::optional<QList<qint64>>(const QList<qint64> &)>;

    QZTrackingEditor(QZDocumentEditor &editor, SubindexChooser chooser);

    // Copies the highlighted channels' levels of source into the cues of the
    // current list named by targets (numbers as text, in order); names that
    // find no cue are skipped. One undo step.
    void setHighlightedChannelsLevelsInCuesCurrentCue(const QStringList &targets,
                                                      const std::shared_ptr<QZCue> &source);
    // The current cue takes every level of the cue before it (undoable);
    // nothing for the first cue.
    void trackPrevious();
    // Channel levels copied in any open show and pasted into another: one
    // pasteboard for the whole program, never the system clipboard.
    static QVariantList levelsPasteboard();
    static void setLevelsPasteboard(const QVariantList &levels);
    void copyChannelLevels();
    void pasteChannelLevels();

    // The highlighted channels' levels move into the cue's current part.
    void addHilitedToPart();
    void hiliteCurrentPart();
    // A new part, starting when the cue's own fade has ended, takes the
    // highlighted channels (or, for the sub-channel form, the chosen
    // subindices of every channel). Asks first; answers whether it added one.
    bool autoDelaySelectedChannels();
    bool autoDelaySubChannels();
    // Every level back to the cue's own timing, all parts removed (not undoable).
    void flattenParts();

    // The document's current subindex when the channels (the highlighted
    // ones, or all) use fewer than two subindices (unless always asking),
    // else the user's choice; none when cancelled.
    std::optional<QList<qint64>> subindicesToEdit(bool onlyHighlighted, bool alwaysAsk) const;

private:
    // The cue part edits go to: the live cue's current cue in live mode.
    std::shared_ptr<QZCue> cueForPartEdit() const;
    bool confirmNewPart(const QZCue &cue) const;
    // Adds a part to the cue timed after its own fade and makes it current.
    void addDelayedPart(QZCue &cue) const;
    bool autoDelay(bool highlightedOnly);
    void moveChannelsToCurrentPart(const std::shared_ptr<QZCue> &cue, const QList<qint64> &subindices,
                                   bool onlyHighlighted);

    QZDocumentEditor &m_editor;
    QZCueDocument &m_doc;
    SubindexChooser m_chooser;
};

} // namespace tessaline
