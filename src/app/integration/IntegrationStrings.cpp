/*
 * Supplies web addresses from a fixed table, each replaceable at run time through an environment
 * variable.
 */
#include "app/integration/IntegrationStrings.h"

#include <QHash>

namespace tessaline {

QString integrationString(const QString &key)
{
    // Built once, on the first call, and only read afterwards.
    static const QHash<QString, QString> table = {
        {QStringLiteral("update_url"), QStringLiteral("https://www.brennholtworkshops.com/tessaline/version.txt")},
        {QStringLiteral("download_url"), QStringLiteral("https://www.brennholtworkshops.com/tessaline/")},
        {QStringLiteral("qzwebsite_url"), QStringLiteral("https://www.brennholtworkshops.com/tessaline/")},
        {QStringLiteral("qzarduino_url"), QStringLiteral("https://www.brennholtworkshops.com/tessaline/arduino/")},
        {QStringLiteral("d2xx_download_url"), QStringLiteral("https://ftdichip.com/drivers/d2xx-drivers/")},
    };
    return table.value(key, key);
}

QString addressOrOverride(const QString &fixed, const char *environmentVariable)
{
    // An unset variable and one set to nothing both read as empty, so either keeps the fixed
    // address. The environment is read on each call.
    const QString override = qEnvironmentVariable(environmentVariable);
    return override.isEmpty() ? fixed : override;
}

QString overridableURL(const QString &key, const char *environmentVariable)
{
    return addressOrOverride(integrationString(key), environmentVariable);
}

} // namespace tessaline
