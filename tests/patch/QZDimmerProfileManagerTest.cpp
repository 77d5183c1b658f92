/*
 * Checks how an input from 0 to 255 is turned into an output by profile number, and how the six
 * replaceable curves are loaded, saved and exported. Profiles 3 to 8 read curves 0 to 5, while 0,
 * 1, 2, 9, 10 and 255 follow fixed rules. Managers made inside a test start from the built-in
 * curves. The shared manager, the hotpatch switch, the stored defaults and the user file outlive a
 * single call, so the order of setup and cleanup matters there.
 */
#include "patch/QZDimmerProfileManager.h"

#include "platform/CTUserDefaults.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace tessaline;

namespace {

// A profiles file text: count line, then for each given table a name and 256 lines.
QString fileText(int countLine, const std::vector<std::function<int(int)>> &tables)
{
    // The count line does not depend on how many tables are given, so a test can announce more
    // than it supplies. A table takes 257 lines, its name and 256 pairs.
    QString text = QString::number(countLine) + u'\n';
    for (size_t t = 0; t < tables.size(); ++t) {
        text += QStringLiteral("Curve %1\n").arg(t);
        for (int x = 0; x < 256; ++x)
            text += QStringLiteral("%1=%2\n").arg(x).arg(tables[t](x));
    }
    return text;
}

} // namespace

TEST(QZDimmerProfileManager, fixedProfiles)
{
    QZDimmerProfileManager m;
    for (int profile : {0, 10, 255})
        for (int x : {0, 1, 128, 255})
            EXPECT_EQ(m.outputFor(x, profile), x) << profile << " " << x;
    for (int x : {0, 1, 255})
        EXPECT_EQ(m.outputFor(x, 9), 0);
    // Profile 2 acts as a switch: 0 stays at 0, and the lowest step above it already gives full
    // output.
    EXPECT_EQ(m.outputFor(1, 2), 255);
    EXPECT_EQ(m.outputFor(0, 2), 0);

    // Profile 1 ignores its input and follows the hotpatch switch. The switch is static, so its
    // earlier value is put back afterwards.
    const bool saved = QZDimmerProfileManager::hotpatchEnabled();
    QZDimmerProfileManager::setHotpatchEnabled(true);
    EXPECT_EQ(m.outputFor(0, 1), 255);
    QZDimmerProfileManager::setHotpatchEnabled(false);
    EXPECT_EQ(m.outputFor(255, 1), 0);
    QZDimmerProfileManager::setHotpatchEnabled(saved);
}

TEST(QZDimmerProfileManager, builtInCurveSamples)
{
    // An input with the outputs expected from profiles 3, 4 and 5. Input 64, for example, gives
    // 40, 106 and 83.
    struct Row { int x, slowA, fast, relative; };
    const Row rows[] = {{1, 0, 3, 1},       {64, 40, 106, 83},  {128, 117, 160, 133},
                        {144, 143, 170, 144}, {192, 208, 198, 184}, {255, 255, 255, 255}};
    QZDimmerProfileManager m;
    for (const Row &r : rows) {
        EXPECT_EQ(m.outputFor(r.x, 3), r.slowA) << r.x;
        EXPECT_EQ(m.outputFor(r.x, 4), r.fast) << r.x;
        EXPECT_EQ(m.outputFor(r.x, 5), r.relative) << r.x;
    }
    // LED Fast Start and User A: the table heads, the linear middles and the steps at the top.
    EXPECT_EQ(m.outputFor(9, 6), 22);
    EXPECT_EQ(m.outputFor(10, 6), 25);
    EXPECT_EQ(m.outputFor(235, 6), 250);
    EXPECT_EQ(m.outputFor(239, 6), 251);
    // Pairs of neighbouring inputs pin the places where the output steps: 239 gives 251 and 240
    // gives 252.
    EXPECT_EQ(m.outputFor(240, 6), 252);
    EXPECT_EQ(m.outputFor(251, 6), 254);
    EXPECT_EQ(m.outputFor(252, 6), 255);
    EXPECT_EQ(m.outputFor(12, 7), 29);
    EXPECT_EQ(m.outputFor(13, 7), 30);
    EXPECT_EQ(m.outputFor(232, 7), 249);
    EXPECT_EQ(m.outputFor(236, 7), 251);
    EXPECT_EQ(m.outputFor(245, 7), 253);
    EXPECT_EQ(m.outputFor(250, 7), 254);
    EXPECT_EQ(m.outputFor(251, 7), 255);
    // Profile 8 is a straight line as long as no file replaces its curve.
    for (int x = 0; x < 256; ++x)
        EXPECT_EQ(m.outputFor(x, 8), x);
    // Every curve rises or stays level: no curve dips on the way up.
    for (int t = 3; t <= 8; ++t)
        for (int x = 1; x < 256; ++x)
            EXPECT_GE(m.outputFor(x, t), m.outputFor(x - 1, t)) << t << " " << x;
}

TEST(QZDimmerProfileManager, fileShapeDecidesWhatIsRead)
{
    const auto builtIn = QZDimmerProfileManager::builtInCurves();
    const auto fixed = [](int v) { return std::function<int(int)>([v](int) { return v; }); };

    {   // count 6 but only 5 tables' worth of lines: 1 + 5 x 257 = 1286 lines
        QZDimmerProfileManager m;
        // Six tables would need 1 + 6 x 257 = 1543 lines. A file that is too short must be refused
        // as a whole and leave the curves alone, not be read as far as it goes.
        EXPECT_FALSE(m.readFromString(fileText(6, {fixed(1), fixed(1), fixed(1), fixed(1), fixed(1)})));
        EXPECT_EQ(m.curves(), builtIn);
    }
    {   // count 1 with 258 lines replaces only Slow a
        QZDimmerProfileManager m;
        EXPECT_TRUE(m.readFromString(fileText(1, {fixed(7)})));
        EXPECT_EQ(m.outputFor(200, 3), 7);
        // Profile 3 reads curve 0, so the untouched curves start at index 1.
        for (int t = 1; t < 6; ++t)
            EXPECT_EQ(m.curves()[t], builtIn[t]);
    }
    {   // an output of 300 keeps its low 8 bits; a line without "=" gives 0
        QZDimmerProfileManager m;
        QString text = fileText(1, {fixed(300)});
        // The newline in front of 5 keeps lines such as 15=300 from matching as well. The
        // unchanged lines give 300 - 256 = 44.
        text.replace(QStringLiteral("\n5=300\n"), QStringLiteral("\nfive\n"));
        EXPECT_TRUE(m.readFromString(text));
        EXPECT_EQ(m.outputFor(4, 3), 44);
        EXPECT_EQ(m.outputFor(5, 3), 0);
    }
    {   // seven profiles: the seventh is ignored; CR LF line ends and blank lines are fine
        QZDimmerProfileManager m;
        QString text = fileText(7, std::vector<std::function<int(int)>>(7, fixed(9)));
        // Each line end becomes two, which puts a blank line after each line of text.
        text.replace(u'\n', QStringLiteral("\r\n\r\n"));
        EXPECT_TRUE(m.readFromString(text));
        // Profile 8 reads the sixth curve, the last one a file can fill.
        EXPECT_EQ(m.outputFor(0, 8), 9);
    }
    // An empty text and a count that is zero, negative or not a number are refused, and the curves
    // stay as they were.
    for (const QString &bad : {QString(), QStringLiteral("0\n"), QStringLiteral("-1\n"), QStringLiteral("x\n")}) {
        QZDimmerProfileManager m;
        EXPECT_FALSE(m.readFromString(bad)) << bad.toStdString();
        EXPECT_EQ(m.curves(), builtIn);
    }
}

TEST(QZDimmerProfileManager, fileRoundTripAndCsv)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("profiles.txt"));
    QZDimmerProfileManager custom;
    // A falling curve differs from the built-in ones, which never dip, so equal curves after
    // reading must have come from the file.
    QString text = fileText(6, std::vector<std::function<int(int)>>(6, [](int x) { return 255 - x; }));
    ASSERT_TRUE(custom.readFromString(text));
    ASSERT_TRUE(custom.saveToFile(path, nullptr));

    QZDimmerProfileManager back;
    ASSERT_TRUE(back.readFromFile(path));
    EXPECT_EQ(back.curves(), custom.curves());

    const QString written = custom.stringRepresentation();
    // The names Curve 0 to Curve 5 given in the input are not kept: the writer puts in its own,
    // such as Slow a and Fast.
    EXPECT_TRUE(written.startsWith(QStringLiteral("6\nSlow a\n0=255\n1=254\n")));
    EXPECT_TRUE(written.contains(QStringLiteral("\n255=0\nFast\n0=255\n")));
    EXPECT_TRUE(written.endsWith(QStringLiteral("\n255=0\n")));
    // One count line and six tables of 257 lines make 1543 line ends.
    EXPECT_EQ(written.count(u'\n'), 1 + 6 * 257);

    QString error;
    // Saving does not create a missing directory; it fails and puts a message in error.
    EXPECT_FALSE(custom.saveToFile(dir.filePath(QStringLiteral("missing/profiles.txt")), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(back.readFromFile(dir.filePath(QStringLiteral("absent.txt"))));

    const QString csv = QZDimmerProfileManager().csvProfiles();
    // A row holds the input and then the outputs of profiles 3 to 8, so input 1 gives 0, 3, 1, 2,
    // 2 and 1.
    EXPECT_TRUE(csv.startsWith(QStringLiteral("profile a\n0,0,0,0,0,0,0\n1,0,3,1,2,2,1\n")));
    EXPECT_TRUE(csv.endsWith(QStringLiteral("255,255,255,255,255,255,255\n")));
}

TEST(QZDimmerProfileManager, sharedManagerReadsTheUserFile)
{
    const QString path = QZDimmerProfileManager::userProfilePath();
    EXPECT_TRUE(path.endsWith(QStringLiteral("/tessaline/profiles.txt")));
    // The directory has to be made first, because saveToFile fails without it.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QZDimmerProfileManager custom;
    ASSERT_TRUE(custom.readFromString(fileText(1, {[](int) { return 77; }})));
    ASSERT_TRUE(custom.saveToFile(path, nullptr));

    // With no shared manager the static call falls back on the built-in curves, even though the
    // file is already in place. The file takes effect at init, and release brings the fallback
    // back.
    EXPECT_EQ(QZDimmerProfileManager::outputForProfile(200, 3), QZDimmerProfileManager::builtInCurves()[0][200]);
    QZDimmerProfileManager::initSharedDimmerProfileManager();
    ASSERT_NE(QZDimmerProfileManager::sharedProfileManager(), nullptr);
    EXPECT_EQ(QZDimmerProfileManager::outputForProfile(200, 3), 77);
    QZDimmerProfileManager::releaseSharedDimmerProfileManager();
    EXPECT_EQ(QZDimmerProfileManager::sharedProfileManager(), nullptr);
    EXPECT_EQ(QZDimmerProfileManager::outputForProfile(200, 3), QZDimmerProfileManager::builtInCurves()[0][200]);
    // The file lies at the user path and not in a temporary directory, so if left behind it would
    // be read by a later init.
    QFile::remove(path);
}

TEST(QZDimmerProfileManager, hotpatchSwitchIsStored)
{
    CTUserDefaults &defaults = CTUserDefaults::standardUserDefaults();
    const QString key = QStringLiteral("QZ_MASTER_HOTPATCH_ENABLED");
    defaults.removeObjectForKey(key);
    // Switching off first shows that the true seen next comes from init, which turns the switch on
    // and stores it when the key is absent.
    QZDimmerProfileManager::setHotpatchEnabled(false);
    QZDimmerProfileManager::initHotpatchEnabled();
    EXPECT_TRUE(QZDimmerProfileManager::hotpatchEnabled());
    EXPECT_TRUE(defaults.objectForKey(key).isValid());
    EXPECT_TRUE(defaults.boolForKey(key));

    // Toggling changes the switch in memory and stores the new value too.
    QZDimmerProfileManager::toggleHotpatchEnabled();
    EXPECT_FALSE(QZDimmerProfileManager::hotpatchEnabled());
    EXPECT_FALSE(defaults.boolForKey(key));
    QZDimmerProfileManager::setHotpatchEnabled(true); // in memory only
    // Loading again brings back the stored off state, which shows that the direct set to on was
    // not saved.
    QZDimmerProfileManager::initHotpatchEnabled();
    EXPECT_FALSE(QZDimmerProfileManager::hotpatchEnabled());
    defaults.removeObjectForKey(key);
}
