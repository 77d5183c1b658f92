#pragma once

// Preferences a test sets, taken away again when it ends, so the tests after
// it in the same program start from the stored defaults.
#include "platform/CTUserDefaults.h"

#include <QStringList>

namespace tessaline::test {

class TestPreferences
{
public:
    TestPreferences() = default;
    TestPreferences(const TestPreferences &) = delete;
    TestPreferences &operator=(const TestPreferences &) = delete;
    ~TestPreferences()
    {
        for (const QString &key : m_keys)
            CTUserDefaults::standardUserDefaults().removeObjectForKey(key);
    }
    void setBool(const char *key, bool on)
    {
        m_keys << QString::fromLatin1(key);
        CTUserDefaults::standardUserDefaults().setBoolForKey(on, QString::fromLatin1(key));
    }
    void setInteger(const char *key, qint64 value)
    {
        m_keys << QString::fromLatin1(key);
        CTUserDefaults::standardUserDefaults().setIntegerForKey(value, QString::fromLatin1(key));
    }

private:
    QStringList m_keys;
};

} // namespace tessaline::test
