/*
 * Fills menus with commands bound to one show and keeps no state of its own. An item pairs an
 * action with, where needed, a condition for being enabled, a title or a check mark, and these
 * functions read the show's state when they are called, not when the menu is built. Closing the
 * show's window destroys its playback while a menu may still exist, so the live actions test for
 * null before acting. The functions hold references, so the show and its document must outlive any
 * call to them.
 */
#include "ui/QZShowMenuItems.h"

#include "document/QZCueDocument.h"
#include "patch/QZChannelsSetup.h"
#include "patch/QZDimmerProfileManager.h"
#include "platform/CTUndoManager.h"
#include "playback/QZDocumentPlayback.h"
#include "playback/QZFadeBufferManager.h"
#include "playback/QZLiveController.h"
#include "ui/QZConsoleMainWindow.h"
#include "ui/QZShowWindowController.h"
#include "ui/ValidatedMenuItems.h"
#include "ui/playback/QZPlaybackPanes.h"
#include "ui/playback/QZSequencesWindow.h"
#include "ui/setup/TessalineSetupWindow.h"
#include "ui/tables/QZTableWindows.h"

#include <QAction>
#include <QDockWidget>
#include <QMenu>

namespace tessaline {

QString QZShowMenuItems::undoTitle(const char *verb, const QString &actionName)
{
    const QString title = QLatin1String(verb);
    // With the name "Unmark All" the verb "Undo" gives "Undo Unmark All"; with an empty name it
    // stays "Undo", with no trailing space.
    return actionName.isEmpty() ? title : title + QLatin1Char(' ') + actionName;
}

void QZShowMenuItems::addUndoItems(QMenu &menu, QZShowWindowController &show)
{
    // The functions below capture this reference directly, with no null test, so the items depend
    // on the document's undo manager staying alive.
    CTUndoManager &history = show.document().undoManager();
    QAction *undo = ValidatedMenuItems::addItem(
        menu, QStringLiteral("Undo"), [&history] { history.undo(); }, [&history] { return history.canUndo(); },
        {QKeySequence(Qt::CTRL | Qt::Key_Z)});
    // The visible title changes with the history, so this fixed object name is what identifies the
    // action.
    undo->setObjectName(QStringLiteral("undoAction"));
    ValidatedMenuItems::setTitle(menu, *undo, [&history] { return undoTitle("Undo", history.undoActionName()); });
    QAction *redo = ValidatedMenuItems::addItem(
        menu, QStringLiteral("Redo"), [&history] { history.redo(); }, [&history] { return history.canRedo(); },
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    redo->setObjectName(QStringLiteral("redoAction"));
    ValidatedMenuItems::setTitle(menu, *redo, [&history] { return undoTitle("Redo", history.redoActionName()); });
}

void QZShowMenuItems::addLiveItems(QMenu &menu, QZShowWindowController &show)
{
    // Each asks for the live controller afresh: none once the show is closing.
    const auto live = [&show]() -> QZLiveController * {
        return show.playback() ? &show.playback()->liveController() : nullptr;
    };
    const auto hasLive = [live] { return live() != nullptr; };
    // Wraps a controller call in the null test. It takes a plain function pointer, so only lambdas
    // without captures fit; the mode items further down need their mode number and repeat the test
    // themselves. The result copies live and run because it outlives this function.
    const auto withLive = [live](void (*run)(QZLiveController &)) {
        return [live, run] {
            if (QZLiveController *controller = live())
                run(*controller);
        };
    };
    ValidatedMenuItems::addItem(menu, QStringLiteral("GO"),
                                withLive([](QZLiveController &c) { c.go(QZLiveController::Source::Window); }), hasLive);
    ValidatedMenuItems::addItem(menu, QStringLiteral("Back"), withLive([](QZLiveController &c) { c.back(); }), hasLive);
    ValidatedMenuItems::addItem(menu, QStringLiteral("Stop"), withLive([](QZLiveController &c) { c.stop(); }), hasLive);
    // The cue, every effect and every sequence.
    ValidatedMenuItems::addItem(
        menu, QStringLiteral("Stop All"),
        [&show] {
            if (QZDocumentPlayback *playback = show.playback())
                playback->stopAll();
        },
        hasLive);
    ValidatedMenuItems::addItem(menu, QStringLiteral("Hold"), withLive([](QZLiveController &c) { c.hold(true); }),
                                hasLive);
    // Reads the state at the moment of the click and sets its opposite, so a change made elsewhere
    // is respected.
    QAction *quick = ValidatedMenuItems::addItem(
        menu, QStringLiteral("Quick Mode"),
        withLive([](QZLiveController &c) { c.setQuickmodeUpdateUI(!c.quickmode()); }), hasLive);
    ValidatedMenuItems::setChecked(menu, *quick, [live] { return live() && live()->quickmode(); });

    menu.addSeparator();
    const char *modes[] = {"Second Fader Manual", "Second Fader Subs Master", "Second Fader Cue Master"};
    // The index is both the title's place and the number given to the controller: 2 shows "Second
    // Fader Cue Master" and calls changeSecondFaderMode(2). Reordering the titles would make them
    // name the wrong modes.
    for (int mode = 0; mode < 3; ++mode) {
        QAction *item = ValidatedMenuItems::addItem(
            menu, QLatin1String(modes[mode]),
            [live, mode] {
                if (QZLiveController *controller = live())
                    controller->changeSecondFaderMode(mode);
            },
            hasLive);
        ValidatedMenuItems::setChecked(menu, *item,
                                       [live, mode] { return live() && live()->secondFaderMode() == mode; });
    }

    // The output switches of the whole program, kept in the preferences.
    menu.addSeparator();
    // The switch is static and has no enabling condition here, so it still toggles while the show
    // is closing; only the update of the document's patch table is then skipped.
    QAction *park = ValidatedMenuItems::addItem(menu, QStringLiteral("Park Enabled"), [&show] {
        QZChannelsSetup::toggleParkEnabled();
        if (!show.isClosing())
            show.document().updateForChangeToPatchTable();
    });
    ValidatedMenuItems::setChecked(menu, *park, [] { return QZChannelsSetup::parkEnabled(); });
    QAction *hotpatch = ValidatedMenuItems::addItem(menu, QStringLiteral("Hot Patch Enabled"), [] {
        QZDimmerProfileManager::toggleHotpatchEnabled();
        QZFadeBufferManager::sharedFadeBufferManagerOutputNeedsUpdate();
    });
    ValidatedMenuItems::setChecked(menu, *hotpatch, [] { return QZDimmerProfileManager::hotpatchEnabled(); });
}

void QZShowMenuItems::addWindowItems(QMenu &menu, QZShowWindowController &show)
{
    // The item copies run and refers to the show, but not to this helper, which ends with the
    // function. The condition also asks for a command line, because closing clears that pointer.
    const auto open = [&menu, &show](const char *title, std::function<void(QZShowWindowController &)> run) {
        // Titles are read as UTF-8 for the ellipsis in "Console Setup…", which Latin-1 would turn
        // into three wrong characters.
        ValidatedMenuItems::addItem(
            menu, QString::fromUtf8(title), [&show, run] { run(show); },
            [&show] { return !show.isClosing() && show.commandLine(); });
    };
    open("Cue List", [](QZShowWindowController &s) { QZTableWindows::openCueTimes(s); });
    open("Cue Sheet", [](QZShowWindowController &s) { QZTableWindows::openCueSheet(s); });
    open("Track Sheet", [](QZShowWindowController &s) { QZTableWindows::openTrackSheet(s); });
    open("Notes", [](QZShowWindowController &s) { QZTableWindows::openNotes(s); });
    open("Console Setup…", [](QZShowWindowController &s) { TessalineSetupWindow::showForShow(s); });
    // The panes are looked up on each click because detaching the window destroys them; a stored
    // pointer would dangle.
    open("Effects", [](QZShowWindowController &s) {
        if (QZPlaybackPanes *panes = s.playbackPanes())
            panes->showEffectsWindow();
    });
    open("Sequences", [](QZShowWindowController &s) {
        if (QZPlaybackPanes *panes = s.playbackPanes())
            panes->showSequencesWindow();
    });
}

} // namespace tessaline
