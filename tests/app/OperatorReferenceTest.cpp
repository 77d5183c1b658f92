// The operator's reference page is the key and address tables as they stand.
#include "app/OperatorReference.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryDir>

namespace tessaline::test {
namespace {

// The macro has to be a string literal, since it is joined to the rest at compile time. The path
// climbs two folders from the test data folder, so that folder must stay two levels below the
// source root.
const QString kSourceRoot = QStringLiteral(TESSALINE_TEST_DATA_DIR "/../..");

// A file that cannot be opened reads as a null string, so a missing page shows up as a failed
// comparison in the tests below.
QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// What diff -u says between the committed page and the rendered one.
QString differences(const QString &committed, const QString &rendered)
{
    QTemporaryDir dir;
    const QString fresh = dir.filePath(QStringLiteral("reference.md"));
    QFile out(fresh);
    if (!out.open(QIODevice::WriteOnly))
        return QStringLiteral("(cannot write %1)").arg(fresh);
    out.write(rendered.toUtf8());
    // Closing flushes the buffered text to disk; diff is another process and would otherwise read
    // a short or empty file.
    out.close();
    QProcess diff;
    diff.start(QStringLiteral("diff"), {QStringLiteral("-u"), committed, fresh});
    // The exit code is not looked at, because diff exits with 1 whenever the files differ, the
    // very case this is called for.
    diff.waitForFinished(30000);
    return QString::fromUtf8(diff.readAllStandardOutput());
}

TEST(OperatorReference, TheCommittedPageIsTheTablesAsTheyStand)
{
    const QString path = QDir::cleanPath(kSourceRoot + QStringLiteral("/docs/reference.md"));
    const QString rendered = operatorReferenceMarkdown();
    // Only the variable's presence counts, so even a value of 0 rewrites the page.
    if (qEnvironmentVariableIsSet("TESSALINE_WRITE_REFERENCE")) {
        // QSaveFile replaces the page on commit() alone, so a write that fails leaves the
        // committed page as it was.
        QSaveFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(rendered.toUtf8());
        ASSERT_TRUE(file.commit());
    }
    const QString committed = readText(path);
    // Compared inside EXPECT_TRUE so that a failure prints the diff and not two whole pages. The
    // streamed text is evaluated on failure only, so a passing run starts no diff process.
    EXPECT_TRUE(committed == rendered)
        << "docs/reference.md differs from the key and address tables:\n"
        << differences(path, rendered).toStdString()
        << "\nWrite it again with: TESSALINE_WRITE_REFERENCE=1 build/test/bin/test_app "
           "--gtest_filter=OperatorReference.*\n";
}

TEST(OperatorReference, TheReadmeLinksThePageAndThePageNamesWhatOperatorsAskFor)
{
    EXPECT_TRUE(readText(kSourceRoot + QStringLiteral("/README.md")).contains(QStringLiteral("(docs/reference.md)")));
    const QString page = operatorReferenceMarkdown();
    // The keys and addresses an operator looks up first.
    for (const char *text : {"| `F` | Frame |", "| `/` | full (second key) |", "| `/` | thru (second key) |",
                             "| `i` | time (second key) |", "| `i` | intensity mode |", "| `p` | part |",
                             "| `@` |", "| `/cmd.tessaline/COMMAND` |", "/cmd.tessaline/GO needs f 1",
                             "| `/qzchannel/CHANNEL` | `f 0-1` |", "two characters"})
        EXPECT_TRUE(page.contains(QLatin1String(text))) << text;
}

} // namespace
} // namespace tessaline::test
