#include "cues/QZCuePartRef.h"

#include "cues/QZCue.h"

namespace tessaline {

std::shared_ptr<QZCuePartRef> QZCuePartRef::cuePartRefWithCuePartSingle(std::shared_ptr<QZCue> cue,
                                                                        qint64 partIndex, bool single)
{
    return std::make_shared<QZCuePartRef>(std::move(cue), partIndex, single);
}

QString QZCuePartRef::numberString() const
{
    if (!m_cue)
        return QString();
    if (isMainPart())
        return m_cue->numberString();
    return m_cue->numberString() + QLatin1Char('p') + QString::number(m_partIndex + 1);
}

QString QZCuePartRef::upString() const
{
    if (!m_cue)
        return QString();
    return isMainPart() ? m_cue->upString() : m_cue->upStringForPart(m_partIndex);
}

QString QZCuePartRef::downString() const
{
    if (!m_cue)
        return QString();
    return isMainPart() ? m_cue->downString() : m_cue->downStringForPart(m_partIndex);
}

QString QZCuePartRef::upDelayString() const
{
    if (!m_cue)
        return QString();
    return isMainPart() ? m_cue->upDelayString() : m_cue->upDelayStringForPart(m_partIndex);
}

QString QZCuePartRef::downDelayString() const
{
    if (!m_cue)
        return QString();
    return isMainPart() ? m_cue->downDelayString() : m_cue->downDelayStringForPart(m_partIndex);
}

} // namespace tessaline
