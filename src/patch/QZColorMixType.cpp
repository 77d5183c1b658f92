/*
 * Converts between colour-mix model numbers and their stored names through one table whose index
 * is the model number, so its order must match the enum.
 */
#include "patch/QZColorMixType.h"

#include <array>

namespace tessaline {

namespace {

constexpr std::array<const char *, 23> kNames = {
    "",      "scroller", "cmy",   "rgb",   "rgba",   "rgbw",  "rgbaw",    "7led",  "7led+", "rgbawv", "wwc",  "ccw",
    "7led2", "rgbal",    "rgbl",  "cie_xy", "hsi",   "rgbaw+uv", "rgbil", "wwcwa", "rgbcla", "8led", "D6led"};

} // namespace

QString colorMixTypeName(qint64 type)
{
    if (type < 1 || type >= static_cast<qint64>(kNames.size()))
        return QString();
    return QString::fromLatin1(kNames[static_cast<size_t>(type)]);
}

qint64 colorMixTypeForName(const QString &name)
{
    if (name == QLatin1String("3led"))
        return QZColorMixRGB;
    if (name.isEmpty())
        return QZColorMixNone;
    // Matching is exact and case-sensitive: "D6led" gives 22, "d6led" gives 0. Entry 0 isn't a
    // name, so it is skipped.
    for (size_t i = 1; i < kNames.size(); ++i)
        if (name == QLatin1String(kNames[i]))
            return static_cast<qint64>(i);
    return QZColorMixNone;
}

} // namespace tessaline
