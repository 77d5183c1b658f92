#pragma once

#include <QString>

// The program's own texts for the web addresses it opens or asks, looked up
// by key as the rest of the string table is.
namespace tessaline {

// The entry for the key; an unknown key answers itself.
QString integrationString(const QString &key);

// An address from the string table, or the test override in the environment
// variable when that is set (tests point the program at servers on 127.0.0.1).
QString overridableURL(const QString &key, const char *environmentVariable);

// The fixed address, or the test override in the environment variable.
QString addressOrOverride(const QString &fixed, const char *environmentVariable);

} // namespace tessaline
