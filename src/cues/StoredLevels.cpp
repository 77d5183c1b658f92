#include "cues/StoredLevels.h"

#include "cues/QZCue.h"
#include "cues/QZQChannel.h"
#include "cues/QZQLevel.h"
#include "foundation/CTTextConversions.h"
#include "platform/CTNumberText.h"

#include <QStringList>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace tessaline::StoredLevels {

namespace {

bool isEightBit(const QZQLevel &level)
{
    return level.resolution() == 1;
}

// Writes the value as QString::number(value, 'g', 9) does, and returns the
// end. std::to_chars writes the same text, but for a value exactly halfway
// between two nine-digit texts (its shortest text has ten digits ending in 5):
// it rounds that to even where Qt rounds away from zero, so Qt writes those.
char *writeNineDigits(char *at, char *end, double value)
{
    char shortest[32];
    const char *const stop = std::to_chars(shortest, shortest + sizeof shortest, value).ptr;
    int digits = 0;
    char last = 0;
    for (const char *c = shortest; c < stop && *c != 'e'; ++c)
        if (*c >= '0' && *c <= '9' && (digits > 0 || *c != '0')) {
            ++digits;
            last = *c;
        }
    if (digits != 10 || last != '5')
        return std::to_chars(at, end, value, std::chars_format::general, 9).ptr;
    const QByteArray text = QString::number(value, 'g', 9).toLatin1();
    const size_t size = std::min(size_t(text.size()), size_t(end - at));
    std::memcpy(at, text.constData(), size);
    return at + size;
}

// The level a hex step reads back as (the reader's sum for "H" and two digits).
float stepLevel(int step)
{
    return float(double(step) * 100.0 / 255.0);
}

} // namespace

int hexStep(const QZQLevel &level)
{
    return percentToDmxByte(double(float(level.level())));
}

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
    // Every level of a big show's cues passes here at each save and each
    // temporary copy: entries are written as bytes, each level's step worked
    // out once, and the text of a level the same as the entry's before (a
    // tracked show holds many) taken again rather than made.
    const auto &channels = cue.channels();
    QByteArray text;
    // Room for an entry of every channel ("512.0@30.1960793 "), so that the
    // text is not moved as it grows.
    text.reserve(qsizetype(channels.size()) * 18);
    char entry[64];
    char value[40];
    qsizetype valueSize = 0;
    float lastLevel = 0;
    for (size_t i = 0; i < channels.size(); ++i)
        for (const QZQLevel &level : channels[i].levels()) {
            if (!isEightBit(level))
                continue;
            const int step = hexStep(level);
            const float typed = float(level.level());
            // Left out: a level that reads back as 0, or as itself.
            if (step == 0 || typed == stepLevel(step))
                continue;
            char *const end = entry + sizeof entry;
            char *at = entry;
            if (!text.isEmpty())
                *at++ = ' ';
            at = std::to_chars(at, end, qint64(i) + 1).ptr;
            *at++ = '.';
            at = std::to_chars(at, end, level.subindex()).ptr;
            *at++ = '@';
            // Levels of step 0 (the only ones that are 0 or NaN) never come here.
            if (valueSize == 0 || typed != lastLevel) {
                valueSize = writeNineDigits(value, value + sizeof value, double(typed)) - value;
                lastLevel = typed;
            }
            text.append(entry, at - entry);
            text.append(value, valueSize);
        }
    // Null when no level needs it.
    return text.isEmpty() ? QString() : QString::fromLatin1(text);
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
        return stepLevel(hexStep(level));
    return float(percentFromLevelString(storedLevelText(level, true)));
}

} // namespace tessaline::StoredLevels
