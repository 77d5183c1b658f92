#pragma once

#include <QString>

namespace tessaline {

class QZChannelsSetup;

// The highlighted channels of a patch as a person reads them in a title:
// "Channel 5", "Channels 1–4, 7, 9" (runs of three or more as a range);
// empty when none is highlighted.
QString highlightedChannelsText(const QZChannelsSetup &setup);

} // namespace tessaline
