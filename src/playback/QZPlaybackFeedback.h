#pragma once

namespace tessaline {

class QZSub;

// What playback tells the show's remote surfaces (OSC and MIDI controllers)
// so their faders and buttons follow the console. The remote control fills
// it; playback holds it unretained.
// Threads: called on the main thread only.
class QZPlaybackFeedback
{
public:
    virtual ~QZPlaybackFeedback() = default;
    // A sub's master level changed (percent).
    virtual void subChangedLevel(const QZSub &sub, float level) = 0;
    // The live levels changed (a fade step, an edit, a sub).
    virtual void liveChannelsChanged() = 0;
};

} // namespace tessaline
