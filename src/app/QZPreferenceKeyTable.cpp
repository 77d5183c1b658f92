/*
 * Loads the typed preference defaults from JSON and weeds out stored values that do not read as
 * their type. readFromFile converts each default to its declared type, standardTable does this
 * once for the program's own file, and removeWrongTypedValues compares the user's values with the
 * result. The type names in kTypeNames serve both for reading the file and for the log text.
 */
#include "app/QZPreferenceKeyTable.h"

#include "foundation/CTLog.h"
#include "foundation/QZApplicationSupport.h"
#include "platform/CTUserDefaults.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace tessaline {

namespace {

struct TypeName
{
    QZPreferenceKeyTable::Type type;
    const char *name;
};

constexpr TypeName kTypeNames[] = {
    {QZPreferenceKeyTable::Type::Bool, "bool"},     {QZPreferenceKeyTable::Type::Integer, "integer"},
    {QZPreferenceKeyTable::Type::Float, "float"},   {QZPreferenceKeyTable::Type::Double, "double"},
    {QZPreferenceKeyTable::Type::String, "string"}, {QZPreferenceKeyTable::Type::Data, "data"},
};

// Lists and maps have no single text form to parse, so valueFitsType refuses them for every type,
// String and Data included.
bool isScalar(const QVariant &value)
{
    const int id = value.typeId();
    return id != QMetaType::QVariantList && id != QMetaType::QVariantMap && id != QMetaType::QStringList;
}

// A number of any size passes as well as the four words, so "1", "0.5" and " Yes " all read as a
// bool while "on" does not.
bool textIsBool(const QString &text)
{
    static const QStringList words = {QStringLiteral("yes"), QStringLiteral("no"), QStringLiteral("true"),
                                      QStringLiteral("false")};
    bool number = false;
    text.trimmed().toDouble(&number);
    return number || words.contains(text.trimmed(), Qt::CaseInsensitive);
}

} // namespace

// Built on the first call and kept for the life of the process; a failed load is not tried again
// and leaves the table empty.
const QZPreferenceKeyTable &QZPreferenceKeyTable::standardTable()
{
    static const QZPreferenceKeyTable table = [] {
        QZPreferenceKeyTable t;
        QString error;
        const QString path = QZApplicationSupport::appSupportPath() + QLatin1Char('/') + QLatin1String(kResourceName);
        if (!t.readFromFile(path, &error))
            CTLog::log(QStringLiteral("preference defaults not loaded: %1").arg(error));
        return t;
    }();
    return table;
}

// The keys gather in a local list and replace m_keys only at the end, so a failure leaves the
// table as it was. The error pointer is written without a test and must not be null.
bool QZPreferenceKeyTable::readFromFile(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1").arg(path);
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (!doc.isObject()) {
        *error = QStringLiteral("%1 is not a key table: %2").arg(path, parseError.errorString());
        return false;
    }
    std::vector<Key> keys;
    const QJsonObject object = doc.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        // A value that is not an array becomes an empty one, whose type name matches nothing, so
        // it ends in the same refusal as a wrong type.
        const QJsonArray entry = it.value().toArray();
        const QString typeName = entry.at(0).toString();
        const auto found = std::find_if(std::begin(kTypeNames), std::end(kTypeNames),
                                        [&](const TypeName &t) { return typeName == QLatin1String(t.name); });
        if (entry.size() != 2 || found == std::end(kTypeNames)) {
            *error = QStringLiteral("%1: key %2 has no type and default").arg(path, it.key());
            return false;
        }
        QVariant value = entry.at(1).toVariant();
        switch (found->type) {
        case Type::Bool: value = value.toBool(); break;
        case Type::Integer: value = value.toLongLong(); break;
        case Type::Float:
        case Type::Double: value = value.toDouble(); break;
        case Type::String: value = value.toString(); break;
        case Type::Data: value = value.toString().toUtf8(); break;
        }
        keys.push_back({it.key(), found->type, value});
    }
    m_keys = std::move(keys);
    return true;
}

// The pointer reaches into m_keys and is good only until the table is read again. An unknown name
// gives null.
const QZPreferenceKeyTable::Key *QZPreferenceKeyTable::keyNamed(const QString &name) const
{
    const auto it = std::find_if(m_keys.begin(), m_keys.end(), [&](const Key &k) { return k.name == name; });
    return it == m_keys.end() ? nullptr : &*it;
}

QVariantMap QZPreferenceKeyTable::defaults() const
{
    QVariantMap map;
    for (const Key &key : m_keys)
        map.insert(key.name, key.defaultValue);
    return map;
}

// An invalid value stands for nothing stored and fits every type.
bool QZPreferenceKeyTable::valueFitsType(const QVariant &value, Type type)
{
    if (!value.isValid())
        return true;
    if (!isScalar(value))
        return false;
    const QString text = value.toString().trimmed();
    bool ok = false;
    switch (type) {
    case Type::Bool:
        return value.typeId() == QMetaType::Bool || textIsBool(text);
    case Type::Integer:
        text.toLongLong(&ok);
        if (!ok) {
            // Older files wrote whole numbers as "3.0".
            const double d = text.toDouble(&ok);
            // "3.0" gives 3, which survives the trip through qint64 and passes; "3.5" comes back
            // as 3 and is refused.
            ok = ok && d == double(qint64(d));
        }
        return ok;
    case Type::Float:
    case Type::Double:
        text.toDouble(&ok);
        return ok;
    case Type::String:
    case Type::Data:
        return true;
    }
    return true;
}

QString QZPreferenceKeyTable::nameOfType(Type type)
{
    for (const TypeName &t : kTypeNames)
        if (t.type == type)
            return QLatin1String(t.name);
    return {};
}

// Needs the defaults registered beforehand: they are how a value of the user's own is told from a
// default, and what applies once the value is removed.
QStringList QZPreferenceKeyTable::removeWrongTypedValues(CTUserDefaults &defaults) const
{
    QStringList removed;
    const QVariantMap registered = defaults.registeredDefaults();
    for (const Key &key : m_keys) {
        const QVariant stored = defaults.objectForKey(key.name);
        // Only a value of the user's own counts; a registered default always fits.
        if (!stored.isValid() || (registered.contains(key.name) && stored == registered.value(key.name)))
            continue;
        if (valueFitsType(stored, key.type))
            continue;
        CTLog::log(QStringLiteral("preference %1: stored value \"%2\" is not a %3; the default applies")
                       .arg(key.name, stored.toString(), nameOfType(key.type)));
        defaults.removeObjectForKey(key.name);
        removed << key.name;
    }
    return removed;
}

} // namespace tessaline
