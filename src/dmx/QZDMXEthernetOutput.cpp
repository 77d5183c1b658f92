/*
 * Forwards the steps of an output pass, prepare then write or add then finish, and the fade
 * notices to the shared Ethernet interface, adding no state, check or lock.
 */
#include "dmx/QZDMXEthernetOutput.h"

#include "dmx/QZDMXEthernetInterface.h"

namespace tessaline {

// The interface must not be null, since the methods below dereference it untested.
QZDMXEthernetOutput::QZDMXEthernetOutput(std::shared_ptr<QZDMXEthernetInterface> interface)
    : m_interface(std::move(interface))
{
}

void QZDMXEthernetOutput::prepareBufferForWrite()
{
    m_interface->prepareBufferForWrite();
}

void QZDMXEthernetOutput::writeToBufferAddressUseProfiles(Levels levels, QZDMXAddressUse use, Levels profiles)
{
    m_interface->writeToBufferAddressUseProfiles(levels, use, profiles);
}

void QZDMXEthernetOutput::addToBufferAddressUseProfiles(Levels levels, QZDMXAddressUse use, Levels profiles)
{
    m_interface->addToBufferAddressUseProfiles(levels, use, profiles);
}

void QZDMXEthernetOutput::finishBufferWrite()
{
    m_interface->finishBufferWrite();
}

void QZDMXEthernetOutput::prepareForFade()
{
    m_interface->prepareForFade();
}

void QZDMXEthernetOutput::fadeFinished()
{
    m_interface->fadeFinished();
}

} // namespace tessaline
