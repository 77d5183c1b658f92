#pragma once

#include <QStringList>

namespace tessaline {

class CTUserDefaults;

// Keeps the preferred interface addresses ("preferred_dmx_out_if",
// "preferred_dmx_art_if", "preferred_netsharing_ip", "osc_ip_address") usable
// as the host's addresses come and go. A preference whose address is gone
// (and is not "0.0.0.0", any interface) is set to the last non-loopback
// address of the host, and the user's own choice is kept beside it under
// "<key>_chosen"; when that address is back, the choice is put back. With no
// non-loopback address nothing changes.
// Main thread.
class QZNetworkAddressCheck
{
public:
    static const QStringList &preferenceKeys();
    static QString chosenKeyFor(const QString &key);

    // addresses: the host's IPv4 addresses in interface order, loopback included.
    // Returns the keys whose value changed.
    static QStringList checkNetworkAddresses(const QStringList &addresses, CTUserDefaults &defaults);
};

} // namespace tessaline
