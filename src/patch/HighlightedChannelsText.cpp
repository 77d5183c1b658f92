/*
 * Puts channel numbers into words for titles and messages. Highlighted channels are gathered in
 * rising order and passed to channelsText, which folds runs into ranges. The text about lost
 * addresses compares two states of a patch: it maps each address to its channel in the later
 * state, looks up what each channel held before, and words the result through channelsText as
 * well.
 */
#include "patch/HighlightedChannelsText.h"

#include "patch/QZChannelPart.h"
#include "patch/QZChannelTemplate.h"
#include "patch/QZChannelsSetup.h"
#include "patch/QZSubchannel.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>

#include <algorithm>

namespace tessaline {

QString highlightedChannelsText(const QZChannelsSetup &setup)
{
    QList<qint64> channels;
    for (qint64 channel = 1; channel <= setup.numberOfChannels(); ++channel)
        if (setup.highlightForChannelAtNumber(channel))
            channels.append(channel);
    return channelsText(channels);
}

QString channelsText(const QList<qint64> &channels)
{
    if (channels.isEmpty())
        return QString();
    QStringList pieces;
    // i moves on inside the body. For 1, 2, 3, 4, 7, 8 the first turn stretches end to index 3 and
    // writes one range; 7 and 8 reach only end - i = 1 and become two pieces in two turns.
    for (qsizetype i = 0; i < channels.size();) {
        qsizetype end = i;
        while (end + 1 < channels.size() && channels.at(end + 1) == channels.at(end) + 1)
            ++end;
        if (end - i >= 2) {
            pieces.append(QStringLiteral("%1\u2013%2").arg(channels.at(i)).arg(channels.at(end)));
            i = end + 1;
        } else {
            pieces.append(QString::number(channels.at(i)));
            ++i;
        }
    }
    // The singular goes by the channels, not the pieces: a single range still reads "Channels".
    return (channels.size() == 1 ? QStringLiteral("Channel ") : QStringLiteral("Channels ")) + pieces.join(QStringLiteral(", "));
}

namespace {

// Every address (coarse and fine bytes) a channel's parts hold.
QSet<qint64> addressesOfChannel(const QZChannelTemplate &channel)
{
    QSet<qint64> addresses;
    for (const auto &part : channel.parts())
        for (const auto &sc : part->subchannels()) {
            if (sc->address() > 0)
                addresses.insert(sc->address());
            if (sc->fineAddress() > 0)
                addresses.insert(sc->fineAddress());
        }
    return addresses;
}

} // namespace

QString channelsThatLostAddressesText(const QZChannelsSetup &before, const QZChannelsSetup &after,
                                      const QList<qint64> &edited)
{
    // Numbers beyond the end of either patch are not compared, so a channel removed from the end
    // is not named as having lost anything.
    const qint64 count = std::min(before.numberOfChannels(), after.numberOfChannels());
    QHash<qint64, qint64> holders; // address -> channel, after
    for (qint64 channel = 1; channel <= after.numberOfChannels(); ++channel)
        if (const auto held = after.channelTemplateForNumber(channel))
            for (const qint64 address : addressesOfChannel(*held))
                holders.insert(address, channel);
    QList<qint64> lost;
    for (qint64 channel = 1; channel <= count; ++channel) {
        const auto was = before.channelTemplateForNumber(channel);
        if (!was || edited.contains(channel))
            continue;
        // value() gives 0 for an address that nobody holds now, so merely unpatching a channel
        // does not count. One address taken over is enough, and the break keeps the channel from
        // being listed twice.
        for (const qint64 address : addressesOfChannel(*was))
            if (const qint64 holder = holders.value(address); holder > 0 && holder != channel) {
                lost.append(channel);
                break;
            }
    }
    if (lost.isEmpty())
        return QString();
    return channelsText(lost)
           + (lost.size() == 1 ? QStringLiteral(" lost its addresses: another channel holds them now.")
                               : QStringLiteral(" lost their addresses: other channels hold them now."));
}

} // namespace tessaline
