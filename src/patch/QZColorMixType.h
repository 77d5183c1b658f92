#pragma once

#include <QString>

namespace tessaline {

// A channel part's colour-mixing model, 0 (none) to 22, chosen from the colour
// subindices the part holds. Pure functions, any thread.
enum QZColorMixType : qint64 {
    QZColorMixNone = 0,
    QZColorMixScroller = 1,
    QZColorMixCMY = 2,
    QZColorMixRGB = 3,
    QZColorMixRGBA = 4,
    QZColorMixRGBW = 5,
    QZColorMixRGBAW = 6,
    QZColorMix7LED = 7,
    QZColorMix7LEDPlus = 8,
    QZColorMixRGBAWV = 9,
    QZColorMixWWC = 10,
    QZColorMixCCW = 11,
    QZColorMix7LED2 = 12,
    QZColorMixRGBAL = 13,
    QZColorMixRGBL = 14,
    QZColorMixCIExy = 15,
    QZColorMixHSI = 16,
    QZColorMixRGBAWUV = 17,
    QZColorMixRGBIL = 18,
    QZColorMixWWCWA = 19,
    QZColorMixRGBCLA = 20,
    QZColorMix8LED = 21,
    QZColorMixD6LED = 22,
};

// The stored name of a model ("rgb" for 3); the empty text outside 1-22.
QString colorMixTypeName(qint64 type);
// The model of a stored name ("3led" reads as 3); 0 for an unknown name.
qint64 colorMixTypeForName(const QString &name);

// The model of any collection answering containsSubindex(qint64).
template <typename Collection>
qint64 colorMixTypeOfCollection(const Collection &c)
{
    const auto has = [&c](qint64 s) { return c.containsSubindex(s); };
    if (has(20) && has(21) && has(22))
        return QZColorMixCMY;
    if (has(23) && has(24) && has(25)) {
        if (has(27)) {
            if (has(28) && has(20)) {
                if (has(26))
                    return QZColorMix7LED;
                if (has(29))
                    return QZColorMix7LEDPlus;
                if (has(34))
                    return QZColorMix8LED;
                if (has(32))
                    return QZColorMix7LED2;
            }
            if (has(29)) {
                if (has(28))
                    return QZColorMixRGBAWV;
                if (has(33))
                    return QZColorMixRGBAWUV;
                return QZColorMixRGBAW;
            }
            if (!has(32))
                return QZColorMixRGBA;
            return has(20) ? QZColorMixRGBCLA : QZColorMixRGBAL;
        }
        if (has(29))
            return QZColorMixRGBW;
        if (!has(32))
            return QZColorMixRGB;
        if (!has(28))
            return QZColorMixRGBL;
        return has(34) ? QZColorMix8LED : QZColorMixRGBIL;
    }
    if (has(35) && has(34))
        return QZColorMixD6LED;
    if (has(18) && has(19))
        return QZColorMixHSI;
    if (has(16) && has(17))
        return QZColorMixCIExy;
    if (has(30) && has(29))
        return QZColorMixWWC;
    if (has(31) && has(29))
        return QZColorMixCCW;
    if (has(31) && has(30) && has(27))
        return QZColorMixWWCWA;
    if (has(1))
        return QZColorMixScroller;
    return QZColorMixNone;
}

} // namespace tessaline
