/*
 * Packs a small folder tree into a zip archive and checks what comes back out, as a whole folder
 * and one entry at a time. Before each test the fixture moves TMPDIR into its own temporary
 * folder, writes the tree and zips it, so a test starts from a working archive; afterwards it puts
 * TMPDIR back. Between them the tests compare unpacked bytes with the source, look for leftover
 * work folders, and try bad archives, odd names, a link and an empty PATH.
 */
#include "foundation/CTZipUtilities.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tessaline;

namespace {

// Makes the parent folders first, so a test can name a nested path at once. A failed ASSERT leaves
// only this helper: the calling test is marked failed but runs on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Relative path -> contents of every file below the folder.
QMap<QString, QByteArray> treeOf(const QString &folder)
{
    QMap<QString, QByteArray> tree;
    // Without QDir::Hidden the file .hidden would be absent from both trees, and comparing them
    // would not show it. Folders are not listed themselves, so an empty one leaves no trace.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        tree.insert(QDir(folder).relativeFilePath(path), file.readAll());
    }
    return tree;
}

QStringList workFolders()
{
    return QDir(QDir::tempPath() + "/" + CTZipUtilities::kWorkFolderName).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
}

class CTZipUtilitiesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // A temporary folder of this test's own, so work folders of parallel runs don't mix.
        savedTmp = qgetenv("TMPDIR");
        ASSERT_TRUE(QDir().mkpath(dir.filePath("tmp")));
        qputenv("TMPDIR", dir.filePath("tmp").toLocal8Bit());
        // 31 is odd, so the low eight bits of i * 31 run through all 256 byte values before
        // repeating, 16 times in 4096 bytes. Zero bytes and line ends are thus among the data that
        // must survive.
        QByteArray binary;
        for (int i = 0; i < 4096; ++i)
            binary.append(char(i * 31));
        writeFile(dir.filePath("show/cues.xml"), "<?xml version=\"1.0\"?>\n<cues count=\"2\"/>\n");
        writeFile(dir.filePath("show/media/deeper/levels.bin"), binary);
        writeFile(dir.filePath("show/.hidden"), "x");
        writeFile(dir.filePath("show/-notes.txt"), "dash");
        archive = dir.filePath("show.zip");
        ASSERT_EQ(CTZipUtilities::zipFileDestination(archive, "show"), 0);
    }

    void TearDown() override
    {
        // A null value means TMPDIR was not set before, so it is unset again rather than left as
        // an empty variable.
        if (savedTmp.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", savedTmp);
    }

    QTemporaryDir dir;
    QString archive;
    QByteArray savedTmp;
};

TEST_F(CTZipUtilitiesTest, FolderRoundTripsIdentical)
{
    const QString folder = CTZipUtilities::unzippedDirectoryFromPath(archive);
    ASSERT_FALSE(folder.isNull());
    EXPECT_TRUE(folder.startsWith(dir.filePath("tmp/com.brennholtworkshops.quillane/")));
    const auto unpacked = treeOf(folder + "/show");
    // Two empty trees would compare equal, so the count is checked too: cues.xml, levels.bin,
    // .hidden and -notes.txt.
    EXPECT_EQ(unpacked.size(), 4);
    EXPECT_EQ(unpacked, treeOf(dir.filePath("show")));
    QDir(folder).removeRecursively();
}

TEST_F(CTZipUtilitiesTest, OneFileOfTheArchive)
{
    const auto bytes = CTZipUtilities::contentsOfFileInZippedArchiveAtPath("show/-notes.txt", archive);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(*bytes, QByteArray("dash"));
    const auto root = CTZipUtilities::rootWithContentsOfFileInZippedArchiveAtPath("show/cues.xml", archive);
    ASSERT_TRUE(root);
    const auto cues = root->oneChildWithIdent(QStringLiteral("cues"));
    ASSERT_TRUE(cues);
    EXPECT_EQ(cues->dataOfOneChildWithIdent(QStringLiteral("count")), QStringLiteral("2"));
    // A missing entry, a folder, an empty name and names that climb with .. all give no value. The
    // last one begins with a real folder of the archive, so a check of the first part alone would
    // let it through.
    for (const char *name : {"show/missing.xml", "show/media", "", "../show.zip", "show/../../show.zip"})
        EXPECT_FALSE(CTZipUtilities::contentsOfFileInZippedArchiveAtPath(name, archive)) << name;
    EXPECT_TRUE(workFolders().isEmpty()); // every work folder removed again
}

TEST_F(CTZipUtilitiesTest, OptionLikeNamesAreAddedAsFiles)
{
    const QString single = dir.filePath("single.zip");
    ASSERT_EQ(CTZipUtilities::zipFileDestination(single, "show/-notes.txt"), 0);
    // This name has no folder in front, so its dash comes first, where a command line tool would
    // look for options.
    writeFile(dir.filePath("-TT=false"), "plain");
    ASSERT_EQ(CTZipUtilities::zipFileDestination(single, "-TT=false"), 0);
    EXPECT_EQ(CTZipUtilities::contentsOfFileInZippedArchiveAtPath("-TT=false", single), QByteArray("plain"));
}

TEST_F(CTZipUtilitiesTest, BadInputsAreReportedNotCrashedOn)
{
    // The text opens with the usual first bytes of a zip file, so a look at the start alone would
    // accept it.
    writeFile(dir.filePath("garbage.zip"), "PK\x03\x04 this is not really an archive");
    EXPECT_TRUE(CTZipUtilities::unzippedDirectoryFromPath(dir.filePath("garbage.zip")).isNull());
    EXPECT_TRUE(CTZipUtilities::unzippedDirectoryFromPath(dir.filePath("absent.zip")).isNull());
    EXPECT_TRUE(CTZipUtilities::unzippedDirectoryFromPath(dir.filePath("show")).isNull());
    EXPECT_FALSE(CTZipUtilities::rootWithContentsOfFileInZippedArchiveAtPath("cues.xml", dir.filePath("garbage.zip")));
    EXPECT_TRUE(workFolders().isEmpty()); // a failed unpack leaves no folder behind
    EXPECT_NE(CTZipUtilities::zipFileDestination(dir.filePath("out.zip"), "no-such-file"), 0);
}

TEST_F(CTZipUtilitiesTest, MissingToolsAreReported)
{
    const QByteArray path = qgetenv("PATH");
    QTemporaryDir empty;
    // PATH belongs to the whole process, so it must be restored below. The checks in between are
    // EXPECTs because a failed ASSERT would return before that.
    qputenv("PATH", empty.path().toLocal8Bit());
    EXPECT_EQ(CTZipUtilities::zipFileDestination(dir.filePath("other.zip"), "show"), CTZipUtilities::kToolDidNotRun);
    // The archive from SetUp is good, so the null answer here comes from the missing tool.
    EXPECT_TRUE(CTZipUtilities::unzippedDirectoryFromPath(archive).isNull());
    qputenv("PATH", path);
}

TEST_F(CTZipUtilitiesTest, LinkInTheArchiveIsNotFollowed)
{
    const QString outside = dir.filePath("secret.txt");
    writeFile(outside, "secret");
    ASSERT_TRUE(QDir().mkpath(dir.filePath("links")));
    // The link's target is an absolute path, so after unpacking it would still lead to an existing
    // file, and reading through it would give its bytes instead of no value.
    ASSERT_TRUE(QFile::link(outside, dir.filePath("links/secret-link")));
    // zip -y stores the link itself, as an archive made elsewhere may.
    QProcess zip;
    zip.setWorkingDirectory(dir.path());
    zip.start(QStandardPaths::findExecutable("zip"), {"-q", "-y", "-r", "links.zip", "links"});
    ASSERT_TRUE(zip.waitForFinished());
    ASSERT_EQ(zip.exitCode(), 0);
    EXPECT_FALSE(CTZipUtilities::contentsOfFileInZippedArchiveAtPath("links/secret-link", dir.filePath("links.zip")));
}

} // namespace
