// The show model of QZCueDocument: what a new show holds, display modes and
// current entries, whole-list replacement with undo, lookup and navigation,
// the patch and its alternate, channel count and insertion, subindices, and
// the model steps once the main window has loaded.

#include "document/QZCueDocument.h"

#include "cues/QZCue.h"
#include "cues/QZCueList.h"
#include "cues/QZGroup.h"
#include "cues/QZGroupList.h"
#include "cues/QZLiveCue.h"
#include "cues/QZSub.h"
#include "cues/QZSubList.h"
#include "cues/QZTrackedLevels.h"
#include "document/CTNotes.h"
#include "document/QZCueChannelsUndo.h"
#include "document/QZCueDocWindowAttributes.h"
#include "document/QZDisplayConfigManager.h"
#include "document/QZShowSettings.h"
#include "foundation/AlertPresenter.h"
#include "foundation/CTTextConversions.h"
#include "patch/QZChannelTranslations.h"
#include "patch/QZChannelsSetup.h"
#include "patch/QZSubindexList.h"
#include "patch/QZSubindexRef.h"
#include "platform/CTNotificationCenter.h"
#include "platform/CTNumberText.h"
#include "platform/CTUndoManager.h"
#include "platform/CTUserDefaults.h"

#include <algorithm>
#include <map>

namespace tessaline {

namespace {
// Passed to initializeNumberOfChannels once the window has loaded. When that call returns true,
// the patch is also laid out one to one.
constexpr qint64 kNewShowChannels = 100;
// masterDisplayMode reports this number while the live flag is set, and setMasterDisplayMode takes
// it, like -1, as a request to set the flag. The number of the edit list stays in m_display_mode,
// so with mode 2 chosen before Live, clearing the flag shows the subs again.
constexpr int kLiveDisplayMode = 4;
} // namespace

void QZCueDocument::initShowModel()
{
    setFileType(QString::fromLatin1(kShowFileType));
    resetShowModel();
}

// Builds every part of an empty show. The patch has to be installed before the live cue is made,
// because the live cue is constructed on channelsSetup(). The current entries stay empty until a
// setter is called, for instance with nullptr, which picks the list's initial cue.
void QZCueDocument::resetShowModel()
{
    m_cues = std::make_shared<QZCueList>(this);
    m_groups = std::make_shared<QZGroupList>(this);
    m_subs = std::make_shared<QZSubList>(this);
    setChannelsSetup(QZChannelsSetup::channelsSetup());
    setAltChannelsSetup(nullptr);
    m_altpatch = false;
    m_altProfilesString = QString();
    m_subindexList = QZSubindexList::subindexList();
    m_userDefinedSubchannels = QZSubindexList::emptySubindexList();
    m_translations = QZChannelTranslations::channelTranslations();
    m_notes.reset();
    m_fileElements.clear();
    m_displayOptionsManager = QZDisplayConfigManager::displayConfigManager();
    // Undo actions that target the settings object must go before the object is replaced below, or
    // a later undo would call into a deleted object. On the first run there is no settings object
    // yet.
    if (m_settings)
        undoManager().removeAllActionsWithTarget(m_settings.get());
    m_settings = std::make_unique<QZShowSettings>(&undoManager());
    m_windowAttributes = std::make_unique<QZCueDocWindowAttributes>(this);
    m_currentcue.reset();
    m_currentgroup.reset();
    m_currentsub.reset();
    m_liveCue = std::make_shared<QZLiveCue>(this, channelsSetup().get());
    m_liveCue->markAll(true);
    m_liveCue->setNumber(-1);
    m_display_mode = 0;
    m_live_mode = false;
    m_currentSubindex = 0;
}

// Exchanges the show content with another document, so fresh ends up holding what this one had.
// The settings, window attributes and live cue stay with their own document: the first two receive
// values, and the live cue is laid out again on the new patch.
void QZCueDocument::takeShowModelFrom(QZCueDocument &fresh)
{
    std::swap(m_cues, fresh.m_cues);
    std::swap(m_groups, fresh.m_groups);
    std::swap(m_subs, fresh.m_subs);
    // Lists and cues point back to their document. After the swap those pointers would still name
    // fresh, so each list and each cue in it is redirected.
    for (const auto &list : {m_cues, m_groups, m_subs}) {
        list->setOwner(this);
        for (const auto &cue : list->cues())
            cue->setDocument(this);
    }
    // The patches go through their setters and not std::swap. Both of fresh's patches are
    // therefore held here before the next two lines overwrite them.
    const auto setup = fresh.channelsSetup();
    const auto alternate = fresh.altChannelsSetup();
    fresh.setChannelsSetup(channelsSetup());
    fresh.setAltChannelsSetup(altChannelsSetup());
    setChannelsSetup(setup);
    setAltChannelsSetup(alternate);
    std::swap(m_altpatch, fresh.m_altpatch);
    std::swap(m_altProfilesString, fresh.m_altProfilesString);
    std::swap(m_subindexList, fresh.m_subindexList);
    std::swap(m_userDefinedSubchannels, fresh.m_userDefinedSubchannels);
    std::swap(m_translations, fresh.m_translations);
    std::swap(m_notes, fresh.m_notes);
    m_fileElements.takeElementsFrom(fresh.m_fileElements);
    std::swap(m_displayOptionsManager, fresh.m_displayOptionsManager);
    fadeBufferTakesKeptProfiles();
    // The settings object was built on this document's undo manager and the window attributes on
    // this document itself, so their values are taken over while the objects stay where they are.
    m_settings->takeValuesFrom(*fresh.m_settings);
    m_windowAttributes->takeValuesFrom(*fresh.m_windowAttributes);
    // These references still name entries of the lists that have just gone to fresh.
    m_currentcue.reset();
    m_currentgroup.reset();
    m_currentsub.reset();
    // The live cue takes the new patch first and is then pointed at the new list's initial cue.
    setupLiveCueAndSubBuffers(setup.get());
    m_liveCue->setCurrentQZCue(m_cues->initialCue());
}

// The current entry and its notifications.

namespace {

bool sameEntry(const std::weak_ptr<QZCue> &a, const std::weak_ptr<QZCue> &b)
{
    // Compares ownership and not addresses. The test works without locking and also for deleted
    // cues: a weak reference keeps its control block, so a new cue allocated at the address of a
    // deleted one is not mistaken for it.
    return !a.owner_before(b) && !b.owner_before(a) && a.expired() == b.expired();
}

} // namespace

// Takes a snapshot that announceCurrentEntry compares with the last one it announced. A property
// that should cause a notification when it changes has to be recorded here and compared there.
QZCueDocument::AnnouncedEntry QZCueDocument::currentEntry() const
{
    AnnouncedEntry entry;
    entry.mode = m_display_mode;
    entry.live = m_live_mode;
    entry.cue = m_currentcue;
    entry.group = m_currentgroup;
    entry.sub = m_currentsub;
    if (m_liveCue) {
        const auto &next = m_liveCue->nextCue();
        entry.next = next;
        // The number is kept as text beside the cue. When the next cue is renumbered from 5 to 6
        // it is still the same object, and only this text shows that the display is out of date.
        entry.nextNumber = next ? next->numberString() : QString();
    }
    return entry;
}

// Observers of this notification can store text that is still being typed. It has to be posted
// while the entry being edited is still the current one.
void QZCueDocument::commitPendingEdits()
{
    CTNotificationCenter::defaultCenter().postNotificationName(QLatin1String(kCurrentEntryWillChangeNotification),
                                                               static_cast<const QZCueDocument *>(this));
}

// Posts nothing when the snapshot equals the last one announced, so it may be called after any
// step that might have changed the entry.
void QZCueDocument::announceCurrentEntry()
{
    const AnnouncedEntry now = currentEntry();
    if (now.mode == m_announced.mode && now.live == m_announced.live && sameEntry(now.cue, m_announced.cue)
        && sameEntry(now.group, m_announced.group) && sameEntry(now.sub, m_announced.sub)
        && sameEntry(now.next, m_announced.next) && now.nextNumber == m_announced.nextNumber)
        return;
    // Stored before posting, so that an observer that triggers another announcement is compared
    // with the new state and does not cause the same notification again.
    m_announced = now;
    CTNotificationCenter::defaultCenter().postNotificationName(QLatin1String(kCurrentEntryDidChangeNotification),
                                                               static_cast<const QZCueDocument *>(this));
}

// Display modes.

void QZCueDocument::setDisplayMode(int mode)
{
    const CurrentEntryChange change(*this);
    m_display_mode = mode;
}

void QZCueDocument::setModeToLive(bool on)
{
    const CurrentEntryChange change(*this);
    m_live_mode = on;
}

int QZCueDocument::masterDisplayMode() const
{
    return m_live_mode ? kLiveDisplayMode : m_display_mode;
}

void QZCueDocument::setMasterDisplayMode(int mode)
{
    const CurrentEntryChange change(*this);
    // -1 and 4 turn Live on and leave the edit list as it was. 0, 1 and 2 turn Live off and select
    // cues, groups or subs. Other values, such as 3, change nothing.
    if (mode == -1 || mode == kLiveDisplayMode) {
        setModeToLive(true);
    } else if (mode >= 0 && mode <= 2) {
        setModeToLive(false);
        m_display_mode = mode;
    }
}

bool QZCueDocument::trackingMode() const
{
    return m_settings->trackingMode();
}

void QZCueDocument::setTrackingMode(bool on)
{
    m_settings->setTrackingMode(on);
}

// Current entries.

std::shared_ptr<QZCueList> QZCueDocument::listForMode(int mode) const
{
    // 1 gives the groups and 2 the subs. Every other number falls through to the cue list, the
    // live mode's 4 included.
    if (mode == 1)
        return m_groups;
    if (mode == 2)
        return m_subs;
    return m_cues;
}

// Follows the edit list and ignores the live flag: with Live on and m_display_mode at 2, this is
// still the sub list.
std::shared_ptr<QZCueList> QZCueDocument::currentCueList() const
{
    return listForMode(m_display_mode);
}

qsizetype QZCueDocument::numberOfCues() const
{
    return currentCueList()->count();
}

std::shared_ptr<QZCue> QZCueDocument::currentQZCue() const
{
    // In Live the result is the live cue object itself, not the list cue it is playing. Otherwise
    // the weak reference is locked, which gives nullptr once the current cue has been deleted.
    return m_live_mode ? std::static_pointer_cast<QZCue>(m_liveCue) : m_currentcue.lock();
}

std::shared_ptr<QZCue> QZCueDocument::currentCueForMode(int mode) const
{
    if (mode == 1)
        return currentQZGroup();
    if (mode == 2)
        return currentQZSub();
    return currentQZCue();
}

std::shared_ptr<QZCue> QZCueDocument::lastCueForMode(int mode) const
{
    const auto list = listForMode(mode);
    // An empty list has no last entry and gives nullptr.
    return list->count() > 0 ? list->cueAtIndex(list->count() - 1) : nullptr;
}

void QZCueDocument::setCurrentQZCue(std::shared_ptr<QZCue> cue)
{
    const CurrentEntryChange change(*this);
    // Passing nullptr selects the list's initial cue. The reference is weak, so it does not keep
    // the cue alive. The group and sub setters work in the same way.
    m_currentcue = cue ? cue : m_cues->initialCue();
}

void QZCueDocument::setCurrentQZGroup(std::shared_ptr<QZCue> group)
{
    const CurrentEntryChange change(*this);
    m_currentgroup = group ? group : m_groups->initialCue();
}

void QZCueDocument::setCurrentQZSub(std::shared_ptr<QZCue> sub)
{
    const CurrentEntryChange change(*this);
    m_currentsub = sub ? sub : m_subs->initialCue();
}

void QZCueDocument::setCurrentCueForMode(std::shared_ptr<QZCue> cue, int mode)
{
    // Modes other than 0, 1 and 2 are ignored, so a live mode number leaves the current entries
    // alone.
    if (mode == 0)
        setCurrentQZCue(std::move(cue));
    else if (mode == 1)
        setCurrentQZGroup(std::move(cue));
    else if (mode == 2)
        setCurrentQZSub(std::move(cue));
}

void QZCueDocument::setCurrentCueAndMode(std::shared_ptr<QZCue> cue)
{
    const CurrentEntryChange change(*this);
    // Groups and subs are kinds of cue: the group test comes first.
    if (dynamic_cast<QZGroup *>(cue.get()))
        m_display_mode = 1;
    else if (dynamic_cast<QZSub *>(cue.get()))
        m_display_mode = 2;
    else
        m_display_mode = 0;
    // The mode was chosen from the cue's type above, so the cue lands in the matching slot. For
    // nullptr both casts fail, which selects mode 0 and the initial cue.
    setCurrentCueForMode(std::move(cue), m_display_mode);
}

void QZCueDocument::setCurrentCueAndUpdate(std::shared_ptr<QZCue> cue)
{
    const CurrentEntryChange change(*this);
    setCurrentCueForMode(std::move(cue), m_display_mode);
}

void QZCueDocument::setSubListSelectedCue(std::shared_ptr<QZCue> sub)
{
    // The sub becomes the current sub either way, and the display mode does not change.
    if (m_display_mode == 2)
        setCurrentCueAndUpdate(std::move(sub));
    else
        setCurrentQZSub(std::move(sub));
}

void QZCueDocument::effectNameChangedTo(const QString &oldName, const QString &newName)
{
    m_cues->effectNameChangedTo(oldName, newName);
}

void QZCueDocument::markDifferencesInAllCues()
{
    // Only marks change: every cue plays what it played.
    const QZTrackedLevels played = trackedLevels();
    // All new channel arrays are worked out before the first one is stored. No cue is then
    // compared with a neighbour that this call has already changed.
    std::vector<std::pair<std::shared_ptr<QZCue>, QZCue::ChannelArray>> marked;
    for (const auto &cue : QZCueList::Cues(m_cues->cues()))
        marked.emplace_back(cue, played.channelsMarkingDifferencesWithPrevious(*cue));
    // Cues whose marks already fit are skipped and add nothing to the undo history.
    for (auto &[cue, channels] : marked)
        if (channels != cue->channels())
            setCueChannelsWithUndo(*this, cue, std::move(channels));
}

QZTrackedLevels QZCueDocument::trackedLevels() const
{
    // m_groups is held as a plain QZCueList. The cast yields nullptr, not an error, when the list
    // is of another type.
    return QZTrackedLevels(*m_cues, dynamic_cast<const QZGroupList *>(m_groups.get()));
}

// Whole-list replacement.

namespace {

// Finds the replacement for an entry after its list was exchanged. If the old entry was 7 and the
// new list holds 1, 2 and 3, the result is cue 1. It is nullptr just for an empty list.
std::shared_ptr<QZCue> sameNumberOrFirst(const QZCueList &list, const std::shared_ptr<QZCue> &old)
{
    if (old)
        if (auto same = list.existingCueForCueNumber(old->number()))
            return same;
    return list.count() > 0 ? list.cueAtIndex(0) : nullptr;
}

} // namespace

// Remembers which cues of two versions of a list stand for each other. The pairs are made once, at
// the first swap, and go along with every undo and redo, so a cue is still matched after it has
// been renumbered. The references are weak and keep no cue alive.
struct QZCueDocument::CueTwins
{
    std::vector<std::pair<std::weak_ptr<QZCue>, std::weak_ptr<QZCue>>> pairs;

    // Each cue of one list with the cue of the other that has its number.
    static std::shared_ptr<CueTwins> byNumber(const QZCueList &one, const QZCueList &other)
    {
        auto twins = std::make_shared<CueTwins>();
        // Numbers have to match exactly. When the other list holds a number twice, emplace keeps
        // the first cue it met, so the later duplicate gets no twin.
        std::map<float, std::shared_ptr<QZCue>> numbered;
        for (const auto &cue : other.cues())
            numbered.emplace(cue->number(), cue);
        for (const auto &cue : one.cues())
            if (const auto it = numbered.find(cue->number()); it != numbered.end())
                twins->pairs.emplace_back(cue, it->second);
        return twins;
    }
    // The cue standing for this one on the list; nullptr for none.
    std::shared_ptr<QZCue> twinOn(const std::shared_ptr<QZCue> &cue, const QZCueList &list) const
    {
        if (!cue)
            return nullptr;
        // The pairs work in both directions. For a pair of a5 on list A and b5 on list B, asking
        // for b5 on A gives a5, and asking for a5 on B gives b5. The list passed in decides,
        // because a twin that has since been removed from it does not count.
        for (const auto &[a, b] : pairs) {
            const auto first = a.lock();
            const auto second = b.lock();
            const auto twin = first == cue ? second : second == cue ? first : nullptr;
            if (twin && list.indexOfCue(twin.get()) != QZCue::kNotFound)
                return twin;
        }
        return nullptr;
    }
};

namespace {

bool onList(const QZCueList &list, const std::shared_ptr<QZCue> &cue)
{
    // Tests for the same object, not for the same number: a copy of the cue on another list does
    // not pass.
    return cue && list.indexOfCue(cue.get()) != QZCue::kNotFound;
}

// The cue GO runs after this one when nobody staged another.
std::shared_ptr<QZCue> followerOn(const QZCueList &list, const std::shared_ptr<QZCue> &cue)
{
    return onList(list, cue) ? list.nextCueLinkFx(cue.get(), true, false) : nullptr;
}

} // namespace

void QZCueDocument::setCuesKeepingCurrent(std::shared_ptr<QZCueList> cues)
{
    // Without twins or an earlier staging, the current cue and the cue on stage are matched by
    // number alone.
    installCues(std::move(cues), nullptr, {});
}

void QZCueDocument::installCues(std::shared_ptr<QZCueList> cues, const CueTwins *twins, const LiveStaging &before)
{
    if (!cues)
        return;
    const CurrentEntryChange change(*this);
    // These three are read from the old state as strong references. They have to stay usable after
    // the list that holds them has been exchanged, since their numbers are needed for the
    // matching.
    const auto current = m_currentcue.lock();
    const auto live = m_liveCue->currentCue();
    const auto next = m_liveCue->nextCue();
    const auto twinOn = [&](const std::shared_ptr<QZCue> &cue, const QZCueList &list) {
        return twins ? twins->twinOn(cue, list) : nullptr;
    };
    // Tries the twin first, then the same number, then the first cue. The twin comes first because
    // a number may meanwhile belong to a different cue.
    const auto sameOn = [&](const std::shared_ptr<QZCue> &cue, const QZCueList &list) {
        auto twin = twinOn(cue, list);
        return twin ? twin : sameNumberOrFirst(list, cue);
    };
    // A next cue that is the one after the cue on stage was not staged: in
    // Live it stays the one after it, whatever the new list puts there. In
    // the cue display the list is edited without touching the stage, so the
    // cue GO was about to run stays next.
    const bool followed = liveMode() && next && next == followerOn(*m_cues, live);
    // Held until the function returns, so a thread that takes the same lock sees the new list, the
    // cue on stage and the next cue change together. The mutex is recursive, so a function called
    // from here can lock it again.
    std::lock_guard<std::recursive_mutex> guard(liveStateLock());
    // The old list is kept until the end, because the test for a removed staged cue below still
    // looks into it.
    const std::shared_ptr<QZCueList> old = std::exchange(m_cues, std::move(cues));
    const QZCueList &list = *m_cues;
    m_currentcue = sameOn(current, list);
    // A cue on stage that the edit made (a live record) gives way to the one
    // on stage before it.
    auto onStage = twinOn(live, list);
    if (!onStage && onList(list, before.onStage.lock()))
        onStage = before.onStage.lock();
    if (!onStage)
        onStage = sameNumberOrFirst(list, live);
    m_liveCue->setCurrentCue(onStage);
    // The cue staged when this list was swapped out, which an edit since then
    // took off the other list so that the next cue fell to the one after the
    // cue on stage: it comes back, unless another cue went on stage since.
    const auto stagedThen = before.next.lock();
    // Example in Live: list A has cues 1, 2 and 3, with 1 on stage and 3 staged. An edit swaps in
    // copy B, then 3 is deleted from B and the next cue falls to 2. On undo, 2 is the follower of
    // 1, A's cue 1 is on stage again, and A's cue 3 has no twin left on B. So 3 is staged again
    // and not 2.
    std::shared_ptr<QZCue> restored;
    if (followed && onList(list, stagedThen) && onStage == before.onStage.lock() && !twinOn(stagedThen, *old))
        restored = stagedThen;
    else if (followed)
        restored = followerOn(list, onStage);
    else
        restored = twinOn(next, list);
    // The cue on stage must already be set here, since nextCueInPlaceOf searches from it when
    // neither the old next cue nor its number is on the list.
    m_liveCue->setNextCue(restored ? restored : nextCueInPlaceOf(next));
}

void QZCueDocument::setGroupsKeepingCurrent(std::shared_ptr<QZCueList> groups)
{
    if (!groups)
        return;
    const CurrentEntryChange change(*this);
    // Locked before the list is replaced. If the old list was the last owner of the group, the
    // weak reference would be empty by the time its number is needed.
    const auto current = m_currentgroup.lock();
    m_groups = std::move(groups);
    m_currentgroup = sameNumberOrFirst(*m_groups, current);
}

void QZCueDocument::setSubsKeepingCurrent(std::shared_ptr<QZCueList> subs)
{
    if (!subs)
        return;
    const CurrentEntryChange change(*this);
    const auto current = m_currentsub.lock();
    // The output thread reads the subs, so their list is exchanged under the lock. The group list
    // above needs none.
    std::lock_guard<std::recursive_mutex> guard(liveStateLock());
    m_subs = std::move(subs);
    m_currentsub = sameNumberOrFirst(*m_subs, current);
}

void QZCueDocument::setCuesWithUndo(std::shared_ptr<QZCueList> cues)
{
    swapCuesWithUndo(std::move(cues), nullptr, {});
}

// Registers its own reverse and then installs the list. Undo calls this method again with the old
// list, which in turn registers the redo. The twins passed along are the same object each time, so
// the matching by number happens at the first swap alone.
void QZCueDocument::swapCuesWithUndo(std::shared_ptr<QZCueList> cues, std::shared_ptr<const CueTwins> twins,
                                     const LiveStaging &before)
{
    if (!cues)
        return;
    // Undo and redo bring the cue on stage and the next cue back with the list.
    if (!twins)
        twins = CueTwins::byNumber(*m_cues, *cues);
    // Read before installCues changes both values. The reverse action uses them to put back what
    // was on stage and staged.
    const LiveStaging now{m_liveCue->currentCue(), m_liveCue->nextCue()};
    // The captured pointer keeps the old list and its cues alive as long as the action exists. The
    // twins hold weak references and depend on that to find the old cues again.
    undoManager().registerUndoWithTarget(this, [this, old = m_cues, twins, now] { swapCuesWithUndo(old, twins, now); });
    installCues(std::move(cues), twins.get(), before);
}

void QZCueDocument::setGroupsWithUndo(std::shared_ptr<QZCueList> groups)
{
    // Undo runs this same method with the old list, and that call registers the redo.
    undoManager().registerUndoWithTarget(this, [this, old = m_groups] { setGroupsWithUndo(old); });
    setGroupsKeepingCurrent(std::move(groups));
}

void QZCueDocument::setSubsWithUndo(std::shared_ptr<QZCueList> subs)
{
    undoManager().registerUndoWithTarget(this, [this, old = m_subs] { setSubsWithUndo(old); });
    setSubsKeepingCurrent(std::move(subs));
}

void QZCueDocument::setCopyOfCurrentCueListForUndo()
{
    // What is typed goes into the cue it was typed for, before the copy is made.
    commitPendingEdits();
    // The copy becomes the list in use and the original goes into the undo action. Edits made
    // afterwards change the copy in place, so the original stays as it was.
    if (m_display_mode == 1)
        setGroupsWithUndo(m_groups->copy());
    else if (m_display_mode == 2)
        setSubsWithUndo(m_subs->copy());
    else
        setCuesWithUndo(m_cues->copy());
}

void QZCueDocument::setCurrentCueList(std::shared_ptr<QZCueList> list)
{
    if (!list || m_display_mode < 0 || m_display_mode > 2)
        return;
    const CurrentEntryChange change(*this);
    const auto current = currentCueForMode(m_display_mode);
    {
        // The braces limit the lock to the exchange itself. Choosing the current entry and
        // repairing the next cue happen after it is released.
        std::lock_guard<std::recursive_mutex> guard(liveStateLock());
        (m_display_mode == 1 ? m_groups : m_display_mode == 2 ? m_subs : m_cues) = std::move(list);
    }
    // When the new list has no entry of that number, nullptr is passed on and the setter picks the
    // initial cue.
    setCurrentCueForMode(current ? currentCueList()->existingCueForCueNumber(current->number()) : nullptr,
                         m_display_mode);
    // This path does not go through installCues, so the live cue's next cue may still belong to
    // the list just replaced.
    keepLiveNextCueOnList();
}

void QZCueDocument::setCurrentCueListWithUndo(std::shared_ptr<QZCueList> list)
{
    if (m_display_mode == 0)
        setCuesWithUndo(std::move(list));
    else if (m_display_mode == 1)
        setGroupsWithUndo(std::move(list));
    else if (m_display_mode == 2)
        setSubsWithUndo(std::move(list));
}

// Lookup and navigation.

std::shared_ptr<QZCue> QZCueDocument::cueForNumberString(const QString &text) const
{
    return currentCueList()->existingCueForNumberString(text);
}

std::shared_ptr<QZCue> QZCueDocument::cueForString(const QString &text) const
{
    // Searches the cue list whatever the display mode is, while cueForNumberString follows the
    // list on display.
    return m_cues->existingCueForNumberString(text);
}

std::shared_ptr<QZCue> QZCueDocument::subForString(const QString &text) const
{
    return m_subs->existingCueForNumberString(text);
}

std::shared_ptr<QZCue> QZCueDocument::cueForCueNumber(float number) const
{
    return m_cues->existingCueForCueNumber(number);
}

std::shared_ptr<QZCue> QZCueDocument::subForSubNumber(float number) const
{
    return m_subs->existingCueForCueNumber(number);
}

std::shared_ptr<QZCue> QZCueDocument::subForSubName(const QString &name) const
{
    return m_subs->cueForDescriptionString(name);
}

std::shared_ptr<QZCue> QZCueDocument::previousCue() const
{
    if (m_display_mode != 0)
        return nullptr;
    if (m_live_mode) {
        const auto current = m_liveCue->currentCue();
        // While a cue is running, the cue on stage itself is the answer. Once it has finished, the
        // answer is the one before it, or nullptr at the top of the list.
        if (!current || m_liveCue->isRunning())
            return current;
        if (m_cues->count() > 0 && m_cues->cueAtIndex(0) == current)
            return nullptr;
        return m_cues->prevCue(current.get());
    }
    const auto current = m_currentcue.lock();
    const auto list = currentCueList();
    if (!current || (list->count() > 0 && list->cueAtIndex(0) == current))
        return nullptr;
    return list->prevCue(current.get());
}

std::shared_ptr<QZCue> QZCueDocument::nextCue() const
{
    // A staged cue that is no longer on the list is reported as none.
    const auto next = m_liveCue->nextCue();
    return next && m_cues->indexOfCue(next.get()) != QZCue::kNotFound ? next : nullptr;
}

// Looks for a substitute in this order: the cue itself, the same number, the follower of the cue
// on stage, the first cue numbered above it, the first cue of the list. The result is nullptr just
// when the list is empty.
std::shared_ptr<QZCue> QZCueDocument::nextCueInPlaceOf(const std::shared_ptr<QZCue> &gone) const
{
    const QZCueList &list = *m_cues;
    if (gone && list.indexOfCue(gone.get()) != QZCue::kNotFound)
        return gone;
    if (gone)
        if (auto same = list.existingCueForCueNumber(gone->number()))
            return same;
    if (list.count() == 0)
        return nullptr;
    // The cue after the one on stage; when that one left the list too, the
    // first cue numbered above it.
    const auto &onStage = m_liveCue->currentCue();
    if (onStage && list.indexOfCue(onStage.get()) != QZCue::kNotFound) {
        // After the last cue there is no follower, and the search wraps to the first cue.
        const auto after = list.nextCueLinkFx(onStage.get(), true, false);
        return after ? after : list.cueAtIndex(0);
    }
    // Example: cue 4 is on stage but was deleted, and the list holds 1, 3, 5 and 8. The result is
    // 5. With 9 on stage nothing is numbered higher, and the first cue is taken.
    if (onStage)
        for (const auto &cue : list.cues())
            if (cue->number() > onStage->number())
                return cue;
    return list.cueAtIndex(0);
}

// To be called after an edit that may have taken the next cue off the list. It first tries to
// bring back a cue displaced earlier, and otherwise replaces a next cue that is gone.
void QZCueDocument::keepLiveNextCueOnList()
{
    const auto next = m_liveCue->nextCue();
    // A next cue that an edit took off the list and undo put back is next
    // again, unless another cue was staged or went on stage meanwhile.
    if (const auto gone = std::exchange(m_displacedNext, {}); onList(*m_cues, gone.cue.lock())) {
        const auto back = gone.cue.lock();
        // Nothing has intervened when the next cue is still the substitute chosen then and the
        // same cue is on stage.
        const bool untouched = next == gone.replacement.lock() && m_liveCue->currentCue() == gone.onStage.lock();
        // Or it is back between the cue on stage and the next cue that followed it.
        const bool between = back == followerOn(*m_cues, m_liveCue->currentCue()) && next == followerOn(*m_cues, back);
        // Example for the second case: with 1 on stage and 3 next, a returning cue 2 qualifies
        // because it follows 1 and 3 follows it. If neither test holds, the record has already
        // been cleared and the cue is not brought back later.
        if (untouched || between) {
            const CurrentEntryChange change(*this);
            std::lock_guard<std::recursive_mutex> guard(liveStateLock());
            m_liveCue->setNextCue(back);
            return;
        }
    } else if (!gone.cue.expired()) {
        // The cue is still off the list but something keeps it alive, for instance an undo action.
        // The record is put back so that a later call can restore it. For a deleted cue it is
        // dropped.
        m_displacedNext = gone;
    }
    if (onList(*m_cues, next))
        return;
    // An empty list with no next cue is already consistent, so nothing is changed.
    if (!next && m_cues->count() == 0)
        return;
    const CurrentEntryChange change(*this);
    std::lock_guard<std::recursive_mutex> guard(liveStateLock());
    const auto replacement = nextCueInPlaceOf(next);
    m_liveCue->setNextCue(replacement);
    // The substitute and the cue on stage are stored too, since the test for a later return
    // compares against them. A newer record overwrites an older one, so just the latest displaced
    // cue can come back.
    if (next && replacement != next)
        m_displacedNext = {next, replacement, m_liveCue->currentCue()};
}

void QZCueDocument::setupLiveCueAndSubBuffers(QZChannelsSetup *setup)
{
    m_liveCue->setupWithQZChannelsSetup(setup);
    // updateAllForChannelsSetup calls this method with liveStateLock held, so the callback then
    // runs under that lock as well.
    if (m_channelsSetupChanged)
        m_channelsSetupChanged(setup);
}

bool QZCueDocument::shouldScrollNormally(const QString &command) const
{
    // The test looks at the start of the text and is case-sensitive. For other commands the answer
    // is yes as long as no channel is highlighted.
    if (command.startsWith(QLatin1String("sub")) || command.startsWith(QLatin1String("group")))
        return false;
    return channelsSetup()->numberOfFirstHighlightedChannel() == QZChannelsSetup::kNotFound;
}

QString QZCueDocument::adjacentGroupForGroupNext(const QString &name, bool next) const
{
    const auto group = m_groups->cueForDescriptionString(name);
    if (!group)
        return QString();
    const qint64 count = m_groups->count();
    const qint64 index = m_groups->indexOfCue(group.get());
    if (index == QZCue::kNotFound || count == 0)
        return QString();
    // Wraps at both ends. With three groups, the one after index 2 is index 0, and the one before
    // index 0 is index 2. The search uses the description, but the result is the group's number as
    // text.
    const qint64 other = next ? (index + 1 >= count ? 0 : index + 1) : (index == 0 ? count - 1 : index - 1);
    return m_groups->cueAtIndex(other)->numberString();
}

// The patch.

qint64 QZCueDocument::numberOfChannels() const
{
    return channelsSetup()->numberOfChannels();
}

// Has to run after the patch object is exchanged or its channels change, because the live cue, the
// subs, the cues and the groups are all laid out on it.
void QZCueDocument::updateAllForChannelsSetup()
{
    const auto setup = channelsSetup();
    // The output thread reads only the live cue, the subs and the sub
    // buffers; the cue and group lists are laid out without holding it up.
    {
        std::lock_guard<std::recursive_mutex> guard(liveStateLock());
        // A copied or resized patch has no output slots until they are rebuilt.
        setup->makeSubchannelRefs();
        // The output slots have to exist before the live cue is set up on the patch, so this comes
        // after makeSubchannelRefs.
        setupLiveCueAndSubBuffers(setup.get());
        m_subs->updateForChannelsSetup();
    }
    m_cues->updateForChannelsSetup();
    m_groups->updateForChannelsSetup();
    if (m_patchLaidOut)
        m_patchLaidOut();
    // The subindex list is derived from the patch and goes stale with it.
    updateSubindexList();
    // The channel display, the patch tables and the output show the patch now in use.
    updateDisplay();
}

void QZCueDocument::setChannelsSetupWithUndo(std::shared_ptr<QZChannelsSetup> setup)
{
    if (!setup)
        return;
    // The action keeps the old patch object itself, not a copy. Callers therefore pass a new or
    // copied patch. Methods that edit the patch in place use registerPatchUndo instead.
    undoManager().registerUndoWithTarget(this, [this, old = channelsSetup()] { setChannelsSetupWithUndo(old); });
    setChannelsSetup(std::move(setup));
    updateAllForChannelsSetup();
}

// A value in inserted means that a channel is added at the zero-based index, and an empty one
// means that the channel there is removed. The patch passed in must already have that channel
// added or removed.
void QZCueDocument::setChannelsSetupMovingLiveLevels(std::shared_ptr<QZChannelsSetup> setup, qint64 index,
                                                     const std::optional<QZQChannel> &inserted)
{
    if (!setup)
        return;
    // The live cue is laid out on the new patch by channel number: its levels
    // move first, so each lamp keeps the level it shows.
    QZQChannel removed;
    {
        std::lock_guard<std::recursive_mutex> guard(liveStateLock());
        QZCue::ChannelArray channels = m_liveCue->channels();
        // Clamped so that the iterator stays within the array. With 10 channels, index 10 inserts
        // behind the last one, while a removal there finds nothing to erase.
        const auto at = channels.begin() + std::clamp<qint64>(index, 0, qint64(channels.size()));
        if (inserted) {
            channels.insert(at, *inserted);
        } else if (at != channels.end()) {
            removed = *at;
            channels.erase(at);
        }
        m_liveCue->setChannels(std::move(channels));
    }
    // The reverse of a removal inserts the saved channel, which brings its levels back. The
    // reverse of an insertion passes an empty value and removes the channel again. That removal
    // saves the levels it finds, so redo restores them as well.
    undoManager().registerUndoWithTarget(
        this, [this, old = channelsSetup(), index, back = inserted ? std::nullopt : std::optional(removed)] {
            setChannelsSetupMovingLiveLevels(old, index, back);
        });
    setChannelsSetup(std::move(setup));
    updateAllForChannelsSetup();
}

void QZCueDocument::setAlternateChannelsSetupWithUndo(std::shared_ptr<QZChannelsSetup> setup)
{
    // An absent alternate is a valid value in both directions: undoing the first one that was set
    // removes it again.
    undoManager().registerUndoWithTarget(this,
                                         [this, old = altChannelsSetup()] { setAlternateChannelsSetupWithUndo(old); });
    setAltChannelsSetup(std::move(setup));
}

bool QZCueDocument::setUndoableNumberOfChannels(qint64 count)
{
    // Refused without a trace in the undo history.
    if (count < 1 || count > QZChannelsSetup::kMaximumChannels)
        return false;
    undoManager().beginUndoGrouping();
    // A group is undone from its last action to its first. What is registered here runs after the
    // lists and the patch are back, and the call before endUndoGrouping does the same for redo.
    updateDisplayForUndo();
    // The lists are exchanged for copies before the patch changes, because the new patch lays out
    // the installed lists in place. The originals in the undo history keep the old channel count.
    setCuesWithUndo(m_cues->copy());
    setGroupsWithUndo(m_groups->copy());
    setSubsWithUndo(m_subs->copy());
    auto setup = channelsSetup()->copy();
    setup->setNumberOfChannels(count);
    setChannelsSetupWithUndo(setup);
    // Both patches are resized, so that toggling between them does not change the number of
    // channels.
    if (const auto alternate = altChannelsSetup()) {
        auto copy = alternate->copy();
        copy->setNumberOfChannels(count);
        setAlternateChannelsSetupWithUndo(copy);
    }
    updateDisplayNowForRedo();
    undoManager().endUndoGrouping();
    return true;
}

namespace {

using LayoutBoxes = QList<std::pair<QZDisplayConfig::Ptr, std::optional<QZDisplayConfig::ChannelBoxes>>>;

// Gives each layout its boxes; the undo gives back the ones it had.
void setDisplayBoxesWithUndo(CTUndoManager &undo, CTUndoManager::Target target, const LayoutBoxes &layouts)
{
    // Collects the present boxes while setting the new ones. The undo action calls this function
    // with them, and that call registers the redo.
    LayoutBoxes old;
    for (const auto &[config, boxes] : layouts) {
        old.append({config, config->channelBoxes()});
        config->setChannelBoxes(boxes);
    }
    undo.registerUndoWithTarget(target, [&undo, target, old] { setDisplayBoxesWithUndo(undo, target, old); });
}

// The boxes of the custom layouts follow an inserted or deleted channel, so
// that each still shows the lamp it was placed for.
void moveDisplayBoxesWithUndo(CTUndoManager &undo, CTUndoManager::Target target,
                              const QZDisplayConfigManager &manager, qint64 number, bool inserted)
{
    // Layouts for which channelBoxesRenumbered returns nothing are left out. If none is affected,
    // no undo action is registered.
    LayoutBoxes moved;
    for (const auto &config : manager.configurations())
        if (auto boxes = config->channelBoxesRenumbered(number, inserted))
            moved.append({config, std::move(boxes)});
    if (!moved.isEmpty())
        setDisplayBoxesWithUndo(undo, target, moved);
}

} // namespace

bool QZCueDocument::changeChannel(qint64 number, bool insert)
{
    const qint64 count = numberOfChannels();
    // With 100 channels, an insertion accepts 1 to 101, where 101 appends, and a deletion accepts
    // 1 to 100. Invalid numbers return before the undo group is opened.
    const bool valid = insert ? number >= 1 && number <= count + 1 && count < QZChannelsSetup::kMaximumChannels
                              : number >= 1 && number <= count;
    if (!valid)
        return false;
    const qint64 index = number - 1;
    // Used for the patch in use and for the alternate, so both are changed in the same way.
    auto change = [&](QZChannelsSetup &setup) {
        if (insert)
            setup.insertNewChannelAt(index);
        else
            setup.removeChannelAt(index);
    };
    undoManager().beginUndoGrouping();
    // The display is laid out again after the undo or redo has swapped
    // every list and the patch back.
    updateDisplayForUndo();
    auto setup = channelsSetup()->copy();
    change(*setup);
    // Each list is copied, the channel is shifted in the copy, and the copy is installed through
    // the setter paired with it. The untouched original goes into that setter's undo action.
    for (auto [list, install] : {std::pair{m_cues, &QZCueDocument::setCuesWithUndo},
                                 std::pair{m_groups, &QZCueDocument::setGroupsWithUndo},
                                 std::pair{m_subs, &QZCueDocument::setSubsWithUndo}}) {
        auto copy = list->copy();
        if (insert)
            copy->insertChannelAtIndex(index);
        else
            copy->deleteChannelAtIndex(index);
        (this->*install)(copy);
    }
    // Comes after the lists, because installing the patch lays out whatever lists are in place.
    // Their channels have to be shifted already, or levels would be laid out against the wrong
    // channel numbers. An inserted channel starts as a default QZQChannel.
    setChannelsSetupMovingLiveLevels(setup, index, insert ? std::optional(QZQChannel()) : std::nullopt);
    if (const auto alternate = altChannelsSetup()) {
        auto copy = alternate->copy();
        // The alternate may have fewer channels. If it has 10, index 10 can still be inserted as
        // channel 11, but there is nothing to delete there and its copy goes in unchanged.
        if (index <= copy->numberOfChannels() - (insert ? 0 : 1))
            change(*copy);
        setAlternateChannelsSetupWithUndo(copy);
    }
    moveDisplayBoxesWithUndo(undoManager(), this, *m_displayOptionsManager, number, insert);
    // The callback and the notification come while the undo group is still open, so undo actions
    // registered in response become part of the same step.
    if (m_channelInsertedOrDeleted)
        m_channelInsertedOrDeleted(number, insert);
    CTNotificationCenter::defaultCenter().postNotificationName(
        QString::fromLatin1(kChannelInsertedOrDeletedNotification), this,
        {{QStringLiteral("number"), number}, {QStringLiteral("inserted"), insert}});
    updateDisplayNowForRedo();
    undoManager().endUndoGrouping();
    return true;
}

bool QZCueDocument::undoableInsertChannel(qint64 number)
{
    return changeChannel(number, true);
}

bool QZCueDocument::undoableDeleteChannel(qint64 number)
{
    return changeChannel(number, false);
}

// For operations that edit the patch in place, and to be called before them. It stores a copy,
// since the object in use is about to change.
void QZCueDocument::registerPatchUndo()
{
    undoManager().registerUndoWithTarget(this, [this, old = channelsSetup()->copy()] { setChannelsSetupWithUndo(old); });
}

void QZCueDocument::patchOneToOne()
{
    registerPatchUndo();
    channelsSetup()->patchOneToOne();
    // Channels without parts get one here: cues need level records for them.
    updateAllForChannelsSetup();
}

void QZCueDocument::clearPatch()
{
    registerPatchUndo();
    channelsSetup()->clearPatch();
    updateAllForChannelsSetup();
}

void QZCueDocument::resetPatch()
{
    registerPatchUndo();
    // Unpatching first leaves no earlier address beside the new one-to-one patch.
    channelsSetup()->unpatchAll();
    channelsSetup()->patchOneToOne();
    updateAllForChannelsSetup();
}

int QZCueDocument::clearOrUnpatch()
{
    AlertRequest alert;
    alert.messageText = QStringLiteral("Clear the patch, or unpatch every channel?");
    alert.informativeText = QStringLiteral("Clear removes the channels' parts and their settings. Unpatch keeps them "
                                           "and removes only their DMX addresses.");
    alert.buttonTitles = {QStringLiteral("Cancel"), QStringLiteral("Clear"), QStringLiteral("Unpatch")};
    // The result follows the order of the titles: 0 is Cancel, 1 is Clear and 2 is Unpatch. Cancel
    // changes nothing and registers no undo.
    const int button = AlertPresenter::current()->runModal(alert);
    if (button == 1) {
        clearPatch();
    } else if (button == 2) {
        registerPatchUndo();
        channelsSetup()->unpatchAll();
    }
    return button;
}

void QZCueDocument::toggleAlternateChannelsSetup()
{
    auto taken = altChannelsSetup();
    // The first toggle makes the alternate a copy: it keeps the profiles in use.
    const bool copied = !taken;
    if (copied)
        taken = channelsSetup()->copy();
    {
        // Both patches are exchanged under one lock, so a thread that takes it does not find the
        // same patch in both places. The lock is released before everything is laid out again.
        std::lock_guard<std::recursive_mutex> guard(liveStateLock());
        setAltChannelsSetup(channelsSetup());
        setChannelsSetup(taken);
    }
    updateAllForChannelsSetup();
    // Read before the stored profiles are loaded over the ones in use. With profiles P in use and
    // Q stored, P is kept here, Q is loaded, and P is then stored for the patch that went out of
    // use.
    const QString kept = profilesString();
    if (!copied)
        loadAlternateProfilesString();
    m_altProfilesString = kept;
    m_altpatch = !m_altpatch;
}

void QZCueDocument::loadAlternateProfilesString()
{
    // Beside a stored patch, no text means that patch has the default profiles.
    setProfilesString(m_altProfilesString);
}

void QZCueDocument::copyMainPatch()
{
    // The alternate slot holds the patch that is not in use. While m_altpatch is set, the main
    // patch lies there, so copying it means taking it from the slot into use. Otherwise the patch
    // in use is the main one and its copy goes into the slot.
    if (!m_altpatch) {
        setAltChannelsSetup(channelsSetup()->copy());
        m_altProfilesString = profilesString();
    } else if (const auto main = altChannelsSetup()) {
        setChannelsSetup(main->copy());
        updateAllForChannelsSetup();
        loadAlternateProfilesString();
    }
}

void QZCueDocument::copyAltPatch()
{
    const auto alternate = altChannelsSetup();
    if (!alternate)
        return;
    // The mirror image of copyMainPatch: with the alternate in use its copy overwrites the stored
    // main patch, otherwise the stored alternate is copied into use.
    if (m_altpatch) {
        setAltChannelsSetup(channelsSetup()->copy());
        m_altProfilesString = profilesString();
    } else {
        setChannelsSetup(alternate->copy());
        updateAllForChannelsSetup();
        loadAlternateProfilesString();
    }
}

void QZCueDocument::removeMainPatch()
{
    if (!m_altpatch) {
        if (!altChannelsSetup()) {
            clearPatch();
            return;
        }
        // Brings the alternate into use, so that the main patch ends up in the slot that is
        // emptied below.
        toggleAlternateChannelsSetup();
    }
    setAltChannelsSetup(nullptr);
    m_altProfilesString = QString();
    // The patch left in use now counts as the main one.
    m_altpatch = false;
}

void QZCueDocument::removeAltPatch()
{
    // The main patch has to be back in use before the slot is emptied, or it would be the one
    // thrown away.
    if (m_altpatch)
        toggleAlternateChannelsSetup();
    setAltChannelsSetup(nullptr);
    m_altProfilesString = QString();
}

bool QZCueDocument::patchIsLocked() const
{
    return m_settings->patchIsLocked();
}

void QZCueDocument::setPatchIsLocked(bool locked)
{
    m_settings->setPatchIsLocked(locked);
}

// Asking has a visible effect: a locked patch brings up a modal alert. Use patchIsLocked for a
// silent test.
bool QZCueDocument::patchOperationOK()
{
    if (!patchIsLocked())
        return true;
    postPatchLockedAlert();
    return false;
}

void QZCueDocument::postPatchLockedAlert()
{
    AlertRequest alert;
    alert.messageText = QStringLiteral("Patch Locked!");
    alert.informativeText = QStringLiteral("The operation could not be completed because the patch is locked.");
    alert.buttonTitles = {QStringLiteral("OK")};
    AlertPresenter::current()->runModal(alert);
}

// Subindices.

void QZCueDocument::setSubindexList(std::shared_ptr<QZSubindexList> list)
{
    // nullptr is ignored, because updateSubindexList uses this list and the user-defined one
    // without a test.
    if (list)
        m_subindexList = std::move(list);
}

void QZCueDocument::setUserDefinedSubchannels(std::shared_ptr<QZSubindexList> list)
{
    if (list)
        m_userDefinedSubchannels = std::move(list);
}

qint64 QZCueDocument::updateSubindexList()
{
    // The list is rebuilt from nothing: the user-defined entries go in first, the patch adds its
    // own and collects the flags to return, and the sort comes last, when all entries are there.
    m_subindexList->resetList();
    m_subindexList->addSubindicesFromSubindexList(*m_userDefinedSubchannels);
    qint64 flags = 0;
    channelsSetup()->updateSubindexListFlags(*m_subindexList, flags);
    m_subindexList->sort();
    return flags;
}

qint64 QZCueDocument::subindexForSubindexString(const QString &text) const
{
    // Text made up of digits, minus signs and dots is read as a number. Anything else, such as
    // "2a" or an empty text, is looked up as a title.
    bool numeric = !text.isEmpty();
    for (const QChar c : text)
        numeric = numeric && (c.isDigit() || c == u'-' || c == u'.');
    if (numeric)
        return integerValue(text);
    return subindexForTitle(text);
}

qint64 QZCueDocument::subindexForTitle(const QString &title) const
{
    return m_subindexList->subindexForTitle(title);
}

void QZCueDocument::setKeyForSubindex(const QString &key, qint64 subindex)
{
    channelsSetup()->setKeyForSubindex(key, subindex);
}

qint64 QZCueDocument::subindexFromChannelDotString(const QString &text) const
{
    // Takes what follows the first dot: "5.2" gives 2, and "5.Pan" looks up the title "Pan".
    // Without a dot the result is 0.
    const qsizetype dot = text.indexOf(u'.');
    return dot < 0 ? 0 : subindexForSubindexString(text.mid(dot + 1));
}

void QZCueDocument::setChannelTranslationsWithUndo(std::shared_ptr<QZChannelTranslations> translations)
{
    undoManager().registerUndoWithTarget(this,
                                         [this, old = m_translations] { setChannelTranslationsWithUndo(old); });
    m_translations = std::move(translations);
}

// Default times of the cue list, as texts.

QString QZCueDocument::defaultFadeTimeString() const
{
    // Six decimals are written, so 2.5 becomes "2.500000". The undoable setters below keep the old
    // time in this form.
    return stringWithFormat("%f", double(m_cues->defaultUpTime()));
}

QString QZCueDocument::defaultDownFadeTimeString() const
{
    return stringWithFormat("%f", double(m_cues->defaultDownTime()));
}

QString QZCueDocument::defaultDelayTimeString() const
{
    return stringWithFormat("%f", double(m_cues->defaultDelayTime()));
}

void QZCueDocument::setDefaultFadeTime(const QString &text)
{
    m_cues->setDefaultUpTime(floatValue(text));
}

void QZCueDocument::setDefaultDownFadeTime(const QString &text)
{
    m_cues->setDefaultDownTime(floatValue(text));
}

void QZCueDocument::setDefaultDelayTime(const QString &text)
{
    m_cues->setDefaultDelayTime(floatValue(text));
}

void QZCueDocument::setUndoableDefaultFadeTimeString(const QString &text)
{
    // Captures the old time as text before the new one is set. Undo passes it through this same
    // method, which registers the redo.
    undoManager().registerUndoWithTarget(this, [this, old = defaultFadeTimeString()] {
        setUndoableDefaultFadeTimeString(old);
    });
    setDefaultFadeTime(text);
}

void QZCueDocument::setUndoableDefaultDownFadeTimeString(const QString &text)
{
    undoManager().registerUndoWithTarget(this, [this, old = defaultDownFadeTimeString()] {
        setUndoableDefaultDownFadeTimeString(old);
    });
    setDefaultDownFadeTime(text);
}

void QZCueDocument::setUndoableDefaultDelayTimeString(const QString &text)
{
    // The default times belong to the cue list, so undo writes to the list installed when it runs.
    // A list exchanged after this change is swapped back first, because actions are undone in
    // reverse order.
    undoManager().registerUndoWithTarget(this, [this, old = defaultDelayTimeString()] {
        setUndoableDefaultDelayTimeString(old);
    });
    setDefaultDelayTime(text);
}

// The patch table's levels.

QString QZCueDocument::levelStringForPatchTableSubindexRef(const QZSubindexRef &reference) const
{
    const auto cue = currentCueForMode(m_display_mode);
    if (!cue)
        return QString();
    // Asks for the tracked level, not just one recorded in this cue, so a level carried over from
    // an earlier cue is found too. Without a level the text is empty.
    const auto level = trackedLevels().qLevelForChannelSubindex(*cue, reference.index(), reference.subindex());
    return level ? level->levelString() : QString();
}

QString QZCueDocument::levelStringForCurrentSubindexOfChannel(qint64 channel) const
{
    if (channel < 1)
        return QStringLiteral("");
    // QZSubindexRef takes the subindex first and the channel second.
    return levelStringForPatchTableSubindexRef(QZSubindexRef(m_currentSubindex, channel));
}

void QZCueDocument::levelChangedInPatchTableFor(const QString &level, const QZSubindexRef &reference)
{
    const auto cue = currentCueForMode(m_display_mode);
    // Read as the table shows levels: "FL", hexadecimal and DMX texts too.
    recordCueChannelSubindexLevel(cue, reference.index(), reference.subindex(), float(percentFromTypedLevel(level)));
    setCueChannelSubindexMark(cue, reference.index(), reference.subindex(), true);
    // The display and the output follow now, as after a typed level; this
    // also closes the refresh bracket the table opened for undo.
    updateDisplayNowForRedo();
}

void QZCueDocument::updateForChangeToPatchTable()
{
    updateAllForChannelsSetup();
    // The sub buffer is refreshed after the layout, and sending comes last so that the output
    // receives levels laid out on the changed patch.
    updateSubBuffer();
    sendCurrentCueToDMXInterface();
}

// Notes.

void QZCueDocument::createNotes()
{
    // Existing notes are kept, so repeated calls do no harm.
    if (!m_notes)
        m_notes = CTNotes::ctnotes();
}

// The window attributes' owner.

std::optional<QString> QZCueDocument::whatTextForCueString(const QString &numberText) const
{
    const auto cue = cueForString(numberText);
    // No value means that there is no such cue. A cue without text still gives a value, so the
    // caller can tell the two apart.
    return cue ? std::optional<QString>(cue->whatAsciiTextString()) : std::nullopt;
}

std::optional<QString> QZCueDocument::whatTextForSubString(const QString &numberText) const
{
    const auto sub = subForString(numberText);
    return sub ? std::optional<QString>(sub->whatAsciiTextString()) : std::nullopt;
}

// Once the main window has loaded: what the model does then.

void QZCueDocument::windowControllerDidLoadNib()
{
    auto &defaults = CTUserDefaults::standardUserDefaults();
    // The stored default applies when the show has no window frame of its own, a window width has
    // been saved in the defaults, and the settings do not insist on their own tracking mode.
    if (m_windowAttributes->mainWindowFrame().isNull() && defaults.floatForKey(QStringLiteral("wframe_w")) > 0
        && !m_settings->keepsTrackingModeOnLoad())
        setTrackingMode(defaults.boolForKey(QStringLiteral("tracking_mode")));
    // If the call returns false the existing patch is left alone, and the lists are not laid out
    // here.
    if (channelsSetup()->initializeNumberOfChannels(kNewShowChannels)) {
        channelsSetup()->patchOneToOne();
        updateAllForChannelsSetup();
    }
    // Needed here as well for shows that skip the branch above.
    updateSubindexList();
    setCurrentQZCue(nullptr);
    {
        // Nothing is on stage yet: the first GO runs the show's first cue.
        std::lock_guard<std::recursive_mutex> guard(liveStateLock());
        // The same cue is set as current and as next. The line before it selected the list's
        // initial cue, so an empty list may leave both without one.
        m_liveCue->setCurrentCue(m_currentcue.lock());
        m_liveCue->setNextCue(m_currentcue.lock());
    }
    setMasterDisplayMode(m_settings->displayModeOnLoad());
    m_windowLoaded = true;
    // Comes after all the steps above, so that nothing done while loading can be undone by the
    // user or counts as a change.
    undoManager().removeAllActions();
    updateChangeCount(ChangeKind::Cleared);
    // The count was just cleared, so a show that was already changed while it was opened is marked
    // as changed again.
    if (m_openedChanged)
        updateChangeCount(ChangeKind::Done);
}

} // namespace tessaline
