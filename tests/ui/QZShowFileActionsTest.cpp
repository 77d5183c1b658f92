#include "app/QZDisplayModes.h"
#include "app/QZDocumentOpener.h"
#include "app/QZShowRemoteControl.h"
#include "commandline/QZCommandLineController.h"
#include "cues/QZCue.h"
#include "cues/QZCueList.h"
#include "cues/QZLiveCue.h"
#include "document/CTNote.h"
#include "document/CTNotes.h"
#include "document/QZCueDocWindowAttributes.h"
#include "document/QZCueDocument.h"
#include "document/QZShowSettings.h"
#include "foundation/QZBackgroundFileWriter.h"
#include "platform/CTError.h"
#include "platform/LocalFileNames.h"
#include "platform/CTUndoManager.h"
#include "platform/CTUserDefaults.h"
#include "playback/QZDocumentPlayback.h"
#include "playback/QZEffectList.h"
#include "playback/QZFadeBufferManager.h"
#include "playback/QZFaderList.h"
#include "playback/QZLiveController.h"
#include "playback/QZLiveStateKeeper.h"
#include "playback/QZSequenceList.h"
#include "remote/QZMIDIAction.h"
#include "remote/QZMIDIActions.h"
#include "remote/QZRemoteControl.h"
#include "ui/QZConsoleMainWindow.h"
#include "ui/QZCueDocumentAuxWindow.h"
#include "ui/QZCueView.h"
#include "ui/QZReadNotesSheet.h"
#include "ui/QZShowFileActions.h"
#include "ui/QZShowWindowController.h"
#include "ui/QZShowWindows.h"
#include "app/inspector/QZInspectorTabs.h"
#include "ui/inspector/QZInspectorPane.h"
#include "ui/patch/PatchWindows.h"
#include "ui/patch/QZPatchTableWindow.h"
#include "ui/playback/QZEffectsWindow.h"
#include "ui/playback/QZPlaybackPanes.h"
#include "ui/playback/QZSequencesWindow.h"
#include "ui/playback/QZStoredWindowFrame.h"
#include "ui/setup/TessalineSetupWindow.h"
#include "ui/tables/QZCueListWindow.h"
#include "ui/tables/CTNotesWindow.h"
#include "ui/tables/QZTableWindows.h"
#include "ui/tables/QZTrackSheetWindow.h"
#include "ui/setup/TessalineSetupWindow.h"

#include "common/WaitFor.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QFileDialog>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTableView>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTextEdit>

#include <algorithm>
#include <cstring>
#include <map>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace tessaline::test {
namespace {

using Answer = QZShowFileActions::UnsavedAnswer;

// A show window with its File menu; the dialogs answer from the fixture and
// record what they were asked.
class ShowFileActionsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QZFadeBufferManager::setSharedFadeBufferManager(&manager);
        QZShowFileActions::Dialogs dialogs;
        dialogs.chooseFilesToOpen = [this](QWidget *) { return openPaths; };
        dialogs.chooseSavePath = [this](QWidget *, const QString &, const QString &proposed, const QStringList &filters,
                                        int *chosen) {
            proposedPaths << proposed;
            offeredFilters = filters;
            if (chosen)
                *chosen = chosenFilter;
            return savePath;
        };
        dialogs.askAboutUnsavedChanges = [this](QWidget *, const QString &name) {
            askedAbout << name;
            return answer;
        };
        dialogs.confirmRevert = [](QWidget *, const QString &) { return true; };
        dialogs.showError = [this](QWidget *, const QString &message, const QString &reason) {
            errors << message + QLatin1Char(' ') + reason;
        };
        dialogs.runAsciiOptions = [this](QWidget *, bool input) {
            asciiSheets << input;
            // As the operator leaves the sheet: cues, groups, subs and the patch taken.
            for (const char *key : {"ascii_cues_enabled", "ascii_groups_enabled", "ascii_subs_enabled",
                                    "ascii_patch_enabled", "ascii_text_enabled"})
                CTUserDefaults::standardUserDefaults().setBoolForKey(true, QString::fromLatin1(key));
            return asciiAnswer;
        };
        dialogs.showReadNotes = [this](QWidget *, const QString &name, const QString &notes) {
            readNotes << name + QLatin1Char(' ') + notes;
        };
        QZShowFileActions::setDialogs(std::move(dialogs));
        ASSERT_TRUE(shows.openUntitledDocument());
        show = shows.showAt(0);
        QZShowFileActions::install(fileMenu, *show, shows);
    }
    void TearDown() override
    {
        shows.closeAllDocuments();
        QZShowFileActions::setDialogs({});
        QZFadeBufferManager::setSharedFadeBufferManager(nullptr);
    }
    // A new show's file at the path, written by a show of no window.
    static bool writeNewShow(const QString &path)
    {
        QZCueDocument writer;
        writer.windowControllerDidLoadNib();
        CTError error;
        return writer.saveDocumentAs(path, &error);
    }
    // An undoable level change in the show's current cue.
    void changeLevel(qint64 channel, float level)
    {
        QZCueDocument &document = show->document();
        document.setCueChannelSubindexLevel(document.currentCueForMode(0), channel, 0, level);
        QCoreApplication::processEvents(); // the edit's undo group closes with the event-loop pass
    }
    QAction *command(const QString &title) const
    {
        for (QAction *action : fileMenu.actions())
            if (action->text().remove(QLatin1Char('&')).startsWith(title))
                return action;
        return nullptr;
    }

    QZFadeBufferManager manager{false};
    QZShowWindows shows;
    QZShowWindowController *show = nullptr;
    QMenu fileMenu;
    QTemporaryDir folder;
    QStringList openPaths;
    QString savePath;
    int chosenFilter = 0;
    Answer answer = Answer::Cancel;
    bool asciiAnswer = true;
    QList<bool> asciiSheets; // true: the sheet for reading
    QStringList readNotes;
    QStringList proposedPaths, offeredFilters, askedAbout, errors;
};

TEST_F(ShowFileActionsTest, SavingAnUntitledShowAsksForAFileAndTheTitleFollows)
{
    changeLevel(2, 30);
    ASSERT_TRUE(show->document().isDocumentEdited());
    EXPECT_TRUE(show->mainWindow()->isWindowModified());

    // Save As answers Ctrl+Shift+S, as on every Linux desktop.
    EXPECT_EQ(command(QStringLiteral("Save As"))->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    savePath = folder.filePath(QStringLiteral("Hamlet"));
    const QString untitled = show->document().displayName(); // "Untitled", "Untitled 2", ...
    command(QStringLiteral("Save"))->trigger();
    // An untitled show is proposed in the home folder, wherever the program was started.
    EXPECT_EQ(proposedPaths.value(0), QDir::homePath() + u'/' + untitled + QStringLiteral(".qzcues"));
    const QString saved = folder.filePath(QStringLiteral("Hamlet.qzcues"));
    EXPECT_TRUE(QFile::exists(saved)) << "the show's suffix is added";
    EXPECT_EQ(show->document().fileURL(), saved);
    EXPECT_FALSE(show->document().isDocumentEdited());
    EXPECT_FALSE(show->mainWindow()->isWindowModified());
    EXPECT_TRUE(show->mainWindow()->windowTitle().startsWith(QStringLiteral("Hamlet.qzcues")));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();

    // Opening the same file again brings its window forward.
    openPaths = {saved};
    QZShowFileActions::openShows(shows, show->mainWindow());
    EXPECT_EQ(shows.numberOfOpenDocuments(), 1);
}

// Every window of the show is titled with the show's name, in one form, and
// follows the name when the show is saved under another.
TEST_F(ShowFileActionsTest, EveryWindowOfTheShowFollowsItsNameAfterSaveAs)
{
    QZTableWindows::openCueSheet(*show);
    QZTableWindows::openTrackSheet(*show);
    QZTableWindows::openNotes(*show);
    QZEffectsWindow &effects = show->playbackPanes()->showEffectsWindow();
    QZSequencesWindow &sequences =
        QZSequencesWindow::showSequencesWindow(*show->playback(), *show->playbackPanes()->liveControlsDock());
    TessalineSetupWindow &setup = TessalineSetupWindow::showForShow(*show);
    QZPatchTableWindow *patch = openPatchTable(*show);
    ASSERT_TRUE(patch);
    const auto titles = [&] {
        return QStringList{show->auxWindowIfMade(QStringLiteral("Cue Sheet"))->windowTitle(),
                           show->auxWindowIfMade(QStringLiteral("Track Sheet"))->windowTitle(),
                           show->auxWindowIfMade(QStringLiteral("Notes"))->windowTitle(),
                           effects.windowTitle(), sequences.windowTitle(), setup.windowTitle(), patch->windowTitle()};
    };
    const QString untitled = show->document().displayName();
    EXPECT_EQ(titles(), (QStringList{untitled + QStringLiteral(" - Cue Sheet"), untitled + QStringLiteral(" - Track Sheet"),
                                     untitled + QStringLiteral(" - Notes"), untitled + QStringLiteral(" - Effects"),
                                     untitled + QStringLiteral(" - Sequences"), untitled + QStringLiteral(" - Setup"),
                                     untitled + QStringLiteral(" - Patch")}));

    savePath = folder.filePath(QStringLiteral("Rig.qzcues"));
    command(QStringLiteral("Save As"))->trigger();
    ASSERT_EQ(show->document().fileURL(), savePath);
    EXPECT_EQ(titles(), (QStringList{QStringLiteral("Rig - Cue Sheet"), QStringLiteral("Rig - Track Sheet"),
                                     QStringLiteral("Rig - Notes"), QStringLiteral("Rig - Effects"),
                                     QStringLiteral("Rig - Sequences"), QStringLiteral("Rig - Setup"),
                                     QStringLiteral("Rig - Patch")}));
}

// The program's own panels: Open lists shows and cue text together by
// default and starts in the home folder, as Save As does (not wherever the
// program was started from), or in the show's own folder once it has a file.
TEST_F(ShowFileActionsTest, TheFilePanelsListBothKindsAndStartInTheHomeOrTheShowsFolder)
{
    QZShowFileActions::setDialogs({});
    struct Seen
    {
        QStringList filters;
        QString selectedFilter, folder;
    };
    // Notes what the next panel offers, then cancels it.
    const auto nextPanel = [](const std::function<void()> &open) {
        Seen seen;
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, &look, [&] {
            if (auto *panel = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
                look.stop();
                seen = {panel->nameFilters(), panel->selectedNameFilter(), panel->directory().absolutePath()};
                panel->reject();
            }
        });
        look.start(20);
        open();
        return seen;
    };

    const Seen opening = nextPanel([&] { command(QStringLiteral("Open"))->trigger(); });
    ASSERT_FALSE(opening.filters.isEmpty()) << "no Open panel";
    EXPECT_TRUE(opening.selectedFilter.contains(QStringLiteral("*.qzcues"))
                && opening.selectedFilter.contains(QStringLiteral("*.asc")))
        << opening.selectedFilter.toStdString();
    ASSERT_NE(QDir::currentPath(), QDir::homePath()) << "the test runs in its build folder";
    EXPECT_EQ(opening.folder, QDir(QDir::homePath()).absolutePath()) << "not the folder the program started in";

    Seen saving = nextPanel([&] { command(QStringLiteral("Save As"))->trigger(); });
    EXPECT_EQ(saving.folder, QDir::homePath());
    ASSERT_TRUE(show->saveDocumentAs(folder.filePath(QStringLiteral("Rig.qzcues"))));
    saving = nextPanel([&] { command(QStringLiteral("Save As"))->trigger(); });
    EXPECT_EQ(saving.folder, QDir(folder.path()).absolutePath());
}

// The inspector tab in front when the show was saved is in front when it
// opens again, whichever it was.
TEST_F(ShowFileActionsTest, AShowReopensWithItsInspectorTabInFront)
{
    const auto pane = [](QZShowWindowController &s) { return s.mainWindow()->findChild<QZInspectorPane *>(); };
    const QString path = folder.filePath(QStringLiteral("Tabs.qzcues"));
    for (const int tab : {int(QZInspectorTabs::Patch), int(QZInspectorTabs::Groups), int(QZInspectorTabs::Faders)}) {
        ASSERT_TRUE(pane(*show));
        pane(*show)->showTab(tab);
        ASSERT_TRUE(show->saveDocumentAs(path));
        shows.closeAllDocuments();
        CTError error;
        ASSERT_TRUE(shows.openDocumentAtPath(path, &error)) << error.description().toStdString();
        show = shows.showForPath(path);
        ASSERT_TRUE(show);
        QCoreApplication::processEvents();
        EXPECT_EQ(pane(*show)->tabWidget()->currentIndex(), tab);
        EXPECT_EQ(show->document().settings().selectedTab(), tab);
    }
}

TEST_F(ShowFileActionsTest, AFailedSaveIsShownAndTheShowStaysChanged)
{
    changeLevel(2, 30);
    savePath = folder.filePath(QStringLiteral("no-such-folder/Hamlet.qzcues"));
    EXPECT_FALSE(QZShowFileActions::save(*show));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(QStringLiteral("could not be saved"))) << errors[0].toStdString();
    EXPECT_TRUE(show->document().isDocumentEdited());
    EXPECT_TRUE(show->document().fileURL().isEmpty());
    EXPECT_TRUE(show->mainWindow()->isWindowModified());
}

TEST_F(ShowFileActionsTest, ClosingAChangedShowAsksFirst)
{
    // Unchanged: it closes without a question.
    changeLevel(2, 30);
    struct Case
    {
        Answer answer;
        QString savePath; // what the save panel answers (empty: cancelled)
        bool closes;
    };
    const Case cases[] = {
        {Answer::Cancel, {}, false},
        {Answer::Save, {}, false}, // the save panel was cancelled
        {Answer::Save, QStringLiteral("Kept.qzcues"), true},
    };
    for (const Case &c : cases) {
        answer = c.answer;
        savePath = c.savePath.isEmpty() ? QString() : folder.filePath(c.savePath);
        EXPECT_EQ(QZShowFileActions::mayClose(*show), c.closes) << int(c.answer);
    }
    EXPECT_EQ(askedAbout.size(), 3);
    EXPECT_FALSE(show->document().isDocumentEdited()) << "saved before closing";

    // A changed show whose owner lets it go closes unsaved; the window's
    // close asks through the same question.
    changeLevel(3, 40);
    answer = Answer::Cancel;
    show->mainWindow()->close();
    EXPECT_FALSE(show->isClosing()) << "cancelled";
    EXPECT_FALSE(shows.reviewUnsavedDocuments(&QZShowFileActions::mayClose)) << "quit cancelled";
    answer = Answer::Discard;
    EXPECT_TRUE(shows.reviewUnsavedDocuments(&QZShowFileActions::mayClose));
    show->mainWindow()->close();
    EXPECT_TRUE(show->isClosing());
}

TEST_F(ShowFileActionsTest, RevertReadsTheSavedShowAndACopyLeavesTheShowItsFile)
{
    QZShowSettings &settings = show->document().settings();
    settings.setUndoableVenue(QStringLiteral("Globe"));
    QCoreApplication::processEvents();
    savePath = folder.filePath(QStringLiteral("Hamlet.qzcues"));
    ASSERT_TRUE(QZShowFileActions::saveAs(*show));

    show->document().settings().setUndoableVenue(QStringLiteral("Rose"));
    QCoreApplication::processEvents();
    ASSERT_TRUE(QZShowFileActions::revert(*show));
    EXPECT_EQ(show->document().settings().venue(), QStringLiteral("Globe"));
    EXPECT_FALSE(show->document().isDocumentEdited());

    // A copy as ASCII text: the show keeps its own file and stays as it was.
    changeLevel(4, 70);
    savePath = folder.filePath(QStringLiteral("Hamlet copy"));
    chosenFilter = 1;
    asciiAnswer = false;
    EXPECT_FALSE(QZShowFileActions::saveCopy(*show)) << "the ASCII options were cancelled";
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("Hamlet copy.asc"))));
    asciiAnswer = true;
    ASSERT_TRUE(QZShowFileActions::saveCopy(*show));
    EXPECT_EQ(asciiSheets, QList<bool>({false, false})) << "the sheet for writing, each time";
    EXPECT_EQ(offeredFilters.size(), 2);
    EXPECT_TRUE(QFile::exists(folder.filePath(QStringLiteral("Hamlet copy.asc"))));
    EXPECT_EQ(show->document().fileURL(), folder.filePath(QStringLiteral("Hamlet.qzcues")));
    EXPECT_TRUE(show->document().isDocumentEdited());
}

// After a crash the show opens first, with its stage; a temporary copy the
// operator then takes comes into that show in place: its cues, the show's own
// file, marked changed, and the live state left on stage.
TEST_F(ShowFileActionsTest, ATemporaryCopyTakenIntoTheOpenShowKeepsItsFileAndItsStage)
{
    CTUserDefaults &defaults = CTUserDefaults::standardUserDefaults();
    defaults.setObjectForKey(folder.filePath(QStringLiteral("snapshots")), QStringLiteral("snapshot_directory"));
    defaults.setBoolForKey(true, QStringLiteral("save_tmp_on_record"));
    QZCueDocument &document = show->document();
    document.cues()->cueForCueNumberCreateChannelsSetup(1, true, document.channelsSetup().get())
        ->setChannelSubindexLevel(1, 0, 50);
    savePath = folder.filePath(QStringLiteral("Hamlet.qzcues"));
    ASSERT_TRUE(QZShowFileActions::saveAs(*show));
    // Cue 3 recorded after the save: only the copy has it.
    document.cues()->cueForCueNumberCreateChannelsSetup(3, true, document.channelsSetup().get());
    ASSERT_TRUE(document.saveTemporaryFile());
    QZBackgroundFileWriter::shared().waitUntilIdle();
    const QString copy = QZCueDocument::temporaryFilePathForShow(savePath);
    ASSERT_TRUE(QFile::exists(copy));
    ASSERT_TRUE(QZShowFileActions::revert(*show));
    ASSERT_FALSE(document.cues()->existingCueForCueNumber(3));

    show->installLiveStateKeeper();
    ASSERT_TRUE(show->liveStateKeeper());
    show->playback()->liveController().goToCueNamed(QStringLiteral("1"));
    EXPECT_FALSE(shows.takeCopyIntoOpenDocument(folder.filePath(QStringLiteral("other.qzcues")), copy));
    ASSERT_TRUE(shows.takeCopyIntoOpenDocument(savePath, copy));
    EXPECT_TRUE(document.cues()->existingCueForCueNumber(3));
    EXPECT_EQ(document.fileURL(), savePath);
    EXPECT_TRUE(document.isDocumentEdited());
    ASSERT_TRUE(document.liveCue()->currentCue());
    EXPECT_FLOAT_EQ(document.liveCue()->currentCue()->number(), 1) << "the cue on stage stays on stage";
    defaults.removeObjectForKey(QStringLiteral("save_tmp_on_record"));
    defaults.removeObjectForKey(QStringLiteral("snapshot_directory"));
}

// A file another window holds is never written over by a save as or a
// copy, by any spelling of its path: the operator is told why, both shows
// and the file stay as they were, and the other window saves as ever.
TEST_F(ShowFileActionsTest, SavingOntoAFileAnotherWindowHoldsIsRefusedWithTheReason)
{
    const QString n1 = folder.filePath(QStringLiteral("n1.qzcues"));
    ASSERT_TRUE(writeNewShow(n1));
    ASSERT_TRUE(shows.openDocumentAtPath(n1));
    ASSERT_EQ(shows.numberOfOpenDocuments(), 2);
    QZShowWindowController *other = shows.showForPath(n1);
    ASSERT_TRUE(other);
    QFile file(n1);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    ASSERT_TRUE(QFile::link(n1, folder.filePath(QStringLiteral("link.qzcues"))));

    changeLevel(2, 30);
    const QString untitled = show->document().displayName();
    struct Attempt
    {
        const char *what;
        QString path;
        bool (*save)(QZShowWindowController &);
    } const attempts[] = {{"save as", n1, &QZShowFileActions::saveAs},
                          {"save as by a link", folder.filePath(QStringLiteral("link.qzcues")), &QZShowFileActions::saveAs},
                          {"save a copy", n1, &QZShowFileActions::saveCopy}};
    for (const Attempt &attempt : attempts) {
        errors.clear();
        savePath = attempt.path;
        EXPECT_FALSE(attempt.save(*show)) << attempt.what;
        ASSERT_EQ(errors.size(), 1) << attempt.what;
        EXPECT_TRUE(errors[0].contains(QStringLiteral("\u201cn1.qzcues\u201d is open in another window")))
            << errors[0].toStdString();
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), before) << attempt.what;
        file.close();
        EXPECT_TRUE(show->document().fileURL().isEmpty()) << attempt.what;
        EXPECT_EQ(show->document().displayName(), untitled);
        EXPECT_TRUE(show->document().isDocumentEdited());
    }
    other->document().settings().setUndoableVenue(QStringLiteral("Globe"));
    QCoreApplication::processEvents();
    errors.clear();
    EXPECT_TRUE(QZShowFileActions::save(*other)) << errors.join(u'\n').toStdString();
}

// Writing the temporary copy fails: the show's window says so at once (the
// changes since the last save are unguarded), and stops saying it once a
// copy is written again.
TEST_F(ShowFileActionsTest, ATemporaryCopyThatCannotBeWrittenIsSaidInTheWindow)
{
    CTUserDefaults &defaults = CTUserDefaults::standardUserDefaults();
    defaults.setObjectForKey(folder.filePath(QStringLiteral("snapshots")), QStringLiteral("snapshot_directory"));
    defaults.setBoolForKey(true, QStringLiteral("save_tmp_on_record"));
    savePath = folder.filePath(QStringLiteral("Hamlet.qzcues"));
    ASSERT_TRUE(QZShowFileActions::saveAs(*show));
    QLabel *notice = show->mainWindow()->fileNotice();
    ASSERT_TRUE(notice);
    EXPECT_TRUE(notice->isHidden());
    // A folder in the copy's place: the copy cannot replace it.
    const QString copy = QZCueDocument::temporaryFilePathForShow(savePath);
    ASSERT_TRUE(QDir().mkpath(copy));
    show->document().settings().setUndoableVenue(QStringLiteral("Globe"));
    QCoreApplication::processEvents();
    ASSERT_TRUE(show->document().saveTemporaryFile());
    EXPECT_TRUE(waitFor([&] { return !notice->isHidden(); }));
    EXPECT_TRUE(notice->text().contains(QStringLiteral("cannot be written"))) << notice->text().toStdString();
    EXPECT_TRUE(notice->text().contains(QFileInfo(copy).fileName())) << notice->text().toStdString();

    ASSERT_TRUE(QDir(copy).removeRecursively());
    show->document().settings().setUndoableVenue(QStringLiteral("Rose"));
    QCoreApplication::processEvents();
    ASSERT_TRUE(show->document().saveTemporaryFile());
    EXPECT_TRUE(waitFor([&] { return notice->isHidden(); })) << notice->text().toStdString();
    EXPECT_TRUE(QFileInfo(copy).isFile());
    defaults.removeObjectForKey(QStringLiteral("save_tmp_on_record"));
    defaults.removeObjectForKey(QStringLiteral("snapshot_directory"));
}

// A session that only looked at the show (modes switched, Live and GO, the
// window moved) leaves no temporary copy to be offered as unsaved work at the
// next launch, even when it ends without a question (a stop from the
// system); a change to the show does.
TEST_F(ShowFileActionsTest, OnlyChangesToTheShowLeaveATemporaryCopy)
{
    CTUserDefaults &defaults = CTUserDefaults::standardUserDefaults();
    defaults.setObjectForKey(folder.filePath(QStringLiteral("snapshots")), QStringLiteral("snapshot_directory"));
    defaults.setBoolForKey(true, QStringLiteral("save_tmp_on_record"));
    QZCueDocument &document = show->document();
    for (float number : {1.0f, 2.0f})
        document.cues()->cueForCueNumberCreateChannelsSetup(number, true, document.channelsSetup().get())
            ->setChannelSubindexLevel(1, 0, number * 30);
    savePath = folder.filePath(QStringLiteral("Hamlet.qzcues"));
    ASSERT_TRUE(QZShowFileActions::saveAs(*show));
    const QString copy = QZCueDocument::temporaryFilePathForShow(savePath);

    QZDisplayModes *modes = show->displayModes();
    ASSERT_TRUE(modes);
    modes->setCueDisplayMode();
    QCoreApplication::processEvents();
    modes->setSubDisplayMode();
    QCoreApplication::processEvents();
    modes->setModeToLive(true);
    QCoreApplication::processEvents();
    QZLiveController &live = show->playback()->liveController();
    live.go();
    live.go();
    show->mainWindow()->move(show->mainWindow()->pos() + QPoint(40, 30));
    show->mainWindow()->resize(show->mainWindow()->size() - QSize(20, 10));
    QCoreApplication::processEvents();
    // The mode switches are steps to undo: a close would keep a copy of an edited show.
    ASSERT_TRUE(document.isDocumentEdited());
    document.temporaryCopyWillClose();
    QZBackgroundFileWriter::shared().waitUntilIdle();
    EXPECT_FALSE(QFile::exists(copy)) << "nothing of the show changed";

    document.setCueChannelSubindexLevel(document.cues()->existingCueForCueNumber(2), 4, 0, 70);
    QCoreApplication::processEvents();
    document.temporaryCopyWillClose();
    QZBackgroundFileWriter::shared().waitUntilIdle();
    EXPECT_TRUE(QFile::exists(copy)) << "a level is work to keep";
    defaults.removeObjectForKey(QStringLiteral("save_tmp_on_record"));
    defaults.removeObjectForKey(QStringLiteral("snapshot_directory"));
}

// The names in a folder as the file system holds them (Qt leaves out those
// that are not UTF-8).
QList<QByteArray> namesInFolder(const QString &folder)
{
    QList<QByteArray> names;
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return names;
    while (const dirent *entry = ::readdir(dir))
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names << QByteArray(entry->d_name);
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

QByteArray bytesAtLocalPath(const QByteArray &path)
{
    QByteArray bytes;
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return bytes;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, qsizetype(n));
    ::close(fd);
    return bytes;
}

// A show whose file name is not UTF-8 (Latin-1 from an older system) opens
// as any other, under its name as it reads, and a save replaces that very
// file: no second file of a look-alike name appears beside it.
TEST_F(ShowFileActionsTest, AShowWhoseFileNameIsNotUtf8OpensAndSavesInPlace)
{
    const QString plain = folder.filePath(QStringLiteral("plain.qzcues"));
    {
        QZCueDocument writer;
        writer.windowControllerDidLoadNib();
        writer.settings().setShow(QStringLiteral("Caf\u00e9"));
        CTError error;
        ASSERT_TRUE(writer.saveDocumentAs(plain, &error));
    }
    const QByteArray latin1 = QFile::encodeName(folder.path()) + "/caf\xe9.qzcues";
    ASSERT_EQ(::rename(QFile::encodeName(plain).constData(), latin1.constData()), 0);
    ASSERT_FALSE(isNameableByQt(latin1));

    const QString openable = openableFilePath(latin1, folder.filePath(QStringLiteral("links")));
    CTError error;
    ASSERT_TRUE(shows.openDocumentAtPath(openable, &error)) << error.description().toStdString();
    QZShowWindowController *opened = shows.showForPath(openable);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->document().settings().show(), QStringLiteral("Caf\u00e9"));
    EXPECT_EQ(opened->document().displayName(), QStringLiteral("caf\ufffd.qzcues"));
    EXPECT_EQ(openableFilePath(latin1, folder.filePath(QStringLiteral("links"))), openable) << "one link per file";

    opened->document().settings().setUndoableVenue(QStringLiteral("Globe"));
    QCoreApplication::processEvents();
    ASSERT_TRUE(QZShowFileActions::save(*opened)) << errors.join(u'\n').toStdString();
    EXPECT_TRUE(bytesAtLocalPath(latin1).contains("Globe"));
    EXPECT_EQ(namesInFolder(folder.path()), QList<QByteArray>({QByteArray("caf\xe9.qzcues"), QByteArray("links")}));
}

// The link a non-UTF-8 name is opened through is only a way in: a save
// goes to the file that was opened even when the link has been made to lead
// elsewhere since.
TEST_F(ShowFileActionsTest, AShowOpenedThroughALinkSavesToTheFileItOpened)
{
    const QString plain = folder.filePath(QStringLiteral("plain.qzcues"));
    ASSERT_TRUE(writeNewShow(plain));
    ASSERT_TRUE(QDir().mkpath(folder.filePath(QStringLiteral("show"))));
    const QByteArray latin1 = QFile::encodeName(folder.path()) + "/show/caf\xe9.qzcues";
    ASSERT_TRUE(QFile::copy(plain, folder.filePath(QStringLiteral("other.qzcues"))));
    ASSERT_EQ(::rename(QFile::encodeName(plain).constData(), latin1.constData()), 0);
    const QString openable = openableFilePath(latin1, folder.filePath(QStringLiteral("links")));
    CTError error;
    ASSERT_TRUE(shows.openDocumentAtPath(openable, &error)) << error.description().toStdString();
    QZShowWindowController *opened = shows.showForPath(openable);
    ASSERT_TRUE(opened);

    // Someone points the link at another show.
    const QByteArray other = QFile::encodeName(folder.filePath(QStringLiteral("other.qzcues")));
    ASSERT_EQ(::unlink(QFile::encodeName(openable).constData()), 0);
    ASSERT_EQ(::symlink(other.constData(), QFile::encodeName(openable).constData()), 0);
    const QByteArray otherBefore = bytesAtLocalPath(other);
    opened->document().settings().setUndoableVenue(QStringLiteral("Globe"));
    QCoreApplication::processEvents();
    ASSERT_TRUE(QZShowFileActions::save(*opened)) << errors.join(u'\n').toStdString();
    EXPECT_TRUE(bytesAtLocalPath(latin1).contains("Globe"));
    EXPECT_EQ(bytesAtLocalPath(other), otherBefore) << "the other show is left alone";

}

TEST_F(ShowFileActionsTest, AFileThatIsNotAShowIsRefusedWithItsReason)
{
    QFile bad(folder.filePath(QStringLiteral("bad.qzcues")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("<qzcues><cue number=");
    bad.close();
    openPaths = {bad.fileName(), folder.filePath(QStringLiteral("missing.qzcues"))};
    QZShowFileActions::openShows(shows, show->mainWindow());
    EXPECT_EQ(shows.numberOfOpenDocuments(), 1);
    ASSERT_EQ(errors.size(), 2);
    EXPECT_TRUE(errors[0].contains(QStringLiteral("bad.qzcues"))) << errors[0].toStdString();
    EXPECT_TRUE(errors[1].contains(QStringLiteral("missing.qzcues"))) << errors[1].toStdString();

    // A file given at start (the command line, a file manager, the URL
    // hand-over) is refused in the same words, not only in the log.
    errors.clear();
    QZDocumentOpener &opener = shows;
    EXPECT_FALSE(opener.openDocumentAtPath(bad.fileName()));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("The show \u201cbad.qzcues\u201d could not be opened.")))
        << errors[0].toStdString();
}

TEST_F(ShowFileActionsTest, CueTextOpensAsANewChangedShowThroughItsOptions)
{
    const QString first = QStringLiteral(TESSALINE_TEST_DATA_DIR "/cues/usitt_1991.asc");
    const QString second = QStringLiteral(TESSALINE_TEST_DATA_DIR "/cues/other_console.asc");
    openPaths = {first, second};
    QZShowFileActions::openShows(shows, show->mainWindow());
    ASSERT_EQ(shows.numberOfOpenDocuments(), 3) << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(asciiSheets, QList<bool>({true, true})) << "the sheet for reading, once a file";
    for (int i = 1; i <= 2; ++i) {
        const QZCueDocument &opened = shows.showAt(i)->document();
        EXPECT_TRUE(opened.fileURL().isEmpty()) << i << ": saving asks for a name";
        EXPECT_EQ(opened.fileType(), QLatin1String(QZCueDocument::kShowFileType)) << i;
        EXPECT_TRUE(opened.isDocumentEdited()) << i;
        EXPECT_TRUE(shows.showAt(i)->mainWindow()->isWindowModified()) << i;
        EXPECT_GT(opened.cues()->count(), 0) << i;
    }
    EXPECT_TRUE(shows.showAt(1)->document().cueForString(QStringLiteral("2.5")));
    // The other console's records that this reader does not take are told.
    ASSERT_EQ(readNotes.size(), 1);
    EXPECT_TRUE(readNotes[0].contains(QStringLiteral("1 $Sequence record not read"))) << readNotes[0].toStdString();
    readNotes.clear();

    // Cancelled options: a new, empty show.
    asciiAnswer = false;
    openPaths = {first};
    QZShowFileActions::openShows(shows, show->mainWindow());
    ASSERT_EQ(shows.numberOfOpenDocuments(), 4);
    EXPECT_FALSE(shows.showAt(3)->document().cueForString(QStringLiteral("2.5")));
    EXPECT_FALSE(shows.showAt(3)->document().isDocumentEdited());
    asciiAnswer = true;

    // Damaged cue text is refused with the parser's reason; nothing opens.
    const auto write = [&](const QString &name, const QByteArray &text) {
        QFile file(folder.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return file.fileName();
    };
    openPaths = {write(QStringLiteral("damaged.asc"), "Ident 9:9\nCue 1\nChan 1@50\nEnddata\n")};
    QZShowFileActions::openShows(shows, show->mainWindow());
    EXPECT_EQ(shows.numberOfOpenDocuments(), 4);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(QStringLiteral("damaged.asc"))) << errors[0].toStdString();
    EXPECT_TRUE(errors[0].contains(QStringLiteral("IDENT"))) << errors[0].toStdString();
    EXPECT_TRUE(readNotes.isEmpty());

    // Cue text the reader had to change opens, and the window says what and where.
    openPaths = {write(QStringLiteral("partly.asc"), "Ident 3:0\nCue 1\nChan 1@50 99999@50\nCue 2\nChan 2@40")};
    QZShowFileActions::openShows(shows, show->mainWindow());
    ASSERT_EQ(shows.numberOfOpenDocuments(), 5);
    ASSERT_EQ(readNotes.size(), 1);
    EXPECT_TRUE(readNotes[0].contains(QStringLiteral("line 3: Warning:  channel outside 1-2048 (ignored) 99999")))
        << readNotes[0].toStdString();
    EXPECT_TRUE(readNotes[0].contains(QStringLiteral("ENDDATA missing"))) << readNotes[0].toStdString();
    EXPECT_TRUE(shows.showAt(4)->document().cueForString(QStringLiteral("2")));
}

// A file of forty kinds of records this reader does not take, one of them
// with a long keyword met three times, and forty bad levels: the sheet names
// every kind once and every line, in a list that scrolls, with nothing left
// behind "and ... more" or counted as "other kinds".
TEST_F(ShowFileActionsTest, TheReadNotesSheetNamesEverySkippedKind)
{
    QByteArray text = "Ident 3:0\nCue 1\nChan 1@50\n";
    // Forty levels out of range, each told with its line.
    for (int i = 0; i < 40; ++i)
        text += "Chan 2@999\n";
    for (int i = 1; i <= 39; ++i)
        text += QStringLiteral("$Kind%1 1\n").arg(i, 2, 10, QLatin1Char('0')).toLatin1();
    const QByteArray longKeyword = "$ShowControlSettingsOfTheLightingDeskAbc";
    for (int i = 0; i < 3; ++i)
        text += longKeyword + " " + QByteArray::number(i) + "\n";
    text += "Enddata\n";
    QFile file(folder.filePath(QStringLiteral("kinds.asc")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    file.close();
    openPaths = {file.fileName()};
    QZShowFileActions::openShows(shows, show->mainWindow());
    ASSERT_EQ(shows.numberOfOpenDocuments(), 2) << errors.join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(readNotes.size(), 1);
    const QString name = shows.showAt(1)->document().displayName();
    ASSERT_TRUE(readNotes[0].startsWith(name + QLatin1Char(' ')));
    const QString notes = readNotes[0].mid(name.size() + 1);
    for (int i = 1; i <= 39; ++i)
        EXPECT_TRUE(notes.contains(QStringLiteral("1 $Kind%1 record not read").arg(i, 2, 10, QLatin1Char('0')))) << i;
    EXPECT_EQ(notes.count(QString::fromLatin1(longKeyword.left(32))), 1) << notes.toStdString();
    EXPECT_EQ(notes.count(QStringLiteral("level above 100")), 40);
    EXPECT_FALSE(notes.contains(QStringLiteral(" more"))) << notes.toStdString();
    EXPECT_FALSE(notes.contains(QStringLiteral("other kinds"))) << notes.toStdString();

    // The sheet itself: every line, scrolling within a window of its size.
    QPointer<QZReadNotesSheet> sheet = QZReadNotesSheet::openSheet(shows.showAt(1)->mainWindow(), name, notes);
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
    EXPECT_EQ(sheet->notesView()->toPlainText(), notes);
    EXPECT_GT(sheet->notesView()->verticalScrollBar()->maximum(), 0) << "more lines than the sheet shows at once";
    sheet->accept();
    EXPECT_TRUE(QTest::qWaitFor([&] { return sheet.isNull(); }));
}

// Cue text carries levels, not marks. Opened as a show after a saved show
// left its window size and the tracking preference behind, it stays cue
// only, and GOs through it (from the GO field, by cue number, typed) play
// every cue as stored, with tracking switched on as well.
TEST_F(ShowFileActionsTest, CueTextOpenedAsAShowPlaysItsCuesAsStored)
{
    struct Preferences
    {
        Preferences()
        {
            auto &defaults = CTUserDefaults::standardUserDefaults();
            defaults.setBoolForKey(true, QStringLiteral("tracking_mode"));
            defaults.setFloatForKey(900, QStringLiteral("wframe_w"));
            defaults.setFloatForKey(600, QStringLiteral("wframe_h"));
            defaults.setBoolForKey(false, QStringLiteral("no_double_go"));
        }
        ~Preferences()
        {
            for (const char *key : {"tracking_mode", "wframe_w", "wframe_h", "no_double_go"})
                CTUserDefaults::standardUserDefaults().removeObjectForKey(QString::fromLatin1(key));
        }
    } preferences;
    QFile text(folder.filePath(QStringLiteral("show1.asc")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("Ident 3:0\nCue 1\nUp 0\nDown 0\nChan 1@50 2@50\nCue 2\nUp 0\nDown 0\nChan 3@70\n"
               "Cue 3\nUp 0\nDown 0\nChan 1@20\nEnddata\n");
    text.close();
    openPaths = {text.fileName()};
    QZShowFileActions::openShows(shows, show->mainWindow());
    ASSERT_EQ(shows.numberOfOpenDocuments(), 2) << errors.join(QLatin1Char('\n')).toStdString();
    QZShowWindowController &opened = *shows.showAt(1);
    QZCueDocument &document = opened.document();
    const auto *mode = opened.mainWindow()->findChild<QLabel *>(QStringLiteral("trackingModeField"));
    ASSERT_TRUE(mode);
    EXPECT_EQ(mode->text(), QStringLiteral("Cue Only"));
    ASSERT_EQ(document.cues()->count(), 3);
    std::map<float, QZCue::ChannelArray> stored;
    for (const auto &cue : document.cues()->cues())
        stored[cue->number()] = cue->channels();
    const auto unchanged = [&](const char *after) {
        for (const auto &cue : document.cues()->cues())
            EXPECT_TRUE(cue->channels() == stored[cue->number()]) << "cue " << cue->number() << " after " << after;
    };

    QZLiveController &live = opened.playback()->liveController();
    live.windowDidBecomeKey();
    for (const char *number : {"2", "3", "1"}) {
        live.goToCueNamed(QString::fromLatin1(number));
        unchanged(number);
    }
    live.go();
    live.go();
    unchanged("two GOs");
    opened.commandLine()->interpretExternalCommandString(QStringLiteral("GoToCue:2"));
    unchanged("GoToCue:2");
    QCoreApplication::processEvents();
    EXPECT_FALSE(document.undoManager().canUndo()) << "the GOs changed nothing";

    // Each cue marks where it differs from the cue before, as a recorded cue
    // does: with tracking on, every cue keeps the levels the text gave it.
    document.setTrackingMode(true);
    unchanged("tracking on");
    for (const char *number : {"1", "2", "3"}) {
        live.goToCueNamed(QString::fromLatin1(number));
        QCoreApplication::processEvents(); // a GO's undo group would close with the event-loop pass
        unchanged(number);
    }
    const auto third = document.cues()->existingCueForCueNumber(3);
    EXPECT_DOUBLE_EQ(third->levelForChannelSubindex(3, 0), 0) << "cue 3 keeps channel 3 dark";
    EXPECT_FALSE(document.undoManager().canUndo()) << "the GOs changed nothing";
}

TEST_F(ShowFileActionsTest, AShowOpensAgainWithItsWindowsWhereTheyWere)
{
    QZConsoleMainWindow *main = show->mainWindow();
    main->setGeometry(QRect(30, 40, 700, 520));
    // Where each window is once the operator has put it there.
    const auto place = [](QWidget &window, const QRect &frame) {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        QCoreApplication::processEvents(); // the placement that comes with opening passes
        window.setGeometry(frame);
        return window.geometry();
    };
    std::map<QString, QRect> frames;
    frames[QStringLiteral("Track Sheet")] = place(*QZTableWindows::openTrackSheet(*show).window(), QRect(100, 120, 600, 420));
    frames[QStringLiteral("Cue Sheet")] = place(*QZTableWindows::openCueSheet(*show).window(), QRect(150, 100, 620, 440));
    frames[QStringLiteral("Notes")] = place(*QZTableWindows::openNotes(*show).window(), QRect(200, 80, 500, 400));
    const QRect effects = place(show->playbackPanes()->showEffectsWindow(), QRect(10, 20, 780, 560));
    const QRect mainFrame = main->geometry();
    show->document().setTrackingMode(false);
    savePath = folder.filePath(QStringLiteral("Layout.qzcues"));
    ASSERT_TRUE(QZShowFileActions::saveAs(*show));
    const QByteArray saved = [&] {
        QFile file(savePath);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    EXPECT_NE(saved.indexOf(QStringLiteral("<wframe_w>%1.000000</wframe_w>").arg(mainFrame.width()).toUtf8()), -1);
    EXPECT_EQ(saved.indexOf("<window_flags>0</window_flags>"), -1);

    shows.closeAllDocuments();
    CTError error;
    ASSERT_TRUE(shows.openDocumentAtPath(savePath, &error)) << error.description().toStdString();
    QZShowWindowController *opened = shows.showAt(0);
    ASSERT_TRUE(opened);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(opened->mainWindow()));
    // Each window opens where it was. The offscreen screen (800 x 600) is
    // narrower than the main window, cue sheet and notes can be: those are
    // kept on it (moved left and narrowed), at the same height and top.
    const auto sameTopAndHeight = [](const QRect &a, const QRect &b) { return a.top() == b.top() && a.height() == b.height(); };
    EXPECT_TRUE(sameTopAndHeight(opened->mainWindow()->geometry(), mainFrame));
    for (const auto &[name, frame] : frames) {
        const QWidget *window = opened->auxWindowIfMade(name);
        ASSERT_TRUE(window) << name.toStdString();
        EXPECT_TRUE(window->isVisible()) << name.toStdString();
        EXPECT_TRUE(sameTopAndHeight(window->geometry(), frame)) << name.toStdString();
    }
    EXPECT_EQ(opened->auxWindowIfMade(QStringLiteral("Track Sheet"))->geometry(), frames[QStringLiteral("Track Sheet")]);
    ASSERT_TRUE(opened->playbackPanes()->effectsWindowIsOpen());
    EXPECT_EQ(opened->playbackPanes()->showEffectsWindow().geometry(), effects);
    EXPECT_FALSE(opened->auxWindowIfMade(QStringLiteral("Groups"))) << "only the windows that were open";
    EXPECT_FALSE(opened->document().isDocumentEdited());
    // What the file said of them is kept for the next save.
    const QRect cueSheet = frames[QStringLiteral("Cue Sheet")];
    EXPECT_EQ(opened->document().windowAttributes().cueSheetFrame(),
              QRectF(QZStoredWindowFrame::storedLocation(cueSheet), QSizeF(cueSheet.size())));

    // A notes window the operator closed stays closed at the next open.
    opened->auxWindowIfMade(QStringLiteral("Notes"))->close();
    ASSERT_TRUE(opened->document().notes());
    EXPECT_FALSE(opened->document().notes()->windowShowing());
    ASSERT_TRUE(QZShowFileActions::save(*opened));
    shows.closeAllDocuments();
    ASSERT_TRUE(shows.openDocumentAtPath(savePath, &error));
    EXPECT_FALSE(shows.showAt(0)->auxWindowIfMade(QStringLiteral("Notes")));
    EXPECT_TRUE(shows.showAt(0)->auxWindowIfMade(QStringLiteral("Cue Sheet")));

    // A new show takes the size and the tracking mode of the show saved last.
    ASSERT_TRUE(shows.openUntitledDocument());
    const QZShowWindowController *fresh = shows.showAt(1);
    // (No larger than leaves its frame on the screen.)
    const QRect drawn = fresh->mainWindow()->frameGeometry(), area = fresh->mainWindow()->geometry();
    const QSize frame(drawn.width() - area.width(), drawn.height() - area.height());
    EXPECT_EQ(fresh->mainWindow()->size(),
              mainFrame.size().boundedTo(QGuiApplication::primaryScreen()->availableGeometry().size() - frame));
    EXPECT_FALSE(fresh->document().trackingMode());
}

TEST_F(ShowFileActionsTest, RevertReadsEveryPartOfTheShowAgain)
{
    QZCueDocument &document = show->document();
    QZDocumentPlayback &playback = *show->playback();
    QZRemoteControl &remote = show->remoteControl()->remote();
    QZMIDIActions &midi = show->remoteControl()->midi().actions();
    const auto addOneOfEach = [&] {
        playback.effectList().addNewChannelEffect();
        playback.sequenceList().addNewSequence();
        playback.faderList().addConfigurationWithName(QStringLiteral("Faders %1").arg(playback.faderList().numberOfConfigurations()));
        remote.oscActions().addNewOSCAction();
        remote.saveOSCActions();
        auto actions = midi.actions();
        actions.push_back(QZMIDIAction::midiAction());
        midi.setActions(actions);
        document.createNotes();
        document.notes()->addNote(CTNote::ctNote());
        QCoreApplication::processEvents();
    };
    addOneOfEach();
    changeLevel(2, 30);
    savePath = folder.filePath(QStringLiteral("Revert.qzcues"));
    ASSERT_TRUE(QZShowFileActions::saveAs(*show));
    QFile file(savePath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray saved = file.readAll();

    // Every part changes: patch, cues, subs, effects, sequences, faders,
    // action tables, notes and display configurations.
    addOneOfEach();
    changeLevel(3, 60);
    ASSERT_TRUE(document.setUndoableNumberOfChannels(120));
    document.subs()->cueForCueNumberCreateChannelsSetup(7, true, document.channelsSetup().get());
    show->cueView()->setZoom(1.4);
    QCoreApplication::processEvents();
    ASSERT_EQ(remote.oscActions().numberOfActions(), 2);

    ASSERT_TRUE(QZShowFileActions::revert(*show)) << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(document.numberOfChannels(), 100);
    EXPECT_EQ(playback.effectList().numberOfEffects(), 1);
    EXPECT_EQ(playback.sequenceList().numberOfSequences(), 1);
    EXPECT_EQ(remote.oscActions().numberOfActions(), 1);
    EXPECT_EQ(midi.numberOfActions(), 1);
    ASSERT_TRUE(document.notes());
    EXPECT_EQ(document.notes()->notes().size(), 2);
    EXPECT_FALSE(document.subForString(QStringLiteral("7")));
    // Saved again: what the file holds, byte for byte.
    const QString copy = folder.filePath(QStringLiteral("Revert copy.qzcues"));
    CTError error;
    ASSERT_TRUE(show->saveDocumentTo(copy, QLatin1String(QZCueDocument::kShowFileType), &error));
    QFile copied(copy);
    ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
    const QByteArray again = copied.readAll();
    if (again != saved) {
        const QList<QByteArray> a = saved.split('\n'), b = again.split('\n');
        for (qsizetype i = 0; i < std::min(a.size(), b.size()); ++i)
            if (a[i] != b[i]) {
                ADD_FAILURE() << "line " << i + 1 << ": " << a[i].toStdString() << " | " << b[i].toStdString();
                break;
            }
    }
    EXPECT_EQ(again, saved);
}

// Revert to Saved from the File menu with the show's windows open and
// edited: no window goes on showing the show as edited, and typing in the
// notes after the revert writes nothing of the edited page back.
TEST_F(ShowFileActionsTest, RevertLeavesNoWindowShowingTheEditsItUndid)
{
    QZCueDocument &document = show->document();
    QZRemoteControl &remote = show->remoteControl()->remote();
    const auto notesText = [this] {
        auto *notes = qobject_cast<CTNotesWindow *>(show->auxWindowIfMade(QStringLiteral("Notes"))->centralWidget());
        return notes ? notes->textView() : nullptr;
    };
    QZTableWindows::openNotes(*show);
    ASSERT_TRUE(notesText());
    QTest::keyClicks(notesText(), QStringLiteral("Saved page"));
    show->auxWindowIfMade(QStringLiteral("Notes"))->close();
    remote.oscActions().addNewOSCAction();
    remote.saveOSCActions();
    QCoreApplication::processEvents();
    savePath = folder.filePath(QStringLiteral("Windows.qzcues"));
    ASSERT_TRUE(QZShowFileActions::saveAs(*show));
    const int savedActions = remote.oscActions().numberOfActions();

    // The operator goes on: the notes open again and their page, the OSC
    // actions and the cues change; the cue sheet, track sheet and console
    // setup are open.
    QZTableWindows::openNotes(*show);
    QTest::keyClick(notesText(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(notesText(), QStringLiteral(" and edited"));
    ASSERT_EQ(document.notes()->currentNote()->text()->string(), QStringLiteral("Saved page and edited"));
    remote.oscActions().addNewOSCAction();
    remote.saveOSCActions();
    changeLevel(5, 80);
    QZTableWindows::openCueSheet(*show);
    QZTableWindows::openTrackSheet(*show);
    TessalineSetupWindow &setup = TessalineSetupWindow::showForShow(*show);
    setup.selectPage(TessalineSetupWindow::OSC);
    QTableView *actions = setup.tableNamed(QStringLiteral("oscActionsTable"));
    ASSERT_TRUE(actions);
    ASSERT_EQ(actions->model()->rowCount(), savedActions + 1);
    ASSERT_TRUE(document.notes()->windowShowing());

    Q_EMIT fileMenu.aboutToShow();
    QAction *revert = command(QStringLiteral("Revert"));
    ASSERT_TRUE(revert && revert->isEnabled());
    revert->trigger();
    QCoreApplication::processEvents();
    ASSERT_FALSE(document.isDocumentEdited()) << errors.join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(remote.oscActions().numberOfActions(), savedActions);

    // The windows the revert closes, and the setup as it opens again.
    EXPECT_FALSE(show->auxWindowIfMade(QStringLiteral("Cue Sheet"))->isVisible());
    EXPECT_FALSE(show->auxWindowIfMade(QStringLiteral("Track Sheet"))->isVisible());
    EXPECT_FALSE(setup.isVisible());
    EXPECT_EQ(TessalineSetupWindow::showForShow(*show).tableNamed(QStringLiteral("oscActionsTable"))->model()->rowCount(),
              savedActions);
    // The notes window shows the page as saved, and the notes know it is open.
    ASSERT_TRUE(show->auxWindowIfMade(QStringLiteral("Notes")));
    EXPECT_TRUE(show->auxWindowIfMade(QStringLiteral("Notes"))->isVisible());
    ASSERT_TRUE(notesText());
    EXPECT_EQ(notesText()->toPlainText(), QStringLiteral("Saved page"));
    ASSERT_TRUE(document.notes());
    EXPECT_TRUE(document.notes()->windowShowing());
    QTest::keyClick(notesText(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(notesText(), QStringLiteral("!"));
    const auto page = document.notes()->currentNote();
    ASSERT_TRUE(page && page->text());
    EXPECT_EQ(page->text()->string(), QStringLiteral("Saved page!"));
    EXPECT_TRUE(document.isDocumentEdited());
}

} // namespace
} // namespace tessaline::test
