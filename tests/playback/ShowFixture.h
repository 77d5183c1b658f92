#pragma once

// A new show of 100 channels patched one-to-one, with its playback side on a
// manager without a thread (tests run passes themselves) and a test clock.
#include "PlaybackTestSupport.h"

#include "cues/QZCue.h"
#include "cues/QZCueList.h"
#include "cues/QZLiveCue.h"
#include "document/QZCueDocument.h"
#include "patch/QZChannelPart.h"
#include "patch/QZChannelTemplate.h"
#include "patch/QZChannelsSetup.h"
#include "patch/QZSubchannel.h"
#include "playback/QZDocumentPlayback.h"
#include "playback/QZFadeBufferManager.h"
#include "playback/QZLiveController.h"

#include "../common/WaitFor.h"

#include <QCoreApplication>

namespace tessaline::test {

struct Show
{
    explicit Show(std::shared_ptr<const QZPlaybackClock> clock, QZFadeBufferManager *manager)
    {
        const auto setup = doc.channelsSetup();
        setup->initializeNumberOfChannels(100);
        setup->patchOneToOne();
        setup->makeSubchannelRefs();
        doc.liveCue()->setupWithQZChannelsSetup(setup.get());
        playback = std::make_unique<QZDocumentPlayback>(doc, std::move(clock), manager);
    }
    // Cue n: channels first..last recorded (set and marked) at level, up and
    // down times, follow-on.
    std::shared_ptr<QZCue> cue(float number, int first = 1, int last = 10, float level = 100, double up = 4,
                               double down = 4, double follow = -1)
    {
        const qsizetype count = doc.cues()->count();
        auto c = doc.cues()->cueForCueNumberCreateChannelsSetup(number, true, doc.channelsSetup().get());
        // Recorded as on stage with tracking on: a new cue holds what the
        // cue before it holds, and its own levels run on into the cues after.
        const qint64 index = doc.cues()->indexOfCue(c.get());
        if (doc.trackingMode() && doc.cues()->count() > count && index > 0)
            c->copyLevelsFromCue(*doc.cues()->cueAtIndex(index - 1));
        for (int ch = first; ch <= last; ++ch)
            doc.recordCueChannelSubindexLevel(c, ch, 0, level);
        c->setUp(up);
        c->setDown(down);
        c->setFollowon(follow);
        return c;
    }
    // Gives the channel a part with a parameter at that subindex, patched
    // from the address on, and lays the show out again.
    void addParameter(int channel, qint64 subindex, qint64 address)
    {
        const auto setup = doc.channelsSetup();
        auto part = setup->channelTemplateForNumber(channel)->partForNumberCreate(-1, true);
        part->addSubchannelWithSubindexKey(subindex, QString());
        part->assignOffsets();
        part->setBaseAddress(address);
        for (const auto &sc : part->subchannels())
            sc->setAddress(address + sc->offset());
        doc.updateForChangeToPatchTable();
    }
    QZLiveController &live() { return playback->liveController(); }
    QZFadeBuffer &buffer() { return *playback->fadeBuffer(); }

    QZCueDocument doc;
    std::unique_ptr<QZDocumentPlayback> playback;
};

} // namespace tessaline::test
