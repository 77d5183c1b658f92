/*
 * Keeps the flag in memory and its user default in step, both when the stored value is loaded and
 * when the switch is flipped.
 */
#include "patch/QZStoredSwitch.h"

#include "platform/CTUserDefaults.h"

namespace tessaline {

void QZStoredSwitch::initFromUserDefaults()
{
    CTUserDefaults &defaults = CTUserDefaults::standardUserDefaults();
    const QString key = QLatin1String(m_key);
    // Tells a missing key from a stored "off".
    if (!defaults.objectForKey(key).isValid()) {
        set(true);
        defaults.setBoolForKey(true, key);
    } else {
        set(defaults.boolForKey(key));
    }
}

void QZStoredSwitch::toggle()
{
    const bool on = !isOn();
    set(on);
    CTUserDefaults::standardUserDefaults().setBoolForKey(on, QLatin1String(m_key));
}

} // namespace tessaline
