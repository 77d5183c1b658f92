#pragma once

// The large show of the cue benchmarks: a patch of one-to-one channels and,
// once filled, 1,000 cues that each set every one of 2,048 channels.
#include "cues/QZCue.h"
#include "cues/QZCueList.h"
#include "document/QZCueDocument.h"
#include "patch/QZChannelsSetup.h"

#include <memory>

struct ThousandCueShow
{
    static constexpr qint64 kChannels = 2048;
    static constexpr int kCues = 1000;

    explicit ThousandCueShow(qint64 channels = kChannels)
    {
        setup = doc.channelsSetup();
        setup->setNumberOfChannels(channels);
        setup->patchOneToOne();
        setup->makeSubchannelRefs();
    }
    void fill()
    {
        for (int i = 1; i <= kCues; ++i) {
            auto cue = doc.cues()->cueForCueNumberCreateChannelsSetup(float(i), true, setup.get());
            for (qint64 n = 1; n <= kChannels; ++n)
                cue->setChannelSubindexLevel(n, 0, float((n + i) % 101));
        }
    }

    tessaline::QZCueDocument doc;
    std::shared_ptr<tessaline::QZChannelsSetup> setup;
};
