/*
 * Runs the import and export commands of a show's windows the way an operator does, from the menu
 * item or button through the file panel and, for ASCII, the option sheet. Results are then read
 * from the written file or from the document's cue list. The fixture opens one untitled show for
 * each test and keeps a shared fade buffer manager installed while the show is open. Import and
 * export options live in process-wide preferences, so the ASCII tests set the ones they depend on
 * before they trigger a command. Two helpers further down find the open file panel and a button by
 * its title for the tests on save panels.
 */
#include "app/AppTestSupport.h"
#include "ImportPanels.h"
#include "cues/QZCue.h"
#include "cues/QZCueList.h"
#include "document/QZCueDocument.h"
#include "document/QZShowSettings.h"
#include "platform/CTUserDefaults.h"
#include "playback/QZDocumentPlayback.h"
#include "playback/QZFadeBufferManager.h"
#include "playback/QZLiveController.h"
#include "ui/QZConsoleMainWindow.h"
#include "ui/QZShowWindowController.h"
#include "ui/QZShowWindows.h"
#include "app/tables/QZGroupSubListWindowController.h"
#include "cues/QZGroupList.h"
#include "document/CTNotes.h"
#include "platform/CTAttributedString.h"
#include "platform/CTError.h"
#include "ui/tables/CTNotesWindow.h"
#include "ui/tables/QZCueListWindow.h"
#include "ui/tables/QZGroupSubListTableView.h"
#include "ui/tables/QZImportExportMenu.h"
#include "ui/tables/QZOptionSheetDialog.h"
#include "ui/tables/QZTableWindows.h"
#include "ui/tables/QZTrackSheetWindow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace tessaline::test {
namespace {

class ImportExportMenuTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The manager is installed before the show opens, and TearDown withdraws it only after the
        // shows are closed, so an open show has it throughout.
        QZFadeBufferManager::setSharedFadeBufferManager(&manager);
        ASSERT_TRUE(shows.openUntitledDocument());
        show = shows.showAt(0);
        show->document().setModeToLive(false);
        // Gives the show a name, so that the export would have a $$ShowName record to write if its
        // text option were on.
        show->document().settings().setShow(QStringLiteral("The Tempest"));
        show->mainWindow()->show();
    }
    void TearDown() override
    {
        shows.closeAllDocuments();
        QZFadeBufferManager::setSharedFadeBufferManager(nullptr);
    }
    // Finds a command by its exact title, including the single "…" character, and returns nullptr
    // when the menu has no such item.
    QAction *fileItem(const QString &title)
    {
        QMenu &file = QZImportExportMenu::menuNamed(*show->mainWindow()->menuBar(), QStringLiteral("File"));
        for (QAction *action : file.actions())
            if (action->text() == title)
                return action;
        return nullptr;
    }
    template <typename Dialog> Dialog *waitForDialog() { return visibleDialogOf<Dialog>(*show->mainWindow()); }
    // Picks the file in the panel the command opened, as the operator would.
    void choose(const QString &path) { chooseInFilePanel(*show->mainWindow(), path); }
    // Waits for the option sheet, clears one option if a key is given, and presses the button. A
    // failed ASSERT here ends only this helper, not the test that called it.
    void answerSheet(QDialogButtonBox::StandardButton button, const char *untick = nullptr)
    {
        QZOptionSheetDialog *sheet = waitForDialog<QZOptionSheetDialog>();
        ASSERT_TRUE(sheet);
        if (untick) {
            auto *box = qobject_cast<QCheckBox *>(sheet->controlForKey(QLatin1String(untick)));
            // The box has to be ticked beforehand, or clearing it would change nothing and the
            // test would show nothing.
            ASSERT_TRUE(box && box->isChecked());
            setOptionBox(*sheet, QLatin1String(untick), false);
        }
        clickSheetButton(*sheet, button);
    }

    // Members are destroyed in reverse order, so declaring the manager before the shows keeps it
    // alive until they are gone.
    QZFadeBufferManager manager{false};
    QZShowWindows shows;
    // Belongs to the shows object and is not to be used once closeAllDocuments() has run.
    QZShowWindowController *show = nullptr;
    QTemporaryDir dir;
};

TEST_F(ImportExportMenuTest, ExportAsciiAsksForTheOptionsAndWritesOnlyOnOK)
{
    CTUserDefaults &defaults = CTUserDefaults::standardUserDefaults();
    // The sheet takes its boxes from these preferences, and answerSheet() insists that the box it
    // clears starts out ticked.
    defaults.setBoolForKey(true, QStringLiteral("ascii_text_enabled"));
    defaults.setBoolForKey(true, QStringLiteral("ascii_cues_enabled"));
    QAction *exportItem = fileItem(QStringLiteral("Export ASCII…"));
    ASSERT_TRUE(exportItem);

    // The file panel, then the sheet: the text box goes off, OK writes without the show name.
    const QString path = dir.filePath(QStringLiteral("tempest.asc"));
    exportItem->trigger();
    choose(path);
    EXPECT_FALSE(QFile::exists(path)); // nothing before the sheet is answered
    answerSheet(QDialogButtonBox::Ok, "ascii_text_enabled");
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray text = written.readAll();
    EXPECT_TRUE(text.startsWith("Ident 3:0"));
    EXPECT_TRUE(text.endsWith("enddata"));
    // The show name belongs to the text option, so it must be missing although the show has one.
    // The start and end records show that the rest of the file is complete.
    EXPECT_FALSE(text.contains("$$ShowName"));
    // OK also stores the sheet's choice as the new preference. The test therefore switches it on
    // again at the end.
    EXPECT_FALSE(defaults.boolForKey(QStringLiteral("ascii_text_enabled")));

    // Cancel in the sheet writes nothing.
    const QString cancelled = dir.filePath(QStringLiteral("cancelled.asc"));
    exportItem->trigger();
    choose(cancelled);
    answerSheet(QDialogButtonBox::Cancel);
    EXPECT_FALSE(QFile::exists(cancelled));
    defaults.setBoolForKey(true, QStringLiteral("ascii_text_enabled"));
}

TEST_F(ImportExportMenuTest, ImportAsciiMergesTheFileOnlyAfterOK)
{
    CTUserDefaults::standardUserDefaults().setBoolForKey(true, QStringLiteral("ascii_cues_enabled"));
    const QString path = dir.filePath(QStringLiteral("more.asc"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("CUE 9\nCHAN 2@70\nENDDATA\n");
    file.close();
    QZCueDocument &doc = show->document();
    QAction *importItem = fileItem(QStringLiteral("Import ASCII…"));
    ASSERT_TRUE(importItem);

    importItem->trigger();
    choose(path);
    // Cancel is tried first, because after an accepted import cue 9 would exist and its absence
    // could no longer be checked.
    answerSheet(QDialogButtonBox::Cancel);
    EXPECT_FALSE(doc.cues()->existingCueForCueNumber(9));

    importItem->trigger();
    choose(path);
    answerSheet(QDialogButtonBox::Ok);
    ASSERT_TRUE(doc.cues()->existingCueForCueNumber(9));
    EXPECT_DOUBLE_EQ(doc.cues()->existingCueForCueNumber(9)->levelForChannelSubindex(2, 0), 70);
}

// Merged text never obeys its CLEAR records: the sheet shows the clear box as
// it is, off and out of reach, whatever the preference holds for opening.
// An empty file is refused before anything is asked.
TEST_F(ImportExportMenuTest, ImportAsciiShowsClearAsItIsAndRefusesAnEmptyFileFirst)
{
    auto &defaults = CTUserDefaults::standardUserDefaults();
    // The preference is switched on deliberately: the sheet must show the box as off all the same,
    // and the CLEAR ALL record in the file must have no effect.
    defaults.setBoolForKey(true, QStringLiteral("ascii_clear_enabled"));
    defaults.setBoolForKey(true, QStringLiteral("ascii_cues_enabled"));
    const QString path = dir.filePath(QStringLiteral("clear.asc"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("CLEAR ALL\nCUE 9\nCHAN 2@70\nENDDATA\n");
    file.close();
    QZCueDocument &doc = show->document();
    const auto mine = doc.currentCueForMode(0);
    ASSERT_TRUE(mine);
    // Only the number is kept for the later check. Looking the cue up again shows that it is still
    // in the list, which a held pointer would not.
    const float number = mine->number();
    // Channel 3 at 40 marks the show's own data. The imported cue uses channel 2, so this level
    // can survive only if the show was not cleared.
    doc.setCueChannelSubindexLevel(mine, 3, 0, 40);
    QAction *importItem = fileItem(QStringLiteral("Import ASCII…"));
    ASSERT_TRUE(importItem);

    importItem->trigger();
    choose(path);
    QZOptionSheetDialog *sheet = waitForDialog<QZOptionSheetDialog>();
    ASSERT_TRUE(sheet);
    auto *clear = qobject_cast<QCheckBox *>(sheet->controlForKey(QStringLiteral("ascii_clear_enabled")));
    ASSERT_TRUE(clear);
    EXPECT_FALSE(clear->isChecked());
    // Unticked is not enough: the operator must also be unable to tick it.
    EXPECT_FALSE(clear->isEnabled());
    answerSheet(QDialogButtonBox::Ok);
    ASSERT_TRUE(doc.cues()->existingCueForCueNumber(9));
    ASSERT_TRUE(doc.cues()->existingCueForCueNumber(number)) << "the show was not cleared";
    EXPECT_DOUBLE_EQ(doc.cues()->existingCueForCueNumber(number)->levelForChannelSubindex(3, 0), 40);
    EXPECT_TRUE(defaults.boolForKey(QStringLiteral("ascii_clear_enabled"))) << "opening a file keeps its choice";

    // The scripted presenter records alerts in place of showing them, so the refusal can be read
    // without anyone having to answer it.
    const auto alerts = std::make_shared<ScriptedAlerts>();
    const auto previous = AlertPresenter::current();
    AlertPresenter::setCurrent(alerts);
    const QString empty = dir.filePath(QStringLiteral("empty.asc"));
    QFile blank(empty);
    ASSERT_TRUE(blank.open(QIODevice::WriteOnly));
    // The file has three bytes but no text, so blanks and line ends alone count as empty.
    blank.write(" \n\n");
    blank.close();
    importItem->trigger();
    choose(empty);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !alerts->asked.isEmpty(); }));
    // The old presenter goes back before the ASSERT below, which could end the test early.
    AlertPresenter::setCurrent(previous);
    // The sheet from the first import may still exist as a hidden child, so the check is for
    // visible sheets and not for their number.
    for (QZOptionSheetDialog *open : show->mainWindow()->findChildren<QZOptionSheetDialog *>())
        EXPECT_FALSE(open->isVisible()) << "no options are asked for an empty file";
    ASSERT_EQ(alerts->asked.size(), 1);
    EXPECT_EQ(alerts->asked[0], QStringLiteral("The file could not be imported."));
    EXPECT_TRUE(alerts->informed[0].contains(QStringLiteral("empty.asc: The file is empty.")))
        << alerts->informed[0].toStdString();
}

// Cue text merged into a tracking show plays as it was written: the cues it
// brings keep their levels, the zeros it leaves out included, through GOs.
TEST_F(ImportExportMenuTest, ImportedAsciiCuesKeepTheirLevelsInATrackingShow)
{
    auto &defaults = CTUserDefaults::standardUserDefaults();
    defaults.setBoolForKey(true, QStringLiteral("ascii_cues_enabled"));
    // The three cues below are run one straight after the other, so this preference is switched
    // off for them and removed again at the end.
    defaults.setBoolForKey(false, QStringLiteral("no_double_go"));
    const QString path = dir.filePath(QStringLiteral("show1.asc"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Each cue names only the channels it lights. Cue 2 says nothing about channels 1 and 2, which
    // as written means zero, while a tracking show could read it as unchanged.
    file.write("Ident 3:0\nCue 1\nUp 0\nDown 0\nChan 1@50 2@50\nCue 2\nUp 0\nDown 0\nChan 3@70\n"
               "Cue 3\nUp 0\nDown 0\nChan 1@20\nEnddata\n");
    file.close();
    QZCueDocument &doc = show->document();
    doc.setTrackingMode(true);
    fileItem(QStringLiteral("Import ASCII…"))->trigger();
    choose(path);
    answerSheet(QDialogButtonBox::Ok);
    ASSERT_TRUE(doc.cues()->existingCueForCueNumber(3));

    QZLiveController &live = show->playback()->liveController();
    live.windowDidBecomeKey();
    // All three cues run before any level is checked, so a stored level changed by a later GO
    // would be noticed as well.
    for (const char *number : {"1", "2", "3"})
        live.goToCueNamed(QString::fromLatin1(number));
    struct Level
    {
        float cue;
        qint64 channel;
        double level;
    };
    // The zeros are the telling cases. If levels were carried forward, cue 2 would have channel 1
    // at 50, and cue 3 would have channel 3 at 70.
    for (const Level &l : {Level{2, 1, 0}, Level{2, 2, 0}, Level{2, 3, 70}, Level{3, 1, 20}, Level{3, 2, 0},
                           Level{3, 3, 0}})
        EXPECT_DOUBLE_EQ(doc.cues()->existingCueForCueNumber(l.cue)->levelForChannelSubindex(l.channel, 0), l.level)
            << "cue " << l.cue << " channel " << l.channel;
    defaults.removeObjectForKey(QStringLiteral("no_double_go"));
}

} // namespace
} // namespace tessaline::test

namespace tessaline::test {
namespace {

// The file panel open on any window, or nullptr.
QFileDialog *openPanel()
{
    // Polls until a panel is visible and returns nullptr if none appears in time. If several are
    // open the last one found wins, so callers close a panel before opening another.
    QFileDialog *found = nullptr;
    (void)QTest::qWaitFor([&] {
        // findChildren() leaves out the widget it is called on, so a panel is found through its
        // parent window.
        for (QWidget *top : QApplication::topLevelWidgets())
            for (QFileDialog *panel : top->findChildren<QFileDialog *>())
                if (panel->isVisible())
                    found = panel;
        return found != nullptr;
    });
    return found;
}

// Returns the first button with exactly this text, or nullptr if the window has none.
QPushButton *buttonTitled(QWidget &window, const QString &title)
{
    for (QPushButton *button : window.findChildren<QPushButton *>())
        if (button->text() == title)
            return button;
    return nullptr;
}

// Every save panel a show's windows open starts in the folder of the show's
// file (the home folder while it has none), never in the folder the program
// was started from, and proposes a name made from the show's.
TEST_F(ImportExportMenuTest, SavePanelsStartInTheShowsFolder)
{
    QZCueDocument &doc = show->document();
    // A cue and a notes page are made first, so the sheets and the notes window have content when
    // their save commands run.
    doc.cues()->cueForCueNumberCreateChannelsSetup(1, true, doc.channelsSetup().get());
    doc.createNotes();
    // Each opens one panel; none is answered.
    const std::pair<const char *, std::function<void()>> commands[] = {
        {"Export ASCII", [&] { fileItem(QStringLiteral("Export ASCII…"))->trigger(); }},
        {"Export Channel Data", [&] { fileItem(QStringLiteral("Export Channel Data…"))->trigger(); }},
        {"track sheet Export",
         [&] { buttonTitled(QZTableWindows::openTrackSheet(*show), QStringLiteral("Export…"))->click(); }},
        {"cue sheet Save HTML",
         [&] { buttonTitled(QZTableWindows::openCueSheet(*show), QStringLiteral("Save HTML…"))->click(); }},
        {"notes Save", [&] { QZTableWindows::openNotes(*show).buttonNamed(QStringLiteral("Save…"))->click(); }},
        {"groups Save HTML",
         [&] {
             QZTableWindows::openGroupSubList(*show, QZGroupSubListWindowController::GroupMode)
                 .findChild<QAction *>(QStringLiteral("saveHTML"))
                 ->trigger();
         }},
    };
    // Runs the commands one by one and rejects each panel before the next, because openPanel()
    // cannot tell two panels apart. Nothing is written.
    const auto startFolders = [&](const QString &expected, const char *when) {
        for (const auto &[name, open] : commands) {
            open();
            QFileDialog *panel = openPanel();
            ASSERT_TRUE(panel) << name;
            EXPECT_EQ(panel->directory().absolutePath(), QDir(expected).absolutePath()) << name << ' ' << when;
            panel->reject();
        }
    };
    // The untitled round has to come first: once the show is saved it has a file, and the home
    // folder no longer applies.
    startFolders(QDir::homePath(), "untitled");

    CTError error;
    const QString file = dir.filePath(QStringLiteral("rtB.qzcues"));
    ASSERT_TRUE(doc.saveDocumentAs(file, &error)) << error.description().toStdString();
    startFolders(dir.path(), "saved");

    // The notes page proposes the show's name without its extension.
    QZTableWindows::openNotes(*show).buttonNamed(QStringLiteral("Save…"))->click();
    QFileDialog *panel = openPanel();
    ASSERT_TRUE(panel);
    // The show's file rtB.qzcues gives the stem "rtB", to which the notes page adds "-note-1.rtf".
    EXPECT_EQ(panel->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->text(), QStringLiteral("rtB-note-1.rtf"));
    panel->reject();
}

// The group list's "Save HTML…" writes the list's page where the operator
// chose: every group with its number and "what" text.
TEST_F(ImportExportMenuTest, TheGroupListIsSavedAsAnHTMLPage)
{
    QZCueDocument &doc = show->document();
    // The number 2.5 checks that a fractional group number reaches the page whole.
    for (const auto &[number, what] : {std::pair{1.0f, "Warm wash"}, std::pair{2.5f, "Storm specials"}})
        doc.groups()
            ->cueForCueNumberCreateChannelsSetup(number, true, doc.channelsSetup().get())
            ->setWhat(CTAttributedString(QString::fromLatin1(what)));
    QZGroupSubListTableView &groups = QZTableWindows::openGroupSubList(*show, QZGroupSubListWindowController::GroupMode);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(groups.window()));
    QAction *save = groups.findChild<QAction *>(QStringLiteral("saveHTML"));
    ASSERT_TRUE(save);
    save->trigger();
    QFileDialog *panel = openPanel();
    ASSERT_TRUE(panel);
    // The proposed name is checked before the test overwrites it with its own path.
    EXPECT_EQ(panel->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->text(),
              doc.nameForAuxWindowTitle() + QStringLiteral("-Group List.html"));
    const QString path = dir.filePath(QStringLiteral("groups.html"));
    // A full path in the name field overrides the panel's folder, so the page lands in the
    // temporary directory.
    panel->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(path);
    // QFileDialog makes accept() protected, whereas QDialog has it public. The call is virtual, so
    // the file dialog's own version still runs.
    static_cast<QDialog *>(panel)->accept();
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QString page = QString::fromUtf8(written.readAll());
    EXPECT_TRUE(page.contains(QLatin1String("Warm wash"))) << page.toStdString();
    EXPECT_TRUE(page.contains(QLatin1String("Storm specials")));
    EXPECT_TRUE(page.contains(QLatin1String("<b>2.5</b>")));
    // Trimming allows for a final line break, and the closing tag shows that the page was written
    // to its end.
    EXPECT_TRUE(page.trimmed().endsWith(QLatin1String("</html>")));
}

} // namespace
} // namespace tessaline::test
