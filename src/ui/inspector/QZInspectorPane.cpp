/*
 * Builds the inspector below the channel display and keeps it in step with the show.
 * installInspector() nests two splitters in the main window, makes the pane, moves the playback
 * docks into it and fills the tabs; the constructor binds the controllers to their views and to
 * the document's notifications. Tab choices run both ways between m_tabs and the tab widget and
 * meet in tabWasSelected(). Reloads are gathered by flags and zero timers and end in reloadNow()
 * or reloadLevels(). Scene mode borrows the live controls' scene buttons and gives the inspector
 * the window, so many methods check for it first.
 */
#include "ui/inspector/QZInspectorPane.h"

#include "app/inspector/QZLightTuningController.h"
#include "app/inspector/QZInspectorController.h"
#include "app/QZShowRemoteControl.h"
#include "commandline/QZCommandLineController.h"
#include "commandline/QZCueStructureEditor.h"
#include "document/QZCueDocWindowAttributes.h"
#include "document/QZCueDocument.h"
#include "document/QZShowSettings.h"
#include "foundation/CTLog.h"
#include "platform/CTNotificationCenter.h"
#include "platform/CTUndoManager.h"
#include "playback/QZDisplayRefresh.h"
#include "ui/QZSeenAgain.h"
#include "playback/QZDocumentPlayback.h"
#include "remote/QZOSCSenderInterface.h"
#include "ui/QZConsoleMainWindow.h"
#include "ui/QZCueView.h"
#include "ui/QZShowWindowController.h"
#include "ui/inspector/QZLightTuningView.h"
#include "ui/inspector/QZCommandButtonsView.h"
#include "ui/inspector/QZCueInspectorView.h"
#include "ui/inspector/InspectorListTabs.h"
#include "ui/inspector/QZInspectorTableTab.h"
#include "ui/patch/CTItemChooser.h"
#include "ui/patch/PatchWindows.h"
#include "ui/patch/QZPatchTableWindow.h"
#include "ui/playback/QZCueActionEditSheet.h"
#include "ui/playback/QZLiveControlsPane.h"
#include "ui/playback/QZPlaybackPanes.h"
#include "ui/tables/PageSetupPrinting.h"
#include "ui/tables/TablePrinting.h"

#include <QDockWidget>
#include <QEvent>
#include <QMenu>
#include <QPagedPaintDevice>
#include <QTabBar>
#include <QToolBar>
#include <QToolTip>
#include <QMenuBar>
#include <QPointer>
#include <QSlider>
#include <QScrollArea>
#include <QSplitter>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tessaline {

namespace {

// The zoom slider moves in hundredths over the pinch's range.
constexpr int kZoomSliderMinimum = 90;
// Slider values 90 to 150 stand for zooms 0.9 to 1.5: the slider hands on its value divided by
// 100, and setZoom() multiplies by 100 and clamps to the same two ends.
constexpr int kZoomSliderMaximum = 150;

// The menu bar's menu of that title (its "&" marks ignored), or none.
QMenu *menuNamed(QMenuBar &bar, QLatin1String title)
{
    // The match is exact and case-sensitive once the marks are gone, so "&Edit" answers to "Edit";
    // an entry that opens no menu is passed over even if its title fits.
    for (QAction *action : bar.actions())
        if (action->menu() && action->text().remove(QLatin1Char('&')) == title)
            return action->menu();
    // Callers take null to mean that their items are left out.
    return nullptr;
}

// A page in a scroll area: when the divider leaves the inspector less room
// than the page needs, the page scrolls instead of squeezing its fields
// into each other.
QWidget *scrolling(QWidget *page)
{
    auto *scroll = new QScrollArea;
    scroll->setObjectName(page->objectName() + QStringLiteral("Scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the page grow with the scroll area; without it the page would stay at its own size in a
    // larger inspector.
    scroll->setWidgetResizable(true);
    // The scroll area becomes the page's owner, so the page goes when the tab widget deletes the
    // scroll area.
    scroll->setWidget(page);
    return scroll;
}

} // namespace

// Returns null, with the window untouched, when there is no main window or no command line. The
// second check protects the constructor, which uses the command line's editor without testing for
// it.
QZInspectorPane *QZInspectorPane::installInspector(QZShowWindowController &show)
{
    QZConsoleMainWindow *window = show.mainWindow();
    if (!window || !show.commandLine())
        return nullptr;
    // The live controls above everything else, at a fixed height: the
    // divider is not the operator's to drag.
    auto *upper = new QSplitter(Qt::Vertical);
    upper->setObjectName(QStringLiteral("upperSplitView"));
    upper->setChildrenCollapsible(true);
    upper->setHandleWidth(0);
    auto *splitter = new QSplitter(Qt::Vertical);
    splitter->setObjectName(QStringLiteral("mainSplitView"));
    splitter->setChildrenCollapsible(true);
    // Taken out rather than replaced in place: setCentralWidget() deletes the central widget it
    // finds, and the display has to live on inside the splitter.
    QWidget *display = window->takeCentralWidget();
    display->setObjectName(QStringLiteral("mainDisplayView"));
    splitter->addWidget(display);
    // The constructor runs while m_splitter and m_upperSplitter are still null, which is why the
    // divider methods test for them.
    auto *pane = new QZInspectorPane(show);
    pane->m_splitter = splitter;
    pane->m_upperSplitter = upper;
    splitter->addWidget(pane);
    // Height gained or lost by the window goes to the display; the inspector keeps its own.
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 0);
    // The channel display and the command line keep their room however far
    // the divider is dragged; the inspector may close.
    splitter->setCollapsible(0, false);
    // The main splitter is at index 0 for now; hostPlaybackPanes() inserts the live controls
    // before it and so moves it to index 1.
    upper->addWidget(splitter);
    window->setCentralWidget(upper);
    // Has to come before the divider update below, which does nothing until the live dock is in
    // the upper splitter.
    pane->hostPlaybackPanes(*upper);
    const QZCueDocWindowAttributes &attributes = show.document().windowAttributes();
    pane->m_hidingLiveControls = attributes.liveControlsHidden();
    pane->updateUpperSplitViewDividerPosition();
    // Puts a dragged divider straight back. This does not call itself again, because QSplitter
    // emits splitterMoved for a moved handle and not for setSizes().
    QObject::connect(upper, &QSplitter::splitterMoved, pane, [pane] { pane->updateUpperSplitViewDividerPosition(); });
    // A position kept with the show places the divider as it was (collapsed
    // too); without one the inspector opens at the preferred height.
    if (const int position = QZInspectorTabs::splitPositionForStoredPosition(attributes.storedSplitPosition());
        position > 0) {
        pane->setPositionForMainSplitViewDivider(position);
        pane->setWindowMinimumSizeForPosition(position);
    } else {
        pane->setPositionForMainSplitViewDivider(
            QZInspectorTabs::openHeightForStoredPosition(attributes.mainWindowSplitPosition()));
    }
    // As setSizes() does not emit this signal, closing the inspector through toggleInspector()
    // leaves the stored position alone, and the next opening can use it.
    QObject::connect(splitter, &QSplitter::splitterMoved, pane, [pane] {
        // Where the operator leaves an open inspector is where it opens again.
        const int position = pane->positionForMainSplitViewDivider();
        // A divider dragged shut is not stored here, so the last open height remains the one to
        // return to.
        if (QZInspectorTabs::isOpenHeight(position) && !pane->isInSceneMode()) {
            pane->storeSplitPosition();
            QZCueDocWindowAttributes::storePreferredSplitPosition(position);
        }
    });
    // Goes through setNeedsReload(), so a burst of channel changes costs one reload.
    QObject::connect(window, &QZConsoleMainWindow::channelsDidChange, pane, [pane] { pane->setNeedsReload(); });
    // The patch tab holds a patch table of its own (its own columns).
    pane->m_patchPane = makePatchTablePane(show, pane);
    pane->setTabContent(QZInspectorTabs::Patch, pane->m_patchPane);
    pane->setTabContent(QZInspectorTabs::Commands, new QZCommandButtonsView(show, pane));
    installInspectorListTabs(*pane, show);
    pane->addEditMenuItems();
    pane->addWindowMenuItems();
    pane->addZoomSlider();
    // The filter reports later resizes of the display; the call after it settles the zoom slider
    // for the present width.
    display->installEventFilter(pane);
    pane->setItemsShowingForFrameSize();
    // Scene mode comes last: setTabContent() refuses content while it is on, and setScenesMode()
    // needs the splitter and the hosted live controls in place.
    if (attributes.liveWindowSceneMode())
        pane->setScenesMode();
    return pane;
}

// Brings the document up to date just before it is written: text still being typed goes into its
// entries and the divider's position into the window attributes. A window without an inspector is
// left as it is.
void QZInspectorPane::documentWillSave(QWidget &mainWindow)
{
    auto *pane = mainWindow.findChild<QZInspectorPane *>();
    if (!pane)
        return;
    // The cue view's controller works through the command line's editor, so typed text is entered
    // only while the show has a command line.
    if (pane->m_show.commandLine())
        pane->m_cueView->commitTypedEdits();
    pane->storeSplitPosition();
}

// Leaves the stored value untouched in scene mode; leaveScenesMode() reads it to put the divider
// back.
void QZInspectorPane::storeSplitPosition()
{
    // In scene mode the inspector fills the window: the position to keep is
    // the one from before.
    if (!isInSceneMode())
        m_show.document().windowAttributes().setMainWindowSplitPosition(positionForMainSplitViewDivider());
}

// Needs a show with a command line. m_inspector takes a reference to *m_cueEditor, so the class
// must declare m_cueEditor first: members are initialised in the order of their declaration,
// whatever the order of this list.
QZInspectorPane::QZInspectorPane(QZShowWindowController &show)
    : m_show(show)
    , m_cueEditor(std::make_unique<QZCueStructureEditor>(show.commandLine()->editor()))
    , m_inspector(std::make_unique<QZInspectorController>(show.document(), show.commandLine()->editor(),
                                                          *m_cueEditor))
    , m_channelTab(std::make_unique<QZLightTuningController>(show.document(), show.commandLine()->editor()))
    , m_tabWidget(new QTabWidget(this))
    , m_levelsSeenAgain(new QZSeenAgain(*this, [this] { reloadLevels(); }))
{
    setObjectName(QStringLiteral("inspector"));
    // The divider may go anywhere: the tabs are clipped rather than pushing it.
    setMinimumHeight(1);
    m_tabWidget->setObjectName(QStringLiteral("inspectorTabs"));
    m_cueView = new QZCueInspectorView(*m_inspector, this);
    m_channelView = new QZLightTuningView(*m_channelTab);
    // Adds the pages in the order of the tab constants, so that a constant is also the page's
    // index in the tab widget. Tabs without a view of their own get an empty page, which
    // setTabContent() swaps later.
    for (int tab = 0; tab < QZInspectorTabs::TabCount; ++tab) {
        QWidget *page = tab == QZInspectorTabs::CueInfo           ? scrolling(m_cueView->infoPage())
                      : tab == QZInspectorTabs::CueOptions        ? scrolling(m_cueView->optionsPage())
                      : tab == QZInspectorTabs::ChannelControls   ? static_cast<QWidget *>(m_channelView)
                                                                  : new QWidget;
        m_tabWidget->addTab(page, QZInspectorTabs::titleForTab(tab));
    }
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tabWidget);
    // Connected after the pages are added. The first addTab() already emits currentChanged(0),
    // which would make tabWasSelected() overwrite the show's kept tab before it is read further
    // down.
    connect(m_tabWidget, &QTabWidget::currentChanged, this, [this](int tab) { tabWasSelected(tab); });
    // The two directions stop each other: when tab 3 is clicked, tabWasSelected() passes 3 to
    // m_tabs, and this handler finds the tab widget already at 3 and does nothing.
    m_tabs.setTabSelectedHandler([this](int tab) {
        if (m_tabWidget->currentIndex() != tab)
            m_tabWidget->setCurrentIndex(tab);
    });
    // The message goes to the status log and also appears as a tooltip over the middle of the
    // channel table, where the operator is working.
    m_channelTab->setMessageHandler([this](const QString &message) {
        CTLog::reportStatusLevel(message, StatusLevelNotice);
        QWidget *table = m_channelView->table();
        QToolTip::showText(table->mapToGlobal(table->rect().center()), message, table);
    });
    // Controllers bound to channel controls by OSC, and feedback to them.
    if (QZShowRemoteControl *remote = m_show.remoteControl())
        remote->commandLineAdapter().setChannelControlHandler([this](const QString &command, float percent) {
            // When the setting asks for it, the channel tab is brought up first, which opens a
            // closed inspector or leaves scene mode.
            if (QZLightTuningController::shouldSwitchToChannelTabOnCCMessage())
                showTab(QZInspectorTabs::ChannelControls);
            // The percentage goes along unchanged and again on the 0 to 127 scale of MIDI: 100
            // gives 127, and 20 gives 25.4, rounded to 25.
            m_channelTab->setCCControlFromMIDIActionStringLevelVelocity(command, percent,
                                                                       int(std::lround(percent * 1.27)));
        });
    // Feedback is dropped when there is no shared sender or when it does not allow such changes to
    // be sent.
    m_channelTab->setFeedbackHandler([](const QString &control, float value) {
        const auto sender = QZOSCSenderInterface::sharedOSCSenderInterface();
        if (sender && sender->allowSendSubChange())
            QZOSCSenderInterface::channelControlsFaderChangerLevel(control, value);
    });
    // The sheets of the other windows: the colour chooser of a search with
    // several matches, and the editor of a cue action.
    m_channelTab->setColorChooserHandler([this](QZColorEntryFinder &finder) { openColorChooser(finder, window()); });
    // Tries the edit sheet first; when runSheet() returns false, the cue view edits the action in
    // its own way. Without an action or a playback nothing opens.
    m_inspector->setActionEditHandler([this](const std::shared_ptr<QZCueAction> &action) {
        const QZDocumentPlayback *playback = m_show.playback();
        if (!action || !playback)
            return;
        // The sheet's answer may come after the pane or the action has gone. The guarded pointer
        // and the weak one let the callback notice that, and holding no strong reference keeps the
        // sheet from prolonging the action's life.
        QPointer<QZInspectorPane> self(this);
        std::weak_ptr<QZCueAction> edited = action;
        if (!QZCueActionEditSheet::runSheet(window(), *action, *playback, [self, edited](const QString &parameter) {
                if (const auto stillThere = edited.lock(); stillThere && self)
                    self->m_inspector->setActionParameter(stillThere, parameter);
            }))
            m_cueView->editActionWithoutSheet(action);
    });
    // Has to follow the handler and the connection above, so that choosing the kept tab also turns
    // the tab widget to it.
    m_tabs.setSelectedTab(int(show.document().settings().selectedTab()));
    // The inspector edits the show's current entry: what is typed goes into
    // the entry it was typed for before another becomes current, and the
    // pages show the new one at once.
    const auto *doc = static_cast<const QZCueDocument *>(&show.document());
    CTNotificationCenter &center = CTNotificationCenter::defaultCenter();
    // Observed for this document alone, so a change of entry in another open show does not commit
    // text here.
    center.addObserver(this, QLatin1String(QZCueDocument::kCurrentEntryWillChangeNotification), doc,
                       [this](const CTNotification &) {
                           // An undo or redo that moves the current entry keeps its
                           // own history: the text goes in without a step of its own.
                           CTUndoManager &history = m_show.document().undoManager();
                           // Kept in a local so that registration is switched back on exactly when
                           // it was switched off, whatever the commit does in between.
                           const bool replaying = history.isUndoing() || history.isRedoing();
                           if (replaying)
                               history.disableUndoRegistration();
                           m_cueView->commitTypedEdits();
                           if (replaying)
                               history.enableUndoRegistration();
                       });
    center.addObserver(this, QLatin1String(QZCueDocument::kCurrentEntryDidChangeNotification), doc,
                       [this](const CTNotification &) { reloadNow(); });
    if (QZDocumentPlayback *playback = m_show.playback()) {
        playback->displayRefresh().addObserver(this);
        // Remembers that the pane was added, so that the destructor removes it only in that case.
        m_registered = true;
    }
}

// Cuts the ways in before taking anything down: the notification and remote control handlers hold
// this pane's address and use its views and controllers.
QZInspectorPane::~QZInspectorPane()
{
    CTNotificationCenter::defaultCenter().removeObserver(this);
    // The show drops its playback before its window; a pane outliving the
    // playback has nothing to leave.
    if (m_registered)
        if (QZDocumentPlayback *playback = m_show.playback())
            playback->displayRefresh().removeObserver(this);
    if (QZShowRemoteControl *remote = m_show.remoteControl())
        remote->commandLineAdapter().setChannelControlHandler(nullptr);
    // The views go before the controllers they are bound to.
    delete m_cueView;
    // Deleted by hand because QWidget would delete its children only after this class's members
    // are destroyed, and the views in the tabs would then outlive their controllers.
    delete m_tabWidget;
}

// Swaps the page of a tab and takes over the content. The call does nothing for a tab out of
// range, null content, scene mode, or the three tabs whose pages the constructor made; the content
// then stays with the caller.
void QZInspectorPane::setTabContent(int tab, QWidget *content)
{
    if (tab < 0 || tab >= QZInspectorTabs::TabCount || !content || isInSceneMode())
        return;
    if (tab == QZInspectorTabs::CueInfo || tab == QZInspectorTabs::CueOptions
        || tab == QZInspectorTabs::ChannelControls)
        return;
    // Removing the current page makes the tab widget turn to a neighbour. With tab 2 shown and
    // swapped, another tab is current for a moment, and setCurrentIndex(2) brings the new page up.
    const int current = m_tabWidget->currentIndex();
    QWidget *old = m_tabWidget->widget(tab);
    {
        // The tabs shift while one is swapped: no tab was chosen, and the
        // show keeps the one shown.
        const QSignalBlocker quiet(m_tabWidget);
        m_tabWidget->removeTab(tab);
        m_tabWidget->insertTab(tab, content, QZInspectorTabs::titleForTab(tab));
        m_tabWidget->setCurrentIndex(current);
    }
    // removeTab() takes a page out without deleting it. Deletion waits for the event loop, in case
    // the swap was started from within the old page.
    if (old)
        old->deleteLater();
}

// The common end of every tab change, whether by a click or through m_tabs. It brings m_tabs into
// line, settles scene mode, stores the tab and reloads what is now shown.
void QZInspectorPane::tabWasSelected(int tab)
{
    // The tab widget reports -1 when it has no current page.
    if (tab < 0)
        return;
    if (tab != m_tabs.selectedTab())
        m_tabs.setSelectedTab(tab);
    // The scenes tab is recorded as a window mode and not as the show's tab, so the settings keep
    // the ordinary tab chosen before.
    if (tab == QZInspectorTabs::Scenes && m_tabs.hasScenesTab()) {
        m_show.document().windowAttributes().setLiveWindowSceneMode(true);
        return;
    }
    if (isInSceneMode())
        leaveScenesMode();
    // The show file keeps the tab shown.
    m_show.document().settings().setSelectedTab(tab);
    // Reloads pass over the lists of tabs that are not selected, so a list has to catch up when
    // its tab is chosen.
    reloadNow();
    if (QZInspectorTableTab *list = tableTab(tab)) {
        if (list->view())
            list->view()->setFocus();
    } else if (tab == QZInspectorTabs::Faders && m_fadersDock && m_fadersDock->widget()) {
        m_fadersDock->widget()->update();
    }
}

// Takes ownership of the list. It is meant for the cue list, groups and subs tabs; for another
// tab, or a list without a view, nothing changes and the list is destroyed on return.
void QZInspectorPane::setTableTab(int tab, std::unique_ptr<QZInspectorTableTab> list)
{
    if (!list || !list->view() || (tab != QZInspectorTabs::CueList && tab != QZInspectorTabs::Groups
                                   && tab != QZInspectorTabs::Subs))
        return;
    setTabContent(tab, list->view());
    // m_tabs gets a plain pointer, so this comes before the move that empties the local one. It
    // also means m_tabs has the new list before the map destroys a former one.
    m_tabs.setListTab(tab, list.get());
    m_tableTabs[tab] = std::move(list);
}

// Looks the tab up with find(), since operator[] would add empty entries for tabs without a list.
// The map keeps ownership of what is returned.
QZInspectorTableTab *QZInspectorPane::tableTab(int tab) const
{
    const auto found = m_tableTabs.find(tab);
    return found == m_tableTabs.end() ? nullptr : found->second.get();
}

// Yields a sheet for a selected list tab that offers one and for the patch tab, otherwise nothing.
// The print commands and the menu item's enabled state all rest on this one answer.
std::optional<PrintableSheet> QZInspectorPane::sheetToPrint() const
{
    const int tab = m_tabs.selectedTab();
    if (const QZInspectorTableTab *list = tableTab(tab))
        return list->printableSheet();
    if (tab == QZInspectorTabs::Patch && m_patchPane)
        return printableSheetOfPatch(*m_patchPane, m_show.document());
    return std::nullopt;
}

// Returns 0 when the selected tab has nothing to print, and the device is then not touched.
int QZInspectorPane::printCurrentTable(QPagedPaintDevice &device) const
{
    const std::optional<PrintableSheet> sheet = sheetToPrint();
    if (!sheet)
        return 0;
    PageSetupPrinting::prepareDevice(device);
    return sheet->print(device);
}

void QZInspectorPane::printCurrentTableWithDialog()
{
    if (const std::optional<PrintableSheet> sheet = sheetToPrint())
        TablePrinting::printWithDialog(*sheet, window());
}

void QZInspectorPane::hostPlaybackPanes(QSplitter &upper)
{
    QZPlaybackPanes *panes = m_show.playbackPanes();
    QZConsoleMainWindow *window = m_show.mainWindow();
    if (!panes || !window)
        return;
    // The docks keep their owner (the playback panes go before the show's
    // playback, taking them along); only their place changes.
    const auto undock = [window](QDockWidget *dock) {
        // Also hides the dock, which is why the live controls are shown again below.
        window->removeDockWidget(dock);
        dock->setFeatures(QDockWidget::NoDockWidgetFeatures);
        // An empty widget in place of the title bar leaves no bar to see or to drag.
        dock->setTitleBarWidget(new QWidget(dock));
    };
    if (QDockWidget *live = panes->liveControlsDock()) {
        undock(live);
        upper.insertWidget(0, live);
        live->show();
        // Set after the insertion, because the factors belong to positions: the live controls are
        // now 0 and the main splitter is 1.
        upper.setStretchFactor(0, 0);
        upper.setStretchFactor(1, 1);
        m_liveDock = live;
    }
    if (QDockWidget *faders = panes->fadersDock()) {
        undock(faders);
        setTabContent(QZInspectorTabs::Faders, faders);
        m_fadersDock = faders;
    }
}

int QZInspectorPane::positionForUpperSplitViewDivider() const
{
    return QZInspectorTabs::liveControlsHeight(m_hidingLiveControls);
}

// Sets the live controls to their one permitted height, or hides them when that height is 0.
// Without the live dock in the splitter there is nothing to place.
void QZInspectorPane::updateUpperSplitViewDividerPosition()
{
    if (!m_upperSplitter || !m_liveDock || m_upperSplitter->count() < 2)
        return;
    const int live = positionForUpperSplitViewDivider();
    // Before the first layout the splitter's height may be less than it needs, so the size hint
    // serves as the lower bound.
    const int total = std::max(m_upperSplitter->height(), m_upperSplitter->sizeHint().height());
    m_liveDock->setVisible(live > 0);
    if (live > 0)
        m_liveDock->setFixedHeight(live);
    // With a total of 700 and live controls of 120 this asks for 120 and 580. The floor of 1 keeps
    // the lower part from being given nothing when the window is very low.
    m_upperSplitter->setSizes({live, std::max(total - live, 1)});
}

// Ignored in scene mode, whose buttons come from these controls. The choice is stored in the
// window attributes, where installInspector() finds it again.
void QZInspectorPane::toggleLiveControlsPane()
{
    if (isInSceneMode())
        return;
    m_hidingLiveControls = !m_hidingLiveControls;
    m_show.document().windowAttributes().setLiveControlsHidden(m_hidingLiveControls);
    updateUpperSplitViewDividerPosition();
    m_show.document().cueDisplayNeedsUpdate();
}

// Adds the scenes tab, moves the scene buttons into it and closes the display above. A second call
// just selects the tab, so nothing is borrowed twice.
void QZInspectorPane::setScenesMode()
{
    if (isInSceneMode()) {
        m_tabs.setSelectedTab(QZInspectorTabs::Scenes);
        return;
    }
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("scenes_tab_item"));
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    // The live controls' scene buttons move here for the time of scene mode.
    QZPlaybackPanes *panes = m_show.playbackPanes();
    if (QZLiveControlsPane *live = panes ? panes->liveControls() : nullptr) {
        QWidget *view = live->scenesView();
        // A page's parent is the tab widget's internal stack, and the stack's parent is the tab
        // widget itself, hence the two steps up.
        auto *tabs = view->parentWidget() ? qobject_cast<QTabWidget *>(view->parentWidget()->parentWidget()) : nullptr;
        if (tabs) {
            const int index = tabs->indexOf(view);
            // Noted before removeTab(), after which the index and the title can no longer be asked
            // for.
            m_scenesHome = {tabs, index, tabs->tabText(index)};
            tabs->removeTab(index);
        }
        layout->addWidget(view);
        view->show();
    }
    // Set before the tab is selected, because tabWasSelected() treats the tab as scenes only when
    // this flag is on.
    m_tabs.setHasScenesTab(true);
    // Appended after the fixed pages, so the Scenes constant has to equal TabCount for
    // widget(Scenes) to find this page again.
    m_tabWidget->addTab(page, QZInspectorTabs::titleForTab(QZInspectorTabs::Scenes));
    m_tabs.setSelectedTab(QZInspectorTabs::Scenes);
    m_tabWidget->tabBar()->hide();
    // The inspector takes the whole window below the live controls.
    if (m_splitter) {
        // Handle 1 is the one between the display and the inspector; handle 0 is always hidden in
        // a QSplitter.
        m_splitter->handle(1)->hide();
        // The display must be collapsible before the next line can give it a height of 0.
        m_splitter->setCollapsible(0, true);
        m_splitter->setSizes({0, std::max(m_splitter->height(), 1)});
    }
    if (auto *toolbar = window()->findChild<QToolBar *>(QStringLiteral("toolbar"))) {
        // Read before hiding, so that leaveScenesMode() can restore the toolbar as it was.
        m_toolbarWasVisible = toolbar->isVisible();
        toolbar->hide();
    }
    window()->setMinimumSize(500, 300);
}

// Undoes setScenesMode(). The scene buttons go home before their page is deleted, since a page
// takes its children along.
void QZInspectorPane::leaveScenesMode()
{
    if (!isInSceneMode())
        return;
    QWidget *page = m_tabWidget->widget(QZInspectorTabs::Scenes);
    if (QZPlaybackPanes *panes = m_show.playbackPanes())
        if (QZLiveControlsPane *live = panes->liveControls(); live && m_scenesHome.tabs)
            m_scenesHome.tabs->insertTab(m_scenesHome.index, live->scenesView(), m_scenesHome.title);
    m_scenesHome = {};
    m_tabs.setHasScenesTab(false);
    // Moves to an ordinary tab before the scenes tab is removed. The change runs tabWasSelected(),
    // which stores the cue information tab as the show's.
    if (m_tabWidget->currentIndex() == QZInspectorTabs::Scenes)
        m_tabWidget->setCurrentIndex(QZInspectorTabs::CueInfo);
    m_tabWidget->removeTab(QZInspectorTabs::Scenes);
    if (page)
        page->deleteLater();
    m_tabWidget->tabBar()->show();
    m_show.document().windowAttributes().setLiveWindowSceneMode(false);
    if (m_splitter) {
        m_splitter->handle(1)->show();
        m_splitter->setCollapsible(0, false);
    }
    // The position from before scene mode, as storeSplitPosition() wrote nothing in the meantime.
    const double stored = m_show.document().windowAttributes().mainWindowSplitPosition();
    setPositionForMainSplitViewDivider(QZInspectorTabs::openHeightForStoredPosition(stored));
    if (auto *toolbar = window()->findChild<QToolBar *>(QStringLiteral("toolbar")))
        toolbar->setVisible(m_toolbarWasVisible);
    // Follows the divider, because the minimum depends on the height just set.
    setWindowMinimumSizeForPosition(positionForMainSplitViewDivider());
}

// An open inspector needs a larger window than a closed one. Closing lowers the minimum and leaves
// the window's size alone.
void QZInspectorPane::setWindowMinimumSizeForPosition(int position)
{
    QWidget *main = window();
    if (position >= QZInspectorTabs::kMinimumStoredPosition) {
        main->setMinimumSize(590, 500);
        // Grows just the side that is too short: a window of 400 by 600 becomes 590 by 600.
        main->resize(main->size().expandedTo(QSize(590, 500)));
    } else {
        main->setMinimumSize(260, 450);
    }
}

// The inspector is opened first, because leaving scene mode may itself select the cue information
// tab; the wanted tab has to be chosen after that.
void QZInspectorPane::showTab(int tab)
{
    showInspector();
    m_tabs.setSelectedTab(tab);
}

bool QZInspectorPane::canHideInspector() const
{
    return !isInSceneMode() && QZInspectorTabs::isOpenHeight(positionForMainSplitViewDivider());
}

// Safe to call in any state: toggleInspector() is reached only with the inspector closed, so an
// open one is not shut.
void QZInspectorPane::showInspector()
{
    if (isInSceneMode())
        leaveScenesMode();
    else if (!canHideInspector())
        toggleInspector();
}

// Leaves scene mode if it is on, closes an open inspector, and otherwise opens it at the stored
// position or at the height openHeightForStoredPosition() gives for it.
void QZInspectorPane::toggleInspector()
{
    if (isInSceneMode()) {
        leaveScenesMode();
    } else if (canHideInspector()) {
        setWindowMinimumSizeForPosition(0);
        setPositionForMainSplitViewDivider(0);
    } else {
        const double stored = m_show.document().windowAttributes().mainWindowSplitPosition();
        const int position = QZInspectorTabs::openHeightForStoredPosition(stored);
        setWindowMinimumSizeForPosition(position);
        setPositionForMainSplitViewDivider(position);
        reloadNow();
    }
    m_show.document().cueDisplayNeedsUpdate();
}

// The divider's position is the height of the inspector, counted from the bottom. Until the pane
// is in a splitter its own height stands in.
int QZInspectorPane::positionForMainSplitViewDivider() const
{
    if (!m_splitter || m_splitter->sizes().size() < 2)
        return height();
    return m_splitter->sizes().at(1);
}

void QZInspectorPane::setPositionForMainSplitViewDivider(int position)
{
    if (!m_splitter)
        return;
    const int total = std::max(m_splitter->height(), m_splitter->sizeHint().height());
    // Leaves the display at least 1: with a total of 600 a position of 240 gives 360 and 240,
    // while with a total of 200 it gives 1 and 240, which the splitter then fits to its real
    // height.
    const int full = std::max(total, position + 1);
    m_splitter->setSizes({full - position, position});
}

void QZInspectorPane::addZoomSlider()
{
    // In the tab bar's free corner, clear of the window's edge.
    auto *corner = new QWidget(m_tabWidget);
    auto *layout = new QHBoxLayout(corner);
    layout->setContentsMargins(0, 0, 8, 0);
    m_zoomSlider = new QSlider(Qt::Horizontal, corner);
    m_zoomSlider->setObjectName(QStringLiteral("zoomSlider"));
    m_zoomSlider->setRange(kZoomSliderMinimum, kZoomSliderMaximum);
    m_zoomSlider->setMinimumWidth(120);
    m_zoomSlider->setToolTip(QStringLiteral("Zoom"));
    layout->addWidget(m_zoomSlider);
    m_tabWidget->setCornerWidget(corner, Qt::TopRightCorner);
    if (QZCueView *view = m_show.cueView())
        setZoom(view->display().zoom());
    // The display and its configuration take the slider's zoom.
    connect(m_zoomSlider, &QSlider::valueChanged, this, [this](int value) {
        if (QZCueView *view = m_show.cueView())
            view->setZoom(value / 100.0);
    });
}

void QZInspectorPane::setZoom(double zoom)
{
    if (!m_zoomSlider || !std::isfinite(zoom))
        return;
    const QSignalBlocker quiet(m_zoomSlider);
    // A fitted layout may zoom beyond the slider's range: it shows the end.
    m_zoomSlider->setValue(int(std::lround(std::clamp(zoom * 100, double(kZoomSliderMinimum),
                                                      double(kZoomSliderMaximum)))));
}

void QZInspectorPane::setItemsShowingForFrameSize()
{
    if (!m_zoomSlider)
        return;
    const QWidget *display = m_splitter ? m_splitter->widget(0) : nullptr;
    // Hides the slider's container, so that its margin goes with it.
    m_zoomSlider->parentWidget()->setVisible(display && display->width() >= kMinimumWidthForZoomSlider);
}

// Watches the display for resizes and passes each event on, so the display still handles it.
bool QZInspectorPane::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize && m_splitter && watched == m_splitter->widget(0))
        setItemsShowingForFrameSize();
    return QWidget::eventFilter(watched, event);
}

// Many calls before the event loop runs again lead to one reload. If reloadNow() comes first it
// clears the flag, and the timer then finds nothing to do; a pane deleted meanwhile takes the
// timer's call with it.
void QZInspectorPane::setNeedsReload()
{
    if (m_reloadPending)
        return;
    m_reloadPending = true;
    QTimer::singleShot(0, this, [this] {
        if (m_reloadPending)
            reloadNow();
    });
}

void QZInspectorPane::reloadNow()
{
    // Both flags are cleared at the start, since a full reload covers the levels too and any
    // waiting timer becomes idle.
    m_reloadPending = false;
    m_levelsReloadPending = false;
    if (m_show.isClosing())
        return;
    m_cueView->showFields();
    m_channelTab->reload();
    // Pinches and the Display menu change the zoom too.
    if (QZCueView *view = m_show.cueView())
        setZoom(view->display().zoom());
    if (const QZInspectorTableTab *list = tableTab(m_tabs.selectedTab()))
        list->reload();
}

// The lighter request, for changes of level. It gives way to a full reload already pending, and
// the timer checks again for one asked for since.
void QZInspectorPane::setLevelsNeedReload()
{
    if (m_reloadPending || m_levelsReloadPending)
        return;
    // Stays set until reloadLevels() or reloadNow() has run, so further requests add nothing while
    // the redraw is held back.
    m_levelsReloadPending = true;
    QTimer::singleShot(0, this, [this] {
        if (m_levelsReloadPending && !m_reloadPending)
            m_levelsSeenAgain->redrawWhenSeen();
    });
}

// Refreshes the channel tab and the selected list, leaving the cue fields and the zoom alone.
void QZInspectorPane::reloadLevels()
{
    m_levelsReloadPending = false;
    if (m_show.isClosing())
        return;
    m_channelTab->reload();
    if (const QZInspectorTableTab *list = tableTab(m_tabs.selectedTab()))
        list->reload();
}

// Reloads the channel tab at once, without the flags or a timer.
void QZInspectorPane::channelControlsNeedReload()
{
    if (!m_show.isClosing())
        m_channelTab->reload();
}

void QZInspectorPane::addEditMenuItems()
{
    QMenu *edit = menuNamed(*m_show.mainWindow()->menuBar(), QLatin1String("Edit"));
    if (!edit)
        return;
    using Item = QZInspectorTabs::MenuItem;
    const std::pair<Item, const char *> items[] = {{Item::Cut, "Cut"},
                                                   {Item::Copy, "Copy"},
                                                   {Item::Paste, "Paste"},
                                                   {Item::DeleteCue, "Delete"},
                                                   {Item::ExportChannelData, "Export Table"}};
    edit->addSeparator();
    for (const auto &[item, title] : items) {
        QAction *action = edit->addAction(QLatin1String(title));
        // The object name drops the title's spaces: "Export Table" becomes "inspectorExportTable".
        action->setObjectName(QStringLiteral("inspector%1").arg(QString::fromLatin1(title).remove(QLatin1Char(' '))));
        // Copies for the lambdas below, which run long after the loop and its array are gone.
        const Item which = item;
        const QString plain = QLatin1String(title);
        connect(action, &QAction::triggered, this, [this, which] {
            // The window and every view of the list show the change.
            if (m_tabs.perform(which)) {
                m_show.updateDisplay();
                setNeedsReload();
            }
        });
        // What an item can do depends on the selected tab, so its state and title are asked for as
        // the menu opens. When m_tabs has no title of its own to give, the plain one returns.
        connect(edit, &QMenu::aboutToShow, action, [this, action, which, plain] {
            action->setEnabled(m_tabs.handlesMenuItem(which));
            const QString title = m_tabs.titleForMenuItem(which);
            action->setText(title.isEmpty() ? plain : title);
        });
    }
}

void QZInspectorPane::addWindowMenuItems()
{
    QMenuBar &bar = *m_show.mainWindow()->menuBar();
    if (QMenu *display = menuNamed(bar, QLatin1String("Display"))) {
        display->addSeparator();
        QAction *inspector = display->addAction(QStringLiteral("Hide Inspector"));
        inspector->setObjectName(QStringLiteral("toggleInspectorAction"));
        connect(inspector, &QAction::triggered, this, [this] { toggleInspector(); });
        QAction *live = display->addAction(QStringLiteral("Hide Live Controls"));
        live->setObjectName(QStringLiteral("toggleLiveControlsAction"));
        connect(live, &QAction::triggered, this, [this] { toggleLiveControlsPane(); });
        QAction *scenes = display->addAction(QStringLiteral("Scenes"));
        scenes->setObjectName(QStringLiteral("scenesModeAction"));
        connect(scenes, &QAction::triggered, this, [this] { setScenesMode(); });
        // The inspector can also be opened or closed by dragging the divider, so the titles are
        // worked out as the menu opens instead of when something is toggled.
        connect(display, &QMenu::aboutToShow, this, [this, inspector, live] {
            inspector->setText(canHideInspector() ? QStringLiteral("Hide Inspector") : QStringLiteral("Show Inspector"));
            live->setEnabled(!isInSceneMode() && m_liveDock);
            live->setText(m_hidingLiveControls ? QStringLiteral("Show Live Controls")
                                               : QStringLiteral("Hide Live Controls"));
        });
    }
    if (QMenu *tables = menuNamed(bar, QLatin1String("Tables"))) {
        QAction *print = tables->addAction(QStringLiteral("Print Table…"));
        print->setObjectName(QStringLiteral("printTableAction"));
        connect(print, &QAction::triggered, this, [this] { printCurrentTableWithDialog(); });
        // Checked on each opening, because the selected tab decides whether there is a sheet.
        connect(tables, &QMenu::aboutToShow, this, [this, print] { print->setEnabled(sheetToPrint().has_value()); });
    }
}

} // namespace tessaline
