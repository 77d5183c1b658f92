// Windows the show never placed open beside the show window: not in a corner
// of the screen, not exactly over the show window, whole on the screen. The
// notes window keeps its frame as it closes, moved or not.
#include "ui/ShowWindowFixture.h"

#include "document/CTNotes.h"
#include "ui/CTMessageWindowController.h"
#include "ui/patch/PatchWindows.h"
#include "ui/patch/QZPatchTableWindow.h"
#include "ui/playback/QZStoredWindowFrame.h"
#include "ui/prefs/QZPrefsWindow.h"
#include "ui/setup/QZArtNetPortAddressWindow.h"
#include "ui/setup/TessalineSetupWindow.h"
#include "ui/tables/CTNotesWindow.h"
#include "ui/tables/QZTableWindows.h"

#include "common/WaitFor.h"

#include <QGuiApplication>
#include <QScreen>

#include <functional>

namespace tessaline::test {
namespace {

// Opens windows on a running show window and judges them by their geometry in screen coordinates.
// The first test runs a table of openers one at a time, comparing each new frame with the screen
// and with the show window's frame. The second closes the notes window, reads the frame kept in
// the document's notes, then reopens the window to see that frame applied. Some of the windows are
// reached through static calls and not owned by the fixture, so teardown releases them before the
// base class takes down the show.
class NewWindowPlacementTest : public ShowWindowFixture
{
protected:
    NewWindowPlacementTest() : ShowWindowFixture(Output::None) {}
    void TearDown() override
    {
        QZArtNetPortAddressWindow::releaseArtNetNodes();
        CTMessageWindowController::applicationWillTerminate();
        QZPrefsWindow::releaseSharedPreferences();
        ShowWindowFixture::TearDown();
    }
};

// Gives position then size for failure texts: a rectangle at 40,60 that is 800 wide and 600 high
// reads "40,60 800x600".
QString describe(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

TEST_F(NewWindowPlacementTest, WindowsNeverPlacedOpenBesideTheShowWindow)
{
    QWidget *main = show->mainWindow();
    main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main));
    const QRect screen = main->screen()->availableGeometry();
    // The openers return different window types, so each is wrapped as a function giving a QWidget
    // pointer; none runs until the loop calls it.
    const std::pair<const char *, std::function<QWidget *()>> windows[] = {
        {"Console Setup", [&] { return &TessalineSetupWindow::showForShow(*show); }},
        {"Preferences",
         [&] {
             QZPrefsWindow &prefs = QZPrefsWindow::sharedPreferences();
             prefs.show();
             return &prefs;
         }},
        {"Patch", [&] { return openPatchTable(*show); }},
        {"Art-Net Nodes", [&] { return &QZArtNetPortAddressWindow::showArtNetNodes(); }},
        {"Messages",
         [&] {
             CTMessageWindowController::makeSharedMessages();
             CTMessageWindowController::sharedMessages()->showMessagesWindow();
             return CTMessageWindowController::sharedMessages()->window();
         }},
    };
    for (const auto &[name, open] : windows) {
        QWidget *window = open();
        ASSERT_TRUE(window) << name;
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window)) << name;
        const QRect frame = window->frameGeometry();
        EXPECT_TRUE(screen.contains(frame)) << name << ": " << describe(frame).toStdString();
        EXPECT_NE(frame.topLeft(), screen.topLeft()) << name << " in the screen's corner";
        // Comparing centres catches a smaller window too: 400x300 at 300,250 and 1000x800 at 0,0
        // both centre on 499,399.
        EXPECT_NE(frame.center(), main->frameGeometry().center()) << name << " exactly over the show window";
        window->close();
        // The next window must also open with the show window active, as the first did.
        main->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(main));
    }
}

TEST_F(NewWindowPlacementTest, TheNotesWindowKeepsItsFrameAsItClosesUnmoved)
{
    CTNotesWindow &notes = QZTableWindows::openNotes(*show);
    QWidget *window = notes.window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // Taken before closing, as the reference for both the stored frame and the reopened window;
    // geometry() leaves out the title bar and borders.
    const QRect shown = window->geometry();
    window->close();
    drainEvents();
    ASSERT_TRUE(doc().notes());
    const QRectF stored = doc().notes()->windowFrame();
    EXPECT_FALSE(stored.isEmpty()) << "the frame is kept";
    EXPECT_EQ(stored.topLeft(), QZStoredWindowFrame::storedLocation(shown));
    EXPECT_EQ(stored.size(), QSizeF(shown.size()));
    EXPECT_FALSE(doc().isDocumentEdited()) << "closing is no change of the show";

    // Opened again, it is where it was.
    CTNotesWindow &again = QZTableWindows::openNotes(*show);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(again.window()));
    EXPECT_EQ(again.window()->geometry(), shown);
}

} // namespace
} // namespace tessaline::test
