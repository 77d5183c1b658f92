/*
 * Implements the live cue, which stores stage levels itself but forwards its times and texts to
 * the next cue. Setting the current cue through setCurrentQZCue also works out the next one, and
 * from then on the accessors answer for that cue. A level set during a fade goes two ways, to the
 * fade buffer and into the live cue. The forwarding goes through fromNextCue and toNextCue, which
 * cope with a missing next cue.
 */
#include "cues/QZLiveCue.h"

#include "cues/QZCueDocumentInterface.h"
#include "cues/QZCueList.h"
#include "cues/QZFadeBufferInterface.h"
#include "patch/QZChannelsSetup.h"

namespace tessaline {

QZLiveCue::QZLiveCue(QZCueDocumentInterface *document, QZChannelsSetup *channelsSetup) : QZCue(document, channelsSetup) {}

std::shared_ptr<QZCue> QZLiveCue::copy() const
{
    return copyAs<QZLiveCue>();
}

void QZLiveCue::setWithCue(const QZCue &other)
{
    QZCue::setWithCue(other);
    // Current and next are shared with the other live cue, not cloned. When the source is a plain
    // cue, both keep what they had.
    if (const auto *live = dynamic_cast<const QZLiveCue *>(&other)) {
        m_currentcue = live->m_currentcue;
        m_nextcue = live->m_nextcue;
    }
    m_running = false;
    m_overriding = false;
}

void QZLiveCue::setCurrentQZCue(std::shared_ptr<QZCue> cue)
{
    setCurrentCue(std::move(cue));
    // Must follow the assignment, since the next cue is looked up from the current one. The plain
    // setCurrentCue leaves the next cue alone.
    updateNextCueForCurrentCue();
}

void QZLiveCue::updateNextCueForCurrentCue()
{
    QZCueDocumentInterface *doc = document();
    // Without a document or cue list the next cue stays as it was.
    if (!doc || !doc->cues())
        return;
    QZCueList &list = *doc->cues();
    auto next = list.nextCueLinkFx(m_currentcue.get(), true, false);
    m_nextcue = next ? next : list.initialCue();
}

void QZLiveCue::updateCurrentCuePresets(const QZGroupList &groups)
{
    // The live cue passes itself as the source for the update; a current cue without presets is
    // left untouched.
    if (m_currentcue && m_currentcue->numberOfPresets() > 0)
        m_currentcue->updatePresetsWithCue(groups, *this);
}

QString QZLiveCue::numberString() const
{
    return m_nextcue ? m_nextcue->numberString() : QString(QLatin1String(""));
}

double QZLiveCue::up() const
{
    // The member pointer still dispatches virtually, so an override in the next cue's class
    // answers.
    return fromNextCue(&QZCue::up);
}

void QZLiveCue::setUp(double t)
{
    // Without a next cue the value is dropped, not kept for later.
    toNextCue(&QZCue::setUp, t);
}

double QZLiveCue::upDelay() const
{
    // With no next cue this answers 0, not the -1 that means an unset delay.
    return fromNextCue(&QZCue::upDelay);
}

void QZLiveCue::setUpDelay(double t)
{
    toNextCue(&QZCue::setUpDelay, t);
}

double QZLiveCue::down() const
{
    return fromNextCue(&QZCue::down);
}

void QZLiveCue::setDown(double t)
{
    toNextCue(&QZCue::setDown, t);
}

double QZLiveCue::downDelay() const
{
    return fromNextCue(&QZCue::downDelay);
}

void QZLiveCue::setDownDelay(double t)
{
    toNextCue(&QZCue::setDownDelay, t);
}

double QZLiveCue::followon() const
{
    return fromNextCue(&QZCue::followon);
}

void QZLiveCue::setFollowon(double t)
{
    toNextCue(&QZCue::setFollowon, t);
}

float QZLiveCue::link() const
{
    return fromNextCue(&QZCue::link);
}

void QZLiveCue::setLink(float link)
{
    toNextCue(&QZCue::setLink, link);
}

std::optional<CTAttributedString> QZLiveCue::what() const
{
    return fromNextCue(&QZCue::what);
}

std::optional<CTAttributedString> QZLiveCue::when() const
{
    return fromNextCue(&QZCue::when);
}

std::shared_ptr<QZCueActions> QZLiveCue::actions() const
{
    return fromNextCue(&QZCue::actions);
}

QString QZLiveCue::upStringForCurrentPart() const
{
    return fromNextCue(&QZCue::upStringForCurrentPart);
}

QString QZLiveCue::downStringForCurrentPart() const
{
    return fromNextCue(&QZCue::downStringForCurrentPart);
}

QString QZLiveCue::upDelayStringForCurrentPart() const
{
    return fromNextCue(&QZCue::upDelayStringForCurrentPart);
}

QString QZLiveCue::downDelayStringForCurrentPart() const
{
    return fromNextCue(&QZCue::downDelayStringForCurrentPart);
}

QString QZLiveCue::labelStringWithLabel(const QString &label) const
{
    // Unlike the accessors above, the label speaks for the current cue.
    return m_currentcue ? m_currentcue->labelStringWithLabel(label) : QString(QLatin1String(""));
}

void QZLiveCue::setChannelSubindexLevel(qint64 channel, qint64 subindex, float level)
{
    QZCueDocumentInterface *doc = document();
    QZFadeBufferInterface *fadeBuffer = doc ? doc->fadeBuffer() : nullptr;
    // The flag catches re-entry: if the fade buffer sets a level here while a slot is being
    // pinned, it is only stored, and the override does not call itself without end.
    if (!fadeBuffer || !fadeBuffer->fading() || m_overriding) {
        QZCue::setChannelSubindexLevel(channel, subindex, level);
        return;
    }
    const auto setup = channelsSetup();
    if (!setup)
        return;
    // Any index outside the patch's slots, "not found" included, names no slot.
    const qint64 slot = setup->outputIndexForChannelSubindex(channel, subindex);
    // Valid slots run from 0 to the count minus one, so with 512 slots an index of 512 is refused.
    // The level is then neither pinned nor stored.
    if (slot < 0 || slot >= setup->numberOfSubchannelRefs())
        return;
    // Raised just for the call and lowered before the level is stored below.
    m_overriding = true;
    fadeBuffer->overrideFadeForChannelIndexLevel(slot, level);
    m_overriding = false;
    // The live cue holds the level too: a GO before the fade's next
    // read-back keeps what was set, not what the slot showed before.
    QZCue::setChannelSubindexLevel(channel, subindex, level);
}

} // namespace tessaline
