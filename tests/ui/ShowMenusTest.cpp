#include "ui/TypingShowWindowFixture.h"

#include "commandline/QZCommandLineController.h"
#include "app/QZDisplayModes.h"
#include "cues/QZLiveCue.h"
#include "foundation/AlertPresenter.h"
#include "app/QZShowRemoteControl.h"
#include "commandline/QZEditActions.h"
#include "document/QZOperatorQuestions.h"
#include "patch/QZChannelsSetup.h"
#include "patch/QZDimmerProfileManager.h"
#include "patch/QZSubindexList.h"
#include "patch/QZChannelTemplate.h"
#include "ui/CTTextEntrySheet.h"
#include "ui/inspector/QZChooseSubindicesSheet.h"
#include "platform/CTUndoManager.h"
#include "playback/QZDocumentPlayback.h"
#include "playback/QZLiveController.h"
#include "ui/QZCueDocumentAuxWindow.h"
#include "ui/QZCueView.h"
#include "ui/inspector/QZCommandButtonsView.h"
#include "ui/inspector/QZInspectorPane.h"
#include "app/tables/QZCueTimesWindowController.h"
#include "ui/tables/QZCueTimesTableView.h"
#include "ui/tables/QZTableWindows.h"
#include "app/tables/QZGroupSubListWindowController.h"
#include "ui/tables/CTNotesWindow.h"
#include "ui/tables/QZTrackSheetWindow.h"
#include "ui/tables/QZCueListWindow.h"
#include "ui/tables/QZCueListTableView.h"
#include "ui/tables/QZGroupSubListTableView.h"
#include "app/playback/QZEffectsWindowController.h"
#include "playback/QZEffectList.h"
#include "ui/playback/QZEffectsWindow.h"
#include "ui/playback/QZPlaybackPanes.h"
#include "ui/playback/QZSequencesWindow.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QKeySequence>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>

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

// The item of a window's Edit menu as a person sees it, by its title
// before any key shown beside it.
QAction *editMenuItem(QWidget &window, const QString &title)
{
    for (QMenuBar *bar : window.findChildren<QMenuBar *>())
        if (bar->window() == &window)
            if (QMenu *edit = menuOf(bar, QStringLiteral("Edit"))) {
                Q_EMIT edit->aboutToShow();
                for (QAction *action : edit->actions())
                    if (action->isVisible() && action->text().section(QLatin1Char('\t'), 0, 0) == title)
                        return action;
            }
    return nullptr;
}

class ShowMenus : public TypingShowWindowFixture
{
protected:
    void SetUp() override
    {
        TypingShowWindowFixture::SetUp();
        if (HasFatalFailure())
            return;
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

    // The items of every menu, as a person reads them.
    const std::pair<const char *, QStringList> items[] = {
        {"File", {QStringLiteral("Save"), QStringLiteral("Save As\u2026"), QStringLiteral("Close")}},
        {"Live", {QStringLiteral("Live Mode"), QStringLiteral("GO"), QStringLiteral("Stop All")}},
        {"Window", {QStringLiteral("Cue List"), QStringLiteral("Console Setup\u2026"), QStringLiteral("Sequences")}},
    };
    for (const auto &[menu, titles] : items)
        for (const QString &title : titles)
            EXPECT_TRUE(itemOf(menuOf(bar, QLatin1String(menu)), title)) << menu << " > " << title.toStdString();

    const bool wasLive = doc().liveMode();
    EXPECT_EQ(itemOf(menuOf(bar, QStringLiteral("Live")), QStringLiteral("Live Mode"))->isChecked(), wasLive);
    ASSERT_TRUE(run(QStringLiteral("Live"), QStringLiteral("Live Mode")));
    EXPECT_EQ(doc().liveMode(), !wasLive);
    EXPECT_EQ(itemOf(menuOf(bar, QStringLiteral("Live")), QStringLiteral("Live Mode"))->isChecked(), !wasLive);
    EXPECT_TRUE(run(QStringLiteral("Live"), QStringLiteral("Stop All")));
    EXPECT_TRUE(run(QStringLiteral("File"), QStringLiteral("Close")));
    EXPECT_FALSE(sheet.isVisible());
}

// The items of a bar as a person reads them, each menu about to show (items
// take their titles and greys): "Menu > Item" with " (off)" when greyed,
// separators left out.
QStringList menuItems(QMenuBar *bar)
{
    QStringList items;
    for (QAction *top : bar->actions()) {
        QMenu *menu = top->menu();
        if (!menu || !top->isVisible())
            continue;
        Q_EMIT menu->aboutToShow();
        const QString title = top->text().remove(QLatin1Char('&'));
        for (QAction *action : menu->actions()) {
            if (action->isSeparator() || !action->isVisible())
                continue;
            items.append(title + QStringLiteral(" > ") + action->text().remove(QLatin1Char('&'))
                         + (action->isEnabled() ? QString() : QStringLiteral(" (off)")));
        }
        Q_EMIT menu->aboutToHide();
    }
    return items;
}

// Every kind of window of a show, a fresh one in cue display: the items of
// its menus and which of them are greyed.
TEST_F(ShowMenus, EveryWindowTypeListsItsMenuItemsAndGreysWhatCannotAct)
{
    show->displayModes()->setCueDisplayMode();
    doc().undoManager().removeAllActions();
    // The windows of the tables share one set of menus.
    const QStringList aux = {
        "File > Save", "File > Save As…", "File > Close", "Edit > Undo (off)", "Edit > Redo (off)",
        "Live > Live Mode", "Live > GO", "Live > Back", "Live > Stop", "Live > Stop All", "Live > Hold",
        "Live > Quick Mode", "Live > Second Fader Manual", "Live > Second Fader Subs Master",
        "Live > Second Fader Cue Master", "Live > Park Enabled", "Live > Hot Patch Enabled", "Window > Cue List",
        "Window > Cue Sheet", "Window > Track Sheet", "Window > Notes", "Window > Console Setup…",
        "Window > Effects", "Window > Sequences",
    };
    const auto expectItems = [](const QStringList &shown, const QStringList &expected, const char *window) {
        for (const QString &item : expected)
            EXPECT_TRUE(shown.contains(item)) << window << ": " << item.toStdString() << " in\n"
                                              << shown.join(QLatin1Char('\n')).toStdString();
        // Every title reads as written (no text decoded as Latin-1).
        for (const QString &item : shown)
            EXPECT_FALSE(item.contains(QStringLiteral("â€"))) << window << ": " << item.toStdString();
    };
    struct Case
    {
        const char *window;
        std::function<QMainWindow *()> open;
    };
    const Case cases[] = {
        {"Cue List", [this] { return qobject_cast<QMainWindow *>(QZTableWindows::openCueTimes(*show).window()); }},
        {"Cue Sheet", [this] { return qobject_cast<QMainWindow *>(QZTableWindows::openCueSheet(*show).window()); }},
        {"Track Sheet", [this] { return qobject_cast<QMainWindow *>(QZTableWindows::openTrackSheet(*show).window()); }},
        {"Notes", [this] { return qobject_cast<QMainWindow *>(QZTableWindows::openNotes(*show).window()); }},
        {"Groups",
         [this] {
             return qobject_cast<QMainWindow *>(
                 QZTableWindows::openGroupSubList(*show, QZGroupSubListWindowController::GroupMode).window());
         }},
        {"Subs",
         [this] {
             return qobject_cast<QMainWindow *>(
                 QZTableWindows::openGroupSubList(*show, QZGroupSubListWindowController::SubMode).window());
         }},
    };
    for (const Case &c : cases) {
        QMainWindow *opened = c.open();
        ASSERT_TRUE(opened) << c.window;
        expectItems(menuItems(opened->menuBar()), aux, c.window);
    }
    // The show window: its own items beside the shared ones; what needs a
    // history or a selection is greyed.
    const QStringList main = {
        "Edit > Undo (off)",          "Edit > Redo (off)", "Edit > Copy Cue",  "Edit > Mark Selected (off)",
        "Edit > Insert Channel…", "Edit > Console Setup…", "Live > GO", "Live > Stop All",
        "Live > Park Enabled",        "Patch > Patch Table",
    };
    expectItems(menuItems(window->menuBar()), main, "show window");
    // After an edit every window offers its undo, by name.
    type(QStringLiteral("3@40"));
    expectItems(menuItems(window->menuBar()), {QStringLiteral("Edit > Undo 3@40")}, "show window");
    for (const Case &c : cases)
        expectItems(menuItems(c.open()->menuBar()), {QStringLiteral("Edit > Undo 3@40")}, c.window);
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

// The keypad of the Commands tab: each key runs its entry operation on the
// command line; ready levels complete the command at once.
TEST_F(ShowMenus, TheKeypadEntersCommands)
{
    show->playbackPanes();
    auto *buttons = window->findChild<QZCommandButtonsView *>();
    ASSERT_TRUE(buttons);
    struct Case
    {
        QStringList keys;
        const char *field;
        qint64 channel; // its level afterwards
        double level;
    };
    const Case cases[] = {
        {{"5", "@", "5", "0"}, "", 5, 50},
        {{"6", "70"}, "", 6, 70},
        {{"7", "Full"}, "", 7, 100},
        {{"7", "Out"}, "", 7, 0},
        {{"9", "@", "5", "Clear"}, "", 9, 0},
        {{"1", "2", "Delete"}, "1", 1, 0},
        {{"1", "Cue:"}, "cue:", 1, 0},
        {{"Record"}, "record:", 1, 0},
        {{"Time"}, "time: ", 1, 0},
        {{"Time", "Time"}, "time:  downtime:", 1, 0},
    };
    for (const Case &c : cases) {
        QTest::keyClick(view, Qt::Key_Escape);
        for (const QString &key : c.keys) {
            QPushButton *button = buttons->button(key);
            ASSERT_TRUE(button) << key.toStdString();
            QTest::mouseClick(button, Qt::LeftButton);
        }
        const std::string keys = c.keys.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(window->commandField()->text(), QLatin1String(c.field)) << keys;
        EXPECT_EQ(liveLevel(c.channel), c.level) << keys;
        EXPECT_TRUE(view->hasFocus()) << keys;
    }
    QTest::keyClick(view, Qt::Key_Escape);
    for (const char *key : {"3", "@", "7", "Enter"})
        QTest::mouseClick(buttons->button(QLatin1String(key)), Qt::LeftButton);
    EXPECT_TRUE(window->commandField()->text().isEmpty());
    EXPECT_GT(liveLevel(3), 0) << "Enter ran 3@7";
}

// A channel, "@" by any of its ways (the keypad, the at button, the key),
// then a ready level: the level completes the command the "@" began, reaches
// the wire and names the undo.
TEST_F(ShowMenus, AReadyLevelAfterAtCompletesTheCommand)
{
    show->playbackPanes();
    auto *buttons = window->findChild<QZCommandButtonsView *>();
    ASSERT_TRUE(buttons);
    type(QStringLiteral("6@60"));
    ASSERT_TRUE(waitForSlot(6, 153));
    struct Case
    {
        const char *typed; // on the keyboard first
        QStringList keys;  // then these buttons
        qint64 channel;
        double level;
        quint8 slot;
        const char *undo;
    };
    const Case cases[] = {
        {"", {"3", "@", "40"}, 3, 40, 102, "Undo 3@40"},
        {"4", {"at", "Full"}, 4, 100, 255, "Undo 4@100"},
        {"5a", {"40"}, 5, 40, 102, "Undo 5@40"},
        {"6a", {"Out"}, 6, 0, 0, "Undo 6@00"},
    };
    for (const Case &c : cases) {
        const std::string keys = (QLatin1String(c.typed) + u' ' + c.keys.join(u' ')).toStdString();
        QTest::keyClick(view, Qt::Key_Escape);
        QTest::keyClicks(view, QLatin1String(c.typed));
        for (const QString &key : c.keys) {
            QPushButton *button = buttons->button(key);
            ASSERT_TRUE(button) << key.toStdString();
            QTest::mouseClick(button, Qt::LeftButton);
        }
        endOfEvent();
        EXPECT_TRUE(window->commandField()->text().isEmpty()) << keys;
        EXPECT_EQ(liveLevel(c.channel), c.level) << keys;
        EXPECT_TRUE(waitForSlot(int(c.channel), c.slot)) << keys;
        EXPECT_TRUE(item(QStringLiteral("Edit"), QLatin1String(c.undo))) << keys;
        Q_EMIT menuOf(window->menuBar(), QStringLiteral("Edit"))->aboutToHide();
    }
}

// The cue list's context menu puts the copy of the highlighted channels'
// levels to the cue under the pointer on the command line, for Enter; with
// no channels typed it is greyed.
TEST_F(ShowMenus, TheCueListMenuTracksTheTypedChannelsToACue)
{
    makeCue(*doc().cues(), 1, 1, 1, 10);
    makeCue(*doc().cues(), 2, 1, 1, 20);
    makeCue(*doc().cues(), 3, 1, 1, 30);
    QZCueTimesTableView *table = &QZTableWindows::openCueTimes(*show);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(table->window()));
    table->controller().reload();
    QCoreApplication::processEvents();
    // Opens the menu on the row and answers whether the item was enabled,
    // triggering it when it was.
    const auto choose = [&](int row, const QString &name) {
        bool enabled = false;
        QTimer::singleShot(0, table, [&] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            ASSERT_TRUE(menu);
            auto *item = menu->findChild<QAction *>(name);
            enabled = item && item->isEnabled();
            menu->close();
            if (enabled)
                item->trigger();
        });
        const QPoint at = table->visualRect(table->model()->index(row, 0)).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, table->viewport()->mapToGlobal(at));
        QApplication::sendEvent(table->viewport(), &event);
        return enabled;
    };
    const int row3 = int(table->controller().rowIndexForCueNumber(3));
    const int row1 = int(table->controller().rowIndexForCueNumber(1));
    ASSERT_EQ(table->model()->rowCount(), 3);
    EXPECT_FALSE(choose(row3, QStringLiteral("trackForwardToRow"))) << "no channels typed";
    view->setFocus();
    QTest::keyClicks(view, QStringLiteral("4&5"));
    EXPECT_TRUE(choose(row3, QStringLiteral("trackForwardToRow")));
    EXPECT_EQ(window->commandField()->text(), QStringLiteral("4&5copyTo:>3"));
    QTest::keyClick(view, Qt::Key_Escape);
    QTest::keyClicks(view, QStringLiteral("4"));
    EXPECT_TRUE(choose(row1, QStringLiteral("backtrackToRow")));
    EXPECT_EQ(window->commandField()->text(), QStringLiteral("4copyTo:1>"));
}

// Records the questions asked and answers each with one button (the first unless told).
class RecordingAlerts : public AlertPresenter
{
public:
    int runModal(const AlertRequest &request) override
    {
        asked.append(request.messageText);
        return answer;
    }
    QStringList asked;
    int answer = 0;
};

// While Delete Cue asks, no door programs the show: a script's command and
// a remote one are refused and change nothing, and after OK one Undo brings
// back the deleted cue alone.
TEST_F(ShowMenus, WhileDeleteCueAsksNoDoorProgramsTheShow)
{
    class DoorsWhileAsked : public AlertPresenter
    {
    public:
        explicit DoorsWhileAsked(QZShowWindowController &show) : m_show(show) {}
        int runModal(const AlertRequest &) override
        {
            QZShowRemoteControl &remote = *m_show.remoteControl();
            remote.scripting().doCommandFromScript(QStringLiteral("5@50"));
            remote.commandLineAdapter().interpretExternalCommandString(QStringLiteral("6@60"));
            refusal = remote.commandLine().exchangeLastRefusal(QString());
            const auto asked = m_show.document().cues()->existingCueForCueNumber(1);
            for (const qint64 channel : {5, 6})
                levels << (asked ? asked->levelForChannelSubindex(channel, 0) : -1);
            return 1; // OK
        }
        QString refusal;
        QList<double> levels;

    private:
        QZShowWindowController &m_show;
    };
    const auto alerts = std::make_shared<DoorsWhileAsked>(*show);
    AlertPresenter::setCurrent(alerts);
    makeCue(*doc().cues(), 1, 1, 1, 10);
    makeCue(*doc().cues(), 2, 1, 1, 20);
    show->displayModes()->setCueDisplayMode();
    doc().setCurrentCueAndUpdate(doc().cues()->existingCueForCueNumber(1));
    doc().undoManager().removeAllActions();
    ASSERT_TRUE(show->editActions()->perform(QZEditActions::Action::DeleteCue));
    AlertPresenter::setCurrent(nullptr);
    EXPECT_EQ(alerts->refusal, QLatin1String(QZOperatorQuestions::kOpenMessage));
    EXPECT_EQ(alerts->levels, (QList<double>{0, 0})) << "the cue asked about was changed while asked";
    EXPECT_EQ(doc().cues()->count(), 1);
    doc().undoManager().undo();
    EXPECT_EQ(doc().cues()->count(), 2);
    EXPECT_FALSE(doc().undoManager().canUndo()) << "one Undo step: the delete alone";
}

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
         [&] {
             return doc().numberOfChannels() == 101 && cue2()->levelForChannelSubindex(5, 0) == 80
                    && doc().undoManager().undoActionName() == QStringLiteral("Insert Channel 3");
         }},
        {edit, "Delete Channel…", [&] { EXPECT_TRUE(answerSheet(QStringLiteral("3"))); },
         [&] {
             return doc().numberOfChannels() == 100 && cue2()->levelForChannelSubindex(4, 0) == 80
                    && doc().undoManager().undoActionName() == QStringLiteral("Delete Channel 3");
         }},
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

// A part added from the command line becomes the current part: the
// inspector names it, and highlighted channels added to the part go there.
TEST_F(ShowMenus, APartAddedOnTheCommandLineTakesTheHighlightedChannels)
{
    const auto alerts = std::make_shared<RecordingAlerts>();
    AlertPresenter::setCurrent(alerts);
    const auto cue = makeCue(*doc().cues(), 9, 10, 20, 50);
    show->displayModes()->setCueDisplayMode();
    // The inspector's part label, on its cue information tab.
    auto *part = window->findChild<QLabel *>(QStringLiteral("partField"));
    ASSERT_TRUE(part);

    type(QStringLiteral("q9"));
    ASSERT_EQ(doc().currentCueForMode(doc().displayMode()), cue);
    type(QStringLiteral("p2"));
    EXPECT_EQ(alerts->asked, QStringList{QStringLiteral("Part does not exist.")});
    ASSERT_EQ(cue->numberOfParts(), 1);
    EXPECT_EQ(cue->currentPartIndex(), 1) << "the new part is current";
    EXPECT_TRUE(waitFor([&] { return part->text() == QStringLiteral("Part 2"); })) << part->text().toStdString();

    QTest::keyClicks(view, QStringLiteral("13>16"));
    QMenu *parts = itemOf(menuOf(window->menuBar(), QStringLiteral("Edit")), QStringLiteral("Parts"))->menu();
    QAction *add = itemOf(parts, QStringLiteral("Add Highlighted to Part"));
    ASSERT_TRUE(add && add->isEnabled());
    Q_EMIT parts->aboutToHide();
    add->trigger();
    endOfEvent();
    for (qint64 channel : {13, 14, 15, 16})
        EXPECT_EQ(cue->partForChannelSubindex(channel, 0), 1) << channel;
    EXPECT_EQ(cue->partForChannelSubindex(12, 0), 0);
    EXPECT_EQ(cue->partForChannelSubindex(17, 0), 0);
    EXPECT_TRUE(waitFor([&] { return part->text() == QStringLiteral("Part 2"); })) << part->text().toStdString();
    AlertPresenter::setCurrent(nullptr);
}

// Marks and home levels on highlighted lights of several parameters ask
// which parameters to act on, and act on those; a cancel changes nothing.
TEST_F(ShowMenus, MarksAndHomeLevelsAskWhichParameters)
{
    const auto setup = doc().channelsSetup();
    for (qint64 channel : {5, 6})
        for (qint64 subindex : {2, 4})
            setup->channelTemplateForNumber(channel)->subchannelForSubindexPartCreateKey(subindex, 1, true, QString());
    doc().updateAllForChannelsSetup();
    const auto cue = makeCue(*doc().cues(), 1, 1, 1, 10);
    show->displayModes()->setCueDisplayMode();
    doc().setCurrentCueAndUpdate(cue);
    for (qint64 channel : {5, 6})
        for (const auto &[subindex, level] : {std::pair<qint64, double>{0, 70}, {2, 30}, {4, 40}})
            doc().setCueChannelSubindexLevel(cue, channel, subindex, level);
    QTest::keyClicks(view, QStringLiteral("5&6"));
    doc().undoManager().removeAllActions();

    QMenu *edit = menuOf(window->menuBar(), QStringLiteral("Edit"));
    // Runs the item; the parameter sheet, once it shows, gets the buttons clicked.
    const auto run = [&](const QString &title, const QStringList &buttons) {
        bool asked = false;
        QTimer::singleShot(0, window, [&] {
            auto *sheet = qobject_cast<QZChooseSubindicesSheet *>(QApplication::activeModalWidget());
            if (!sheet)
                return;
            asked = true;
            for (const QString &name : buttons) {
                QPushButton *button = sheet->findChild<QPushButton *>(name);
                if (!button)
                    button = sheet->findChild<QDialogButtonBox *>()->button(
                        name == QLatin1String("OK") ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel);
                QTest::mouseClick(button, Qt::LeftButton);
            }
        });
        QAction *action = itemOf(edit, title);
        EXPECT_TRUE(action && action->isEnabled()) << title.toStdString();
        Q_EMIT edit->aboutToHide();
        if (action)
            action->trigger();
        endOfEvent();
        return asked;
    };
    // Unmarking in tracking mode replaces the cue by a tracked copy.
    const auto current = [&] { return doc().cues()->existingCueForCueNumber(1); };
    const auto marks = [&](qint64 subindex) {
        return current()->markForChannelSubindex(5, subindex) && current()->markForChannelSubindex(6, subindex);
    };

    EXPECT_TRUE(run(QStringLiteral("Mark All"), {QStringLiteral("Cancel")}));
    EXPECT_FALSE(marks(2));
    EXPECT_FALSE(doc().undoManager().canUndo()) << "a cancel records nothing";

    EXPECT_TRUE(run(QStringLiteral("Mark Selected"), {QStringLiteral("Position"), QStringLiteral("OK")}));
    EXPECT_TRUE(marks(2));
    EXPECT_TRUE(marks(4));
    EXPECT_FALSE(current()->markForChannelSubindex(5, 0)) << "intensity was not chosen";

    EXPECT_TRUE(run(QStringLiteral("Unmark Selected"), {QStringLiteral("Position"), QStringLiteral("OK")}));
    EXPECT_FALSE(current()->markForChannelSubindex(5, 2));
    EXPECT_FALSE(current()->markForChannelSubindex(6, 4));

    const double intensityHome = setup->homeForChannelNumberSubindex(5, 0);
    EXPECT_TRUE(run(QStringLiteral("Record Current Levels as Home"), {QStringLiteral("Position"), QStringLiteral("OK")}));
    EXPECT_EQ(setup->homeForChannelNumberSubindex(5, 2), 30);
    EXPECT_EQ(setup->homeForChannelNumberSubindex(6, 4), 40);
    EXPECT_EQ(setup->homeForChannelNumberSubindex(5, 0), intensityHome);

    for (qint64 channel : {5, 6})
        for (qint64 subindex : {0, 2, 4})
            doc().setCueChannelSubindexLevel(current(), channel, subindex, 90);
    EXPECT_TRUE(run(QStringLiteral("Home Selected Levels"), {QStringLiteral("Position"), QStringLiteral("OK")}));
    EXPECT_EQ(current()->levelForChannelSubindex(5, 2), 30);
    EXPECT_EQ(current()->levelForChannelSubindex(6, 4), 40);
    EXPECT_EQ(current()->levelForChannelSubindex(5, 0), 90) << "intensity was not chosen";

    // One parameter in use: no question, the shown parameter is marked.
    QTest::keyClick(view, Qt::Key_Escape);
    QTest::keyClicks(view, QStringLiteral("8"));
    EXPECT_FALSE(run(QStringLiteral("Mark Selected"), {QStringLiteral("OK")}));
    EXPECT_TRUE(current()->markForChannelSubindex(8, 0));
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

    // The cue label field names the current cue, group or sub.
    auto *cueLabel = window->findChild<QLabel *>(QStringLiteral("cueLabelField"));
    ASSERT_TRUE(cueLabel);
    makeCue(*doc().cues(), 1, 1, 1, 10);
    makeCue(*doc().cues(), 2.5, 1, 1, 20);
    show->displayModes()->setCueDisplayMode();
    doc().setCurrentCueAndUpdate(doc().cues()->existingCueForCueNumber(1));
    show->updateDisplay();
    EXPECT_EQ(cueLabel->text(), QStringLiteral("Cue: 1"));
    EXPECT_TRUE(cueLabel->isVisible());
    itemOf(menuOf(window->menuBar(), QStringLiteral("Edit")), QStringLiteral("Next Cue"))->trigger();
    EXPECT_EQ(cueLabel->text(), QStringLiteral("Cue: 2.5"));
    const auto sub = makeCue(*doc().subs(), 3, 1, 1, 30);
    show->displayModes()->setSubDisplayMode();
    doc().setCurrentCueAndUpdate(sub);
    show->updateDisplay();
    EXPECT_EQ(cueLabel->text(), QStringLiteral("Sub: 3"));
}

// The buttons beside the cue label step through, add to and delete from the
// list shown, titled for it; in live mode they are hidden, and the current
// cue button shows only with the cue list.
TEST_F(ShowMenus, TheCueButtonsBesideTheLabelEditTheListShownAndHideInLiveMode)
{
    const auto alerts = std::make_shared<RecordingAlerts>();
    alerts->answer = 1; // OK
    AlertPresenter::setCurrent(alerts);
    auto *toolbar = window->findChild<QToolBar *>(QStringLiteral("toolbar"));
    auto *cueLabel = window->findChild<QLabel *>(QStringLiteral("cueLabelField"));
    ASSERT_TRUE(toolbar && cueLabel);
    const auto button = [&](const char *name) { return window->findChild<QAction *>(QLatin1String(name)); };
    const auto click = [&](const char *name) {
        drainEvents(); // the toolbar lays out the buttons it shows
        QWidget *widget = toolbar->widgetForAction(button(name));
        ASSERT_TRUE(widget && widget->isVisible() && widget->isEnabled()) << name;
        QTest::mouseClick(widget, Qt::LeftButton);
    };
    makeCue(*doc().cues(), 1, 1, 1, 10);
    makeCue(*doc().cues(), 2, 1, 1, 20);
    show->displayModes()->setCueDisplayMode();
    doc().setCurrentCueAndUpdate(doc().cues()->existingCueForCueNumber(1));
    show->updateDisplay();
    for (const char *name : {"currentCueButton", "prevCueButton", "nextCueButton", "addCueButton", "deleteCueButton"})
        ASSERT_TRUE(button(name) && button(name)->isVisible()) << name;
    EXPECT_EQ(button("nextCueButton")->toolTip(), QStringLiteral("Next Cue"));

    click("nextCueButton");
    EXPECT_EQ(cueLabel->text(), QStringLiteral("Cue: 2"));
    click("prevCueButton");
    EXPECT_EQ(cueLabel->text(), QStringLiteral("Cue: 1"));
    click("addCueButton");
    EXPECT_EQ(cueLabel->text(), QStringLiteral("Cue: 1.1"));
    EXPECT_EQ(doc().cues()->count(), 3);
    // The question names the cue that goes.
    click("deleteCueButton");
    EXPECT_EQ(alerts->asked, QStringList{QStringLiteral("Delete cue 1.1?")});
    EXPECT_EQ(doc().cues()->count(), 2);
    EXPECT_EQ(doc().undoManager().undoActionName(), QStringLiteral("Delete Cue"));

    // In group display they are titled for groups; no current cue there.
    show->displayModes()->setGroupDisplayMode();
    EXPECT_EQ(button("addCueButton")->toolTip(), QStringLiteral("Add Group"));
    EXPECT_TRUE(button("addCueButton")->isVisible());
    EXPECT_FALSE(button("currentCueButton")->isVisible());

    // Live mode edits what is on stage: none of them show.
    show->displayModes()->setToLiveMode();
    for (const char *name : {"currentCueButton", "prevCueButton", "nextCueButton", "addCueButton", "deleteCueButton"})
        EXPECT_FALSE(button(name)->isVisible()) << name;
    show->displayModes()->setCueDisplayMode();
    EXPECT_TRUE(button("nextCueButton")->isVisible());
    AlertPresenter::setCurrent(nullptr);
}

// A second show opened and closed leaves this show's window as it was: the
// channel display shows the cue the inspector and the cue label name, and
// the next change of cue reaches all three at once.
TEST_F(ShowMenus, AnotherShowOpenedAndClosedLeavesTheDisplayAndLabelsOnTheSameCue)
{
    auto *cueLabel = window->findChild<QLabel *>(QStringLiteral("cueLabelField"));
    ASSERT_TRUE(cueLabel);
    const auto shownLevel = [&](qint64 channel) {
        const auto &shown = view->shownAppearances();
        return size_t(channel) <= shown.size() ? shown[size_t(channel - 1)].level : QString();
    };
    makeCue(*doc().cues(), 1, 1, 1, 10);
    makeCue(*doc().cues(), 7, 1, 1, 70);
    show->displayModes()->setCueDisplayMode();
    doc().setCurrentCueAndUpdate(doc().cues()->existingCueForCueNumber(7));
    show->updateDisplay();
    ASSERT_TRUE(waitFor([&] { return shownLevel(1) == QStringLiteral("70"); })) << shownLevel(1).toStdString();

    ASSERT_TRUE(shows.openUntitledDocument());
    QZShowWindowController *other = shows.showAt(1);
    ASSERT_TRUE(other && other != show);
    other->showWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(other->mainWindow()));
    other->mainWindow()->close();
    ASSERT_TRUE(waitFor([&] { return shows.numberOfOpenDocuments() == 1; }));
    window->activateWindow();
    drainEvents();
    EXPECT_EQ(cueLabel->text(), QStringLiteral("Cue: 7"));
    EXPECT_TRUE(waitFor([&] { return shownLevel(1) == QStringLiteral("70"); })) << shownLevel(1).toStdString();

    QWidget *previous = window->findChild<QToolBar *>(QStringLiteral("toolbar"))
                            ->widgetForAction(window->findChild<QAction *>(QStringLiteral("prevCueButton")));
    QTest::mouseClick(previous, Qt::LeftButton);
    EXPECT_EQ(cueLabel->text(), QStringLiteral("Cue: 1"));
    EXPECT_TRUE(waitFor([&] { return shownLevel(1) == QStringLiteral("10"); })) << shownLevel(1).toStdString();
}

// After GOs in live mode the toolbar's cue label names the cue on stage and
// the inspector's cue field (under "Next Cue:") the cue GO runs next, each as
// the show has them.
TEST_F(ShowMenus, AfterAGoTheCueLabelAndTheInspectorNameTheSameCue)
{
    auto *cueLabel = window->findChild<QLabel *>(QStringLiteral("cueLabelField"));
    auto *cueField = window->findChild<QLineEdit *>(QStringLiteral("cueField"));
    ASSERT_TRUE(cueLabel && cueField);
    for (float n : {1.0f, 2.0f, 3.0f})
        makeCue(*doc().cues(), n, 1, 1, 10 * n)->setUp(0);
    show->displayModes()->setCueDisplayMode();
    doc().setCurrentCueAndUpdate(doc().cues()->existingCueForCueNumber(1));
    show->displayModes()->setToLiveMode();
    for (int go = 0; go < 2; ++go) {
        show->playback()->liveController().go(QZLiveController::Source::Window);
        EXPECT_TRUE(waitFor([&] {
            const auto &live = doc().liveCue();
            return live->currentCue() && live->nextCue()
                   && cueLabel->text() == QStringLiteral("Cue: ") + live->currentCue()->numberString()
                   && cueField->text() == live->nextCue()->numberString();
        })) << cueLabel->text().toStdString() << " / " << cueField->text().toStdString();
    }
}


// The Effects window's and the cue sheet's Edit menus hold Cut, Copy, Paste
// and Delete under Undo and Redo, each showing its key. From the menu, Copy
// and Paste of "Effect 2" add "Effect 2-copy" (and "Effect 2-copy-copy"),
// so commands and cue actions reach each by its own name; the cue sheet's
// items act on its selected cue.
TEST_F(ShowMenus, TheEffectsWindowAndTheCueSheetHaveCutCopyPasteAndDeleteInTheirEditMenus)
{
    const auto editItem = editMenuItem;
    const auto choose = [&](QWidget &window, const QString &title) {
        QAction *item = editItem(window, title);
        if (item)
            item->trigger();
        endOfEvent();
        return item != nullptr;
    };

    QZEffectsWindow &effects = show->playbackPanes()->showEffectsWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&effects));
    effects.controller().addEffect();
    effects.controller().addEffect();
    effects.controller().selectEffectAtIndex(1);
    for (const char *title : {"Cut", "Copy", "Paste", "Delete"})
        EXPECT_TRUE(editItem(effects, QLatin1String(title))) << title;
    EXPECT_EQ(editItem(effects, QStringLiteral("Copy"))->text(),
              QStringLiteral("Copy\t") + QKeySequence(QKeySequence::Copy).toString(QKeySequence::NativeText));
    ASSERT_TRUE(choose(effects, QStringLiteral("Copy")));
    ASSERT_TRUE(choose(effects, QStringLiteral("Paste")));
    ASSERT_TRUE(choose(effects, QStringLiteral("Paste")));
    QStringList names;
    QAbstractItemModel *rows = effects.effectsTable()->model();
    for (int row = 0; row < rows->rowCount(); ++row)
        names << rows->index(row, 1).data().toString(); // the "Effect" column
    EXPECT_EQ(names.size(), 4);
    for (const char *name : {"Effect 1", "Effect 2", "Effect 2-copy", "Effect 2-copy-copy"})
        EXPECT_TRUE(names.contains(QLatin1String(name))) << name << ": " << names.join(u',').toStdString();
    const qint64 count = effects.controller().list().numberOfEffects();
    effects.controller().selectEffectAtIndex(0);
    ASSERT_TRUE(choose(effects, QStringLiteral("Delete")));
    EXPECT_EQ(effects.controller().list().numberOfEffects(), count - 1);

    makeCue(*doc().cues(), 1, 1, 4, 100);
    makeCue(*doc().cues(), 2, 5, 6, 100);
    QZCueListWindow &sheet = QZTableWindows::openCueSheet(*show);
    QWidget &sheetWindow = *sheet.window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheetWindow));
    for (const char *title : {"Cut", "Copy", "Paste", "Delete"})
        EXPECT_TRUE(editItem(sheetWindow, QLatin1String(title))) << title;
}

// The Sequences window's Edit menu holds Cut, Copy and Paste with their
// keys, and its Undo names the step with its key, as the Effects window's
// does; an Effects window without effects greys Cut, Copy and Delete.
TEST_F(ShowMenus, TheSequencesWindowsEditMenuCutsCopiesAndPastesAndItsUndoNamesTheStep)
{
    QZEffectsWindow &effects = show->playbackPanes()->showEffectsWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&effects));
    ASSERT_EQ(effects.controller().list().numberOfEffects(), 0);
    for (const char *title : {"Cut", "Copy", "Delete"}) {
        QAction *item = editMenuItem(effects, QLatin1String(title));
        ASSERT_TRUE(item) << title;
        EXPECT_FALSE(item->isEnabled()) << title;
    }
    effects.close();

    show->playbackPanes()->showSequencesWindow();
    auto *sequences = window->findChild<QZSequencesWindow *>();
    ASSERT_TRUE(sequences);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sequences));
    QTest::mouseClick(sequences->button(QStringLiteral("add")), Qt::LeftButton);
    endOfEvent();
    ASSERT_EQ(sequences->sequencesTable()->model()->rowCount(), 1);
    const std::pair<const char *, QKeySequence::StandardKey> commands[] = {
        {"Cut", QKeySequence::Cut}, {"Copy", QKeySequence::Copy}, {"Paste", QKeySequence::Paste}};
    for (const auto &[title, key] : commands) {
        QAction *item = editMenuItem(*sequences, QLatin1String(title));
        ASSERT_TRUE(item) << title;
        EXPECT_TRUE(item->isEnabled()) << title;
        EXPECT_EQ(item->text(), QLatin1String(title) + QLatin1Char('\t')
                                    + QKeySequence(key).toString(QKeySequence::NativeText));
    }
    QAction *undo = editMenuItem(*sequences, QStringLiteral("Undo Add Sequence"));
    ASSERT_TRUE(undo);
    EXPECT_EQ(undo->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Z));

    editMenuItem(*sequences, QStringLiteral("Copy"))->trigger();
    editMenuItem(*sequences, QStringLiteral("Paste"))->trigger();
    endOfEvent();
    EXPECT_EQ(sequences->sequencesTable()->model()->rowCount(), 2);
    ASSERT_TRUE(editMenuItem(*sequences, QStringLiteral("Undo Paste Sequence")));
    sequences->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(sequences));
    QTest::keyClick(sequences->sequencesTable(), Qt::Key_Z, Qt::ControlModifier);
    endOfEvent();
    EXPECT_EQ(sequences->sequencesTable()->model()->rowCount(), 1);
}

// The line beside the command field keeps no answer that is no longer
// true: "Group 2 does not exist." goes once group 2 is made with +.
TEST_F(ShowMenus, TheCommandAnswerGoesOnceItIsNoLongerTrue)
{
    doc().setModeToLive(false);
    doc().setDisplayMode(1);
    doc().setCurrentQZGroup(doc().groups()->cueForCueNumberCreateChannelsSetup(1, true, doc().channelsSetup().get()));
    show->updateDisplay();
    type(QStringLiteral("g2"));
    ASSERT_EQ(window->commandStatus()->text(), QStringLiteral("Group 2 does not exist."));
    QAction *add = window->findChild<QAction *>(QStringLiteral("addCueButton"));
    ASSERT_TRUE(add);
    add->trigger();
    ASSERT_TRUE(doc().groups()->existingCueForCueNumber(2));
    EXPECT_EQ(window->commandStatus()->text(), QString());
}

} // namespace
} // namespace tessaline::test
