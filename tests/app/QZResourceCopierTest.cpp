// Copies of example resources into a downloads folder of the test's own.
#include "app/integration/QZResourceCopier.h"

#include "app/AppTestSupport.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace tessaline;
using namespace tessaline::test;

namespace {

class ResourceCopier : public AppTest
{
protected:
    QTemporaryDir downloads;
    QList<QUrl> opened;
    QZResourceCopier copier{QStringLiteral(TESSALINE_SHARE_DIR), downloads.path(),
                            [this](const QUrl &url) { opened << url; }};
};

TEST_F(ResourceCopier, ExampleScriptsCopyOnceAndStayExecutable)
{
    ASSERT_TRUE(copier.copyBuiltinScripts());
    EXPECT_EQ(alerts->asked, QStringList{QStringLiteral("Success!")});
    const QFileInfo go(downloads.filePath(QStringLiteral("Tessaline example scripts/Live/Go")));
    EXPECT_TRUE(go.isFile() && go.isExecutable());

    // A second copy overwrites nothing and reports why.
    StatusRecorder status;
    QFile mine(downloads.filePath(QStringLiteral("Tessaline example scripts/Show Info")));
    ASSERT_TRUE(mine.open(QIODevice::WriteOnly | QIODevice::Truncate));
    mine.write("mine");
    mine.close();
    EXPECT_FALSE(copier.copyBuiltinScripts());
    EXPECT_TRUE(status.waitForMessageContaining(QStringLiteral("Error copying files:")));
    ASSERT_TRUE(mine.open(QIODevice::ReadOnly));
    EXPECT_EQ(mine.readAll(), "mine");
}

TEST_F(ResourceCopier, MissingResourceFails)
{
    StatusRecorder status;
    EXPECT_FALSE(copier.copyFileNamedToPathMessage(QStringLiteral("/no such file"), downloads.filePath(QStringLiteral("x")),
                                                   QStringLiteral("copied")));
    EXPECT_TRUE(status.waitForMessageContaining(QStringLiteral("Error copying files:")));
    EXPECT_TRUE(alerts->asked.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(downloads.filePath(QStringLiteral("x"))));
}

TEST_F(ResourceCopier, LinksOpenInTheBrowser)
{
    copier.openQZWebsite();
    copier.showSupportQuillane();
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[0].scheme(), QStringLiteral("https"));
    EXPECT_TRUE(QFileInfo(opened[1].toLocalFile()).isFile());
}

} // namespace
