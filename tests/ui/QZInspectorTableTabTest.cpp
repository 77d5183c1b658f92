#include "app/QZDisplayModes.h"
#include "cues/QZCue.h"
#include "foundation/AlertPresenter.h"
#include "cues/QZCueList.h"
#include "document/QZCueDocWindowAttributes.h"
#include "document/QZCueDocument.h"
#include "document/QZLiveScenes.h"
#include "document/QZShowSettings.h"
#include "platform/CTError.h"
#include "platform/CTUndoManager.h"
#include "platform/Pasteboard.h"
#include "playback/QZDocumentPlayback.h"
#include "playback/QZFadeBufferManager.h"
#include "playback/QZLiveController.h"
#include "ui/QZConsoleMainWindow.h"
#include "ui/QZShowWindowController.h"
#include "ui/QZShowWindows.h"
#include "ui/inspector/QZCueInspectorView.h"
#include "ui/inspector/QZInspectorPane.h"
#include "ui/inspector/QZInspectorTableTab.h"
#include "ui/playback/QZLiveControlsPane.h"
#include "ui/playback/QZPlaybackPanes.h"
#include "ui/tables/QZCueTimesTableView.h"
#include "ui/tables/QZTableWindows.h"

#include "common/WaitFor.h"

#include "app/tables/QZFunctionTableModel.h"
#include "ui/patch/QZPatchTableWindow.h"

#include <gtest/gtest.h>

#include <QDockWidget>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QPushButton>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

namespace tessaline::test {
namespace {

// A show "The Tempest" with cues 1 to 5, cue 1 current, in cue display with
// live off, in its window.
class InspectorTableTabTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Pasteboard::setGeneral(nullptr);
        QZFadeBufferManager::setSharedFadeBufferManager(&manager);
        ASSERT_TRUE(shows.openUntitledDocument());
        show = shows.showAt(0);
        window = show->mainWindow();
        pane = window->findChild<QZInspectorPane *>();
        ASSERT_TRUE(pane);
        QZCueDocument &doc = show->document();
        doc.setModeToLive(false);
        doc.setDisplayMode(0);
        doc.undoManager().setGroupsByEvent(false);
        doc.settings().setShow(QStringLiteral("The Tempest"));
        for (int n = 1; n <= 5; ++n) {
            const auto cue = doc.cues()->cueForCueNumberCreateChannelsSetup(float(n), true, doc.channelsSetup().get());
            cue->setUp(n + 0.5);
        }
        doc.setCurrentQZCue(cue(1));
        doc.undoManager().removeAllActions();
        window->resize(1100, 900);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        pane->reloadNow();
    }
    void TearDown() override
    {
        shows.closeAllDocuments();
        QZFadeBufferManager::setSharedFadeBufferManager(nullptr);
        Pasteboard::setGeneral(nullptr);
    }
    QZCueDocument &doc() const { return show->document(); }
    std::shared_ptr<QZCue> cue(float number) const { return doc().cues()->existingCueForCueNumber(number); }
    QTableView &listView(int tab) const { return *pane->tableTab(tab)->view(); }
    // The Edit menu's inspector item as the menu shows it.
    QAction *editItem(const char *name) const
    {
        auto *action = window->findChild<QAction *>(QLatin1String(name));
        if (auto *menu = action ? qobject_cast<QMenu *>(action->parent()) : nullptr)
            Q_EMIT menu->aboutToShow();
        return action;
    }
    // The text of the show window's current table printed to a PDF, as pdftotext reads it.
    QString printedText(int *sheets = nullptr)
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("table.pdf"));
        int printed = 0;
        {
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(path);
            printed = pane->printCurrentTable(printer);
        }
        if (sheets)
            *sheets = printed;
        if (!printed)
            return {};
        QProcess pdftotext;
        pdftotext.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
        pdftotext.waitForFinished(30000);
        return QString::fromUtf8(pdftotext.readAllStandardOutput());
    }

    QZFadeBufferManager manager{false};
    QZShowWindows shows;
    QZShowWindowController *show = nullptr;
    QZConsoleMainWindow *window = nullptr;
    QZInspectorPane *pane = nullptr;
};

// The cue list tab is the cue list window's table: a click on a row makes
// its cue the show's, and the cue tab then shows that cue.
TEST_F(InspectorTableTabTest, ACueChosenInTheCueListTabIsTheOneTheInspectorShows)
{
    pane->showTab(QZInspectorTabs::CueList);
    QTableView &table = listView(QZInspectorTabs::CueList);
    EXPECT_EQ(pane->tabWidget()->currentWidget(), &table);
    EXPECT_EQ(window->focusWidget(), &table) << "the list takes the keys";
    ASSERT_TRUE(waitFor([&] { return table.model()->rowCount() == 5; }));
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, table.visualRect(table.model()->index(3, 0)).center());
    EXPECT_EQ(doc().currentQZCue(), cue(4));

    pane->showTab(QZInspectorTabs::CueInfo);
    EXPECT_TRUE(waitFor([&] { return pane->cueView()->cueField()->text() == QStringLiteral("4"); }));
    EXPECT_EQ(pane->cueView()->upField()->text(), cue(4)->upString());
}

// The Edit menu's inspector items act on the list of the shown tab and are
// off on the other tabs; their titles follow the list.
TEST_F(InspectorTableTabTest, EditItemsActOnTheShownList)
{
    pane->showTab(QZInspectorTabs::CueInfo);
    for (const char *item : {"inspectorCut", "inspectorCopy", "inspectorPaste", "inspectorDelete", "inspectorExportTable"})
        EXPECT_FALSE(editItem(item)->isEnabled()) << item;

    pane->showTab(QZInspectorTabs::Groups);
    EXPECT_EQ(editItem("inspectorDelete")->text(), QStringLiteral("Delete Group"));
    EXPECT_EQ(editItem("inspectorExportTable")->text(), QStringLiteral("Table as CSV"));

    pane->showTab(QZInspectorTabs::CueList);
    QTableView &table = listView(QZInspectorTabs::CueList);
    ASSERT_TRUE(waitFor([&] { return table.model()->rowCount() == 5; }));
    EXPECT_FALSE(editItem("inspectorCut")->isEnabled()) << "nothing selected";
    table.selectRow(1);
    QAction *cut = editItem("inspectorCut");
    EXPECT_EQ(editItem("inspectorDelete")->text(), QStringLiteral("Delete Cue"));
    ASSERT_TRUE(cut->isEnabled());
    cut->trigger();
    EXPECT_FALSE(cue(2)) << "cue 2 cut";
    EXPECT_EQ(doc().cues()->count(), 4);
    EXPECT_TRUE(waitFor([&] { return table.model()->rowCount() == 4; })) << "the tab's list follows";

    editItem("inspectorPaste")->trigger();
    EXPECT_TRUE(cue(2)) << "pasted back";
    EXPECT_TRUE(waitFor([&] { return table.model()->rowCount() == 5; }));

    // With the cue list's own window open too, both follow a cut.
    QZCueTimesTableView &own = QZTableWindows::openCueTimes(*show);
    window->activateWindow();
    table.selectRow(2);
    editItem("inspectorCut")->trigger();
    EXPECT_FALSE(cue(3));
    EXPECT_TRUE(waitFor([&] {
        return table.verticalHeader()->count() == 4 && own.verticalHeader()->count() == 4;
    }));
}

// Answers every question with its "Renumber" button.
class RenumberingAlerts : public AlertPresenter
{
public:
    int runModal(const AlertRequest &request) override
    {
        ++asked;
        return std::max(0, int(request.buttonTitles.indexOf(QStringLiteral("Renumber"))));
    }
    int asked = 0;
};

// A paste goes into the table in front, or is greyed there: in Live display
// the Groups tab copies its groups but takes no paste (the show edits the
// cue list there), by the Edit menu or by the key; in Group display it
// takes the group into the groups.
TEST_F(InspectorTableTabTest, PasteOnTheGroupsTabGoesIntoTheGroupsOrIsGreyed)
{
    const auto alerts = std::make_shared<RenumberingAlerts>();
    AlertPresenter::setCurrent(alerts);
    const auto restore = qScopeGuard([] { AlertPresenter::setCurrent(nullptr); });
    const auto group = doc().groups()->cueForCueNumberCreateChannelsSetup(1, true, doc().channelsSetup().get());
    doc().setCueChannelSubindexLevel(group, 7, 0, 40);
    show->displayModes()->setModeToLive(true);
    ASSERT_TRUE(doc().liveMode());
    pane->showTab(QZInspectorTabs::Groups);
    QTableView &table = listView(QZInspectorTabs::Groups);
    ASSERT_TRUE(waitFor([&] { return table.model()->rowCount() == 1; }));
    table.selectRow(0);
    QAction *copy = editItem("inspectorCopy");
    ASSERT_TRUE(copy->isEnabled()) << "a selected group can be copied";
    copy->trigger();
    ASSERT_TRUE(Pasteboard::general()->mimeData());

    EXPECT_FALSE(editItem("inspectorPaste")->isEnabled()) << "greyed in Live display";
    editItem("inspectorPaste")->trigger();
    table.setFocus();
    QTest::keySequence(&table, QKeySequence::Paste);
    QCoreApplication::processEvents();
    EXPECT_EQ(doc().cues()->count(), 5) << "no cue made of the group";
    EXPECT_EQ(doc().groups()->count(), 1);
    EXPECT_EQ(alerts->asked, 0);

    show->displayModes()->setGroupDisplayMode();
    ASSERT_FALSE(doc().liveMode());
    pane->showTab(QZInspectorTabs::Groups);
    QAction *paste = editItem("inspectorPaste");
    ASSERT_TRUE(paste->isEnabled()) << "the groups take it in Group display";
    paste->trigger();
    EXPECT_EQ(alerts->asked, 1) << "group 1 exists: renumbered";
    EXPECT_EQ(doc().groups()->count(), 2);
    EXPECT_EQ(doc().cues()->count(), 5);
    EXPECT_TRUE(waitFor([&] { return table.model()->rowCount() == 2; })) << "the table shows the pasted group";
}

// "Print Table" prints the list of the shown tab: the cue list with its
// rows, the patch under its heading, nothing from a tab without a table.
TEST_F(InspectorTableTabTest, PrintingTheCurrentTablePrintsTheShownList)
{
    pane->showTab(QZInspectorTabs::CueInfo);
    int sheets = -1;
    EXPECT_TRUE(printedText(&sheets).isEmpty());
    EXPECT_EQ(sheets, 0);
    EXPECT_FALSE(pane->sheetToPrint());

    pane->showTab(QZInspectorTabs::CueList);
    const QString cues = printedText(&sheets);
    EXPECT_EQ(sheets, 1);
    for (int n = 1; n <= 5; ++n)
        EXPECT_TRUE(cues.contains(QRegularExpression(QStringLiteral("\\b%1\\s+%1\\.5\\b").arg(n)))) << n << cues.toStdString();

    pane->showTab(QZInspectorTabs::Patch);
    const QString patch = printedText(&sheets);
    EXPECT_GE(sheets, 1);
    EXPECT_TRUE(patch.contains(QStringLiteral("Channel Patch: The Tempest"))) << patch.toStdString();
    // Every column title is printed whole, however narrow its column is on screen.
    const QAbstractItemModel *model = show->mainWindow()->findChild<QZPatchTableWindow *>()->model();
    ASSERT_TRUE(model);
    const QString words = patch.simplified();
    for (int column = 0; column < model->columnCount(); ++column) {
        const QString title = model->headerData(column, Qt::Horizontal).toString().simplified();
        EXPECT_TRUE(words.contains(title)) << title.toStdString() << " in " << words.toStdString();
    }
}

// The faders tab holds the show's faders; the live controls stand above the
// display at a fixed height, and hiding them gives their room to the display.
TEST_F(InspectorTableTabTest, FadersInTheirTabAndLiveControlsAboveTheDisplay)
{
    QDockWidget *faders = show->playbackPanes()->fadersDock();
    EXPECT_EQ(pane->tabWidget()->widget(QZInspectorTabs::Faders), faders);
    pane->showTab(QZInspectorTabs::Faders);
    EXPECT_TRUE(faders->isVisible());

    QSplitter *upper = pane->upperSplitter();
    QDockWidget *live = show->playbackPanes()->liveControlsDock();
    ASSERT_EQ(upper->widget(0), live);
    EXPECT_EQ(upper->sizes().at(0), QZInspectorTabs::kLiveControlsHeight);
    EXPECT_EQ(live->mapTo(window, QPoint(0, 0)).y(), upper->mapTo(window, QPoint(0, 0)).y()) << "at the top";
    const int display = pane->splitter()->height();

    QAction *toggle = window->findChild<QAction *>(QStringLiteral("toggleLiveControlsAction"));
    Q_EMIT qobject_cast<QMenu *>(toggle->parent())->aboutToShow();
    EXPECT_EQ(toggle->text(), QStringLiteral("Hide Live Controls"));
    toggle->trigger();
    drainEvents();
    EXPECT_TRUE(pane->hidingLiveControls());
    EXPECT_FALSE(live->isVisible());
    EXPECT_GE(pane->splitter()->height(), display + QZInspectorTabs::kLiveControlsHeight - 10);
    EXPECT_TRUE(doc().windowAttributes().liveControlsHidden()) << "the show keeps it";
    Q_EMIT qobject_cast<QMenu *>(toggle->parent())->aboutToShow();
    EXPECT_EQ(toggle->text(), QStringLiteral("Show Live Controls"));

    toggle->trigger();
    drainEvents();
    EXPECT_TRUE(live->isVisible());
    EXPECT_EQ(upper->sizes().at(0), QZInspectorTabs::kLiveControlsHeight);
    EXPECT_FALSE(doc().windowAttributes().liveControlsHidden());
}

// Scene mode: the inspector fills the window with the scene buttons; asking
// for another tab leaves it and puts everything back.
TEST_F(InspectorTableTabTest, SceneModeShowsTheSceneButtonsOverTheWindow)
{
    QZLiveController &live = show->playback()->liveController();
    live.addScene();
    live.addScene();
    QZLiveControlsPane *controls = show->playbackPanes()->liveControls();
    controls->refresh();
    pane->showTab(QZInspectorTabs::Subs);

    window->findChild<QAction *>(QStringLiteral("scenesModeAction"))->trigger();
    drainEvents();
    ASSERT_TRUE(pane->isInSceneMode());
    EXPECT_EQ(pane->tabWidget()->count(), QZInspectorTabs::TabCount + 1);
    EXPECT_EQ(pane->tabWidget()->currentIndex(), int(QZInspectorTabs::Scenes));
    EXPECT_EQ(pane->tabWidget()->tabText(QZInspectorTabs::Scenes), QStringLiteral("Scenes"));
    EXPECT_FALSE(pane->tabWidget()->tabBar()->isVisible());
    EXPECT_TRUE(doc().windowAttributes().liveWindowSceneMode());
    EXPECT_EQ(pane->splitter()->sizes().at(0), 0) << "no channel display";
    EXPECT_FALSE(pane->canHideInspector());
    QWidget *scenesPage = pane->tabWidget()->widget(QZInspectorTabs::Scenes);
    ASSERT_TRUE(waitFor([&] { return controls->sceneButtons().size() == 2; }));
    for (QPushButton *button : controls->sceneButtons()) {
        EXPECT_TRUE(scenesPage->isAncestorOf(button));
        EXPECT_TRUE(button->isVisible());
    }
    // The show file keeps the list tab shown before, not the scenes.
    EXPECT_EQ(doc().settings().selectedTab(), QZInspectorTabs::Subs);

    pane->showTab(QZInspectorTabs::CueInfo);
    EXPECT_FALSE(pane->isInSceneMode());
    EXPECT_EQ(pane->tabWidget()->count(), int(QZInspectorTabs::TabCount));
    EXPECT_TRUE(pane->tabWidget()->tabBar()->isVisible());
    EXPECT_FALSE(doc().windowAttributes().liveWindowSceneMode());
    EXPECT_TRUE(controls->isAncestorOf(controls->scenesView())) << "the buttons went back";
    EXPECT_GT(pane->splitter()->sizes().at(0), 0);
    EXPECT_TRUE(pane->canHideInspector());
}

// A show saved with its live controls hidden and in scene mode opens that way.
TEST_F(InspectorTableTabTest, AShowOpensWithTheLiveControlsAndSceneModeAsSaved)
{
    show->playback()->liveController().addScene();
    pane->toggleLiveControlsPane();
    pane->setScenesMode();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("scenes.tsl"));
    CTError error;
    ASSERT_TRUE(doc().saveDocumentAs(path, &error));
    shows.closeAllDocuments();

    ASSERT_TRUE(shows.openDocumentAtPath(path));
    show = shows.showAt(0);
    pane = show->mainWindow()->findChild<QZInspectorPane *>();
    ASSERT_TRUE(pane);
    EXPECT_TRUE(pane->hidingLiveControls());
    EXPECT_FALSE(show->playbackPanes()->liveControlsDock()->isVisibleTo(show->mainWindow()));
    EXPECT_TRUE(pane->isInSceneMode());
    EXPECT_EQ(pane->tabWidget()->currentIndex(), int(QZInspectorTabs::Scenes));
    EXPECT_FALSE(pane->canHideInspector());
    pane->toggleInspector();
    EXPECT_FALSE(pane->isInSceneMode()) << "the inspector's toggle leaves scene mode";
    EXPECT_TRUE(pane->canHideInspector());
}

} // namespace
} // namespace tessaline::test
