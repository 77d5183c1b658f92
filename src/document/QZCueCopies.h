#pragma once

#include <memory>
#include <vector>

namespace tessaline {

class QZCue;
class QZCueCopy;

// The copies of a show's cues that a complete snapshot of it took, kept for
// the next snapshot: by position in the cue list, with the cue each was
// taken for (its address, a hint only: a copy serves a cue only when it holds
// what that cue holds).
// Threads: main thread (the copies themselves are safe to share, QZCueCopy).
struct QZCueCopies
{
    std::vector<const QZCue *> cues;
    std::vector<std::shared_ptr<const QZCueCopy>> copies;
};

} // namespace tessaline
