/*
 * Decides which stored interface addresses still belong to this host and repairs the ones that do
 * not. checkNetworkAddresses reduces the host's list to the usable addresses and one fallback,
 * then settles each preference key on its own. It keeps no state between calls: what must be
 * remembered lies in the defaults under the key that chosenKeyFor builds.
 */
#include "app/QZNetworkAddressCheck.h"

#include "platform/CTUserDefaults.h"

namespace tessaline {

const QStringList &QZNetworkAddressCheck::preferenceKeys()
{
    static const QStringList keys = {QStringLiteral("preferred_dmx_out_if"), QStringLiteral("preferred_dmx_art_if"),
                                     QStringLiteral("preferred_netsharing_ip"), QStringLiteral("osc_ip_address")};
    return keys;
}

QString QZNetworkAddressCheck::chosenKeyFor(const QString &key)
{
    return key + QStringLiteral("_chosen");
}

QStringList QZNetworkAddressCheck::checkNetworkAddresses(const QStringList &addresses, CTUserDefaults &defaults)
{
    QString candidate;
    QStringList present;
    for (const QString &address : addresses) {
        if (address.contains(QLatin1Char(':')))
            continue;
        present << address;
        if (address != QLatin1String("127.0.0.1"))
            candidate = address;
    }
    QStringList changed;
    if (candidate.isEmpty())
        return changed;
    for (const QString &key : preferenceKeys()) {
        const QString chosenKey = chosenKeyFor(key);
        const QString chosen = defaults.stringForKey(chosenKey);
        const QString value = defaults.stringForKey(key);
        if (!chosen.isEmpty() && present.contains(chosen)) {
            // The user's interface is back: it is the preference again.
            defaults.removeObjectForKey(chosenKey);
            if (value != chosen) {
                defaults.setObjectForKey(chosen, key);
                changed << key;
            }
            continue;
        }
        // An empty preference passes this test and is filled with the candidate, but leaves
        // nothing to remember.
        if (present.contains(value) || value == QLatin1String("0.0.0.0") || value == candidate)
            continue;
        // Only the first displacement is recorded. If A is gone and B stands in, then B goes and C
        // stands in, the chosen key still holds A.
        if (chosen.isEmpty() && !value.isEmpty())
            defaults.setObjectForKey(value, chosenKey);
        defaults.setObjectForKey(candidate, key);
        changed << key;
    }
    return changed;
}

} // namespace tessaline
