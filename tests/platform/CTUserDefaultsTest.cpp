/*
 * Checks a store of settings kept in a file, with registered defaults lying beneath the values the
 * user has set. A getter looks for a user value first, falls back to the registered one and
 * converts what it finds to the type asked for. Apart from the test of the shared store, each test
 * works on a path in its own temporary folder. Several open a second store on the same path to see
 * what the first one left there.
 */
#include "platform/CTUserDefaults.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace tessaline;

namespace {

class UserDefaultsTest : public ::testing::Test
{
protected:
    // The framework builds a new fixture for each test, so no test sees another's file, and the
    // folder is deleted with the fixture.
    QTemporaryDir dir;
    // Nothing here creates the prefs folder, so the store itself has to make it when it writes.
    QString path() const { return dir.path() + QStringLiteral("/prefs/Tessaline.conf"); }
};

} // namespace

TEST_F(UserDefaultsTest, SharedStoreLivesInTheConfigFolder)
{
    // Relies on XDG_CONFIG_HOME being set for the test run; if it were unset, the expected path
    // would start at the root.
    EXPECT_EQ(CTUserDefaults::defaultFilePath(),
              qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/brennholtworkshops/Tessaline.conf"));
    CTUserDefaults &shared = CTUserDefaults::standardUserDefaults();
    EXPECT_EQ(&shared, &CTUserDefaults::standardUserDefaults());
    // The file must exist right after the setter, with no call to synchronize.
    shared.setBoolForKey(true, QStringLiteral("shared_probe"));
    EXPECT_TRUE(QFile::exists(CTUserDefaults::defaultFilePath()));
    // The shared store outlives this test, so the probe key is taken out again.
    shared.removeObjectForKey(QStringLiteral("shared_probe"));
}

TEST_F(UserDefaultsTest, UserValuesHideRegisteredDefaults)
{
    CTUserDefaults defaults(path());
    defaults.registerDefaults({{QStringLiteral("output_speed"), 25}, {QStringLiteral("name"), QStringLiteral("x")}});
    EXPECT_EQ(defaults.integerForKey(QStringLiteral("output_speed")), 25);
    defaults.setIntegerForKey(40, QStringLiteral("output_speed"));
    EXPECT_EQ(defaults.integerForKey(QStringLiteral("output_speed")), 40);
    // Removing a key takes away only the user's value, which uncovers the registered 25 again.
    defaults.removeObjectForKey(QStringLiteral("output_speed"));
    EXPECT_EQ(defaults.integerForKey(QStringLiteral("output_speed")), 25);
    // A key found in neither layer gives an invalid QVariant and a null string, so callers can
    // tell it from a stored empty text.
    EXPECT_FALSE(defaults.objectForKey(QStringLiteral("unset")).isValid());
    EXPECT_TRUE(defaults.stringForKey(QStringLiteral("unset")).isNull());
    defaults.setObjectForKey(QStringLiteral("y"), QStringLiteral("name"));
    // Drops all user values at once but keeps the registered layer, so name goes from "y" back to
    // "x".
    defaults.removePersistentDomain();
    EXPECT_EQ(defaults.stringForKey(QStringLiteral("name")), QStringLiteral("x"));
}

TEST_F(UserDefaultsTest, GettersCoerceTextAsThePlatformDoes)
{
    struct Case { QVariant stored; bool asBool; qint64 asInteger; double asDouble; QString asString; };
    // Words such as YES and true count as 1 for the number getters too. Other text is read from
    // its start, so "12abc" gives 12. " 0.75" is false as a bool because reading stops at the
    // point after the zero, though as a double it is 0.75.
    const Case cases[] = {
        {QStringLiteral("YES"), true, 1, 1.0, QStringLiteral("YES")},
        {QStringLiteral("true"), true, 1, 1.0, QStringLiteral("true")},
        {QStringLiteral("NO"), false, 0, 0.0, QStringLiteral("NO")},
        {QStringLiteral("false"), false, 0, 0.0, QStringLiteral("false")},
        {QStringLiteral("12abc"), true, 12, 12.0, QStringLiteral("12abc")},
        {QStringLiteral(" 0.75"), false, 0, 0.75, QStringLiteral(" 0.75")},
        {QStringLiteral("-3"), true, -3, -3.0, QStringLiteral("-3")},
        {QStringLiteral(""), false, 0, 0.0, QStringLiteral("")},
        {QVariant(20000), true, 20000, 20000.0, QStringLiteral("20000")},
        {QVariant(2.5), true, 2, 2.5, QStringLiteral("2.5")},
        {QVariant(true), true, 1, 1.0, QStringLiteral("1")},
        {QVariant(false), false, 0, 0.0, QStringLiteral("0")},
    };
    CTUserDefaults defaults(path());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored.toString().toStdString());
        defaults.setObjectForKey(c.stored, QStringLiteral("k"));
        // Read back from the file too: INI keeps only text.
        CTUserDefaults reread(path());
        // Both stores must give the same answers, so a stored bool or number has to convert alike
        // before and after it has become text.
        for (const CTUserDefaults *d : {&defaults, &reread}) {
            EXPECT_EQ(d->boolForKey(QStringLiteral("k")), c.asBool);
            EXPECT_EQ(d->integerForKey(QStringLiteral("k")), c.asInteger);
            EXPECT_DOUBLE_EQ(d->doubleForKey(QStringLiteral("k")), c.asDouble);
            EXPECT_FLOAT_EQ(d->floatForKey(QStringLiteral("k")), float(c.asDouble));
        }
        // A bool reads as "1" or "0", not as the "true" or "false" that QVariant's own conversion
        // gives.
        EXPECT_EQ(defaults.stringForKey(QStringLiteral("k")), c.asString);
    }
}

TEST_F(UserDefaultsTest, ArraysAndDictionariesSurviveTheFile)
{
    const QVariantList list{QStringLiteral("a"), 2, 3.5};
    const QVariantMap map{{QStringLiteral("x"), 1}, {QStringLiteral("y"), QStringLiteral("two")}};
    {
        // The block destroys this store before the next one opens the path, so values held only in
        // this object cannot satisfy the reads below.
        CTUserDefaults defaults(path());
        defaults.setObjectForKey(list, QStringLiteral("list"));
        defaults.setObjectForKey(map, QStringLiteral("map"));
        defaults.setObjectForKey(QStringList{QStringLiteral("p"), QStringLiteral("q")}, QStringLiteral("names"));
        EXPECT_TRUE(defaults.synchronize());
    }
    CTUserDefaults reread(path());
    EXPECT_EQ(reread.arrayForKey(QStringLiteral("list")), list);
    EXPECT_EQ(reread.dictionaryForKey(QStringLiteral("map")), map);
    EXPECT_EQ(reread.stringArrayForKey(QStringLiteral("names")), (QStringList{QStringLiteral("p"), QStringLiteral("q")}));
    // Asking for the wrong kind of container gives an empty one; a map is not turned into a list,
    // nor a list into a map.
    EXPECT_TRUE(reread.arrayForKey(QStringLiteral("map")).isEmpty());
    EXPECT_TRUE(reread.dictionaryForKey(QStringLiteral("list")).isEmpty());
}

TEST_F(UserDefaultsTest, ManyThreadsReadAndWrite)
{
    CTUserDefaults defaults(path());
    defaults.registerDefaults({{QStringLiteral("shared"), 1}});
    // The threads only ever set this to false, so the order in which they do so does not matter.
    std::atomic<bool> consistent{true};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // t is captured by value because the loop goes on changing it while the thread runs.
        threads.emplace_back([&, t] {
            const QString own = QStringLiteral("key%1").arg(t);
            for (int i = 0; i < 50; ++i) {
                defaults.setIntegerForKey(i, own);
                // Each thread is the sole writer of its own key, so it must read back exactly i
                // even while the others write.
                if (defaults.integerForKey(own) != i)
                    consistent = false;
                const qint64 shared = defaults.integerForKey(QStringLiteral("shared"));
                // The value is the registered 1 until thread 0 stores 2 in its pass 25. Others may
                // see either, but a 0 would mean the key was briefly missing.
                if (shared != 1 && shared != 2)
                    consistent = false;
                if (t == 0 && i == 25)
                    defaults.setIntegerForKey(2, QStringLiteral("shared"));
            }
        });
    }
    // Joining comes first because destroying a joinable std::thread ends the program, and because
    // the final values are settled only then.
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_TRUE(consistent);
    CTUserDefaults reread(path());
    // i runs from 0 to 49, so 49 is the last value written to each key; anything else means a
    // write was lost.
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ(reread.integerForKey(QStringLiteral("key%1").arg(t)), 49);
}
