/*
 * Runs the setup window against a real show that the application delegate opens at launch, using
 * clicks, typed text and cell edits where it can and the window's controller where it cannot. Each
 * test acts on the window and then checks the table or field, the show's document or playback, and
 * the undo manager, which have to agree. Edits made within one turn of the event loop join into
 * one undo step, so tests drain events between an action and the undo meant for it alone. A second
 * fixture adds a temporary folder for import, export and saving.
 */
#include "ui/Screenshot.h"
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
#include "ui/setup/TessalineSetupWindow.h"

#include "TableEditing.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QAction>
#include <QTableView>
#include <QTest>

namespace tessaline::test {
namespace {

// Holds a launched application with one show and its setup window open. No test opens the first
// show itself; the delegate does that during launch, and SetUp stops if it is missing.
class ConsoleSetupWindowTest : public AppTest
{
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        UdpSocket probe;
        probe.open();
        // Binding to port 0 makes the system pick a free port. Its number goes into the
        // preferences before the delegate starts, so the tests do not depend on one fixed port
        // being free.
        probe.bind(UdpSocket::ipv4(127, 0, 0, 1), 0);
        oscPort = probe.localPort();
        prefs().setIntegerForKey(oscPort, QStringLiteral("osc_port"));
        prefs().setObjectForKey(QStringLiteral("127.0.0.1"), QStringLiteral("osc_ip_address"));
        TessalineAppDelegate::Options options;
        // Replaces the delegate's timer with one that drops the work, so nothing scheduled this
        // way runs in the middle of a test.
        options.schedule = [](std::chrono::milliseconds, std::function<void()>) {};
        delegate = std::make_unique<TessalineAppDelegate>(shows, std::move(options));
        delegate->applicationWillFinishLaunching();
        delegate->applicationDidFinishLaunching();
        ASSERT_TRUE(shows.showAt(0));
        window = &TessalineSetupWindow::showForShow(*shows.showAt(0));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    }
    // The delegate is ended and destroyed before the base fixture cleans up, while the shows it
    // was given still exist.
    void TearDown() override
    {
        delegate->terminate();
        delegate->applicationWillTerminate();
        delegate.reset();
        AppTest::TearDown();
    }
    QZCueDocument &doc() { return shows.showAt(0)->document(); }
    void click(const QString &button) { QTest::mouseClick(window->buttonNamed(button), Qt::LeftButton); }
    // Replaces the field's text and commits with Return. The whole text is selected first, since
    // the keys would otherwise be inserted into the old value. A missing field ends this helper
    // but not the test that called it.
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
    // Declared before the delegate, which works on this same object, so that it is destroyed after
    // it.
    QZShowWindows shows;
    std::unique_ptr<TessalineAppDelegate> delegate;
    // Points at the window of the show at index 0. A test that closes and reopens the show has to
    // fetch it again.
    TessalineSetupWindow *window = nullptr;
};

// "Detect" switches OSC in on and shows the next address received; after
// "Stop", "Add" makes a channel action of it, and undo in the window takes
// the row out.
TEST_F(ConsoleSetupWindowTest, DetectAndStopLearnAnOSCAddressIntoANewActionRowThatUndoRemoves)
{
    window->selectPage(TessalineSetupWindow::OSC);
    QTableView *table = window->tableNamed(QStringLiteral("oscActionsTable"));
    ASSERT_TRUE(table);
    // The count is taken first because an added row goes to the end: its zero-based index equals
    // the old row count.
    const int rowsBefore = table->model()->rowCount();

    click(QStringLiteral("detectOSCbutton"));
    EXPECT_EQ(window->buttonNamed(QStringLiteral("detectOSCbutton"))->text(), QStringLiteral("Stop"));
    ASSERT_TRUE(QZOSCInterface::sharedOSCInterface()) << "learning switches OSC in on";

    QLineEdit *detected = window->fieldNamed(QStringLiteral("detectOSCfield"));
    // The datagram is sent again on each round until the address shows up, because UDP does not
    // promise delivery and the first one may be lost. The inner wait gives each one a short time
    // to arrive. The oscsend program has to be installed for this to pass.
    const bool learned = waitFor(
        [&] {
            QProcess::execute(QStringLiteral("oscsend"), {QStringLiteral("127.0.0.1"), QString::number(oscPort),
                                                          QStringLiteral("/qzchannel/12"), QStringLiteral("f"),
                                                          QStringLiteral("0.5")});
            return waitFor([&] { return detected->text() == QLatin1String("/qzchannel/12"); }, 200);
        });
    ASSERT_TRUE(learned);

    // Stopping ends learning and keeps the address learned for Add.
    click(QStringLiteral("detectOSCbutton"));
    EXPECT_FALSE(window->controller().isDetectingOSC());
    EXPECT_EQ(window->buttonNamed(QStringLiteral("detectOSCbutton"))->text(), QStringLiteral("Detect"));
    EXPECT_EQ(detected->text(), QStringLiteral("/qzchannel/12"));

    click(QStringLiteral("addOSCAction"));
    ASSERT_EQ(table->model()->rowCount(), rowsBefore + 1);
    EXPECT_EQ(table->model()->index(rowsBefore, 0).data().toString(), QStringLiteral("/qzchannel/12"));
    // The new row gets a command made from the address: channel 12 in "/qzchannel/12" becomes
    // "12@%p".
    EXPECT_EQ(table->model()->index(rowsBefore, 1).data().toString(), QStringLiteral("12@%p"));

    // The undo below is sent as a key shortcut, which Qt delivers to the active window's actions,
    // so activation has to be waited for.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QTest::keySequence(window, QKeySequence(QKeySequence::Undo));
    EXPECT_EQ(table->model()->rowCount(), rowsBefore) << "undo takes the new row out";
    QTest::keySequence(window, QKeySequence(QKeySequence::Redo));
    EXPECT_EQ(table->model()->rowCount(), rowsBefore + 1) << "redo puts it back";

}

// "Delete" takes out the selected row as one undo step; with no row
// selected it does nothing.
TEST_F(ConsoleSetupWindowTest, DeleteTakesOutTheSelectedOSCActionAndUndoPutsItBack)
{
    window->selectPage(TessalineSetupWindow::OSC);
    QTableView *table = window->tableNamed(QStringLiteral("oscActionsTable"));
    ASSERT_TRUE(table);
    const int rowsBefore = table->model()->rowCount();
    for (const char *address : {"/first", "/second"}) {
        // Puts the addresses into the detect text directly, so two rows can be added without
        // receiving any message.
        window->controller().setDetectOSCText(QLatin1String(address));
        click(QStringLiteral("addOSCAction"));
    }
    ASSERT_EQ(table->model()->rowCount(), rowsBefore + 2);
    QCoreApplication::processEvents(); // each event's edits are one undo step

    // Adding may leave a row selected, so the selection is cleared to make sure the first Delete
    // has none.
    table->clearSelection();
    click(QStringLiteral("deleteOSCAction"));
    EXPECT_EQ(table->model()->rowCount(), rowsBefore + 2) << "nothing selected";

    // Of the two new rows the upper one is deleted, so "/second" moves up to index rowsBefore.
    // Undo has to put "/first" back at that index and not at the end.
    table->selectRow(rowsBefore);
    click(QStringLiteral("deleteOSCAction"));
    ASSERT_EQ(table->model()->rowCount(), rowsBefore + 1);
    EXPECT_EQ(table->model()->index(rowsBefore, 0).data().toString(), QStringLiteral("/second"));
    // Closes the deletion's undo step before it is undone.
    QCoreApplication::processEvents();
    doc().undoManager().undo();
    ASSERT_EQ(table->model()->rowCount(), rowsBefore + 2);
    EXPECT_EQ(table->model()->index(rowsBefore, 0).data().toString(), QStringLiteral("/first"));
}

TEST_F(ConsoleSetupWindowTest, TheChannelCountIsCappedUndoableAndRefusedWhileThePatchIsLocked)
{
    window->selectPage(TessalineSetupWindow::Channels);
    // 3000 is above the limit, so the document takes 2048, and the field is rewritten to show the
    // count in use instead of the one typed.
    type(QStringLiteral("numofchansfield"), QStringLiteral("3000"));
    EXPECT_EQ(doc().numberOfChannels(), 2048);
    EXPECT_EQ(window->fieldNamed(QStringLiteral("numofchansfield"))->text(), QStringLiteral("2048"));
    QCoreApplication::processEvents(); // the step closes, named for the Edit menu
    EXPECT_EQ(doc().undoManager().undoActionName(), QStringLiteral("Number of Channels"));
    // The same count again changes nothing and adds no undo step.
    doc().undoManager().removeAllActions();
    // The undo stack was just emptied, so canUndo would turn true if this entry registered a step.
    type(QStringLiteral("numofchansfield"), QStringLiteral("2048"));
    EXPECT_FALSE(doc().undoManager().canUndo());

    auto *lock = window->findChild<QCheckBox *>(QStringLiteral("patchedlockedbutton"));
    ASSERT_TRUE(lock);
    // On the box itself: a check box's row is wider than what takes a click.
    QTest::mouseClick(lock, Qt::LeftButton, {}, QPoint(8, lock->height() / 2));
    EXPECT_TRUE(doc().patchIsLocked());
    // 50 would be an ordinary count, so it is the lock that refuses it. The count stays at 2048,
    // an alert is asked, and the field goes back to the count in use.
    type(QStringLiteral("numofchansfield"), QStringLiteral("50"));
    EXPECT_EQ(doc().numberOfChannels(), 2048);
    EXPECT_TRUE(alerts->asked.contains(QStringLiteral("Patch Locked!")));
    EXPECT_EQ(window->fieldNamed(QStringLiteral("numofchansfield"))->text(), QStringLiteral("2048"));
}

TEST_F(ConsoleSetupWindowTest, TheProfileTableEditsTheProfileOfEachOutputAddress)
{
    window->selectPage(TessalineSetupWindow::Profiles);
    QTableView *table = window->tableNamed(QStringLiteral("profilesTable"));
    ASSERT_TRUE(table);
    ASSERT_EQ(table->model()->rowCount(), 6144);
    // Rows count from 0 and addresses from 1, so row 513 is address 514. The label splits it into
    // groups of 512: 514 - 512 = 2, the second address of the second group, written "2.2".
    EXPECT_EQ(table->model()->index(513, 0).data().toString(), QStringLiteral("2.2 (514)"));
    QZFadeBuffer &buffer = *shows.showAt(0)->playback()->fadeBuffer();
    // Starting from the defaults is what gives the later check, that they are no longer the
    // defaults, its meaning.
    ASSERT_TRUE(buffer.profilesAreDefault());
    // Column 1 holds the profile. The edit at row 513 has to arrive in the fade buffer under
    // dimmer 514; an index passed on without adding one would change dimmer 513.
    editCell(table, 513, 1, QStringLiteral("3"));
    EXPECT_EQ(buffer.profileForDimmer(514), 3);
    EXPECT_FALSE(buffer.profilesAreDefault());
    EXPECT_EQ(table->model()->index(513, 1).data().toString(), QStringLiteral("3"));
    // A profile that is no longer the default can be exported at once.
    EXPECT_TRUE(window->buttonNamed(QStringLiteral("exportProfiles"))->isEnabled());
    saveScreenshot(*window, "setup-output-profiles.png");
}

// The main and alternate patch are copied and removed from the Channels page.
TEST_F(ConsoleSetupWindowTest, ThePatchesAreCopiedAndRemoved)
{
    window->selectPage(TessalineSetupWindow::Channels);
    // A new show has no alternate patch, so the one found after the click must come from the copy.
    ASSERT_FALSE(doc().altChannelsSetup());
    click(QStringLiteral("copyMainPatch"));
    ASSERT_TRUE(doc().altChannelsSetup()) << "the main patch is copied to the alternate";
    click(QStringLiteral("removeAltPatch"));
    EXPECT_FALSE(doc().altChannelsSetup());
    // These two are checked for being present and are not clicked.
    for (const char *button : {"copyAltPatch", "removeMainPatch"})
        EXPECT_TRUE(window->buttonNamed(QLatin1String(button))) << button;
}

// Cells typed into the translations and user-subindex tables are undone and
// redone by the window's Undo and Redo, and the tables follow. The count
// field left for a cell keeps the cell's editor open.
TEST_F(ConsoleSetupWindowTest, TranslationAndSubindexCellsAreUndoneFromTheWindow)
{
    QAction *undo = nullptr;
    QAction *redo = nullptr;
    // Finds the window's actions by their exact text. The loop does not stop at a match, so if two
    // actions shared a text the later one would be used.
    for (QAction *action : window->findChildren<QAction *>()) {
        if (action->text() == QLatin1String("Undo"))
            undo = action;
        if (action->text() == QLatin1String("Redo"))
            redo = action;
    }
    ASSERT_TRUE(undo && redo);

    window->selectPage(TessalineSetupWindow::Translations);
    type(QStringLiteral("numoftranslationsfield"), QStringLiteral("2"));
    QTableView *translations = window->tableNamed(QStringLiteral("translationsTable"));
    ASSERT_TRUE(translations);
    ASSERT_GE(translations->model()->rowCount(), 1);
    // The value before the edit is read from the table, so the undo check does not assume what a
    // new translation row contains.
    const QString goesTo = translations->model()->index(0, 1).data().toString();
    // Closes the undo step of the count. Otherwise the cell edit could join it, and one undo would
    // take the new rows away as well.
    drainEvents();
    editCell(translations, 0, 1, QStringLiteral("7"));
    EXPECT_EQ(translations->model()->index(0, 1).data().toString(), QStringLiteral("7"));
    drainEvents();
    undo->trigger();
    drainEvents();
    EXPECT_EQ(translations->model()->index(0, 1).data().toString(), goesTo);
    redo->trigger();
    drainEvents();
    EXPECT_EQ(translations->model()->index(0, 1).data().toString(), QStringLiteral("7"));

    window->selectPage(TessalineSetupWindow::Channels);
    click(QStringLiteral("addSubchannel"));
    drainEvents();
    QTableView *subindices = window->tableNamed(QStringLiteral("subchannelTable"));
    ASSERT_TRUE(subindices);
    // The subindex just added is the last row. The table may hold others already, so its index is
    // worked out from the count.
    const int row = subindices->model()->rowCount() - 1;
    ASSERT_GE(row, 0);
    const QString name = subindices->model()->index(row, 1).data().toString();
    editCell(subindices, row, 1, QStringLiteral("Haze"));
    EXPECT_EQ(subindices->model()->index(row, 1).data().toString(), QStringLiteral("Haze"));
    // Separates the typed name from what follows, so the undo takes back the name and leaves the
    // added row in place.
    drainEvents();
    undo->trigger();
    drainEvents();
    EXPECT_EQ(subindices->model()->index(row, 1).data().toString(), name);
}

TEST_F(ConsoleSetupWindowTest, ShowFieldsGoThroughTheShowsUndo)
{
    const QString before = doc().settings().show();
    type(QStringLiteral("showfield"), QStringLiteral("Hamlet"));
    EXPECT_EQ(doc().settings().show(), QStringLiteral("Hamlet"));
    // The step has to be closed before its name can be read from the undo manager.
    drainEvents();
    EXPECT_EQ(doc().undoManager().undoActionName(), QStringLiteral("Show")) << "the step is named by its field";
    doc().undoManager().undo();
    // The undo is called on the document and not through the window, so the field check below
    // shows that the window listens to changes it did not make.
    EXPECT_EQ(doc().settings().show(), before);
    EXPECT_EQ(window->fieldNamed(QStringLiteral("showfield"))->text(), before) << "the window follows the undo";
}

} // namespace
} // namespace tessaline::test

namespace tessaline::test {
namespace {

// Fills several pages with sample data, then grabs each page in turn and checks that it differs
// from the one before. A page that failed to switch would give the same picture twice. With
// TESSALINE_SCREENSHOT_DIR set, three of the pictures are also saved there.
TEST_F(ConsoleSetupWindowTest, PagesRenderTheirOwnControls)
{
    type(QStringLiteral("showfield"), QStringLiteral("The Tempest"));
    type(QStringLiteral("venuefield"), QStringLiteral("Riverside Studio"));
    type(QStringLiteral("ldfield"), QStringLiteral("A. Designer"));
    window->controller().setDetectOSCText(QStringLiteral("/qzchannel/12"));
    window->controller().addOSCAction();
    window->controller().setDetectOSCText(QStringLiteral("/go"));
    window->controller().addOSCAction();
    window->controller().addBackupConsoleDestination();
    // Index 0 is the destination added just above, the first in this show.
    window->controller().setOSCDestinationValue(QStringLiteral("10.0.0.12"), QStringLiteral("ip"), 0);
    window->controller().setOSCDestinationValue(53000, QStringLiteral("port"), 0);
    window->resize(720, 520);
    const QString dir = qEnvironmentVariable("TESSALINE_SCREENSHOT_DIR");
    // Starts as a null image, so the first page passes as soon as it renders anything.
    QImage previous;
    for (int page = 0; page < TessalineSetupWindow::PageCount; ++page) {
        window->selectPage(page);
        const QImage picture = window->grab().toImage();
        EXPECT_NE(picture, previous) << TessalineSetupWindow::pageTitles()[page].toStdString();
        previous = picture;
        // The comparison above has already run, so without a folder the test still checks the
        // pages and leaves out the saving.
        if (dir.isEmpty())
            continue;
        if (page == TessalineSetupWindow::Info)
            picture.save(dir + QStringLiteral("/console-setup.png"));
        else if (page == TessalineSetupWindow::OSC)
            picture.save(dir + QStringLiteral("/console-setup-osc.png"));
        else if (page == TessalineSetupWindow::OSCOut)
            picture.save(dir + QStringLiteral("/console-setup-osc-out.png"));
    }
}

} // namespace
} // namespace tessaline::test

#include "patch/QZChannelTranslations.h"
#include "playback/QZFaderList.h"
#include "remote/QZMIDIActions.h"
#include "remote/QZOSCActions.h"
#include "remote/QZOSCDestinations.h"

#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QStandardPaths>
#include <QDir>
#include <QMimeData>
#include <QTemporaryDir>

namespace tessaline::test {
namespace {

// Adds a temporary folder, removed with the fixture, to the running setup window.
class ConsoleSetupFilesTest : public ConsoleSetupWindowTest
{
protected:
    // Returns a path in the temporary folder and writes the file when bytes are given. The test is
    // for null, not for empty: the default argument yields a path with no file behind it, while an
    // empty but non-null array would create an empty file. The inner block closes the file before
    // the path is handed out, so a reader finds the content complete.
    QString file(const QString &name, const QByteArray &bytes = {})
    {
        const QString path = dir.filePath(name);
        if (!bytes.isNull()) {
            QFile f(path);
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
        return path;
    }
    // Looks the controller up through the window at each call, so it follows when a test sets
    // window to a reopened show's window.
    TessalineSetupWindowController &c() { return window->controller(); }
    QTemporaryDir dir;
};

// Each table goes out to a file and comes back; the import is one undo step,
// and a file of another kind, not XML or not text is refused with an alert
// and changes nothing (no undo step either).
TEST_F(ConsoleSetupFilesTest, TablesGoOutAndComeBackAndBadFilesAreRefused)
{
    // Describes one table by what can be done to it, so that the same round trip runs for each of
    // the four kinds.
    struct Case
    {
        const char *name;
        std::function<void()> fill;     // makes the table hold something
        std::function<void()> change;   // changes it again
        std::function<QString()> state; // what the table holds
        std::function<bool(const QString &)> importFile;
        std::function<bool(const QString &)> exportFile;
    };
    QZFadeBuffer &buffer = *shows.showAt(0)->playback()->fadeBuffer();
    // Writes each row as its event, ">" and its action, joined with ";", so a lost, changed or
    // reordered row alters the string.
    const auto midiState = [this] {
        QStringList rows;
        for (const auto &a : c().midiActions()->actions())
            rows << a->stringRepresentation() + u'>' + a->action();
        return rows.join(u';');
    };
    const auto oscState = [this] { return c().oscActions()->xmlobject()->xmlString(); };
    const std::vector<Case> cases = {
        {"qztranslations",
         [this] {
             // Three rows are made first so that row 1 exists to be written to.
             c().numberOfTranslationsChanged(QStringLiteral("3"));
             doc().channelTranslations()->setObjectValueForColumnRow(QStringLiteral("7"), QStringLiteral("trans"), 1);
         },
         [this] { doc().channelTranslations()->setObjectValueForColumnRow(QStringLiteral("9"), QStringLiteral("trans"), 1); },
         [this] { return doc().channelTranslations()->xmlObject()->xmlString(); },
         std::bind_front(&TessalineSetupWindowController::importChannelTranslations, &c()),
         std::bind_front(&TessalineSetupWindowController::exportChannelTranslations, &c())},
        {"qzprofiles",
         [&] { buffer.setProfileForDimmer(3, 514); },
         [&] {
             // Alters the exported dimmer and one that was left alone. The import then has to set
             // dimmer 514 back to 3 and also take the 5 off dimmer 2, so merging the file into the
             // current profiles would not pass.
             buffer.setProfileForDimmer(0, 514);
             buffer.setProfileForDimmer(5, 2);
         },
         [&] { return buffer.profilesStringRepresentation(); },
         std::bind_front(&TessalineSetupWindowController::importProfiles, &c()),
         std::bind_front(&TessalineSetupWindowController::exportProfiles, &c())},
        {"qzmidi",
         [this] {
             c().setDetectMIDIText(QStringLiteral("on-62"));
             c().addMIDIAction();
         },
         [this] { c().deleteMIDIAction(0); },
         midiState,
         std::bind_front(&TessalineSetupWindowController::importMIDIActions, &c()),
         std::bind_front(&TessalineSetupWindowController::exportMIDIActions, &c())},
        {"qzosc",
         [this] {
             c().setDetectOSCText(QStringLiteral("/qzchannel/5"));
             c().addOSCAction();
         },
         [this] {
             // Adds a second row, so the import has to replace the table. Appending the file's row
             // to these two would leave three.
             c().setDetectOSCText(QStringLiteral("/go"));
             c().addOSCAction();
         },
         oscState,
         std::bind_front(&TessalineSetupWindowController::importOSCActions, &c()),
         std::bind_front(&TessalineSetupWindowController::exportOSCActions, &c())},
    };
    for (const Case &k : cases) {
        // Names the table in any failure message, since the checks below are shared.
        SCOPED_TRACE(k.name);
        k.fill();
        const QString exported = k.state();
        const QString path = file(QStringLiteral("table.") + QLatin1String(k.name));
        ASSERT_TRUE(k.exportFile(path));
        k.change();
        const QString changed = k.state();
        // If the change did not show in the state, the comparisons after import and undo would
        // prove nothing.
        ASSERT_NE(changed, exported);

        // Ends the undo step of the fill and the change, so that the import gets one of its own
        // and a single undo returns to the changed table instead of an earlier one.
        drainEvents();
        ASSERT_TRUE(k.importFile(path));
        EXPECT_EQ(k.state(), exported);
        drainEvents();
        doc().undoManager().undo();
        EXPECT_EQ(k.state(), changed) << "one undo takes the whole import back";
        doc().undoManager().redo();
        EXPECT_EQ(k.state(), exported);

        // Empties the stack so that the canUndo check after the loop reports on the refused files
        // alone.
        doc().undoManager().removeAllActions();
        // Four ways to be wrong: well-formed XML of another kind, XML that is not closed, binary
        // bytes, and plain text. The binary one gives its length, 12, because it contains a zero
        // byte at which a plain C string would end.
        for (const QByteArray &bad : {QByteArray("<?xml version=\"1.0\"?><cuelist><cue/></cuelist>"),
                                      QByteArray("<midi_actions><unclosed>"), QByteArray("\xff\xfe\x00\x01garbage", 12),
                                      QByteArray("1=3,hello")}) {
            // Cleared for each file, so each has to raise exactly one alert of its own, with the
            // file's name in it.
            alerts->asked.clear();
            EXPECT_FALSE(k.importFile(file(QStringLiteral("bad"), bad)));
            EXPECT_EQ(alerts->asked, QStringList{QStringLiteral("\u201cbad\u201d cannot be imported.")}) << bad.constData();
            EXPECT_EQ(k.state(), exported);
        }
        // The helper is given no bytes here, so the path names a file that does not exist.
        EXPECT_FALSE(k.importFile(file(QStringLiteral("missing"))));
        EXPECT_FALSE(doc().undoManager().canUndo()) << "a refused file registers nothing";
    }
}

TEST_F(ConsoleSetupFilesTest, NothingToExportWritesNoFile)
{
    ASSERT_TRUE(shows.showAt(0)->playback()->fadeBuffer()->profilesAreDefault());
    window->selectPage(TessalineSetupWindow::Profiles);
    EXPECT_FALSE(window->buttonNamed(QStringLiteral("exportProfiles"))->isEnabled());
    // Calls the controller directly, past the disabled button, so the refusal is checked there as
    // well as in the window.
    EXPECT_FALSE(c().exportProfiles(file(QStringLiteral("p.qzprofiles"))));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("p.qzprofiles"))));
}

// The import button opens a panel in the user's tessaline folder; the file
// chosen there replaces the OSC action table.
TEST_F(ConsoleSetupFilesTest, TheImportPanelReplacesTheOSCActions)
{
    // The file is made from a separate action list, so the show's own table has no part in its
    // content.
    QZOSCActions source;
    source.setActions({QZOSCAction(QStringLiteral("/cue/go"), QStringLiteral("GO"))});
    const QString path = file(QStringLiteral("show.qzosc"));
    ASSERT_TRUE(source.xmlobject()->writeToFileWithDocType(path, QString()));

    window->selectPage(TessalineSetupWindow::OSC);
    click(QStringLiteral("importOSCActions"));
    auto *panel = window->findChild<QFileDialog *>(QStringLiteral("setupFileDialog"));
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->directory().absolutePath().endsWith(QLatin1String("/tessaline")));
    EXPECT_EQ(panel->labelText(QFileDialog::FileName), QStringLiteral("Choose OSC Actions file to import."));
    panel->selectFile(path);
    // accept is protected in QFileDialog, so it is called by name through the meta-object system.
    QMetaObject::invokeMethod(panel, "accept");
    QTableView *table = window->tableNamed(QStringLiteral("oscActionsTable"));
    // A count of one shows that the file took the place of the table's content.
    ASSERT_EQ(table->model()->rowCount(), 1);
    EXPECT_EQ(table->model()->index(0, 0).data().toString(), QStringLiteral("/cue/go"));
    EXPECT_EQ(table->model()->index(0, 1).data().toString(), QStringLiteral("GO"));

    // Exporting them opens where the user keeps files, not the program's folder.
    click(QStringLiteral("exportOSCActions"));
    QFileDialog *save = nullptr;
    // Import and export panels share one object name, and the import panel may still be a child of
    // the window, so the save panel is picked by its mode and by being visible.
    for (auto *d : window->findChildren<QFileDialog *>(QStringLiteral("setupFileDialog")))
        if (d->acceptMode() == QFileDialog::AcceptSave && d->isVisible())
            save = d;
    ASSERT_TRUE(save);
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The expected folder is the documents location if it exists as a folder, and the home folder
    // if not, so the test also holds on machines without one.
    EXPECT_EQ(save->directory().absolutePath(),
              !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath());
    // Cancels the panel, so nothing is written outside the temporary folder.
    QMetaObject::invokeMethod(save, "reject");
}

// Destinations are kept in the show; add and delete are undone and redone
// with the table and the show following.
TEST_F(ConsoleSetupFilesTest, OSCDestinationsAreEditedWithUndo)
{
    window->selectPage(TessalineSetupWindow::OSCOut);
    QTableView *table = window->tableNamed(QStringLiteral("oscDestinationsTable"));
    ASSERT_TRUE(table);
    // Reads the destinations afresh from the document on each call. It therefore checks what the
    // show holds, not what the table displays.
    const auto stored = [this] {
        QZOSCDestinations d;
        d.readFromDocument(doc());
        return d.numberOfRows();
    };
    click(QStringLiteral("addOSCDestination"));
    click(QStringLiteral("addBackupConsoleDestination"));
    ASSERT_EQ(table->model()->rowCount(), 2);
    EXPECT_EQ(stored(), 2);
    EXPECT_EQ(table->model()->index(1, 0).data().toString(), QLatin1String(ExtShowControlLabel));
    // Columns 1 and 2 of the plain destination take its address and port. The port 9000 later
    // identifies this row when undo brings it back.
    editCell(table, 0, 1, QStringLiteral("127.0.0.1"));
    editCell(table, 0, 2, QStringLiteral("9000"));
    EXPECT_EQ(table->model()->index(0, 2).data().toString(), QStringLiteral("9000"));

    table->setCurrentIndex(table->model()->index(0, 0));
    click(QStringLiteral("deleteOSCDestination"));
    ASSERT_EQ(table->model()->rowCount(), 1);
    EXPECT_EQ(stored(), 1);
    // Closes the deletion as its own step, so the undo does not reach back into the cell edits.
    drainEvents();
    doc().undoManager().undo();
    ASSERT_EQ(table->model()->rowCount(), 2) << "undo puts the deleted row back";
    EXPECT_EQ(stored(), 2);
    // Finding 9000 at index 0 shows that the row came back with its values and at its old place,
    // above the backup console row.
    EXPECT_EQ(table->model()->index(0, 2).data().toString(), QStringLiteral("9000"));
    doc().undoManager().redo();
    EXPECT_EQ(table->model()->rowCount(), 1);
    EXPECT_EQ(stored(), 1);
}

// Typed OSC action cells are kept in the show: the edit marks it changed, is
// undone, is saved and comes back on reopening; rows are dragged into order
// and the first matching row is the one that fires.
TEST_F(ConsoleSetupFilesTest, OSCActionEditsAreSavedUndoneAndOrdered)
{
    window->selectPage(TessalineSetupWindow::OSC);
    QTableView *table = window->tableNamed(QStringLiteral("oscActionsTable"));
    ASSERT_TRUE(table);
    click(QStringLiteral("addOSCAction"));
    click(QStringLiteral("addOSCAction"));
    ASSERT_EQ(table->model()->rowCount(), 2);
    editCell(table, 0, 0, QStringLiteral("/desk/*"));
    editCell(table, 1, 0, QStringLiteral("/desk/go"));
    editCell(table, 1, 1, QStringLiteral("GO"));
    EXPECT_TRUE(doc().isDocumentEdited());
    // Builds a new action list from the document each time, so the checks cover what would be
    // saved and not just the table's model.
    const auto stored = [this] {
        QZOSCActions actions;
        actions.readFromDocument(doc());
        return actions;
    };
    ASSERT_EQ(stored().numberOfActions(), 2);
    EXPECT_EQ(stored().actions()[1].command(), QStringLiteral("GO"));
    // editCell drains events after each cell, which makes each typed cell its own step. This undo
    // therefore empties the command of row 1 and keeps its address.
    doc().undoManager().undo();
    EXPECT_EQ(table->model()->index(1, 1).data().toString(), QString()) << "undo takes the typed command back";
    EXPECT_EQ(stored().actions()[1].command(), QString());
    doc().undoManager().redo();
    EXPECT_EQ(table->model()->index(1, 1).data().toString(), QStringLiteral("GO"));

    // The command cell offers the command words.
    const QModelIndex command = table->model()->index(0, 1);
    table->setCurrentIndex(command);
    table->edit(command);
    auto *box = table->viewport()->findChild<QComboBox *>(QStringLiteral("commandComboBox"));
    ASSERT_TRUE(box);
    EXPECT_EQ(box->count(), QZOSCActions::commandChoices().size());
    // Setting the index from code does not emit activated, which Qt keeps for choices made by the
    // user, so the signal is sent by hand on the next line.
    box->setCurrentIndex(int(QZOSCActions::commandChoices().indexOf(QStringLiteral("master@%p"))));
    Q_EMIT box->activated(box->currentIndex());
    EXPECT_EQ(stored().actions()[0].command(), QStringLiteral("master@%p")) << "a chosen word is taken at once";
    // Escape closes the editor. The chosen word was stored on activation, so it stays, as the
    // match below confirms.
    QTest::keyClick(box, Qt::Key_Escape);
    drainEvents();

    // A received /desk/* matches both rows: the first one fires. Row 1
    // dragged onto row 0 changes that.
    const QZOSCMessage go(QStringLiteral("/desk/*"));
    EXPECT_EQ(stored().actionsMatchingMessage(go).front().command(), QStringLiteral("master@%p"));
    QAbstractItemModel *model = table->model();
    // mimeData returns an object that the caller owns, hence the unique_ptr.
    std::unique_ptr<QMimeData> drag(model->mimeData({model->index(1, 0)}));
    ASSERT_TRUE(drag);
    EXPECT_TRUE(drag->hasFormat(QStringLiteral("osc_action_table_drag")));
    // A table view clears the dragged cells after a move unless told not to.
    EXPECT_FALSE(table->dragDropOverwriteMode());
    // Row and column -1 with a valid parent index is how Qt reports a drop onto an item, here row
    // 0. The dragged row ends up above it.
    ASSERT_TRUE(model->dropMimeData(drag.get(), Qt::MoveAction, -1, -1, model->index(0, 0)));
    EXPECT_EQ(model->index(0, 1).data().toString(), QStringLiteral("GO"));
    EXPECT_EQ(stored().actionsMatchingMessage(go).front().command(), QStringLiteral("GO"));
    // The selection is waited for, as it need not follow the moved row within the drop call
    // itself.
    EXPECT_TRUE(waitFor([&] { return table->selectionModel()->isRowSelected(0, {}); }));
    doc().undoManager().undo();
    EXPECT_EQ(model->index(0, 1).data().toString(), QStringLiteral("master@%p")) << "the move is undone";
    doc().undoManager().redo();

    const QString path = file(QStringLiteral("actions.tsl"));
    CTError error;
    ASSERT_TRUE(doc().saveDocumentAs(path, &error));
    shows.closeAllDocuments();
    ASSERT_TRUE(shows.openDocumentAtPath(path));
    // The window and table fetched earlier belonged to the show that was closed, so both are taken
    // again from the reopened one before any check.
    window = &TessalineSetupWindow::showForShow(*shows.showAt(0));
    table = window->tableNamed(QStringLiteral("oscActionsTable"));
    ASSERT_EQ(table->model()->rowCount(), 2);
    EXPECT_EQ(table->model()->index(0, 0).data().toString(), QStringLiteral("/desk/go"));
    EXPECT_EQ(table->model()->index(0, 1).data().toString(), QStringLiteral("GO"));
    EXPECT_EQ(table->model()->index(1, 0).data().toString(), QStringLiteral("/desk/*"));
    EXPECT_EQ(table->model()->index(1, 1).data().toString(), QStringLiteral("master@%p"));
}

// MIDI action edits mark the show changed and are undone; the rows reorder
// like the OSC rows, and a zero-velocity row is made from the learned note.
TEST_F(ConsoleSetupFilesTest, MIDIActionEditsMarkTheShowAndReorder)
{
    window->selectPage(TessalineSetupWindow::MIDI);
    QTableView *table = window->tableNamed(QStringLiteral("midiActionsTable"));
    ASSERT_TRUE(table);
    click(QStringLiteral("addMIDIAction"));
    CTError error;
    // Saving clears the edited mark that the added row set, so the mark seen after the next edit
    // can come from that edit alone.
    ASSERT_TRUE(doc().saveDocumentAs(file(QStringLiteral("midi.tsl")), &error));
    ASSERT_FALSE(doc().isDocumentEdited());
    editCell(table, 0, 1, QStringLiteral("GO:%v"));
    EXPECT_TRUE(doc().isDocumentEdited()) << "closing now asks to save";
    EXPECT_EQ(c().midiActions()->actions()[0]->action(), QStringLiteral("GO:%v"));

    QLineEdit *detect = window->fieldNamed(QStringLiteral("detectMIDIfield"));
    detect->setFocus();
    // Typing into the detect field stands in for a received note, so no MIDI device is needed.
    QTest::keyClicks(detect, QStringLiteral("on-61"));
    click(QStringLiteral("addNoteToZeroVelocityMIDIAction"));
    ASSERT_EQ(table->model()->rowCount(), 2);
    // The button keeps the note number and changes the kind of event: "on-61" in the field becomes
    // "zv-61" in the new row.
    EXPECT_EQ(table->model()->index(1, 0).data().toString(), QStringLiteral("zv-61"));

    QAbstractItemModel *model = table->model();
    std::unique_ptr<QMimeData> drag(model->mimeData({model->index(1, 0)}));
    // Here the drop is given as row 0 with no parent, which Qt uses for a drop between rows: the
    // dragged row goes in before row 0. The OSC test covers the other form, a drop onto a row.
    ASSERT_TRUE(model->dropMimeData(drag.get(), Qt::MoveAction, 0, 0, {}));
    EXPECT_EQ(model->index(0, 0).data().toString(), QStringLiteral("zv-61"));
    // The edited row has moved down to index 1 with its action intact.
    EXPECT_EQ(c().midiActions()->actions()[1]->action(), QStringLiteral("GO:%v"));
    doc().undoManager().undo();
    EXPECT_EQ(c().midiActions()->actions()[0]->action(), QStringLiteral("GO:%v")) << "the move is undone";
}

TEST_F(ConsoleSetupFilesTest, FaderOptionsSetTheShowsFaders)
{
    QZFaderList &faders = shows.showAt(0)->playback()->faderList();
    faders.addConfigurationWithName(QStringLiteral("Act 1"));
    faders.addConfigurationWithName(QStringLiteral("Act 2"));
    window->selectPage(TessalineSetupWindow::Faders);
    // The configurations were added straight to the fader list, not through the window, so the
    // window is told to refresh.
    window->updateSetupDisplay();
    // Pairs each check box with the fader option it should control, so a box wired to the wrong
    // option fails under its own name.
    const struct
    {
        const char *box;
        std::function<bool()> value;
    } boxes[] = {
        {"fadersLiveChangesbutton", [&] { return faders.allowsLiveChange(); }},
        {"fadersMidiEnabledbutton", [&] { return faders.midiEnabled(); }},
        {"fadersOSCEnabledbutton", [&] { return faders.oscEnabled(); }},
        {"fadersConvertPrevToBumpbutton", [&] { return faders.externalPrevIsBump(); }},
    };
    for (const auto &b : boxes) {
        QCheckBox *box = window->checkBoxNamed(QLatin1String(b.box));
        ASSERT_TRUE(box) << b.box;
        // The starting value is read and not assumed. One click has to turn both the option and
        // the box to its opposite.
        const bool before = b.value();
        EXPECT_EQ(box->isChecked(), before) << b.box;
        // The click lands 8 pixels from the left edge, on the box itself, because the empty part
        // of the row may not take clicks.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
        EXPECT_EQ(b.value(), !before) << b.box;
        EXPECT_EQ(box->isChecked(), !before) << b.box;
    }
    QTableView *configurations = window->tableNamed(QStringLiteral("faderConfigurationsTable"));
    ASSERT_EQ(configurations->model()->rowCount(), 2);
    // No row has been selected yet, so this click has to leave both configurations.
    click(QStringLiteral("removeFaderConfiguration"));
    EXPECT_EQ(faders.numberOfConfigurations(), 2) << "nothing without a selection";
    // With row 0 current, "Act 1" is the one removed. Checking the remaining name, and not just
    // the count, shows that the right one went.
    configurations->setCurrentIndex(configurations->model()->index(0, 0));
    click(QStringLiteral("removeFaderConfiguration"));
    ASSERT_EQ(faders.numberOfConfigurations(), 1);
    EXPECT_EQ(faders.nameOfConfigurationAtIndex(0), QStringLiteral("Act 2"));
    EXPECT_EQ(configurations->model()->rowCount(), 1);
}

} // namespace
} // namespace tessaline::test
