#pragma once

#include <QtGlobal>

#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

namespace tessaline {

class QZCue;

// What a cue list would otherwise find by walking all its cues: the cue of a
// number (matched within 0.001, the first in list order), the position of a
// cue, and whether the cues are in number order. Readers look up, append and
// sort once per record, so each of these must cost far less than a walk.
//
// The index is rebuilt (n log n) on the next lookup after the list's order or
// membership changed (the list says so through cuesChanged) or after any
// cue's number changed (QZCue::numberGeneration); a cue appended by the list
// itself is added in place. It holds plain pointers into the list's cues and
// is used only while they are held by the list. Threads: the list's, with it.
class QZCueListIndex
{
public:
    using Cues = std::vector<std::shared_ptr<QZCue>>;

    // The list's order or membership changed.
    void cuesChanged() { m_valid = false; }
    // The list appended its last cue. numberGeneration is what
    // upToDateGeneration gave before; since then only the new cue's number may
    // have been set, numberChanges times (else the index is rebuilt).
    void cueAppended(const Cues &cues, quint64 numberGeneration, quint64 numberChanges);
    // nullptr for no cue within 0.001 of the number.
    std::shared_ptr<QZCue> cueForNumber(const Cues &cues, float number);
    // -1 when the cue is not in the list.
    qint64 indexOfCue(const Cues &cues, const QZCue *cue);
    // Whether every cue's number is at least the one before it.
    bool isSorted(const Cues &cues);
    // The generation the index is up to date with (to hand to cueAppended).
    quint64 upToDateGeneration(const Cues &cues);

private:
    void refresh(const Cues &cues);
    bool isCurrent(const Cues &cues) const;

    bool m_valid = false;
    quint64 m_generation = 0;
    size_t m_count = 0;
    bool m_sorted = true;
    // number -> positions of the cues with exactly that number.
    std::multimap<float, size_t> m_byNumber;
    std::unordered_map<const QZCue *, size_t> m_positions;
};

} // namespace tessaline
