/*
 * Hands out one shared clock, made on the first call.
 */
#include "playback/QZPlaybackClock.h"

namespace tessaline {

std::shared_ptr<const QZPlaybackClock> QZPlaybackClock::steadyClock()
{
    static const auto clock = std::make_shared<const QZPlaybackClock>();
    return clock;
}

} // namespace tessaline
