#pragma once

#include <QByteArray>
#include <QList>

#include <functional>
#include <memory>
#include <vector>

namespace tessaline {

class QZCue;
class QZCueDocument;
class QZCueList;
class QZDocumentEditor;
class KeyedUnarchiver;

// The show's undoable edits of whole cues: replacing a cue by an edited copy,
// adding, deleting and exchanging cues in a list, a new cue after another,
// the block and don't-track toggles, and copy and paste of cues through the
// general pasteboard (as new cues or merged into existing ones).
//
// Add and delete are each other's undo; a replaced or exchanged cue comes
// back as the very object it was. Holds the editor unretained; the undo
// actions it registers name it as their target and go when it goes.
// Threads: main thread only.
class QZCueStructureEditor
{
public:
    // Pasteboard types: one cue, or an array of cues.
    static constexpr const char *kCueType = "application/x-qzcue";
    static constexpr const char *kCuesType = "application/x-qzcues";

    explicit QZCueStructureEditor(QZDocumentEditor &editor);
    ~QZCueStructureEditor();
    QZCueStructureEditor(const QZCueStructureEditor &) = delete;
    QZCueStructureEditor &operator=(const QZCueStructureEditor &) = delete;

    // Puts the cue in place of the same-numbered entry of the list its kind
    // belongs to (subs, groups, else cues) and makes it current.
    void undoableReplaceCurrentCueMatchingCue(const std::shared_ptr<QZCue> &cue);
    // The same in the cue list, keeping the live cue's next cue in step.
    void undoableReplaceNextCueMatchingCue(const std::shared_ptr<QZCue> &cue);
    void toggleBlockTrackingForCue(const std::shared_ptr<QZCue> &cue);
    // Answers what the flag now means for the cue, for the operator: no cue
    // plays otherwise, so levels it already runs on into the cues after it
    // stay there, and the answer says so.
    QString toggleDontTrackForCue(const std::shared_ptr<QZCue> &cue);

    // False (nothing registered) when the list holds that number already.
    bool addCueToCueListSetCurrent(const std::shared_ptr<QZCue> &cue, const std::shared_ptr<QZCueList> &list,
                                   bool setCurrent);
    // Answers the cue the list names after the deletion. The only cue of a
    // list stays, cleared and renumbered; undo brings its contents back.
    std::shared_ptr<QZCue> deleteCueFromCueListSetCurrent(const std::shared_ptr<QZCue> &cue,
                                                          const std::shared_ptr<QZCueList> &list, bool setCurrent);
    void exchangeCueForCueInCueList(const std::shared_ptr<QZCue> &fresh, const std::shared_ptr<QZCue> &old,
                                    const std::shared_ptr<QZCueList> &list);
    // A new current cue after the given one; nullptr (with an alert) when the
    // list has no number for it.
    std::shared_ptr<QZCue> addNewCurrentCueAfterCue(const std::shared_ptr<QZCue> &cue);
    // Asks, then deletes the current entry. Answers whether it deleted.
    bool deleteCurrentCue();

    // ---- the pasteboard ----
    static QByteArray archivedCue(const QZCue &cue);
    static QByteArray archivedCues(const QList<std::shared_ptr<QZCue>> &cues);
    // nullptr (logged) for data that holds no cue.
    std::shared_ptr<QZCue> unarchivedCue(const QByteArray &data) const;
    QList<std::shared_ptr<QZCue>> unarchivedCues(const QByteArray &data) const;
    void copyQZCue(const std::shared_ptr<QZCue> &cue);
    void copyCurrentCue();
    void pasteCues();
    void pasteQZCue(const std::shared_ptr<QZCue> &cue);
    void pasteQZCueMergingTakeNonIntensityMergeToCurrent(const std::shared_ptr<QZCue> &cue, bool takeNonIntensity,
                                                          bool mergeToCurrent);
    void pasteCuesMergingTakeNonIntensity(bool takeNonIntensity);

    // A change to the list made in place (a cue added, pasted, renumbered):
    // the cue and the one after it mark, undoably, where they differ from the
    // cue before them. Nothing while undoing or redoing, nor in a group or
    // sub list.
    void markChangesOfCueAndNext(const std::shared_ptr<QZCue> &cue, const std::shared_ptr<QZCueList> &list);

private:
    // A new cue after the current one taking the content of a cue of another kind.
    void pasteAsNewCueAfterCurrent(const QZCue &cue);
    std::shared_ptr<QZCue> decodeCue(const KeyedUnarchiver &coder) const;
    void setCurrentCueAndUpdate(const std::shared_ptr<QZCue> &cue);
    // One undo step: an edited copy takes the cue's place in the cue list.
    void replaceByEditedCopy(const std::shared_ptr<QZCue> &cue, const std::function<void(QZCue &)> &edit);
    // The same for the cues given.
    void markChangesOfCues(const std::vector<std::shared_ptr<QZCue>> &cues, const std::shared_ptr<QZCueList> &list);

    QZDocumentEditor &m_editor;
    QZCueDocument &m_doc;
};

} // namespace tessaline
