#include "cues/QZCue.h"
#include "document/QZCueDocument.h"
#include "document/QZShowSettings.h"
#include "playback/QZFadeBufferManager.h"
#include "ui/QZConsoleMainWindow.h"
#include "ui/QZShowFileActions.h"
#include "ui/QZShowWindowController.h"
#include "ui/QZShowWindows.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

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
    QStringList proposedPaths, offeredFilters, askedAbout, errors;
};

TEST_F(ShowFileActionsTest, SavingAnUntitledShowAsksForAFileAndTheTitleFollows)
{
    changeLevel(2, 30);
    ASSERT_TRUE(show->document().isDocumentEdited());
    EXPECT_TRUE(show->mainWindow()->isWindowModified());

    savePath = folder.filePath(QStringLiteral("Hamlet"));
    const QString untitled = show->document().displayName(); // "Untitled", "Untitled 2", ...
    command(QStringLiteral("Save"))->trigger();
    EXPECT_EQ(proposedPaths.value(0), untitled + QStringLiteral(".qzcues"));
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
    ASSERT_TRUE(QZShowFileActions::saveCopy(*show));
    EXPECT_EQ(offeredFilters.size(), 2);
    EXPECT_TRUE(QFile::exists(folder.filePath(QStringLiteral("Hamlet copy.asc"))));
    EXPECT_EQ(show->document().fileURL(), folder.filePath(QStringLiteral("Hamlet.qzcues")));
    EXPECT_TRUE(show->document().isDocumentEdited());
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
}

} // namespace
} // namespace tessaline::test
