/*
 * Keeps preferences in two tables guarded by one mutex, the user's values mirrored to an INI file
 * and the registered defaults held in memory only. Typed getters go through objectForKey, which
 * copies the value out under the lock, and coerce that copy after the lock is released. Typed
 * setters and the removal of a key go through setObjectForKey, which updates the table, then the
 * file, and posts the change once the lock is free. The mutex is not recursive, so valueLocked and
 * writeLocked rely on the caller holding it and must not call a public method that takes it.
 */
#include "platform/CTUserDefaults.h"

#include "platform/CTNotificationCenter.h"
#include "platform/CTNumberText.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <cmath>
#include <limits>

namespace tessaline {

namespace {

// Covers bool and the floating types too, so a caller that must treat fractions differently tests
// isFloatType before this.
bool isNumberType(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

bool isFloatType(const QVariant &value)
{
    return value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float;
}

bool isTextType(const QVariant &value)
{
    return value.typeId() == QMetaType::QString || value.typeId() == QMetaType::QByteArray;
}

// A stored text the platform reads as yes ("YES" or "true", any case).
bool isYesText(const QString &text)
{
    return text.compare(QLatin1String("YES"), Qt::CaseInsensitive) == 0
           || text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

} // namespace

QString CTUserDefaults::defaultFilePath()
{
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative path is ignored just like an unset variable, so the file's place never depends on
    // the working directory.
    if (config.isEmpty() || !QDir::isAbsolutePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/brennholtworkshops/Tessaline.conf");
}

CTUserDefaults &CTUserDefaults::standardUserDefaults()
{
    // Built at the first call, which C++ makes safe between threads; the path is computed then and
    // not looked up again.
    static CTUserDefaults shared(defaultFilePath());
    return shared;
}

CTUserDefaults::CTUserDefaults(const QString &filePath)
    : m_filePath(filePath)
{
    if (!QFileInfo::exists(m_filePath))
        return;
    QSettings settings(m_filePath, QSettings::IniFormat);
    // allKeys gives full names, group prefix included ("a/b"), so a key holding a slash comes back
    // under the name it was set with.
    const QStringList keys = settings.allKeys();
    for (const QString &key : keys)
        m_user.insert(key, settings.value(key));
}

void CTUserDefaults::registerDefaults(const QVariantMap &defaults)
{
    {
        std::lock_guard guard(m_lock);
        for (auto it = defaults.cbegin(); it != defaults.cend(); ++it)
            m_registered.insert(it.key(), it.value());
    }
    // Posted after the guard's scope ends: an observer that reads a preference in its callback
    // would otherwise deadlock on m_lock.
    didChange(QString());
}

void CTUserDefaults::didChange(const QString &key)
{
    QVariantMap info;
    // Tests null and not empty: a null key means many keys may have changed and leaves the entry
    // out, while an empty but non-null key is still named.
    if (!key.isNull())
        info.insert(QLatin1String(CTUserDefaultsChangedKey), key);
    CTNotificationCenter::defaultCenter().postNotificationName(QLatin1String(CTUserDefaultsDidChangeNotification), this,
                                                               info);
}

QVariantMap CTUserDefaults::registeredDefaults() const
{
    std::lock_guard guard(m_lock);
    QVariantMap registered;
    for (auto it = m_registered.cbegin(); it != m_registered.cend(); ++it)
        registered.insert(it.key(), it.value());
    return registered;
}

QVariant CTUserDefaults::valueLocked(const QString &key) const
{
    // A user value hides the registered one whatever its type; a getter that cannot coerce it does
    // not fall back to the default.
    auto it = m_user.constFind(key);
    if (it != m_user.cend())
        return it.value();
    return m_registered.value(key);
}

QVariant CTUserDefaults::objectForKey(const QString &key) const
{
    std::lock_guard guard(m_lock);
    return valueLocked(key);
}

QString CTUserDefaults::stringForKey(const QString &key) const
{
    return stringFromVariant(objectForKey(key));
}

QStringList CTUserDefaults::stringArrayForKey(const QString &key) const
{
    const QVariant value = objectForKey(key);
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList();
    if (value.typeId() != QMetaType::QVariantList)
        return {};
    QStringList list;
    const QVariantList items = value.toList();
    // One item without a text form discards the texts gathered so far, so a caller gets the whole
    // array or nothing.
    for (const QVariant &item : items) {
        const QString text = stringFromVariant(item);
        if (text.isNull())
            return {}; // not an array of texts
        list.append(text);
    }
    return list;
}

QVariantList CTUserDefaults::arrayForKey(const QString &key) const
{
    const QVariant value = objectForKey(key);
    if (value.typeId() == QMetaType::QVariantList || value.typeId() == QMetaType::QStringList)
        return value.toList();
    return {};
}

QVariantMap CTUserDefaults::dictionaryForKey(const QString &key) const
{
    const QVariant value = objectForKey(key);
    if (value.typeId() == QMetaType::QVariantMap)
        return value.toMap();
    return {};
}

bool CTUserDefaults::boolForKey(const QString &key) const
{
    return boolFromVariant(objectForKey(key));
}

qint64 CTUserDefaults::integerForKey(const QString &key) const
{
    return integerFromVariant(objectForKey(key));
}

float CTUserDefaults::floatForKey(const QString &key) const
{
    // setFloatForKey widens to double, which is exact, so narrowing here gives back the same
    // float.
    return float(doubleFromVariant(objectForKey(key)));
}

double CTUserDefaults::doubleForKey(const QString &key) const
{
    return doubleFromVariant(objectForKey(key));
}

bool CTUserDefaults::boolFromVariant(const QVariant &value)
{
    if (!value.isValid())
        return false;
    if (isTextType(value)) {
        // Trimmed first, so " yes " counts as true.
        const QString text = value.toString().trimmed();
        return isYesText(text) || boolValue(text);
    }
    // Compared as a double because toLongLong rounds: 0.4 would become 0 and read as false.
    if (isFloatType(value))
        return value.toDouble() != 0.0;
    if (isNumberType(value))
        return value.toLongLong() != 0;
    return false;
}

qint64 CTUserDefaults::integerFromVariant(const QVariant &value)
{
    if (isTextType(value)) {
        const QString text = value.toString().trimmed();
        return isYesText(text) ? 1 : integerValue(text);
    }
    // Must precede the general number test, whose toLongLong rounds: 2.7 gives 2 here but would
    // give 3 there, and -2.7 gives -2.
    if (isFloatType(value))
        return truncateToInt64(value.toDouble()); // toward zero, as the platform does
    if (isNumberType(value))
        return value.toLongLong();
    return 0;
}

double CTUserDefaults::doubleFromVariant(const QVariant &value)
{
    if (isTextType(value)) {
        const QString text = value.toString().trimmed();
        return isYesText(text) ? 1.0 : doubleValue(text);
    }
    // Floats need no branch of their own here, and a stored bool reads as 1.0 or 0.0.
    if (isNumberType(value))
        return value.toDouble();
    return 0.0;
}

QString CTUserDefaults::stringFromVariant(const QVariant &value)
{
    return textOfObject(value);
}

// Writes one key through to the file, an invalid value deleting its entry. The caller holds
// m_lock, which keeps the file in step with m_user when several threads set values.
void CTUserDefaults::writeLocked(const QString &key, const QVariant &value)
{
    QSettings settings(m_filePath, QSettings::IniFormat);
    if (value.isValid())
        settings.setValue(key, value);
    else
        settings.remove(key);
    settings.sync();
}

void CTUserDefaults::setObjectForKey(const QVariant &value, const QString &key)
{
    {
        std::lock_guard guard(m_lock);
        // Writing the file costs a lock, a read, a write and a sync: a value
        // set again as it stands (a window frame at every save) is not
        // written again (its observers are still told).
        const auto held = m_user.constFind(key);
        // Worked out before the table changes, since the insert below overwrites the old value and
        // may invalidate the iterator. An invalid value is never "same", so a removal reaches the
        // file even when the table had no such key.
        const bool same = value.isValid() && held != m_user.constEnd() && *held == value;
        if (value.isValid())
            m_user.insert(key, value);
        else
            m_user.remove(key);
        if (!same)
            writeLocked(key, value);
    }
    // By now both the table and the file hold the new value, so an observer reading the key sees
    // it.
    didChange(key);
}

void CTUserDefaults::setBoolForKey(bool value, const QString &key)
{
    setObjectForKey(QVariant(value), key);
}

void CTUserDefaults::setIntegerForKey(qint64 value, const QString &key)
{
    setObjectForKey(QVariant(value), key);
}

void CTUserDefaults::setFloatForKey(float value, const QString &key)
{
    setObjectForKey(QVariant(double(value)), key);
}

void CTUserDefaults::setDoubleForKey(double value, const QString &key)
{
    setObjectForKey(QVariant(value), key);
}

void CTUserDefaults::removeObjectForKey(const QString &key)
{
    // An invalid value is the removal request; afterwards lookups show the registered default
    // again, if there is one.
    setObjectForKey(QVariant(), key);
}

void CTUserDefaults::removePersistentDomain()
{
    {
        std::lock_guard guard(m_lock);
        // Table and file are emptied under one hold of the lock, so a setter on another thread
        // lands wholly before or wholly after, never in only one of them.
        m_user.clear();
        QSettings settings(m_filePath, QSettings::IniFormat);
        settings.clear();
        settings.sync();
    }
    didChange(QString());
}

bool CTUserDefaults::synchronize()
{
    std::lock_guard guard(m_lock);
    QSettings settings(m_filePath, QSettings::IniFormat);
    // The file is rebuilt from m_user: entries found only in the file, such as those another
    // process added, are dropped. No notification follows, because no value in memory changes.
    settings.clear();
    for (auto it = m_user.cbegin(); it != m_user.cend(); ++it)
        settings.setValue(it.key(), it.value());
    settings.sync();
    // Read after sync, since the actual write, and so its failure, happens there.
    return settings.status() == QSettings::NoError;
}

QString CTUserDefaults::filePath() const
{
    return m_filePath;
}

} // namespace tessaline
