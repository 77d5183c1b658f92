/*
 * Gives cue tests a small show to work on, and channels built by hand for tests that need no show.
 * ShowFixture works on its document's own channels setup, so after a change to the patch the
 * subchannel references are rebuilt first and the cues that follow the setup are updated after
 * that.
 */
#pragma once

#include "cues/QZCue.h"
#include "cues/QZCueList.h"
#include "cues/QZLiveCue.h"
#include "document/QZCueDocument.h"
#include "patch/QZChannelTemplate.h"
#include "patch/QZChannelsSetup.h"

#include <initializer_list>
#include <memory>

namespace tessaline::test {

// A show with a one-to-one patch of dimmers; some channels get further
// parameters (subindices) after intensity.
struct ShowFixture
{
    explicit ShowFixture(qint64 channels = 10)
    {
        setup = doc.channelsSetup();
        setup->setNumberOfChannels(channels);
        setup->patchOneToOne();
        setup->makeSubchannelRefs();
        doc.liveCue()->updateForChannelsSetup();
    }

    void addParameters(qint64 channel, std::initializer_list<qint64> subindices)
    {
        for (qint64 subindex : subindices)
            setup->channelTemplateForNumber(channel)->subchannelForSubindexPartCreateKey(subindex, -1, true,
                                                                                        QString());
        // Same order as in the constructor, but the cue list is updated too, since cues may have
        // been made by now.
        setup->makeSubchannelRefs();
        doc.cues()->updateForChannelsSetup();
        doc.liveCue()->updateForChannelsSetup();
    }

    std::shared_ptr<QZCue> cue(float number)
    {
        auto made = doc.cues()->cueForCueNumberCreateChannelsSetup(number, true, setup.get());
        // Sorted after each request, so tests may ask for cue numbers in any order.
        doc.cues()->sortCues();
        return made;
    }

    QZCueDocument doc;
    std::shared_ptr<QZChannelsSetup> setup;
};

// A channel laid out by hand: one level per subindex, in order.
inline QZQChannel channelWith(std::initializer_list<std::tuple<qint64, float, bool>> levels)
{
    // Nothing is added for subindex 0: a caller that wants an intensity level has to list it.
    QZQLevelList list;
    for (const auto &[subindex, value, mark] : levels) {
        QZQLevel level(subindex);
        level.setLevel(value);
        level.setMark(mark);
        list.push_back(level);
    }
    QZQChannel channel;
    channel.setLevels(std::move(list));
    return channel;
}

} // namespace tessaline::test
