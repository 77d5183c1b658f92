#include "playback/SlotsChangingAtStart.h"

#include "patch/QZChannelTemplate.h"
#include "patch/QZChannelsSetup.h"
#include "patch/QZDMXTable.h"
#include "patch/QZSubchannel.h"
#include "patch/QZSubindexSubchannelsRef.h"

#include <mutex>

namespace tessaline {

namespace {

// The kinds whose values are positions of a wheel or named functions rather
// than a range: frame (colour scroller or wheel), gobo, prism, control,
// effect, and the gobo of the defined-value menus.
bool isWheelKind(qint64 subindex)
{
    switch (subindex) {
    case 1:
    case 9:
    case 11:
    case 13:
    case 14:
    case 130:
        return true;
    default:
        return false;
    }
}

} // namespace

bool slotChangesAtStart(const QZSubindexSubchannelsRef &slot)
{
    if (!isWheelKind(slot.subindex()))
        return false;
    for (const auto &subchannel : slot.subchannels()) {
        if (!subchannel)
            continue;
        const auto table = subchannel->values();
        if (table && table->numberOfEntries() > 0)
            return true;
    }
    return false;
}

std::vector<char> slotsChangingAtStart(QZChannelsSetup &setup, qint64 count)
{
    std::vector<char> flags;
    if (count <= 0)
        return flags;
    flags.reserve(size_t(count));
    std::lock_guard<QZChannelsSetup> guard(setup);
    for (const auto &channel : setup.templates()) {
        if (!channel)
            continue;
        for (const auto &slot : channel->subchannelrefs()) {
            if (qint64(flags.size()) >= count)
                return flags;
            flags.push_back(slot && slotChangesAtStart(*slot) ? 1 : 0);
        }
    }
    flags.resize(size_t(count), 0);
    return flags;
}

} // namespace tessaline
