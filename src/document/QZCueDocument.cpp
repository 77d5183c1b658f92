#include "document/QZCueDocument.h"

#include "cues/QZCue.h"
#include "cues/QZCueAnalyzer.h"
#include "cues/QZCueList.h"
#include "cues/QZCueNumberText.h"
#include "cues/QZGroupList.h"
#include "cues/QZDocumentSession.h"
#include "cues/QZFadeBufferInterface.h"
#include "cues/QZLiveCue.h"
#include "cues/StoredLevels.h"
#include "document/CTNotes.h"
#include "document/QZCueChannelsUndo.h"
#include "document/QZCueDocWindowAttributes.h"
#include "document/QZShowSettings.h"
#include "document/QZShowSnapshot.h"
#include "patch/QZChannelTranslations.h"
#include "patch/QZChannelsSetup.h"
#include "patch/QZSubindexList.h"
#include "platform/CTNotificationCenter.h"
#include "platform/CTNumberText.h"
#include "platform/CTUndoManager.h"
#include "platform/CTUserDefaults.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <limits>
#include <vector>

namespace tessaline {

int QZCueDocument::preferredLevelsOfUndo()
{
    const qint64 levels =
        CTUserDefaults::standardUserDefaults().integerForKey(QString::fromLatin1(kLevelsOfUndoKey));
    return levels > 0 ? int(std::min<qint64>(levels, 1000000)) : kDefaultLevelsOfUndo;
}

QZCueDocument::QZCueDocument()
{
    // Read again whenever an undo group closes, so a changed preference
    // applies to open shows at their next edit.
    undoManager().setLevelsOfUndoSource(&QZCueDocument::preferredLevelsOfUndo);
    undoManager().setLevelsOfUndo(preferredLevelsOfUndo());
    initShowModel();
    CTNotificationCenter::defaultCenter().addObserver(this, QString::fromLatin1(kDisplayNeedsUpdateNotification),
                                                      nullptr, [this](const CTNotification &) { updateDisplay(); });
}

QZCueDocument::~QZCueDocument()
{
    CTNotificationCenter::defaultCenter().removeObserver(this);
    // Undo closures hold cues; they go before the lists do.
    undoManager().removeAllActions();
    if (m_countedOpen)
        QZDocumentSession::installed().documentDidClose();
}

std::shared_ptr<QZChannelsSetup> QZCueDocument::channelsSetup() const
{
    std::lock_guard<std::mutex> guard(m_setupLock);
    return m_channelsSetup;
}

void QZCueDocument::setChannelsSetup(std::shared_ptr<QZChannelsSetup> setup)
{
    std::lock_guard<std::mutex> guard(m_setupLock);
    m_channelsSetup = std::move(setup);
}

std::shared_ptr<QZChannelsSetup> QZCueDocument::altChannelsSetup() const
{
    std::lock_guard<std::mutex> guard(m_setupLock);
    return m_altChannelsSetup;
}

void QZCueDocument::setAltChannelsSetup(std::shared_ptr<QZChannelsSetup> setup)
{
    std::lock_guard<std::mutex> guard(m_setupLock);
    m_altChannelsSetup = std::move(setup);
}

QString QZCueDocument::titleForSubindex(qint64 subindex) const
{
    const auto reference = m_subindexList ? m_subindexList->subindexRefForSubindex(subindex) : nullptr;
    if (reference && !reference->key().isEmpty())
        return reference->key();
    // Only parameters (1 and up) are named by their number; no title otherwise.
    if (subindex < 1)
        return QString();
    return stringWithFormat("%lli", static_cast<long long>(subindex));
}

namespace {

bool channelInPatch(const QZChannelsSetup *setup, qint64 channel)
{
    return setup && channel >= 1 && channel <= setup->numberOfChannels();
}

// What one edit replaced in the cues' levels, marks and parts, in the order
// it was set: one record for the whole edit, in two flat arrays. The cues it
// touched are listed once each; each run names one subindex, kind and old
// value over consecutive cues of one channel or consecutive channels of one
// cue, so a level tracked on through 2,000 cues that all held the same value,
// or 412 channels of one cue tracked at once, is one run. Undo puts the
// old values of each kind back newest first, as separate closures would, and
// records what it replaces as the redo, the same way.
struct LevelEditUndo
{
    enum class Kind : quint8 { Level, Mark, Part };
    // Consecutive cues of one channel, or consecutive channels of one cue.
    enum class Along : quint8 { One, Cues, Channels };
    struct Run // 40 bytes
    {
        quint32 firstCue = 0; // index into cues
        quint32 count = 0;
        qint64 channel;
        qint64 subindex;
        qint64 part = 0;
        float level = 0;
        Kind kind = Kind::Level;
        bool mark = false;
        Along along = Along::One;

        bool sameValue(const Run &other) const
        {
            return subindex == other.subindex && kind == other.kind && part == other.part && level == other.level
                   && mark == other.mark;
        }
        const std::shared_ptr<QZCue> &cue(const LevelEditUndo &record, quint32 k) const
        {
            return record.cues[firstCue + (along == Along::Channels ? 0 : k)];
        }
        qint64 channelAt(quint32 k) const { return channel + (along == Along::Channels ? qint64(k) : 0); }
    };

    QZCueDocument *doc;
    std::vector<std::shared_ptr<QZCue>> cues;
    std::vector<Run> runs;
    // Where each cue stands in cues, while the edit is recorded (a QHash
    // allocates in blocks, not a node per cue a tracked level reaches).
    QHash<const QZCue *, quint32> cueIndex;
    quint32 lastCue = 0;
    // The newest run of each kind, by position in runs (none: -1). An edit
    // that sets a level and marks it alternates kinds at every step; each
    // kind's steps still form runs of their own, since a level step and a
    // mark step never touch the same value and undo keeps each kind's order.
    std::array<qsizetype, 3> lastOfKind{-1, -1, -1};

    quint32 indexOfCue(const std::shared_ptr<QZCue> &cue)
    {
        // An edit tracked on through the list meets its cues in order.
        if (lastCue + 1 < cues.size() && cues[lastCue + 1] == cue)
            return ++lastCue;
        if (lastCue < cues.size() && cues[lastCue] == cue)
            return lastCue;
        auto it = cueIndex.find(cue.get());
        if (it == cueIndex.end()) {
            it = cueIndex.insert(cue.get(), quint32(cues.size()));
            cues.push_back(cue);
        }
        return lastCue = it.value();
    }

    void add(const std::shared_ptr<QZCue> &cue, Run step)
    {
        step.firstCue = indexOfCue(cue);
        step.count = 1;
        step.along = Along::One;
        qsizetype &newest = lastOfKind[size_t(step.kind)];
        if (newest >= 0 && runs[size_t(newest)].sameValue(step)) {
            Run &last = runs[size_t(newest)];
            if (last.along != Along::Channels && last.channel == step.channel
                && last.firstCue + last.count == step.firstCue) {
                last.along = Along::Cues;
                ++last.count;
                return;
            }
            if (last.along != Along::Cues && last.firstCue == step.firstCue
                && last.channel + qint64(last.count) == step.channel) {
                last.along = Along::Channels;
                ++last.count;
                return;
            }
        }
        newest = qsizetype(runs.size());
        runs.push_back(step);
    }

    void operator()() const;
};

using StepKind = LevelEditUndo::Kind;

// The open undo group's level-edit record when it is still the newest action,
// else a fresh one registered for it; none while registration is off.
LevelEditUndo *levelEditUndo(QZCueDocument &doc)
{
    CTUndoManager &undo = doc.undoManager();
    if (auto *record = undo.lastRegisteredUndoWithTarget<LevelEditUndo>(&doc))
        return record;
    if (!undo.isUndoRegistrationEnabled())
        return nullptr;
    undo.registerUndoWithTarget(&doc, LevelEditUndo{&doc, {}, {}, {}, 0, {-1, -1, -1}});
    return undo.lastRegisteredUndoWithTarget<LevelEditUndo>(&doc);
}

// Sets one level, mark or part of a cue (the step holds the new value) and
// adds what it held to the record (none: not undoable). The caller holds the
// live-state lock and has checked the channel against the patch.
void applyStep(LevelEditUndo *record, const std::shared_ptr<QZCue> &cue, const LevelEditUndo::Run &step)
{
    LevelEditUndo::Run old = step;
    switch (step.kind) {
    case StepKind::Level:
        old.level = float(cue->levelForChannelSubindex(step.channel, step.subindex));
        cue->setChannelSubindexLevel(step.channel, step.subindex, step.level);
        break;
    case StepKind::Mark:
        old.mark = cue->markForChannelSubindex(step.channel, step.subindex);
        cue->setChannelSubindexMark(step.channel, step.subindex, step.mark);
        break;
    case StepKind::Part:
        old.part = cue->partForChannelSubindex(step.channel, step.subindex);
        cue->setChannelSubindexPart(step.channel, step.subindex, step.part);
        break;
    }
    if (record)
        record->add(cue, old);
}

void LevelEditUndo::operator()() const
{
    // What this puts back is recorded as the redo (or, redoing, the undo).
    LevelEditUndo *reverse = levelEditUndo(*doc);
    // The reverse holds as many runs and cues again: made room for at once,
    // a big edit's record (up to a run per level) is not moved as it grows.
    if (reverse && reverse->runs.empty()) {
        reverse->runs.reserve(runs.size());
        reverse->cues.reserve(cues.size());
    }
    const auto setup = doc->channelsSetup();
    // Newest run first; within a run every step sets a level, mark or part
    // of its own, so its steps go in order, and the reverse forms runs again.
    for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
        // Locked per run (at most a list's cues or a cue's channels): the
        // output pass never waits for the whole of a big edit's undo.
        std::lock_guard<std::recursive_mutex> guard(doc->liveStateLock());
        Run step = *run;
        for (quint32 k = 0; k < run->count; ++k) {
            step.channel = run->channelAt(k);
            if (channelInPatch(setup.get(), step.channel))
                applyStep(reverse, run->cue(*this, k), step);
        }
    }
}

// One undoable step of an edit through the document's setters.
void editStep(QZCueDocument &doc, const std::shared_ptr<QZCue> &cue, const LevelEditUndo::Run &step)
{
    if (!cue || !channelInPatch(doc.channelsSetup().get(), step.channel))
        return;
    LevelEditUndo *record = levelEditUndo(doc);
    std::lock_guard<std::recursive_mutex> guard(doc.liveStateLock());
    applyStep(record, cue, step);
}

} // namespace

void QZCueDocument::setCueChannelSubindexLevel(const std::shared_ptr<QZCue> &cue, qint64 channel, qint64 subindex,
                                               float level)
{
    trackDeferredLevelsBeforeEditOf(cue.get());
    editStep(*this, cue, {.channel = channel, .subindex = subindex, .level = level, .kind = StepKind::Level});
}

void QZCueDocument::setCueChannelSubindexMark(const std::shared_ptr<QZCue> &cue, qint64 channel, qint64 subindex,
                                              bool mark)
{
    trackDeferredLevelsBeforeEditOf(cue.get());
    editStep(*this, cue, {.channel = channel, .subindex = subindex, .kind = StepKind::Mark, .mark = mark});
}

void QZCueDocument::setCueChannelSubindexPart(const std::shared_ptr<QZCue> &cue, qint64 channel, qint64 subindex,
                                              qint64 part)
{
    trackDeferredLevelsBeforeEditOf(cue.get());
    editStep(*this, cue, {.channel = channel, .subindex = subindex, .part = part, .kind = StepKind::Part});
}

void QZCueDocument::recordCueChannelSubindexLevel(const std::shared_ptr<QZCue> &cue, qint64 channel,
                                                  qint64 subindex, float level)
{
    if (!cue || !channelInPatch(channelsSetup().get(), channel))
        return;
    if (refusesLevelEdit(*cue, channel, subindex))
        return;
    const QZQLevel *held = cue->qLevelForChannelSubindex(channel, subindex);
    const float from = held ? float(held->level()) : 0.0f;
    setCueChannelSubindexLevel(cue, channel, subindex, level);
    // The live cue's marks say what the operator holds over the subs; a
    // typed level marks it, a level from a door does not.
    if (!dynamic_cast<const QZLiveCue *>(cue.get()))
        setCueChannelSubindexMark(cue, channel, subindex, true);
    const QZQLevel *edited = cue->qLevelForChannelSubindex(channel, subindex);
    if (cue == m_batchCue && edited && trackingMode()) {
        QZQLevel old = *edited;
        old.setLevel(from);
        // Deferred levels stand at the batch's cue (trackDeferredLevelsUpToCue).
        m_deferredTracks.walked = cue;
        if (!m_deferredTracks.add(channel, old, float(edited->level()))) {
            trackDeferredLevels();
            m_deferredTracks.walked = cue;
            m_deferredTracks.add(channel, old, float(edited->level()));
        }
        return;
    }
    trackLevelOnFromCue(cue, channel, subindex, from);
}

bool QZCueDocument::refusesLevelEdit(const QZCue &cue, qint64 channel, qint64 subindex) const
{
    const auto *groups = dynamic_cast<const QZGroupList *>(m_groups.get());
    if (cue.presets().isEmpty() || !groups || m_cues->indexOfCue(&cue) == QZCue::kNotFound)
        return false;
    const float group = cue.channelSubindexIsSetByPresets(channel, subindex, *groups);
    if (group < 0)
        return false;
    const QString name = subindex == 0 ? QString::number(channel)
                                       : QStringLiteral("%1.%2").arg(channel).arg(subindex);
    const QString why = QStringLiteral("Cue %1 plays channel %2 from group %3: set the level in the group, or take "
                                       "the group out of the cue.")
                            .arg(cue.numberString(), name, QZCueNumberText::exactText(group));
    CTNotificationCenter::defaultCenter().postNotificationName(QLatin1String(kLevelRefusedNotification),
                                                               static_cast<const QZCueDocument *>(this),
                                                               {{QLatin1String(kRefusalKey), why}});
    return true;
}

void QZCueDocument::trackLevelOnFromCue(const std::shared_ptr<QZCue> &cue, qint64 channel, qint64 subindex,
                                        float from, bool undoable)
{
    trackDeferredLevels();
    const QZQLevel *edited = cue ? cue->qLevelForChannelSubindex(channel, subindex) : nullptr;
    if (!edited || !trackingMode())
        return;
    QZQLevel old = *edited;
    old.setLevel(from);
    TrackedEdits tracks{cue, {}};
    tracks.add(channel, old, float(edited->level()));
    walkTrackedEdits(tracks, std::numeric_limits<qint64>::max(), undoable);
}

bool QZCueDocument::TrackedEdits::add(qint64 channel, const QZQLevel &from, float level)
{
    const auto before = [](const TrackedEdit &edit, std::pair<qint64, qint64> key) {
        return std::pair(edit.channel, edit.froms.front().subindex()) < key;
    };
    const std::pair key(channel, from.subindex());
    // A range of channels comes in order: the new one goes last.
    auto at = !edits.empty() && !before(edits.back(), key) ? std::lower_bound(edits.begin(), edits.end(), key, before)
                                                           : edits.end();
    if (at == edits.end() || at->channel != channel || at->froms.front().subindex() != from.subindex()) {
        edits.insert(at, TrackedEdit{channel, level, {from}});
        return true;
    }
    // It joins only an edit whose level the cue still holds (set since by
    // another way, the two would stop apart).
    if (from.level() != double(at->level))
        return false;
    at->level = level;
    // The same level again stops at the same cues (sameStoredLevel reads the
    // level and its resolution): a range of cues set alike keeps two entries.
    const QZQLevel &last = at->froms.back();
    if (last.level() != from.level() || last.resolution() != from.resolution())
        at->froms.push_back(from);
    return true;
}

void QZCueDocument::walkTrackedEdits(TrackedEdits &tracks, qint64 last, bool undoable)
{
    const qint64 index = tracks.walked ? m_cues->indexOfCue(tracks.walked.get()) : QZCue::kNotFound;
    if (index == QZCue::kNotFound) {
        tracks.edits.clear();
        return;
    }
    LevelEditUndo *record = undoable && !tracks.edits.empty() ? levelEditUndo(*this) : nullptr;
    const auto *groups = dynamic_cast<const QZGroupList *>(m_groups.get());
    const qint64 end = std::min(last, m_cues->count() - 1);
    for (qint64 i = index + 1; i <= end && !tracks.edits.empty(); ++i) {
        const auto &next = m_cues->cueAtIndex(i);
        if (!QZTrackedLevels::tracksFrom(*next, *m_cues->cueAtIndex(i - 1))) {
            tracks.edits.clear();
            break;
        }
        // Locked per cue: the output pass never waits for more than one cue's levels.
        std::lock_guard<std::recursive_mutex> guard(liveStateLock());
        size_t kept = 0;
        for (TrackedEdit &edit : tracks.edits) {
            const qint64 subindex = edit.froms.front().subindex();
            // Only the cues that played the old value were tracking it: the
            // first cue that plays something else stops the edit, marked or not.
            // A cue that takes the level from a group it includes plays the
            // group's, whatever the edit writes: the edit stops there too.
            const QZQLevel *held = next->qLevelForChannelSubindex(edit.channel, subindex);
            if (!held || held->mark()
                || (!next->presets().isEmpty() && groups
                    && next->channelSubindexIsSetByPresets(edit.channel, subindex, *groups) >= 0))
                continue;
            // The edits before the first whose old level the cue holds have
            // stopped here; that one writes its level, and each later one
            // (whose old level is the one just written) its own over it.
            const auto from = std::find_if(edit.froms.begin(), edit.froms.end(), [&](const QZQLevel &old) {
                return StoredLevels::sameStoredLevel(*held, old);
            });
            if (from == edit.froms.end())
                continue;
            edit.froms.erase(edit.froms.begin(), from);
            if (float(held->level()) != edit.level)
                applyStep(record, next,
                          {.channel = edit.channel, .subindex = subindex, .level = edit.level,
                           .kind = StepKind::Level});
            if (&tracks.edits[kept] != &edit)
                tracks.edits[kept] = std::move(edit);
            ++kept;
        }
        tracks.edits.resize(kept);
    }
    if (end > index)
        tracks.walked = m_cues->cueAtIndex(end);
}

void QZCueDocument::trackDeferredLevels()
{
    if (m_deferredTracks.edits.empty())
        return;
    TrackedEdits tracks;
    std::swap(tracks, m_deferredTracks);
    if (trackingMode())
        walkTrackedEdits(tracks, std::numeric_limits<qint64>::max(), true);
}

void QZCueDocument::trackDeferredLevelsBeforeEditOf(const QZCue *cue)
{
    if (!m_deferredTracks.edits.empty() && cue != m_deferredTracks.walked.get())
        trackDeferredLevels();
}

void QZCueDocument::trackDeferredLevelsUpToCue(const std::shared_ptr<QZCue> &cue)
{
    if (m_deferredTracks.edits.empty() || cue == m_deferredTracks.walked)
        return;
    if (m_trackedCuesDepth > 0 && cue && trackingMode()) {
        const qint64 from = m_cues->indexOfCue(m_deferredTracks.walked.get());
        const qint64 to = m_cues->indexOfCue(cue.get());
        if (from != QZCue::kNotFound && to != QZCue::kNotFound && to > from) {
            walkTrackedEdits(m_deferredTracks, to, true);
            m_deferredTracks.walked = cue;
            return;
        }
    }
    trackDeferredLevels();
}

QZCueDocument::TrackedLevelsBatch::TrackedLevelsBatch(QZCueDocument &doc, std::shared_ptr<QZCue> cue)
    : m_doc(doc), m_outerCue(doc.m_batchCue)
{
    if (cue != m_outerCue)
        m_doc.trackDeferredLevelsUpToCue(cue);
    m_doc.m_batchCue = std::move(cue);
}

QZCueDocument::TrackedLevelsBatch::~TrackedLevelsBatch()
{
    // In a run of batches the levels wait for the next cue's batch; a batch
    // inside another cue's runs its own on now, so that the other cue's
    // levels start from its cue again.
    const bool wait = m_outerCue ? m_outerCue == m_doc.m_batchCue : m_doc.m_trackedCuesDepth > 0;
    if (!wait)
        m_doc.trackDeferredLevels();
    m_doc.m_batchCue = m_outerCue;
}

QZCueDocument::TrackedCuesBatch::TrackedCuesBatch(QZCueDocument &doc) : m_doc(doc)
{
    ++m_doc.m_trackedCuesDepth;
}

QZCueDocument::TrackedCuesBatch::~TrackedCuesBatch()
{
    // A cue batch still open runs the levels on when it ends.
    if (--m_doc.m_trackedCuesDepth == 0 && !m_doc.m_batchCue)
        m_doc.trackDeferredLevels();
}

void QZCueDocument::trackChangesOnFromCue(const std::shared_ptr<QZCue> &cue, const QZCue::ChannelArray &before)
{
    if (!cue || !trackingMode())
        return;
    const auto &channels = cue->channels();
    const size_t n = std::min(channels.size(), before.size());
    for (size_t i = 0; i < n; ++i)
        for (const QZQLevel &now : channels[i].levels()) {
            const QZQLevel *was = before[i].qLevelForSubindex(now.subindex());
            if (!was || was->level() != now.level())
                trackLevelOnFromCue(cue, qint64(i) + 1, now.subindex(), was ? float(was->level()) : 0.0f);
        }
}

void QZCueDocument::startNewCueFromCueBefore(QZCue &cue) const
{
    const qint64 index = m_cues->indexOfCue(&cue);
    if (index == QZCue::kNotFound || index == 0)
        return;
    cue.copyLevelsFromCue(*trackedLevels().playedCue(*m_cues->cueAtIndex(index - 1)));
    cue.markAll(false);
}

void QZCueDocument::markChangesOfCues(const std::vector<std::shared_ptr<QZCue>> &cues)
{
    for (const auto &cue : cues)
        if (cue)
            for (const auto &[channel, subindex] : trackedLevels().unmarkedChanges(*cue))
                setCueChannelSubindexMark(cue, channel, subindex, true);
}

double QZCueDocument::playedLevelForCueChannelSubindex(const QZCue &cue, qint64 channel, qint64 subindex) const
{
    return trackedLevels().levelForChannelSubindex(cue, channel, subindex);
}

void QZCueDocument::setCueWhat(const std::shared_ptr<QZCue> &cue, const std::optional<CTAttributedString> &what)
{
    if (!cue)
        return;
    undoManager().registerUndoWithTarget(cue.get(), [this, cue, old = cue->what()] { setCueWhat(cue, old); });
    cue->setWhat(what);
}

void QZCueDocument::setCueWhen(const std::shared_ptr<QZCue> &cue, const std::optional<CTAttributedString> &when)
{
    if (!cue)
        return;
    undoManager().registerUndoWithTarget(cue.get(), [this, cue, old = cue->when()] { setCueWhen(cue, old); });
    cue->setWhen(when);
}

void QZCueDocument::appendCueWhat(const std::shared_ptr<QZCue> &cue, const CTAttributedString &what)
{
    if (!cue)
        return;
    const auto old = cue->what();
    if (!old || old->isEmpty() || old->string() == QLatin1String(" ")) {
        setCueWhat(cue, what);
        return;
    }
    CTAttributedString joined = *old;
    joined.append(QStringLiteral("\n"), *joined.attributesAtIndex(joined.length() - 1));
    joined.append(what);
    setCueWhat(cue, joined);
}

void QZCueDocument::analyzeCues(const std::shared_ptr<QZCueList> &list)
{
    const auto cues = list ? list : currentCueList();
    const auto setup = channelsSetup();
    const auto attributes = CTTextAttributes::fontWithTextColor(QStringLiteral("Helvetica"), 9);
    for (const auto &cue : QZCueList::Cues(cues->cues())) {
        // What the cue plays, as GO would.
        const QString analysis = QZCueAnalyzer(setup.get(), 0).analyzeCue(*trackedLevels().playedCue(*cue));
        if (!analysis.isEmpty())
            appendCueWhat(cue, CTAttributedString(analysis, attributes));
    }
}

bool QZCueDocument::patchHilitedTo(const QString &addressText)
{
    // The patch is swapped whole, as every patch edit is: the output pass
    // never sees it half-changed, undo puts it back, and every window that
    // shows the patch hears of it.
    auto patch = channelsSetup()->copy();
    patch->makeSubchannelRefs();
    if (!patch->patchHighlightedChannelToString(addressText))
        return false;
    patch->makeSubchannelRefs();
    setChannelsSetupWithUndo(patch);
    updateDisplay();
    return true;
}

void QZCueDocument::sendCurrentCueToDMXInterface()
{
    if (m_sendCurrentCueHandler)
        m_sendCurrentCueHandler();
}

void QZCueDocument::updateSubBuffer()
{
    if (m_updateSubBufferHandler)
        m_updateSubBufferHandler();
}

void QZCueDocument::subChangedLevel(QZSub &sub, float level)
{
    if (m_subChanged)
        m_subChanged(sub, level);
}

void QZCueDocument::executeCueAction(const QZCueAction &action)
{
    if (m_cueActionHandler)
        m_cueActionHandler(action);
}

} // namespace tessaline
