#pragma once

// Small patches for the channels-setup tests.
#include "patch/QZChannelPart.h"
#include "patch/QZChannelTemplate.h"
#include "patch/QZChannelsSetup.h"
#include "patch/QZSubchannel.h"

#include <memory>
#include <vector>

namespace tessaline::fixtures {

struct Param
{
    qint64 subindex;
    qint64 resolution = 1;
    qint64 fineOffset = 1;
};

// Channels 1..count, channel n a dimmer on address n.
inline std::shared_ptr<QZChannelsSetup> oneToOnePatch(qint64 count)
{
    auto setup = QZChannelsSetup::channelsSetup();
    setup->setNumberOfChannels(count);
    setup->patchOneToOne();
    setup->makeSubchannelRefs();
    return setup;
}

// A new part on a channel (grown to when missing) with the parameters at
// consecutive offsets, patched from base; the slots are rebuilt.
inline std::shared_ptr<QZChannelPart> addPatchedPart(QZChannelsSetup &setup, qint64 channel, qint64 base,
                                                     const std::vector<Param> &params, bool virtualIntensity = false)
{
    if (channel > setup.numberOfChannels())
        setup.setNumberOfChannels(channel);
    auto part = setup.channelTemplateForNumber(channel)->partForNumberCreate(-1, true);
    part->setIntensityIsVirtual(virtualIntensity);
    for (const Param &p : params) {
        auto sc = part->addSubchannelWithSubindexKey(p.subindex, QString());
        sc->setResolution(p.resolution);
        sc->setFineOffset(p.fineOffset);
    }
    part->assignOffsets();
    if (virtualIntensity)
        part->checkVirtualIntensity();
    for (const auto &sc : part->subchannels())
        if (!(virtualIntensity && sc->subindex() == 0))
            sc->setAddress(base + sc->offset());
    part->setBaseAddress(base);
    setup.makeSubchannelRefs();
    return part;
}

} // namespace tessaline::fixtures
