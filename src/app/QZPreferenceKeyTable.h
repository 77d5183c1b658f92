#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <vector>

namespace tessaline {

class CTUserDefaults;

// The program's table of preference keys: each key's type and factory value,
// read from the resource "user_defaults.json" (an object of key: [type,
// default]). The shell registers the defaults from it at launch and drops
// stored values that cannot be read as their key's type.
// Immutable once read; any thread may read it.
class QZPreferenceKeyTable
{
public:
    enum class Type { Bool, Integer, Float, Double, String, Data };

    struct Key
    {
        QString name;
        Type type = Type::String;
        QVariant defaultValue;
    };

    static constexpr const char *kResourceName = "user_defaults.json";

    // The table in the program's resources (empty, with a log line, when the
    // resource is missing or malformed).
    static const QZPreferenceKeyTable &standardTable();
    // Reads a table; false with the reason when the file cannot be used.
    bool readFromFile(const QString &path, QString *error);

    const std::vector<Key> &keys() const { return m_keys; }
    const Key *keyNamed(const QString &name) const;
    QVariantMap defaults() const;

    // Whether a stored value (INI text, a number, a list) reads as the type.
    static bool valueFitsType(const QVariant &value, Type type);
    static QString nameOfType(Type type);

    // Removes the user's values that do not read as their key's type, so the
    // registered default applies again; logs each one. Returns the keys removed.
    QStringList removeWrongTypedValues(CTUserDefaults &defaults) const;

private:
    std::vector<Key> m_keys;
};

} // namespace tessaline
