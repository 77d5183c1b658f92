#include "document/QZCueDocument.h"

#include "cues/QZCue.h"
#include "cues/QZCueAnalyzer.h"
#include "cues/QZCueList.h"
#include "cues/QZDocumentSession.h"
#include "cues/QZFadeBufferInterface.h"
#include "cues/QZLiveCue.h"
#include "document/CTNotes.h"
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

} // namespace

void QZCueDocument::setCueChannelSubindexLevel(const std::shared_ptr<QZCue> &cue, qint64 channel, qint64 subindex,
                                               float level)
{
    if (!cue || !channelInPatch(channelsSetup().get(), channel))
        return;
    const float old = float(cue->levelForChannelSubindex(channel, subindex));
    undoManager().registerUndoWithTarget(cue.get(), [this, cue, channel, subindex, old] {
        setCueChannelSubindexLevel(cue, channel, subindex, old);
    });
    std::lock_guard<std::recursive_mutex> guard(liveStateLock());
    cue->setChannelSubindexLevel(channel, subindex, level);
}

void QZCueDocument::setCueChannelSubindexMark(const std::shared_ptr<QZCue> &cue, qint64 channel, qint64 subindex,
                                              bool mark)
{
    if (!cue || !channelInPatch(channelsSetup().get(), channel))
        return;
    const bool old = cue->markForChannelSubindex(channel, subindex);
    undoManager().registerUndoWithTarget(cue.get(), [this, cue, channel, subindex, old] {
        setCueChannelSubindexMark(cue, channel, subindex, old);
    });
    std::lock_guard<std::recursive_mutex> guard(liveStateLock());
    cue->setChannelSubindexMark(channel, subindex, mark);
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
        const QString analysis = QZCueAnalyzer(setup.get(), 0).analyzeCue(*cue);
        if (!analysis.isEmpty())
            appendCueWhat(cue, CTAttributedString(analysis, attributes));
    }
}

bool QZCueDocument::patchHilitedTo(const QString &addressText)
{
    if (!channelsSetup()->patchHighlightedChannelToString(addressText))
        return false;
    if (m_outputNeedsUpdate)
        m_outputNeedsUpdate();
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
