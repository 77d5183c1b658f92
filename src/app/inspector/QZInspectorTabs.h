#pragma once

#include <QString>

#include <array>
#include <functional>
#include <optional>

namespace tessaline {

class QZInspectorListTab;

// The inspector's tabs and its place in the show window: which tab is shown,
// the Edit menu items that act on the list of the shown tab, and where the
// divider between the channel display and the inspector goes when the
// inspector opens or collapses. Headless: the window applies the answers.
// Main thread.
class QZInspectorTabs
{
public:
    enum Tab {
        CueInfo = 0,
        CueOptions = 1,
        Commands = 2,
        ChannelControls = 3,
        CueList = 4,
        Groups = 5,
        Subs = 6,
        Patch = 7,
        Faders = 8,
        // The fixed tabs; the scenes tab follows them while scene mode lasts.
        TabCount = 9,
        Scenes = 9
    };
    enum class MenuItem { DeleteCue, Cut, Copy, Paste, ExportChannelData };

    // An inspector lower than this is collapsed.
    static constexpr int kMinimumOpenHeight = 160;
    // Stored positions below this open the inspector at kDefaultOpenHeight.
    static constexpr int kMinimumStoredPosition = 20;
    static constexpr int kDefaultOpenHeight = 185;
    // The live controls' height above the display while they are shown.
    static constexpr int kLiveControlsHeight = 263;

    static QString titleForTab(int tab);

    int selectedTab() const { return m_selected; }
    // Tabs outside 0..TabCount-1 (and the scenes tab outside scene mode) are ignored.
    void setSelectedTab(int tab);
    // Scene mode: the scenes tab exists and is shown.
    bool hasScenesTab() const { return m_hasScenesTab; }
    void setHasScenesTab(bool present);
    void setTabSelectedHandler(std::function<void(int)> handler) { m_tabSelected = std::move(handler); }

    // The controllers of the cue list, group and sub tabs (not owned).
    void setListTab(int tab, QZInspectorListTab *list);
    QZInspectorListTab *shownList() const;

    // Menu forwarding: whether the shown tab takes the item, and its title
    // there (empty: keep the menu's own).
    bool handlesMenuItem(MenuItem item) const;
    QString titleForMenuItem(MenuItem item) const;
    // True when the shown list took it.
    bool perform(MenuItem item);

    // A position read from a show file as points: within 0 and
    // kMaximumStoredPosition (none that is not a number counts as 0).
    static constexpr int kMaximumStoredPosition = 100000;
    static int splitPositionForStoredPosition(double stored);
    // The inspector's height when it opens from the stored position.
    static int openHeightForStoredPosition(double stored);
    static bool isOpenHeight(int height) { return height >= kMinimumOpenHeight; }
    // The live controls' height: none while they are hidden.
    static int liveControlsHeight(bool hiding) { return hiding ? 0 : kLiveControlsHeight; }

private:
    int m_selected = CueInfo;
    bool m_hasScenesTab = false;
    std::array<QZInspectorListTab *, TabCount> m_lists{};
    std::function<void(int)> m_tabSelected;
};

} // namespace tessaline
