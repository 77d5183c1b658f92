#pragma once

class QString;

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
    // The grand master changed (0-1).
    virtual void masterChanged(float level) = 0;
    // The manual fader moved (0-1).
    virtual void manualChanged(float level) = 0;
    // The cue fade moved on: its up and down progress (0-1 each).
    virtual void fadeProgressChanged(double up, double down) = 0;
    // The cue fade ended.
    virtual void fadeEnded() = 0;
    // The live window's running-cue line: cue label, cue and progress.
    virtual void runningFadeStringChanged(const QString &text) = 0;
    // The live window's running-cue line without the progress ("Running: 5").
    virtual void runningCueChanged(const QString &text) = 0;
    // The number of the cue GO runs next.
    virtual void nextCueChanged(const QString &number) = 0;
    // The number of the cue shown before the running one.
    virtual void lastCueChanged(const QString &number) = 0;
    // Brings the remote surfaces in line with every sub, master and the
    // command line; answers false when there is no surface to send to
    // (playback then only refreshes its own live levels when asked directly).
    virtual bool synchRemoteSurfaces(bool fromNotification) = 0;
    // The update script (which lets another program follow the output): a
    // run asked for (coalesced), or a run now that stands for the next request.
    virtual void runUpdateScript() {}
    virtual void runUpdateScriptImmediately() {}
    // Whether a surface is sent something on every fade step (the live
    // levels, the running fade, the fade's progress controllers).
    virtual bool followsEveryFadeStep() const { return true; }
};

} // namespace tessaline
