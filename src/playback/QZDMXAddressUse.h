#pragma once

#include <QtGlobal>

// The pair that travels with every DMX write: the highest DMX address in use
// (a count of addresses, 0-6144) and a bit mask of the universes holding a
// patched address (bit p = output page p). Only flagged universes go out.
namespace tessaline {

inline constexpr int DMXAddressCount = 6144;
inline constexpr int DMXUniverseSize = 512;
inline constexpr int DMXUniverseCount = 12;

struct QZDMXAddressUse
{
    qint32 addr_max = 0;
    qint32 univ_flags = 0;
};

} // namespace tessaline
