#include "ui/PlaybackPanesFixture.h"

#include "commandline/QZCommandLineController.h"
#include "app/QZDisplayModes.h"
#include "cues/QZLiveCue.h"
#include "foundation/AlertPresenter.h"
#include "patch/QZChannelsSetup.h"
#include "patch/QZDimmerProfileManager.h"
#include "patch/QZSubindexList.h"
#include "ui/CTTextEntrySheet.h"
#include "platform/CTUndoManager.h"
#include "playback/QZDocumentPlayback.h"
#include "playback/QZLiveController.h"
#include "ui/QZCueDocumentAuxWindow.h"
#include "ui/QZCueView.h"
#include "ui/inspector/QZCommandButtonsView.h"
#include "ui/inspector/QZInspectorPane.h"
#include "ui/tables/QZTableWindows.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

namespace tessaline::test {
namespace {

// The menu of a bar by its title, without the "&".
QMenu *menuOf(QMenuBar *bar, const QString &title)
{
    for (QAction *action : bar->actions())
        if (action->menu() && action->text().remove(QLatin1Char('&')) == title)
            return action->menu();
    return nullptr;
}

// The item of a menu as a person sees it: the menu is about to show (items
// take their titles and greys), then the item is found by its title.
QAction *itemOf(QMenu *menu, const QString &title)
{
    if (!menu)
        return nullptr;
    Q_EMIT menu->aboutToShow();
    for (QAction *action : menu->actions())
        if (action->text() == title)
            return action;
    return nullptr;
}

class ShowMenus : public PlaybackPanesFixture
{
protected:
    void SetUp() override
    {
        PlaybackPanesFixture::SetUp();
        if (HasFatalFailure())
            return;
        window = show->mainWindow();
        view = show->cueView();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        view->setFocus();
        // The history starts with this test's own steps.
        doc().undoManager().removeAllActions();
    }
    void type(const QString &command)
    {
        QTest::keyClicks(view, command);
        QTest::keyClick(view, Qt::Key_Return);
        endOfEvent();
    }
    // Undo groups of an event close when the event loop comes round again.
    static void endOfEvent() { QCoreApplication::processEvents(); }
    QAction *item(const QString &menu, const QString &title) { return itemOf(menuOf(window->menuBar(), menu), title); }
    double liveLevel(qint64 channel) const { return doc().liveCue()->levelForChannelSubindex(channel, 0); }

    QZConsoleMainWindow *window = nullptr;
    QZCueView *view = nullptr;
};

TEST_F(ShowMenus, UndoAndRedoKeysInTheShowWindowFollowTheHistoryAndTheWire)
{
    ASSERT_TRUE(doc().liveMode()) << "a new show opens live";
    ASSERT_TRUE(item(QStringLiteral("Edit"), QStringLiteral("Undo"))) << "titled plainly with nothing to undo";
    EXPECT_FALSE(item(QStringLiteral("Edit"), QStringLiteral("Undo"))->isEnabled());
    EXPECT_FALSE(item(QStringLiteral("Edit"), QStringLiteral("Redo"))->isEnabled());

    type(QStringLiteral("8@60"));
    EXPECT_EQ(liveLevel(8), 60);
    EXPECT_TRUE(waitForSlot(8, 153));
    QAction *undo = item(QStringLiteral("Edit"), QStringLiteral("Undo 8@60"));
    ASSERT_TRUE(undo) << "the item names the typed command";
    EXPECT_TRUE(undo->isEnabled());
    Q_EMIT menuOf(window->menuBar(), QStringLiteral("Edit"))->aboutToHide();

    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(liveLevel(8), 0);
    EXPECT_TRUE(waitForSlot(8, 0));
    EXPECT_FALSE(item(QStringLiteral("Edit"), QStringLiteral("Undo"))->isEnabled());
    ASSERT_TRUE(item(QStringLiteral("Edit"), QStringLiteral("Redo 8@60")));
    EXPECT_TRUE(item(QStringLiteral("Edit"), QStringLiteral("Redo 8@60"))->isEnabled());
    Q_EMIT menuOf(window->menuBar(), QStringLiteral("Edit"))->aboutToHide();

    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(liveLevel(8), 60);
    EXPECT_TRUE(waitForSlot(8, 153));

    // The other redo key, and a greyed item's key does nothing.
    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(view, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(liveLevel(8), 60);
    QTest::keyClick(view, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(liveLevel(8), 60) << "nothing left to redo";
    EXPECT_TRUE(view->hasFocus());
}

TEST_F(ShowMenus, AnAuxiliaryWindowCarriesUndoTheLiveActionsAndTheWindowOpeners)
{
    makeCue(*doc().cues(), 1, 1, 4, 100);
    CTUserDefaults::standardUserDefaults().setBoolForKey(false, QStringLiteral("no_double_go"));
    QZLiveController &live = show->playback()->liveController();
    live.windowDidBecomeKey();
    QZTableWindows::openCueSheet(*show);
    QZCueDocumentAuxWindow &sheet = show->auxWindowNamed(QStringLiteral("Cue Sheet"));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    QMenuBar *bar = sheet.menuBar();
    const auto run = [&](const QString &menu, const QString &title) {
        QAction *action = itemOf(menuOf(bar, menu), title);
        if (!action)
            return false;
        const bool enabled = action->isEnabled();
        Q_EMIT menuOf(bar, menu)->aboutToHide();
        action->trigger();
        endOfEvent();
        return enabled;
    };

    EXPECT_TRUE(run(QStringLiteral("Live"), QStringLiteral("Quick Mode")));
    EXPECT_TRUE(live.quickmode());
    EXPECT_TRUE(itemOf(menuOf(bar, QStringLiteral("Live")), QStringLiteral("Quick Mode"))->isChecked());
    EXPECT_TRUE(run(QStringLiteral("Live"), QStringLiteral("GO")));
    EXPECT_TRUE(waitForSlot(4, 255)) << "GO from the cue sheet's Live menu";
    EXPECT_TRUE(run(QStringLiteral("Live"), QStringLiteral("Second Fader Cue Master")));
    EXPECT_EQ(live.secondFaderMode(), 2);
    EXPECT_TRUE(itemOf(menuOf(bar, QStringLiteral("Live")), QStringLiteral("Second Fader Cue Master"))->isChecked());

    EXPECT_FALSE(show->hasAuxWindowNamed(QStringLiteral("Track Sheet")));
    EXPECT_TRUE(run(QStringLiteral("Window"), QStringLiteral("Track Sheet")));
    EXPECT_TRUE(show->hasAuxWindowNamed(QStringLiteral("Track Sheet")));

    // A level typed in the show window is undone from the cue sheet.
    doc().undoManager().removeAllActions();
    view->setFocus();
    type(QStringLiteral("8@60"));
    ASSERT_EQ(liveLevel(8), 60);
    EXPECT_TRUE(run(QStringLiteral("Edit"), QStringLiteral("Undo 8@60")));
    EXPECT_EQ(liveLevel(8), 0);
    EXPECT_FALSE(itemOf(menuOf(bar, QStringLiteral("Edit")), QStringLiteral("Undo"))->isEnabled())
        << doc().undoManager().undoActionName().toStdString();
    EXPECT_TRUE(run(QStringLiteral("Edit"), QStringLiteral("Redo 8@60")));
    EXPECT_EQ(liveLevel(8), 60);
}

// A channel outside the patch is refused once, beside the command field,
// named as typed; the channels that are in the patch still take the level.
TEST_F(ShowMenus, ARefusedChannelIsNamedBesideTheCommandField)
{
    struct Case
    {
        const char *typed;
        const char *shown;
    };
    const Case cases[] = {
        {"99999@50", "Channel 99999 is not in the patch (1-100)."},
        {"2049@50", "Channel 2049 is not in the patch (1-100)."},
        {"150@50", "Channel 150 is not in the patch (1-100)."},
        {"5&150&0@50", "Channels 150, 0 are not in the patch (1-100)."},
        {"1>3000@50", "Channel range 1>3000 is outside 1-2048."},
    };
    for (const Case &c : cases) {
        type(QLatin1String(c.typed));
        EXPECT_EQ(window->commandStatus()->text(), QLatin1String(c.shown)) << c.typed;
    }
    EXPECT_EQ(liveLevel(5), 50) << "the channel in the patch took its level";
    QTest::keyClicks(view, QStringLiteral("7"));
    EXPECT_TRUE(window->commandStatus()->text().isEmpty()) << "the next command clears the note";
    QTest::keyClick(view, Qt::Key_Escape);
    type(QStringLiteral("6@40"));
    EXPECT_TRUE(window->commandStatus()->text().isEmpty());
    EXPECT_EQ(liveLevel(6), 40);
}

// Clear Levels on the idle live cue sets every level to 0, on the wire too,
// as one undoable step.
TEST_F(ShowMenus, ClearLevelsInLiveModeClearsTheIdleLiveCue)
{
    ASSERT_TRUE(doc().liveMode());
    type(QStringLiteral("30@10"));
    type(QStringLiteral("40@30"));
    type(QStringLiteral("41@33"));
    ASSERT_TRUE(waitForSlot(41, 84));
    QAction *clear = item(QStringLiteral("Edit"), QStringLiteral("Clear Levels"));
    ASSERT_TRUE(clear);
    EXPECT_TRUE(clear->isEnabled());
    clear->trigger();
    endOfEvent();
    for (qint64 channel : {30, 40, 41})
        EXPECT_EQ(liveLevel(channel), 0) << channel;
    EXPECT_TRUE(waitForSlot(30, 0));
    EXPECT_TRUE(waitForSlot(41, 0));
    EXPECT_TRUE(item(QStringLiteral("Edit"), QStringLiteral("Undo Clear Levels")));
    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(liveLevel(40), 30);
    EXPECT_TRUE(waitForSlot(40, 77));
}

// The Commands tab: each button types its word into the command field, as its
// key would (full, out, up and down complete the level at once), and is
// titled with the word and its key.
TEST_F(ShowMenus, TheCommandButtonsTypeTheirWords)
{
    show->playbackPanes(); // the inspector is below the display
    auto *buttons = window->findChild<QZCommandButtonsView *>();
    ASSERT_TRUE(buttons);
    type(QStringLiteral("2@50"));
    struct Case
    {
        const char *before; // typed first
        const char *word;
        const char *title;
        const char *field;
        double level1; // channel 1 afterwards
    };
    const Case cases[] = {
        {"", "record", "Record-r", "record: ", 0},
        {"", "time", "Time-i", "time: ", 0},
        {"", "cue", "Cue-q", "cue: ", 0},
        {"", "group", "Group-g", "group: ", 0},
        {"", "sub", "Sub-s", "sub: ", 0},
        {"", "dmx", "DMX-m", "dimmer: ", 0},
        {"", "patch", "Patch-#", "patch:", 0},
        {"1", "at", "@-a", "1@", 0},
        {"1", "and", "and-,", "1&", 0},
        {"1", "thru", "thru-/", "1>", 0},
        {"1", "except", "except--", "1-", 0},
        {"1", "frame", "Frame-F", "1@Frame", 0},
        {"1", "full", "full-f", "", 100},
        {"1", "down", "down-d", "", 90},
        {"1", "up", "up-u", "", 100},
        {"1", "out", "out-x", "", 0},
    };
    for (const Case &c : cases) {
        QTest::keyClick(view, Qt::Key_Escape);
        QTest::keyClicks(view, QLatin1String(c.before));
        QPushButton *button = buttons->button(QLatin1String(c.word));
        ASSERT_TRUE(button) << c.word;
        EXPECT_EQ(button->text(), QLatin1String(c.title));
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(window->commandField()->text(), QLatin1String(c.field)) << c.word;
        EXPECT_EQ(liveLevel(1), c.level1) << c.word;
        EXPECT_TRUE(view->hasFocus()) << "typing goes on in the display after " << c.word;
    }
    // Only the highlighted channel keeps its level: the others are dimmed.
    QTest::keyClick(view, Qt::Key_Escape);
    QTest::keyClicks(view, QStringLiteral("1"));
    QTest::mouseClick(buttons->button(QStringLiteral("exclusive")), Qt::LeftButton);
    EXPECT_EQ(window->commandField()->text(), QStringLiteral("1"));
    EXPECT_EQ(liveLevel(2), 0);

    // What the operator sees on the tab (with TESSALINE_COMMANDS_SCREENSHOT
    // set, the window is saved there).
    auto *pane = window->findChild<QZInspectorPane *>();
    ASSERT_TRUE(pane);
    pane->showTab(QZInspectorTabs::Commands);
    QCoreApplication::processEvents();
    QPushButton *cue = buttons->button(QStringLiteral("cue"));
    EXPECT_TRUE(cue->isVisible());
    const QImage picture = window->grab().toImage();
    EXPECT_TRUE(window->rect().contains(QRect(cue->mapTo(window, QPoint(0, 0)), cue->size())));
    if (const QString shot = qEnvironmentVariable("TESSALINE_COMMANDS_SCREENSHOT"); !shot.isEmpty())
        picture.save(shot);

    // A new key in the shortcut table retitles its button.
    QZCommandLineController::setShortcutAtIndex(QStringLiteral("k"), 6);
    EXPECT_EQ(buttons->button(QStringLiteral("cue"))->text(), QStringLiteral("Cue-k"));
    QZCommandLineController::setShortcutAtIndex(QStringLiteral("q"), 6);
}

// Records the questions asked and answers each with its first button.
class RecordingAlerts : public AlertPresenter
{
public:
    int runModal(const AlertRequest &request) override
    {
        asked.append(request.messageText);
        return 0;
    }
    QStringList asked;
};

// The operations that had no menu item: each runs from its item once, and
// its item is greyed when it cannot act.
TEST_F(ShowMenus, EveryEditOperationRunsFromItsMenuItemAndIsGreyedWhenItCannotAct)
{
    const auto alerts = std::make_shared<RecordingAlerts>();
    AlertPresenter::setCurrent(alerts);
    makeCue(*doc().cues(), 1, 1, 4, 50);
    makeCue(*doc().cues(), 2, 1, 4, 80);
    show->displayModes()->setCueDisplayMode();
    doc().setCurrentCueAndUpdate(doc().cues()->existingCueForCueNumber(2));
    endOfEvent();
    QMenu *edit = menuOf(window->menuBar(), QStringLiteral("Edit"));
    QMenu *tracking = itemOf(edit, QStringLiteral("Tracking"))->menu();
    QMenu *live = menuOf(window->menuBar(), QStringLiteral("Live"));
    const auto enabled = [](QMenu *menu, const QString &title) {
        QAction *action = itemOf(menu, title);
        const bool on = action && action->isEnabled();
        Q_EMIT menu->aboutToHide();
        return on;
    };
    const auto run = [&](QMenu *menu, const QString &title) {
        QAction *action = itemOf(menu, title);
        EXPECT_TRUE(action && action->isEnabled()) << title.toStdString();
        Q_EMIT menu->aboutToHide();
        if (action)
            action->trigger();
        endOfEvent();
    };
    const auto answerSheet = [&](const QString &text) {
        auto *sheet = window->findChild<CTTextEntrySheet *>();
        if (!sheet)
            return false;
        sheet->inputField()->setText(text);
        sheet->accept();
        endOfEvent();
        return true;
    };
    const auto cue2 = [&] { return doc().cues()->existingCueForCueNumber(2); };

    // Greyed: nothing highlighted, groups only in group or sub display.
    EXPECT_FALSE(enabled(edit, QStringLiteral("Unmark Selected")));
    EXPECT_FALSE(enabled(edit, QStringLiteral("Home Selected Levels")));
    EXPECT_FALSE(enabled(edit, QStringLiteral("Autocreate Groups")));
    EXPECT_FALSE(enabled(itemOf(edit, QStringLiteral("Parts"))->menu(), QStringLiteral("Flatten Parts")));

    struct Case
    {
        QMenu *menu;
        const char *title;
        std::function<void()> answer; // a sheet's or question's answer
        std::function<bool()> changed;
    };
    const Case cases[] = {
        {edit, "Insert Channel…", [&] { EXPECT_TRUE(answerSheet(QStringLiteral("3"))); },
         [&] { return doc().numberOfChannels() == 101 && cue2()->levelForChannelSubindex(5, 0) == 80; }},
        {edit, "Delete Channel…", [&] { EXPECT_TRUE(answerSheet(QStringLiteral("3"))); },
         [&] { return doc().numberOfChannels() == 100 && cue2()->levelForChannelSubindex(4, 0) == 80; }},
        {tracking, "Block Tracking", nullptr, [&] { return cue2()->block(); }},
        {edit, "Clear Current Levels", nullptr, [&] { return cue2()->levelForChannelSubindex(1, 0) == 0; }},
        {edit, "Clear All Levels", nullptr,
         [&] { return doc().cues()->existingCueForCueNumber(1)->levelForChannelSubindex(1, 0) == 0; }},
        {edit, "Clear Subs…", nullptr, [&] { return alerts->asked.contains(QStringLiteral("Clear Live Sub Levels?")); }},
        {edit, "Analyze Cue…", nullptr,
         [&] { return window->findChild<QDialog *>(QStringLiteral("analyzeCueSheet")) != nullptr; }},
        {tracking, "Backtrack to Cue…", [&] { EXPECT_TRUE(answerSheet(QString())); }, [] { return true; }},
        {live, "Park Enabled", nullptr, [was = QZChannelsSetup::parkEnabled()] { return QZChannelsSetup::parkEnabled() != was; }},
        {live, "Hot Patch Enabled", nullptr,
         [was = QZDimmerProfileManager::hotpatchEnabled()] { return QZDimmerProfileManager::hotpatchEnabled() != was; }},
    };
    for (const Case &c : cases) {
        run(c.menu, QString::fromUtf8(c.title));
        if (c.answer)
            c.answer();
        EXPECT_TRUE(c.changed()) << c.title;
    }
    EXPECT_TRUE(itemOf(tracking, QStringLiteral("Block Tracking"))->isChecked());
    Q_EMIT tracking->aboutToHide();
    QZChannelsSetup::toggleParkEnabled();
    QZDimmerProfileManager::toggleHotpatchEnabled();

    // In live mode the cue-only items are greyed.
    show->displayModes()->setToLiveMode();
    EXPECT_FALSE(enabled(tracking, QStringLiteral("Block Tracking")));
    EXPECT_FALSE(enabled(edit, QStringLiteral("Next Cue")));
    // Subs display: the item makes subs.
    show->displayModes()->setSubDisplayMode();
    EXPECT_TRUE(enabled(edit, QStringLiteral("Autocreate Subs")));
    AlertPresenter::setCurrent(nullptr);
}

// The toolbar shows the parameter the display edits, with its shortcut
// buttons greyed for parameters the patch lacks, and the tracking mode.
TEST_F(ShowMenus, TheToolbarShowsTheParameterAndTheTrackingMode)
{
    auto *popup = window->findChild<QComboBox *>(QStringLiteral("parameterPopup"));
    auto *tracking = window->findChild<QLabel *>(QStringLiteral("trackingModeField"));
    ASSERT_TRUE(popup && tracking);
    show->updateDisplay();
    EXPECT_GE(popup->count(), 1);
    EXPECT_EQ(popup->currentData().toLongLong(), doc().currentSubindex());
    EXPECT_TRUE(popup->isVisible());
    QAction *pan = window->findChild<QAction *>(QStringLiteral("parameterPan"));
    ASSERT_TRUE(pan);
    EXPECT_EQ(pan->isEnabled(), doc().subindexList()->containsSubindex(2));
    EXPECT_TRUE(window->findChild<QAction *>(QStringLiteral("parameterIntensity"))->isEnabled());

    const bool was = doc().trackingMode();
    EXPECT_EQ(tracking->text(), was ? QStringLiteral("Tracking") : QStringLiteral("Cue Only"));
    itemOf(menuOf(window->menuBar(), QStringLiteral("Display")), QStringLiteral("Tracking Mode"))->trigger();
    EXPECT_EQ(doc().trackingMode(), !was);
    EXPECT_EQ(tracking->text(), was ? QStringLiteral("Cue Only") : QStringLiteral("Tracking"));
}

} // namespace
} // namespace tessaline::test
