/*
 * Checks colour conversion between RGB, hue-saturation-brightness and CMYK, first against known
 * colours and then by converting there and back. Components are kept as given, even outside 0 to
 * 1, and are limited only when turned into a QColor for drawing.
 */
#include "platform/CTColor.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace tessaline;

// Hue is a fraction of a full turn, so green is 1/3 and not 120.
struct HSBCase
{
    double r, g, b;
    double h, s, v;
};

TEST(CTColorTest, HueSaturationBrightnessOfPrimariesAndGreys)
{
    // The last case wraps round: with red highest, (0 - 0.5) / 6 is -1/12, and adding a full turn
    // gives 11/12. Greys have no hue and report 0.
    const HSBCase cases[] = {
        {1, 0, 0, 0.0, 1, 1},       {0, 1, 0, 1.0 / 3, 1, 1}, {0, 0, 1, 2.0 / 3, 1, 1},
        {1, 1, 0, 1.0 / 6, 1, 1},   {1, 0, 1, 5.0 / 6, 1, 1}, {0.5, 0.5, 0.5, 0, 0, 0.5},
        {0, 0, 0, 0, 0, 0},         {1, 1, 1, 0, 0, 1},       {1, 0, 0.5, 11.0 / 12, 1, 1},
    };
    for (const HSBCase &c : cases) {
        const CTColor::HSB hsb = CTColor::colorWithCalibratedRed(c.r, c.g, c.b).hsbComponents();
        EXPECT_NEAR(hsb.hue, c.h, 1e-12) << c.r << " " << c.g << " " << c.b;
        EXPECT_NEAR(hsb.saturation, c.s, 1e-12);
        EXPECT_NEAR(hsb.brightness, c.v, 1e-12);
    }
}

TEST(CTColorTest, HSBRoundTripsThroughRGB)
{
    for (double h : {0.0, 0.1, 0.3333, 0.5, 0.75, 0.999}) {
        for (double s : {0.0, 0.4, 1.0}) {
            const CTColor c = CTColor::colorWithHueSaturationBrightness(h, s, 0.8);
            const CTColor::HSB back = c.hsbComponents();
            // At saturation 0 the colour is grey and its hue is lost, so there is nothing to
            // compare.
            if (s > 0) {
                EXPECT_NEAR(back.hue, h, 1e-12);
            }
            EXPECT_NEAR(back.saturation, s, 1e-12);
            EXPECT_NEAR(back.brightness, 0.8, 1e-12);
        }
    }
    // Hue 1 is red again.
    EXPECT_EQ(CTColor::colorWithHueSaturationBrightness(1.0, 1, 1), CTColor::colorWithCalibratedRed(1, 0, 0));
}

TEST(CTColorTest, CMYKWithFullBlackGeneration)
{
    // With black at 1 the divisor 1 - black is 0, so the other inks must be set to 0 without
    // dividing.
    const CTColor::CMYK black = CTColor::colorWithCalibratedRed(0, 0, 0).cmykComponents();
    EXPECT_EQ(black.black, 1.0);
    EXPECT_EQ(black.cyan, 0.0);
    EXPECT_EQ(black.magenta, 0.0);
    EXPECT_EQ(black.yellow, 0.0);

    const CTColor::CMYK red = CTColor::colorWithCalibratedRed(1, 0, 0, 0.25).cmykComponents();
    EXPECT_EQ(red.black, 0.0);
    EXPECT_EQ(red.cyan, 0.0);
    EXPECT_EQ(red.magenta, 1.0);
    EXPECT_EQ(red.yellow, 1.0);
    EXPECT_EQ(red.alpha, 0.25);

    // Black is 1 - 0.5 = 0.5, and magenta is (1 - 0.25 - 0.5) / (1 - 0.5) = 0.5.
    const CTColor::CMYK grey = CTColor::colorWithCalibratedRed(0.5, 0.25, 0.5).cmykComponents();
    EXPECT_DOUBLE_EQ(grey.black, 0.5);
    EXPECT_DOUBLE_EQ(grey.magenta, 0.5);
    EXPECT_DOUBLE_EQ(grey.cyan, 0.0);

    // A CMYK colour keeps its own components and shows as RGB.
    const CTColor cmyk = CTColor::colorWithDeviceCyanMagentaYellowBlack(0.2, 0.4, 0.0, 0.5);
    EXPECT_EQ(cmyk.cmykComponents().cyan, 0.2);
    // Black is added to each ink: 1 - (0.2 + 0.5) = 0.3. Multiplying (1 - 0.2) by (1 - 0.5) would
    // give 0.4.
    EXPECT_DOUBLE_EQ(cmyk.redComponent(), 0.3);
    EXPECT_DOUBLE_EQ(cmyk.greenComponent(), 0.1);
    EXPECT_DOUBLE_EQ(cmyk.blueComponent(), 0.5);
    const CTColor rgb = cmyk.colorUsingColorSpace(CTColor::Space::GenericRGB);
    EXPECT_TRUE(rgb.isRGB());
    EXPECT_DOUBLE_EQ(rgb.redComponent(), 0.3);
}

TEST(CTColorTest, ComponentsAreKeptExactlyAndClampedOnlyForDrawing)
{
    const CTColor c = CTColor::colorWithCalibratedRed(0.123456789, 1.5, -0.25, 0.5);
    EXPECT_EQ(c.redComponent(), 0.123456789);
    EXPECT_EQ(c.greenComponent(), 1.5);
    EXPECT_EQ(c.colorUsingColorSpace(CTColor::Space::GenericRGB).blueComponent(), -0.25);

    const QColor q = c.toQColor();
    EXPECT_EQ(q.green(), 255);
    EXPECT_EQ(q.blue(), 0);
    // 0.5 * 255 = 127.5 rounds up to 128.
    EXPECT_EQ(q.alpha(), 128);
    // NaN fails every ordered comparison, so limiting has to turn it into 0 explicitly or by the
    // order of its tests.
    EXPECT_EQ(CTColor::colorWithCalibratedRed(NAN, 0, 0).toQColor().red(), 0);
}

} // namespace
