#include "document/QZCueDocument.h"

#include "cues/QZCue.h"
#include "cues/QZCueAnalyzer.h"
#include "cues/QZCueList.h"
#include "cues/QZDocumentSession.h"
#include "cues/QZFadeBufferInterface.h"
#include "cues/QZLiveCue.h"
#include "cues/StoredLevels.h"
#include "document/CTNotes.h"
#include "document/QZCueChannelsUndo.h"
#include "document/QZCueDocWindowAttributes.h"
#include "document/QZShowSettings.h"
#include "patch/QZChannelTranslations.h"
#include "patch/QZChannelsSetup.h"
#include "patch/QZSubindexList.h"
#include "platform/CTNotificationCenter.h"
#include "platform/CTNumberText.h"
#include "platform/CTUndoManager.h"
#include "platform/CTUserDefaults.h"

#include <algorithm>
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

// What one edit of a cue's levels, marks and parts replaced, step by step in
// the order it was set: a command over 2,048 channels keeps one record in one
// array instead of a closure per channel and parameter. Undo puts the old
// values back newest first, as separate closures would, through the same
// setters, which record the redo the same way.
struct ChannelStepsUndo
{
    enum class Kind : quint8 { Level, Mark, Part };
    struct Step // 32 bytes
    {
        qint64 channel;
        qint64 subindex;
        qint64 part = 0;
        float level = 0;
        Kind kind = Kind::Level;
        bool mark = false;
    };

    QZCueDocument *doc;
    std::shared_ptr<QZCue> cue;
    std::vector<Step> steps;

    void operator()() const
    {
        for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
            switch (it->kind) {
            case Kind::Level: doc->setCueChannelSubindexLevel(cue, it->channel, it->subindex, it->level); break;
            case Kind::Mark: doc->setCueChannelSubindexMark(cue, it->channel, it->subindex, it->mark); break;
            case Kind::Part: doc->setCueChannelSubindexPart(cue, it->channel, it->subindex, it->part); break;
            }
        }
    }
};

using StepKind = ChannelStepsUndo::Kind;

// Adds the step to the cue's record when that is still the newest action of
// the open undo group, else registers a fresh record holding it.
void registerChannelStepUndo(QZCueDocument &doc, const std::shared_ptr<QZCue> &cue, const ChannelStepsUndo::Step &step)
{
    CTUndoManager &undo = doc.undoManager();
    if (auto *record = undo.lastRegisteredUndoWithTarget<ChannelStepsUndo>(cue.get());
        record && record->doc == &doc) {
        record->steps.push_back(step);
        return;
    }
    ChannelStepsUndo record{&doc, cue, {}};
    record.steps.reserve(16);
    record.steps.push_back(step);
    undo.registerUndoWithTarget(cue.get(), std::move(record));
}

} // namespace

void QZCueDocument::setCueChannelSubindexLevel(const std::shared_ptr<QZCue> &cue, qint64 channel, qint64 subindex,
                                               float level)
{
    if (!cue || !channelInPatch(channelsSetup().get(), channel))
        return;
    const float old = float(cue->levelForChannelSubindex(channel, subindex));
    registerChannelStepUndo(*this, cue,
                            {.channel = channel, .subindex = subindex, .level = old, .kind = StepKind::Level});
    std::lock_guard<std::recursive_mutex> guard(liveStateLock());
    cue->setChannelSubindexLevel(channel, subindex, level);
}

void QZCueDocument::setCueChannelSubindexMark(const std::shared_ptr<QZCue> &cue, qint64 channel, qint64 subindex,
                                              bool mark)
{
    if (!cue || !channelInPatch(channelsSetup().get(), channel))
        return;
    const bool old = cue->markForChannelSubindex(channel, subindex);
    registerChannelStepUndo(*this, cue,
                            {.channel = channel, .subindex = subindex, .kind = StepKind::Mark, .mark = old});
    std::lock_guard<std::recursive_mutex> guard(liveStateLock());
    cue->setChannelSubindexMark(channel, subindex, mark);
}

void QZCueDocument::setCueChannelSubindexPart(const std::shared_ptr<QZCue> &cue, qint64 channel, qint64 subindex,
                                              qint64 part)
{
    if (!cue || !channelInPatch(channelsSetup().get(), channel))
        return;
    const qint64 old = cue->partForChannelSubindex(channel, subindex);
    registerChannelStepUndo(*this, cue,
                            {.channel = channel, .subindex = subindex, .part = old, .kind = StepKind::Part});
    std::lock_guard<std::recursive_mutex> guard(liveStateLock());
    cue->setChannelSubindexPart(channel, subindex, part);
}

void QZCueDocument::recordCueChannelSubindexLevel(const std::shared_ptr<QZCue> &cue, qint64 channel,
                                                  qint64 subindex, float level)
{
    if (!cue || !channelInPatch(channelsSetup().get(), channel))
        return;
    const QZQLevel *held = cue->qLevelForChannelSubindex(channel, subindex);
    const float from = held ? float(held->level()) : 0.0f;
    setCueChannelSubindexLevel(cue, channel, subindex, level);
    // The live cue's marks say what the operator holds over the subs; a
    // typed level marks it, a level from a door does not.
    if (!dynamic_cast<const QZLiveCue *>(cue.get()))
        setCueChannelSubindexMark(cue, channel, subindex, true);
    trackLevelOnFromCue(cue, channel, subindex, from);
}

void QZCueDocument::trackLevelOnFromCue(const std::shared_ptr<QZCue> &cue, qint64 channel, qint64 subindex,
                                        float from, bool undoable)
{
    if (!cue || !trackingMode())
        return;
    const qint64 index = m_cues->indexOfCue(cue.get());
    const QZQLevel *edited = cue->qLevelForChannelSubindex(channel, subindex);
    if (index == QZCue::kNotFound || !edited)
        return;
    const float level = float(edited->level());
    // Only the cues that played the old value were tracking it: the first
    // cue that plays something else stops the edit, marked or not.
    QZQLevel old = *edited;
    old.setLevel(from);
    for (qint64 i = index + 1; i < m_cues->count(); ++i) {
        const auto next = m_cues->cueAtIndex(i);
        const QZQLevel *held = next->qLevelForChannelSubindex(channel, subindex);
        if (!held || held->mark() || !QZTrackedLevels::tracksFrom(*next, *m_cues->cueAtIndex(i - 1)) ||
            !StoredLevels::sameStoredLevel(*held, old))
            return;
        if (float(held->level()) == level)
            continue;
        if (undoable) {
            setCueChannelSubindexLevel(next, channel, subindex, level);
        } else {
            std::lock_guard<std::recursive_mutex> guard(liveStateLock());
            next->setChannelSubindexLevel(channel, subindex, level);
        }
    }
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
