// The older multimaster patch form: "ml_master_channels" written and read back.
#include "patch/QZChannelsSetup.h"

#include "foundation/CTXMLObject.h"
#include "patch/QZChannelPart.h"
#include "patch/QZChannelTemplate.h"
#include "patch/QZSubchannel.h"

#include <gtest/gtest.h>

using namespace tessaline;

namespace {

// One "mlchan": srefs as (si, i) pairs, chans as lists of "a" address texts.
QString mlchan(int number, const std::vector<std::pair<int, int>> &srefs,
               const std::vector<std::vector<QString>> &chans)
{
    QString text = QStringLiteral("<mlchan>\n<number>%1</number>\n<srefs>\n").arg(number);
    // i counts chans from 0 while their numbers start at 1, so i 1 names the chan with number 2.
    for (auto [si, i] : srefs)
        text += QStringLiteral("<sref>\n<si>%1</si>\n<i>%2</i>\n</sref>\n").arg(si).arg(i);
    text += QStringLiteral("</srefs>\n<master_channels>\n");
    int n = 1;
    for (const auto &addresses : chans) {
        // The one argument fills both places of %1, so chan 2 gets group G2 and n goes up once for
        // each chan.
        text += QStringLiteral("<chan>\n<number>%1</number>\n<group>G%1</group>\n<patch>\n").arg(n++);
        for (const QString &a : addresses)
            text += QStringLiteral("<a>%1</a>\n").arg(a);
        text += QStringLiteral("</patch>\n</chan>\n");
    }
    return text + QStringLiteral("</master_channels>\n</mlchan>\n");
}

// Imports the elements inside a root of their own and rebuilds the slots. Text that does not parse
// leaves the setup as it was created, with nothing imported.
std::shared_ptr<QZChannelsSetup> read(const QString &mlchans, qint64 mode = QZChannelsSetup::kShowFileImportMode)
{
    const auto root = CTXMLObject::rootWithString(QStringLiteral("<ml_master_channels>\n") + mlchans +
                                                  QStringLiteral("</ml_master_channels>\n"));
    auto setup = QZChannelsSetup::channelsSetup();
    if (root)
        setup->importMultimastersXMLFromRootImportMode(*root, mode);
    setup->makeSubchannelRefs();
    return setup;
}

} // namespace

// A channel without parts is not left out: it is written as one sref for subindex 0 and one chan
// without group or patch.
TEST(QZChannelsSetupMultimaster, channelWithoutPartsWritesAnEmptyIntensity)
{
    auto setup = QZChannelsSetup::channelsSetup();
    setup->setNumberOfChannels(1);
    const QString text = setup->multimasterXMLObject()->xmlString();
    EXPECT_EQ(text, QStringLiteral("<ml_master_channels>\n<mlchan>\n<number>1</number>\n<srefs>\n<sref>\n<si>0</si>\n"
                                   "<i>0</i>\n</sref>\n</srefs>\n<master_channels>\n<chan>\n<number>1</number>\n"
                                   "</chan>\n</master_channels>\n</mlchan>\n</ml_master_channels>\n"))
        << text.toStdString();
}

TEST(QZChannelsSetupMultimaster, singleDimmerAndDeviceImports)
{
    // Intensity and one more parameter: a dimmer part and a device part.
    auto setup = read(mlchan(1, {{0, 0}, {5, 1}}, {{QStringLiteral("10")}, {QStringLiteral("11")}}));
    auto channel = setup->channelTemplateForNumber(1);
    ASSERT_EQ(channel->numberOfParts(), 2);
    // The type follows from the parameters: subindex 0 alone becomes a dimmer, and the other
    // parameter goes to a part of its own instead of joining it.
    EXPECT_EQ(channel->partForNumber(1)->typeName(), QStringLiteral("dimmer"));
    EXPECT_EQ(channel->partForNumber(2)->typeName(), QStringLiteral("device"));
    // The group comes from the chan that the part's sref points to, here the second.
    EXPECT_EQ(channel->partForNumber(2)->group(), QStringLiteral("G2"));
    // sref i 1 leads to the second chan, whose only address is 11. As the part's first parameter
    // it also sets the base address.
    EXPECT_EQ(setup->subchannelForNumberSubindex(1, 5)->address(), 11);
    EXPECT_EQ(channel->partForNumber(2)->baseAddress(), 11);

    // Three srefs for two chans: nothing for that channel.
    setup = read(mlchan(1, {{0, 0}, {2, 1}, {4, 1}}, {{QStringLiteral("1")}, {QStringLiteral("2")}}));
    // The channel itself stays, but with no parts, rather than being filled from the srefs that
    // would fit.
    EXPECT_EQ(setup->channelTemplateForNumber(1)->numberOfParts(), 0);

    // A device whose first parameter is patched three times and the second once:
    // three parts, the second parameter only in the first.
    setup = read(mlchan(1, {{2, 0}, {4, 1}},
                        {{QStringLiteral("20"), QStringLiteral("30"), QStringLiteral("40")}, {QStringLiteral("21")}}));
    channel = setup->channelTemplateForNumber(1);
    // The longest address list sets the number of parts. The nth address of each chan goes to part
    // n: part 1 takes 20 and 21, part 2 only 30, part 3 only 40.
    ASSERT_EQ(channel->numberOfParts(), 3);
    EXPECT_NE(channel->partForNumber(1)->subchannelForSubindex(4), nullptr);
    EXPECT_EQ(channel->partForNumber(2)->subchannelForSubindex(4), nullptr);
    EXPECT_EQ(channel->partForNumber(3)->subchannelForSubindex(2)->address(), 40);
    EXPECT_EQ(channel->partForNumber(1)->baseAddress(), 20);
    // Offsets are found from the addresses: 21 less the base 20 is 1.
    EXPECT_EQ(channel->partForNumber(1)->subchannelForSubindex(4)->offset(), 1);
    EXPECT_EQ(channel->partForNumber(1)->typeName(), QStringLiteral("device"));

    // Mode 0: parts and parameters, but nothing patched and no group.
    setup = read(mlchan(1, {{0, 0}, {5, 1}}, {{QStringLiteral("10")}, {QStringLiteral("11")}}), 0);
    ASSERT_EQ(setup->channelTemplateForNumber(1)->numberOfParts(), 2);
    // Address 0 stands for unpatched. The subchannel exists all the same, so the structure is
    // imported without its addresses.
    EXPECT_EQ(setup->subchannelForNumberSubindex(1, 5)->address(), 0);
    EXPECT_TRUE(setup->channelTemplateForNumber(1)->partForNumber(2)->group().isEmpty());
}

TEST(QZChannelsSetupMultimaster, oversizedAndMalformedInput)
{
    QString many;
    // 3000 channels, well past the limit of 2048, each patched to its own number so that the last
    // one kept can be recognised by its address.
    for (int n = 1; n <= 3000; ++n)
        many += mlchan(n, {{0, 0}}, {{QString::number(n)}});
    auto setup = read(many);
    EXPECT_EQ(setup->numberOfChannels(), 2048);
    // The channels beyond the limit are dropped from the end and the last kept one is complete.
    EXPECT_EQ(setup->subchannelForNumberSubindex(2048, 0)->address(), 2048);

    // No number, a number past the count, an sref naming no chan, an address past the universes.
    setup = read(QStringLiteral("<mlchan>\n<srefs>\n</srefs>\n</mlchan>\n") +
                 mlchan(9, {{0, 0}}, {{QStringLiteral("1")}}) +
                 mlchan(1, {{2, 5}, {4, 1}}, {{QStringLiteral("1")}, {QStringLiteral("9999")}}));
    // The count comes from the number of mlchan elements, not from their numbers: three elements
    // make three channels, though one has no number and 9 finds no channel.
    EXPECT_EQ(setup->numberOfChannels(), 3);
    const auto channel = setup->channelTemplateForNumber(1);
    // Only subindex 4 is left to make a part, since subindex 2 points to a sixth chan that does
    // not exist.
    ASSERT_EQ(channel->numberOfParts(), 1);
    EXPECT_EQ(channel->partForNumber(1)->subchannelForSubindex(2), nullptr);
    // 9999 is past the last address, 6144. The parameter is kept but stays unpatched.
    EXPECT_EQ(setup->subchannelForNumberSubindex(1, 4)->address(), 0);
}

TEST(QZChannelsSetupMultimaster, writtenPatchReadsBackWithItsFineBytes)
{
    auto setup = QZChannelsSetup::channelsSetup();
    setup->setNumberOfChannels(3);
    setup->patchOneToOne();
    // Part 1 already exists from the one-to-one patch, with its intensity on address 3. The next
    // call frees that address before the part grows into a device.
    auto mover = setup->partForChannelNumberPartCreate(3, 1, true);
    mover->clearAddresses();
    mover->subchannelForSubindex(0)->setUse(QStringLiteral("spot"));
    mover->addSubchannelWithSubindexKey(2, QStringLiteral("Pan"))->setResolution(2);
    mover->addSubchannelWithSubindexKey(4, QStringLiteral("Tilt"))->setResolution(2);
    // Offsets have to be in place before the base address is given, as the addresses follow from
    // the two. With pan and tilt two bytes wide, the offsets are 0, 1 and 3, so base 100 gives
    // intensity 100, pan 101/102 and tilt 103/104.
    mover->assignOffsets();
    mover->patchBaseAddressExclusively(100);
    setup->makeSubchannelRefs();

    const auto root = CTXMLObject::rootWithString(setup->multimasterXMLObject()->xmlString());
    ASSERT_NE(root, nullptr);
    auto back = QZChannelsSetup::channelsSetup();
    back->importMultimastersXMLFromRootImportMode(*root, QZChannelsSetup::kShowFileImportMode);
    // After the import the patch is tidied in this order: fine bytes first, then the part types,
    // and the slots last, so that these are built from the finished parts.
    back->removeFineSubchannels();
    back->setTypeOfImportedParts();
    back->makeSubchannelRefs();
    // Five slots on both sides: one each for channels 1 and 2, and three for the device on channel
    // 3. A fine byte must not come back with a slot of its own.
    EXPECT_EQ(back->numberOfSubchannelRefs(), setup->numberOfSubchannelRefs());
    const auto pan = back->subchannelForNumberSubindex(3, 2);
    ASSERT_NE(pan, nullptr);
    EXPECT_EQ(pan->address(), 101);
    // The width of the pair survives the round trip, not just its coarse address.
    EXPECT_EQ(pan->resolution(), 2);
    EXPECT_EQ(pan->key(), QStringLiteral("Pan"));
    EXPECT_EQ(back->subchannelForNumberSubindex(3, 4)->address(), 103);
    EXPECT_EQ(back->subchannelForNumberSubindex(3, 0)->use(), QStringLiteral("spot"));
    EXPECT_EQ(back->subchannelForNumberSubindex(2, 0)->address(), 2);
    // A null string means that no error was found; any conflict or wrong offset would be given as
    // text.
    EXPECT_TRUE(back->checkPatch().isNull()) << back->checkPatch().toStdString();
}
