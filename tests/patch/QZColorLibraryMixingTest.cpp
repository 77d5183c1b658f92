/*
 * Checks how a colour is turned into percent levels for the emitters or filters of many mixing
 * models. A shared table of models drives the general rules: fixed subindex order, and clamping of
 * wild input. The tests after it compare single models with hand-calculated levels at edge
 * colours, where sectors meet, floors apply or a cap takes effect. The functions under test are
 * static and take only a colour, in places with a flag, so the tests need no setup and can run in
 * any order.
 */
#include "patch/QZColorLibrary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

namespace {

using namespace tessaline;

using Pairs = std::vector<std::pair<qint64, double>>;

// Compares position by position, so a right level under the wrong subindex fails too. Levels are
// percentages and may differ by 1e-4.
void expectLevels(const QZIndexedLevelRefList &levels, const Pairs &expected, const char *what)
{
    // A fatal check leaves only this helper, which keeps the loop from reading past a shorter
    // list; the calling test goes on with its next model.
    ASSERT_EQ(levels.size(), static_cast<qsizetype>(expected.size())) << what;
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(levels.at(static_cast<qsizetype>(i)).index(), expected[i].first) << what << " position " << i;
        EXPECT_NEAR(levels.at(static_cast<qsizetype>(i)).level(), expected[i].second, 1e-4)
            << what << " subindex " << expected[i].first;
    }
}

const CTColor kRed = CTColor::colorWithCalibratedRed(1, 0, 0);
const CTColor kGreen = CTColor::colorWithCalibratedRed(0, 1, 0);
const CTColor kBlue = CTColor::colorWithCalibratedRed(0, 0, 1);
const CTColor kWhite = CTColor::colorWithCalibratedRed(1, 1, 1);
const CTColor kBlack = CTColor::colorWithCalibratedRed(0, 0, 0);

struct Model
{
    const char *name;
    // A std::function lets the table hold plain static functions next to lambdas that fix the
    // extra flag.
    std::function<QZIndexedLevelRefList(const CTColor &)> levels;
    // Subindices in the order the model must return them, which is not always ascending: cmy gives
    // 22, 20, 21, that is yellow, cyan, magenta.
    std::vector<qint64> order;
};

// A model added here is covered by both the order test and the clamping test without further code.
std::vector<Model> allModels()
{
    using L = QZColorLibrary;
    return {
        {"cmy", L::levelsWithCMYColor, {22, 20, 21}},
        {"hsi", L::levelsWithHSIColor, {18, 19}},
        {"cie_xy", L::levelsWithCIEColor, {16, 17}},
        {"rgb", L::levelsWithRGBColor, {23, 24, 25}},
        {"rgba", L::levelsWithRGBAColor, {23, 24, 25, 27}},
        {"rgbl", L::levelsWithRGBLColor, {23, 24, 25, 32}},
        {"rgbw", L::levelsWithRGBWColor, {23, 24, 25, 29}},
        {"rgbaw", L::levelsWithRGBAWColor, {23, 24, 25, 27, 29}},
        {"rgbal", L::levelsWithRGBALColor, {23, 24, 25, 27, 32}},
        {"rgbil", L::levelsWithRGBILColor, {23, 24, 25, 28, 32}},
        {"rgbawv", L::levelsWithRGBAWVColor, {23, 24, 25, 27, 28, 29}},
        {"7led", L::levelsWithSevenLEDColor, {20, 23, 24, 25, 26, 27, 28}},
        {"7led+", L::levelsWithSevenLEDPlusColor, {20, 23, 24, 25, 27, 28, 29}},
        {"7led2", [](const CTColor &c) { return L::levelsWithSevenLEDTwoColorIndigo(c, true); },
         {20, 23, 24, 25, 27, 28, 32}},
        {"rgbcla", [](const CTColor &c) { return L::levelsWithSevenLEDTwoColorIndigo(c, false); },
         {20, 23, 24, 25, 27, 32}},
        {"8led", L::levelsWithEightLEDColor, {20, 23, 24, 25, 27, 28, 32, 34}},
        {"D6led", L::levelsWithD6LEDColor, {20, 23, 25, 28, 35, 34}},
        {"wwc", [](const CTColor &c) { return L::levelsWithWWColorWarm(c, true); }, {29, 30}},
        {"ccw", [](const CTColor &c) { return L::levelsWithWWColorWarm(c, false); }, {29, 31}},
        {"wwcwa", L::levelsWithWWCWAColor, {30, 31, 27}},
    };
}

TEST(QZColorLibraryMixingTest, EveryModelAnswersItsSubindicesInOrder)
{
    for (const Model &m : allModels()) {
        // Black is included because dark emitters must still be listed with their level; leaving
        // them out would shift the positions.
        for (const CTColor &c : {kRed, kGreen, kBlue, kWhite, kBlack}) {
            const QZIndexedLevelRefList levels = m.levels(c);
            ASSERT_EQ(levels.size(), static_cast<qsizetype>(m.order.size())) << m.name;
            for (size_t i = 0; i < m.order.size(); ++i)
                EXPECT_EQ(levels.at(static_cast<qsizetype>(i)).index(), m.order[i]) << m.name;
        }
    }
}

TEST(QZColorLibraryMixingTest, OutOfRangeColoursGiveLevelsOfTheClampedColour)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Each pair holds a wild colour and the colour it must be treated as. Components are limited
    // to 0..1 one by one, and NaN counts as 0, so (NaN, 1, NaN) mixes as pure green.
    const std::vector<std::pair<CTColor, CTColor>> cases = {
        {CTColor::colorWithCalibratedRed(2.0, -1.0, 0.5), CTColor::colorWithCalibratedRed(1, 0, 0.5)},
        {CTColor::colorWithCalibratedRed(-3, -3, -3), kBlack},
        {CTColor::colorWithCalibratedRed(7, 7, 7), kWhite},
        {CTColor::colorWithCalibratedRed(nan, 1.0, nan), kGreen},
        {CTColor::colorWithCalibratedRed(1e300, 0.2, -1e300), CTColor::colorWithCalibratedRed(1, 0.2, 0)},
    };
    for (const Model &m : allModels()) {
        // The name is a const char pointer, so it is wrapped in a string to compare text and not
        // addresses.
        if (std::string(m.name) == "hsi")
            continue; // read as given; checked below
        for (const auto &[wild, tame] : cases) {
            const QZIndexedLevelRefList got = m.levels(wild);
            const QZIndexedLevelRefList want = m.levels(tame);
            ASSERT_EQ(got.size(), want.size()) << m.name;
            for (qsizetype i = 0; i < got.size(); ++i) {
                EXPECT_GE(got.at(i).level(), 0.0) << m.name;
                EXPECT_LE(got.at(i).level(), 100.0) << m.name;
                EXPECT_DOUBLE_EQ(got.at(i).level(), want.at(i).level()) << m.name << " " << i;
            }
        }
    }
    // For hsi only the range is promised; its levels need not equal those of the clamped colour.
    for (const auto &[wild, tame] : cases)
        for (const QZIndexedLevelRef &l : QZColorLibrary::levelsWithHSIColor(wild)) {
            EXPECT_GE(l.level(), 0.0);
            EXPECT_LE(l.level(), 100.0);
        }
}

TEST(QZColorLibraryMixingTest, SimpleModels)
{
    using L = QZColorLibrary;
    // Black counts ten per cent, not a hundred.
    expectLevels(L::levelsWithCMYColor(kBlack), {{22, 10}, {20, 10}, {21, 10}}, "cmy black");
    expectLevels(L::levelsWithCMYColor(kWhite), {{22, 0}, {20, 0}, {21, 0}}, "cmy white");
    expectLevels(L::levelsWithCMYColor(kRed), {{22, 100}, {20, 0}, {21, 100}}, "cmy red");
    // Black is split off first: k = 1 - 0.5 = 0.5, leaving c = m = 0 and y = 1. Each level is 100
    // times the ink plus 10 times k, so cyan and magenta get 5, and yellow's 105 is capped at 100.
    expectLevels(L::levelsWithCMYColor(CTColor::colorWithCalibratedRed(0.5, 0.5, 0)),
                 {{22, 100}, {20, 5}, {21, 5}}, "cmy dark yellow");
    // The same sum with given inks: cyan 20 + 5, magenta 40 + 5, yellow 0 + 5.
    expectLevels(L::levelsWithCMYColor(CTColor::colorWithDeviceCyanMagentaYellowBlack(0.2, 0.4, 0, 0.5)),
                 {{22, 5}, {20, 25}, {21, 45}}, "cmy of a cmyk colour");
    expectLevels(L::levelsWithCMYColor(CTColor::colorWithDeviceCyanMagentaYellowBlack(2, -1, 0, 0)),
                 {{22, 0}, {20, 100}, {21, 0}}, "cmy clamped");
    expectLevels(L::levelsWithRGBColor(CTColor::colorWithCalibratedRed(1, 0, 0.5)), {{23, 100}, {24, 0}, {25, 50}},
                 "rgb");
    // Hue is a share of the full circle, 240 / 360 of 100 here. Brightness has no level of its own
    // in this model.
    expectLevels(L::levelsWithHSIColor(kBlue), {{18, 100.0 * 2 / 3}, {19, 100}}, "hsi blue");
    expectLevels(L::levelsWithHSIColor(kWhite), {{18, 0}, {19, 0}}, "hsi white");
}

TEST(QZColorLibraryMixingTest, CIEOfWhiteAndBack)
{
    // The point holds X and Y scaled so that white has Y = 100. These are not chromaticities,
    // which would lie below 1.
    const QPointF white = QZColorLibrary::cie1931xyWithRGBColor(kWhite);
    EXPECT_NEAR(white.x(), 95.047, 0.001);
    EXPECT_NEAR(white.y(), 100.0, 0.001);
    const QZIndexedLevelRefList levels = QZColorLibrary::levelsWithCIEColor(kWhite);
    EXPECT_NEAR(levels.at(0).level(), 95.047, 0.001);
    // The level is limited even where rounding could carry Y slightly past 100.
    EXPECT_LE(levels.at(1).level(), 100.0);
    // Black gives exact zeros; nothing is divided by a sum that would be 0 here.
    EXPECT_EQ(QZColorLibrary::cie1931xyWithRGBColor(kBlack), QPointF(0, 0));

    // X and Y of pure red back to red (Z is dropped, so only red survives).
    const CTColor red = QZColorLibrary::rgbColorWithCIE1931xY(0.4124564 * 1.0, 0.2126729);
    EXPECT_EQ(red.colorSpace(), CTColor::Space::SRGB);
    // The way back takes X and Y on a 0..1 scale, unlike the 0..100 of the forward call. With Z
    // dropped, linear red is about 1.0096 instead of 1, because the small negative Z term is gone.
    const double r = 3.2404542 * 0.4124564 - 1.5371385 * 0.2126729;
    EXPECT_NEAR(red.redComponent(), 1.055 * std::pow(r, 0.416667) - 0.055, 1e-6);
    // The excess over 1 survives, so a caller that needs a displayable colour has to limit it.
    EXPECT_GT(red.redComponent(), 1.0);
    EXPECT_EQ(red.alphaComponent(), 1.0);
    // Small values take the linear segment; no clamping.
    const CTColor tiny = QZColorLibrary::rgbColorWithCIE1931xY(0.0001, 0);
    // Linear red is about 0.00032, low enough for the straight part of the curve with slope 12.92.
    // Green's X factor is negative and its result stays below 0.
    EXPECT_NEAR(tiny.redComponent(), 12.92 * 3.2404542 * 0.0001, 1e-7);
    EXPECT_LT(tiny.greenComponent(), 0.0);
}

TEST(QZColorLibraryMixingTest, WheelModelsAtEdgeColours)
{
    using L = QZColorLibrary;
    // Saturated red: f = 0; the bump beats lin for red, amber falls below 0 and is limited.
    expectLevels(L::levelsWithRGBAColor(kRed), {{23, 95.96875}, {24, 0}, {25, 0}, {27, 0}}, "rgba red");
    // Blue sits just past the green-to-blue sector's start.
    expectLevels(L::levelsWithRGBAColor(kBlue), {{23, 0}, {24, 3.184360}, {25, 100}, {27, 0}}, "rgba blue");
    // White: f = 1 and no bump.
    expectLevels(L::levelsWithRGBWColor(kWhite), {{23, 75}, {24, 68}, {25, 92}, {29, 100}}, "rgbw white");
    expectLevels(L::levelsWithRGBAWColor(kWhite), {{23, 75.6375}, {24, 82}, {25, 90}, {27, 91.5}, {29, 100}},
                 "rgbaw white");
    // Black reads as hue 0 and saturation 0, so it mixes as white does.
    expectLevels(L::levelsWithRGBWColor(kBlack), {{23, 75}, {24, 68}, {25, 92}, {29, 100}}, "rgbw black");
    // Red gains 10 after the sector and is capped; lime loses 10 and stops at 0.
    expectLevels(L::levelsWithRGBILColor(kRed), {{23, 100}, {24, 0}, {25, 0}, {28, 0}, {32, 0}}, "rgbil red");
    // White does not light every emitter: lime carries 100 while red stays at 0.
    expectLevels(L::levelsWithRGBALColor(kWhite), {{23, 0}, {24, 35}, {25, 85}, {27, 75}, {32, 100}}, "rgbal white");
    // Hue 1/3 already lies slightly inside blue's range, so blue gets 0.096 and not 0. The
    // tolerance of 1e-4 is tight enough to notice if that overlap is lost.
    expectLevels(L::levelsWithRGBLColor(kGreen), {{23, 0}, {24, 100}, {25, 0.095969}, {32, 0}}, "rgbl green");
}

TEST(QZColorLibraryMixingTest, SevenAndEightEmitterModels)
{
    using L = QZColorLibrary;
    // Red: the seven-emitter wheel shares red with the second red.
    expectLevels(L::levelsWithSevenLEDColor(kRed),
                 {{20, 0}, {23, 83.950617}, {24, 0}, {25, 0}, {26, 100}, {27, 0}, {28, 0}}, "7led red");
    // Baseline for the two calls below: blue 75, amber 50 and indigo 0 are what the finishing step
    // of the other wheel raises to 100.
    expectLevels(L::levelsWithSevenLEDPlusColor(kWhite),
                 {{20, 72}, {23, 45}, {24, 68}, {25, 75}, {27, 50}, {28, 0}, {29, 100}}, "7led+ white");
    // The finishing step pulls amber, blue and indigo to full for white, lime follows.
    expectLevels(L::levelsWithSevenLEDTwoColorIndigo(kWhite, true),
                 {{20, 72}, {23, 45}, {24, 68}, {25, 100}, {27, 100}, {28, 100}, {32, 0}}, "7led2 white");
    // Without indigo, lime keeps 75 where the call above leaves it at 0, so the flag changes more
    // than the length of the list.
    expectLevels(L::levelsWithSevenLEDTwoColorIndigo(kWhite, false),
                 {{20, 72}, {23, 45}, {24, 68}, {25, 100}, {27, 100}, {32, 75}}, "rgbcla white");
    // Magenta (h = 5/6): blue without its floor shares with red.
    const CTColor magenta = CTColor::colorWithCalibratedRed(1, 0, 1);
    // Position within the sector from hue 0.677 to 0.975, counted down from its red end: 0.1417 /
    // 0.298 is about 0.475.
    const double t = (0.975 - 5.0 / 6) / 0.298;
    // A linear share times a bump that is highest in mid-sector: 195.08 × 0.475 gives about 92.7
    // for blue.
    const double bumpBlue = (100 + 200 * (0.5 - std::fabs(t - 0.5))) * t;
    // The mirrored share, 195.08 × 0.525, is about 102.3, which is why the expected values below
    // need the cap at 100.
    const double bumpRed = (100 + 200 * (0.5 - std::fabs(1 - t - 0.5))) * (1 - t);
    expectLevels(L::levelsWithSevenLEDTwoColorIndigo(magenta, false),
                 {{20, 0}, {23, std::min(100.0, bumpRed)}, {24, 0}, {25, std::min(100.0, bumpBlue)}, {27, 0},
                  {32, 0}},
                 "rgbcla magenta");
    // White at hue 0: red reaches its peak (below its floor), the extra emitter takes all of it.
    expectLevels(L::levelsWithEightLEDColor(kWhite),
                 {{20, 29}, {23, 45}, {24, 32}, {25, 37}, {27, 100}, {28, 29}, {32, 64}, {34, 72}},
                 "8led white");
    const QZIndexedLevelRefList green8 = L::levelsWithEightLEDColor(CTColor::colorWithHueSaturationBrightness(0.2, 0.5, 1));
    // Position 7 is subindex 34. White's 72 equals 27 plus the 45 taken from red; hue 0.2 is far
    // from red, so only the 27 is left, scaled by 0.125 at half saturation to 3.375.
    EXPECT_DOUBLE_EQ(green8.at(7).level(), 27.0 * 0.125);
    // Near red the extra emitter takes a share of red.
    const CTColor nearRed = CTColor::colorWithHueSaturationBrightness(0.99, 1, 1);
    const QZIndexedLevelRefList eight = L::levelsWithEightLEDColor(nearRed);
    // The share grows from 0 at hue 0.975 to all of red at hue 1, so 0.99 gives 0.015 / 0.025 =
    // 0.6. Full saturation removes the white part, leaving the share alone.
    EXPECT_NEAR(eight.at(7).level(), eight.at(1).level() * (0.99 - 0.975) / 0.025, 1e-9);
    expectLevels(L::levelsWithD6LEDColor(kWhite), {{20, 65}, {23, 60}, {25, 60}, {28, 40}, {35, 80}, {34, 60}},
                 "D6led white");
    EXPECT_EQ(L::levelsWithD6LEDColor(kRed).at(5).level(), 0.0); // f = 0
}

TEST(QZColorLibraryMixingTest, WhiteModels)
{
    using L = QZColorLibrary;
    // Both samples have s = 0.5 and b = 0.8. The leading white gets b = 80 and the other b × (1 -
    // s) = 40; hue only decides which one leads.
    const CTColor paleBlue = CTColor::colorWithHueSaturationBrightness(0.6, 0.5, 0.8);
    const CTColor paleRed = CTColor::colorWithHueSaturationBrightness(0.0, 0.5, 0.8);
    expectLevels(L::levelsWithWWColorWarm(paleBlue, true), {{29, 80}, {30, 40}}, "wwc cool");
    expectLevels(L::levelsWithWWColorWarm(paleRed, true), {{29, 40}, {30, 80}}, "wwc warm");
    // With the flag off, 29 is paired with the cooler 31 instead of the warmer 30, so it now leads
    // for red and follows for blue.
    expectLevels(L::levelsWithWWColorWarm(paleBlue, false), {{29, 40}, {31, 80}}, "ccw cool");
    expectLevels(L::levelsWithWWColorWarm(paleRed, false), {{29, 80}, {31, 40}}, "ccw warm");

    // Any grey gives the same three levels, whatever its brightness.
    for (double v : {0.0, 0.3, 1.0})
        expectLevels(L::levelsWithWWCWAColor(CTColor::colorWithCalibratedRed(v, v, v)), {{30, 100}, {31, 80}, {27, 10}},
                     "wwcwa grey");
    // The next four colours cover different hue ranges. Between hue 0.6 and 0.7 the two whites
    // trade places, from 40 and 100 to 100 and 30, while amber stays at 0.
    expectLevels(L::levelsWithWWCWAColor(paleBlue), {{30, 40}, {31, 100}, {27, 0}}, "wwcwa cool");
    expectLevels(L::levelsWithWWCWAColor(paleRed), {{30, 100}, {31, 30}, {27, 100}}, "wwcwa red");
    expectLevels(L::levelsWithWWCWAColor(CTColor::colorWithHueSaturationBrightness(0.2, 0.5, 0.8)),
                 {{30, 60}, {31, 80}, {27, 40}}, "wwcwa yellow-green");
    expectLevels(L::levelsWithWWCWAColor(CTColor::colorWithHueSaturationBrightness(0.7, 0.5, 0.8)),
                 {{30, 100}, {31, 30}, {27, 0}}, "wwcwa violet");
}

} // namespace
