/*
 * Drives the cue display's channel context menu with synthetic mouse, wheel and key events and
 * checks the outcome in the shared document. A test usually clicks the centre of a channel's box,
 * picks an action from the menu that opens, triggers it, and then reads the cue levels, command
 * line or undo stack. The fixture must first define parameter values in the patch and show cue 2,
 * because the menus are filled from those values and the edits are read back from that cue. Later
 * tests check the undo name of several kinds of edit across the table windows and the keyboard
 * path from the display to the live key control.
 */
#include "ui/PlaybackPanesFixture.h"

#include "app/QZDisplayModes.h"
#include "foundation/AlertPresenter.h"
#include "patch/QZChannelTemplate.h"
#include "patch/QZChannelsSetup.h"
#include "patch/QZDMXTable.h"
#include "patch/QZSubchannel.h"
#include "platform/CTUndoManager.h"
#include "playback/QZDocumentPlayback.h"
#include "playback/QZLiveController.h"
#include "ui/CTKeyControlView.h"
#include "ui/QZCueView.h"
#include "ui/patch/QZChannelSetupSheet.h"
#include "ui/playback/QZLiveControlsPane.h"
#include "app/patch/QZPatchTableController.h"
#include "app/tables/QZFunctionTableModel.h"
#include "ui/patch/PatchWindows.h"
#include "ui/patch/QZPatchTableWindow.h"
#include "ui/tables/QZCueListTableView.h"
#include "ui/tables/QZCueListWindow.h"
#include "ui/tables/QZCueTimesTableView.h"
#include "ui/tables/QZTableWindows.h"
#include "ui/tables/QZTrackSheetWindow.h"
#include "TableEditing.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QTableView>
#include <QToolButton>
#include <QWheelEvent>

#include <mutex>

namespace tessaline::test {
namespace {

// Channels 5 and 6 are moving lights with defined values for pan and gobo;
// cues 1 and 2 exist and cue 2 is shown.
class ChannelContextMenu : public PlaybackPanesFixture
{
protected:
    void SetUp() override
    {
        PlaybackPanesFixture::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so without this
        // check the code below would run on a half-built show.
        if (HasFatalFailure())
            return;
        view = show->cueView();
        {
            // The running output pass reads the patch: edit it as the patch
            // window does, under the live-state lock and then the setup's own.
            std::lock_guard live(doc().liveStateLock());
            const auto setup = doc().channelsSetup();
            std::lock_guard<QZChannelsSetup> edit(*setup);
            for (qint64 channel : {5, 6}) {
                auto light = setup->channelTemplateForNumber(channel);
                // A row holds level, DMX value and name. The menu titles it by row number, DMX
                // value and name, so {"20", "51", "Breakup"}, second in its table, becomes "2 51
                // Breakup" and sets level 20.
                define(light, 2, {{"25", "64", "Center"}});
                define(light, 130, {{"10", "26", "Stars"}, {"20", "51", "Breakup"}});
            }
        }
        // Runs after the scope above has closed, so neither lock is held here any more.
        doc().updateAllForChannelsSetup();
        makeCue(*doc().cues(), 1, 1, 4, 50);
        makeCue(*doc().cues(), 2, 1, 4, 80);
        show->displayModes()->setCueDisplayMode();
        doc().setCurrentCueAndUpdate(cue(2));
        show->updateCueDisplay();
        // Drops the steps left by the setup, so that an undo in a test can only take back what the
        // test itself did.
        doc().undoManager().removeAllActions();
    }
    void TearDown() override
    {
        // The presenter is set through a static call, so it would outlast the test that installed
        // it and answer questions in the next one.
        AlertPresenter::setCurrent(nullptr);
        PlaybackPanesFixture::TearDown();
    }
    // Replaces the whole value table of part 1 of the subchannel, so a second call for the same
    // subindex discards the earlier rows. Callers hold the live-state lock and the setup's lock.
    static void define(const std::shared_ptr<QZChannelTemplate> &light, qint64 subindex, const QList<QStringList> &rows)
    {
        auto sc = light->subchannelForSubindexPartCreateKey(subindex, 1, true, QString());
        sc->setValues(QZDMXTable::DMXTableWithDataArray(rows, sc.get()));
    }
    // Looked up anew on each call, and null once the cue is gone, which the "Cut Cue" check relies
    // on.
    std::shared_ptr<QZCue> cue(float number) const { return doc().cues()->existingCueForCueNumber(number); }
    // Boxes are taken by position, with channel 1 at index 0. A channel outside the display throws
    // from at() instead of giving a wrong point.
    QPoint centreOf(qint64 channel) const
    {
        return view->display().widgetRectForBox(view->display().channelBoxes().at(size_t(channel - 1))).center();
    }
    // Clicks the point and answers the channel menu that opened (none when
    // none did); a menu still open from before is closed first.
    QMenu *click(const QPoint &at, Qt::MouseButton button, Qt::KeyboardModifiers modifiers = {})
    {
        if (m_menu)
            m_menu->close();
        // Handles what the close and earlier edits have posted, so the click meets a settled
        // display.
        QCoreApplication::processEvents();
        QTest::mouseClick(view, button, modifiers, at);
        // A closed menu may still be a child of the view, so finding one by name is not enough;
        // only a visible one counts as opened.
        m_menu = view->findChild<QMenu *>(QStringLiteral("channelContextMenu"));
        return m_menu && m_menu->isVisible() ? m_menu.data() : nullptr;
    }
    // Matches the exact title among the menu's own actions, or gives null. It doesn't descend into
    // submenus, so a parameter's values need a second call on that parameter's menu.
    static QAction *item(const QMenu *menu, const QString &title)
    {
        for (QAction *action : menu->actions())
            if (action->text() == title)
                return action;
        return nullptr;
    }
    QString commandText() const { return show->mainWindow()->commandField()->text(); }

    QZCueView *view = nullptr;
    // A guarded pointer, since the menu belongs to the view and may be deleted between clicks; it
    // then reads as null and click() skips the close.
    QPointer<QMenu> m_menu;
};

TEST_F(ChannelContextMenu, ADefinedValueChosenOnABoxGoesToEveryHighlightedChannel)
{
    // Channel 6 is selected first and the right-click adds 5, which gives "6&5" and leaves two
    // channels for the value to reach.
    QTest::mouseClick(view, Qt::LeftButton, {}, centreOf(6));
    QMenu *menu = click(centreOf(5), Qt::RightButton);
    ASSERT_TRUE(menu) << "a right-click on a box opens its menu";
    EXPECT_EQ(commandText(), QStringLiteral("6&5")) << "and adds the channel, as a click does";
    // Intensity shown: one submenu per parameter with values.
    QAction *gobo = item(menu, doc().titleForSubindex(130));
    ASSERT_TRUE(gobo && gobo->menu());
    EXPECT_TRUE(item(menu, doc().titleForSubindex(2)));
    QAction *breakup = item(gobo->menu(), QStringLiteral("2 51 Breakup"));
    ASSERT_TRUE(breakup);
    breakup->trigger();
    QCoreApplication::processEvents();
    // 20 is the level in the Breakup row; the 51 in the title is its DMX value.
    for (qint64 channel : {5, 6})
        EXPECT_NEAR(cue(2)->levelForChannelSubindex(channel, 130), 20, 0.01) << channel;
    // A single undo has to clear both channels, so one step per channel would leave one of them at
    // 20.
    doc().undoManager().undo();
    for (qint64 channel : {5, 6})
        EXPECT_EQ(cue(2)->levelForChannelSubindex(channel, 130), 0) << "one undo step, " << channel;

    // A parameter shown: its values directly, from a Control-click.
    doc().setCurrentSubindex(130);
    show->updateDisplay();
    menu = click(centreOf(6), Qt::LeftButton, Qt::ControlModifier);
    ASSERT_TRUE(menu) << "a Control-click opens the menu too";
    ASSERT_TRUE(item(menu, QStringLiteral("1 26 Stars")));
    item(menu, QStringLiteral("1 26 Stars"))->trigger();
    EXPECT_NEAR(cue(2)->levelForChannelSubindex(6, 130), 10, 0.01);

    // A channel without values still offers its setup and the cue edits.
    menu = click(centreOf(7), Qt::RightButton);
    ASSERT_TRUE(menu);
    EXPECT_FALSE(item(menu, QStringLiteral("1 26 Stars")));
    EXPECT_TRUE(item(menu, QStringLiteral("Set Up Channel…")));

    // Between boxes: no menu; a Control-click there clears the command line.
    EXPECT_FALSE(click(QPoint(2, 2), Qt::RightButton));
    // Shows that the right-click left the text alone, and that the emptiness check after the
    // Control-click has something to clear.
    EXPECT_FALSE(commandText().isEmpty());
    EXPECT_FALSE(click(QPoint(3, 3), Qt::LeftButton, Qt::ControlModifier));
    EXPECT_TRUE(commandText().isEmpty());
}

// A position picked from the pan values: pan, tilt and their fine halves
// take the position of that name, each at its own level, in one undo step.
TEST_F(ChannelContextMenu, APositionChosenFromPanSetsTheWholePosition)
{
    {
        std::lock_guard live(doc().liveStateLock());
        const auto setup = doc().channelsSetup();
        std::lock_guard<QZChannelsSetup> edit(*setup);
        for (qint64 channel : {5, 6}) {
            auto light = setup->channelTemplateForNumber(channel);
            // These rows take the place of the single "Center" row from SetUp, so "DSR" is item 1.
            // It is the first pan row but the second row for subindex 4: matching by row number
            // would give 20 there, while matching by name gives 25.
            define(light, 2, {{"50", "128", "DSR"}, {"75", "191", "DSL"}});
            define(light, 502, {{"10", "26", "DSR"}});
            define(light, 4, {{"20", "51", "DSL"}, {"25", "64", "DSR"}});
            define(light, 504, {{"5", "13", "DSR"}});
        }
    }
    doc().updateAllForChannelsSetup();
    QTest::mouseClick(view, Qt::LeftButton, {}, centreOf(6));
    QMenu *menu = click(centreOf(5), Qt::RightButton);
    ASSERT_TRUE(menu);
    QAction *pan = item(menu, doc().titleForSubindex(2));
    ASSERT_TRUE(pan && pan->menu());
    QAction *dsr = item(pan->menu(), QStringLiteral("1 128 DSR"));
    ASSERT_TRUE(dsr);
    dsr->trigger();
    QCoreApplication::processEvents();
    // The level of the "DSR" row in each of the four tables defined above.
    const std::pair<qint64, double> position[] = {{2, 50}, {502, 10}, {4, 25}, {504, 5}};
    for (qint64 channel : {5, 6})
        for (const auto &[subindex, level] : position)
            EXPECT_NEAR(cue(2)->levelForChannelSubindex(channel, subindex), level, 0.01)
                << "channel " << channel << " subindex " << subindex;
    doc().undoManager().undo();
    for (qint64 channel : {5, 6})
        for (const auto &[subindex, level] : position)
            EXPECT_EQ(cue(2)->levelForChannelSubindex(channel, subindex), 0) << "one undo step";
}

// Answers every question with its "OK" button.
class AnsweringAlerts : public AlertPresenter
{
public:
    int runModal(const AlertRequest &request) override
    {
        // indexOf gives -1 when there is no "OK" button; the maximum turns that into 0, the first
        // button.
        return std::max(0, int(request.buttonTitles.indexOf(QStringLiteral("OK"))));
    }
};

TEST_F(ChannelContextMenu, TheCueEditsAndTheSetupRunFromTheMenuAndAreGreyedWhenTheyCannotAct)
{
    AlertPresenter::setCurrent(std::make_shared<AnsweringAlerts>());
    // Each edit is one undo step named by its item (a copy changes nothing).
    const auto named = [&](const char *title) {
        return [this, title] { return doc().undoManager().undoActionName() == QLatin1String(title); };
    };
    struct Case
    {
        const char *title;
        std::function<bool()> done;
    };
    // Counted before the first edit, as the fixed reference for every row below.
    const qsizetype cues = doc().cues()->count();
    // The order matters, as each row starts from what the one before left. With n cues, copy keeps
    // n, cut leaves n - 1 and removes cue 2, paste returns to n, the two merges are judged by undo
    // name, and delete ends at n - 1.
    const Case cases[] = {
        {"Copy Cue", [&] { return doc().cues()->count() == cues; }},
        {"Cut Cue", [&] { return cue(2) == nullptr && doc().cues()->count() == cues - 1; }},
        {"Paste", [&] { return doc().cues()->count() == cues; }},
        {"Paste Merging", named("Paste Merging")},
        {"Paste Merging Intensity", named("Paste Merging Intensity")},
        {"Delete Cue", [&] { return doc().cues()->count() == cues - 1; }},
    };
    int channel = 10;
    for (const Case &c : cases) {
        // Channels 11 to 16, a fresh box for each case.
        QMenu *menu = click(centreOf(++channel), Qt::RightButton);
        ASSERT_TRUE(menu) << c.title;
        QAction *action = item(menu, QLatin1String(c.title));
        ASSERT_TRUE(action) << c.title;
        EXPECT_TRUE(action->isEnabled()) << c.title;
        action->trigger();
        QCoreApplication::processEvents();
        EXPECT_TRUE(c.done()) << c.title;
    }

    QTest::keyClick(view, Qt::Key_Escape);
    QTest::keyClicks(view, QStringLiteral("1&2"));
    QMenu *menu = click(centreOf(30), Qt::RightButton);
    ASSERT_TRUE(menu);
    item(menu, QStringLiteral("Clear Command Line"))->trigger();
    EXPECT_TRUE(commandText().isEmpty());
    // Opening the menu on channel 30 selected it as a click would, so clearing the line must drop
    // its highlight as well as the text.
    EXPECT_FALSE(doc().channelsSetup()->highlightForChannelAtNumber(30));

    // Live mode: no cue to cut or delete. A locked patch: no setup.
    show->displayModes()->setToLiveMode();
    doc().setPatchIsLocked(true);
    menu = click(centreOf(31), Qt::RightButton);
    ASSERT_TRUE(menu);
    EXPECT_FALSE(item(menu, QStringLiteral("Cut Cue"))->isEnabled());
    EXPECT_FALSE(item(menu, QStringLiteral("Delete Cue"))->isEnabled());
    EXPECT_FALSE(item(menu, QStringLiteral("Set Up Channel…"))->isEnabled());
    // Unlocked before the next click, so that the setup item is tried on a newly opened menu.
    doc().setPatchIsLocked(false);
    menu = click(centreOf(32), Qt::RightButton);
    ASSERT_TRUE(menu);
    item(menu, QStringLiteral("Set Up Channel…"))->trigger();
    QCoreApplication::processEvents();
    auto *sheet = show->mainWindow()->findChild<QZChannelSetupSheet *>();
    ASSERT_TRUE(sheet) << "the channel's setup sheet opens";
    EXPECT_TRUE(sheet->isVisible());
    // Closes the sheet so it isn't left open over the main window when the fixture is torn down.
    sheet->reject();
}

// Tab in the display moves the focus to the live key control, which then
// takes the live keys; nothing reaches the command line.
// Every kind of edit is one undo step that the Edit menu names, so that after
// two edits the operator can tell which one the next Undo takes.
TEST_F(ChannelContextMenu, EveryKindOfEditNamesItsUndoStep)
{
    AlertPresenter::setCurrent(std::make_shared<AnsweringAlerts>());
    // Finds a column by its shown header, or -1, so the cases don't depend on column order.
    const auto columnTitled = [](const QAbstractItemModel *model, const QString &title) {
        for (int column = 0; column < model->columnCount(); ++column)
            if (model->headerData(column, Qt::Horizontal).toString() == title)
                return column;
        return -1;
    };
    // The assertions here only leave the lambda, not the test; the failure is still recorded and
    // the loop goes on to the next case.
    const auto setCell = [&](QAbstractItemModel *model, int row, const QString &column, const QString &text) {
        const int at = columnTitled(model, column);
        ASSERT_GE(at, 0) << column.toStdString();
        ASSERT_TRUE(model->setData(model->index(row, at), text, Qt::EditRole)) << column.toStdString();
    };
    // One notch is an angle delta of 120. The event is sent straight to the view, with no pixel
    // delta and no scroll phase, like a plain mouse wheel.
    const auto wheel = [this](qint64 channel, int notches) {
        QWheelEvent event(centreOf(channel), view->mapToGlobal(centreOf(channel)), QPoint(), QPoint(0, 120 * notches),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        // Static, so the time keeps rising between calls: the first event is stamped 110000 and
        // the next 120000, too far apart to pass for one continuous scroll.
        static ulong clock = 100000;
        event.setTimestamp(clock += 10000);
        QCoreApplication::sendEvent(view, &event);
    };
    const auto toolButton = [this](const QString &text) {
        for (QToolButton *button : show->mainWindow()->findChildren<QToolButton *>())
            if (button->text() == text && button->isVisible())
                return button;
        // Records the failure and returns null, so callers test the pointer before clicking. The
        // cast gives both returns the same type, which the lambda's deduced return type needs.
        ADD_FAILURE() << "no tool button " << text.toStdString();
        return static_cast<QToolButton *>(nullptr);
    };
    // All the table windows are opened and their events drained before the first case, so that
    // nothing from opening them falls between a case's two undo counts.
    QZPatchTableWindow *patch = openPatchTable(*show);
    ASSERT_TRUE(patch);
    QZCueTimesTableView &times = QZTableWindows::openCueTimes(*show);
    QZCueListWindow &sheet = QZTableWindows::openCueSheet(*show);
    QZTrackSheetWindow &track = QZTableWindows::openTrackSheet(*show);
    drainEvents();

    struct Case
    {
        const char *kind;
        std::function<void()> edit;
        const char *name;
    };
    const Case cases[] = {
        {"defined value",
         [&] {
             QMenu *menu = click(centreOf(5), Qt::RightButton);
             ASSERT_TRUE(menu);
             QAction *gobo = item(menu, doc().titleForSubindex(130));
             ASSERT_TRUE(gobo && gobo->menu());
             item(gobo->menu(), QStringLiteral("2 51 Breakup"))->trigger();
         },
         "Set 2 51 Breakup"},
        {"wheel step",
         [&] {
             // This case doesn't go through click(), so it closes the menu left from the case
             // before by itself.
             if (m_menu)
                 m_menu->close();
             // Highlighted directly in the setup, so the wheel has a channel to act on without a
             // click.
             doc().channelsSetup()->setHighlightForChannelAtNumber(true, 5);
             wheel(5, 1);
         },
         "Scroll Level"},
        {"cue times table", [&] { editCell(&times, 0, columnTitled(times.model(), QStringLiteral("Up")), "7"); },
         "Cue 1 Up"},
        {"second cue times edit",
         [&] { editCell(&times, 1, columnTitled(times.model(), QStringLiteral("Down")), "3"); }, "Cue 2 Down"},
        {"cue sheet", [&] { setCell(sheet.table()->model(), 1, QStringLiteral("What"), QStringLiteral("door")); },
         "Cue 2 What"},
        {"track sheet", [&] { setCell(track.table()->model(), 0, QStringLiteral("9"), QStringLiteral("40")); },
         "Cue 1 Channel 9@40"},
        {"patch sheet",
         [&] {
             // Address order is turned off so that rows follow channel numbers and row 4 is
             // channel 5, as the expected name says.
             patch->controller().setAddressOrder(false);
             setCell(patch->model(), 4, QZPatchTableController::titleForColumn(QStringLiteral("group")),
                     QStringLiteral("movers"));
         },
         "Channel 5 Group"},
        // The display modes are switched and undone like edits.
        {"display mode switch", [&] {
             if (QToolButton *group = toolButton(QStringLiteral("Group")))
                 group->click();
         }, "Group Display"},
        {"live mode switch", [&] {
             if (QToolButton *live = toolButton(QStringLiteral("Live")))
                 live->click();
         }, "Live Mode"},
    };
    QStringList names;
    for (const Case &c : cases) {
        // Compared as a difference, since steps pile up from case to case. An edit split in two,
        // or merged into the step before, shows up as a difference other than 1.
        const int steps = doc().undoManager().undoGroupCount();
        c.edit();
        drainEvents();
        EXPECT_EQ(doc().undoManager().undoGroupCount(), steps + 1) << c.kind << ": one undo step";
        EXPECT_EQ(doc().undoManager().undoActionName(), QLatin1String(c.name)) << c.kind;
        names.append(QLatin1String(c.name));
    }
    // The Edit menu says it, and after an undo names the edit before.
    QAction *undo = show->mainWindow()->findChild<QAction *>(QStringLiteral("undoAction"));
    ASSERT_TRUE(undo);
    // Emitted by hand, so the menu's text is brought up to date as on opening, without showing a
    // popup.
    for (QObject *menu : undo->associatedObjects())
        if (auto *edit = qobject_cast<QMenu *>(menu))
            Q_EMIT edit->aboutToShow();
    EXPECT_EQ(undo->text(), QStringLiteral("Undo ") + names.last());
    doc().undoManager().undo();
    // The last name is "Live Mode"; once it is undone, the one before it, "Group Display", is next
    // to undo, and "Live Mode" moves to redo.
    EXPECT_EQ(doc().undoManager().undoActionName(), names.at(names.size() - 2));
    EXPECT_EQ(doc().undoManager().redoActionName(), names.last());
}

TEST_F(ChannelContextMenu, TabInTheDisplayHandsTheKeysToTheLiveKeyControl)
{
    CTUserDefaults &defaults = CTUserDefaults::standardUserDefaults();
    defaults.setBoolForKey(false, QStringLiteral("no_double_go"));
    // Binds GO to a known key, so the Key_G press below doesn't depend on the stored settings.
    defaults.setIntegerForKey('g', QStringLiteral("live_go_key_code"));
    QZLiveController &live = show->playback()->liveController();
    live.windowDidBecomeKey();
    // Cue 2 is current, so a third cue gives GO something to run next.
    makeCue(*doc().cues(), 3, 9, 9, 100);
    show->displayModes()->setToLiveMode();
    show->mainWindow()->activateWindow();
    // A widget only reports focus while its window is active, so the focus checks below would fail
    // without this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(show->mainWindow()));
    view->setFocus();
    QTest::keyClicks(view, QStringLiteral("1"));
    QTest::keyClick(view, Qt::Key_Tab);
    // The digit typed before Tab stays and Tab adds nothing to it.
    EXPECT_EQ(commandText(), QStringLiteral("1"));
    CTKeyControlView *keys = show->playbackPanes()->liveControls()->keyControl();
    EXPECT_TRUE(keys->hasFocus());
    EXPECT_FALSE(view->hasFocus());
    // Refreshes the fields by hand, then makes sure a cue is waiting; otherwise the GO key would
    // have nothing to run and the final wait could not succeed.
    live.updateGoCueFields();
    ASSERT_FALSE(live.goCueField().isEmpty());
    QTest::keyClick(keys, Qt::Key_G);
    EXPECT_EQ(commandText(), QStringLiteral("1")) << "a live key types nothing";
    // Either field will do, since the cue may still be running or may already have finished when
    // the condition is polled.
    EXPECT_TRUE(waitFor([&] { return !live.runningCueField().isEmpty() || !live.lastCueField().isEmpty(); }))
        << "the GO key ran the next cue";
}

} // namespace
} // namespace tessaline::test
