// Patch exports: summary tables, ASCII patch lines, paperwork and synchronisation lists.
#include "patch/QZChannelsSetup.h"

#include "patch/ChannelsSetupFixtures.h"
#include "patch/QZChannelPart.h"
#include "patch/QZChannelSummaryRow.h"
#include "patch/QZChannelTemplate.h"
#include "patch/QZChannelTranslations.h"
#include "patch/QZSubchannel.h"

#include <gtest/gtest.h>

using namespace tessaline;

// GoogleTest finds PrintTo through the namespace of the argument type, so the function must sit in
// the same one as QString, which these macros open when Qt is built inside a namespace. Failures
// then show readable text.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

using fixtures::oneToOnePatch;

// Adds a patched part to the given channel. In the parameter pairs used below, the first number is
// the subindex and the second the count of bytes: {2, 2} at base 10 takes addresses 10 and 11.
std::shared_ptr<QZChannelPart> addDevice(QZChannelsSetup &setup, qint64 channel, qint64 base,
                                         const std::vector<fixtures::Param> &params)
{
    return fixtures::addPatchedPart(setup, channel, base, params);
}

} // namespace

TEST(QZChannelsSetupExport, intensityPatchLines)
{
    auto setup = oneToOnePatch(8);
    // Each entry reads channel<address@level. A line holds six entries, so addresses 7 and 8 move
    // to a second line with its own prefix.
    EXPECT_EQ(setup->asciiStringWithPageHexFormatZero(QStringLiteral("1"), false, false),
              QStringLiteral("Patch 1 1<1@100 2<2@100 3<3@100 4<4@100 5<5@100 6<6@100\n"
                             "Patch 1 7<7@100 8<8@100\n"));

    // An unpatched address below the highest is written with patch text "0";
    // with zero asked it shows level 0, patched ones keep their own level.
    setup->unpatchAddress(3);
    setup->subchannelForNumberSubindex(2, 0)->setLevel(50.0);
    EXPECT_EQ(setup->asciiStringWithPageHexFormatZero(QStringLiteral("2"), false, true),
              QStringLiteral("Patch 2 1<1@100 2<2@50 0<3@0 4<4@100 5<5@100 6<6@100\n"
                             "Patch 2 7<7@100 8<8@100\n"));
    // In hexadecimal, full level is ff and 50 becomes 80, since half of 255 rounds to 128. Zero is
    // not asked for, so the unpatched address 3 shows full level. The cut at 38 characters ends
    // inside the fourth entry.
    EXPECT_EQ(setup->asciiStringWithPageHexFormatZero(QStringLiteral("1"), true, false).left(38),
              QStringLiteral("Patch 1 1<1@Hff 2<2@H80 0<3@Hff 4<4@Hf"));
}

TEST(QZChannelsSetupExport, extendedLinesPlaceFineBytesAtTheirOwnAddress)
{
    auto setup = oneToOnePatch(2);
    addDevice(*setup, 3, 10, {{2, 2}});
    // Parameters other than intensity go on separate extension lines. The fine byte is named by
    // adding 500 to the subindex, so subindex 2 gives 3.2 and 3.502.
    EXPECT_EQ(setup->asciiStringWithPageHexFormatTranslationsZero(QStringLiteral("1"), false, nullptr, false),
              QStringLiteral("Patch 1 1<1@100 2<2@100\n"
                             "$$sPatch 1 3.2<10@100 3.502<11@100\n"));

    // A fine byte three addresses on sits at its own address, not after the coarse one.
    setup->subchannelForNumberSubindex(3, 2)->setFineOffset(3);
    const QString text = setup->asciiStringWithPageHexFormatTranslationsZero(QStringLiteral("1"), false, nullptr, false);
    EXPECT_TRUE(text.endsWith(QStringLiteral("$$sPatch 1 3.2<10@100 3.502<13@100\n"))) << text.toStdString();

    // No intensity at all: no intensity lines, the extension lines still follow.
    auto devices = QZChannelsSetup::channelsSetup();
    devices->setNumberOfChannels(1);
    // Five single-byte parameters fill addresses 5 to 9. Extension lines hold four entries, so the
    // last one starts a new line.
    addDevice(*devices, 1, 5, {{2, 1}, {4, 1}, {6, 1}, {7, 1}, {8, 1}});
    EXPECT_EQ(devices->asciiStringWithPageHexFormatZero(QStringLiteral("1"), false, false), QStringLiteral(""));
    EXPECT_EQ(devices->asciiStringWithPageHexFormatTranslationsZero(QStringLiteral("1"), false, nullptr, false),
              QStringLiteral("$$sPatch 1 1.2<5@100 1.4<6@100 1.6<7@100 1.7<8@100\n"
                             "$$sPatch 1 1.8<9@100\n"));

    // With translations the translated channel is written on plain "Patch" lines.
    auto translations = QZChannelTranslations::channelTranslations();
    // Channel 40 translates to channel 1 subindex 6, which is patched at address 7. The export
    // looks this up in reverse and writes 40<7; the parameters without a translation are left out.
    translations->patchAddressToItemNumberAsString(QStringLiteral("1.6"), QStringLiteral("40"));
    EXPECT_EQ(devices->asciiStringWithPageHexFormatTranslationsZero(QStringLiteral("1"), false, translations.get(),
                                                                     false),
              QStringLiteral("Patch 1 40<7@100\n"));
}

TEST(QZChannelsSetupExport, summaryTables)
{
    auto setup = oneToOnePatch(2);
    auto second = addDevice(*setup, 2, 20, {{2, 1}});
    second->setGroup(QStringLiteral("FOH, left"));
    // Only a channel with several parts gets a part suffix, so channel 1 stays "1" while channel 2
    // becomes "2p1" and "2p2".
    EXPECT_EQ(setup->delimitedStringUsingCSVOldOrder(false, false),
              QStringLiteral("Channel\tType\tAddress\tGroup\tNote\tUse\n"
                             "1\tdimmer\t1\t\t\tIntensity\n"
                             "2p1\tdimmer\t2\t\t\tIntensity\n"
                             "2p2\t\t20\tFOH, left\t\t\n"));
    const QString csv = setup->delimitedStringUsingCSVOldOrder(true, false);
    EXPECT_TRUE(csv.startsWith(QStringLiteral("Channel,Type,Address,Group,Note,Use\n1,dimmer,1,,,Intensity\n")));
    // The comma inside the group name would split the column, so the CSV form puts the name in
    // quotes. The tab-delimited form above needs none.
    EXPECT_TRUE(csv.contains(QStringLiteral("\"FOH, left\""))) << csv.toStdString();

    // The old order has no header, names the channel together with a subindex and puts the address
    // last.
    const QString old = setup->delimitedStringUsingCSVOldOrder(false, true);
    EXPECT_TRUE(old.startsWith(QStringLiteral("1.0\t\tIntensity\t\t1\n2.0\t\tIntensity\t\t2\n"))) << old.toStdString();
}

TEST(QZChannelsSetupExport, paperworkSynchronisationAndRows)
{
    auto setup = oneToOnePatch(3);
    setup->channelTemplateForNumber(2)->clearAddresses();
    setup->channelTemplateForNumber(3)->partForNumber(1)->setNote(QStringLiteral("R02"));
    // The unpatched channel 2 is left out, and lines end in a carriage return and line feed. The
    // note "R02" appears in the colour column.
    EXPECT_EQ(setup->tabDelimitedEOSLightwrightStringWithOptions(0),
              QStringLiteral("Channel\tAddress\tDevice Type\tInstrument Type\tLabel\tColor\r\n"
                             "1\t1\tdimmer\t\t\t\r\n"
                             "3\t3\tdimmer\t\t\tR02\r\n"));
    // Option 34 is 32 + 2, and with it "R02" is written as "CC02".
    EXPECT_TRUE(setup->tabDelimitedEOSLightwrightStringWithOptions(34).endsWith(
        QStringLiteral("3\t3\tdimmer\t\t\tCC02\t\r\n")));
    EXPECT_TRUE(setup->tabDelimitedEOSLightwrightStringWithOptions(2).startsWith(
        QStringLiteral("Channel\tAddress\tDevice Type\tInstrument Type\tLabel\tColor\tPosition\tOrientation\t"
                       "beam_angle\r\n")));
    // The running index in the last field counts only the lines written, so channel 3 gets 1
    // although channel 2 was skipped.
    EXPECT_EQ(setup->csvPatchSynchStringString(), QStringLiteral("1,1,1,1,0\n3,1,3,1,1\n"));
    // Unlike the exports above, the data rows include the unpatched channel 2. No owner is needed
    // here because the rows are only counted, not edited.
    EXPECT_EQ(setup->dataRowItemsWithOwner(nullptr).size(), 3);
}
