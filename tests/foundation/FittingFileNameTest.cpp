#include "foundation/FittingFileName.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace tessaline::test {
namespace {

// The show's part of a name is cut at a character boundary so that the
// whole fits in the bytes allowed; the ending always stays whole.
TEST(FittingFileName, CutsTheStemOnACharacterBoundaryAndKeepsTheEnding)
{
    const QString cjk(4, QChar(0x821E));             // 3 bytes each
    const QString emoji = QString::fromUtf8("\xF0\x9F\x8E\xAD\xF0\x9F\x8E\xAD"); // 4 bytes each, two UTF-16 units
    struct Case
    {
        qsizetype max;
        QString stem;
        QString ending;
        QString fitted;
    } const cases[] = {
        {20, QStringLiteral("show"), QStringLiteral("~key.qzcues"), QStringLiteral("show~key.qzcues")},
        {15, QStringLiteral("show"), QStringLiteral("~key.qzcues"), QStringLiteral("show~key.qzcues")}, // exactly
        {14, QStringLiteral("show"), QStringLiteral("~key.qzcues"), QStringLiteral("sho~key.qzcues")},
        {17, cjk, QStringLiteral("~k.qzcues"), cjk.left(2) + QStringLiteral("~k.qzcues")}, // 6 of 8 bytes
        {19, cjk, QStringLiteral("~k.qzcues"), cjk.left(3) + QStringLiteral("~k.qzcues")},
        {16, emoji, QStringLiteral("~k.qzcues"), emoji.left(2) + QStringLiteral("~k.qzcues")}, // never half a pair
        {12, emoji, QStringLiteral("~k.qzcues"), QStringLiteral("~k.qzcues")},
        {5, QStringLiteral("show"), QStringLiteral("~k.qzcues"), QStringLiteral("~k.qzcues")},
    };
    for (const Case &c : cases) {
        const QString fitted = fittingFileName(c.max, c.stem, c.ending);
        EXPECT_EQ(fitted, c.fitted) << c.max << " " << c.stem.toStdString();
        EXPECT_TRUE(fitted.toUtf8().size() <= c.max || fitted == c.ending);
        EXPECT_EQ(QString::fromUtf8(fitted.toUtf8()), fitted) << "whole characters only";
    }
}

TEST(FittingFileName, AFolderTellsItsLongestName)
{
    QTemporaryDir folder;
    EXPECT_GE(longestFileNameInFolder(folder.path()), 143);
    EXPECT_EQ(longestFileNameInFolder(folder.filePath(QStringLiteral("missing"))), 255);
    const QString fitted = fittingFileName(folder.path(), QString(300, u'x'), QStringLiteral(".qzcues"));
    EXPECT_EQ(fitted.toUtf8().size(), longestFileNameInFolder(folder.path()));
}

} // namespace
} // namespace tessaline::test
