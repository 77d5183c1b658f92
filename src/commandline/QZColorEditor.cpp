/*
 * Writes one colour into many channels that mix colour in different ways. The two public calls for
 * highlighted channels share one template, which walks the current cue inside a single undoable
 * edit and hands each highlighted channel to a small function supplied by the caller. Channels
 * that mix colour from parameters get a list of levels; channels with a colour frame get one of
 * the frame's own values, found by name or by nearest colour. Channels whose frame took nothing
 * are gathered on the way and turned into a sentence for the operator, which is the return value.
 */
#include "commandline/QZColorEditor.h"

#include "commandline/QZDocumentEditor.h"
#include "cues/QZCue.h"
#include "document/QZCueDocument.h"
#include "foundation/CTStringUtilities.h"
#include "patch/QZChannelTemplate.h"
#include "patch/QZChannelsSetup.h"
#include "patch/QZColorEntry.h"
#include "patch/QZColorLibrary.h"
#include "patch/QZDMXTable.h"
#include "patch/QZDMXTableEntry.h"
#include "patch/QZSubchannel.h"
#include "foundation/QZPoint3d.h"
#include "platform/CTColor.h"

namespace tessaline {

namespace {

constexpr qint64 kFrameSubindex = 1;
constexpr qint64 kFrameMixType = 1;
constexpr qint64 kRGBAWUVMixType = 17;
constexpr qint64 kLastMixType = 22;

} // namespace

// Types 6 and 17 share one set of levels; types 10 and 11 use one function with the flag turned,
// and so do 12 and 20. A type with no case gives an empty list, so a caller that writes the result
// then writes nothing.
QZIndexedLevelRefList QZColorEditor::levelsForColorMixType(qint64 mixType, const CTColor &color)
{
    using L = QZColorLibrary;
    switch (mixType) {
    case 2: return L::levelsWithCMYColor(color);
    case 3: return L::levelsWithRGBColor(color);
    case 4: return L::levelsWithRGBAColor(color);
    case 5: return L::levelsWithRGBWColor(color);
    case 6:
    case kRGBAWUVMixType: return L::levelsWithRGBAWColor(color);
    case 7: return L::levelsWithSevenLEDColor(color);
    case 8: return L::levelsWithSevenLEDPlusColor(color);
    case 9: return L::levelsWithRGBAWVColor(color);
    case 10: return L::levelsWithWWColorWarm(color, true);
    case 11: return L::levelsWithWWColorWarm(color, false);
    case 12: return L::levelsWithSevenLEDTwoColorIndigo(color, true);
    case 13: return L::levelsWithRGBALColor(color);
    case 14: return L::levelsWithRGBLColor(color);
    case 15: return L::levelsWithCIEColor(color);
    case 16: return L::levelsWithHSIColor(color);
    case 18: return L::levelsWithRGBILColor(color);
    case 19: return L::levelsWithWWCWAColor(color);
    case 20: return L::levelsWithSevenLEDTwoColorIndigo(color, false);
    case 21: return L::levelsWithEightLEDColor(color);
    case kLastMixType: return L::levelsWithD6LEDColor(color);
    default: return {};
    }
}

void QZColorEditor::setCueChannelLevels(const std::shared_ptr<QZCue> &cue, qint64 index,
                                        const QZIndexedLevelRefList &levels)
{
    // The cue setter counts channels from 1 while index counts from 0, so index 4 writes channel
    // 5.
    for (const QZIndexedLevelRef &ref : levels)
        m_editor.setCueChannelSubindexLevel(cue, index + 1, ref.index(), float(ref.level()));
}

bool QZColorEditor::setCueChannelChannelTemplateFrameColor(const std::shared_ptr<QZCue> &cue, qint64 index,
                                                           const QZChannelTemplate &channel, const CTColor &color)
{
    const auto frame = channel.subchannelForSubindex(kFrameSubindex);
    const auto table = frame ? frame->values() : nullptr;
    if (!table)
        return false;
    // Both colours are turned into points by the same conversion, so nearness is the plain
    // distance between them.
    const QZPoint3d target = QZColorEntry::pointFromColor(color);
    std::shared_ptr<QZDMXTableEntry> closest;
    double closestDistance = 0;
    for (const auto &value : table->entries()) {
        const auto shown = QZColorLibrary::sharedColorForDefinedValue(value->value(), value->label());
        if (!shown)
            continue;
        const double distance = QZPoint3d::distancePointToPoint(QZColorEntry::pointFromColor(shown), target);
        // The strict comparison keeps the earlier entry when two are equally far, and the test on
        // closest lets in the first entry with a known colour, whatever its distance.
        if (!closest || distance < closestDistance) {
            closest = value;
            closestDistance = distance;
        }
    }
    if (!closest)
        return false;
    m_editor.setCueChannelSubindexLevel(cue, index + 1, kFrameSubindex, closest->level());
    return true;
}

bool QZColorEditor::setCueChannelFrameTitle(const std::shared_ptr<QZCue> &cue, qint64 index,
                                            const QZChannelTemplate &channel, const QString &title)
{
    const auto frame = channel.subchannelForSubindex(kFrameSubindex);
    // The name is looked for among the frame's values before its level is asked for, so an unknown
    // title leaves the cue untouched and the caller can try another name.
    if (!frame || CTStringUtilities::indexOfStringInStringArray(title, frame->arrayOfDefinedValues()) < 0)
        return false;
    const float level = frame->levelForDefinedValue(title);
    if (level < 0)
        return false;
    m_editor.setCueChannelSubindexLevel(cue, index + 1, kFrameSubindex, level);
    return true;
}

QString QZColorEditor::framesWithoutColorsText(const QList<qint64> &channels) const
{
    if (channels.isEmpty())
        return QString();
    const qint64 first = channels.first();
    const auto setup = m_editor.document().channelsSetup();
    // Only the first channel's frame is looked at; it decides the wording for the whole list.
    const auto frame = setup ? setup->subchannelForNumberSubindex(first, kFrameSubindex) : nullptr;
    const auto table = frame ? frame->values() : nullptr;
    if (!table || table->numberOfEntries() == 0)
        return channels.size() == 1
                   ? QStringLiteral("Channel %1's frame has no values to choose a colour from.").arg(first)
                   : QStringLiteral("%1 channels (from %2) have frames without values to choose a colour from.")
                         .arg(channels.size())
                         .arg(first);
    // The value's text goes in last, so a "%1" inside it is not taken for a place still to be
    // filled.
    const QString example = QStringLiteral("choose one by name (\"%1@'%2'\")").arg(first).arg(table->entries().first()->value());
    return channels.size() == 1
               ? QStringLiteral("Channel %1's frame values name no library colour: %2.").arg(first).arg(example)
               : QStringLiteral("%1 channels (from %2) have frame values that name no library colour: %3.")
                     .arg(channels.size())
                     .arg(first)
                     .arg(example);
}

template <typename Fn> QString QZColorEditor::forEachHighlightedTemplate(bool update, Fn fn)
{
    QZCueDocument &doc = m_editor.document();
    const auto cue = m_editor.currentCueForMode();
    if (!cue || cue->numberOfChannels() == 0)
        return QString();
    const auto setup = doc.channelsSetup();
    QList<qint64> uncoloured;
    // The levels and the update script run inside one undoableEdit; the message is built after it
    // from the channels noted on the way.
    m_editor.undoableEdit([&] {
        for (qint64 i = 0; i < cue->numberOfChannels(); ++i) {
            const auto channel = setup->channelTemplateForNumber(i + 1);
            if (channel && channel->highlight() && !fn(cue, i, *channel, channel->colorMixType()))
                uncoloured.append(i + 1);
        }
        m_editor.runUpdateScriptImmediatelyIfLive(update);
    });
    return framesWithoutColorsText(uncoloured);
}

QString QZColorEditor::setHighlightedChannelsColorUpdate(const CTColor &color, bool update)
{
    return forEachHighlightedTemplate(update, [&](const std::shared_ptr<QZCue> &cue, qint64 i,
                                                  QZChannelTemplate &channel, qint64 mixType) {
        if (mixType == kFrameMixType)
            return setCueChannelChannelTemplateFrameColor(cue, i, channel, color);
        if (mixType > kFrameMixType && mixType <= kLastMixType)
            setCueChannelLevels(cue, i, levelsForColorMixType(mixType, color));
        // A channel without colour mixing has nothing to take, so it counts as done and is not
        // named in the message.
        return true;
    });
}

QString QZColorEditor::setHighlightedChannelsWithColorEntryUpdate(const QZColorEntry &entry, bool update)
{
    if (!entry.color())
        return QString();
    const CTColor color = *entry.color();
    return forEachHighlightedTemplate(update, [&](const std::shared_ptr<QZCue> &cue, qint64 i,
                                                  QZChannelTemplate &channel, qint64 mixType) {
        // The alternatives stop at the first that succeeds: the entry's title, then its name, then
        // the nearest colour, so a frame that has the exact value is not given a neighbour.
        if (mixType == kFrameMixType)
            return setCueChannelFrameTitle(cue, i, channel, entry.titleString())
                   || setCueChannelFrameTitle(cue, i, channel, entry.name())
                   || setCueChannelChannelTemplateFrameColor(cue, i, channel, color);
        if (mixType > kFrameMixType && mixType <= kLastMixType && mixType != kRGBAWUVMixType)
            setCueChannelLevels(cue, i, levelsForColorMixType(mixType, color));
        return true;
    });
}

} // namespace tessaline
