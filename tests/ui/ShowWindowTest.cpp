#include "document/QZCueDocWindowAttributes.h"
#include "document/QZCueDocument.h"
#include "patch/QZChannelPart.h"
#include "patch/QZChannelsSetup.h"
#include "platform/CTError.h"
#include "platform/CTNotificationCenter.h"
#include "platform/CTUndoManager.h"
#include "playback/QZFadeBufferManager.h"
#include "ui/QZConsoleMainWindow.h"
#include "ui/QZCueDocumentAuxWindow.h"
#include "ui/QZCueView.h"
#include "ui/QZDarkView.h"
#include "ui/QZShowWindowController.h"
#include "ui/QZShowWindows.h"

#include "common/WaitFor.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

namespace tessaline::test {
namespace {

class ShowWindowTest : public ::testing::Test
{
protected:
    void SetUp() override { QZFadeBufferManager::setSharedFadeBufferManager(&manager); }
    void TearDown() override
    {
        shows.closeAllDocuments();
        QZFadeBufferManager::setSharedFadeBufferManager(nullptr);
    }
    QZFadeBufferManager manager{false};
    QZShowWindows shows;
};

TEST_F(ShowWindowTest, ANewShowOpensAWindowWithTheCommandFieldAndJoinsTheOutputLoop)
{
    ASSERT_TRUE(shows.openUntitledDocument());
    QZShowWindowController *show = shows.showAt(0);
    ASSERT_TRUE(show);
    QZConsoleMainWindow *window = show->mainWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    EXPECT_TRUE(window->windowTitle().startsWith(QStringLiteral("Untitled")));
    EXPECT_EQ(manager.buffers()->size(), 1u);

    // What a person sees: the channel display (a new show opens live) above
    // the command field, which takes typing.
    const QImage picture = window->grab().toImage();
    const QPoint inArea = window->channelArea()->mapTo(window, window->channelArea()->rect().center());
    EXPECT_EQ(picture.pixelColor(inArea).rgb(), show->cueView()->display().options().colorForLiveDisplayBackground.rgb());
    EXPECT_GT(window->commandField()->mapTo(window, QPoint(0, 0)).y(), inArea.y());
    QTest::keyClicks(window->commandField(), QStringLiteral("1@5"));
    EXPECT_EQ(window->commandField()->text(), QStringLiteral("1@5"));
}

// A show window fits the screen it opens on, new or stored larger than it
// (a show saved on a bigger screen): the command field and the inspector stay
// in reach.
TEST_F(ShowWindowTest, TheShowWindowFitsTheScreenItOpensOn)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_TRUE(shows.openUntitledDocument());
    QZConsoleMainWindow *window = shows.showAt(0)->mainWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // No larger than the screen, unless the screen is smaller than the least the window can be.
    const auto fits = [&] {
        const QSize room = screen.size().expandedTo(window->minimumSizeHint());
        return screen.contains(window->frameGeometry().topLeft()) && window->width() <= room.width()
               && window->height() <= room.height();
    };
    EXPECT_TRUE(fits()) << window->width() << "x" << window->height();

    window->resize(screen.width() + 640, screen.height() + 480);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("big.qzcues"));
    CTError error;
    ASSERT_TRUE(shows.showAt(0)->saveDocumentAs(path, &error));
    ASSERT_GT(shows.showAt(0)->document().windowAttributes().mainWindowFrame().height(), screen.height());
    shows.closeAllDocuments();

    ASSERT_TRUE(shows.openDocumentAtPath(path, &error));
    window = shows.showAt(0)->mainWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    EXPECT_TRUE(fits()) << window->width() << "x" << window->height();
}

// "Patch highlighted channel to this device" (posted by the Art-Net nodes
// window, which is the active window then) patches the show whose window
// was in front last, not every open show.
TEST_F(ShowWindowTest, APatchToADeviceGoesToTheFrontShowOnly)
{
    ASSERT_TRUE(shows.openUntitledDocument());
    ASSERT_TRUE(shows.openUntitledDocument());
    QZShowWindowController *first = shows.showAt(0);
    QZShowWindowController *second = shows.showAt(1);
    for (QZShowWindowController *show : {first, second})
        show->document().channelsSetup()->setHighlightForChannelAtNumber(true, 5);
    first->mainWindow()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(first->mainWindow()));
    EXPECT_EQ(shows.frontShow(), first);
    QWidget nodes;
    nodes.show();
    nodes.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&nodes));

    CTNotification notification;
    notification.name = QString::fromLatin1(QZCueDocument::kPatchHilitedToNotification);
    notification.payload = QStringLiteral("300");
    CTNotificationCenter::defaultCenter().postNotification(notification);
    const auto baseOf = [](QZShowWindowController *show) {
        return show->document().channelsSetup()->partForChannelNumberSubindex(5, 0)->baseAddress();
    };
    EXPECT_EQ(baseOf(first), 300);
    EXPECT_EQ(baseOf(second), 5) << "the show behind is left alone";
}

TEST_F(ShowWindowTest, AuxiliaryWindowsAreMadeOnceAndCloseWithTheMainWindow)
{
    shows.openUntitledDocument();
    QZShowWindowController *show = shows.showAt(0);
    QZCueDocumentAuxWindow &sheet = show->auxWindowNamed(QStringLiteral("Cue Sheet"));
    EXPECT_EQ(&show->auxWindowNamed(QStringLiteral("Cue Sheet")), &sheet);
    EXPECT_EQ(show->numberOfAuxWindows(), 1);

    // Undo in an auxiliary window undoes in the show.
    int undone = 0;
    CTUndoManager &undo = show->document().undoManager();
    undo.beginUndoGrouping();
    undo.registerUndoWithTarget(&undone, [&undone] { ++undone; });
    undo.endUndoGrouping();
    ASSERT_TRUE(sheet.canUndo());
    sheet.undo();
    EXPECT_EQ(undone, 1);

    // Closing an auxiliary window leaves the show running.
    sheet.close();
    EXPECT_FALSE(show->isClosing());
    EXPECT_EQ(manager.buffers()->size(), 1u);

    show->auxWindowNamed(QStringLiteral("Track Sheet"));
    show->mainWindow()->close();
    EXPECT_TRUE(show->isClosing());
    EXPECT_TRUE(manager.buffers()->empty()) << "the show left the output loop";
    EXPECT_EQ(show->playback(), nullptr);
    ASSERT_TRUE(waitFor([&] { return shows.numberOfOpenDocuments() == 0; }));
}

} // namespace
} // namespace tessaline::test
