#pragma once

#include "document/QZCueCopies.h"
#include "foundation/CTXMLObject.h"

#include <QByteArray>

#include <chrono>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

namespace tessaline {

class QZCue;
class QZCueCopy;
class QZCueList;

// The show as its temporary copy holds it, taken on the main thread without
// holding that thread up, and turned into the file's text on another. The
// cues, the bulk of a big show, are gone through a slice at a time (copyCues)
// between the main thread's other work; the rest of the show's file tree,
// small, is made in the step that completes the cues (setTree). A cue that
// still holds what the last snapshot copied of it (earlier) keeps that copy,
// with its text once made: after an edit only the cues it changed are copied
// and written again. Nothing in it is the show's own: once complete it is
// handed whole to another thread, which alone reads it (takeText).
// A show that changes while its cues are gone through (showChanged) is not
// gone through again from the start, which changes that never pause would
// repeat for ever: the slices go on to the last cue, and then one step
// compares every cue with its copy and copies again those that differ, so
// the copies complete together hold the show as it is at that step, never
// an edit's cues half from before it and half from after. That step copies
// only while its time lasts: the cues it leaves are gone through in slices
// again, and another such step follows.
// Threads: made and filled on the main thread; then handed whole to one
// other thread. takeText makes the texts not yet made of a big show's cues
// on a few threads of its own, each from its own share of the copies, and
// joins them before it puts the texts together. The copies are shared with
// the next snapshot, and are safe to share (QZCueCopy).
class QZShowSnapshot
{
public:
    using Clock = std::chrono::steady_clock;

    explicit QZShowSnapshot(std::shared_ptr<const QZCueList> cues, QZCueCopies earlier = {});
    ~QZShowSnapshot();
    QZShowSnapshot(const QZShowSnapshot &) = delete;
    QZShowSnapshot &operator=(const QZShowSnapshot &) = delete;

    // Goes through the next cues, copying those that differ from their
    // copies, until the time is spent (at least one cue); or, once every cue
    // has been gone through since the show last changed, the step that
    // compares them all (above), when mayComplete (false while an edit is
    // half made). True once the cues are complete.
    bool copyCues(Clock::duration budget, bool mayComplete = true);
    bool copiedEveryCue() const { return m_complete; }
    // The show changed: the cues gone through may no longer hold what their
    // copies hold. A new list (the show's contents replaced) is gone through
    // from its first cue.
    void showChanged(std::shared_ptr<const QZCueList> cues);
    const QZCueList *cueList() const { return m_list.get(); }
    // Once complete: the copies to keep for the next snapshot.
    QZCueCopies copies() const;

    // The rest of the show: its file tree, whose element cueListElement
    // takes the cues' elements.
    void setTree(CTXMLObject::Ptr root, CTXMLObject::Ptr cueListElement);

    // A cue's element in the text, with the copy it was made from.
    struct CueText
    {
        std::shared_ptr<const QZCueCopy> copy;
        QByteArray text;
    };
    struct Text
    {
        // The show file's text of the snapshot: the head, the cues'
        // elements in their order, the tail.
        QByteArray head;
        std::vector<CueText> cues;
        QByteArray tail;
        // With a tidy: the SHA-1 of the text of the tree tidied.
        QByteArray tidiedDigest;

        qsizetype size() const;
        // The whole text in one.
        QByteArray file() const;
    };
    // The text of the whole tree, as the tree with the cues' elements in it
    // would write itself. Once. tidy, when given, is applied to the rest of
    // the tree and to each cue's element once their text is made, for the
    // digest of the tree so tidied.
    Text takeText(const std::function<void(CTXMLObject &)> &tidy = {});
    // takeText's threads: one per this many cues, at most kMostThreads.
    static constexpr size_t kCuesPerThread = 500;
    static constexpr size_t kMostThreads = 4;

private:
    // The copy for the cue at that position: the one this snapshot holds
    // there when it was taken for that cue, else the earlier snapshot's.
    std::shared_ptr<const QZCueCopy> &copyAt(size_t position, const QZCue &cue);
    const std::shared_ptr<const QZCueCopy> *earlierCopyOf(size_t position, const QZCue &cue);

    std::shared_ptr<const QZCueList> m_list;
    // One per cue of the list, by position, with the cue it was taken for;
    // none for a cue the file leaves out.
    std::vector<std::shared_ptr<const QZCueCopy>> m_copies;
    std::vector<const QZCue *> m_cueAt;
    QZCueCopies m_earlier;
    // The earlier copies' positions by cue, made when a cue is not where it
    // was (cues inserted, deleted or moved).
    std::unordered_map<const QZCue *, size_t> m_earlierPositions;
    bool m_earlierIndexed = false;
    // The position of the next cue to go through; whether the show changed
    // since the first was; complete.
    size_t m_next = 0;
    bool m_changed = false;
    bool m_complete = false;
    CTXMLObject::Ptr m_root;
    CTXMLObject::Ptr m_cueListElement;
};

} // namespace tessaline
