#include "document/ChannelDisplayQueries.h"

#include "document/QZCueDocument.h"
#include "patch/QZChannelPart.h"
#include "patch/QZChannelsSetup.h"

#include <cmath>

namespace tessaline {

qint32 highlightColorForChannelAtNumber(const QZCueDocument &doc, qint64 channel)
{
    const auto setup = doc.channelsSetup();
    if (!setup)
        return 2;
    const qint64 s = doc.currentSubindex();
    const bool patched = setup->hasPatchForNumberSubindex(channel, s);
    if (patched && doc.liveMode() && setup->hasParkForNumberSubindex(channel, s))
        return -1;
    return (setup->highlightForChannelAtNumber(channel) ? 1 : 0) + (patched ? 0 : 2);
}

bool channelIsPatched(const QZCueDocument &doc, qint64 channel, qint64 subindex)
{
    const auto setup = doc.channelsSetup();
    return setup && setup->hasPatchForNumberSubindex(channel, subindex < 0 ? doc.currentSubindex() : subindex);
}

QString groupForChannelAtNumber(const QZCueDocument &doc, qint64 channel)
{
    const auto setup = doc.channelsSetup();
    const auto part = setup ? setup->partForChannelNumberSubindex(channel, doc.currentSubindex()) : nullptr;
    return part ? part->group() : QString();
}

QString nextGroupForChannelAtNumber(const QZCueDocument &doc, qint64 channel)
{
    const auto setup = doc.channelsSetup();
    if (!setup)
        return QString();
    const qint64 count = setup->numberOfChannels();
    for (qint64 k = channel + 1;; ++k) {
        const auto part = setup->partForChannelNumberSubindex(k, doc.currentSubindex());
        if (!part) {
            if (k > count)
                return QString();
            continue;
        }
        if (!part->group().isEmpty())
            return part->group();
    }
}

QString displayStringForLevel(double level, qint64 levelDisplayMode)
{
    if (levelDisplayMode == 1 || levelDisplayMode == 2) {
        const long dmx = std::lround(level * 255.0 / 100.0);
        return levelDisplayMode == 2 ? QString::asprintf("%i", int(dmx)) : QString::number(dmx, 16);
    }
    const long rounded = std::lround(level);
    return rounded == 100 ? QStringLiteral("FL") : QString::asprintf("%i", int(rounded));
}

} // namespace tessaline
