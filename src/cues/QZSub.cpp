/*
 * Adds the settings of a submaster to a cue and carries them through copying from another cue,
 * comparison and XML output. The base class does its part first in the first two, and the sub's
 * own settings follow. A new setting therefore has to be added to all three, and to the reader in
 * QZSubList.
 */
#include "cues/QZSub.h"

#include "foundation/CTXMLObject.h"

#include <bit>

namespace tessaline {

QZSub::QZSub(QZCueDocumentInterface *document, QZChannelsSetup *channelsSetup) : QZCue(document, channelsSetup)
{
    setWhen(std::nullopt);
}

QZSub::QZSub(ForCopy tag) : QZCue(tag) {}

std::shared_ptr<QZSub> QZSub::subWithDocumentChannelsSetupUptimeDowntime(QZCueDocumentInterface *document,
                                                                        QZChannelsSetup *channelsSetup, float up,
                                                                        float down)
{
    return newWithTimes<QZSub>(document, channelsSetup, up, down);
}

std::shared_ptr<QZCue> QZSub::copy() const
{
    return copyAs<QZSub>();
}

void QZSub::setWithCue(const QZCue &other)
{
    QZCue::setWithCue(other);
    // A plain cue has no sub settings to give, so this sub then keeps its own.
    const auto *sub = dynamic_cast<const QZSub *>(&other);
    if (!sub)
        return;
    setNonIntensityMode(sub->nonIntensityMode());
    setInhibitive(sub->inhibitive());
    setNonIntensitySetsLive(sub->nonIntensitySetsLive());
    setIndependent(sub->independent());
    setMasterLevel(sub->masterLevel());
    // The text is returned by value, so the other sub's lock is released before this one's is
    // taken; the two are not held together, even when a sub is set from itself.
    setEffectString(sub->effectString());
}

bool QZSub::holdsTheSameAs(const QZCue &other, ChannelRecords records) const
{
    if (!QZCue::holdsTheSameAs(other, records))
        return false;
    // Of the same kind, as the above checked.
    const auto &sub = static_cast<const QZSub &>(other);
    // The master level is compared bit by bit: a NaN equals the same NaN, while 0 and -0 differ.
    return nonIntensityMode() == sub.nonIntensityMode() && inhibitive() == sub.inhibitive()
           && nonIntensitySetsLive() == sub.nonIntensitySetsLive() && independent() == sub.independent()
           && std::bit_cast<quint64>(masterLevel()) == std::bit_cast<quint64>(sub.masterLevel())
           && effectString() == sub.effectString();
}

void QZSub::addCSVSummaryToMutableString(QString &text) const
{
    addNumberAndWhatCSVLine(text);
}

QString QZSub::effectString() const
{
    std::lock_guard<std::mutex> guard(m_effectLock);
    return m_effectString;
}

void QZSub::setEffectString(const QString &effect)
{
    std::lock_guard<std::mutex> guard(m_effectLock);
    m_effectString = effect;
}

void QZSub::addDataToXMLRoot(CTXMLObject &root) const
{
    // Written whether on or off because a new sub starts with it on; the three flags below start
    // off, so leaving them out means off to the reader.
    root.addChildWithIdentBoolData(QStringLiteral("nimode"), nonIntensityMode());
    root.addChildWithIdentIfTrueBOOLData(QStringLiteral("inhibitive"), inhibitive());
    root.addChildWithIdentIfTrueBOOLData(QStringLiteral("independent"), independent());
    root.addChildWithIdentIfTrueBOOLData(QStringLiteral("ni_live"), nonIntensitySetsLive());
    // Written for each sub, though the reader takes it only when live levels are to be restored.
    root.addChildWithIdentFloatData(QStringLiteral("level"), float(masterLevel()));
    const QString marked = markedChannelString();
    if (!marked.isEmpty())
        root.addChildWithIdentData(QStringLiteral("marked"), marked);
    const QString effect = effectString();
    if (!effect.isEmpty())
        root.addChildWithIdentData(QStringLiteral("effect"), effect);
}

} // namespace tessaline
