/*
 * Keeps one channel's levels for one cue, as percentages, and does the level arithmetic on them:
 * access by subindex, merging another channel in, and writing the result out as refs, buffers,
 * text or byte records. The merges walk the source's levels and look each subindex up here, so one
 * that is missing on either side changes nothing and the layout stays as it was. The exports that
 * take a second channel pair by position instead, which relies on setupWithChannelTemplate having
 * laid both out from the same template. A level's mark steers many of these steps, as a filter, a
 * shield or a record of what was taken.
 */
#include "cues/QZQChannel.h"

#include "cues/QZChannelLevelRef.h"
#include "cues/QZCue.h"
#include "cues/StoredLevels.h"
#include "foundation/CTTextConversions.h"
#include "foundation/QZStringUtilities.h"
#include "patch/QZChannelTemplate.h"
#include "patch/QZChannelsSetup.h"
#include "patch/QZColorSubindexArray.h"
#include "patch/QZSubindexList.h"
#include "platform/CTNumberText.h"
#include "platform/KeyedArchive.h"

#include <QtEndian>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace tessaline {

namespace {

// Subindex 0 is the intensity and anything else counts as non-intensity. The ref and cue buffer
// exports pass this answer on as the htp flag.
bool isNonIntensity(const QZQLevel &level)
{
    return level.subindex() != 0;
}

void appendBigEndian32(QByteArray &data, quint32 value)
{
    char bytes[4];
    // The most significant byte goes first whatever the host's byte order, so a record reads the
    // same on every machine.
    qToBigEndian(value, bytes);
    data.append(bytes, 4);
}

} // namespace

QZQChannel::QZQChannel()
{
    // The 0 is the subindex, so a new channel can take an intensity before any template has laid
    // it out.
    m_levels.emplace_back(0);
}

QZQChannel::QZQChannel(const KeyedUnarchiver &coder)
{
    // An archive that holds no levels gives a channel with none, not even the intensity that the
    // default constructor adds.
    for (const KeyedUnarchiver &level : coder.nestedArchivesForKey(QStringLiteral("lvs")))
        m_levels.emplace_back(level);
}

void QZQChannel::encodeWithCoder(KeyedArchiver &coder) const
{
    coder.encodeArrayOfObjectsForKey(m_levels, QStringLiteral("lvs"));
}

qsizetype QZQChannel::pairedCount(const QZQChannel &other) const
{
    // The smaller count keeps a positional loop inside both lists when the layouts differ.
    return qsizetype(std::min(m_levels.size(), other.m_levels.size()));
}

const QZQLevel *QZQChannel::qLevelForSubindex(qint64 subindex) const
{
    // Levels stand in slot order, not sorted by subindex, so the search has to walk them; if a
    // subindex occurred twice, the first would win. The pointer returned leads into m_levels and
    // must not be kept across a change of that list.
    for (const QZQLevel &level : m_levels)
        if (level.subindex() == subindex)
            return &level;
    return nullptr;
}

QZQLevel *QZQChannel::qLevelForSubindex(qint64 subindex)
{
    // Casting const away is allowed because this overload runs on a non-const object, whose levels
    // are non-const too. Both overloads thus share one search.
    return const_cast<QZQLevel *>(std::as_const(*this).qLevelForSubindex(subindex));
}

double QZQChannel::levelForSubindex(qint64 subindex) const
{
    const QZQLevel *level = qLevelForSubindex(subindex);
    return level ? level->level() : 0;
}

double QZQChannel::levelForQLevelAtIndex(qsizetype index) const
{
    return index >= 0 && index < numberOfLevels() ? m_levels[index].level() : 0;
}

QString QZQChannel::levelStringForSubindex(qint64 subindex) const
{
    const QZQLevel *level = qLevelForSubindex(subindex);
    return level ? level->levelString() : QString();
}

QString QZQChannel::hexLevelStringForSubindex(qint64 subindex) const
{
    const QZQLevel *level = qLevelForSubindex(subindex);
    return level ? level->hexLevelString() : QString();
}

QString QZQChannel::dmxLevelStringForSubindex(qint64 subindex) const
{
    const QZQLevel *level = qLevelForSubindex(subindex);
    return level ? level->dmxLevelString() : QString();
}

void QZQChannel::setLevelForSubindex(float value, qint64 subindex)
{
    if (QZQLevel *level = qLevelForSubindex(subindex))
        level->setLevel(value);
}

void QZQChannel::setLevelWithStringForSubindex(const QString &text, qint64 subindex)
{
    if (QZQLevel *level = qLevelForSubindex(subindex))
        level->setLevelWithString(text);
}

void QZQChannel::setPartForSubindex(qint64 part, qint64 subindex)
{
    if (QZQLevel *level = qLevelForSubindex(subindex))
        level->setPart(part);
}

qint64 QZQChannel::partForSubindex(qint64 subindex) const
{
    const QZQLevel *level = qLevelForSubindex(subindex);
    return level ? level->part() : 0;
}

bool QZQChannel::markForSubindex(qint64 subindex) const
{
    const QZQLevel *level = qLevelForSubindex(subindex);
    return level && level->mark();
}

void QZQChannel::setMarkForSubindex(bool mark, qint64 subindex)
{
    if (QZQLevel *level = qLevelForSubindex(subindex))
        level->setMark(mark);
}

void QZQChannel::markAll(bool mark)
{
    for (QZQLevel &level : m_levels)
        level.setMark(mark);
}

void QZQChannel::flattenParts()
{
    for (QZQLevel &level : m_levels)
        level.setPart(0);
}

void QZQChannel::clearLevelsForSubindex(qint64 code)
{
    // Codes from 0 up go through the lookup, so clearing a subindex this channel lacks does
    // nothing. Negative codes are commands for the whole list.
    if (code >= 0) {
        setLevelForSubindex(0, code);
        return;
    }
    for (QZQLevel &level : m_levels) {
        if (code == -1) {
            level.setLevel(0);
        } else if (code == -3) {
            level.setLevel(100);
            level.setMark(false);
        } else {
            level.setLevel(0);
            level.setMark(false);
        }
    }
}

// Levels are compared as the show file keeps them: two levels that store
// alike (50 and H80's 50.196) are the same level, else a level that reads
// back a hair apart would be marked at the next save and not at the first.
void QZQChannel::markDifferencesWithChannel(const QZQChannel &other)
{
    // Pairing is by position, without a look at the subindex. An equal pair loses its mark just as
    // a differing one gains it, while levels past the smaller count keep the mark they had.
    const qsizetype n = pairedCount(other);
    for (qsizetype i = 0; i < n; ++i)
        m_levels[i].setMark(!StoredLevels::sameStoredLevel(m_levels[i], other.m_levels[i]));
}

bool QZQChannel::shouldSetHiliteForSubindexHtp(qint64 subindex, bool htp) const
{
    // With htp a level above 0 is enough, otherwise only the mark counts. A missing subindex gives
    // false either way.
    return htp ? levelForSubindex(subindex) > 0 : markForSubindex(subindex);
}

void QZQChannel::setupWithChannelTemplate(const QZChannelTemplate &channelTemplate)
{
    // The new list is built beside the old one because the lookups below still read the old
    // levels; the move at the end replaces them in one go. Levels without a ref in the template
    // are dropped, and a ref with a new subindex starts as a fresh level.
    QZQLevelList levels;
    const auto &refs = channelTemplate.subchannelrefs();
    levels.reserve(refs.size());
    for (const auto &ref : refs) {
        const qint64 subindex = ref->subindex();
        const QZQLevel *existing = qLevelForSubindex(subindex);
        // Fine subindices never hold a level of their own.
        if (existing && existing->subindex() >= 500)
            continue;
        QZQLevel level = existing ? *existing : QZQLevel(subindex);
        // Only the ref's first subchannel decides the resolution. Without subchannels a kept level
        // retains the one it had.
        const auto &subchannels = ref->subchannels();
        if (!subchannels.isEmpty())
            level.setResolution(subchannels.first()->resolution());
        levels.push_back(level);
    }
    m_levels = std::move(levels);
}

void QZQChannel::addChannelsToStringChannelString(QString &text, const QString &channelString) const
{
    // Channel string "12" with subindices 0 and 3 appends "12,12.3,". The last comma stays, so
    // calls for several channels can follow each other on one text.
    for (const QZQLevel &level : m_levels)
        text += level.subindex() == 0 ? channelString + QLatin1Char(',')
                                      : channelString + QLatin1Char('.') + QString::number(level.subindex())
                                            + QLatin1Char(',');
}

void QZQChannel::addLevelsToColorSubindexArray(QZColorSubindexArray &array) const
{
    for (const QZQLevel &level : m_levels)
        array.setSubindexValue(level.subindex(), float(level.level()));
}

void QZQChannel::printQChannel() const
{
    for (const QZQLevel &level : m_levels)
        level.printQLevel();
}

// ---- combining ----

void QZQChannel::setLevelsAndMarksFromQChannel(const QZQChannel &source)
{
    for (const QZQLevel &from : source.m_levels) {
        if (QZQLevel *to = qLevelForSubindex(from.subindex())) {
            to->setMark(from.mark());
            to->setLevel(float(from.level()));
            to->setPart(from.part());
        }
    }
}

void QZQChannel::copyLevelsFromQChannel(const QZQChannel &source)
{
    for (const QZQLevel &from : source.m_levels)
        if (QZQLevel *to = qLevelForSubindex(from.subindex()))
            to->setLevel(float(from.level()));
}

void QZQChannel::trackLevelsFromQChannel(const QZQChannel &source)
{
    // A mark here shields the level: it keeps its own value, and only unmarked levels follow the
    // source.
    for (const QZQLevel &from : source.m_levels)
        if (QZQLevel *to = qLevelForSubindex(from.subindex()); to && !to->mark())
            to->setLevel(float(from.level()));
}

void QZQChannel::copyLevelsFromUpdateQChannel(const QZQChannel &source)
{
    // The mirror image of trackLevelsFromQChannel: here the mark selects the levels to overwrite
    // instead of shielding them.
    for (const QZQLevel &from : source.m_levels)
        if (QZQLevel *to = qLevelForSubindex(from.subindex()); to && to->mark())
            to->setLevel(float(from.level()));
}

void QZQChannel::copyMarksFromQChannel(const QZQChannel &source)
{
    for (const QZQLevel &from : source.m_levels)
        if (QZQLevel *to = qLevelForSubindex(from.subindex()))
            to->setMark(from.mark());
}

void QZQChannel::copyLevelsFromQChannelSubindicesMark(const QZQChannel &source, const QZSubindexList &subindices,
                                                     bool mark)
{
    // Old marks go first so that afterwards the marks show just the levels taken by this call.
    // Without the mark argument the existing marks are left alone.
    if (mark)
        markAll(false);
    for (const QZQLevel &from : source.m_levels) {
        QZQLevel *to = qLevelForSubindex(from.subindex());
        if (!to || !subindices.containsSubindex(from.subindex()))
            continue;
        to->setLevel(float(from.level()));
        if (mark)
            to->setMark(true);
    }
}

void QZQChannel::mergeLevelsHTPFromQChannelTakeNonIntensity(const QZQChannel &source, bool takeNonIntensity)
{
    for (const QZQLevel &from : source.m_levels) {
        QZQLevel *to = qLevelForSubindex(from.subindex());
        if (!to)
            continue;
        // Intensity merges by highest value: 60 onto 40 gives 60, and 30 onto 40 stays 40. Other
        // subindices are not compared at all, so with takeNonIntensity the source's value replaces
        // this one even when it is lower.
        if (!isNonIntensity(from)) {
            if (from.level() > to->level())
                to->setLevel(float(from.level()));
        } else if (takeNonIntensity) {
            to->setLevel(float(from.level()));
        }
    }
}

void QZQChannel::copyLevelsFromQChannelAtPercentNimodeSkipMyMarkedMarks(const QZQChannel &source, float p,
                                                                       bool nimode, bool skipMyMarked, int marks)
{
    for (qsizetype i = 0; i < source.m_levels.size(); ++i) {
        const QZQLevel &from = source.m_levels[i];
        // Records of one channel layout hold their subindices in the same
        // order: look at the same place first.
        QZQLevel *to = i < m_levels.size() && m_levels[i].subindex() == from.subindex()
                           ? &m_levels[i]
                           : qLevelForSubindex(from.subindex());
        if (!to || (skipMyMarked && to->mark()))
            continue;
        // In nimode a non-intensity level bypasses both the percentage and the highest-value test:
        // a marked one is copied at full value, an unmarked one is ignored. Without nimode it
        // falls through and is scaled and compared like the intensity.
        if (nimode && from.subindex() >= 1) {
            if (!from.mark())
                continue;
            to->setLevel(float(from.level()));
            if (marks & 1)
                to->setMark(true);
            continue;
        }
        // At p 0.5 a source level of 80 counts as 40. It raises a level of 30 to 40, and leaves a
        // level of 50 and its mark alone.
        const double v = from.level() * p;
        if (v > to->level()) {
            to->setLevel(float(v));
            if (marks & 2)
                to->setMark(true);
        }
    }
}

void QZQChannel::copyLevelsFromQChannelAtPercentNimodeSkipMyMarkedSetMarks(const QZQChannel &source, float p,
                                                                          bool nimode, bool skipMyMarked,
                                                                          bool setMarks)
{
    // The value 3 sets both mark bits, so levels taken in nimode and raised levels are marked
    // alike; 0 marks neither.
    copyLevelsFromQChannelAtPercentNimodeSkipMyMarkedMarks(source, p, nimode, skipMyMarked, setMarks ? 3 : 0);
}

void QZQChannel::copyIntensityLevelFromQChannelAtPercent(const QZQChannel &source, float p)
{
    const QZQLevel *from = source.qLevelForSubindex(0);
    QZQLevel *to = qLevelForSubindex(0);
    if (!from || !to)
        return;
    const double v = from->level() * p;
    // Both tests are strict: a scaled level of 0, or one equal to the level here, neither writes
    // nor marks. A mark set here therefore means that this source raised the intensity.
    if (v > 0 && v > to->level()) {
        to->setLevel(float(v));
        to->setMark(true);
    }
}

void QZQChannel::copyNonIntensityLevelsFromQChannel(const QZQChannel &source)
{
    for (const QZQLevel &from : source.m_levels) {
        // Source marks choose what is copied, and each copy is marked in turn. Without that, a
        // later merge that reads only marked levels from this channel would pass over them.
        if (!isNonIntensity(from) || !from.mark())
            continue;
        if (QZQLevel *to = qLevelForSubindex(from.subindex())) {
            to->setLevel(float(from.level()));
            to->setMark(true);
        }
    }
}

void QZQChannel::copyLevelsFromQChannelAtPercentNiProportionalTo(const QZQChannel &source, float p,
                                                                 const QZQChannel &reference)
{
    for (qsizetype i = 0; i < source.m_levels.size(); ++i) {
        const QZQLevel &from = source.m_levels[i];
        QZQLevel *to = qLevelForSubindex(from.subindex());
        if (!to)
            continue;
        // Intensity merges by highest value and gets no mark for it, while a non-intensity level
        // is overwritten and marked. The reference is read at the source's position, not by
        // subindex, so those two need the same layout; past the reference's end the level here
        // stays as it was.
        if (from.subindex() <= 0) {
            const double v = from.level() * p;
            if (v > to->level())
                to->setLevel(float(v));
        } else if (from.mark() && i < reference.m_levels.size()) {
            const double r = reference.m_levels[i].level();
            // Moves from the reference's level to the source's as p goes from 0 to 1. Source 80,
            // reference 20 and p 0.25 give 80 - 60 * 0.75 = 35.
            to->setLevel(float(from.level() - (from.level() - r) * (1.0 - p)));
            to->setMark(true);
        }
    }
}

void QZQChannel::copyInhibitiveLevelsFromQChannelAtPercentNimode(const QZQChannel &source, float p, bool nimode)
{
    for (const QZQLevel &from : source.m_levels) {
        if (!from.mark() || (nimode && isNonIntensity(from)))
            continue;
        QZQLevel *to = qLevelForSubindex(from.subindex());
        if (!to)
            continue;
        const double v = from.level() * p;
        // The source acts as a ceiling, so only a lower value gets in. Source 50 at p 0.8 makes
        // 40: a level of 70 drops to 40 and is marked, a level of 30 is not touched.
        if (to->level() > v) {
            to->setLevel(float(v));
            to->setMark(true);
        }
    }
}

void QZQChannel::applyInhibitiveLevelsFrom(const QZQChannel &source)
{
    for (const QZQLevel &from : source.m_levels) {
        if (!from.mark())
            continue;
        // Scales where the method above caps: a source level of 50 turns 80 into 40, and one of
        // 100 leaves it at 80. No mark is set for the change.
        if (QZQLevel *to = qLevelForSubindex(from.subindex()))
            to->setLevel(float(from.level() * to->level() / 100.0));
    }
}

bool QZQChannel::copyLevelsFromQChannelAtPercentHtp(const QZQChannel &source, float p, bool htp)
{
    bool changed = false;
    for (const QZQLevel &from : source.m_levels) {
        QZQLevel *to = qLevelForSubindex(from.subindex());
        if (!to)
            continue;
        // With htp the source's marks play no part, and non-intensity levels too are raised when
        // the scaled value is higher. The return value becomes true only if at least one level
        // went up.
        if (htp) {
            const double v = from.level() * p;
            if (v > to->level()) {
                to->setLevel(float(v));
                to->setMark(true);
                changed = true;
            }
            continue;
        }
        if (!from.mark())
            continue;
        double v;
        // For -2 and -3 the source's marks only choose which levels move; its values are not read.
        // The step starts from the level here and is held within 0 to 100, so -2 takes 95 to 100
        // and -3 takes 4 to 0.
        if (p == -2)
            v = std::min(to->level() + 10.0, 100.0);
        else if (p == -3)
            v = std::max(to->level() - 10.0, 0.0);
        else
            v = from.level() * p;
        to->setLevel(float(v));
        to->setMark(true);
        // Each level written counts as a change, even if its value comes out the same, as with -2
        // on a level already at 100.
        changed = true;
    }
    return changed;
}

// The group's levels as its show file keeps them, so that a preset gives the
// same level before a save and after the show is opened again.
void QZQChannel::copyLevelsFromPresetQChannelUsingLevel(const QZQChannel &source, float level)
{
    for (const QZQLevel &from : source.m_levels) {
        if (!from.mark())
            continue;
        // Replaces the level here whether the result is higher or lower. A stored level of 80 used
        // at 50 percent gives 80 * 50 / 100 = 40; the product is formed in double and narrowed
        // once, at the end.
        if (QZQLevel *to = qLevelForSubindex(from.subindex()))
            to->setLevel(float(double(StoredLevels::levelAsStored(from)) * level / 100.0));
    }
}

// ---- exports ----

void QZQChannel::addAllLevelsToArrayCue(ChannelLevelRefs &array, const QZCue &cue) const
{
    // A ref points at the part itself, so the level's part index is resolved through the cue here.
    // Each level appends one ref, zero levels included, which keeps the refs in slot order.
    for (const QZQLevel &level : m_levels)
        array.append(QZChannelLevelRef::channelLevelRefWithLevelHtpPart(level.level(), isNonIntensity(level),
                                                                        cue.partForPartIndex(level.part())));
}

void QZQChannel::addAllLevelsToArrayUnlessMarkedInChannelCue(ChannelLevelRefs &array, const QZQChannel *other,
                                                             const QZCue &cue) const
{
    for (qsizetype i = 0; i < m_levels.size(); ++i) {
        const QZQLevel &level = m_levels[i];
        // A level marked in the other channel stands in for the one at the same position here, and
        // its own part index is looked up in the same cue. With a null other, or past its end,
        // this channel's level is used and its mark travels along as the take flag.
        if (other && i < other->m_levels.size() && other->m_levels[i].mark()) {
            const QZQLevel &theirs = other->m_levels[i];
            array.append(QZChannelLevelRef::channelLevelRefWithLevelHtpPart(
                theirs.level(), isNonIntensity(theirs), cue.partForPartIndex(theirs.part())));
        } else {
            array.append(QZChannelLevelRef::channelLevelRefWithLevelHtpTakePart(
                level.level(), isNonIntensity(level), level.mark(), cue.partForPartIndex(level.part())));
        }
    }
}

void QZQChannel::addAllLevelsToArrayIncludingNonIntensityIfMarkedCue(ChannelLevelRefs &array,
                                                                    const QZCue &cue) const
{
    for (const QZQLevel &level : m_levels) {
        // An unmarked non-intensity level still appends a ref, with level 0 and both flags off.
        // Leaving it out would shift every later ref away from its slot.
        if (isNonIntensity(level) && !level.mark())
            array.append(QZChannelLevelRef::channelLevelRefWithLevelHtpTakePart(0, false, false,
                                                                                cue.partForPartIndex(level.part())));
        else
            array.append(QZChannelLevelRef::channelLevelRefWithLevelHtpTakePart(
                level.level(), isNonIntensity(level), level.mark(), cue.partForPartIndex(level.part())));
    }
}

qint64 QZQChannel::addAllLevelsToCueBufferHtpBufferAtIndexMax(std::span<double> cueBuffer,
                                                             std::span<bool> htpBuffer, qint64 index,
                                                             qint64 max) const
{
    // One limit covers max and both buffers, so a single test guards the two writes below. max is
    // an end position, not a count: index 10 with max 12 leaves room for two levels.
    const qint64 limit = std::min({max, qint64(cueBuffer.size()), qint64(htpBuffer.size())});
    for (const QZQLevel &level : m_levels) {
        if (index < 0 || index >= limit)
            break;
        cueBuffer[size_t(index)] = level.level();
        htpBuffer[size_t(index)] = isNonIntensity(level);
        ++index;
    }
    return index;
}

qint64 QZQChannel::addAllLevelsToSubBufferTakeBufferAtIndexMaxUnlessMarkedInChannel(std::span<double> subBuffer,
                                                                                   std::span<bool> takeBuffer,
                                                                                   qint64 index, qint64 max,
                                                                                   const QZQChannel *other) const
{
    const qint64 limit = std::min({max, qint64(subBuffer.size()), qint64(takeBuffer.size())});
    // Counts the levels that fit: index 510, limit 512 and four levels give 2, and 512 is
    // returned. A negative index or a lack of room returns index unchanged before any slot is
    // worked out.
    const qint64 n = std::min(qint64(m_levels.size()), limit - index);
    if (index < 0 || n < 1)
        return index;
    for (qint64 i = 0; i < n; ++i) {
        const size_t slot = size_t(index + i);
        const QZQLevel &level = m_levels[i];
        // Both branches write both buffers, so nothing from an earlier fill remains in a slot. A
        // level taken from the other channel clears the take flag; otherwise the flag needs a mark
        // on a non-intensity level, so the intensity never sets it.
        if (other && i < other->m_levels.size() && other->m_levels[i].mark()) {
            subBuffer[slot] = other->m_levels[i].level();
            takeBuffer[slot] = false;
        } else {
            subBuffer[slot] = level.level();
            takeBuffer[slot] = level.mark() && isNonIntensity(level);
        }
    }
    return index + n;
}

qint64 QZQChannel::addAllLevelsToInhibitiveSubBufferAtIndexMaxUnlessMarkedInChannel(std::span<double> buffer,
                                                                                   qint64 index, qint64 max,
                                                                                   const QZQChannel *other) const
{
    const qint64 limit = std::min(max, qint64(buffer.size()));
    const qint64 n = std::min(qint64(m_levels.size()), limit - index);
    if (index < 0 || n < 1)
        return index;
    for (qint64 i = 0; i < n; ++i) {
        // Slots overridden by the other channel and slots of unmarked levels are not written, so
        // the buffer needs its starting values before this call. The index still moves past them.
        // What is written is a factor, not a percentage: level 75 becomes 0.75.
        if (other && i < other->m_levels.size() && other->m_levels[i].mark())
            continue;
        const QZQLevel &level = m_levels[i];
        if (level.mark())
            buffer[size_t(index + i)] = level.level() / 100.0;
    }
    return index + n;
}

namespace {

// Consecutive values from beginAt on, one per level, never past the array nor maxlength.
template <typename T, typename ToPercent>
qint64 readLevels(QZQLevelList &levels, std::span<const T> array, qint64 beginAt, qint64 maxlength,
                  ToPercent toPercent)
{
    qint64 index = beginAt;
    // Levels left over when the values run out keep what they had. maxlength is compared with the
    // index itself, so beginAt 4 with maxlength 6 reads two values and returns 6, where the next
    // channel's values begin.
    for (QZQLevel &level : levels) {
        if (index < 0 || index >= qint64(array.size()))
            break;
        level.setLevel(toPercent(array[size_t(index)]));
        if (++index >= maxlength)
            break;
    }
    return index;
}

} // namespace

qint64 QZQChannel::readLevelsFromArrayBeginAtMaxlength(std::span<const double> array, qint64 beginAt,
                                                       qint64 maxlength)
{
    return readLevels(m_levels, array, beginAt, maxlength, [](double value) { return float(value); });
}

qint64 QZQChannel::readLevelsFromDMXArrayBeginAtMaxlength(std::span<const quint8> array, qint64 beginAt,
                                                          qint64 maxlength)
{
    // Bytes are turned into percent on the way in, so m_levels holds the same unit whichever array
    // it was read from.
    return readLevels(m_levels, array, beginAt, maxlength, [](quint8 value) { return dmxLevelToPercent(value); });
}

void QZQChannel::setLevelsInArrayWithChannelNumberPartChannelsSetup(QList<double> &array, int channelNumber,
                                                                    qint64 part,
                                                                    const QZChannelsSetup &setup) const
{
    for (const QZQLevel &level : m_levels) {
        // Levels of other parts are passed over, so this call writes nothing to the array for
        // them. A zero level goes out as 0 for part 0 but as -1 for part 2.
        if (level.part() != part)
            continue;
        double value = level.level();
        // A named part marks its untouched levels apart from a real 0.
        if (part >= 1 && value == 0)
            value = -1;
        setup.setLevelInArrayForChannelSubindex(value, array, channelNumber, level.subindex());
    }
}

float QZQChannel::virtualIntensityLevelUsingSubBufferChannelSubOK(const QZQChannel *subBufferChannel,
                                                                  bool subOK) const
{
    const QZQLevel *mine = qLevelForSubindex(0);
    double level = mine ? mine->level() : 0;
    const QZQLevel *theirs = subBufferChannel ? subBufferChannel->qLevelForSubindex(0) : nullptr;
    // The other channel's intensity joins by highest value unless the one here is marked and subOK
    // is off. With 40 marked here and 70 there, the result is 0.4 without subOK and 0.7 with it. A
    // missing intensity here counts as 0 and cannot hold the other one back.
    if (theirs && !(mine && mine->mark() && !subOK))
        level = std::max(level, theirs->level());
    return float(level / 100.0);
}

void QZQChannel::addAllLevelsToArrayChannelNameArrayChannelNumber(QList<float> &levels, QStringList &names,
                                                                  int channelNumber) const
{
    for (const QZQLevel &level : m_levels) {
        // Both lists grow together, so they must have equal length on entry for entry i of one to
        // belong to entry i of the other. Subindex 3 of channel 12 is named "/channel/12.3"; zero
        // levels are included.
        levels.append(float(level.level()));
        names.append(stringWithFormat("/channel/%i.%i", channelNumber, int(level.subindex())));
    }
}

namespace {

// Settles the one value that the feedback exports report for slot i. The order of the tests
// matters: with marksFromSub a marked non-intensity level in sub replaces mine even when it is
// lower, then my own mark shuts sub out unless subOK is set, and only after that does the higher
// value win. Mine 60 against such a level of 20 gives 20 with marksFromSub and 60 without.
double feedbackLevel(const QZQLevel &mine, const QZQChannel *sub, qsizetype i, bool subOK, bool marksFromSub)
{
    const QZQLevel *theirs = sub && i < sub->levels().size() ? &sub->levels()[i] : nullptr;
    if (marksFromSub && theirs && theirs->mark() && isNonIntensity(*theirs))
        return theirs->level();
    if (!theirs || (!subOK && mine.mark()))
        return mine.level();
    return std::max(mine.level(), theirs->level());
}

} // namespace

void QZQChannel::addLevelsToArrayWithChannelNumberSubBufferChannelSubOKMasterLevel(
    QStringList &array, qint64 channelNumber, const QZQChannel *subBufferChannel, bool subOK,
    float masterLevel) const
{
    // The temporary holding the UTF-8 separator lives until this call returns, so the constData()
    // pointer used by the overload below stays valid throughout.
    addLevelsToArrayWithChannelNumberSubBufferChannelSubOKMasterLevel(array, channelNumber, subBufferChannel, subOK,
                                                                      masterLevel, universeSeparator().toUtf8());
}

void QZQChannel::addLevelsToArrayWithChannelNumberSubBufferChannelSubOKMasterLevel(
    QStringList &array, qint64 channelNumber, const QZQChannel *subBufferChannel, bool subOK, float masterLevel,
    const QByteArray &separator) const
{
    for (qsizetype i = 0; i < m_levels.size(); ++i) {
        // The text form passes false for marksFromSub and the binary form below passes true, so
        // the two can report different values for the same non-intensity slot.
        const double v = feedbackLevel(m_levels[i], subBufferChannel, i, subOK, false);
        // Tested before the master is applied, so a master of 0 still lists the level, with the
        // value 0.000000. The casts to long long match the %lli in the format.
        if (v > 0)
            array.append(stringWithFormat("%lli%s%lli=%f", static_cast<long long>(channelNumber),
                                          separator.constData(),
                                          static_cast<long long>(m_levels[i].subindex()), v * masterLevel));
    }
}

void QZQChannel::addLevelsToDataWithChannelNumberSubBufferChannelSubOKMasterLevel(
    QByteArray &data, qint32 channelNumber, const QZQChannel *subBufferChannel, bool subOK,
    float masterLevel) const
{
    for (qsizetype i = 0; i < m_levels.size(); ++i) {
        const double v = feedbackLevel(m_levels[i], subBufferChannel, i, subOK, true);
        if (v <= 0)
            continue;
        const float scaled = float(v * masterLevel);
        quint32 bits;
        // Copying the bytes yields the float's bit pattern without breaking the aliasing rules, so
        // the level can go through the same big-endian writer as the two integers. A scaled level
        // of 1.0 is sent as 3F 80 00 00.
        std::memcpy(&bits, &scaled, sizeof bits);
        appendBigEndian32(data, quint32(channelNumber));
        appendBigEndian32(data, quint32(qint32(m_levels[i].subindex())));
        appendBigEndian32(data, bits);
    }
}

} // namespace tessaline
