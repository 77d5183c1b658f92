#pragma once

#include "foundation/CTXMLObject.h"

#include <QByteArray>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace tessaline {

class QZCue;
class QZCueList;

// The show as its temporary copy holds it, taken on the main thread without
// holding that thread up, and turned into the file's text on another. The
// cues, the bulk of a big show, are copied a slice at a time (copyCues)
// between the main thread's other work; the rest of the show's file tree,
// small, is made when the last cue is copied (setTree). Nothing in it is the
// show's own: once complete it is handed whole to another thread, which
// alone reads it (takeText). A show that changes while its cues are being
// copied is copied again from its first cue (restart), so a snapshot never
// mixes two states of the show.
// Threads: made and filled on the main thread; then handed whole to one
// other thread. takeText makes a big show's cue elements and their texts on
// a few threads of its own, each from its own share of the copies, and joins
// them before it puts their texts together.
class QZShowSnapshot
{
public:
    using Clock = std::chrono::steady_clock;

    explicit QZShowSnapshot(std::shared_ptr<const QZCueList> cues);
    ~QZShowSnapshot();
    QZShowSnapshot(const QZShowSnapshot &) = delete;
    QZShowSnapshot &operator=(const QZShowSnapshot &) = delete;

    // Copies the next cues until the time is spent (at least one cue);
    // true once every cue is copied.
    bool copyCues(Clock::duration budget);
    bool copiedEveryCue() const;
    // Copies again from the first cue of that list (the show changed); the
    // copies made so far are replaced one by one as their slices come.
    void restart(std::shared_ptr<const QZCueList> cues);
    const QZCueList *cueList() const { return m_list.get(); }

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
    std::vector<std::shared_ptr<const QZCue>> m_copies;
    size_t m_next = 0;
    CTXMLObject::Ptr m_root;
    CTXMLObject::Ptr m_cueListElement;
};

} // namespace tessaline
