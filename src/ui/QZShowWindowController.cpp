#include "ui/QZShowWindowController.h"

#include "playback/QZLiveStateKeeper.h"
#include "ui/ShowWindowTitles.h"

#include "app/QZDisplayModes.h"
#include "app/QZShowRemoteControl.h"
#include "app/QZShowSharing.h"
#include "remote/QZMIDIActions.h"
#include "remote/QZMIDIShowControl.h"
#include "remote/QZRemoteControl.h"
#include "app/QZToolbarState.h"
#include "commandline/QZCommandLineController.h"
#include "cues/QZCue.h"
#include "cues/QZLiveCue.h"
#include "document/QZCueDocument.h"
#include "platform/CTDocumentFileLocks.h"
#include "platform/CTError.h"
#include "platform/CTNotificationCenter.h"
#include "platform/CTUndoManager.h"
#include "playback/QZDisplayRefresh.h"
#include "playback/QZDocumentPlayback.h"
#include "playback/QZLiveController.h"
#include "ui/QZConsoleMainWindow.h"
#include "ui/QZChannelContextMenu.h"
#include "ui/QZCueDocumentAuxWindow.h"
#include "ui/QZShowMenuBar.h"
#include "foundation/AlertPresenter.h"
#include "ui/QZCueView.h"
#include "ui/QZShowWindowMenus.h"
#include "ui/QZShowWindowState.h"
#include "ui/QZWarningAlertDialogSheet.h"
#include "ui/QZWindowCoverage.h"
#include "ui/display/DisplayOptionsWindows.h"
#include "ui/inspector/QZInspectorPane.h"
#include "ui/patch/PatchWindows.h"
#include "ui/playback/QZLiveControlsPane.h"
#include "ui/playback/QZPlaybackPanes.h"
#include "ui/setup/TessalineSetupWindow.h"
#include "ui/tables/QZTableWindows.h"
#include "ui/WindowFront.h"

#include <QDockWidget>
#include <QLineEdit>
#include <QMenuBar>
#include <QTimer>
#include <QToolBar>

namespace tessaline {


QZShowWindowController::QZShowWindowController(std::unique_ptr<QZCueDocument> document,
                                               std::function<void(QZShowWindowController &)> didClose,
                                               std::shared_ptr<const QZPlaybackClock> clock)
    : m_document(std::move(document))
    , m_mainWindow(std::make_unique<QZConsoleMainWindow>())
    , m_didClose(std::move(didClose))
{
    // The show's model steps once its window exists (a new show gets its
    // channels), then its playback joins the output loop.
    m_document->windowControllerDidLoadNib();
    m_playback = std::make_unique<QZDocumentPlayback>(*m_document, clock ? clock : QZPlaybackClock::steadyClock());
    // One command line per show: the window, OSC, MIDI and the web pages all type into it.
    m_remote = std::make_unique<QZShowRemoteControl>(*m_document, *m_playback);
    m_commandLine = &m_remote->commandLine();
    // Record questions open as a sheet on this window, so a remote Enter or
    // Clear can answer them while they wait.
    m_warningSheet = std::make_unique<QZWarningAlertDialogSheet>(m_mainWindow.get(),
                                                                 [this] { return m_document->displayName(); });
    m_remote->remote().warningAlert().setSheet(m_warningSheet.get());
    m_commandLine->setView(m_mainWindow.get());
    m_mainWindow->setCueView(new QZCueView(*m_document, m_playback.get(), *m_commandLine));
    // The window takes the show's frame before its panes lay out in it.
    m_windowState = std::make_unique<QZShowWindowState>(*this);
    m_windowState->applyMainWindowFrame();
    m_editActions = std::make_unique<QZEditActions>(*m_commandLine);
    m_modes = std::make_unique<QZDisplayModes>(*m_document, *m_commandLine);
    m_modes->setUpdateDisplayHandler([this] { updateDisplay(); });
    QZShowWindowMenus::addShowMenus(*m_mainWindow->menuBar(), *this);
    addPatchMenuItems(*m_mainWindow->menuBar(), *this);
    installDisplayWindows(*m_mainWindow->menuBar(), *this);
    QZTableWindows::install(*this);
    QToolBar *toolbar = m_mainWindow->addToolBar(QStringLiteral("Toolbar"));
    toolbar->setObjectName(QStringLiteral("toolbar"));
    toolbar->setMovable(false);
    QZShowWindowMenus::addModeSelector(*toolbar, *this);
    QZShowWindowMenus::addParameterControls(*toolbar, *this);
    m_playbackPanes = installPlaybackPanes(*m_mainWindow, *m_playback, &m_remote->midi().actions());
    m_playbackPanes->setWindowMenus([this](QWidget &window) { QZShowMenuBar::addShowMenus(window, *this); });
    // The live pane's Unmark is Edit > Unmark All of live mode, one undo step.
    m_playbackPanes->liveControls()->setUnmarkHandler([this] {
        if (m_document->liveMode())
            performEditAction(QZEditActions::Action::UnmarkAll, QStringLiteral("Unmark All"));
    });
    QZChannelContextMenu::install(*this);
    QZInspectorPane::installInspector(*this);
    m_windowState->applyToMainWindow();
    m_document->setWindowState(m_windowState.get());
    updateDisplay();
    m_mainWindow->setWillCloseHandler([this] { windowWillClose(); });
    m_playback->displayRefresh().addObserver(this);
    m_playback->setWindowsSeenCheck([this] { return windowsSeen(); });
    m_document->setUndoRefreshHandler([this] { updateDisplay(); });
    // Display configurations put in from outside (a script) are laid out
    // and drawn at once, not at the next change.
    m_document->setDisplayConfigurationsAppliedHandler([this] { updateDisplay(); });
    // The show's own display updates (a cue's number or times set) reach
    // the controls that show its state.
    m_document->setUpdateDisplayHandler([this] {
        if (!m_closing)
            for (const auto &follow : m_displayFollowers)
                follow();
    });
    // Told of every change (a fader sends dozens a second); the title shows
    // only whether there are any.
    m_document->setEditedObserver([this](bool edited) {
        if (edited != m_mainWindow->isWindowModified())
            updateTitle();
    });
    // A temporary copy that cannot be written leaves the changes since the
    // last save unguarded against a crash: said in the window at once.
    m_document->setTemporaryCopyProblemHandler([this](const QString &problem) {
        m_mainWindow->setFileNotice(
            problem.isEmpty()
                ? QString()
                : QStringLiteral("The temporary copy of this show cannot be written, so a crash would lose the "
                                 "changes since the last save: %1 Save the show to keep them.")
                      .arg(problem));
    });
    // Every control that names the current entry (the mode cells, the cue
    // buttons and label, the channel display, the lists) shows the new one
    // as soon as the show says it changed, whoever changed it.
    CTNotificationCenter::defaultCenter().addObserver(
        this, QLatin1String(QZCueDocument::kCurrentEntryDidChangeNotification),
        static_cast<const QZCueDocument *>(m_document.get()), [this](const CTNotification &) { currentEntryDidChange(); });
    // A GO that found no cue says why on the message line, where the
    // operator looks, whichever door the GO came through.
    CTNotificationCenter::defaultCenter().addObserver(
        this, QLatin1String(QZLiveController::kGoRefusedNotification),
        static_cast<const QZCueDocument *>(m_document.get()), [this](const CTNotification &note) {
            if (!m_closing && m_mainWindow)
                m_mainWindow->commandRefused(note.userInfo.value(QLatin1String(QZLiveController::kGoRefusedText)).toString());
        });
    updateTitle();
}

void QZShowWindowController::currentEntryDidChange()
{
    if (m_closing)
        return;
    updateDisplay();
    selectCurrentCueInLists();
}

void QZShowWindowController::selectCurrentCueInLists()
{
    // The cue lists select the cue being edited; while a fade runs they
    // follow the cue on stage, and live between fades the cue GO runs.
    if (m_document->displayMode() != 0 || m_document->liveCue()->isRunning())
        return;
    const auto cue = m_document->liveMode() ? m_document->nextCue() : m_document->currentQZCueForCuesheet();
    if (cue)
        QZTableWindows::selectCueWithNumber(*this, cue->number());
}

QZShowWindowController::~QZShowWindowController()
{
    CTNotificationCenter::defaultCenter().removeObserver(this);
    m_mainWindow->setWillCloseHandler(nullptr);
    m_document->setUpdateDisplayHandler(nullptr);
    m_auxWindows.clear();
    detachWindow();
    m_windowState.reset();
    m_remote.reset();
    m_playback.reset();
    CTNotificationCenter::defaultCenter().removeObserver(m_document.get());
}

QZCueView *QZShowWindowController::cueView() const
{
    return m_mainWindow->cueView();
}

void QZShowWindowController::updateCueDisplay()
{
    if (m_closing)
        return;
    if (QZCueView *view = cueView())
        view->refreshDisplay();
}

void QZShowWindowController::cueDisplayNeedsRefresh()
{
    if (m_closing)
        return;
    for (const auto &follow : m_displayFollowers)
        follow();
    updateCueDisplay();
    QZTableWindows::reloadTables(*this);
    selectCurrentCueInLists();
}

void QZShowWindowController::updateCueDisplayLevels()
{
    if (m_closing)
        return;
    if (QZCueView *view = cueView())
        view->refreshLevels();
}

void QZShowWindowController::updateDisplay()
{
    if (m_closing || !m_modes)
        return;
    if (m_modeSelector)
        m_modeSelector(m_modes->menuState().selectorColumn);
    for (const auto &follow : m_displayFollowers)
        follow();
    if (QZCueView *view = cueView())
        view->findFrameSize();
    updateCueDisplay();
    QZTableWindows::reloadTables(*this);
}

bool QZShowWindowController::editActionEnabled(QZEditActions::Action action) const
{
    return m_editActions && m_editActions->isEnabled(action);
}

void QZShowWindowController::performEditAction(QZEditActions::Action action, const QString &undoName)
{
    if (!m_editActions)
        return;
    // A text being typed is a step of its own, not part of the action that
    // moves away from its cue.
    m_document->commitPendingEdits();
    CTUndoManager &history = m_document->undoManager();
    history.beginUndoGrouping();
    if (!undoName.isEmpty())
        history.setActionName(undoName);
    const bool done = m_editActions->perform(action);
    history.endUndoGrouping();
    if (done)
        updateDisplay();
}

void QZShowWindowController::installServiceButtons(TessalineAppDelegate &delegate)
{
    if (m_toolbarState || m_closing)
        return;
    m_toolbarState = std::make_unique<QZToolbarState>(delegate, *m_document);
    if (auto *toolbar = m_mainWindow->findChild<QToolBar *>(QStringLiteral("toolbar")))
        QZShowWindowMenus::addServiceButtons(*toolbar, *m_toolbarState);
}

void QZShowWindowController::installSharing(TessalineAppDelegate &delegate)
{
    if (m_sharing || m_closing)
        return;
    QZShowSharing::Hooks hooks;
    QZTableWindows::addSharingPages(*this, hooks);
    hooks.displayImage = [this] {
        const QZCueView *view = cueView();
        return view ? view->display().renderImage() : QImage();
    };
    m_sharing = std::make_unique<QZShowSharing>(delegate, *m_document, m_commandLine, &m_playback->liveController(),
                                                std::move(hooks));
}

void QZShowWindowController::detachWindow()
{
    // A show closed normally leaves no live state to bring back.
    m_liveStateKeeper.reset();
    m_document->setWindowState(nullptr);
    // The web pages go first: they reach the command line and the view.
    m_sharing.reset();
    m_playbackPanes.reset();
    if (m_playback) {
        m_playback->displayRefresh().removeObserver(this);
        m_playback->setWindowsSeenCheck(nullptr);
    }
    m_document->setUndoRefreshHandler(nullptr);
    m_document->setDisplayConfigurationsAppliedHandler(nullptr);
    m_document->setEditedObserver(nullptr);
    m_document->setTemporaryCopyProblemHandler(nullptr);
    m_toolbarState.reset();
    m_modes.reset();
    m_editActions.reset();
    if (QZCueView *view = cueView())
        view->detach();
    if (m_commandLine)
        m_commandLine->setView(nullptr);
    m_commandLine = nullptr;
}

bool QZShowWindowController::windowsSeen() const
{
    if (QZWindowCoverage::isSeen(*m_mainWindow))
        return true;
    if (m_playbackPanes)
        for (const QDockWidget *dock : {m_playbackPanes->liveControlsDock(), m_playbackPanes->fadersDock()})
            if (dock && QZWindowCoverage::isSeen(*dock))
                return true;
    for (const auto &[name, window] : m_auxWindows)
        if (window && QZWindowCoverage::isSeen(*window))
            return true;
    return false;
}

void QZShowWindowController::updateTitle()
{
    // A show another console holds is saved only under another name here.
    const QString readOnly = fileHeldElsewhere(*m_document).isEmpty() ? QString() : QStringLiteral(" (read-only)");
    m_mainWindow->setWindowTitle(m_document->displayName() + readOnly + QStringLiteral("[*]"));
    m_mainWindow->setWindowModified(m_document->isDocumentEdited());
    // The show's other windows follow its name (Save As, Revert).
    ShowWindowTitles::retitle(*m_mainWindow, *m_document);
    for (const auto &[name, window] : m_auxWindows)
        if (window)
            ShowWindowTitles::retitle(*window, *m_document);
    if (m_playbackPanes)
        m_playbackPanes->retitleWindows();
}

void QZShowWindowController::showWindow()
{
    const bool first = !m_mainWindow->isVisible() && !m_shownOnce;
    m_shownOnce = true;
    m_mainWindow->show();
    // In front and taking the keys, also where the window manager would put
    // a new window behind the active one: the next menu command is this show's.
    m_mainWindow->raise();
    m_mainWindow->activateWindow();
    updateCueDisplay();
    if (QZCueView *view = cueView())
        view->setFocus();
    if (first && m_windowState)
        m_windowState->reopenWindows();
}

bool QZShowWindowController::saveDocument(CTError *error)
{
    QZInspectorPane::documentWillSave(*m_mainWindow);
    const bool saved = m_document->saveDocument(error);
    updateTitle();
    return saved;
}

bool QZShowWindowController::saveDocumentAs(const QString &path, CTError *error)
{
    QZInspectorPane::documentWillSave(*m_mainWindow);
    const bool saved = m_document->saveDocumentAs(path, error);
    // The stage's record moves to the show's new name at once, so a crash
    // from now on brings back the saved show, not the untitled one.
    if (saved && m_liveStateKeeper)
        m_liveStateKeeper->recordNow();
    updateTitle();
    return saved;
}

bool QZShowWindowController::saveDocumentTo(const QString &path, const QString &type, CTError *error)
{
    QZInspectorPane::documentWillSave(*m_mainWindow);
    return m_document->saveDocumentTo(path, type, error);
}

bool QZShowWindowController::revertDocumentToSaved(CTError *error)
{
    return replaceContents([&] { return m_document->revertDocumentToSaved(error); });
}

bool QZShowWindowController::takeContentsOfCopy(const QString &copy, CTError *error)
{
    // The stage as it is now (its look and its place) is what goes back
    // onto the copy's contents: the copy brings the programming alone.
    if (m_liveStateKeeper)
        m_liveStateKeeper->holdStage();
    const bool taken = replaceContents([&] {
        if (!m_document->revertToContentsOfURLOfTypeError(copy, QLatin1String(QZCueDocument::kShowFileType), error))
            return false;
        // Unsaved: the show file on disk is still the older one.
        m_document->updateChangeCount(CTDocument::ChangeKind::Done);
        return true;
    });
    if (m_liveStateKeeper)
        m_liveStateKeeper->putHeldStageBack(taken);
    updateTitle();
    return taken;
}

bool QZShowWindowController::readCuesUnderStage(CTError *error)
{
    m_document->setStopAllHandler(nullptr);
    const bool read = replaceContents([&] {
        if (!m_document->revertToContentsOfURLOfTypeError(m_document->fileURL(),
                                                           QLatin1String(QZCueDocument::kShowFileType), error))
            return false;
        if (m_liveStateKeeper)
            m_liveStateKeeper->restoreUncleanEndAgain();
        return true;
    });
    // As the show's playback set it.
    m_document->setStopAllHandler([playback = m_playback.get()] { playback->stopAll(); });
    return read;
}

void QZShowWindowController::installLiveStateKeeper()
{
    if (m_liveStateKeeper || !m_playback || m_closing)
        return;
    m_liveStateKeeper = std::make_unique<QZLiveStateKeeper>(*m_playback);
    // Back in the mode it was in (Live, most likely), which the show file
    // does not know; the switch is no change of the show.
    if (const auto mode = m_liveStateKeeper->restoredDisplayMode();
        mode && m_modes && *mode != m_document->masterDisplayMode()) {
        const bool edited = m_document->isDocumentEdited();
        m_modes->setMasterDisplayMode(*mode);
        if (!edited) {
            m_document->undoManager().removeAllActionsWithTarget(m_modes.get());
            m_document->updateChangeCount(CTDocument::ChangeKind::Cleared);
        }
    }
    if (m_liveStateKeeper->hasOfferedRecord()) {
        offerStageOfLastSession();
        return;
    }
    // A stage that was not put back is said in the window, not only in the
    // log, until the operator takes the stage.
    const QString refusal = m_liveStateKeeper->refusal();
    if (refusal.isEmpty())
        return;
    m_mainWindow->setStageNotice(
        QStringLiteral("The stage of the last session was not put back: %1. Output waits for you: nothing is sent "
                       "until you set a level or a master or press GO.")
            .arg(refusal));
    m_liveStateKeeper->setRefusalEndedHandler([this] { m_mainWindow->setStageNotice(QString()); });
}

void QZShowWindowController::offerStageOfLastSession()
{
    // Left waiting by the launch: what is on stage now is the operator's,
    // and the old look goes out only when asked for.
    const QString name = m_document->displayName();
    const QString when = m_liveStateKeeper->offeredRecordWritten().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    m_mainWindow->setStageNotice(
        QStringLiteral("The last session did not end cleanly while this show was open. Its stage then (recorded %1) "
                       "was not put back when the show opened; the record is kept in %2.")
            .arg(when, m_liveStateKeeper->offeredRecordAside()));
    QTimer::singleShot(0, m_mainWindow.get(), [this, name, when] {
        if (!m_liveStateKeeper || !m_liveStateKeeper->hasOfferedRecord() || m_closing)
            return;
        AlertRequest question;
        question.messageText = QStringLiteral("Put the stage of \u201c%1\u201d from the last session back?").arg(name);
        question.informativeText =
            QStringLiteral("Tessaline did not quit normally while this show was open, and its stage then (recorded "
                           "%1) was not put back. Put back, its levels, masters and subs go out at once, without a "
                           "fade, over what is on stage now.")
                .arg(when);
        question.buttonTitles = {QStringLiteral("Put On Stage"), QStringLiteral("Leave Stage As It Is")};
        const int answer = m_document->questions().ask(question);
        if (!m_liveStateKeeper || m_closing)
            return;
        if (answer != 0) {
            m_liveStateKeeper->declineOfferedRecord();
            m_mainWindow->setStageNotice(QString());
            return;
        }
        if (m_liveStateKeeper->putOfferedRecordOnStage())
            m_mainWindow->setStageNotice(QString());
        else
            m_mainWindow->setStageNotice(QStringLiteral("The stage of the last session was not put back: %1.")
                                             .arg(m_liveStateKeeper->refusal()));
    });
}

bool QZShowWindowController::replaceContents(const std::function<bool()> &read)
{
    const bool notesWereOpen = QZTableWindows::showWillRevert(*this);
    TessalineSetupWindow::closeForShow(*this);
    const bool reverted = read();
    QZTableWindows::showDidRevert(*this, notesWereOpen);
    if (reverted && m_remote) {
        // The action tables are read from the show as it is now in the file.
        m_remote->remote().oscActions().readFromDocument(*m_document);
        QZMIDIActions &midi = m_remote->midi().actions();
        const auto element = m_document->fileElements().copyOfElement(QLatin1String(QZMIDIActions::kElementName));
        midi.setActions(element ? midi.actionsWithXMLObject(*element) : std::vector<std::shared_ptr<QZMIDIAction>>());
    }
    if (reverted)
        updateDisplay();
    updateTitle();
    return reverted;
}

QZCueDocumentAuxWindow &QZShowWindowController::auxWindowNamed(
    const QString &name, const std::function<void(QZCueDocumentAuxWindow &)> &prepare)
{
    auto it = m_auxWindows.find(name);
    if (it == m_auxWindows.end()) {
        auto window = std::make_unique<QZCueDocumentAuxWindow>(*this);
        ShowWindowTitles::name(*window, *m_document, name);
        if (prepare)
            prepare(*window);
        it = m_auxWindows.emplace(name, std::move(window)).first;
    }
    bringWindowToFront(*it->second);
    return *it->second;
}

QZCueDocumentAuxWindow *QZShowWindowController::auxWindowIfMade(const QString &name) const
{
    const auto it = m_auxWindows.find(name);
    return it == m_auxWindows.end() ? nullptr : it->second.get();
}

bool QZShowWindowController::hasAuxWindowNamed(const QString &name) const
{
    return m_auxWindows.count(name) != 0;
}

void QZShowWindowController::dropAuxWindowNamed(const QString &name)
{
    const auto it = m_auxWindows.find(name);
    if (it == m_auxWindows.end())
        return;
    const std::unique_ptr<QZCueDocumentAuxWindow> window = std::move(it->second);
    m_auxWindows.erase(it);
    window->close();
}

void QZShowWindowController::windowWillClose()
{
    if (m_closing)
        return;
    // Texts still being typed go into the show while the editors are there.
    m_document->commitPendingEdits();
    m_document->temporaryCopyWillClose();
    m_closing = true;
    m_document->undoManager().removeAllActions();
    for (auto &[name, window] : m_auxWindows)
        window->close();
    // The window and remote control let go of the show, which then leaves
    // the output loop: its fade stops and its buffer is removed.
    detachWindow();
    m_remote.reset();
    m_playback.reset();
    CTNotificationCenter::defaultCenter().removeObserver(m_document.get());
    if (m_didClose) {
        // The owner may let this go: not while the window's close is on the stack.
        auto didClose = m_didClose;
        QTimer::singleShot(0, m_mainWindow.get(), [this, didClose] { didClose(*this); });
    }
}

} // namespace tessaline
