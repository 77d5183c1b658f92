/*
 * Checks how a folder tree of channel profiles becomes a menu, and how files that hold no profile
 * are refused. The menu call adds entries to the caller's list, fills a map from title to path,
 * and takes the first free tag and returns the next one, so that calls can be chained. Reading a
 * file gives a list of profiles and, when that is empty, a reason in the text passed along.
 */
#include "app/patch/QZChannelProfileFiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace tessaline::test {
namespace {

// Makes the parent folders too, so a path such as Alpha/wash.qzprofile works in a fresh folder. A
// failed ASSERT here leaves this helper only, not the test that called it.
void touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<chan/>");
}

// Subfolders come first as submenus, then the profiles, each in name order;
// tags run on across submenus; a later title takes the path.
TEST(QZChannelProfileFiles, TheMenuListsFoldersThenProfilesWithRunningTags)
{
    QTemporaryDir dir;
    touch(dir.filePath(QStringLiteral("spot.qzprofile")));
    touch(dir.filePath(QStringLiteral("Alpha/wash.qzprofile")));
    touch(dir.filePath(QStringLiteral("Alpha/beam.qzprofile")));
    touch(dir.filePath(QStringLiteral("Beta/spot.qzprofile")));
    // Has another ending and must not be listed; the menu has three entries, not four.
    touch(dir.filePath(QStringLiteral("notes.txt")));

    QList<QZChannelProfileFiles::MenuEntry> menu;
    QHash<QString, QString> paths;
    // Numbering starts at 1: beam 1, wash 2, Beta's spot 3, the top spot 4, so 5 comes back. The
    // folder entries take no number.
    const qint64 next = QZChannelProfileFiles::addChannelProfilesFromDirectory(dir.path(), menu, 1, paths);
    ASSERT_EQ(menu.size(), 3);
    EXPECT_EQ(menu[0].title, QStringLiteral("Alpha"));
    EXPECT_TRUE(menu[0].path.isEmpty());
    ASSERT_EQ(menu[0].children.size(), 2);
    EXPECT_EQ(menu[0].children[0].title, QStringLiteral("beam"));
    EXPECT_EQ(menu[0].children[0].tag, 1);
    EXPECT_EQ(menu[0].children[1].tag, 2);
    EXPECT_EQ(menu[1].title, QStringLiteral("Beta"));
    EXPECT_EQ(menu[1].children[0].tag, 3);
    EXPECT_EQ(menu[2].title, QStringLiteral("spot"));
    EXPECT_EQ(menu[2].tag, 4);
    EXPECT_EQ(next, 5);
    // "spot" in the top folder came after Beta's.
    EXPECT_EQ(paths.value(QStringLiteral("spot")), dir.filePath(QStringLiteral("spot.qzprofile")));

    // A folder that does not exist adds nothing and hands the tag back unchanged, 7 in and 7 out,
    // so numbering can go on after it.
    QList<QZChannelProfileFiles::MenuEntry> none;
    EXPECT_EQ(QZChannelProfileFiles::addChannelProfilesFromDirectory(dir.filePath(QStringLiteral("missing")), none, 7,
                                                                      paths),
              7);
    EXPECT_TRUE(none.isEmpty());
}

TEST(QZChannelProfileFiles, FilesThatAreNoProfileAreRefusedWithTheReason)
{
    QTemporaryDir dir;
    QString problem;
    EXPECT_TRUE(QZChannelProfileFiles::profilesInFile(dir.filePath(QStringLiteral("none.qzprofile")), &problem).isEmpty());
    EXPECT_TRUE(problem.contains(QStringLiteral("missing")));
    const QString other = dir.filePath(QStringLiteral("other.qzprofile"));
    QFile file(other);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Well-formed XML with a different root element, so the refusal has to come from what the file
    // holds.
    file.write("<?xml version=\"1.0\"?>\n<qzcues/>");
    file.close();
    // Emptied so that the reason checked below can only come from the second call.
    problem.clear();
    EXPECT_TRUE(QZChannelProfileFiles::profilesInFile(other, &problem).isEmpty());
    EXPECT_FALSE(problem.isEmpty());
    // With no name to give, the title leaves out the "from" part.
    EXPECT_EQ(QZChannelProfileFiles::titleForExportedValues(QString()), QStringLiteral("Exported Levels"));
    EXPECT_EQ(QZChannelProfileFiles::titleForExportedValues(QStringLiteral("Tempest")),
              QStringLiteral("Exported Levels from Tempest"));
}

} // namespace
} // namespace tessaline::test
