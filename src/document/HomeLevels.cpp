/*
 * Works out which parameters a home command covers, and records home levels for parameters that a
 * patch edit has added. Both paths take a channel's subindices from its template in a given patch.
 * The second compares the earlier patch with the document's present one, so it must run once the
 * new patch is installed, with the old one still at hand.
 */
#include "document/HomeLevels.h"

#include "cues/QZCue.h"
#include "document/QZCueDocument.h"
#include "patch/QZChannelTemplate.h"
#include "patch/QZChannelsSetup.h"
#include "patch/QZSubindexRef.h"

namespace tessaline {

namespace {

QList<qint64> subindicesOf(const QZChannelsSetup &setup, qint64 channel)
{
    QList<qint64> subindices;
    if (const auto channelTemplate = setup.channelTemplateForNumber(channel))
        for (const auto &slot : channelTemplate->subchannelrefs())
            subindices.append(slot->subindex());
    return subindices;
}

} // namespace

QList<qint64> homeSubindicesForChannelSubindex(const QZChannelsSetup &setup, qint64 channel, qint64 subindex)
{
    if (subindex != QZIntensitySubindex)
        return {subindex};
    // A channel without a template, or with an empty one, lists nothing; the subindex asked for is
    // then returned, so the answer has at least one entry.
    const QList<qint64> all = subindicesOf(setup, channel);
    return all.isEmpty() ? QList<qint64>{subindex} : all;
}

void sendNewParametersHome(QZCueDocument &doc, const std::shared_ptr<QZCue> &cue, const QZChannelsSetup &before)
{
    const auto setup = doc.channelsSetup();
    if (!cue || !setup)
        return;
    for (qint64 channel = 1; channel <= setup->numberOfChannels(); ++channel) {
        // A channel past the earlier patch's count had nothing: when a show grows from 100 to 120
        // channels, every parameter of 101 to 120 counts as gained.
        const QList<qint64> had = channel <= before.numberOfChannels() ? subindicesOf(before, channel) : QList<qint64>{};
        for (const qint64 subindex : subindicesOf(*setup, channel)) {
            if (subindex == QZIntensitySubindex || had.contains(subindex))
                continue;
            const double home = setup->homeForChannelNumberSubindex(channel, subindex);
            // A home of 0 needs no record, because a level is written only where it reads 0
            // already.
            if (home != 0.0 && doc.playedLevelForCueChannelSubindex(*cue, channel, subindex) == 0.0)
                doc.recordCueChannelSubindexLevel(cue, channel, subindex, float(home));
        }
    }
}

} // namespace tessaline
