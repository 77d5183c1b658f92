/*
 * Gathers the levels a cue holds for highlighted channels into one row per subindex, in the order
 * the subindices are first met. addHilitedChannelsOfCue passes each match to the add method, which
 * either appends a row or merges the key into the row already there. Looking up a level, title or
 * subchannel by subindex goes through indexForSubindex and then a row accessor, so an absent
 * subindex arrives as row -1 and gets the out-of-range default. Adding does not clear earlier
 * rows, so a fresh list needs resetList() first.
 */
#include "app/inspector/QZSubindexLevelList.h"

#include "cues/QZCue.h"
#include "cues/QZQChannel.h"
#include "patch/QZChannelTemplate.h"
#include "patch/QZChannelsSetup.h"
#include "patch/QZColorSubindexArray.h"
#include "patch/QZSubchannel.h"

namespace tessaline {

void QZSubindexLevelList::addHilitedChannelsOfCue(const QZCue &cue, const QZChannelsSetup &setup)
{
    const auto &channels = cue.channels();
    // Walked on every redraw while levels move: the patch is read in place,
    // with no copy of each channel's template.
    const auto &templates = setup.templates();
    // Channel numbers start at 1 and the containers at 0, hence ch - 1 below. The shortest of the
    // three sizes ends the walk: with 3 channels in the cue, 5 in the setup and 2 templates, only
    // channels 1 and 2 are visited.
    const qint64 n = std::min<qint64>(qint64(channels.size()), setup.numberOfChannels());
    for (qint64 ch = 1; ch <= n && ch <= qint64(templates.size()); ++ch) {
        const auto &channelTemplate = templates[size_t(ch - 1)];
        if (!channelTemplate || !channelTemplate->highlight())
            continue;
        for (const QZQLevel &level : channels[size_t(ch - 1)].levels()) {
            if (auto subchannel = channelTemplate->subchannelForSubindex(level.subindex()))
                addSubindexLevelRefWithSubindexLevelSubchannel(level.subindex(), float(level.level()), subchannel,
                                                               channelTemplate, ch);
        }
    }
}

void QZSubindexLevelList::addSubindexLevelRefWithSubindexLevelSubchannel(
    qint64 subindex, float level, const std::shared_ptr<QZSubchannel> &subchannel,
    const std::shared_ptr<QZChannelTemplate> &channelTemplate, qint64 channel)
{
    QString key = subchannel ? subchannel->key() : QString();
    if (subindex == 0 && key.isEmpty())
        key = QStringLiteral("Intensity");
    const qint64 row = indexForSubindex(subindex);
    if (row < 0) {
        // A null key is stored as an empty string. Later channels with this subindex find the row
        // and leave its level, subchannel, template and channel as set here.
        m_refs.append({subindex, key.isNull() ? QString(QLatin1String("")) : key, level, subchannel,
                       channelTemplate, channel});
        return;
    }
    // The first channel keeps its level and subchannel; only the key grows.
    QZSubindexLevelRef &ref = m_refs[row];
    // Keys are compared without regard to case: "Pan" followed by "Tilt" gives "Pan, Tilt", and a
    // further "pan" adds nothing. The two-argument arg() fills both places in one pass, so a
    // percent sign inside a key is not taken for a placeholder.
    if (ref.key.isEmpty())
        ref.key = key;
    else if (!key.isEmpty() && !ref.key.contains(key, Qt::CaseInsensitive))
        ref.key = QStringLiteral("%1, %2").arg(ref.key, key);
}

qint64 QZSubindexLevelList::indexForSubindex(qint64 subindex) const
{
    for (qint64 i = 0; i < m_refs.size(); ++i)
        if (m_refs[i].subindex == subindex)
            return i;
    return -1;
}

qint64 QZSubindexLevelList::subindexAtIndex(qint64 row) const
{
    return row >= 0 && row < m_refs.size() ? m_refs[row].subindex : -1;
}

QString QZSubindexLevelList::keyAtIndex(qint64 row) const
{
    return row >= 0 && row < m_refs.size() ? m_refs[row].key : QString();
}

QString QZSubindexLevelList::titleForSubindex(qint64 subindex) const
{
    return keyAtIndex(indexForSubindex(subindex));
}

// The title must equal the whole key, so a joined row answers to "Pan, Tilt" and not to "Pan". The
// first matching row wins.
qint64 QZSubindexLevelList::subindexForTitle(const QString &title) const
{
    for (const auto &ref : m_refs)
        if (ref.key.compare(title, Qt::CaseInsensitive) == 0)
            return ref.subindex;
    return -1;
}

// A result of 0 can also be a stored level; containsSubindex tells the two apart.
float QZSubindexLevelList::levelForIndex(qint64 row) const
{
    return row >= 0 && row < m_refs.size() ? m_refs[row].level : 0.0f;
}

float QZSubindexLevelList::levelForSubindex(qint64 subindex) const
{
    return levelForIndex(indexForSubindex(subindex));
}

// Changes only this list's copy of the level, not the cue; resetList() drops it.
void QZSubindexLevelList::setLevelForIndex(float level, qint64 row)
{
    if (row >= 0 && row < m_refs.size())
        m_refs[row].level = level;
}

std::shared_ptr<QZSubchannel> QZSubindexLevelList::subchannelForIndex(qint64 row) const
{
    return row >= 0 && row < m_refs.size() ? m_refs[row].subchannel : nullptr;
}

std::shared_ptr<QZSubchannel> QZSubindexLevelList::subchannelForSubindex(qint64 subindex) const
{
    return subchannelForIndex(indexForSubindex(subindex));
}

// The pointer leads into the list's own storage, so use it before rows are added or the list is
// reset.
const QZSubindexLevelRef *QZSubindexLevelList::refForSubindex(qint64 subindex) const
{
    const qint64 row = indexForSubindex(subindex);
    return row < 0 ? nullptr : &m_refs[row];
}

// Hands over every row, not just those for colour.
void QZSubindexLevelList::addLevelsToColorSubindexArray(QZColorSubindexArray &array) const
{
    for (const auto &ref : m_refs)
        array.setSubindexValue(ref.subindex, ref.level);
}

} // namespace tessaline
