#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <mutex>

// The process-wide preferences store. Lookups see the user's own values first,
// then the registered defaults (the program's table of factory values).
// User values live in memory behind one lock and are written through to an INI
// file ($XDG_CONFIG_HOME/brennholtworkshops/Tessaline.conf) at each change.
// Because INI keeps text, each getter coerces the stored value the way the
// macOS defaults do: a bool from "YES"/"true"/a non-zero number, numbers from
// numeric text, a string from a number.
// Each change (a key set or removed, the user's values dropped, defaults
// registered) posts "CTUserDefaultsDidChange" with the store as object, on the
// changing thread after the lock is released; userInfo "key" names the key,
// absent when many keys may have changed at once.
// Any thread may call every operation, at any time.
namespace tessaline {

inline constexpr char CTUserDefaultsDidChangeNotification[] = "CTUserDefaultsDidChange";
inline constexpr char CTUserDefaultsChangedKey[] = "key";

class CTUserDefaults
{
public:
    static CTUserDefaults &standardUserDefaults();

    // The INI file path used by the shared store.
    static QString defaultFilePath();

    // A store over another file (tests, backups); the shared one uses defaultFilePath().
    explicit CTUserDefaults(const QString &filePath);
    CTUserDefaults(const CTUserDefaults &) = delete;
    CTUserDefaults &operator=(const CTUserDefaults &) = delete;

    // Adds to (or replaces within) the registered defaults; never written to the file.
    void registerDefaults(const QVariantMap &defaults);
    QVariantMap registeredDefaults() const;

    // The raw value, user value first; an invalid QVariant when the key is unset.
    QVariant objectForKey(const QString &key) const;
    QString stringForKey(const QString &key) const; // null QString when unset or not text-like
    QStringList stringArrayForKey(const QString &key) const;
    QVariantList arrayForKey(const QString &key) const;
    QVariantMap dictionaryForKey(const QString &key) const;
    bool boolForKey(const QString &key) const;
    qint64 integerForKey(const QString &key) const;
    float floatForKey(const QString &key) const;
    double doubleForKey(const QString &key) const;

    // Setting an invalid QVariant removes the user's value.
    void setObjectForKey(const QVariant &value, const QString &key);
    void setBoolForKey(bool value, const QString &key);
    void setIntegerForKey(qint64 value, const QString &key);
    void setFloatForKey(float value, const QString &key);
    void setDoubleForKey(double value, const QString &key);
    void removeObjectForKey(const QString &key);

    // Forgets every user value (file included); the registered defaults stay.
    void removePersistentDomain();
    // Writes the user values out now; false when the file cannot be written.
    bool synchronize();
    QString filePath() const;

    // The coercions the getters apply, for values read from elsewhere (a plist, a copy).
    static bool boolFromVariant(const QVariant &value);
    static qint64 integerFromVariant(const QVariant &value);
    static double doubleFromVariant(const QVariant &value);
    static QString stringFromVariant(const QVariant &value);

private:
    QVariant valueLocked(const QString &key) const;
    void writeLocked(const QString &key, const QVariant &value);
    // Posts the change notification; a null key stands for every key.
    void didChange(const QString &key);

    mutable std::mutex m_lock;
    QString m_filePath;
    // Hashed: the getters run at every message of a remote surface, and a
    // sorted map compares a long key against a dozen others per lookup.
    QHash<QString, QVariant> m_registered;
    QHash<QString, QVariant> m_user;
};

} // namespace tessaline
