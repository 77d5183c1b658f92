#pragma once

#include <QByteArray>
#include <QCborArray>
#include <QCborMap>
#include <QCborValue>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

// Our own keyed archive: a typed key-value map (CBOR) under the coding keys the
// objects choose. Floats and doubles are kept apart (a float carries a tag), so
// a value decodes as the type it was encoded with. Nothing here reads macOS archives.
// An object takes part by offering
//     void encodeWithCoder(tessaline::KeyedArchiver &coder) const;
//     explicit T(const tessaline::KeyedUnarchiver &coder);   // the decoding constructor
// Archivers are plain values used by one thread at a time.
namespace tessaline {

class KeyedUnarchiver;

class KeyedArchiver
{
public:
    // The key under which the root object of an archive is stored.
    static constexpr const char *kRootObjectKey = "root";

    void encodeBoolForKey(bool value, const QString &key);
    void encodeIntegerForKey(qint64 value, const QString &key);
    void encodeFloatForKey(float value, const QString &key);
    void encodeDoubleForKey(double value, const QString &key);
    void encodeStringForKey(const QString &value, const QString &key);
    void encodeDataForKey(const QByteArray &value, const QString &key);
    void encodeStringArrayForKey(const QStringList &values, const QString &key);

    void encodeArchiveForKey(const KeyedArchiver &nested, const QString &key) { m_map.insert(key, nested.m_map); }

    template <typename T>
    void encodeObjectForKey(const T &object, const QString &key)
    {
        KeyedArchiver nested;
        object.encodeWithCoder(nested);
        encodeArchiveForKey(nested, key);
    }

    // An ordered array of objects (values offering encodeWithCoder) under one key.
    template <typename Range>
    void encodeArrayOfObjectsForKey(const Range &objects, const QString &key)
    {
        QCborArray array;
        for (const auto &object : objects) {
            KeyedArchiver nested;
            object.encodeWithCoder(nested);
            array.append(nested.m_map);
        }
        m_map.insert(key, array);
    }

    const QCborMap &map() const { return m_map; }
    QByteArray encodedData() const;

    template <typename T>
    static QByteArray archivedDataWithRootObject(const T &object)
    {
        KeyedArchiver archiver;
        archiver.encodeObjectForKey(object, QString::fromLatin1(kRootObjectKey));
        return archiver.encodedData();
    }

private:
    QCborMap m_map;
};

class KeyedUnarchiver
{
public:
    KeyedUnarchiver() = default;
    explicit KeyedUnarchiver(QCborMap map) : m_map(std::move(map)) {}

    // An unarchiver over encoded bytes; nullopt when the bytes are not an archive.
    static std::optional<KeyedUnarchiver> fromData(const QByteArray &data);

    bool containsValueForKey(const QString &key) const { return m_map.contains(key); }
    bool decodeBoolForKey(const QString &key) const;
    qint64 decodeIntegerForKey(const QString &key) const;
    float decodeFloatForKey(const QString &key) const;
    double decodeDoubleForKey(const QString &key) const;
    QString decodeStringForKey(const QString &key) const;        // null text when missing
    QByteArray decodeDataForKey(const QString &key) const;       // null data when missing
    // The texts of an array; entries that are not texts are skipped.
    QStringList decodeStringArrayForKey(const QString &key) const;
    std::optional<KeyedUnarchiver> nestedArchiveForKey(const QString &key) const;
    // The archives of an array of objects, in order; entries that are not
    // archives are skipped; empty when the key is missing.
    std::vector<KeyedUnarchiver> nestedArchivesForKey(const QString &key) const;

    // The object stored under the key, made by its decoding constructor; nullptr when missing.
    template <typename T>
    std::shared_ptr<T> decodeObjectOfClassForKey(const QString &key) const
    {
        std::optional<KeyedUnarchiver> nested = nestedArchiveForKey(key);
        if (!nested)
            return nullptr;
        return std::make_shared<T>(*nested);
    }

    template <typename T>
    static std::shared_ptr<T> unarchivedObjectOfClassFromData(const QByteArray &data)
    {
        std::optional<KeyedUnarchiver> archive = fromData(data);
        if (!archive)
            return nullptr;
        return archive->decodeObjectOfClassForKey<T>(QString::fromLatin1(KeyedArchiver::kRootObjectKey));
    }

    const QCborMap &map() const { return m_map; }

private:
    QCborMap m_map;
};

} // namespace tessaline
