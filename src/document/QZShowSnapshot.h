#pragma once

#include "foundation/CTXMLObject.h"

#include <chrono>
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
// alone reads it (takeTree). A show that changes while its cues are being
// copied is copied again from its first cue (restart), so a snapshot never
// mixes two states of the show.
// Threads: made and filled on the main thread; then handed whole to one
// other thread.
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
    // The whole tree, the cues' elements made from their copies. Once.
    CTXMLObject::Ptr takeTree();

private:
    std::shared_ptr<const QZCueList> m_list;
    // One per cue of the list, by position; none for a cue the file leaves out.
    std::vector<std::shared_ptr<const QZCue>> m_copies;
    size_t m_next = 0;
    CTXMLObject::Ptr m_root;
    CTXMLObject::Ptr m_cueListElement;
};

} // namespace tessaline
