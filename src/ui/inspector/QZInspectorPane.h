#pragma once

#include "app/inspector/QZInspectorTabs.h"
#include "playback/QZDisplayRefreshObserver.h"

#include <QWidget>

#include <memory>

class QSplitter;
class QTabWidget;

namespace tessaline {

class QZChannelTabController;
class QZChannelTabView;
class QZCueInspectorView;
class QZCueStructureEditor;
class QZInspectorController;
class QZShowWindowController;

// The inspector half of a show window: the tabs below the channel display,
// in a split whose divider the operator drags, collapses and opens again.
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
    // Typed "what" and "when" texts still pending go into the cue first.
    static void documentWillSave(QWidget &mainWindow);
    ~QZInspectorPane() override;

    QZInspectorController &inspectorController() const { return *m_inspector; }
    QZChannelTabController &channelControlsController() const { return *m_channelTab; }
    QZInspectorTabs &tabs() { return m_tabs; }
    QTabWidget *tabWidget() const { return m_tabWidget; }
    QSplitter *splitter() const { return m_splitter; }
    QZChannelTabView *channelTabView() const { return m_channelView; }
    QZCueInspectorView *cueView() const { return m_cueView; }

    // The content of a tab another window part provides (list, patch, faders).
    void setTabContent(int tab, QWidget *content);

    // Each of the show operations opens the inspector on its tab.
    void showTab(int tab);
    void showInspector();
    // Collapses an open inspector, opens a collapsed one.
    void toggleInspector();
    bool canHideInspector() const;
    // The inspector's height, measured from the bottom of the split.
    int positionForMainSplitViewDivider() const;
    void setPositionForMainSplitViewDivider(int position);

    // Reloads what the shown tab shows (coalesced to one per pass).
    void setNeedsReload();
    void reloadNow();

    void cueDisplayNeedsRefresh() override { setNeedsReload(); }
    void cueDisplayNeedsRedraw() override { setNeedsReload(); }

private:
    explicit QZInspectorPane(QZShowWindowController &show);
    void addEditMenuItems();

    QZShowWindowController &m_show;
    std::unique_ptr<QZCueStructureEditor> m_cueEditor;
    std::unique_ptr<QZInspectorController> m_inspector;
    std::unique_ptr<QZChannelTabController> m_channelTab;
    QZInspectorTabs m_tabs;
    QTabWidget *m_tabWidget;
    QSplitter *m_splitter = nullptr;
    QZCueInspectorView *m_cueView = nullptr;
    QZChannelTabView *m_channelView = nullptr;
    bool m_reloadPending = false;
    bool m_registered = false;
};

} // namespace tessaline
