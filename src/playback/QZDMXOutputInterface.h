#pragma once

#include "playback/QZDMXAddressUse.h"

#include <QtGlobal>

#include <span>

namespace tessaline {

// The operations every DMX output (network or USB) answers for the Main
// Output Loop. Called on the output thread only, except prepareForFade and
// fadeFinished (main thread). Implementations never allocate or block.
class QZDMXOutputInterface
{
public:
    using Levels = std::span<const quint8, DMXAddressCount>;
    virtual ~QZDMXOutputInterface() = default;
    virtual void prepareBufferForWrite() = 0;
    virtual void writeToBufferAddressUseProfiles(Levels levels, QZDMXAddressUse use, Levels profiles) = 0;
    virtual void addToBufferAddressUseProfiles(Levels levels, QZDMXAddressUse use, Levels profiles) = 0;
    virtual void finishBufferWrite() = 0;
    virtual void prepareForFade() {}
    virtual void fadeFinished() {}
};

} // namespace tessaline
