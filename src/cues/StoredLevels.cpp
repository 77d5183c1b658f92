#include "cues/StoredLevels.h"

#include "cues/QZCue.h"
#include "cues/QZQChannel.h"
#include "cues/QZQLevel.h"
#include "foundation/CTTextConversions.h"
#include "platform/CTNumberText.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace tessaline::StoredLevels {

namespace {

bool isEightBit(const QZQLevel &level)
{
    return level.resolution() == 1;
}

// The 0-255 value the hex text holds (as hexLevelStringFromPercent writes it).
qint64 hexStep(const QZQLevel &level)
{
    return std::clamp<qint64>(roundHalfAway(double(float(level.level())) / 100.0 * 255.0), 0, 255);
}

} // namespace

QString storedLevelText(const QZQLevel &level, bool hex)
{
    if (!isEightBit(level))
        return stringWithFormat("%3.5f", level.level());
    return level.asciiStringWithHex(hex);
}

bool storesAsZero(const QZQLevel &level, bool hex)
{
    if (level.level() == 0)
        return true;
    if (!isEightBit(level))
        return percentFromLevelString(storedLevelText(level, hex)) == 0.0;
    return hex ? hexStep(level) == 0 : roundHalfAway(level.level()) == 0;
}

bool sameStoredLevel(const QZQLevel &a, const QZQLevel &b)
{
    if (a.level() == b.level())
        return true;
    if (isEightBit(a) && isEightBit(b))
        return hexStep(a) == hexStep(b);
    return storedLevelText(a, true) == storedLevelText(b, true);
}

QString exactLevelsText(const QZCue &cue)
{
    QStringList entries;
    const auto &channels = cue.channels();
    for (size_t i = 0; i < channels.size(); ++i)
        for (const QZQLevel &level : channels[i].levels())
            if (isEightBit(level) && !storesAsZero(level, true) && float(level.level()) != levelAsStored(level))
                entries << QStringLiteral("%1.%2@%3")
                               .arg(qint64(i) + 1)
                               .arg(level.subindex())
                               .arg(QString::number(double(float(level.level())), 'g', 9));
    return entries.isEmpty() ? QString() : entries.join(u' ');
}

void takeExactLevels(QZCue &cue, const QString &text)
{
    const qint64 count = cue.numberOfChannels();
    for (const QString &entry : text.split(u' ', Qt::SkipEmptyParts)) {
        const qsizetype at = entry.indexOf(u'@');
        const qsizetype dot = entry.indexOf(u'.');
        if (at < 0 || dot < 0 || dot > at)
            continue;
        bool channelOK = false, subindexOK = false, levelOK = false;
        const qint64 channel = entry.left(dot).toLongLong(&channelOK);
        const qint64 subindex = entry.mid(dot + 1, at - dot - 1).toLongLong(&subindexOK);
        const double value = entry.mid(at + 1).toDouble(&levelOK);
        if (!channelOK || !subindexOK || !levelOK || channel < 1 || channel > count || !std::isfinite(value)
            || value < 0 || value > 100)
            continue;
        const QZQLevel *level = cue.qLevelForChannelSubindex(channel, subindex);
        if (!level || !isEightBit(*level))
            continue;
        QZQLevel exact = *level;
        exact.setLevel(float(value));
        if (hexStep(exact) == hexStep(*level))
            cue.setChannelSubindexLevel(channel, subindex, float(value));
    }
}

float levelAsStored(const QZQLevel &level)
{
    if (level.level() == 0)
        return 0.0f;
    // The same sum as the reader's for "H" and two digits.
    if (isEightBit(level))
        return float(double(hexStep(level)) * 100.0 / 255.0);
    return float(percentFromLevelString(storedLevelText(level, true)));
}

} // namespace tessaline::StoredLevels
