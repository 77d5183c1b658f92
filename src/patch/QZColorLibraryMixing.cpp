// Colour to levels: the conversions of a colour into the parameter levels of
// every colour-mixing model (static members of QZColorLibrary).
#include "patch/QZColorLibrary.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace tessaline {

namespace {

// Subindices of the colour parameters.
constexpr qint64 kCieX = 16, kCieY = 17, kHue = 18, kSaturation = 19;
constexpr qint64 kCyan = 20, kMagenta = 21, kYellow = 22;
constexpr qint64 kRed = 23, kGreen = 24, kBlue = 25, kRed2 = 26, kAmber = 27, kIndigo = 28;
constexpr qint64 kWhite = 29, kWarmWhite = 30, kCoolWhite = 31, kLime = 32, kExtra34 = 34, kExtra35 = 35;

double unit(double v)
{
    // NaN is tested first because std::clamp would hand it back unchanged: its comparisons with
    // NaN are all false.
    return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0);
}

double percent(double v)
{
    return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 100.0);
}

// A colour outside 0..1 (extended or hand-made) must not give levels outside
// 0..100, so the models read the colour's components clamped to the unit range.
CTColor unitRGB(const CTColor &color, CTColor::Space space)
{
    const CTColor c = color.colorUsingColorSpace(space);
    // Clamping comes after the conversion, since converting to another colour space can itself
    // push a component outside 0..1.
    return CTColor::colorWithRGB(space, unit(c.redComponent()), unit(c.greenComponent()),
                                 unit(c.blueComponent()), unit(c.alphaComponent()));
}

// The levels a model computes, by subindex, emitted in the model's order.
class Levels
{
public:
    double &operator[](qint64 subindex) { return m_values[static_cast<size_t>(subindex)]; }
    // The order list also decides what is sent: a level that was computed but is not listed is
    // dropped, and a listed one that was not set goes out as 0. The limit to 0..100 is applied
    // here, so the models may adjust levels freely before this call.
    QZIndexedLevelRefList inOrder(std::initializer_list<qint64> order) const
    {
        QZIndexedLevelRefList out;
        out.reserve(static_cast<qsizetype>(order.size()));
        for (qint64 sub : order)
            out.append(QZIndexedLevelRef(percent(m_values[static_cast<size_t>(sub)]), sub));
        return out;
    }

private:
    // Indexed directly by subindex, without a bounds check. The 37 places cover 0 to 36 and the
    // highest subindex in use is 35, so a constant above 36 needs a larger array. All places start
    // at 0.
    std::array<double, 37> m_values{};
};

// How one emitter behaves in a model. Its white value, scaled by the model's f, is the floor it
// keeps at any hue; peak is the level it approaches as its share of the sector nears 1. At full
// saturation f is 0 and so is the floor.
struct Emitter
{
    qint64 subindex;
    double peak;
    double white;
};

// The sector of the hue wheel that holds the colour: emitter a shares with b.
struct Sector
{
    // The value -1 matches no emitter, so a sector left at its defaults puts all emitters at their
    // floors.
    qint64 a = -1;
    qint64 b = -1;
    double t = 0.0;
    // Squares the share of emitter a only; b still gets 1 - t, so the two shares no longer add up
    // to 1.
    bool squared = false;
    // Makes the ramp of emitter a start from 0 instead of from its white floor.
    bool aWithoutWhite = false;
};

// Takes the higher of two curves over the share u: a straight line from the floor to the peak, and
// a bump that grows with saturation and lifts the middle of the sector. With s = 1, f = 0, peak 75
// and u = 0.5 the line gives 37.5 and the bump 200 * 0.5 = 100, so the level is 100. At full
// saturation the bump is at least 100 * u, so the peak only shows in paler colours.
double emitterLevel(double u, double peak, double white, double f, double s)
{
    const double floor = white * f;
    const double lin = floor + (peak - floor) * u;
    const double bump = (100.0 + 200.0 * (0.5 - std::fabs(u - 0.5))) * s * u;
    const double level = std::isnan(bump) ? lin : std::max(lin, bump);
    // The clamp is needed in ordinary use: with s = 1 and u = 0.75 the bump is 150 * 0.75 = 112.5.
    // Shares slightly below 0 can also make both curves negative.
    return std::isnan(level) ? 0.0 : std::clamp(level, 0.0, 100.0);
}

// Every emitter at its floor, then the two emitters of the sector along lin or bump.
Levels wheelLevels(std::initializer_list<Emitter> emitters, double f, double s, const Sector &sector)
{
    Levels levels;
    // Setting the floors first means that emitters outside the sector need no further step. They
    // carry the white part of a pale colour and are dark at full saturation.
    for (const Emitter &e : emitters)
        levels[e.subindex] = e.white * f;
    for (const Emitter &e : emitters) {
        // An emitter that the sector names but the model's list lacks is passed over, so sectors
        // and emitter lists have to be kept in step.
        if (e.subindex == sector.a) {
            const double u = sector.squared ? sector.t * sector.t : sector.t;
            levels[e.subindex] = emitterLevel(u, e.peak, sector.aWithoutWhite ? 0.0 : e.white, f, s);
        } else if (e.subindex == sector.b) {
            levels[e.subindex] = emitterLevel(1.0 - sector.t, e.peak, e.white, f, s);
        }
    }
    return levels;
}

Sector sector(qint64 a, qint64 b, double t, bool squared = false)
{
    Sector s;
    s.a = a;
    s.b = b;
    s.t = t;
    s.squared = squared;
    return s;
}

// One band of the hue wheel: emitter a shares with b, at (from - h) / span.
struct Band
{
    double below; // the band holds the hues under this
    qint64 a, b;
    // The share of a falls from 1 at from - span to 0 at from, while b rises. In the band from red
    // to green with both values 0.333, hue 0 is all red and 0.1665 an even split. Hue 0.333
    // already belongs to the next band, where green starts at (0.677 - 0.333) / 0.344 = 1, so the
    // levels join without a jump.
    double from, span;
    bool squared = false;
};
// Infinity as the upper edge lets the last band take whatever hue is left.
constexpr double kRestOfWheel = std::numeric_limits<double>::infinity();

// The sector of the first band the hue lies in.
Sector bandSector(double h, std::initializer_list<Band> bands)
{
    const Band *band = bands.begin();
    // Bands must be listed by rising edge, as the first match wins. The second condition stops at
    // the last band, so a hue that compares below nothing, such as NaN, still stays inside the
    // list.
    while (!(h < band->below) && band + 1 != bands.end())
        ++band;
    return sector(band->a, band->b, (band->from - h) / band->span, band->squared);
}

struct HueSat
{
    // Only the two white-mixing models at the end read v. The emitter models work from hue and
    // saturation, so a dark and a bright colour of the same hue and saturation get the same
    // levels.
    double h = 0, s = 0, v = 0;
};

HueSat hueSat(const CTColor &color, CTColor::Space space = CTColor::Space::GenericRGB)
{
    const CTColor::HSB hsb = unitRGB(color, space).hsbComponents();
    return {hsb.hue, hsb.saturation, hsb.brightness};
}

// The sectors above 0.677 that "7led+", "8led" and the indigo form of "7led2" share.
Sector upperSevenSector(double h)
{
    // Indigo fades by the square of its share while red rises evenly. At hue 0.854, t is 0.5,
    // which gives indigo a share of 0.25 and red one of 0.5.
    return bandSector(h, {{0.708, kBlue, kIndigo, 0.708, 0.031}, {kRestOfWheel, kIndigo, kRed, 1.0, 0.292, true}});
}

// The sectors below 0.677 that the amber models share (red to amber over 0.08).
Sector lowerAmberSector(double h)
{
    // The red span is shorter than its edge, so at hue 0 the share is 0.083 / 0.08 = 1.0375 and
    // amber's is just below 0. The clamp in emitterLevel() keeps the resulting levels in range.
    return bandSector(h, {{0.083, kRed, kAmber, 0.083, 0.08},
                          {0.333, kAmber, kGreen, 0.333, 0.25},
                          {kRestOfWheel, kGreen, kBlue, 0.677, 0.344}});
}

// The sectors below 0.333 of the lime models: red to lime to green.
Sector lowerLimeSector(double h)
{
    return bandSector(h, {{0.192, kRed, kLime, 0.192, 0.192}, {kRestOfWheel, kLime, kGreen, 0.333, 0.141}});
}

// The sectors below 0.677 of "7led+", "7led2" and "8led".
Sector lowerSevenSector(double h)
{
    // The red span equals its edge here, so red starts at a share of exactly 1, and cyan takes a
    // band of its own between green and blue.
    return bandSector(h, {{0.083, kRed, kAmber, 0.083, 0.083},
                          {0.333, kAmber, kGreen, 0.333, 0.25},
                          {0.416, kGreen, kCyan, 0.416, 0.083},
                          {kRestOfWheel, kCyan, kBlue, 0.677, 0.261}});
}

// Share of the red emitter in the extra emitter 34 near red (0 inside 0.02..0.975).
double redEdgeShare(double h)
{
    // Both sides rise to 1 at red, so the share does not jump where the hue wraps from 1 to 0.
    // Hues 0.9875 and 0.01 both give 0.5.
    if (h > 0.975)
        return (h - 0.975) / 0.025;
    if (h < 0.02)
        return (0.02 - h) / 0.02;
    return 0.0;
}

} // namespace

QZIndexedLevelRefList QZColorLibrary::levelsWithCMYColor(const CTColor &color)
{
    // A CMYK colour keeps its own components; an RGB one is separated with full black.
    CTColor::CMYK k = color.isRGB() ? unitRGB(color, CTColor::Space::DeviceRGB).cmykComponents() : color.cmykComponents();
    for (double *c : {&k.cyan, &k.magenta, &k.yellow, &k.black})
        *c = unit(*c);
    // Black adds up to 10 points to each of the three: a component of 0.5 with black 0.5 gives 50
    // + 5 = 55. The cap matters for deep colours, where 0.95 with full black would reach 105.
    auto level = [&](double c) { return std::min(100.0, c * 100.0 + k.black * 10.0); };
    return {QZIndexedLevelRef(level(k.yellow), kYellow), QZIndexedLevelRef(level(k.cyan), kCyan),
            QZIndexedLevelRef(level(k.magenta), kMagenta)};
}

QZIndexedLevelRefList QZColorLibrary::levelsWithHSIColor(const CTColor &color)
{
    // The components are read from the colour as it comes, without unitRGB(), so percent() does
    // the limiting. Hue is sent on a scale of 0 to 100, so 0.25 becomes 25. Brightness is not part
    // of the result.
    const CTColor::HSB hsb = color.hsbComponents();
    return {QZIndexedLevelRef(percent(hsb.hue * 100.0), kHue),
            QZIndexedLevelRef(percent(hsb.saturation * 100.0), kSaturation)};
}

QZIndexedLevelRefList QZColorLibrary::levelsWithCIEColor(const CTColor &color)
{
    const QPointF xy = cie1931xyWithRGBColor(color);
    // These are X and Y on a 0 to 100 scale, not the chromaticity pair x and y. Rounding can carry
    // Y of full white a trace above 100, which percent() trims.
    return {QZIndexedLevelRef(percent(xy.x()), kCieX), QZIndexedLevelRef(percent(xy.y()), kCieY)};
}

QZIndexedLevelRefList QZColorLibrary::levelsWithRGBColor(const CTColor &color)
{
    const CTColor c = unitRGB(color, CTColor::Space::GenericRGB);
    // The components were already clamped by unitRGB(), so these products need no further limit.
    return {QZIndexedLevelRef(c.redComponent() * 100.0, kRed),
            QZIndexedLevelRef(c.greenComponent() * 100.0, kGreen),
            QZIndexedLevelRef(c.blueComponent() * 100.0, kBlue)};
}

QPointF QZColorLibrary::cie1931xyWithRGBColor(const CTColor &color)
{
    const CTColor c = unitRGB(color, CTColor::Space::GenericRGB);
    auto linear = [](double v) {
        // Undoes the sRGB transfer curve, straight near black and a power above, since the matrix
        // below needs linear light. Scaled by 100, full white gives X of about 95.05 and Y of
        // about 100.
        const double l = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        return static_cast<float>(l * 100.0);
    };
    const float r = linear(c.redComponent());
    const float g = linear(c.greenComponent());
    const float b = linear(c.blueComponent());
    const float x = 0.4124564f * r + 0.3575761f * g + 0.1804375f * b;
    const float y = 0.2126729f * r + 0.7151522f * g + 0.0721750f * b;
    return QPointF(x, y);
}

CTColor QZColorLibrary::rgbColorWithCIE1931xY(double x, double y)
{
    const float fx = static_cast<float>(x);
    const float fy = static_cast<float>(y);
    auto encode = [](float v) {
        // Some X and Y pairs give negative components, and those take the straight branch;
        // std::pow() of a negative base with this exponent would be NaN. The results are not
        // clamped, so they can lie outside 0..1.
        const double c = v <= 0.0031308f ? 12.92 * v : 1.055 * std::pow(static_cast<double>(v), 0.416667) - 0.055;
        return static_cast<double>(static_cast<float>(c));
    };
    const float r = 3.2404542f * fx - 1.5371385f * fy;
    const float g = -0.9692660f * fx + 1.8760108f * fy;
    const float b = 0.0556434f * fx - 0.2040259f * fy;
    return CTColor::colorWithRGB(CTColor::Space::SRGB, encode(r), encode(g), encode(b), 1.0);
}

QZIndexedLevelRefList QZColorLibrary::levelsWithRGBAColor(const CTColor &color)
{
    const HueSat c = hueSat(color);
    // The square makes the white floors fade faster than saturation grows: at s = 0.5 an emitter
    // outside the sector keeps a quarter of its white level.
    const double f = (1.0 - c.s) * (1.0 - c.s);
    const Sector sec = c.h < 0.677 ? lowerAmberSector(c.h) : sector(kBlue, kRed, (1.0 - c.h) / 0.323);
    // Amber has a white value of 0, so it adds nothing to the floor and lights only for hues in
    // its own sectors. The order sent differs from the order of this list.
    Levels l = wheelLevels({{kRed, 75, 75}, {kAmber, 50, 0}, {kGreen, 50, 50}, {kBlue, 100, 100}}, f, c.s, sec);
    return l.inOrder({kRed, kGreen, kBlue, kAmber});
}

QZIndexedLevelRefList QZColorLibrary::levelsWithRGBLColor(const CTColor &color)
{
    const HueSat c = hueSat(color);
    const double f = (1.0 - c.s) * (1.0 - c.s);
    const Sector sec = c.h < 0.333 ? lowerLimeSector(c.h)
                                   : bandSector(c.h, {{0.681, kGreen, kBlue, 0.681, 0.348},
                                                      {kRestOfWheel, kBlue, kRed, 1.0, 0.319}});
    Levels l = wheelLevels({{kRed, 75, 75}, {kLime, 100, 100}, {kGreen, 50, 50}, {kBlue, 100, 100}}, f, c.s, sec);
    return l.inOrder({kRed, kGreen, kBlue, kLime});
}

QZIndexedLevelRefList QZColorLibrary::levelsWithRGBWColor(const CTColor &color)
{
    const HueSat c = hueSat(color);
    const double f = (1.0 - c.s) * (1.0 - c.s);
    // From 0.975 on, the hue counts as red again and blue drops to its floor. That band is
    // measured from 1.333, one full turn beyond the first band's 0.333, so hue 1.0 gives red a
    // share of 1 just as hue 0 does.
    const Sector sec = bandSector(c.h, {{0.333, kRed, kGreen, 0.333, 0.333},
                                        {0.677, kGreen, kBlue, 0.677, 0.344},
                                        {0.975, kBlue, kRed, 1.0, 0.323},
                                        {kRestOfWheel, kRed, kGreen, 1.333, 0.333}});
    Levels l = wheelLevels({{kRed, 75, 75}, {kGreen, 68, 68}, {kBlue, 92, 92}}, f, c.s, sec);
    // White is not on the wheel and is set straight from the saturation. It fades evenly while the
    // floors fade by the square: at s = 0.5 white is 50, and the others keep a quarter of their
    // white levels.
    l[kWhite] = 100.0 * (1.0 - c.s);
    return l.inOrder({kRed, kGreen, kBlue, kWhite});
}

QZIndexedLevelRefList QZColorLibrary::levelsWithRGBAWColor(const CTColor &color)
{
    const HueSat c = hueSat(color);
    // The floors fade evenly in this model, in step with its white emitter, not by the square.
    const double f = 1.0 - c.s;
    // Hue 1.0 itself falls into the last band, where (1.083 - 1.0) / 0.083 = 1 makes it fully red,
    // the same as the start of the wheel.
    const Sector sec = c.h < 0.677 ? lowerAmberSector(c.h)
                                   : bandSector(c.h, {{1.0, kBlue, kRed, 1.0, 0.323},
                                                      {kRestOfWheel, kRed, kAmber, 1.083, 0.083}});
    // Some white values lie above the peaks, so the ramp of an emitter can run downwards. At s = 0
    // amber has a floor of 90, and a full share brings it to 50.
    Levels l = wheelLevels({{kRed, 75, 58}, {kAmber, 50, 90}, {kGreen, 50, 82}, {kBlue, 100, 90}}, f, c.s, sec);
    l[kWhite] = 100.0 * (1.0 - c.s);
    return l.inOrder({kRed, kGreen, kBlue, kAmber, kWhite});
}

QZIndexedLevelRefList QZColorLibrary::levelsWithRGBALColor(const CTColor &color)
{
    const HueSat c = hueSat(color);
    const double f = (1.0 - c.s) * (1.0 - c.s);
    const Sector sec = bandSector(c.h, {{0.125, kRed, kAmber, 0.125, 0.125},
                                        {0.333, kAmber, kGreen, 0.333, 0.208},
                                        {0.75, kGreen, kBlue, 0.75, 0.417},
                                        {kRestOfWheel, kBlue, kRed, 1.0, 0.25}});
    // Red has neither floor nor peak and lights only through the bump, in proportion to the
    // saturation. At hue 0 with s = 0.5, red gets 100 * 0.5 = 50.
    Levels l = wheelLevels({{kRed, 0, 0}, {kAmber, 75, 75}, {kGreen, 35, 35}, {kBlue, 85, 85}}, f, c.s, sec);
    // Lime is kept off the wheel and carries the white part, so it is full at s = 0 and dark at s
    // = 1, whatever the hue.
    l[kLime] = 100.0 * (1.0 - c.s) * (1.0 - c.s);
    return l.inOrder({kRed, kGreen, kBlue, kAmber, kLime});
}

QZIndexedLevelRefList QZColorLibrary::levelsWithRGBILColor(const CTColor &color)
{
    const HueSat c = hueSat(color);
    const double f = (1.0 - c.s) * (1.0 - c.s);
    Sector sec;
    if (c.h < 0.333)
        sec = lowerLimeSector(c.h);
    else if (c.h <= 0.708) // blue to indigo takes its upper edge here
        sec = bandSector(c.h, {{0.677, kGreen, kBlue, 0.677, 0.344}, {kRestOfWheel, kBlue, kIndigo, 0.708, 0.031}});
    else
        sec = sector(kIndigo, kRed, (1.0 - c.h) / 0.292, true);
    // Indigo has peak and white 0, so it adds nothing to pale mixes and lights through the bump
    // alone.
    Levels l = wheelLevels({{kRed, 50, 50}, {kLime, 90, 90}, {kGreen, 25, 25}, {kBlue, 100, 100}, {kIndigo, 0, 0}},
                           f, c.s, sec);
    // Between red and lime the mix is shifted towards red, by up to 10 points each way in
    // proportion to red's share. At hue 0.096, t is 0.5, so red gains 5 and lime loses 5.
    if (c.h < 0.192) {
        l[kRed] = std::min(100.0, l[kRed] + 10.0 * sec.t);
        // The lower limit is reached at hue 0 with full saturation, where lime is already at 0
        // before the 10 points come off.
        l[kLime] = std::max(0.0, l[kLime] - 10.0 * sec.t);
    }
    return l.inOrder({kRed, kGreen, kBlue, kIndigo, kLime});
}

QZIndexedLevelRefList QZColorLibrary::levelsWithRGBAWVColor(const CTColor &color)
{
    const HueSat c = hueSat(color);
    // The cube thins the white floors out sooner than the square does: at s = 0.5 they are down to
    // an eighth, while the white emitter below still stands at 50.
    const double f = std::pow(1.0 - c.s, 3);
    const Sector sec = c.h < 0.677 ? lowerAmberSector(c.h) : upperSevenSector(c.h);
    Levels l = wheelLevels({{kRed, 45, 45}, {kAmber, 50, 50}, {kGreen, 68, 68}, {kBlue, 75, 75}, {kIndigo, 0, 0}},
                           f, c.s, sec);
    l[kWhite] = 100.0 * (1.0 - c.s);
    return l.inOrder({kRed, kGreen, kBlue, kAmber, kIndigo, kWhite});
}

QZIndexedLevelRefList QZColorLibrary::levelsWithSevenLEDColor(const CTColor &color)
{
    const HueSat c = hueSat(color);
    const double h = c.h;
    const double f = (1.0 - c.s) * (1.0 - c.s);
    // The last band carries the first one across the wrap: hue 1.0 gives (1.02 - 1.0) / 0.045 =
    // 0.444, the same share as hue 0 with 0.02 / 0.045. Change the two together, or the levels
    // jump at red.
    const Sector sec = bandSector(h, {{0.02, kRed, kRed2, 0.02, 0.045},
                                      {0.083, kRed2, kAmber, 0.083, 0.063},
                                      {0.333, kAmber, kGreen, 0.333, 0.25},
                                      {0.416, kGreen, kCyan, 0.416, 0.083},
                                      {0.677, kCyan, kBlue, 0.677, 0.261},
                                      {0.708, kBlue, kIndigo, 0.708, 0.031},
                                      {0.975, kIndigo, kRed, 0.975, 0.267},
                                      {kRestOfWheel, kRed, kRed2, 1.02, 0.045}});
    Levels l = wheelLevels({{kRed, 92, 92}, {kRed2, 100, 100}, {kAmber, 68, 68}, {kGreen, 68, 68},
                            {kCyan, 72, 72}, {kBlue, 75, 75}, {kIndigo, 40, 40}},
                           f, c.s, sec);
    // Cyan leads the list although the wheel starts at red; the sequence is what callers apply, so
    // keep it when editing the emitters above.
    return l.inOrder({kCyan, kRed, kGreen, kBlue, kRed2, kAmber, kIndigo});
}

QZIndexedLevelRefList QZColorLibrary::levelsWithSevenLEDPlusColor(const CTColor &color)
{
    const HueSat c = hueSat(color);
    const double f = std::pow(1.0 - c.s, 3);
    // The two helpers meet at 0.677, where blue has its full share on either side.
    const Sector sec = c.h < 0.677 ? lowerSevenSector(c.h) : upperSevenSector(c.h);
    Levels l = wheelLevels({{kRed, 45, 45}, {kAmber, 50, 50}, {kGreen, 68, 68}, {kCyan, 72, 72},
                            {kBlue, 75, 75}, {kIndigo, 0, 0}},
                           f, c.s, sec);
    l[kWhite] = 100.0 * (1.0 - c.s);
    return l.inOrder({kCyan, kRed, kGreen, kBlue, kAmber, kIndigo, kWhite});
}

QZIndexedLevelRefList QZColorLibrary::levelsWithSevenLEDTwoColorIndigo(const CTColor &color, bool indigo)
{
    const HueSat c = hueSat(color);
    const double f = std::pow(1.0 - c.s, 3);
    Sector sec;
    if (c.h < 0.677) {
        sec = lowerSevenSector(c.h);
    } else if (indigo) {
        sec = upperSevenSector(c.h);
    } else {
        // Without indigo, blue passes directly to red: the share of blue is 1 at hue 0.677 and 0
        // at 0.975. Beyond that it is negative, and the clamp in emitterLevel() holds blue at 0.
        sec = sector(kBlue, kRed, (0.975 - c.h) / 0.298);
        // With its ramp starting from 0, blue fades out completely towards red even in a pale
        // colour. What a pale colour needs of blue is added back by towardFull below.
        sec.aWithoutWhite = true;
    }
    Levels l = wheelLevels({{kRed, 45, 45}, {kAmber, 50, 50}, {kGreen, 68, 68}, {kCyan, 72, 72},
                            {kBlue, 75, 75}, {kIndigo, 0, 0}},
                           f, c.s, sec);
    if (!indigo)
        l[kIndigo] = 0.0;
    const double d = (1.0 - c.s) * (1.0 - c.s);
    // Moves a level part of the way to 100 as the colour gets paler. At s = 0.5, d is 0.25, so a
    // level of 40 becomes 40 + 60 * 0.25 = 55. At s = 1 it changes nothing, and at s = 0 it gives
    // 100.
    auto towardFull = [d](double level) { return level + static_cast<float>(100.0 - level) * d; };
    l[kAmber] = towardFull(l[kAmber]);
    l[kBlue] = towardFull(l[kBlue]);
    if (indigo) {
        l[kIndigo] = std::min(100.0, towardFull(l[kIndigo]));
        // Lime fills in what indigo leaves, so it has to be computed after indigo is raised. With
        // s = 0.5 and indigo at 0 before, indigo becomes 25 and lime 0.75 * 75 * 0.25, about 14.
        // At s = 0 indigo is full and lime is 0.
        l[kLime] = static_cast<float>(0.75f * static_cast<float>(100.0 - l[kIndigo])) * d;
        return l.inOrder({kCyan, kRed, kGreen, kBlue, kAmber, kIndigo, kLime});
    }
    // With no indigo to allow for, lime depends on saturation alone: 75 at s = 0 and 18.75 at s =
    // 0.5.
    l[kLime] = 75.0 * d;
    return l.inOrder({kCyan, kRed, kGreen, kBlue, kAmber, kLime});
}

QZIndexedLevelRefList QZColorLibrary::levelsWithEightLEDColor(const CTColor &color)
{
    const HueSat c = hueSat(color);
    const double f = std::pow(1.0 - c.s, 3);
    const Sector sec = c.h < 0.677 ? lowerSevenSector(c.h) : upperSevenSector(c.h);
    Levels l = wheelLevels({{kRed, 45, 100}, {kAmber, 50, 100}, {kGreen, 68, 32}, {kCyan, 72, 29},
                            {kBlue, 75, 37}, {kIndigo, 0, 29}},
                           f, c.s, sec);
    // Lime is not on the wheel here; it belongs to the white mix only and is gone at full
    // saturation.
    l[kLime] = 64.0 * f;
    const double k = redEdgeShare(c.h);
    // Near red this emitter follows the red level on top of its white floor. At s = 1 and hue
    // 0.9875, k is 0.5 and red is 100, so it gets 50. Red must therefore be computed first, and
    // the sum is capped because both parts can be present together.
    l[kExtra34] = k > 0.0 ? std::min(100.0, l[kRed] * k + 27.0 * f) : 27.0 * f;
    return l.inOrder({kCyan, kRed, kGreen, kBlue, kAmber, kIndigo, kLime, kExtra34});
}

QZIndexedLevelRefList QZColorLibrary::levelsWithD6LEDColor(const CTColor &color)
{
    const HueSat c = hueSat(color);
    const double h = c.h;
    const double f = std::pow(1.0 - c.s, 3);
    // Emitter 35 takes the stretch between red and cyan that amber and green cover in
    // lowerSevenSector(), so this model has two bands fewer below 0.677 than its relatives have
    // emitters for.
    const Sector sec = h < 0.677 ? bandSector(h, {{0.333, kRed, kExtra35, 0.333, 0.333},
                                                  {0.416, kExtra35, kCyan, 0.416, 0.083},
                                                  {kRestOfWheel, kCyan, kBlue, 0.677, 0.261}})
                                 : upperSevenSector(h);
    Levels l = wheelLevels({{kRed, 60, 60}, {kExtra35, 80, 80}, {kCyan, 65, 65}, {kBlue, 60, 60}, {kIndigo, 40, 40}},
                           f, c.s, sec);
    // This one scales with f as well as with the nearness to red, so it lights for pale reds and
    // is dark at full saturation. At hue 0 with s = 0.5 it gets 60 * 0.125 = 7.5.
    l[kExtra34] = 60.0 * f * redEdgeShare(h);
    return l.inOrder({kCyan, kRed, kBlue, kIndigo, kExtra35, kExtra34});
}

QZIndexedLevelRefList QZColorLibrary::levelsWithWWColorWarm(const CTColor &color, bool warm)
{
    const HueSat c = hueSat(color);
    const double b = c.v * 100.0;
    // The emitter on the colour's own side gets the full brightness b, and the other gets m, which
    // shrinks as saturation grows. With v = 1, s = 0.8 and an orange hue, the warm form gives
    // white 20 and warm white 100. Without saturation m equals b, so both are driven alike.
    const double m = (1.0 - c.s) * c.v * 100.0;
    // Both edges are exclusive, so hues of exactly 0.33 and 0.67 count as warm.
    const bool cool = c.h > 0.33 && c.h < 0.67;
    if (warm)
        return {QZIndexedLevelRef(cool ? b : m, kWhite), QZIndexedLevelRef(cool ? m : b, kWarmWhite)};
    return {QZIndexedLevelRef(cool ? m : b, kWhite), QZIndexedLevelRef(cool ? b : m, kCoolWhite)};
}

QZIndexedLevelRefList QZColorLibrary::levelsWithWWCWAColor(const CTColor &color)
{
    const HueSat c = hueSat(color, CTColor::Space::DeviceRGB);
    double warm, cool, amber;
    // A colour without saturation has no meaningful hue, so it gets a fixed mix instead of a
    // branch by hue. Its brightness plays no part: a mid grey and full white give the same three
    // levels.
    if (c.s == 0.0) {
        warm = 100.0;
        cool = 80.0;
        amber = 10.0;
    } else {
        const double m = (1.0 - c.s) * c.v * 100.0;
        const double b = c.v * 100.0;
        // The order of the tests matters, as each later branch relies on the earlier ones having
        // taken their hues. The third covers 0.125 up to 0.33, and the last is left with exactly
        // 0.33 and with 0.67 to 0.76.
        if (c.h > 0.33 && c.h < 0.67) {
            warm = m;
            cool = 100.0;
            amber = 0.0;
        } else if (c.h > 0.76 || c.h < 0.125) {
            warm = 100.0;
            cool = 0.75 * m;
            amber = 100.0;
        } else if (c.h < 0.33) {
            // A yellow at hue 0.167 with s = 0.5 and v = 1 has b = 100 and m = 50, which gives
            // warm 75, cool 100 and amber 50.
            warm = 0.75 * b;
            cool = b;
            amber = m;
        } else {
            warm = 100.0;
            cool = 0.75 * m;
            amber = 0.0;
        }
    }
    return {QZIndexedLevelRef(warm, kWarmWhite), QZIndexedLevelRef(cool, kCoolWhite), QZIndexedLevelRef(amber, kAmber)};
}

} // namespace tessaline
