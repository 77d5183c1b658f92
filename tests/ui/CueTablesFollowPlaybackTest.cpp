#include "ui/PlaybackPanesFixture.h"

#include "app/tables/QZCueListWindowController.h"
#include "app/tables/QZCueTimesWindowController.h"
#include "app/tables/QZGroupSubListWindowController.h"
#include "commandline/QZCommandLineController.h"
#include "cues/QZCuePartRef.h"
#include "cues/QZLiveCue.h"
#include "patch/QZChannelsSetup.h"
#include "playback/QZDocumentPlayback.h"
#include "playback/QZLiveController.h"
#include "ui/CTMessageWindowController.h"
#include "ui/playback/QZLiveControlsPane.h"
#include "ui/tables/QZCueListTableView.h"
#include "ui/tables/QZCueListWindow.h"
#include "ui/tables/QZCueTimesTableView.h"
#include "ui/tables/QZGroupSubListTableView.h"
#include "ui/tables/QZTableWindows.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>

namespace tessaline::test {
namespace {

// A show in live mode with its live controls, cue sheet and cue list window open.
class CueTablesFollowPlayback : public PlaybackPanesFixture
{
protected:
    void SetUp() override
    {
        PlaybackPanesFixture::SetUp();
        pane = show->playbackPanes()->liveControls();
        ASSERT_TRUE(pane);
        live = &show->playback()->liveController();
        doc().setModeToLive(true);
        CTUserDefaults::standardUserDefaults().setBoolForKey(false, QStringLiteral("no_double_go"));
        live->windowDidBecomeKey();
    }
    std::shared_ptr<QZCue> timedCue(float number, qint64 channel, double seconds)
    {
        auto cue = makeCue(*doc().cues(), number, channel, channel, 100);
        cue->setUp(seconds);
        cue->setDown(seconds);
        return cue;
    }
    void goTo(const QString &number)
    {
        pane->goCueField()->setFocus();
        pane->goCueField()->selectAll();
        QTest::keyClicks(pane->goCueField(), number);
        QTest::keyClick(pane->goCueField(), Qt::Key_Return);
        QTest::mouseClick(pane->goButton(), Qt::LeftButton);
    }
    bool running() const { return doc().liveCue()->isRunning(); }
    // The number of the cue each table has selected (-1: none or several).
    static float selectedCue(QZCueListTableView &table)
    {
        const auto rows = table.selectedRowNumbers();
        const auto cue = rows.size() == 1 ? table.controller().cueAtIndex(rows.first()) : nullptr;
        return cue ? cue->number() : -1;
    }
    static float selectedCue(QZCueTimesTableView &table)
    {
        const auto rows = table.selectedRowNumbers();
        const auto ref = rows.size() == 1 ? table.controller().cuePartRefAtIndex(rows.first()) : nullptr;
        return ref && ref->cue() ? ref->cue()->number() : -1;
    }

    QZLiveControlsPane *pane = nullptr;
    QZLiveController *live = nullptr;
};

// GO, the end of a fade and Back move the selection of the cue sheet, the
// cue list window and the inspector's cue list to the running cue, then to
// the next; the cue sheet's bar shows the fade's progress while it runs.
TEST_F(CueTablesFollowPlayback, TheCueTablesFollowGoAndBackAndTheCueSheetShowsTheFade)
{
    timedCue(1, 1, 0.1);
    timedCue(2, 2, 1.5);
    timedCue(3, 3, 0.1);
    QZCueListWindow &sheetWindow = QZTableWindows::openCueSheet(*show);
    QZCueListTableView &sheet = *sheetWindow.table();
    QZCueTimesTableView &times = QZTableWindows::openCueTimes(*show);
    QZTableWindows::reloadTables(*show);
    auto *inspector = show->mainWindow()->findChild<QZCueTimesTableView *>(QStringLiteral("inspectorCueList"));
    const auto allSelect = [&](float number) {
        return selectedCue(sheet) == number && selectedCue(times) == number &&
               (!inspector || selectedCue(*inspector) == number);
    };

    goTo(QStringLiteral("1"));
    EXPECT_TRUE(waitFor([&] { return !running() && allSelect(2); })) << "after the fade: the next cue";

    QTest::mouseClick(pane->goButton(), Qt::LeftButton);
    EXPECT_TRUE(waitFor([&] { return running() && allSelect(2); })) << "while it runs: the running cue";
    const QZCueListWindowController &sheetController = sheet.controller();
    ASSERT_TRUE(waitFor([&] {
        const double f = sheetController.cueFadePercentage();
        return f > 0.2 && f < 0.8;
    })) << "the cue sheet is told the fade's progress";
    // The bar stands under the running cue's row, as far as the fade has come.
    const QImage picture = sheet.viewport()->grab().toImage();
    const QRect row = sheet.visualRect(sheet.model()->index(1, 0));
    const QColor left = picture.pixelColor(QPoint(row.left() + 4, row.center().y()));
    EXPECT_GT(left.green(), left.red() + 40) << "a green bar under row 2";
    EXPECT_TRUE(waitFor([&] { return !running() && allSelect(3); }));
    EXPECT_EQ(sheetController.cueFadePercentage(), 0);

    // Back runs cue 1 again; when it ends the tables show the cue after it.
    QTest::mouseClick(pane->backButton(), Qt::LeftButton);
    EXPECT_TRUE(waitFor([&] { return !running() && pane->runningCueField()->text() == QStringLiteral("1"); }));
    EXPECT_TRUE(waitFor([&] { return allSelect(2); }));
}

// In quick mode, picking a cue in the cue sheet while it is the window in
// front runs it.
TEST_F(CueTablesFollowPlayback, InQuickModeAPickInTheCueSheetIsAGo)
{
    timedCue(1, 1, 2);
    timedCue(2, 12, 2);
    QTest::mouseClick(pane->quickModeBox(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(6, pane->quickModeBox()->height() / 2));
    ASSERT_TRUE(live->quickmode());
    QZCueListWindow &sheetWindow = QZTableWindows::openCueSheet(*show);
    QZTableWindows::reloadTables(*show);
    sheetWindow.window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheetWindow.window()));
    QZCueListTableView &sheet = *sheetWindow.table();
    QTest::mouseClick(sheet.viewport(), Qt::LeftButton, Qt::NoModifier,
                      sheet.visualRect(sheet.model()->index(1, 0)).center());
    EXPECT_TRUE(waitForSlot(12, 255)) << "cue 2 ran at once";
    EXPECT_TRUE(waitFor([&] { return pane->runningCueField()->text() == QStringLiteral("2"); }));
}

// In cue mode a click on a group puts the group's channels on the command
// line, where they stand selected as typed channels.
TEST_F(CueTablesFollowPlayback, AGroupClickedInCueModePutsItsChannelsOnTheCommandLine)
{
    doc().setModeToLive(false);
    doc().setDisplayMode(0);
    makeCue(*doc().cues(), 1, 1, 1, 10);
    doc().setCurrentQZCue(doc().cues()->existingCueForCueNumber(1));
    // A group holds the channels recorded into it (set and marked).
    const auto group = makeCue(*doc().groups(), 1, 3, 3, 60);
    doc().setCueChannelSubindexLevel(group, 5, 0, 40);
    for (qint64 channel : {3, 5})
        doc().setCueChannelSubindexMark(group, channel, 0, true);
    QZGroupSubListTableView &groups = QZTableWindows::openGroupSubList(*show, QZGroupSubListWindowController::GroupMode);
    QZTableWindows::reloadTables(*show);
    QTest::mouseClick(groups.viewport(), Qt::LeftButton, Qt::NoModifier,
                      groups.visualRect(groups.model()->index(0, 0)).center());
    const QString command = show->commandLine()->currentCommand();
    EXPECT_TRUE(command.contains(u'3') && command.contains(u'5')) << command.toStdString();
    const auto setup = doc().channelsSetup();
    EXPECT_TRUE(setup->highlightForChannelAtNumber(3));
    EXPECT_TRUE(setup->highlightForChannelAtNumber(5));
    EXPECT_FALSE(setup->highlightForChannelAtNumber(4));
    EXPECT_EQ(doc().currentQZCue(), doc().cues()->existingCueForCueNumber(1)) << "the cue stays current";
}

// Recording in live mode makes the recorded cue the one on stage: the GO
// field shows the cue after it (after the last cue, the show's first) and
// GO runs that. A number entered into Next that names no cue says so in the
// messages window and beside Next, which keeps its cue.
TEST_F(CueTablesFollowPlayback, AfterARecordGoRunsTheNextCueAndAGoToNothingSaysSo)
{
    CTMessageWindowController::makeSharedMessages();
    QZCommandLineController &cl = *show->commandLine();
    for (const QString &keys : {QStringLiteral("1>10@50\r"), QStringLiteral("r2t3\r")})
        for (QChar c : keys)
            cl.addCharacterFromStringToCommandLineSetSelection(QString(c), true);
    const auto recorded = doc().cues()->existingCueForCueNumber(2);
    ASSERT_TRUE(recorded);
    EXPECT_EQ(recorded->up(), 3);
    EXPECT_EQ(doc().liveCue()->currentCue(), recorded);
    const auto next = doc().liveCue()->nextCue();
    ASSERT_TRUE(next);
    EXPECT_EQ(next, doc().cues()->nextCueLinkFx(recorded.get(), true, false));
    EXPECT_TRUE(waitFor([&] { return pane->goCueField()->text() == next->numberString(); }))
        << "the GO field: " << pane->goCueField()->text().toStdString();
    QTest::mouseClick(pane->goButton(), Qt::LeftButton);
    EXPECT_TRUE(waitFor([&] { return pane->runningCueField()->text() == next->numberString(); })) << "GO ran it";

    // A number that names no cue is refused at Return: Next keeps its cue,
    // and says why beside it.
    const auto staged = doc().liveCue()->nextCue();
    ASSERT_TRUE(staged);
    pane->goCueField()->setFocus();
    pane->goCueField()->selectAll();
    QTest::keyClicks(pane->goCueField(), QStringLiteral("99"));
    QTest::keyClick(pane->goCueField(), Qt::Key_Return);
    EXPECT_TRUE(CTMessageWindowController::sharedMessages()->plainText().contains(QStringLiteral("no cue 99")))
        << CTMessageWindowController::sharedMessages()->plainText().toStdString();
    EXPECT_EQ(pane->goCueField()->text(), staged->numberString());
    EXPECT_EQ(live->goTimeLabel(), staged->timeDescriptionString());
    EXPECT_EQ(live->goRefusalShown(), QStringLiteral("Next: there is no cue 99"));
    CTMessageWindowController::applicationWillTerminate();
}


// In live mode the toolbar names the cue on stage and the inspector's cue
// page the next one, each saying which it is; both follow a GO and the
// switches out of live mode and back.
TEST_F(CueTablesFollowPlayback, TheInspectorNamesTheNextCueAndFollowsGoAndLiveMode)
{
    timedCue(1, 1, 0.1);
    timedCue(2, 2, 0.1);
    timedCue(3, 3, 0.1);
    QZConsoleMainWindow *window = show->mainWindow();
    auto *toolbarLabel = window->findChild<QLabel *>(QStringLiteral("cueLabelField"));
    auto *fieldLabel = window->findChild<QLabel *>(QStringLiteral("cueFieldLabel"));
    auto *heading = window->findChild<QLabel *>(QStringLiteral("cueAdvField"));
    auto *number = window->findChild<QLineEdit *>(QStringLiteral("cueField"));
    ASSERT_TRUE(toolbarLabel && fieldLabel && heading && number);
    QAction *liveMode = nullptr;
    for (QAction *action : window->menuBar()->findChildren<QAction *>())
        if (action->text() == QStringLiteral("Live Mode"))
            liveMode = action;
    ASSERT_TRUE(liveMode);
    const auto texts = [&] {
        return QStringList{toolbarLabel->text(), fieldLabel->text(), number->text(), heading->text()};
    };
    const auto shows = [&](const QStringList &expected) { return waitFor([&] { return texts() == expected; }); };

    goTo(QStringLiteral("1"));
    EXPECT_TRUE(shows({QStringLiteral("Cue: 1"), QStringLiteral("Next Cue:"), QStringLiteral("2"),
                       QStringLiteral("Next Cue: 2")}))
        << texts().join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(number->isEnabled()) << "the next cue's number is not typed over while live";

    QTest::mouseClick(pane->goButton(), Qt::LeftButton);
    EXPECT_TRUE(shows({QStringLiteral("Cue: 2"), QStringLiteral("Next Cue:"), QStringLiteral("3"),
                       QStringLiteral("Next Cue: 3")}))
        << "after a GO: " << texts().join(QLatin1Char('|')).toStdString();

    // A next cue typed in the live controls, without a GO.
    pane->goCueField()->setFocus();
    pane->goCueField()->selectAll();
    QTest::keyClicks(pane->goCueField(), QStringLiteral("1"));
    QTest::keyClick(pane->goCueField(), Qt::Key_Return);
    EXPECT_TRUE(shows({QStringLiteral("Cue: 2"), QStringLiteral("Next Cue:"), QStringLiteral("1"),
                       QStringLiteral("Next Cue: 1")}))
        << "a new next cue: " << texts().join(QLatin1Char('|')).toStdString();
    goTo(QStringLiteral("2"));
    ASSERT_TRUE(waitFor([&] { return !running(); }));

    liveMode->trigger();
    ASSERT_FALSE(doc().liveMode());
    const QString current = doc().currentQZCue()->numberString();
    EXPECT_TRUE(shows({QStringLiteral("Cue: ") + current, QStringLiteral("Cue:"), current,
                       QStringLiteral("Cue: ") + current}))
        << "out of live mode: " << texts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(number->isEnabled());

    liveMode->trigger();
    ASSERT_TRUE(doc().liveMode());
    EXPECT_TRUE(shows({QStringLiteral("Cue: 2"), QStringLiteral("Next Cue:"), QStringLiteral("3"),
                       QStringLiteral("Next Cue: 3")}))
        << "back in live mode: " << texts().join(QLatin1Char('|')).toStdString();
}

} // namespace
} // namespace tessaline::test
