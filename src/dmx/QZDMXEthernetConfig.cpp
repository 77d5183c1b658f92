#include "dmx/QZDMXEthernetConfig.h"

#include "platform/UdpSocket.h"

namespace tessaline {

std::shared_ptr<QZDMXEthernetConfig> QZDMXEthernetConfig::dmxEthernetConfig()
{
    return std::make_shared<QZDMXEthernetConfig>();
}

quint32 QZDMXEthernetConfig::bindAddressForSACN() const
{
    if (m_useAnyInADDR || m_sacnBindAddress.isEmpty())
        return 0;
    // A text that is no dotted address binds to any address rather than to garbage.
    quint32 address = 0;
    return UdpSocket::parseIPv4(m_sacnBindAddress, &address) ? address : 0;
}

std::shared_ptr<QZDMXEthernetConfig> QZDMXEthernetConfig::duplicateConfigWithInputProtocol(int inprotocol) const
{
    auto copy = std::make_shared<QZDMXEthernetConfig>(*this);
    copy->m_inprotocol = inprotocol;
    return copy;
}

} // namespace tessaline
