/*
 * Drives the console setup window of a real show held by a launched app delegate. The fixture
 * picks a UDP port, stores it in the preferences, launches the delegate and opens the window for
 * the first show. Tests then click and type as a user would, and read the outcome from the
 * document, the fade buffer or the window itself. The OSC test also needs the oscsend command,
 * which sends to the chosen port over loopback.
 */
#include "app/AppTestSupport.h"
#include "app/TessalineAppDelegate.h"
#include "app/setup/TessalineSetupWindowController.h"
#include "document/QZCueDocument.h"
#include "document/QZShowSettings.h"
#include "platform/CTUndoManager.h"
#include "platform/UdpSocket.h"
#include "playback/QZDocumentPlayback.h"
#include "playback/QZFadeBuffer.h"
#include "remote/QZOSCInterface.h"
#include "ui/QZShowWindowController.h"
#include "ui/QZShowWindows.h"
#include "ui/setup/QZConsoleSetupWindow.h"

#include "TableEditing.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTest>

namespace tessaline::test {
namespace {

class ConsoleSetupWindowTest : public AppTest
{
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        UdpSocket probe;
        probe.open();
        // Port 0 makes the system pick a free port, which localPort then reports. A fixed number
        // could already be taken by another process.
        probe.bind(UdpSocket::ipv4(127, 0, 0, 1), 0);
        oscPort = probe.localPort();
        prefs().setIntegerForKey(oscPort, QStringLiteral("osc_port"));
        prefs().setObjectForKey(QStringLiteral("127.0.0.1"), QStringLiteral("osc_ip_address"));
        TessalineAppDelegate::Options options;
        // This scheduler drops whatever it is given, so work the delegate defers through it does
        // not run during a test.
        options.schedule = [](std::chrono::milliseconds, std::function<void()>) {};
        delegate = std::make_unique<TessalineAppDelegate>(shows, std::move(options));
        delegate->applicationWillFinishLaunching();
        delegate->applicationDidFinishLaunching();
        // The next line dereferences this show. A failed assertion here ends SetUp, and the test
        // body is then skipped.
        ASSERT_TRUE(shows.showAt(0));
        window = &QZConsoleSetupWindow::showForShow(*shows.showAt(0));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    }
    void TearDown() override
    {
        // The delegate is ended and destroyed before the base class tears down, while the shows it
        // was given still exist.
        delegate->terminate();
        delegate->applicationWillTerminate();
        delegate.reset();
        AppTest::TearDown();
    }
    QZCueDocument &doc() { return shows.showAt(0)->document(); }
    void click(const QString &button) { QTest::mouseClick(window->buttonNamed(button), Qt::LeftButton); }
    // Selecting the old text first makes the typed text replace it, and Return commits the entry.
    // A missing field fails the test but returns only from this helper, so the calling test
    // carries on.
    void type(const QString &field, const QString &text)
    {
        QLineEdit *f = window->fieldNamed(field);
        ASSERT_TRUE(f);
        f->setFocus();
        f->selectAll();
        QTest::keyClicks(f, text);
        QTest::keyClick(f, Qt::Key_Return);
    }

    quint16 oscPort = 0;
    QZShowWindows shows;
    // Declared after shows, so it would also be destroyed before them if TearDown had not reset
    // it.
    std::unique_ptr<TessalineAppDelegate> delegate;
    QZConsoleSetupWindow *window = nullptr;
};

// "Detect" switches OSC in on and shows the next address received; "Add"
// makes a channel action of it, and undo in the window takes the row out.
TEST_F(ConsoleSetupWindowTest, DetectLearnsAnOSCAddressIntoANewActionRowThatUndoRemoves)
{
    window->selectPage(QZConsoleSetupWindow::OSC);
    QTableView *table = window->tableNamed(QStringLiteral("oscActionsTable"));
    ASSERT_TRUE(table);
    // Later counts are relative to this one, so rows the show already has do not matter.
    const int rowsBefore = table->model()->rowCount();

    click(QStringLiteral("detectOSCbutton"));
    EXPECT_EQ(window->buttonNamed(QStringLiteral("detectOSCbutton"))->text(), QStringLiteral("Stop"));
    ASSERT_TRUE(QZOSCInterface::sharedOSCInterface()) << "learning switches OSC in on";

    QLineEdit *detected = window->fieldNamed(QStringLiteral("detectOSCfield"));
    // UDP does not promise delivery, and a packet sent before anyone listens is lost. The address
    // is therefore sent again after each short wait until the field shows it or the longer limit
    // runs out.
    const bool learned = waitFor(
        [&] {
            QProcess::execute(QStringLiteral("oscsend"), {QStringLiteral("127.0.0.1"), QString::number(oscPort),
                                                          QStringLiteral("/qzchannel/12"), QStringLiteral("f"),
                                                          QStringLiteral("0.5")});
            return waitFor([&] { return detected->text() == QLatin1String("/qzchannel/12"); }, 200);
        },
        8000);
    ASSERT_TRUE(learned);

    click(QStringLiteral("addOSCAction"));
    ASSERT_EQ(table->model()->rowCount(), rowsBefore + 1);
    // The new row is appended, so its index equals the old row count. The 12 at the end of the
    // address becomes the channel in the action's text.
    EXPECT_EQ(table->model()->index(rowsBefore, 0).data().toString(), QStringLiteral("/qzchannel/12"));
    EXPECT_EQ(table->model()->index(rowsBefore, 1).data().toString(), QStringLiteral("12@%p"));

    // Qt matches shortcuts against the active window, so the window must be active before the undo
    // and redo keys are sent.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QTest::keySequence(window, QKeySequence(QKeySequence::Undo));
    EXPECT_EQ(table->model()->rowCount(), rowsBefore) << "undo takes the new row out";
    QTest::keySequence(window, QKeySequence(QKeySequence::Redo));
    EXPECT_EQ(table->model()->rowCount(), rowsBefore + 1) << "redo puts it back";

    // Stopping ends learning and empties the field.
    click(QStringLiteral("detectOSCbutton"));
    // Detection has stayed on through the add, undo and redo, so this second click on the same
    // button is what stops it.
    EXPECT_FALSE(window->controller().isDetectingOSC());
    EXPECT_EQ(window->buttonNamed(QStringLiteral("detectOSCbutton"))->text(), QStringLiteral("Detect"));
    EXPECT_TRUE(detected->text().isEmpty());
}

TEST_F(ConsoleSetupWindowTest, TheChannelCountIsCappedUndoableAndRefusedWhileThePatchIsLocked)
{
    window->selectPage(QZConsoleSetupWindow::Channels);
    type(QStringLiteral("numofchansfield"), QStringLiteral("3000"));
    // 3000 is cut to the cap of 2048, and the field is rewritten to show the count taken, not the
    // one typed.
    EXPECT_EQ(doc().numberOfChannels(), 2048);
    EXPECT_EQ(window->fieldNamed(QStringLiteral("numofchansfield"))->text(), QStringLiteral("2048"));
    // The same count again changes nothing and adds no undo step.
    doc().undoManager().removeAllActions();
    type(QStringLiteral("numofchansfield"), QStringLiteral("2048"));
    EXPECT_FALSE(doc().undoManager().canUndo());

    auto *lock = window->findChild<QCheckBox *>(QStringLiteral("patchedlockedbutton"));
    ASSERT_TRUE(lock);
    // On the box itself: a check box's row is wider than what takes a click.
    QTest::mouseClick(lock, Qt::LeftButton, {}, QPoint(8, lock->height() / 2));
    EXPECT_TRUE(doc().patchIsLocked());
    // With the patch locked, 50 is refused: an alert is asked, the count stays, and the field goes
    // back to 2048.
    type(QStringLiteral("numofchansfield"), QStringLiteral("50"));
    EXPECT_EQ(doc().numberOfChannels(), 2048);
    EXPECT_TRUE(alerts->asked.contains(QStringLiteral("Patch Locked!")));
    EXPECT_EQ(window->fieldNamed(QStringLiteral("numofchansfield"))->text(), QStringLiteral("2048"));
}

TEST_F(ConsoleSetupWindowTest, TheProfileTableEditsTheProfileOfEachOutputAddress)
{
    window->selectPage(QZConsoleSetupWindow::Profiles);
    QTableView *table = window->tableNamed(QStringLiteral("profilesTable"));
    ASSERT_TRUE(table);
    // There is one row for each output address, 12 groups of 512. Row 513 is address 514, since
    // rows count from 0; 514 is 512 + 2, the second address of the second group, hence "2.2
    // (514)".
    ASSERT_EQ(table->model()->rowCount(), 6144);
    EXPECT_EQ(table->model()->index(513, 0).data().toString(), QStringLiteral("2.2 (514)"));
    QZFadeBuffer &buffer = *shows.showAt(0)->playback()->fadeBuffer();
    // Checked before the edit, so that the change to false below can only come from it. The buffer
    // is asked by address, 514, where the table is edited by row, 513.
    ASSERT_TRUE(buffer.profilesAreDefault());
    editCell(table, 513, 1, QStringLiteral("3"));
    EXPECT_EQ(buffer.profileForDimmer(514), 3);
    EXPECT_FALSE(buffer.profilesAreDefault());
    EXPECT_EQ(table->model()->index(513, 1).data().toString(), QStringLiteral("3"));
}

TEST_F(ConsoleSetupWindowTest, ShowFieldsGoThroughTheShowsUndo)
{
    const QString before = doc().settings().show();
    type(QStringLiteral("showfield"), QStringLiteral("Hamlet"));
    EXPECT_EQ(doc().settings().show(), QStringLiteral("Hamlet"));
    drainEvents();
    // Undo is called on the document's manager, not through the window, so the field can only
    // return to its old text by following the document.
    doc().undoManager().undo();
    EXPECT_EQ(doc().settings().show(), before);
    EXPECT_EQ(window->fieldNamed(QStringLiteral("showfield"))->text(), before) << "the window follows the undo";
}

} // namespace
} // namespace tessaline::test

namespace tessaline::test {
namespace {

TEST_F(ConsoleSetupWindowTest, PagesRenderTheirOwnControls)
{
    type(QStringLiteral("showfield"), QStringLiteral("The Tempest"));
    type(QStringLiteral("venuefield"), QStringLiteral("Riverside Studio"));
    type(QStringLiteral("ldfield"), QStringLiteral("A. Designer"));
    // Setting the detected text directly stands in for a received message, so the OSC page gets
    // two rows to draw without any network traffic.
    window->controller().setDetectOSCText(QStringLiteral("/qzchannel/12"));
    window->controller().addOSCAction();
    window->controller().setDetectOSCText(QStringLiteral("/go"));
    window->controller().addOSCAction();
    window->resize(720, 520);
    const QString dir = qEnvironmentVariable("TESSALINE_SCREENSHOT_DIR");
    QImage previous;
    for (int page = 0; page < QZConsoleSetupWindow::PageCount; ++page) {
        window->selectPage(page);
        const QImage picture = window->grab().toImage();
        // Each page is compared only with the one before it. The first is compared with a null
        // image, so for that page the check just shows that something was drawn.
        EXPECT_NE(picture, previous) << QZConsoleSetupWindow::pageTitles()[page].toStdString();
        previous = picture;
        // Pictures are written only when the variable names a directory, and then only for the
        // Info and OSC pages.
        if (dir.isEmpty())
            continue;
        if (page == QZConsoleSetupWindow::Info)
            picture.save(dir + QStringLiteral("/console-setup.png"));
        else if (page == QZConsoleSetupWindow::OSC)
            picture.save(dir + QStringLiteral("/console-setup-osc.png"));
    }
}

} // namespace
} // namespace tessaline::test
