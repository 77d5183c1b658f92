// Copies of example resources into a downloads folder of the test's own.
#include "app/integration/QZResourceCopier.h"

#include "app/AppTestSupport.h"
#include "cues/QZCue.h"
#include "cues/QZCueList.h"
#include "document/QZCueDocument.h"
#include "foundation/CTReadNotes.h"
#include "patch/QZDimmerProfileManager.h"
#include "platform/CTError.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace tessaline;
using namespace tessaline::test;

namespace {

// Each test copies from the shipped share folder into a temporary downloads folder of its own.
// Links are only recorded in opened, so no browser or viewer starts.
class ResourceCopier : public AppTest
{
protected:
    QTemporaryDir downloads;
    QList<QUrl> opened;
    // Has to be declared after downloads, since members are initialised in order and the path is
    // read here.
    QZResourceCopier copier{QStringLiteral(TESSALINE_SHARE_DIR), downloads.path(),
                            [this](const QUrl &url) { opened << url; }};
};

TEST_F(ResourceCopier, ExampleScriptsCopyOnceAndStayExecutable)
{
    ASSERT_TRUE(copier.copyBuiltinScripts());
    EXPECT_EQ(alerts->asked, QStringList{QStringLiteral("Success!")});
    const QFileInfo go(downloads.filePath(QStringLiteral("Tessaline example scripts/Live/Go")));
    // The executable bit has to survive the copy, because the script menu leaves out files without
    // it.
    EXPECT_TRUE(go.isFile() && go.isExecutable());

    // A second copy overwrites nothing and reports why.
    StatusRecorder status;
    // One copied script is replaced by text of the user's own. That text must still be there after
    // the second attempt, which shows that the refusal touched nothing inside the existing folder.
    QFile mine(downloads.filePath(QStringLiteral("Tessaline example scripts/Show Info")));
    ASSERT_TRUE(mine.open(QIODevice::WriteOnly | QIODevice::Truncate));
    mine.write("mine");
    mine.close();
    EXPECT_FALSE(copier.copyBuiltinScripts());
    // A failure goes to the status messages, whereas success was announced by an alert.
    EXPECT_TRUE(status.waitForMessageContaining(QStringLiteral("Error copying files:")));
    ASSERT_TRUE(mine.open(QIODevice::ReadOnly));
    EXPECT_EQ(mine.readAll(), "mine");
}

// The shipped dimmer profiles go to the user's profile file, read back as
// the built-in curves, and never over a file the user has.
TEST_F(ResourceCopier, UserProfilesAreInstalledOnceAsTheBuiltInCurves)
{
    QTemporaryDir support;
    // The tessaline subfolder does not exist yet, so a successful copy also shows that missing
    // parent folders are made.
    const QString profiles = support.filePath(QStringLiteral("tessaline/profiles.txt"));
    // No opener is given, as this test follows no link. The fourth argument is the file the
    // profiles are installed to.
    QZResourceCopier toSupport{QStringLiteral(TESSALINE_SHARE_DIR), downloads.path(), {}, profiles};
    ASSERT_TRUE(toSupport.copyUserProfiles());
    EXPECT_EQ(alerts->asked, QStringList{QStringLiteral("Success!")});
    QZDimmerProfileManager read;
    // The file is read back through the profile manager and compared as curves, so its layout may
    // change as long as it still yields the built-in ones.
    ASSERT_TRUE(read.readFromFile(profiles));
    EXPECT_EQ(read.curves(), QZDimmerProfileManager::builtInCurves());

    StatusRecorder status;
    EXPECT_FALSE(toSupport.copyUserProfiles());
    EXPECT_TRUE(status.waitForMessageContaining(QStringLiteral("Error copying files:")));
}

// The two-scene demo is a show of ours that opens whole: its two scenes are
// subs, and its cues bring each scene up.
TEST_F(ResourceCopier, TheTwoSceneDemoShowOpensWithItsScenes)
{
    ASSERT_TRUE(copier.copyOSCTwoSceneFiles());
    const QString path = downloads.filePath(QStringLiteral("Two Scene Preset Demo.qzcues"));
    QZCueDocument show;
    CTError error;
    ASSERT_TRUE(show.readFromURLOfTypeError(path, QLatin1String(QZCueDocument::kShowFileType), &error))
        << error.localizedDescription.toStdString();
    // Reading must succeed and also leave no notes; if there are some, their summary is printed
    // with the failure.
    EXPECT_TRUE(show.readNotes().isEmpty()) << show.readNotes().summary().toStdString();
    // Asserted rather than expected, because the loop below takes subs 0 and 1 by index.
    ASSERT_EQ(show.subs()->count(), 2);
    ASSERT_GE(show.cues()->count(), 2);
    for (qint64 i = 0; i < 2; ++i) {
        const auto scene = show.subs()->cueAtIndex(i);
        // The scenes use channels 1 and 7 and exclude each other. For i = 0 this asks for channel
        // 1 up and channel 7 at zero, for i = 1 for channel 7 up (1 + 6) and channel 1 at zero (7
        // - 6).
        EXPECT_GT(scene->levelForChannelSubindex(1 + 6 * i, 0), 0) << "scene " << i + 1;
        EXPECT_EQ(scene->levelForChannelSubindex(7 - 6 * i, 0), 0) << "scene " << i + 1;
    }
    EXPECT_FALSE(copier.copyOSCTwoSceneFiles()) << "an existing copy is kept";
}

TEST_F(ResourceCopier, MissingResourceFails)
{
    StatusRecorder status;
    EXPECT_FALSE(copier.copyFileNamedToPathMessage(QStringLiteral("/no such file"), downloads.filePath(QStringLiteral("x")),
                                                   QStringLiteral("copied")));
    EXPECT_TRUE(status.waitForMessageContaining(QStringLiteral("Error copying files:")));
    // A failed copy raises no alert and leaves no file at the destination.
    EXPECT_TRUE(alerts->asked.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(downloads.filePath(QStringLiteral("x"))));
}

TEST_F(ResourceCopier, LinksOpenInTheBrowser)
{
    copier.openQZWebsite();
    copier.showSupportQuillane();
    // The size is asserted before the two entries are indexed. The first is a web address, the
    // second a local file that has to exist.
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[0].scheme(), QStringLiteral("https"));
    EXPECT_TRUE(QFileInfo(opened[1].toLocalFile()).isFile());
}

} // namespace

// Help's manual items open the README and the operator's reference shipped
// beside the program; a manual that is missing is said, nothing opened.
TEST_F(ResourceCopier, TheManualOpensFromBesideTheProgram)
{
    ASSERT_TRUE(copier.openManual());
    ASSERT_TRUE(copier.openOperatorReference());
    ASSERT_EQ(opened.size(), 2);
    for (const QUrl &url : opened)
        EXPECT_TRUE(QFileInfo(url.toLocalFile()).isFile()) << url.toString().toStdString();
    QFile readme(opened[0].toLocalFile());
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
    // The README links to the reference by relative path. Together with the next check this ties
    // the link to the file that openOperatorReference() opens, so moving the reference means
    // changing both.
    EXPECT_TRUE(readme.readAll().contains("(docs/reference.md)"));
    EXPECT_TRUE(opened[1].toLocalFile().endsWith(QStringLiteral("docs/reference.md")));

    QTemporaryDir empty;
    StatusRecorder status;
    // The share folder of this copier is empty, but it records into the same list. The count
    // staying at 2 shows that nothing was opened.
    QZResourceCopier bare{empty.path(), downloads.path(), [this](const QUrl &url) { opened << url; }};
    EXPECT_FALSE(bare.openManual());
    EXPECT_TRUE(status.waitForMessageContaining(QStringLiteral("The manual is not installed")));
    EXPECT_EQ(opened.size(), 2);
}
