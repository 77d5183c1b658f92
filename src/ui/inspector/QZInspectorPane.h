#pragma once

#include "app/inspector/QZInspectorTabs.h"
#include "playback/QZDisplayRefreshObserver.h"

#include <QPointer>
#include <QWidget>

#include <map>
#include <memory>
#include <optional>

class QDockWidget;
class QPagedPaintDevice;
class QSlider;
class QSplitter;
class QTabWidget;
class QTableView;

namespace tessaline {

class QZLightTuningController;
class QZLightTuningView;
class QZSeenAgain;
class QZCueInspectorView;
class QZCueStructureEditor;
class QZInspectorController;
class QZInspectorTableTab;
class QZPatchTableWindow;
class QZShowWindowController;
class PrintableSheet;

// The inspector half of a show window: the tabs below the channel display,
// in a split whose divider the operator drags, collapses and opens again;
// above both, the live controls at a fixed height (hidden on request). In
// scene mode the inspector takes the whole window and shows the live scene
// buttons. The cue list, group, sub, patch and fader tabs hold the views of
// those windows; the Edit menu and printing act on the list of the shown tab.
// Owns the inspector's controllers; follows the show's throttled display
// refresh and the command line's highlight changes, reloading what it shows
// once per main-thread pass. Lives as long as the main window (a child of
// it); the show outlives both. Main thread.
class QZInspectorPane : public QWidget, public QZDisplayRefreshObserver
{
    Q_OBJECT
public:
    // Puts the pane below the window's channel area.
    static QZInspectorPane *installInspector(QZShowWindowController &show);
    // Typed "what" and "when" texts still pending go into the cue first, and
    // the show takes the divider's place.
    static void documentWillSave(QWidget &mainWindow);
    ~QZInspectorPane() override;

    QZInspectorController &inspectorController() const { return *m_inspector; }
    QZLightTuningController &channelControlsController() const { return *m_channelTab; }
    QZInspectorTabs &tabs() { return m_tabs; }
    QTabWidget *tabWidget() const { return m_tabWidget; }
    QSplitter *splitter() const { return m_splitter; }
    QSplitter *upperSplitter() const { return m_upperSplitter; }
    QZLightTuningView *channelTabView() const { return m_channelView; }
    QZCueInspectorView *cueView() const { return m_cueView; }
    QSlider *zoomSlider() const { return m_zoomSlider; }

    // The content of a tab another window part provides (list, patch, faders).
    void setTabContent(int tab, QWidget *content);
    // A list tab (cue list, groups, subs): its view and the Edit menu's operations.
    void setTableTab(int tab, std::unique_ptr<QZInspectorTableTab> list);
    QZInspectorTableTab *tableTab(int tab) const;

    // The table of the shown tab as it prints (cue list, groups, subs,
    // patch); none on any other tab.
    std::optional<PrintableSheet> sheetToPrint() const;
    // Answers the sheets printed (0 when the shown tab has no table).
    int printCurrentTable(QPagedPaintDevice &device) const;
    void printCurrentTableWithDialog();

    // The live controls above the display (shown or hidden, as the show keeps it).
    bool hidingLiveControls() const { return m_hidingLiveControls; }
    void toggleLiveControlsPane();
    int positionForUpperSplitViewDivider() const;
    void updateUpperSplitViewDividerPosition();

    // Scene mode: the inspector fills the window with the live scene buttons.
    bool isInSceneMode() const { return m_tabs.hasScenesTab(); }
    void setScenesMode();

    // Each of the show operations opens the inspector on its tab.
    void showTab(int tab);
    void showScenes() { setScenesMode(); }
    void showInspector();
    // Collapses an open inspector, opens a collapsed one.
    void toggleInspector();
    bool canHideInspector() const;
    // The inspector's height, measured from the bottom of the split.
    int positionForMainSplitViewDivider() const;
    void setPositionForMainSplitViewDivider(int position);

    // The zoom slider follows the channel display's zoom.
    void setZoom(double zoom);
    // The zoom slider needs room: it hides while the display is narrower
    // than kMinimumWidthForZoomSlider.
    static constexpr int kMinimumWidthForZoomSlider = 565;
    void setItemsShowingForFrameSize();

    // Reloads what the shown tab shows (coalesced to one per pass).
    void setNeedsReload();
    void reloadNow();
    // Levels changed (a fade's progress): only what shows levels reloads,
    // not the cue's fields and lists (coalesced as above).
    void setLevelsNeedReload();
    void reloadLevels();

    void cueDisplayNeedsRefresh() override { setNeedsReload(); }
    void cueDisplayNeedsRedraw() override { setLevelsNeedReload(); }
    void channelControlsNeedReload() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit QZInspectorPane(QZShowWindowController &show);
    void addZoomSlider();
    void addEditMenuItems();
    void addWindowMenuItems();
    void hostPlaybackPanes(QSplitter &upper);
    void tabWasSelected(int tab);
    void leaveScenesMode();
    // The show keeps the divider's place for its next write.
    void storeSplitPosition();
    // An open inspector needs a larger window than a collapsed one.
    void setWindowMinimumSizeForPosition(int position);

    QZShowWindowController &m_show;
    std::unique_ptr<QZCueStructureEditor> m_cueEditor;
    std::unique_ptr<QZInspectorController> m_inspector;
    std::unique_ptr<QZLightTuningController> m_channelTab;
    QZInspectorTabs m_tabs;
    QTabWidget *m_tabWidget;
    QSplitter *m_splitter = nullptr;
    QSplitter *m_upperSplitter = nullptr;
    QPointer<QDockWidget> m_liveDock;
    QPointer<QDockWidget> m_fadersDock;
    QZPatchTableWindow *m_patchPane = nullptr;
    std::map<int, std::unique_ptr<QZInspectorTableTab>> m_tableTabs;
    bool m_hidingLiveControls = false;
    // Where the scene buttons' view lives outside scene mode.
    struct ScenesHome
    {
        QPointer<QTabWidget> tabs;
        int index = -1;
        QString title;
    } m_scenesHome;
    bool m_toolbarWasVisible = true;
    QZCueInspectorView *m_cueView = nullptr;
    QZLightTuningView *m_channelView = nullptr;
    QSlider *m_zoomSlider = nullptr;
    bool m_reloadPending = false;
    bool m_levelsReloadPending = false;
    // Levels reload only while the window is seen.
    QZSeenAgain *m_levelsSeenAgain;
    bool m_registered = false;
};

} // namespace tessaline
