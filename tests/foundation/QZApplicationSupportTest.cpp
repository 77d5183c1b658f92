/*
 * Checks how the folders for shared and per-user data are chosen and how a leading tilde is
 * expanded. The answers depend on which folders exist and on environment variables, so the tests
 * change these step by step and ask again after each change.
 */
#include "foundation/QZApplicationSupport.h"
#include "foundation/TildePath.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tessaline;

namespace {

TEST(QZApplicationSupport, SharedFolderPrefersTheUpdatedOne)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString updated = dir.filePath("new");
    const QString old = dir.filePath("old");
    // Existence is looked up at each call, so every check must come before the mkpath that sets up
    // the next case.
    EXPECT_EQ(QZApplicationSupport::chooseSupportPath(updated, old), updated); // neither
    ASSERT_TRUE(QDir().mkpath(old));
    EXPECT_EQ(QZApplicationSupport::chooseSupportPath(updated, old), old);     // only the old one
    ASSERT_TRUE(QDir().mkpath(updated));
    EXPECT_EQ(QZApplicationSupport::chooseSupportPath(updated, old), updated); // both
}

TEST(QZApplicationSupport, SharedFolderIsBesideTheProgram)
{
    // The build copies resources to share/tessaline beside bin/, as an installation does.
    EXPECT_EQ(QZApplicationSupport::updatedAppSupportPath(), QDir::cleanPath(TESSALINE_SHARE_DIR));
    EXPECT_EQ(QZApplicationSupport::oldAppSupportPath(), QStringLiteral("/usr/share/tessaline"));
}

TEST(QZApplicationSupport, UserFolderFollowsXdgDataHome)
{
    // The test run must supply a non-empty XDG_DATA_HOME with no tessaline folder in it yet.
    const QString data = qEnvironmentVariable("XDG_DATA_HOME");
    ASSERT_FALSE(data.isEmpty());
    EXPECT_EQ(QZApplicationSupport::userSupportPath(), data + QStringLiteral("/tessaline"));
    EXPECT_FALSE(QFileInfo::exists(QZApplicationSupport::userSupportPath())); // answered whether or not it exists
    EXPECT_EQ(QZApplicationSupport::_oldUserAppSupportPath(), QStringLiteral("~/.tessaline"));

    // Unset or relative: the XDG default below the home folder.
    qunsetenv("XDG_DATA_HOME");
    // The variable is read again at each call; a value kept from the first call would fail here.
    EXPECT_EQ(QZApplicationSupport::userSupportPath(), QDir::homePath() + QStringLiteral("/.local/share/tessaline"));
    qputenv("XDG_DATA_HOME", "relative/data");
    EXPECT_EQ(QZApplicationSupport::userSupportPath(), QDir::homePath() + QStringLiteral("/.local/share/tessaline"));
    // Later tests in this process see the same environment, so the first value is put back.
    qputenv("XDG_DATA_HOME", data.toLocal8Bit());
}

TEST(QZApplicationSupport, UnknownKeyAnswersItself)
{
    EXPECT_EQ(QZApplicationSupport::localizedPathString("no_such_key"), QStringLiteral("no_such_key"));
}

TEST(TildePath, Expansion)
{
    const QString home = QDir::homePath();
    EXPECT_EQ(stringByExpandingTildeInPath("~"), home);
    EXPECT_EQ(stringByExpandingTildeInPath("~/a/b"), home + "/a/b");
    // A name after the tilde is looked up as a user, here with the home /root; an unknown user
    // leaves the path as it was.
    EXPECT_EQ(stringByExpandingTildeInPath("~root/x"), QStringLiteral("/root/x"));
    EXPECT_EQ(stringByExpandingTildeInPath("~no-such-user-here/x"), QStringLiteral("~no-such-user-here/x"));
    // A tilde counts only at the very start of the path.
    EXPECT_EQ(stringByExpandingTildeInPath("/abs/~/x"), QStringLiteral("/abs/~/x"));
    EXPECT_EQ(stringByExpandingTildeInPath(""), QString());
}

} // namespace
