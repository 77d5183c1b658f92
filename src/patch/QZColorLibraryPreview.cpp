// Levels to colour: approximate screen colours of mixing fixtures from their
// emitter levels (static members of QZColorLibrary). Drawing only.
#include "patch/QZColorLibrary.h"

#include <algorithm>
#include <vector>

namespace tessaline {

namespace {

// One emitter position. The weight sets both how much colour it adds and how strongly it competes
// to be dominant.
struct Position
{
    double weight;
    double r, g, b;
};

struct Sum
{
    double r = 0, g = 0, b = 0;
    int dominant = 0;
    double max() const { return std::max({r, g, b}); }
};

// A list shorter than the table reads as 0 for the rest, so callers may leave out trailing
// emitters.
double fraction(const QList<double> &levels, qsizetype i)
{
    return i < levels.size() ? levels.at(i) : 0.0;
}

// Weighted outputs, the dominant position (first of equals, 0 when none is lit)
// and the channel sums of the lit positions.
Sum sumPositions(const QList<double> &levels, const std::vector<Position> &table)
{
    Sum sum;
    double best = 0.0;
    for (size_t i = 0; i < table.size(); ++i) {
        const double a = fraction(levels, static_cast<qsizetype>(i));
        // With kRGBA and levels 1, 1, 0, 0 the outputs are 0.75 and 1.0, so the sums are r 0.75, g
        // 1.0, b 0 and position 1 is dominant.
        const double e = a * table[i].weight;
        if (e > best) {
            best = e;
            sum.dominant = static_cast<int>(i);
        }
        if (a > 0.0) {
            sum.r += table[i].r * e;
            sum.g += table[i].g * e;
            sum.b += table[i].b * e;
        }
    }
    return sum;
}

// Black for m of 0 or less keeps an unlit fixture from dividing by zero when bright is asked for.
CTColor divided(double r, double g, double b, double m)
{
    if (m <= 0.0)
        return CTColor::colorWithCalibratedRed(0, 0, 0, 1);
    return CTColor::colorWithCalibratedRed(r / m, g / m, b / m, 1);
}

// Scales only when a channel passes 1 or when bright is set, which brings the largest channel to
// 1. Position 0 of kRGBA at 0.5 gives red 0.375, or 1 when bright.
CTColor plain(const Sum &s, bool bright)
{
    const double m = s.max();
    if (bright || m > 1.0)
        return divided(s.r, s.g, s.b, m);
    return CTColor::colorWithCalibratedRed(s.r, s.g, s.b, 1);
}

// The finishing of the six- and seven-position forms that dim the red.
CTColor dimmedRed(const Sum &s, bool bright)
{
    // Taken before the factors below, so they still show after the division. With kSevenPlus
    // positions 0 and 1 at full, red sums to 1.736 and comes out as 0.9 rather than 1.
    const double m = s.max();
    double r = s.r, g = s.g, b = s.b;
    if (m > 1.0) {
        if (s.dominant == 6)
            g = 0.9 * s.g;
        else
            r = 0.9 * s.r;
        if (s.dominant == 2 || s.dominant == 3)
            g = 1.1 * s.g;
        if (s.dominant == 3 || s.dominant == 4)
            b = 1.1 * s.b;
        return divided(r, g, b, m);
    }
    r = 0.9 * s.r;
    if (bright)
        return divided(r, g, b, m);
    return CTColor::colorWithCalibratedRed(r, g, b, 1);
}

// Unlike dimmedRed() this leaves red alone and applies its factors only above 1. A false
// divideWhenDim overrides bright while the sums are within 1; above 1 it has no effect.
CTColor greenBlueScaled(const Sum &s, bool bright, bool divideWhenDim)
{
    const double m = s.max();
    double g = s.g, b = s.b;
    if (m > 1.0) {
        if (s.dominant == 6 || s.dominant == 7)
            g = 0.9 * s.g;
        if (s.dominant == 2 || s.dominant == 3)
            g = 1.1 * s.g;
        if (s.dominant == 3 || s.dominant == 4)
            b = 1.1 * s.b;
        return divided(s.r, g, b, m);
    }
    if (bright && divideWhenDim)
        return divided(s.r, g, b, m);
    return CTColor::colorWithCalibratedRed(s.r, g, b, 1);
}

// Row order is the order of the levels list, and the finishing functions test dominant rows by
// number, so moving a row changes both which level it reads and how it is finished.
const std::vector<Position> kRGBA = {{0.75, 1, 0, 0}, {1.0, 0, 1, 0}, {0.5, 0, 0, 1}, {0.92, 1, 0.6, 0}};
const std::vector<Position> kRGBW = {{0.67, 1, 0, 0}, {1.0, 0, 1, 0}, {0.4, 0, 0, 1}, {1.2, 1, 1, 1}};
const std::vector<Position> kRGBAW = {{0.75, 1, 0, 0}, {1.0, 0, 1, 0}, {0.5, 0, 0, 1}, {0.92, 1, 0.6, 0},
                                      {1.0, 1, 1, 1}};
const std::vector<Position> kRGBAWV = {{0.875, 0.984, 0.984, 0.984}, {0.875, 1, 0.5, 0}, {0.375, 0, 1, 0},
                                       {0.8, 0, 0, 1}, {0.875, 0.25, 0, 1}, {0.9, 0.984, 0, 0.157}};
const std::vector<Position> kSeven = {{0.65, 0.984, 0.118, 0}, {0.75, 1, 0.5, 0}, {1.0, 0, 1, 0},
                                      {0.95, 0, 1, 0.5}, {0.95, 0, 0, 1}, {1.0, 0.25, 0, 1},
                                      {0.67, 0.984, 0, 0.157}};
const std::vector<Position> kSevenPlus = {{0.875, 0.984, 0.984, 0.984}, {0.875, 1, 0.5, 0}, {0.375, 0, 1, 0},
                                          {0.375, 0, 1, 0.5}, {0.8, 0, 0, 1}, {0.875, 0.25, 0, 1},
                                          {0.9, 0.984, 0, 0.157}};
const std::vector<Position> kSevenTwo = {{1.25, 0.65, 1, 0.65}, {0.875, 1, 0.5, 0}, {0.375, 0, 1, 0},
                                         {0.375, 0, 1, 0.5}, {0.85, 0.3, 0.3, 1}, {0.875, 0.25, 0, 1},
                                         {0.85, 0.984, 0, 0.157}};
const std::vector<Position> kEight = {{0.875, 0.65, 1, 0.65}, {0.375, 1, 0.5, 0}, {0.5, 0, 1, 0},
                                      {0.85, 0, 1, 0.5}, {0.85, 0, 0, 1}, {0.875, 0.25, 0, 1},
                                      {0.5, 0.984, 0, 0.157}, {0.875, 0.6, 0, 0}};
// Same weights as kEight, so dominance is judged alike; rows 1 and 2 add no colour here and row 0
// has more green.
const std::vector<Position> kEightHdr = {{0.875, 0.65, 1.2, 0.65}, {0.375, 0, 0, 0}, {0.5, 0, 0, 0},
                                         {0.85, 0, 1, 0.5}, {0.85, 0, 0, 1}, {0.875, 0.25, 0, 1},
                                         {0.5, 0.984, 0, 0.157}, {0.875, 0.6, 0, 0}};
const std::vector<Position> kRGBAL = {{1.0, 0.97, 0.15, 0.22}, {0.83, 0, 1, 0}, {0.8, 0.31, 0.1, 1.35},
                                      {0.8, 1.05, 0.7, 0.4}, {1.25, 0.6, 1, 0.24}};
const std::vector<Position> kRGBIL = {{0.81, 0.97, 0.15, 0.22}, {0.83, 0, 1, 0}, {0.75, 0.1, 0.1, 1.1},
                                      {0.8, 0.27, 0, 1}, {1.25, 0.6, 1, 0.24}};
const std::vector<Position> kRGBL = {{0.81, 0.97, 0.15, 0.22}, {0.83, 0, 1, 0}, {0.75, 0.1, 0.1, 1.1},
                                     {1.25, 0.8, 1, 0.8}};

} // namespace

CTColor QZColorLibrary::colorWithRGBABright(const QList<double> &levels, bool bright)
{
    return plain(sumPositions(levels, kRGBA), bright);
}

CTColor QZColorLibrary::colorWithRGBWBright(const QList<double> &levels, bool bright)
{
    return plain(sumPositions(levels, kRGBW), bright);
}

CTColor QZColorLibrary::colorWithRGBAWBright(const QList<double> &levels, bool bright)
{
    return plain(sumPositions(levels, kRGBAW), bright);
}

CTColor QZColorLibrary::colorWithRGBAWVBright(const QList<double> &levels, bool bright)
{
    return dimmedRed(sumPositions(levels, kRGBAWV), bright);
}

CTColor QZColorLibrary::colorWithSevenColorsBright(const QList<double> &levels, bool bright)
{
    return dimmedRed(sumPositions(levels, kSeven), bright);
}

CTColor QZColorLibrary::colorWithSevenColorsPlusBright(const QList<double> &levels, bool bright)
{
    return dimmedRed(sumPositions(levels, kSevenPlus), bright);
}

CTColor QZColorLibrary::colorWithSevenColorsTwoBright(const QList<double> &levels, bool bright)
{
    return greenBlueScaled(sumPositions(levels, kSevenTwo), bright, true);
}

CTColor QZColorLibrary::colorWithEightColorsBrightHdr(const QList<double> &levels, bool bright, bool hdr)
{
    Sum s = sumPositions(levels, hdr ? kEightHdr : kEight);
    if (hdr) {
        // Row 0 counts 1.2 times here. At 0.9 against row 7 at 1 it scores 0.945 to 0.875, so
        // dominant moves from 7 to 2, which scales green by 1.1 when a sum passes 1 and otherwise
        // lets bright take effect. An unlit row 0 can't win, as 0 > 0 is false.
        const double boosted = 1.2 * fraction(levels, 0) * kEight[0].weight;
        bool beatsAll = true;
        for (size_t i = 0; i < kEight.size(); ++i)
            if (!(boosted > fraction(levels, static_cast<qsizetype>(i)) * kEight[i].weight))
                beatsAll = false;
        if (beatsAll)
            s.dominant = 2;
    }
    // With row 7 dominant, bright is ignored for sums within 1: row 7 alone at full stays at red
    // 0.525.
    return greenBlueScaled(s, bright, s.dominant != 7);
}

CTColor QZColorLibrary::colorWithRGBLBrightFifthLED(const QList<double> &levels, bool bright, qint64 fifthLED)
{
    // kRGBL has four rows, so a fifth level is ignored and dominant 4 can't occur with it.
    const std::vector<Position> &table = fifthLED == 27 ? kRGBAL : fifthLED == 28 ? kRGBIL : kRGBL;
    const Sum s = sumPositions(levels, table);
    const double m = s.max();
    if (m > 1.0) {
        double g = s.g, b = s.b;
        // Row 4 of kRGBIL alone at full sums to 0.75, 1.25, 0.3 and gives 0.6, 0.9, 0.264.
        if (s.dominant == 4) {
            b = 1.1 * s.b;
            g = 0.9 * s.g;
        }
        return divided(s.r, g, b, m);
    }
    if (bright)
        return divided(s.r, s.g, s.b, m);
    return CTColor::colorWithCalibratedRed(s.r, s.g, s.b, 1);
}

// The warm flag picks which input gets the 0.67 share; the other gets 0.33. Both inputs at 1 with
// warm set give 0.9736, 0.98, 0.9464. Inputs from 0 to 1 can't push a channel past 1, so the
// division serves larger ones.
CTColor QZColorLibrary::colorWithWWCwWarm(double warmWhite, double white, bool warm)
{
    const double p = warm ? white * 0.33 : white * 0.67;
    const double q = warm ? warmWhite * 0.67 : warmWhite * 0.33;
    const double r = 0.92 * p + q;
    const double g = 0.98 * (p + q);
    const double b = 0.92 * q + p;
    const double m = std::max({r, g, b});
    if (m > 1.0)
        return divided(r, g, b, m);
    return CTColor::colorWithCalibratedRed(r, g, b, 1);
}

CTColor QZColorLibrary::colorWithWWCWA(const QList<double> &levels)
{
    const double a0 = fraction(levels, 0), a1 = fraction(levels, 1), a2 = fraction(levels, 2);
    // The third level fades as the first two rise: with all three at 1 it counts 0.75, making
    // total 2.75 and the divisor 2.73.
    const double x = (1.0 - 0.125 * (a0 + a1)) * a2;
    const double total = a0 + a1 + x;
    // The divisor is slightly below total, so the caps are needed: the first level alone at 1
    // gives 1 / 0.98, cut to 1.
    const double d = total < 1.0 ? 1.0 : total - 0.02;
    return CTColor::colorWithCalibratedRed(std::min(1.0, (a0 + 0.89 * a1 + x) / d),
                                           std::min(1.0, (0.96 * a0 + 0.97 * a1 + 0.85 * x) / d),
                                           std::min(1.0, (0.91 * a0 + a1 + 0.5 * x) / d), 1);
}

} // namespace tessaline
