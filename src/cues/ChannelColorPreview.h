#pragma once

#include "platform/CTColor.h"

#include <optional>

namespace tessaline {

class QZChannelTemplate;
class QZQChannel;

// The display colour of a colour-mixing channel from its levels in a cue: the
// mix type follows from the colour subindices the channel holds, and the
// matching preview of the colour library (or a plain RGB, CMYK or HSB colour)
// turns the levels into a colour. nullopt for a channel without a known mix
// type. For drawing only. Main thread (reads the shared colour library).
std::optional<CTColor> colorWithChannelTemplate(const QZQChannel &channel, const QZChannelTemplate &channelTemplate);

} // namespace tessaline
