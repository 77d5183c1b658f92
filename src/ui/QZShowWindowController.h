#pragma once

#include <QPointer>
#include <QString>

#include "commandline/QZEditActions.h"
#include "playback/QZDisplayRefreshObserver.h"
#include "playback/QZPlaybackClock.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace tessaline {

struct CTError;
class QZCommandLineController;
class QZDisplayModes;
class QZEditActions;
class QZToolbarState;
class TessalineAppDelegate;
class QZConsoleMainWindow;
class QZShowSharing;
class QZCueView;
class QZCueDocument;
class QZCueDocumentAuxWindow;
class QZDocumentPlayback;
class QZShowRemoteControl;
class QZPlaybackPanes;
class QZLiveStateKeeper;
class QZShowWindowState;
class QZWarningAlertDialogSheet;

// One open show with its windows: the show document, its playback (whose fade
// buffer is in the output loop while the main window is open), the main window
// and the auxiliary windows, each made the first time it is asked for and
// closed with the main window. Closing the main window ends the show's place
// in the output loop, closes its auxiliary windows, drops its undo history
// and tells the owner, which then lets the show go.
// Main thread.
class QZShowWindowController : public QZDisplayRefreshObserver
{
public:
    // Takes the document; didClose runs once the main window has closed.
    // The clock times the show's fades and refreshes (tests drive their own).
    QZShowWindowController(std::unique_ptr<QZCueDocument> document, std::function<void(QZShowWindowController &)> didClose,
                           std::shared_ptr<const QZPlaybackClock> clock = nullptr);
    ~QZShowWindowController() override;
    QZShowWindowController(const QZShowWindowController &) = delete;
    QZShowWindowController &operator=(const QZShowWindowController &) = delete;

    QZCueDocument &document() const { return *m_document; }
    QZDocumentPlayback *playback() const { return m_playback.get(); }
    // The show's command line and remote control (OSC, cue actions).
    QZShowRemoteControl *remoteControl() const { return m_remote.get(); }
    // The sheet on which the show's record questions open.
    QZWarningAlertDialogSheet *warningSheet() const { return m_warningSheet.get(); }
    QZConsoleMainWindow *mainWindow() const { return m_mainWindow.get(); }
    // The live controls and faders docks (none once the window has closed).
    QZPlaybackPanes *playbackPanes() const { return m_playbackPanes.get(); }
    // The show's command line (none once the window has closed).
    QZCommandLineController *commandLine() const { return m_commandLine; }
    QZCueView *cueView() const;
    // The full refresh of the channel display; the show's throttled refresh
    // from the output loop runs it while the window is open.
    void updateCueDisplay();
    // A fade step's redraw: only the boxes whose levels moved.
    void updateCueDisplayLevels();
    // A full refresh (after every edit, undo or redo) reaches the controls
    // around the display and every table of the show too, whichever window
    // or inspector tab is in front.
    void cueDisplayNeedsRefresh() override;
    void cueDisplayNeedsRedraw() override { updateCueDisplayLevels(); }
    // The window's controls follow the display mode, then the display is
    // laid out again.
    void updateDisplay();
    QZDisplayModes *displayModes() const { return m_modes.get(); }
    bool editActionEnabled(QZEditActions::Action action) const;
    // The show's edit actions (none once the window has closed).
    QZEditActions *editActions() const { return m_editActions.get(); }
    // Runs the action as one undo step, named for Undo and Redo when given a name.
    void performEditAction(QZEditActions::Action action, const QString &undoName = QString());
    // The mode selector's cells are checked through this.
    void setModeSelector(std::function<void(int)> select) { m_modeSelector = std::move(select); }
    // Controls that show the display's state (parameter, tracking mode)
    // refresh through this on every display update.
    void addDisplayFollower(std::function<void()> follow) { m_displayFollowers.push_back(std::move(follow)); }
    // The toolbar buttons that follow the application's shared services.
    void installServiceButtons(TessalineAppDelegate &delegate);
    QZToolbarState *toolbarState() const { return m_toolbarState.get(); }
    // The show's web pages, served while the application shares on the
    // network; the picture page shows this window's channel display.
    void installSharing(TessalineAppDelegate &delegate);
    QZShowSharing *sharing() const { return m_sharing.get(); }
    // The record of the show's live state that a crash leaves behind: a
    // record left by a session that did not end cleanly is put back now.
    void installLiveStateKeeper();
    // A record of this show's stage left by an earlier session, found when
    // the show opened after the launch: said in the window and offered.
    void offerStageOfLastSession();
    QZLiveStateKeeper *liveStateKeeper() const { return m_liveStateKeeper.get(); }
    bool isClosing() const { return m_closing; }

    // Shows the main window; the first time, the windows the show had open
    // when it was saved open again.
    void showWindow();
    // The show's file operations; each lets the inspector put its pending
    // texts into the show first and shows the outcome in the title.
    bool saveDocument(CTError *error = nullptr);
    bool saveDocumentAs(const QString &path, CTError *error = nullptr);
    bool saveDocumentTo(const QString &path, const QString &type, CTError *error = nullptr);
    // A revert first closes the windows that show the show as edited (their
    // pending edits go into the show left behind); the notes window is made
    // again from the notes as saved.
    bool revertDocumentToSaved(CTError *error = nullptr);
    // The contents of a copy of the show's file (its temporary copy) take the
    // place of the show's, which stays the show of its file, marked changed;
    // the live state stays on stage.
    bool takeContentsOfCopy(const QString &copy, CTError *error = nullptr);
    // A show opened from its file without its cues, for its stage to come
    // back first after an unclean end, reads the file whole: the stage stays
    // as it is (no stop, as a revert makes) and the record put back goes
    // onto the whole show again, the place of the crash with it.
    bool readCuesUnderStage(CTError *error = nullptr);
    // The title names the show and marks unsaved changes.
    void updateTitle();

    // The auxiliary window of a name, made on first use (prepared, before it
    // first shows, by prepare); later calls bring it forward.
    QZCueDocumentAuxWindow &auxWindowNamed(const QString &name,
                                           const std::function<void(QZCueDocumentAuxWindow &)> &prepare = {});
    // The window when it has been made, else none.
    QZCueDocumentAuxWindow *auxWindowIfMade(const QString &name) const;
    bool hasAuxWindowNamed(const QString &name) const;
    // Closes the window and lets it go: the next open makes it anew.
    void dropAuxWindowNamed(const QString &name);
    int numberOfAuxWindows() const { return int(m_auxWindows.size()); }

    // Runs when the main window closes: only once.
    void windowWillClose();

private:
    // The window stops using the command line and playback.
    void detachWindow();
    // Replaces the show's contents (a revert, a copy taken in).
    bool replaceContents(const std::function<bool()> &read);
    // The controls follow the show's new current entry.
    void currentEntryDidChange();
    void selectCurrentCueInLists();
    // Whether a person can see any of the show's windows (the main window,
    // a floating pane, an auxiliary window).
    bool windowsSeen() const;

    std::unique_ptr<QZCueDocument> m_document;
    std::unique_ptr<QZDocumentPlayback> m_playback;
    // Declared before the remote control, which uses it, so it outlives it.
    std::unique_ptr<QZWarningAlertDialogSheet> m_warningSheet;
    std::unique_ptr<QZShowRemoteControl> m_remote;
    QZCommandLineController *m_commandLine = nullptr; // the remote control's
    std::unique_ptr<QZEditActions> m_editActions;
    std::unique_ptr<QZDisplayModes> m_modes;
    std::unique_ptr<QZToolbarState> m_toolbarState;
    std::unique_ptr<QZShowSharing> m_sharing;
    std::unique_ptr<QZLiveStateKeeper> m_liveStateKeeper;
    std::function<void(int)> m_modeSelector;
    std::vector<std::function<void()>> m_displayFollowers;
    std::unique_ptr<QZConsoleMainWindow> m_mainWindow;
    std::unique_ptr<QZPlaybackPanes> m_playbackPanes;
    // What the show file keeps of the windows; handed to the document while the window is open.
    std::unique_ptr<QZShowWindowState> m_windowState;
    std::map<QString, std::unique_ptr<QZCueDocumentAuxWindow>> m_auxWindows;
    std::function<void(QZShowWindowController &)> m_didClose;
    bool m_closing = false;
    bool m_shownOnce = false;
};

} // namespace tessaline
