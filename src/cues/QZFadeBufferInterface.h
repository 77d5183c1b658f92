#pragma once

#include <QString>
#include <QtGlobal>

namespace tessaline {

// What the cue model and the show document ask of a show's fade buffer. The
// fade buffer of playback implements it; callers are on the main thread.
class QZFadeBufferInterface
{
public:
    virtual ~QZFadeBufferInterface() = default;
    // YES while a fade runs.
    virtual bool fading() const = 0;
    // Pins an output slot of the running fade at a level (percent). Callers
    // pass only slot indices of the patch.
    virtual void overrideFadeForChannelIndexLevel(qint64 index, double level) = 0;
    // Output profiles per DMX address, as the show file's "profiles" text.
    virtual void initProfiles() = 0;
    virtual bool profilesAreDefault() const = 0;
    virtual QString profilesStringRepresentation() const = 0;
    virtual void setProfilesFromString(const QString &text) = 0;
    // The cue levels in use, as the show file's "outputstate" text.
    virtual QString bufferStateString() const = 0;
};

} // namespace tessaline
