#pragma once

#include "playback/QZDMXOutputInterface.h"

#include <memory>

namespace tessaline {

class QZDMXEthernetInterface;

// Network output as a DMX output of the Main Output Loop; holds the
// interface for as long as a pass or a list of outputs holds this.
// Threads: as QZDMXOutputInterface; each call goes straight to the interface.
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
