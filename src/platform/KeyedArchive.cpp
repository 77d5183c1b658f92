/*
 * Packs keyed values into one CBOR map and reads them back. The archiver gathers entries in m_map,
 * where a repeated key replaces the earlier value, and turns them into bytes only in encodedData.
 * On the way back fromData may refuse the bytes, but the decode methods do not report errors: a
 * missing key or a value of another kind gives zero, false or an empty result. Nested maps are
 * read through unarchivers of their own.
 */
#include "platform/KeyedArchive.h"

#include <QCborParserError>

namespace tessaline {

namespace {

// Marks a value that was encoded as a single-precision float.
constexpr QCborTag kFloatTag = QCborTag(40001);

// Unwraps a tagged float, and gives 0.0 for what is not a number, including a missing key and a
// bool, so callers that accept bools test for them first.
double numberValue(const QCborValue &value)
{
    if (value.isTag())
        return value.taggedValue().toDouble();
    if (value.isInteger())
        return double(value.toInteger());
    return value.toDouble();
}

} // namespace

void KeyedArchiver::encodeBoolForKey(bool value, const QString &key)
{
    m_map.insert(key, value);
}

void KeyedArchiver::encodeIntegerForKey(qint64 value, const QString &key)
{
    m_map.insert(key, value);
}

void KeyedArchiver::encodeFloatForKey(float value, const QString &key)
{
    // Every float is exact as a double, so the tag alone tells the type.
    m_map.insert(key, QCborValue(kFloatTag, QCborValue(double(value))));
}

void KeyedArchiver::encodeDoubleForKey(double value, const QString &key)
{
    m_map.insert(key, value);
}

void KeyedArchiver::encodeStringForKey(const QString &value, const QString &key)
{
    m_map.insert(key, value);
}

void KeyedArchiver::encodeDataForKey(const QByteArray &value, const QString &key)
{
    m_map.insert(key, value);
}

void KeyedArchiver::encodeStringArrayForKey(const QStringList &values, const QString &key)
{
    m_map.insert(key, QCborArray::fromStringList(values));
}

QByteArray KeyedArchiver::encodedData() const
{
    return m_map.toCborValue().toCbor();
}

std::optional<KeyedUnarchiver> KeyedUnarchiver::fromData(const QByteArray &data)
{
    QCborParserError error;
    const QCborValue value = QCborValue::fromCbor(data, &error);
    // Well-formed CBOR is not enough: a lone number or an array parses without error but has no
    // keys to look up.
    if (error.error != QCborError::NoError || !value.isMap())
        return std::nullopt;
    return KeyedUnarchiver(value.toMap());
}

bool KeyedUnarchiver::decodeBoolForKey(const QString &key) const
{
    const QCborValue value = m_map.value(key);
    if (value.isBool())
        return value.toBool();
    return numberValue(value) != 0.0;
}

qint64 KeyedUnarchiver::decodeIntegerForKey(const QString &key) const
{
    const QCborValue value = m_map.value(key);
    // Integers are returned without passing through double, which is exact only up to 2^53:
    // 9007199254740993 would come back as 9007199254740992.
    if (value.isInteger())
        return value.toInteger();
    if (value.isBool())
        return value.toBool() ? 1 : 0;
    const double number = numberValue(value);
    // Converting a double beyond the qint64 range is undefined in C++, so the bounds sit just
    // inside the limit of about 9.223e18: 1e19 gives 0, while 2.9 passes and is cut to 2.
    if (!(number >= -9.2e18 && number <= 9.2e18)) // also refuses NaN
        return 0;
    return qint64(number);
}

float KeyedUnarchiver::decodeFloatForKey(const QString &key) const
{
    return float(numberValue(m_map.value(key)));
}

double KeyedUnarchiver::decodeDoubleForKey(const QString &key) const
{
    return numberValue(m_map.value(key));
}

QString KeyedUnarchiver::decodeStringForKey(const QString &key) const
{
    const QCborValue value = m_map.value(key);
    // No conversion from other kinds: an integer stored under the key gives a null string, not its
    // digits.
    return value.isString() ? value.toString() : QString();
}

QByteArray KeyedUnarchiver::decodeDataForKey(const QString &key) const
{
    const QCborValue value = m_map.value(key);
    return value.isByteArray() ? value.toByteArray() : QByteArray();
}

QStringList KeyedUnarchiver::decodeStringArrayForKey(const QString &key) const
{
    QStringList texts;
    const QCborValue value = m_map.value(key);
    if (!value.isArray())
        return texts;
    // Entries that are not strings are skipped, so ["a", 5, "b"] gives two texts and positions may
    // shift.
    for (const QCborValue &entry : value.toArray())
        if (entry.isString())
            texts.append(entry.toString());
    return texts;
}

std::optional<KeyedUnarchiver> KeyedUnarchiver::nestedArchiveForKey(const QString &key) const
{
    const QCborValue value = m_map.value(key);
    // Unlike the plain decoders, this lets the caller tell a missing map (nullopt) from an empty
    // one.
    if (!value.isMap())
        return std::nullopt;
    return KeyedUnarchiver(value.toMap());
}

std::vector<KeyedUnarchiver> KeyedUnarchiver::nestedArchivesForKey(const QString &key) const
{
    std::vector<KeyedUnarchiver> archives;
    const QCborValue value = m_map.value(key);
    if (!value.isArray())
        return archives;
    // Entries that are not maps are left out, so an index in the result need not match the one in
    // the stored array.
    for (const QCborValue &entry : value.toArray())
        if (entry.isMap())
            archives.emplace_back(entry.toMap());
    return archives;
}

} // namespace tessaline
