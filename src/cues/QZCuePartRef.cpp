/*
 * Gives the texts for a row of cue times. Each time method hands timeString a pair of QZCue
 * getters, one for the cue and one for a part, and the kind of row picks between them. A row
 * without a cue gives empty text.
 */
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
    // The single-part flag outranks the index: for cue 5 and index 0 the row reads "5" with the
    // flag and "5p1" without it.
    if (isMainPart())
        return m_cue->numberString();
    return m_cue->numberString() + QLatin1Char('p') + QString::number(m_partIndex + 1);
}

QString QZCuePartRef::timeString(QString (QZCue::*ofCue)() const, QString (QZCue::*ofPart)(qint64) const) const
{
    if (!m_cue)
        return QString();
    return isMainPart() ? ((*m_cue).*ofCue)() : ((*m_cue).*ofPart)(m_partIndex);
}

QString QZCuePartRef::upString() const
{
    return timeString(&QZCue::upString, &QZCue::upStringForPart);
}

QString QZCuePartRef::downString() const
{
    return timeString(&QZCue::downString, &QZCue::downStringForPart);
}

QString QZCuePartRef::upDelayString() const
{
    return timeString(&QZCue::upDelayString, &QZCue::upDelayStringForPart);
}

QString QZCuePartRef::downDelayString() const
{
    return timeString(&QZCue::downDelayString, &QZCue::downDelayStringForPart);
}

} // namespace tessaline
