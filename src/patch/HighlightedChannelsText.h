#pragma once

#include <QList>
#include <QString>

namespace tessaline {

class QZChannelsSetup;

// The highlighted channels of a patch as a person reads them in a title:
// "Channel 5", "Channels 1–4, 7, 9" (runs of three or more as a range);
// empty when none is highlighted.
QString highlightedChannelsText(const QZChannelsSetup &setup);

// The same words for a list of channel numbers in rising order.
QString channelsText(const QList<qint64> &channels);

// The channels (other than those in edited) that held an address in before
// which another channel holds in after: "Channels 5–20 lost their addresses:
// other channels hold them now."; empty when none did.
QString channelsThatLostAddressesText(const QZChannelsSetup &before, const QZChannelsSetup &after,
                                      const QList<qint64> &edited);

} // namespace tessaline
