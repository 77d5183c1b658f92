/*
 * Checks the preview colour that colorWithChannelTemplate derives from a channel's levels. The
 * channels are built by hand, without a show, so the subindices present and their levels are the
 * input under test, together with the channel template. Plain colour sets are compared with known
 * colours, and larger mixing sets with what QZColorLibrary returns for the same amounts. The
 * scroller test goes through the template's table of defined values to a colour name, so it needs
 * the shared library loaded first.
 */
#include "CueFixture.h"

#include "cues/ChannelColorPreview.h"
#include "patch/QZColorLibrary.h"
#include "patch/QZDMXTable.h"
#include "patch/QZSubchannel.h"

#include <gtest/gtest.h>


namespace {

using namespace tessaline;

// A channel holding the given subindices at the given levels (intensity first).
QZQChannel levels(std::initializer_list<std::pair<qint64, float>> values)
{
    // The list starts with an entry for subindex 0, so levels({}) is a channel with an intensity
    // entry and no colour parameters, not an empty one.
    QZQLevelList list{QZQLevel(0)};
    for (const auto &[subindex, value] : values) {
        // Entries are appended as written, without sorting, so callers list the subindices in
        // ascending order.
        QZQLevel level(subindex);
        level.setLevel(value);
        list.push_back(level);
    }
    QZQChannel channel;
    channel.setLevels(std::move(list));
    return channel;
}

void expectColor(const std::optional<CTColor> &got, const CTColor &want, const char *what)
{
    // ASSERT leaves only this helper, which protects the dereferences below; the calling test goes
    // on with its next case.
    ASSERT_TRUE(got) << what;
    EXPECT_EQ(got->colorSpace(), want.colorSpace()) << what;
    // Components may differ by rounding of the float levels, hence the small tolerance; colour
    // space and alpha must match exactly.
    EXPECT_NEAR(got->redComponent(), want.redComponent(), 1e-9) << what;
    EXPECT_NEAR(got->greenComponent(), want.greenComponent(), 1e-9) << what;
    EXPECT_NEAR(got->blueComponent(), want.blueComponent(), 1e-9) << what;
    EXPECT_EQ(got->alphaComponent(), want.alphaComponent()) << what;
}

using L = QZColorLibrary;

TEST(ChannelColorPreviewTest, PlainColours)
{
    const QZChannelTemplate channelTemplate;
    EXPECT_EQ(colorWithChannelTemplate(levels({}), channelTemplate), std::nullopt);
    // Red and green without blue are not a complete set, so there is no colour rather than a guess
    // with blue at 0.
    EXPECT_EQ(colorWithChannelTemplate(levels({{23, 100}, {24, 50}}), channelTemplate), std::nullopt);
    // Levels are percentages and colour components fractions: 100, 0 and 50 become 1, 0 and 0.5.
    expectColor(colorWithChannelTemplate(levels({{23, 100}, {24, 0}, {25, 50}}), channelTemplate),
                CTColor::colorWithCalibratedRed(1, 0, 0.5, 1), "rgb");
    const auto cmy = colorWithChannelTemplate(levels({{20, 100}, {21, 50}, {22, 0}}), channelTemplate);
    ASSERT_TRUE(cmy);
    // The result stays in the CMYK space, so magenta at 50 is read back as 0.5 there, while the
    // red component is the converted one: full cyan leaves 0.
    EXPECT_EQ(cmy->colorSpace(), CTColor::Space::DeviceCMYK);
    EXPECT_EQ(cmy->cmykComponents().magenta, 0.5);
    EXPECT_EQ(cmy->redComponent(), 0.0);
    // Hue 50 and saturation 100 become 0.5 and 1; brightness is 1 without a level being given for
    // it.
    expectColor(colorWithChannelTemplate(levels({{18, 50}, {19, 100}}), channelTemplate),
                CTColor::colorWithHueSaturationBrightness(0.5, 1, 1), "hsi");
    // CIE levels are the library's X and Y in percent.
    const QZIndexedLevelRefList xy = L::levelsWithCIEColor(CTColor::colorWithCalibratedRed(1, 1, 1));
    // A round trip: the library turns white into X and Y levels, and the preview must turn them
    // back into something near white, so red and green are only held above 0.9.
    const auto white = colorWithChannelTemplate(
        levels({{16, static_cast<float>(xy.at(0).level())}, {17, static_cast<float>(xy.at(1).level())}}),
        channelTemplate);
    ASSERT_TRUE(white);
    EXPECT_GT(white->redComponent(), 0.9);
    EXPECT_GT(white->greenComponent(), 0.9);
}

// The expected colours come from the library itself, so these cases check which mixing function is
// chosen and which level lands in which slot, not the colour arithmetic.
TEST(ChannelColorPreviewTest, MixingFixturesGoToTheirPreviews)
{
    const QZChannelTemplate t;
    struct Case
    {
        QZQChannel channel;
        CTColor want;
        const char *what;
    };
    // The subindices present select the function, so entries at 0 matter: 23, 24, 25 and 32 give
    // "rgbl", and adding 27 or 28 gives "rgbal" or "rgbil". Slots follow the library's order, not
    // the subindex: in "7led", 26 at 30 is the first value, 0.3, and 23 at 100 the last, 1. In
    // "D6led" the single level 35 at 80 fills two slots with 0.8.
    const Case cases[] = {
        {levels({{23, 50}, {24, 0}, {25, 0}, {27, 0}}), L::colorWithRGBABright({0.5, 0, 0, 0}, false), "rgba"},
        {levels({{23, 0}, {24, 0}, {25, 0}, {29, 100}}), L::colorWithRGBWBright({0, 0, 0, 1}, false), "rgbw"},
        {levels({{23, 0}, {24, 0}, {25, 0}, {27, 40}, {29, 20}}), L::colorWithRGBAWBright({0, 0, 0, 0.4, 0.2}, false),
         "rgbaw"},
        {levels({{20, 0}, {23, 100}, {24, 0}, {25, 0}, {26, 30}, {27, 0}, {28, 0}}),
         L::colorWithSevenColorsBright({0.3, 0, 0, 0, 0, 0, 1}, true), "7led"},
        {levels({{20, 0}, {23, 0}, {24, 0}, {25, 0}, {27, 0}, {28, 0}, {29, 100}}),
         L::colorWithSevenColorsPlusBright({1, 0, 0, 0, 0, 0, 0}, true), "7led+"},
        {levels({{23, 0}, {24, 0}, {25, 0}, {27, 0}, {28, 60}, {29, 30}}),
         L::colorWithRGBAWVBright({0.3, 0, 0, 0, 0.6, 0}, false), "rgbawv"},
        {levels({{29, 20}, {30, 80}}), L::colorWithWWCwWarm(80, 20, true), "wwc"},
        {levels({{29, 20}, {31, 80}}), L::colorWithWWCwWarm(20, 80, false), "ccw"},
        {levels({{20, 10}, {23, 0}, {24, 0}, {25, 0}, {27, 0}, {28, 0}, {32, 90}}),
         L::colorWithSevenColorsTwoBright({0.9, 0, 0, 0.1, 0, 0, 0}, true), "7led2"},
        {levels({{23, 0}, {24, 0}, {25, 0}, {27, 50}, {32, 10}}), L::colorWithRGBLBrightFifthLED({0, 0, 0, 0.5, 0.1}, false, 27),
         "rgbal"},
        {levels({{23, 0}, {24, 0}, {25, 0}, {32, 10}}), L::colorWithRGBLBrightFifthLED({0, 0, 0, 0.1}, false, 32), "rgbl"},
        {levels({{23, 0}, {24, 0}, {25, 0}, {28, 70}, {32, 10}}),
         L::colorWithRGBLBrightFifthLED({0, 0, 0, 0.7, 0.1}, false, 28), "rgbil"},
        {levels({{27, 10}, {30, 50}, {31, 20}}), L::colorWithWWCWA({0.5, 0.2, 0.1}), "wwcwa"},
        {levels({{20, 0}, {23, 40}, {24, 0}, {25, 0}, {27, 0}, {32, 100}}),
         L::colorWithSevenColorsTwoBright({1, 0, 0, 0, 0, 0, 0.4}, true), "rgbcla"},
        {levels({{20, 0}, {23, 0}, {24, 0}, {25, 0}, {27, 0}, {28, 0}, {32, 0}, {34, 50}}),
         L::colorWithEightColorsBrightHdr({0, 0, 0, 0, 0, 0, 0, 0.5}, true, false), "8led"},
        {levels({{20, 0}, {23, 0}, {25, 0}, {28, 0}, {34, 0}, {35, 80}}),
         L::colorWithEightColorsBrightHdr({0.8, 0, 0.8, 0, 0, 0, 0, 0}, true, true), "D6led"},
    };
    for (const Case &c : cases)
        expectColor(colorWithChannelTemplate(c.channel, t), c.want, c.what);
}

TEST(ChannelColorPreviewTest, ScrollerNamesAColour)
{
    // The names below are looked up in this shared library, so it has to be loaded before the
    // first colour is expected.
    QZColorLibrary::initSharedLibraryWithStandardFiles();
    QZChannelTemplate channelTemplate;
    const QZQChannel channel = levels({{1, 50}});
    // No subchannel for the frame, then one without defined values.
    EXPECT_EQ(colorWithChannelTemplate(channel, channelTemplate), std::nullopt);
    // Creating the subchannel is not enough: until it has a table, level 50 has no name to look
    // up.
    const auto frame = channelTemplate.subchannelForSubindexPartCreateKey(1, -1, true, QStringLiteral("frame"));
    ASSERT_TRUE(frame);
    EXPECT_EQ(colorWithChannelTemplate(channel, channelTemplate), std::nullopt);

    // Each row is a level, a value and a label. The value, such as "T05" at 50, is the name the
    // colour is looked up by; the label "Fire" is not used for it.
    frame->setValues(QZDMXTable::DMXTableWithDataArray({{"0", "T18", "Open"}, {"50", "T05", "Fire"}}, frame.get()));
    ASSERT_EQ(frame->valueForDefinedValueAtLevel(50), "T05");
    EXPECT_EQ(colorWithChannelTemplate(channel, channelTemplate), QZColorLibrary::sharedColorForName("T05"));
    EXPECT_EQ(colorWithChannelTemplate(levels({{1, 0}}), channelTemplate), QZColorLibrary::sharedColorForName("T18"));
    // Channel and template stay as they were, so the colour lost after the release can only have
    // come from the shared library.
    QZColorLibrary::releaseSharedQZColorLibrary();
    EXPECT_EQ(colorWithChannelTemplate(channel, channelTemplate), std::nullopt);
}

} // namespace
