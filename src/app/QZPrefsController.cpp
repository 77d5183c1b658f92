#include "app/QZPrefsController.h"

#include "dmx/QZDMXEthernetConfig.h"
#include "platform/CTUserDefaults.h"

#include <algorithm>

namespace tessaline {

namespace {

// Older preferences kept the sub-net and universe apart: fold them into the
// port address once and drop them.
void foldOldPortAddressKeys(CTUserDefaults &defaults, const QString &subnetKey, const QString &universeKey,
                            const QString &portAddressKey)
{
    const QVariant subnet = defaults.objectForKey(subnetKey);
    const QVariant universe = defaults.objectForKey(universeKey);
    if (!subnet.isValid() && !universe.isValid())
        return;
    int pa = int(defaults.integerForKey(portAddressKey));
    if (subnet.isValid())
        pa = QZDMXEthernetConfig::setSubSwInPortAddress(int(CTUserDefaults::integerFromVariant(subnet)), pa);
    if (universe.isValid())
        pa = QZDMXEthernetConfig::setUnivInPortAddress(int(CTUserDefaults::integerFromVariant(universe)), pa);
    defaults.setIntegerForKey(pa, portAddressKey);
    defaults.removeObjectForKey(subnetKey);
    defaults.removeObjectForKey(universeKey);
}

} // namespace

void QZPrefsController::setupDMXEthernetConfigForArtNet(QZDMXEthernetConfig &config, bool forArtNet)
{
    CTUserDefaults &d = CTUserDefaults::standardUserDefaults();
    foldOldPortAddressKeys(d, QStringLiteral("dmxin_subnet"), QStringLiteral("dmxin_universe"),
                           QStringLiteral("dmxin_artportaddress"));
    foldOldPortAddressKeys(d, QStringLiteral("senddmx_subnet"), QStringLiteral("senddmx_universe"),
                           QStringLiteral("senddmx_artportaddress"));

    config.setInprotocol(int(d.integerForKey(QStringLiteral("dmxin_protocol"))));
    config.setArtInPortAddress(int(d.integerForKey(QStringLiteral("dmxin_artportaddress"))));
    config.setSacnInUniverse(std::max(1, int(d.integerForKey(QStringLiteral("dmxin_sacnuniverse")))));

    if (forArtNet) {
        // A fresh install has no value: Art-Net output stays off until switched on.
        const QString key = QStringLiteral("send_dmx_protocol");
        int protocol = d.objectForKey(key).isValid() ? int(d.integerForKey(key)) : QZDMXEthernetConfig::kProtocolOff;
        if (protocol == QZDMXEthernetConfig::kProtocolSACN) {
            protocol = QZDMXEthernetConfig::kProtocolOff;
            d.setIntegerForKey(protocol, key);
            d.setBoolForKey(true, QStringLiteral("sacn_out_enabled"));
        }
        config.setOutprotocol(protocol);
        config.setSingleUniverse(0);
    } else {
        config.setOutprotocol(d.boolForKey(QStringLiteral("sacn_out_enabled")) ? QZDMXEthernetConfig::kProtocolSACN
                                                                              : QZDMXEthernetConfig::kProtocolOff);
        config.setSingleUniverse(int(d.integerForKey(QStringLiteral("sacn_single_universe"))));
    }
    config.setArtOutPortAddress(int(d.integerForKey(QStringLiteral("senddmx_artportaddress"))));
    config.setSacnOutUniverse(std::max(1, int(d.integerForKey(QStringLiteral("senddmx_sacnuniverse")))));
    config.setAcnPriority(d.integerForKey(QStringLiteral("acn_priority")));
    const QString prefix = forArtNet ? QStringLiteral("artnet") : QStringLiteral("sacn");
    config.setTargetAddress(d.stringForKey(prefix + QStringLiteral("_unicast_address")));
    config.setSendToTarget(d.boolForKey(prefix + QStringLiteral("_unicast")));
    config.setSetTargetToBroadcast(d.boolForKey(QStringLiteral("autoset_unicast_address")));
    config.setUseAnyInADDR(d.boolForKey(QStringLiteral("autoselect_dmx_interface")));
    config.setArtnetBindAddress(d.stringForKey(QStringLiteral("preferred_dmx_art_if")));
    config.setSacnBindAddress(d.stringForKey(QStringLiteral("preferred_dmx_out_if")));
    config.setShortName(QStringLiteral("Tessaline"));
}

} // namespace tessaline
