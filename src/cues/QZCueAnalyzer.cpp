/*
 * Puts one cue's levels into words, one line for each channel group that has something to say.
 * analyzeCue() walks the groups and passes the channels of each to analyzeCueForChannels(), which
 * gathers the distinct level texts and the uses found at each. m_levels and m_uses are parallel
 * lists filled through addLevelUse() and addUseForIndex(), and they hold one group at a time.
 */
#include "cues/QZCueAnalyzer.h"

#include "cues/QZCue.h"
#include "patch/QZChannelsSetup.h"
#include "patch/QZSubchannel.h"
#include "platform/CTNumberText.h"

namespace tessaline {

QZCueAnalyzer::QZCueAnalyzer(QZChannelsSetup *channelsSetup, qint64 subindex)
    : QZGroupExtractor(channelsSetup), m_subindex(subindex)
{
}

std::shared_ptr<QZCueAnalyzer> QZCueAnalyzer::cueAnalyzerWithChannelsSetupSubindex(QZChannelsSetup *channelsSetup,
                                                                                  qint64 subindex)
{
    return std::make_shared<QZCueAnalyzer>(channelsSetup, subindex);
}

QString QZCueAnalyzer::formatFloat(float value)
{
    return stringWithFormat("%lli", static_cast<long long>(roundHalfAway(value)));
}

bool QZCueAnalyzer::nonZeroLevel(const QString &level)
{
    // The second test lets through whatever text is not exactly "0", so a title passes whatever
    // number it parses to.
    return floatValue(level) > 0.0f || level != QLatin1String("0");
}

qsizetype QZCueAnalyzer::indexOfLevel(const QString &level) const
{
    return m_levels.indexOf(level);
}

void QZCueAnalyzer::addLevelUse(const QString &level, const QString &use)
{
    // Leaving before either append keeps m_levels and m_uses the same length.
    if (level.isNull())
        return;
    m_levels.append(level);
    m_uses.append(QStringList{use.isNull() ? QLatin1String("") : use});
}

void QZCueAnalyzer::addUseForIndex(const QString &use, qsizetype index)
{
    if (index < 0 || index >= m_uses.size())
        return;
    // A use is listed once per level, so the list sizes compared later count distinct uses, not
    // channels.
    if (!m_uses[index].contains(use))
        m_uses[index].append(use);
}

QString QZCueAnalyzer::analyzeCueForChannels(const QZCue &cue, const QList<qint64> &channels)
{
    m_levels.clear();
    m_uses.clear();
    const QZChannelsSetup *patch = channelsSetup();
    if (patch) {
        for (qint64 channel : channels) {
            const std::shared_ptr<QZSubchannel> subchannel = patch->subchannelForNumberSubindex(channel, m_subindex);
            if (!subchannel)
                continue;
            const float level = static_cast<float>(cue.levelForChannelSubindex(channel, m_subindex));
            QString text = subchannel->titleForDefinedValueAtLevel(level);
            // The title "-0" is replaced by the rounded level: 49.6 becomes "50".
            if (text == QLatin1String("-0"))
                text = formatFloat(level);
            const QString use = subchannel->use();
            const qsizetype i = indexOfLevel(text);
            if (i < 0)
                addLevelUse(text, use);
            else if (!use.isNull())
                addUseForIndex(use, i);
        }
    }

    // Stays null without a patch, without levels, or when the only level is "0"; analyzeCue() then
    // drops the group.
    QString result;
    if (m_levels.size() == 1) {
        if (nonZeroLevel(m_levels.first()))
            result = QLatin1Char('@') + m_levels.first();
    } else if (m_levels.size() == 2 && nonZeroLevel(m_levels.at(m_uses.at(0).size() > m_uses.at(1).size() ? 0 : 1))) {
        // The level with more uses leads and its uses are not named; a tie picks the second. "50"
        // with uses A and B and "20" with C give " @50 :  C @20 ".
        const qsizetype main = m_uses.at(0).size() > m_uses.at(1).size() ? 0 : 1;
        const qsizetype other = 1 - main;
        result = QStringLiteral(" @%1 : ").arg(m_levels.at(main));
        for (const QString &use : m_uses.at(other))
            result += QLatin1Char(' ') + use;
        result += QStringLiteral(" @%1 ").arg(m_levels.at(other));
    } else if (m_levels.size() >= 2) {
        // Also reached with two levels when the leading one is "0": only the other is then
        // written.
        result = QLatin1String("");
        for (qsizetype i = 0; i < m_levels.size(); ++i) {
            if (!nonZeroLevel(m_levels.at(i)))
                continue;
            for (const QString &use : m_uses.at(i))
                result += QLatin1Char(' ') + use;
            result += QStringLiteral(" @%1 ").arg(m_levels.at(i));
        }
    }
    m_levels.clear();
    m_uses.clear();
    return result;
}

QString QZCueAnalyzer::analyzeCue(const QZCue &cue)
{
    QString text = QLatin1String("");
    for (qsizetype i = 0; i < groupList().size(); ++i) {
        const QString line = analyzeCueForChannels(cue, channelList().at(i));
        if (!line.isNull())
            text += groupList().at(i) + line + QLatin1Char('\n');
    }
    return text;
}

} // namespace tessaline
