/*
 * Keeps the number of the shown tab and routes Edit menu items to the list registered for it.
 * Lists come in through setListTab; shownList looks one up by the selected tab, and
 * handlesMenuItem, titleForMenuItem and perform start from that lookup, so a tab without a list
 * takes no item. Two static helpers turn a stored divider position into whole heights.
 */
#include "app/inspector/QZInspectorTabs.h"

#include "app/inspector/QZInspectorListTab.h"

#include <algorithm>
#include <cmath>

namespace tessaline {

QString QZInspectorTabs::titleForTab(int tab)
{
    static const char *const titles[TabCount + 1] = {"Cue",    "Options", "Commands", "Channel", "Cue List",
                                                     "Groups", "Subs",    "Patch",    "Faders",  "Scenes"};
    return tab >= 0 && tab <= Scenes ? QString::fromLatin1(titles[tab]) : QString();
}

void QZInspectorTabs::setSelectedTab(int tab)
{
    if (tab < 0 || tab > (m_hasScenesTab ? int(Scenes) : TabCount - 1))
        return;
    // Choosing the tab that is already shown still calls the handler.
    m_selected = tab;
    if (m_tabSelected)
        m_tabSelected(tab);
}

void QZInspectorTabs::setHasScenesTab(bool present)
{
    m_hasScenesTab = present;
    // Scenes is out of range once the mode ends, so the selection falls back to the first tab,
    // without calling the handler.
    if (!present && m_selected == Scenes)
        m_selected = CueInfo;
}

void QZInspectorTabs::setListTab(int tab, QZInspectorListTab *list)
{
    if (tab == CueList || tab == Groups || tab == Subs)
        m_lists[size_t(tab)] = list;
}

QZInspectorListTab *QZInspectorTabs::shownList() const
{
    // Scenes equals TabCount, one past the end of m_lists, so it must not be used as an index.
    return m_selected < TabCount ? m_lists[size_t(m_selected)] : nullptr;
}

bool QZInspectorTabs::handlesMenuItem(MenuItem item) const
{
    const QZInspectorListTab *list = shownList();
    if (!list)
        return false;
    if (item == MenuItem::Cut || item == MenuItem::Copy)
        return list->canCutCopy();
    if (item == MenuItem::Paste)
        return list->canPaste();
    return true;
}

QString QZInspectorTabs::titleForMenuItem(MenuItem item) const
{
    if (!shownList())
        return {};
    if (item == MenuItem::DeleteCue)
        return m_selected == Groups ? QStringLiteral("Delete Group")
             : m_selected == Subs   ? QStringLiteral("Delete Sub")
                                    : QStringLiteral("Delete Cue");
    if (item == MenuItem::ExportChannelData)
        return QStringLiteral("Table as CSV");
    return {};
}

bool QZInspectorTabs::perform(MenuItem item)
{
    QZInspectorListTab *list = shownList();
    if (!list || !handlesMenuItem(item))
        return false;
    switch (item) {
    case MenuItem::DeleteCue: list->deleteCue(); break;
    case MenuItem::Cut: list->cut(); break;
    case MenuItem::Copy: list->copy(); break;
    case MenuItem::Paste: list->paste(); break;
    case MenuItem::ExportChannelData: list->exportChannelData(); break;
    }
    return true;
}

int QZInspectorTabs::splitPositionForStoredPosition(double stored)
{
    // NaN and infinity are caught before the cast to int, which is undefined for them; 250.7
    // becomes 250.
    if (!std::isfinite(stored) || stored <= 0)
        return 0;
    return int(std::min(stored, double(kMaximumStoredPosition)));
}

int QZInspectorTabs::openHeightForStoredPosition(double stored)
{
    const int position = splitPositionForStoredPosition(stored);
    // A stored 19.9 is cut to 19 and so opens at 185.
    return position < kMinimumStoredPosition ? kDefaultOpenHeight : position;
}

} // namespace tessaline
