/*
 * Builds two parallel lists from the patch: the name at an index belongs to the channel list at
 * the same index. Both must grow together, as addGroupChannel does. With channels 1 to 3 named A,
 * B, A the names are A, B and the channels {1, 3}, {2}. The constructor extracts once; after
 * setChannelsSetup or a patch change the lists stay old until extraction is called again.
 */
#include "cues/QZGroupExtractor.h"

#include "patch/QZChannelPart.h"
#include "patch/QZChannelsSetup.h"

namespace tessaline {

QZGroupExtractor::QZGroupExtractor(QZChannelsSetup *channelsSetup) : m_channelsSetup(channelsSetup)
{
    extractGroupsFromChannelsSetup();
}

qsizetype QZGroupExtractor::indexOfGroup(const QString &name) const
{
    return m_grouplist.indexOf(name);
}

void QZGroupExtractor::addGroupChannel(const QString &name, qint64 channel)
{
    if (!isGroupName(name))
        return;
    // Appends without looking for the name, so callers check indexOfGroup first to avoid a second
    // entry.
    m_grouplist.append(name);
    m_chanlist.append(QList<qint64>{channel});
}

void QZGroupExtractor::extractGroupsFromChannelsSetup()
{
    m_grouplist.clear();
    m_chanlist.clear();
    if (!m_channelsSetup)
        return;
    const qint64 count = m_channelsSetup->numberOfChannels();
    for (qint64 channel = 1; channel <= count; ++channel) {
        const QString name = groupNameForChannel(*m_channelsSetup, channel);
        if (!isGroupName(name))
            continue;
        const qsizetype i = indexOfGroup(name);
        if (i >= 0)
            m_chanlist[i].append(channel);
        else
            addGroupChannel(name, channel);
    }
}

QString QZGroupExtractor::groupNameForChannel(const QZChannelsSetup &channelsSetup, qint64 channel)
{
    const std::shared_ptr<QZChannelPart> part = channelsSetup.partForChannelNumberSubindex(channel, 0);
    return part ? part->group() : QString();
}

bool QZGroupExtractor::isGroupName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(" ");
}

} // namespace tessaline
