/*
 * Turns a stored display configuration into the plain options value the channel display draws
 * from. Flags and modes are copied as they are, the zoom is checked, and colours go through a
 * table that pairs each role with the field it fills.
 */
#include "app/QZChannelDisplayOptions.h"

#include "document/QZDisplayConfig.h"

namespace tessaline {

QZChannelDisplayOptions QZChannelDisplayOptions::fromConfiguration(const QZDisplayConfig &config)
{
    using Role = QZDisplayConfig::ColorRole;
    QZChannelDisplayOptions options;
    options.channelDisplayMode = config.channelDisplayMode();
    options.levelDisplayMode = config.levelDisplayMode();
    // A zoom of 0 or below becomes 1.0, while 0.5 stays 0.5. The display divides its frame height
    // by this value, so it must not be zero.
    options.zoom = config.zoom() > 0 ? config.zoom() : 1.0;
    options.wideChannels = config.wideChannels();
    options.liveModePreview = config.liveModePreview();
    options.dimStaticOutChannels = config.dimStaticOutChannels();
    options.displayChannelColors = config.displayChannelColors();
    // A colour role missing from this table is never read from the configuration, so its field
    // would stay at the default.
    const std::pair<Role, QColor QZChannelDisplayOptions::*> colours[] = {
        {Role::DisplayBackground, &QZChannelDisplayOptions::colorForDisplayBackground},
        {Role::LiveDisplayBackground, &QZChannelDisplayOptions::colorForLiveDisplayBackground},
        {Role::ChannelDisplay, &QZChannelDisplayOptions::colorForChannelDisplay},
        {Role::UnpatchedChannelDisplay, &QZChannelDisplayOptions::colorForUnpatchedChannelDisplay},
        {Role::ChannelHilite, &QZChannelDisplayOptions::colorForChannelHilite},
        {Role::UnpatchedChannelHilite, &QZChannelDisplayOptions::colorForUnpatchedChannelHilite},
        {Role::StaticLevelDisplay, &QZChannelDisplayOptions::colorForStaticLevelDisplay},
        {Role::IncreasedLevelDisplay, &QZChannelDisplayOptions::colorForIncreasedLevelDisplay},
        {Role::DecreasedLevelDisplay, &QZChannelDisplayOptions::colorForDecreasedLevelDisplay},
        {Role::UnpatchedStaticLevelDisplay, &QZChannelDisplayOptions::colorForUnpatchedStaticLevelDisplay},
        {Role::UnpatchedIncreasedLevelDisplay, &QZChannelDisplayOptions::colorForUnpatchedIncreasedLevelDisplay},
        {Role::UnpatchedDecreasedLevelDisplay, &QZChannelDisplayOptions::colorForUnpatchedDecreasedLevelDisplay},
    };
    // Fields start with their defaults, and a role without a colour is skipped: with no
    // StaticLevelDisplay colour the levels stay Qt::green.
    for (const auto &[role, member] : colours)
        if (const auto colour = config.drawingColor(role))
            options.*member = colour->toQColor();
    return options;
}

} // namespace tessaline
