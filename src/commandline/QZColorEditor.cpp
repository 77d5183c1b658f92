#include "commandline/QZColorEditor.h"

#include "commandline/QZDocumentEditor.h"
#include "cues/QZCue.h"
#include "document/QZCueDocument.h"
#include "foundation/CTStringUtilities.h"
#include "patch/QZChannelTemplate.h"
#include "patch/QZChannelsSetup.h"
#include "patch/QZColorEntry.h"
#include "patch/QZColorLibrary.h"
#include "patch/QZSubchannel.h"
#include "platform/CTColor.h"

namespace tessaline {

namespace {

constexpr qint64 kFrameSubindex = 1;
constexpr qint64 kFrameMixType = 1;
constexpr qint64 kRGBAWUVMixType = 17;
constexpr qint64 kLastMixType = 22;

} // namespace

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
    for (const QZIndexedLevelRef &ref : levels)
        m_editor.setCueChannelSubindexLevel(cue, index + 1, ref.index(), float(ref.level()));
}

void QZColorEditor::setCueChannelChannelTemplateFrameColor(const std::shared_ptr<QZCue> &cue, qint64 index,
                                                           const QZChannelTemplate &channel, const CTColor &color)
{
    const auto frame = channel.subchannelForSubindex(kFrameSubindex);
    const QStringList titles = frame ? frame->arrayOfDefinedValues() : QStringList();
    if (titles.isEmpty())
        return;
    if (const auto closest = QZColorLibrary::findClosestToColorTitleList(color, titles))
        setCueChannelFrameTitle(cue, index, channel, closest->titleString());
}

bool QZColorEditor::setCueChannelFrameTitle(const std::shared_ptr<QZCue> &cue, qint64 index,
                                            const QZChannelTemplate &channel, const QString &title)
{
    const auto frame = channel.subchannelForSubindex(kFrameSubindex);
    if (!frame || CTStringUtilities::indexOfStringInStringArray(title, frame->arrayOfDefinedValues()) < 0)
        return false;
    m_editor.setCueChannelSubindexLevel(cue, index + 1, kFrameSubindex, frame->levelForDefinedValue(title));
    return true;
}

template <typename Fn> void QZColorEditor::forEachHighlightedTemplate(bool update, Fn fn)
{
    QZCueDocument &doc = m_editor.document();
    const auto cue = m_editor.currentCueForMode();
    if (!cue || cue->numberOfChannels() == 0)
        return;
    const auto setup = doc.channelsSetup();
    m_editor.undoableEdit([&] {
        for (qint64 i = 0; i < cue->numberOfChannels(); ++i) {
            const auto channel = setup->channelTemplateForNumber(i + 1);
            if (channel && channel->highlight())
                fn(cue, i, *channel, channel->colorMixType());
        }
        m_editor.runUpdateScriptImmediatelyIfLive(update);
    });
}

void QZColorEditor::setHighlightedChannelsColorUpdate(const CTColor &color, bool update)
{
    forEachHighlightedTemplate(update, [&](const std::shared_ptr<QZCue> &cue, qint64 i, QZChannelTemplate &channel,
                                   qint64 mixType) {
        if (mixType == kFrameMixType)
            setCueChannelChannelTemplateFrameColor(cue, i, channel, color);
        else if (mixType > kFrameMixType && mixType <= kLastMixType)
            setCueChannelLevels(cue, i, levelsForColorMixType(mixType, color));
    });
}

void QZColorEditor::setHighlightedChannelsWithColorEntryUpdate(const QZColorEntry &entry, bool update)
{
    if (!entry.color())
        return;
    const CTColor color = *entry.color();
    forEachHighlightedTemplate(update, [&](const std::shared_ptr<QZCue> &cue, qint64 i, QZChannelTemplate &channel,
                                   qint64 mixType) {
        if (mixType == kFrameMixType) {
            if (!setCueChannelFrameTitle(cue, i, channel, entry.titleString()))
                setCueChannelChannelTemplateFrameColor(cue, i, channel, color);
        } else if (mixType > kFrameMixType && mixType <= kLastMixType && mixType != kRGBAWUVMixType) {
            setCueChannelLevels(cue, i, levelsForColorMixType(mixType, color));
        }
    });
}

} // namespace tessaline
