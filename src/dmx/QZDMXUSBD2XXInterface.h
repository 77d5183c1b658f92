#pragma once

#include "dmx/QZDMXUSBInterface.h"

// A widget of the ENTTEC family reached through FTDI's D2XX library rather
// than a serial device file. Threads: as QZDMXUSBInterface.
namespace tessaline {

class QZDMXUSBD2XXInterface : public QZDMXUSBInterface
{
public:
    explicit QZDMXUSBD2XXInterface(int api, const QString &libraryPath);
};

} // namespace tessaline
