/*
 * Writes a cue, group or sub as a block of text lines: heading, optional text, times and levels
 * part by part, then follow and link. Both asciiStringWithOptions() overloads go through
 * appendCue(), which calls the other writers in the order the lines must have and hands the option
 * bits down. Levels are collected as bytes by appendEntries() and turned into text once per part.
 * The running column is passed in and returned, so that one line can hold entries of several
 * channels.
 */
#include "cues/QZCueAsciiWriter.h"

#include "cues/QZCue.h"
#include "cues/QZCueList.h"
#include "cues/QZGroup.h"
#include "cues/QZQChannel.h"
#include "cues/QZSub.h"
#include "cues/StoredLevels.h"
#include "foundation/CTTextConversions.h"
#include "foundation/QZStringUtilities.h"
#include "platform/CTNumberText.h"

#include <charconv>
#include <vector>

namespace tessaline {

namespace {

bool isGroup(const QZCue &cue)
{
    // Goes by the dynamic type, so a class derived from QZGroup counts as a group too.
    return dynamic_cast<const QZGroup *>(&cue) != nullptr;
}

bool isSub(const QZCue &cue)
{
    return dynamic_cast<const QZSub *>(&cue) != nullptr;
}

// Shared walk of the intensity and the non-intensity entries, written as
// bytes (digits, letters and blanks): a big show's cues write every level
// they hold at each save and temporary copy.
int appendEntries(const QZQChannel &channel, QByteArray &text, QByteArrayView channelString, qint64 part, bool hex,
                  int column, bool intensity, bool heldOnly = false)
{
    // The column is the number of entries already on the current line. Coming in with 8, a channel
    // with two matching levels fills that line with the first, gets a line break, and starts a new
    // line with the second, returning 1.
    for (const QZQLevel &level : channel.levels()) {
        if (level.part() != part || level.isIntensity() != intensity)
            continue;
        // An 8-bit level in hex is its step; its step 0 reads back as 0.
        const bool hexStep = hex && level.resolution() == 1;
        const int step = hexStep ? StoredLevels::hexStep(level) : 0;
        // The cue's own levels that read back as 0 are left out (a trace
        // below the text's resolution too, so that it is not written once as
        // 0 and then left out); a named part writes every level it holds.
        // A group written as it holds writes its marked levels alone, 0 too.
        if (heldOnly ? !level.mark()
                     : part == 0 && (hexStep ? step == 0 : StoredLevels::storesAsZero(level, hex)))
            continue;
        // The keyword is written only with the first entry of a line, so a part without entries
        // leaves no bare "Chan " behind.
        if (column == 0)
            text += intensity ? QByteArrayView("Chan ") : QByteArrayView("$$sChan ");
        text += channelString;
        if (!intensity) {
            // 24 bytes hold the longest 64-bit number, 20 characters with its sign. to_chars()
            // writes no closing zero, so the length is taken from the end pointer.
            char subindex[24];
            const char *const end = std::to_chars(subindex, subindex + sizeof subindex, level.subindex()).ptr;
            text += '.';
            text.append(subindex, end - subindex);
        }
        text += '@';
        if (hexStep)
            appendHexStep(text, step);
        else
            text += StoredLevels::storedLevelText(level, hex).toLatin1();
        text += ' ';
        // A full line is closed at once and the column goes back to 0. The caller therefore ends a
        // line only when the returned column is not 0.
        if (++column >= QZCueAsciiWriter::kEntriesPerLine) {
            text += '\n';
            column = 0;
        }
    }
    return column;
}

// The same, appended to a text.
int appendEntries(const QZQChannel &channel, QString &text, const QString &channelString, qint64 part, bool hex,
                  int column, bool intensity)
{
    // The entries are gathered in their own array and then added to the text. A line that is not
    // full stays open, so the caller must carry the column on or end the line itself.
    QByteArray entries;
    column = appendEntries(channel, entries, channelString.toLatin1(), part, hex, column, intensity);
    text += QLatin1StringView(entries);
    return column;
}

void appendChannels(const QZCue &cue, QString &text, qint64 part, int options)
{
    const bool hex = options & QZCueAsciiWriter::kHexLevels;
    // The held-levels bit has an effect on groups alone; for a cue or a sub it is ignored here.
    const bool heldOnly = (options & QZCueAsciiWriter::kHeldGroupLevels) && isGroup(cue);
    const auto &channels = cue.channels();
    QByteArray block;
    // Room for every level's entry ("512@Hff "), so the block grows rarely.
    block.reserve(qsizetype(channels.size()) * 10 + 64);
    // Intensity goes first, over all channels, then the other subchannels if asked for. The two
    // kinds start their lines with different keywords, so each pass begins at column 0 and closes
    // its own last line.
    for (const bool intensity : {true, false}) {
        if (!intensity && !(options & QZCueAsciiWriter::kSubchannelLines))
            break;
        int column = 0;
        char number[24];
        for (size_t i = 0; i < channels.size(); ++i) {
            // Element 0 is channel 1. The view points into the buffer, which the next round
            // overwrites, so it must not be kept.
            const QByteArrayView numberText(number, std::to_chars(number, number + sizeof number, qint64(i) + 1).ptr);
            column = appendEntries(channels[i], block, numberText, part, hex, column, intensity, heldOnly);
        }
        if (column != 0)
            block += '\n';
    }
    text += QLatin1StringView(block);
}

// A copy of the group whose levels it does not hold are 0.
std::shared_ptr<QZCue> heldLevelsOf(const QZCue &group)
{
    // The change is made on a copy, since the caller's group must keep its unmarked levels. Each
    // channel's level list is taken out, changed and set back.
    auto held = group.copy();
    QZCue::ChannelArray channels = held->channels();
    for (QZQChannel &channel : channels) {
        QZQLevelList levels = channel.levels();
        for (QZQLevel &level : levels)
            if (!level.mark())
                level.setLevel(0);
        channel.setLevels(std::move(levels));
    }
    held->setChannels(std::move(channels));
    return held;
}

void appendCue(const QZCue &cue, QString &text, int options)
{
    // The heading begins with a line break, so a blank line parts each block from the one before:
    // "\nCue 2.25\n".
    text += QZCueAsciiWriter::initMutableAsciiString(cue);
    text += QZCueAsciiWriter::asciiNumberString(cue.number());
    text += u'\n';
    if (options & QZCueAsciiWriter::kTextLine) {
        // A text that is empty or a single blank writes no line.
        const QString line = cue.whatAsciiTextString();
        if (!line.isEmpty() && line != QLatin1String(" ")) {
            text += QLatin1StringView("Text ");
            text += line;
            text += u'\n';
        }
    }
    // Part 0 is the cue's own share, and named parts follow from 1. With two named parts the loop
    // runs three times and writes "Part 1" to "Part 3"; with none it runs once and writes no Part
    // line.
    const qint64 named = cue.numberOfParts();
    for (qint64 p = 0; p <= named; ++p) {
        if (named > 0)
            text += stringWithFormat("Part %lli\n", p + 1);
        QZCueAsciiWriter::addUpDownToAsciiStringForPart(cue, text, p);
        // The dimmer levels are worked out from the cue itself, so a group's unmarked levels must
        // be zeroed beforehand in a copy. That temporary copy lives until the call returns.
        if (options & QZCueAsciiWriter::kDimmersAsChannels)
            QZCueAsciiWriter::addDimmersAsChannelsToAsciiStringPartHexFormat(
                (options & QZCueAsciiWriter::kHeldGroupLevels) && isGroup(cue) ? *heldLevelsOf(cue) : cue, text, p,
                options & QZCueAsciiWriter::kHexLevels);
        else
            appendChannels(cue, text, p, options);
    }
    QZCueAsciiWriter::addLinkFollowToAsciiString(cue, text);
}

} // namespace

QString QZCueAsciiWriter::asciiNumberString(float number)
{
    // 2.25 is first "2.250" and then "2.25"; 100 is "100.000", then "100." and "100". The point
    // stops the loop, so the zeros of the whole number stay.
    QString text = stringWithFormat("%.3f", double(number));
    if (text.contains(u'.')) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
    }
    // A tiny negative number such as -0.0001 rounds to "-0.000" and is trimmed to "-0".
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

QString QZCueAsciiWriter::initMutableAsciiString(const QZCue &cue)
{
    if (isGroup(cue))
        return QStringLiteral("\nGroup ");
    if (isSub(cue))
        return QStringLiteral("\nSub ");
    return QStringLiteral("\nCue ");
}

void QZCueAsciiWriter::addUpDownToAsciiStringForPart(const QZCue &cue, QString &text, qint64 part)
{
    if (isGroup(cue))
        return;
    // Part 0 uses the cue's own times. An index without a part writes nothing.
    if (part == 0) {
        cue.cuetime().addUpDownToAsciiString(text);
    } else if (const auto named = cue.partForPartIndex(part)) {
        named->cuetime().addUpDownToAsciiString(text);
    }
}

void QZCueAsciiWriter::addLinkFollowToAsciiString(const QZCue &cue, QString &text)
{
    if (isGroup(cue) || isSub(cue))
        return;
    // Zero counts as set, so a follow-on time of 0 still gets its line; only a negative value
    // means none.
    if (cue.followon() >= 0)
        text += QStringLiteral("Followon ") + cue.followonString() + u'\n';
    if (cue.link() >= 0)
        text += QStringLiteral("Link ") + asciiNumberString(cue.link()) + u'\n';
}

int QZCueAsciiWriter::appendAsciiToMutableStringChannelStringPartHexColumn(const QZQChannel &channel,
                                                                           QString &text,
                                                                           const QString &channelString,
                                                                           qint64 part, bool hex, int column)
{
    return appendEntries(channel, text, channelString, part, hex, column, true);
}

int QZCueAsciiWriter::appendSubchannelAsciiToMutableStringChannelStringPartHexColumn(
    const QZQChannel &channel, QString &text, const QString &channelString, qint64 part, bool hex, int column)
{
    return appendEntries(channel, text, channelString, part, hex, column, false);
}

void QZCueAsciiWriter::addChannelsToAsciiStringPartOptions(const QZCue &cue, QString &text, qint64 part,
                                                           int options)
{
    appendChannels(cue, text, part, options);
}

void QZCueAsciiWriter::addDimmersAsChannelsToAsciiStringPartHexFormat(const QZCue &cue, QString &text,
                                                                      qint64 part, bool hex)
{
    // Element i is written as channel i + 1, and zeros are left out: levels 0, 50, 0 give a single
    // entry, for channel 2.
    const QList<double> levels = cue.dimmerLevelsForPart(part);
    int column = 0;
    for (qsizetype i = 0; i < levels.size(); ++i) {
        const double level = levels[i];
        if (level == 0)
            continue;
        if (column == 0)
            text += QStringLiteral("Chan ");
        // A negative level passes the test for zero above and is written as 0.
        text += QString::number(i + 1) + u'@' + QZStringUtilities::stringWithLevelHexFormat(std::max(level, 0.0), hex)
            + u' ';
        if (++column >= kEntriesPerLine) {
            text += u'\n';
            column = 0;
        }
    }
    if (column != 0)
        text += u'\n';
}

QString QZCueAsciiWriter::asciiStringWithOptions(const QZCue &cue, int options)
{
    QString text;
    appendCue(cue, text, options);
    return text;
}

QString QZCueAsciiWriter::asciiStringWithOptions(const QZCueList &list, int options)
{
    // One text for the whole list: no record's block is copied again.
    QString text;
    for (const auto &cue : list.cues()) {
        // Null entries are passed over as well.
        if (!cue || cue->number() == 0 || cue->actionsOnly())
            continue;
        appendCue(*cue, text, options);
    }
    return text;
}

} // namespace tessaline
