#include "patch/QZColorLibrary.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using namespace tessaline;

void expectRGB(const CTColor &c, double r, double g, double b, const char *what)
{
    EXPECT_EQ(c.colorSpace(), CTColor::Space::CalibratedRGB) << what;
    EXPECT_NEAR(c.redComponent(), r, 1e-9) << what;
    EXPECT_NEAR(c.greenComponent(), g, 1e-9) << what;
    EXPECT_NEAR(c.blueComponent(), b, 1e-9) << what;
    EXPECT_EQ(c.alphaComponent(), 1.0) << what;
}

using L = QZColorLibrary;

TEST(QZColorLibraryPreviewTest, AllDarkIsBlackForEveryForm)
{
    const QList<double> zeros(8, 0.0);
    const std::vector<std::function<CTColor(bool)>> forms = {
        [&](bool b) { return L::colorWithRGBABright(zeros, b); },
        [&](bool b) { return L::colorWithRGBWBright(zeros, b); },
        [&](bool b) { return L::colorWithRGBAWBright(zeros, b); },
        [&](bool b) { return L::colorWithRGBAWVBright(zeros, b); },
        [&](bool b) { return L::colorWithSevenColorsBright(zeros, b); },
        [&](bool b) { return L::colorWithSevenColorsPlusBright(zeros, b); },
        [&](bool b) { return L::colorWithSevenColorsTwoBright(zeros, b); },
        [&](bool b) { return L::colorWithEightColorsBrightHdr(zeros, b, false); },
        [&](bool b) { return L::colorWithEightColorsBrightHdr(zeros, b, true); },
        [&](bool b) { return L::colorWithRGBLBrightFifthLED(zeros, b, 27); },
        [&](bool b) { return L::colorWithRGBLBrightFifthLED(zeros, b, 28); },
        [&](bool b) { return L::colorWithRGBLBrightFifthLED(zeros, b, 32); },
        [&](bool b) { return L::colorWithWWCwWarm(0, 0, b); },
        [&](bool) { return L::colorWithWWCWA(zeros); },
        [&](bool) { return L::colorWithWWCWA({}); }, // short arrays read as dark
    };
    for (bool bright : {false, true})
        for (const auto &form : forms)
            expectRGB(form(bright), 0, 0, 0, "dark");
}

TEST(QZColorLibraryPreviewTest, PlainForms)
{
    expectRGB(L::colorWithRGBWBright({0, 0, 0, 1}, false), 1, 1, 1, "rgbw white");
    expectRGB(L::colorWithRGBWBright({0.5, 0, 0, 0}, false), 0.335, 0, 0, "rgbw dim red");
    expectRGB(L::colorWithRGBWBright({0.5, 0, 0, 0}, true), 1, 0, 0, "rgbw bright red");
    // Amber and green add up beyond 1 and are scaled down.
    expectRGB(L::colorWithRGBABright({0, 1, 0, 1}, false), 0.92 / 1.552, 1, 0, "rgba amber+green");
    expectRGB(L::colorWithRGBAWBright({0, 0, 0, 0, 0.5}, false), 0.5, 0.5, 0.5, "rgbaw white");
}

TEST(QZColorLibraryPreviewTest, DimmedRedForms)
{
    // Red alone: below 1, red is dimmed before the division by the maximum.
    expectRGB(L::colorWithSevenColorsBright({0, 0, 0, 0, 0, 0, 1}, true), 0.9, 0, 0.157 / 0.984, "7led red");
    // Red dominant above 1: red stays, green is dimmed.
    const CTColor redAndGreen = L::colorWithSevenColorsPlusBright({0, 0, 1, 0, 0, 0, 1}, false);
    const double r = 0.9 * 0.9 * 0.984, g = 0.375, b = 0.9 * 0.157;
    expectRGB(redAndGreen, r, g, b, "7led+ below 1");
    const CTColor over = L::colorWithSevenColorsPlusBright({1, 0, 0, 0, 0, 0, 1}, false);
    const double R = 0.875 * 0.984 + 0.9 * 0.984, G = 0.875 * 0.984, B = 0.875 * 0.984 + 0.9 * 0.157;
    expectRGB(over, R / R, 0.9 * G / R, B / R, "7led+ red dominant");
    // Blue dominant (RGBAWV position 3) raises green and blue.
    const CTColor blue = L::colorWithRGBAWVBright({0.5, 0, 0, 1, 0, 0}, false);
    const double w = 0.5 * 0.875 * 0.984;
    expectRGB(blue, 0.9 * w / (w + 0.8), 1.1 * w / (w + 0.8), 1.1, "rgbawv blue");
    // White outweighs blue here, so only the red is dimmed.
    const CTColor white = L::colorWithRGBAWVBright({1, 0, 0, 1, 0, 0}, false);
    const double W = 0.875 * 0.984;
    expectRGB(white, 0.9 * W / (W + 0.8), W / (W + 0.8), 1, "rgbawv white");
}

TEST(QZColorLibraryPreviewTest, SevenTwoAndEightForms)
{
    // Lime dominant, above 1: nothing scaled but the division.
    const CTColor lime = L::colorWithSevenColorsTwoBright({1, 0, 0, 0, 0, 0, 0}, false);
    expectRGB(lime, 0.65, 1, 0.65, "7led2 lime");
    // Extra emitter 34 dominant and below 1: no brightening even when bright.
    expectRGB(L::colorWithEightColorsBrightHdr({0, 0, 0, 0, 0, 0, 0, 0.5}, true, false), 0.6 * 0.4375, 0, 0,
              "8led 34 dim");
    expectRGB(L::colorWithEightColorsBrightHdr({0, 0, 0, 0, 0.5, 0, 0, 0}, true, false), 0, 0, 1, "8led blue");
    // Daylight: the lime leads with 1.2 and makes green dominant (2), raising green.
    const CTColor day = L::colorWithEightColorsBrightHdr({1, 1, 1, 0, 0, 0, 0, 0}, true, true);
    const double g = 1.2 * 0.875;
    expectRGB(day, 0.65 * 0.875 / g, 1.1, 0.65 * 0.875 / g, "D6led lime");
}

TEST(QZColorLibraryPreviewTest, RGBLForms)
{
    // The four-emitter form ignores a fifth element.
    EXPECT_EQ(L::colorWithRGBLBrightFifthLED({0.2, 0, 0, 0, 1}, false, 32),
              L::colorWithRGBLBrightFifthLED({0.2, 0, 0, 0}, false, 32));
    expectRGB(L::colorWithRGBLBrightFifthLED({0, 0, 0, 0.4, 0}, false, 32), 0.4, 0.5, 0.4, "rgbl lime");
    // Lime dominant over 1 in the amber form: blue up, green down.
    const CTColor c = L::colorWithRGBLBrightFifthLED({0, 0, 0, 0, 1}, false, 27);
    expectRGB(c, 0.6, 0.9, 1.1 * 0.24, "rgbal lime");
    const CTColor indigo = L::colorWithRGBLBrightFifthLED({0, 0, 0, 1, 0}, true, 28);
    expectRGB(indigo, 0.27, 0, 1, "rgbil indigo");
}

TEST(QZColorLibraryPreviewTest, WhiteForms)
{
    expectRGB(L::colorWithWWCWA({1, 0, 0}), 1, 0.96 / 0.98, 0.91 / 0.98, "wwcwa warm full");
    expectRGB(L::colorWithWWCWA({0.5, 0, 0}), 0.5, 0.48, 0.455, "wwcwa warm half");
    // Levels in percent give a direction at full brightness.
    const CTColor ww = L::colorWithWWCwWarm(50, 0, true);
    expectRGB(ww, 1, 0.98, 0.92, "wwc warm");
    const CTColor cw = L::colorWithWWCwWarm(0, 0.5, false);
    expectRGB(cw, 0.92 * 0.335, 0.98 * 0.335, 0.335, "ccw dim white");
}

} // namespace
