#pragma once

#include "dmx/QZDMXAddressUse.h"

#include <QtGlobal>

#include <memory>
#include <span>

namespace tessaline {

class QZDMXEthernetInterface;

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

// Network output as a DMX output; holds the interface for as long as a pass
// or a list of outputs holds this.
class QZDMXEthernetOutput : public QZDMXOutputInterface
{
public:
    explicit QZDMXEthernetOutput(std::shared_ptr<QZDMXEthernetInterface> interface);
    void prepareBufferForWrite() override;
    void writeToBufferAddressUseProfiles(Levels levels, QZDMXAddressUse use, Levels profiles) override;
    void addToBufferAddressUseProfiles(Levels levels, QZDMXAddressUse use, Levels profiles) override;
    void finishBufferWrite() override;
    void prepareForFade() override;
    void fadeFinished() override;
    const std::shared_ptr<QZDMXEthernetInterface> &interface() const { return m_interface; }

private:
    std::shared_ptr<QZDMXEthernetInterface> m_interface;
};

} // namespace tessaline
