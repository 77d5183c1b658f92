#pragma once

#include <QtGlobal>

namespace tessaline {

// What a fade buffer and the Main Output Loop call on the buffer's owner (the
// show document's playback side, or an effect's buffer).
// Calls marked "output thread" must not block, allocate or wait on the main
// thread: an owner stores a value and hands its work elsewhere. The buffer
// calls its owner without holding its own lock.
class QZFadeBufferOwner
{
public:
    virtual ~QZFadeBufferOwner() = default;
    virtual bool bufferBelongsToEffect() const = 0;
    // Output thread, at the start of every updateOutputForFade: more work?
    virtual bool updateOutputForFadeBuffer() = 0;
    // Caller's thread (main).
    virtual void fadeHasStarted() = 0;
    // Output thread, after each progress step.
    virtual void updateFadeProgress() = 0;
    // Output thread, or the caller's thread on a manual stop. generation names
    // the fade that ended; reports of any other fade are stale.
    virtual void fadeHasEnded(float cueNumber, quint64 generation) = 0;
    // Output thread, at the end of every mix.
    virtual void setFadeBufferChannelsSetup() = 0;
    // Output thread, from the Main Output Loop: must another pass follow (a
    // change this pass applied is already carried by it)? The display's
    // answer asks only for another look at the display.
    virtual bool updateFadeBufferWithCurrentCueIfNeeded() = 0;
    virtual bool updateFadeBufferWithSubbufferCueIfNeeded() = 0;
    virtual bool updateDisplayOnOutputLoop() = 0;
    // Output thread, after a pass wrote the buffer's levels to at least one
    // output; pass counts the passes from 1.
    virtual void levelsWritten(quint64 pass) { Q_UNUSED(pass); }
};

} // namespace tessaline
