#pragma once

#include "dmx/QZDMXUSBInterface.h"

// The uDMX dongle: one universe out through libusb, no input, the standard
// API. Threads: as QZDMXUSBInterface.
namespace tessaline {

class QZDMXuDMXInterface : public QZDMXUSBInterface
{
public:
    explicit QZDMXuDMXInterface(const QString &libraryPath);
};

} // namespace tessaline
