#pragma once

#include "platform/CTUserDefaults.h"

#include <QString>

namespace tessaline {

// The MIDI channel (1-16) a preference names; anything else reads as 1.
inline int midiChannelPreference(const QString &key)
{
    const qint64 channel = CTUserDefaults::standardUserDefaults().integerForKey(key);
    return channel >= 1 && channel <= 16 ? int(channel) : 1;
}

} // namespace tessaline
