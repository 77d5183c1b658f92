#include "cues/StoredLevels.h"

#include "cues/QZQLevel.h"
#include "foundation/CTTextConversions.h"
#include "platform/CTNumberText.h"

#include <algorithm>

namespace tessaline::StoredLevels {

namespace {

bool isEightBit(const QZQLevel &level)
{
    return level.resolution() == 1;
}

// The 0-255 value the hex text holds (as hexLevelStringFromPercent writes it).
qint64 hexStep(const QZQLevel &level)
{
    return std::clamp<qint64>(roundHalfAway(double(float(level.level())) / 100.0 * 255.0), 0, 255);
}

} // namespace

QString storedLevelText(const QZQLevel &level, bool hex)
{
    if (!isEightBit(level))
        return stringWithFormat("%3.5f", level.level());
    return level.asciiStringWithHex(hex);
}

bool storesAsZero(const QZQLevel &level, bool hex)
{
    if (level.level() == 0)
        return true;
    if (!isEightBit(level))
        return percentFromLevelString(storedLevelText(level, hex)) == 0.0;
    return hex ? hexStep(level) == 0 : roundHalfAway(level.level()) == 0;
}

bool sameStoredLevel(const QZQLevel &a, const QZQLevel &b)
{
    if (a.level() == b.level())
        return true;
    if (isEightBit(a) && isEightBit(b))
        return hexStep(a) == hexStep(b);
    return storedLevelText(a, true) == storedLevelText(b, true);
}

float levelAsStored(const QZQLevel &level)
{
    if (level.level() == 0)
        return 0.0f;
    // The same sum as the reader's for "H" and two digits.
    if (isEightBit(level))
        return float(double(hexStep(level)) * 100.0 / 255.0);
    return float(percentFromLevelString(storedLevelText(level, true)));
}

} // namespace tessaline::StoredLevels
