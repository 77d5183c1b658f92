/*
 * Seeds two text preferences with starting values, lists the channel import options and decides
 * from the flag bits and the patch option which of them are shown or usable. The add-to-patch
 * choice is held back in the object and reaches the preferences only through finish(), while the
 * other choices pass straight to the base class.
 */
#include "app/tables/QZImportChannelsOptionsSheet.h"

#include "platform/CTUserDefaults.h"

namespace tessaline {

namespace {
constexpr const char *kAddToPatch = "import_add2patch";
constexpr const char *kBaseAddress = "import_base_address";
constexpr const char *kMinimumOffset = "setup_minimum_offset";
} // namespace

QZImportChannelsOptionsSheet::QZImportChannelsOptionsSheet(qint64 flags) : m_flags(flags)
{
    CTUserDefaults &defaults = CTUserDefaults::standardUserDefaults();
    // The test is for null, so a value stored earlier is kept, even an empty one.
    if (defaults.stringForKey(QLatin1String(kBaseAddress)).isNull())
        defaults.setObjectForKey(QStringLiteral("1"), QLatin1String(kBaseAddress));
    if (defaults.stringForKey(QLatin1String(kMinimumOffset)).isNull())
        defaults.setObjectForKey(QStringLiteral("0"), QLatin1String(kMinimumOffset));
}

QList<OptionSheet::Control> QZImportChannelsOptionsSheet::controls() const
{
    return {
        {"import_group", "Groups"},
        {"import_use", "Uses"},
        {"import_color", "Colours"},
        {"import_patch", "Patch"},
        {kAddToPatch, "Add to the patch"},
        {"create_groups_on_import", "Create groups"},
        {"create_subs_on_import", "Create subs"},
        {"import_vdim", "Virtual intensity"},
        {kBaseAddress, "Base address", Kind::Text},
        {kMinimumOffset, "Minimum offset", Kind::Text},
    };
}

bool QZImportChannelsOptionsSheet::isShown(const QString &key) const
{
    // The bits are tested separately: flags 1 hides both this box and the minimum offset, while
    // flags 6 shows both.
    if (key == QLatin1String(kAddToPatch))
        return m_flags & 4;
    if (key == QLatin1String(kMinimumOffset))
        return m_flags & 2;
    return OptionSheet::isShown(key);
}

bool QZImportChannelsOptionsSheet::isEnabled(const QString &key) const
{
    if (key == QLatin1String(kBaseAddress) || key == QLatin1String(kMinimumOffset))
        return isShown(key) && boolForKey("import_patch");
    return isShown(key);
}

QVariant QZImportChannelsOptionsSheet::value(const QString &key) const
{
    // Until the box is first changed, m_addToPatch is empty and the base class answers.
    if (key == QLatin1String(kAddToPatch) && m_addToPatch)
        return *m_addToPatch;
    return OptionSheet::value(key);
}

void QZImportChannelsOptionsSheet::setValue(const QString &key, const QVariant &value)
{
    if (key == QLatin1String(kAddToPatch))
        m_addToPatch = value.toBool();
    else
        OptionSheet::setValue(key, value);
}

void QZImportChannelsOptionsSheet::finish(int returnCode)
{
    // Any code but 1 drops the pending choice, and a hidden box never overwrites the preference.
    if (returnCode == 1 && isShown(QLatin1String(kAddToPatch)))
        setBoolForKey(kAddToPatch, value(QLatin1String(kAddToPatch)).toBool());
}

} // namespace tessaline
