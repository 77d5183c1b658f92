/*
 * Hands the USB base class a uDMX connection to own, built on the given library path.
 */
#include "dmx/QZDMXuDMXInterface.h"

#include "dmx/QZDMXuDMXConnection.h"

namespace tessaline {

QZDMXuDMXInterface::QZDMXuDMXInterface(const QString &libraryPath)
    : QZDMXUSBInterface(std::make_unique<QZDMXuDMXConnection>(libraryPath), kApiStandard)
{
}

} // namespace tessaline
