/*
 * Maps the controls a subclass lists to preference keys, reading and writing the standard user
 * defaults directly, with the control's kind choosing the accessor. controls() is the lookup table
 * and is scanned on each call, so a key it does not list counts as hidden, reads as an invalid
 * QVariant and is not written. A write is followed by didChange(), where a subclass applies its
 * rules.
 */
#include "app/tables/OptionSheet.h"

#include "platform/CTUserDefaults.h"

namespace tessaline {

bool OptionSheet::isShown(const QString &key) const
{
    for (const Control &control : controls())
        if (key == QLatin1String(control.key))
            return true;
    return false;
}

QVariant OptionSheet::value(const QString &key) const
{
    CTUserDefaults &defaults = CTUserDefaults::standardUserDefaults();
    for (const Control &control : controls()) {
        if (key != QLatin1String(control.key))
            continue;
        switch (control.kind) {
        case Kind::Box: return defaults.boolForKey(key);
        case Kind::Integer: return defaults.integerForKey(key);
        case Kind::Text: return defaults.stringForKey(key);
        }
    }
    return {};
}

void OptionSheet::setValue(const QString &key, const QVariant &value)
{
    CTUserDefaults &defaults = CTUserDefaults::standardUserDefaults();
    for (const Control &control : controls()) {
        if (key != QLatin1String(control.key))
            continue;
        switch (control.kind) {
        case Kind::Box: defaults.setBoolForKey(value.toBool(), key); break;
        case Kind::Integer: defaults.setObjectForKey(value.toLongLong(), key); break;
        case Kind::Text: defaults.setObjectForKey(value.toString(), key); break;
        }
        // Called after the key is stored, so a rule that reads the preferences sees the new value.
        didChange(key);
        return;
    }
}

bool OptionSheet::boolForKey(const char *key)
{
    return CTUserDefaults::standardUserDefaults().boolForKey(QLatin1String(key));
}

void OptionSheet::setBoolForKey(const char *key, bool on)
{
    CTUserDefaults::standardUserDefaults().setBoolForKey(on, QLatin1String(key));
}

} // namespace tessaline
