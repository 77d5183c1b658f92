/*
 * Parses a JSON array, as the Python helpers print it, into strings.
 */
#include "TablesTestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace tessaline::test {

QStringList TablesTest::jsonStrings(const QByteArray &json)
{
    QStringList strings;
    // Invalid JSON gives an empty list; a non-string element becomes an empty string.
    for (const QJsonValue &value : QJsonDocument::fromJson(json).array())
        strings.append(value.toString());
    return strings;
}

} // namespace tessaline::test
