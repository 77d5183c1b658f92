#pragma once

#include "patch/QZIndexedLevelRef.h"
#include "platform/CTColor.h"

#include <QList>
#include <QPointF>

namespace tessaline {

// The library of named colours, and the conversions between a colour and the
// levels of every colour-mixing model.
// The conversions are static, pure and callable from any thread.
class QZColorLibrary
{
public:
    // Colour to levels, one list per mixing model, in the order callers apply them.
    static QZIndexedLevelRefList levelsWithCMYColor(const CTColor &color);
    static QZIndexedLevelRefList levelsWithHSIColor(const CTColor &color);
    static QZIndexedLevelRefList levelsWithCIEColor(const CTColor &color);
    static QZIndexedLevelRefList levelsWithRGBColor(const CTColor &color);
    static QZIndexedLevelRefList levelsWithRGBAColor(const CTColor &color);
    static QZIndexedLevelRefList levelsWithRGBLColor(const CTColor &color);
    static QZIndexedLevelRefList levelsWithRGBWColor(const CTColor &color);
    static QZIndexedLevelRefList levelsWithRGBAWColor(const CTColor &color);
    static QZIndexedLevelRefList levelsWithRGBALColor(const CTColor &color);
    static QZIndexedLevelRefList levelsWithRGBILColor(const CTColor &color);
    static QZIndexedLevelRefList levelsWithRGBAWVColor(const CTColor &color);
    static QZIndexedLevelRefList levelsWithSevenLEDColor(const CTColor &color);
    static QZIndexedLevelRefList levelsWithSevenLEDPlusColor(const CTColor &color);
    static QZIndexedLevelRefList levelsWithSevenLEDTwoColorIndigo(const CTColor &color, bool indigo);
    static QZIndexedLevelRefList levelsWithEightLEDColor(const CTColor &color);
    static QZIndexedLevelRefList levelsWithD6LEDColor(const CTColor &color);
    static QZIndexedLevelRefList levelsWithWWColorWarm(const CTColor &color, bool warm);
    static QZIndexedLevelRefList levelsWithWWCWAColor(const CTColor &color);

    // CIE 1931 X and Y (0..100) of a colour, and an sRGB colour from X and Y (0..1).
    static QPointF cie1931xyWithRGBColor(const CTColor &color);
    static CTColor rgbColorWithCIE1931xY(double x, double y);

    // Levels to colour (previews): emitter fractions (level / 100) in the order each
    // form lists; missing positions count as 0.
    static CTColor colorWithRGBABright(const QList<double> &levels, bool bright);
    static CTColor colorWithRGBWBright(const QList<double> &levels, bool bright);
    static CTColor colorWithRGBAWBright(const QList<double> &levels, bool bright);
    static CTColor colorWithRGBAWVBright(const QList<double> &levels, bool bright);
    static CTColor colorWithSevenColorsBright(const QList<double> &levels, bool bright);
    static CTColor colorWithSevenColorsPlusBright(const QList<double> &levels, bool bright);
    static CTColor colorWithSevenColorsTwoBright(const QList<double> &levels, bool bright);
    static CTColor colorWithEightColorsBrightHdr(const QList<double> &levels, bool bright, bool hdr);
    static CTColor colorWithRGBLBrightFifthLED(const QList<double> &levels, bool bright, qint64 fifthLED);
    static CTColor colorWithWWCwWarm(double warmWhite, double white, bool warm);
    static CTColor colorWithWWCWA(const QList<double> &levels);
};

} // namespace tessaline
