/*
 * Works out a display colour for one channel from its levels. The levels are gathered by subindex,
 * the set of subindices gives the mix type, and the switch hands them to the conversion for that
 * type. The conversions that take a list know an emitter only by its position, so the order of the
 * subindices in each call matters.
 */
#include "cues/ChannelColorPreview.h"

#include "cues/QZQChannel.h"
#include "patch/QZChannelPart.h"
#include "patch/QZChannelTemplate.h"
#include "patch/QZColorLibrary.h"
#include "patch/QZColorMixType.h"
#include "patch/QZColorSubindexArray.h"
#include "patch/QZDMXTable.h"
#include "patch/QZDMXTableEntry.h"
#include "patch/QZSubchannel.h"

#include <initializer_list>

namespace tessaline {

namespace {

// The fractions (level / 100) of the subindices, in the order given; 0 stands
// for a position the fixture does not have.
QList<double> fractions(const QZColorSubindexArray &values, std::initializer_list<qint64> subindices)
{
    // A 0 still fills its place, so the values after it stay in the positions the conversion
    // expects.
    QList<double> out;
    out.reserve(static_cast<qsizetype>(subindices.size()));
    for (qint64 s : subindices)
        out.append(s == 0 ? 0.0 : values.valueForSubindex(s) / 100.0);
    return out;
}

// A scroller's colour is that of the frame its level falls on: the level finds a defined entry in
// the table of subindex 1, and the entry's value and label find the colour in the library. Without
// a table or a matching entry there is no colour.
std::optional<CTColor> scrollerColor(const QZQChannel &channel, const QZChannelTemplate &channelTemplate)
{
    const std::shared_ptr<QZSubchannel> frame = channelTemplate.subchannelForSubindex(1);
    if (!frame || !frame->values())
        return std::nullopt;
    const float level = static_cast<float>(channel.levelForSubindex(1));
    const auto shown = frame->values()->dmxTableEntryAtIndex(frame->values()->indexForDefinedValueAtLevel(level));
    return shown ? QZColorLibrary::sharedColorForDefinedValue(shown->value(), shown->label()) : std::nullopt;
}

} // namespace

std::optional<CTColor> colorWithChannelTemplate(const QZQChannel &channel, const QZChannelTemplate &channelTemplate)
{
    QZColorSubindexArray values;
    channel.addLevelsToColorSubindexArray(values);
    const qint64 type = colorMixTypeOfCollection(values);
    // Levels are percentages and the colour functions take fractions, so a level of 50 becomes
    // 0.5.
    const auto v = [&values](qint64 s) { return values.valueForSubindex(s) / 100.0; };
    using L = QZColorLibrary;
    switch (type) {
    case QZColorMixScroller:
        return scrollerColor(channel, channelTemplate);
    case QZColorMixCMY:
        return CTColor::colorWithDeviceCyanMagentaYellowBlack(v(20), v(21), v(22), 0, 1);
    case QZColorMixRGB:
        return CTColor::colorWithCalibratedRed(v(23), v(24), v(25), 1);
    case QZColorMixRGBA:
        return L::colorWithRGBABright(fractions(values, {23, 24, 25, 27}), false);
    case QZColorMixRGBW:
        return L::colorWithRGBWBright(fractions(values, {23, 24, 25, 29}), false);
    case QZColorMixRGBAW:
    case QZColorMixRGBAWUV:
        // Both types pass the same five levels, so an extra ultraviolet emitter does not change
        // the preview.
        return L::colorWithRGBAWBright(fractions(values, {23, 24, 25, 27, 29}), false);
    case QZColorMix7LED:
        return L::colorWithSevenColorsBright(fractions(values, {26, 27, 24, 20, 25, 28, 23}), true);
    case QZColorMix7LEDPlus:
        // Differs from the seven-colour case above in the first position, which holds 29 in place
        // of 26.
        return L::colorWithSevenColorsPlusBright(fractions(values, {29, 27, 24, 20, 25, 28, 23}), true);
    case QZColorMixRGBAWV: {
        // Each emitter to the position of its role; an ultraviolet emitter (33)
        // stands in for the violet one when there is no 28.
        const qint64 violet = values.containsSubindex(28) ? 28 : 33;
        return L::colorWithRGBAWVBright(fractions(values, {29, 27, 24, 25, violet, 23}), false);
    }
    case QZColorMixWWC:
        // These two conversions are given the levels in percent, not as fractions. The flag tells
        // them which pair they get.
        return L::colorWithWWCwWarm(values.valueForSubindex(30), values.valueForSubindex(29), true);
    case QZColorMixCCW:
        return L::colorWithWWCwWarm(values.valueForSubindex(29), values.valueForSubindex(31), false);
    case QZColorMix7LED2:
        return L::colorWithSevenColorsTwoBright(fractions(values, {32, 27, 24, 20, 25, 28, 23}), true);
    case QZColorMixRGBAL:
        // The last argument repeats the subindex of the extra emitter, 27, 32 or 28, so that one
        // conversion can serve three mixes.
        return L::colorWithRGBLBrightFifthLED(fractions(values, {23, 24, 25, 27, 32}), false, 27);
    case QZColorMixRGBL:
        return L::colorWithRGBLBrightFifthLED(fractions(values, {23, 24, 25, 32}), false, 32);
    case QZColorMixCIExy:
        // The levels are the X and Y of the library's conversion, in percent.
        return L::rgbColorWithCIE1931xY(v(16), v(17));
    case QZColorMixHSI:
        // Brightness is fixed at 1, so the preview shows hue and saturation however dim the
        // channel is.
        return CTColor::colorWithHueSaturationBrightness(v(18), v(19), 1, 1);
    case QZColorMixRGBIL:
        return L::colorWithRGBLBrightFifthLED(fractions(values, {23, 24, 25, 28, 32}), false, 28);
    case QZColorMixWWCWA:
        return L::colorWithWWCWA(fractions(values, {30, 31, 27}));
    case QZColorMixRGBCLA:
        // The conversion of the seven-emitter mix above, with a 0 where that one passes 28.
        return L::colorWithSevenColorsTwoBright(fractions(values, {32, 27, 24, 20, 25, 0, 23}), true);
    case QZColorMix8LED:
        return L::colorWithEightColorsBrightHdr(fractions(values, {32, 27, 24, 20, 25, 28, 23, 34}), true, false);
    case QZColorMixD6LED:
        // Subindex 35 fills two positions, and the place that holds 27 in the case above stays 0.
        return L::colorWithEightColorsBrightHdr(fractions(values, {35, 0, 35, 20, 25, 28, 23, 34}), true, true);
    default:
        return std::nullopt;
    }
}

} // namespace tessaline
