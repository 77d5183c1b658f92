#pragma once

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
// cues, the bulk of a big show, are copied a slice at a time (copyCues)
// between the main thread's other work; the rest of the show's file tree,
// small, is made when the last cue is copied (setTree). A cue that still
// holds what the last snapshot copied of it (earlier) keeps that copy, with
// its text once made: after an edit only the cues it changed are copied and
// written again. Nothing in it is the show's own: once complete it is handed
// whole to another thread, which alone reads it (takeText). A show that
// changes while its cues are being copied has every cue gone through again
// (restart), so a snapshot never mixes two states of the show.
// Threads: made and filled on the main thread; then handed whole to one
// other thread. takeText makes the texts not yet made of a big show's cues
// on a few threads of its own, each from its own share of the copies, and
// joins them before it puts the texts together. The copies are shared with
// the next snapshot, and are safe to share (QZCueCopy).
class QZShowSnapshot
{
public:
    using Clock = std::chrono::steady_clock;

    // The copy of each cue of a show by the cue (its address, a hint only:
    // a copy serves a cue only when it holds what that cue holds).
    using CopiesByCue = std::unordered_map<const QZCue *, std::shared_ptr<const QZCueCopy>>;

    explicit QZShowSnapshot(std::shared_ptr<const QZCueList> cues, CopiesByCue earlier = {});
    ~QZShowSnapshot();
    QZShowSnapshot(const QZShowSnapshot &) = delete;
    QZShowSnapshot &operator=(const QZShowSnapshot &) = delete;

    // Copies the next cues (those that differ from their earlier copies)
    // until the time is spent (at least one cue); true once every cue is
    // copied.
    bool copyCues(Clock::duration budget);
    bool copiedEveryCue() const;
    // Whether every cue of the list has a copy to be compared with: one this
    // snapshot made or took since it began (a restart keeps those), or one
    // the earlier snapshot made. Going through the cues again then costs
    // little more than comparing each with its copy.
    bool hasCopyOfEveryCue() const;
    // Goes through every cue of that list again (the show changed), on
    // from where it stopped; the copies made so far are compared and taken
    // again or replaced one by one as their slices come.
    void restart(std::shared_ptr<const QZCueList> cues);
    const QZCueList *cueList() const { return m_list.get(); }
    // Once every cue is copied: each cue of the list with its copy, the
    // earlier copies for the next snapshot.
    CopiesByCue copiesByCue() const;

    // The rest of the show: its file tree, whose element cueListElement
    // takes the cues' elements.
    void setTree(CTXMLObject::Ptr root, CTXMLObject::Ptr cueListElement);

    struct Text
    {
        // The show file's text of the snapshot.
        QByteArray file;
        // With a tidy: the SHA-1 of the text of the tree tidied.
        QByteArray tidiedDigest;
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
    std::shared_ptr<const QZCueList> m_list;
    // One per cue of the list, by position; none for a cue the file leaves out.
    std::vector<std::shared_ptr<const QZCueCopy>> m_copies;
    // The latest copy of each cue met, to take again.
    CopiesByCue m_byCue;
    // The position of the next cue to go through, the cues left to go
    // through since the last start, and those gone through in this list.
    size_t m_next = 0;
    size_t m_left = 0;
    size_t m_visits = 0;
    bool m_begunAgain = true;
    CTXMLObject::Ptr m_root;
    CTXMLObject::Ptr m_cueListElement;
};

} // namespace tessaline
