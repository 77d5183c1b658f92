/*
 * Hands the shared widget code a D2XX connection made from the library path.
 */
#include "dmx/QZDMXUSBD2XXInterface.h"

#include "dmx/QZDMXD2XXConnection.h"

namespace tessaline {

QZDMXUSBD2XXInterface::QZDMXUSBD2XXInterface(int api, const QString &libraryPath)
    : QZDMXUSBInterface(std::make_unique<QZDMXD2XXConnection>(libraryPath), api)
{
}

} // namespace tessaline
