#pragma once

// The effect load of the output benchmarks: step cues 10 to 13 with a level
// on each of the first channels, and preset effects chasing over them, each
// fading in 0.05 s with the next step 0.1-0.13 s after the last, so steps
// start on the output loop in most passes.
#include "cues/QZCue.h"
#include "cues/QZCueList.h"
#include "document/QZCueDocument.h"
#include "patch/QZChannelsSetup.h"
#include "playback/QZEffect.h"
#include "playback/QZEffectList.h"

namespace tessaline {

inline void startChasingEffects(QZCueDocument &doc, QZEffectList &effects, int channels, int count)
{
    const auto setup = doc.channelsSetup();
    for (int n = 10; n < 14; ++n) {
        auto step = doc.cues()->cueForCueNumberCreateChannelsSetup(float(n), true, setup.get());
        for (int c = 1; c <= channels; ++c)
            step->setChannelSubindexLevel(c, 0, float((c * n) % 101));
    }
    for (int i = 0; i < count; ++i) {
        effects.addNewPresetEffect();
        const auto effect = effects.effectAtIndex(i);
        effect->setOverrideTime(true);
        effect->setEffectTime(QZCueTime::cueTimeWithUpTimeDownTimeFollowTime(0.05, 0.05, 0.1 + 0.01 * (i % 4)));
        effect->setPresetReferences({10, 11, 12, 13});
        effect->setMasterLevel(50 + i);
        effect->startEffect();
    }
}

} // namespace tessaline
