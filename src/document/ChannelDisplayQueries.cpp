#include "document/ChannelDisplayQueries.h"

#include "document/QZCueDocument.h"
#include "patch/QZChannelPart.h"
#include "patch/QZChannelTemplate.h"
#include "patch/QZChannelsSetup.h"

#include <array>
#include <cmath>

namespace tessaline {

qint32 highlightColorForChannelAtNumber(const QZCueDocument &doc, qint64 channel)
{
    const auto setup = doc.channelsSetup();
    return highlightColorForChannel(setup.get(), channel, doc.currentSubindex(), doc.liveMode());
}

qint32 highlightColorForChannel(const QZChannelsSetup *setup, qint64 channel, qint64 subindex, bool liveMode)
{
    if (!setup)
        return 2;
    const auto channelTemplate = setup->channelTemplateForNumber(channel);
    const bool patched = channelTemplate && channelTemplate->hasPatchForSubindex(subindex);
    if (patched && liveMode && setup->hasParkForNumberSubindex(channel, subindex))
        return -1;
    return (channelTemplate && channelTemplate->highlight() ? 1 : 0) + (patched ? 0 : 2);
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

namespace {

// Every text a level in range can show, made once per mode: the display asks
// for thousands of them on each refresh, and a copy shares the text.
const std::array<QString, 256> &levelTexts(qint64 levelDisplayMode)
{
    const auto make = [](qint64 mode) {
        std::array<QString, 256> texts;
        for (int i = 0; i < 256; ++i)
            texts[size_t(i)] = mode == 1   ? QString::number(i, 16)
                               : mode == 2 ? QString::asprintf("%i", i)
                               : i == 100  ? QStringLiteral("FL")
                                           : QString::asprintf("%i", i);
        return texts;
    };
    static const std::array<QString, 256> percent = make(0);
    static const std::array<QString, 256> hex = make(1);
    static const std::array<QString, 256> dmx = make(2);
    return levelDisplayMode == 1 ? hex : levelDisplayMode == 2 ? dmx : percent;
}

} // namespace

QString displayStringForLevel(double level, qint64 levelDisplayMode)
{
    const bool dmxValue = levelDisplayMode == 1 || levelDisplayMode == 2;
    const long value = std::lround(dmxValue ? level * 255.0 / 100.0 : level);
    if (value >= 0 && value <= (dmxValue ? 255 : 100))
        return levelTexts(levelDisplayMode)[size_t(value)];
    if (dmxValue)
        return levelDisplayMode == 2 ? QString::asprintf("%i", int(value)) : QString::number(value, 16);
    return QString::asprintf("%i", int(value));
}

QString channelNumberText(qint64 channel, bool shortName)
{
    // The show's channel numbers, made once: the boxes ask on every refresh.
    static constexpr qint64 kCached = 2048;
    static const std::array<std::array<QString, kCached>, 2> cache = [] {
        std::array<std::array<QString, kCached>, 2> texts;
        for (qint64 n = 1; n <= kCached; ++n) {
            texts[0][size_t(n - 1)] = QString::number(n);
            texts[1][size_t(n - 1)] = QLatin1Char(' ') + QString::number(n).mid(1);
        }
        return texts;
    }();
    if (channel >= 1 && channel <= kCached)
        return cache[shortName ? 1 : 0][size_t(channel - 1)];
    return shortName ? QLatin1Char(' ') + QString::number(channel).mid(1) : QString::number(channel);
}

} // namespace tessaline
