#pragma once

#include <QtGlobal>

namespace tessaline {

// What the cue model asks of a show's fade buffer. The fade buffer of playback
// implements it; the live cue calls it on the main thread.
class QZFadeBufferInterface
{
public:
    virtual ~QZFadeBufferInterface() = default;
    // YES while a fade runs.
    virtual bool fading() const = 0;
    // Pins an output slot of the running fade at a level (percent). Callers
    // pass only slot indices of the patch.
    virtual void overrideFadeForChannelIndexLevel(qint64 index, double level) = 0;
};

} // namespace tessaline
