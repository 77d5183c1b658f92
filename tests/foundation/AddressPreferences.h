/*
 * Gives tests a fixture around three shared preference keys, with a setter for them and a short
 * text conversion.
 */
#pragma once

#include "foundation/CTTextConversions.h"
#include "platform/CTUserDefaults.h"

#include <gtest/gtest.h>

// Starts and ends each test with the address preferences unset.
class AddressPreferences : public ::testing::Test
{
protected:
    void SetUp() override { clear(); }
    void TearDown() override { clear(); }
    // Removes the keys instead of storing a value, so readers see them as unset. A test that sets
    // another key must remove it itself, or the value reaches the next test.
    static void clear()
    {
        auto &d = tessaline::CTUserDefaults::standardUserDefaults();
        d.removeObjectForKey(QString::fromLatin1(tessaline::UniverseSeparatorKey));
        d.removeObjectForKey(QString::fromLatin1(tessaline::DoublingOffsetKey));
        d.removeObjectForKey(QString::fromLatin1(tessaline::ShowUniverseDotOneKey));
    }
    static void set(const char *key, const QVariant &value)
    {
        tessaline::CTUserDefaults::standardUserDefaults().setObjectForKey(value, QString::fromLatin1(key));
    }
};

// A text from UTF-8, for short tables.
inline QString q(const char *text)
{
    return QString::fromUtf8(text);
}
