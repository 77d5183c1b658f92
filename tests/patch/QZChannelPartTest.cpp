/*
 * Checks how a channel part patches its subchannels, derives its type, base address and colour mix
 * from them, and writes itself as XML, tables and paperwork lines. Most tests build a part with
 * partWith, patch it from a base address and compare the lists that addresses and offsets read off
 * the subchannels. The XML tests go through readBack, whose mode bits select what is taken over.
 * The order of calls matters: resolutions and fine offsets are set first, then assignOffsets lays
 * out the bytes, and only then does patching turn base plus offset into addresses.
 */
#include "foundation/CTDelimitedDataParser.h"
#include "foundation/CTXMLObject.h"
#include "patch/QZAddressRowArray.h"
#include "patch/QZChannelPart.h"
#include "patch/QZChannelsSetup.h"
#include "patch/QZColorSubindexArray.h"
#include "patch/QZSubindexSubchannelsRef.h"

#include <gtest/gtest.h>

using namespace tessaline;

namespace {

// A part with subchannels of the given subindices, 8-bit, offsets in order.
std::shared_ptr<QZChannelPart> partWith(std::initializer_list<qint64> subindices)
{
    auto part = std::make_shared<QZChannelPart>();
    for (qint64 s : subindices)
        part->addSubchannelWithSubindexKey(s, QString());
    // Offsets are laid out once all subchannels exist. A test that widens a parameter afterwards
    // has to call this again, because a 16-bit parameter needs room for a second byte.
    part->assignOffsets();
    return part;
}

// Lists the coarse addresses in subchannel order, with 0 for an unpatched one. Fine bytes are not
// included, so tests check those through fineAddress.
QList<qint64> addresses(const QZChannelPart &part)
{
    QList<qint64> a;
    for (const auto &sc : part.subchannels())
        a.append(sc->address());
    return a;
}

// Lists each coarse byte's distance from the base address, in subchannel order. An entry can be
// negative when a subchannel is unpatched.
QList<qint64> offsets(const QZChannelPart &part)
{
    QList<qint64> o;
    for (const auto &sc : part.subchannels())
        o.append(sc->offset());
    return o;
}

// Sends the part through real XML text instead of handing over the tree, so escaping and parsing
// are tested too. It returns null when the text doesn't parse. The part number is 1, as in the
// tests that compare the written texts.
std::shared_ptr<QZChannelPart> readBack(const QZChannelPart &part, qint64 mode)
{
    const auto root = CTXMLObject::rootWithString(part.xmlObjectWithPartNumber(1)->xmlString());
    return root ? QZChannelPart::channelPartWithXMLObjectImportMode(*root, mode) : nullptr;
}

} // namespace

// The type is derived only when none is set: a lone intensity (subindex 0) makes a dimmer, a lone
// pan a device, and the name "Spot" survives the call.
TEST(QZChannelPart, TypeFromSubchannels)
{
    auto dimmer = partWith({0});
    dimmer->setTypeBasedOnSubchannels();
    EXPECT_EQ(dimmer->typeName(), "dimmer");
    auto pan = partWith({2});
    pan->setTypeBasedOnSubchannels();
    EXPECT_EQ(pan->typeName(), "device");
    auto named = partWith({0, 2});
    named->setTypeName("Spot");
    named->setTypeBasedOnSubchannels();
    EXPECT_EQ(named->typeName(), "Spot");
}

TEST(QZChannelPart, ExclusiveBasePatching)
{
    // Intensity, tilt, then a 16-bit pan at offset 2.
    auto part = partWith({0, 4});
    auto pan = part->addSubchannelWithSubindexKey(2, "Pan");
    pan->setResolution(2);
    // Pan came after partWith had laid out the offsets, so they are assigned again. Pan starts at
    // offset 2 and its fine byte takes 3, which gives 101 + 3 = 104 below.
    part->assignOffsets();
    ASSERT_EQ(offsets(*part), (QList<qint64>{0, 1, 2}));
    EXPECT_TRUE(part->patchBaseAddressExclusively(101));
    EXPECT_EQ(addresses(*part), (QList<qint64>{101, 102, 103}));
    EXPECT_EQ(pan->fineAddress(), 104);
    EXPECT_EQ(part->baseAddress(), 101);
    EXPECT_EQ(part->checkPatch(), QString());
    // The highest offset counts the fine byte: pan's coarse byte is at 2, its fine byte at 3.
    EXPECT_EQ(part->maxOffset(), 3);
    // Base 0 means unpatch. It is not added to the offsets, which would leave addresses 0, 1 and
    // 2.
    EXPECT_TRUE(part->patchBaseAddressExclusively(0));
    EXPECT_EQ(addresses(*part), (QList<qint64>{0, 0, 0}));
    EXPECT_EQ(part->baseAddress(), 0);
}

TEST(QZChannelPart, PatchingTable)
{
    // Each case: the fine offset of a 16-bit parameter at offset 1 behind an
    // intensity, the base, and the addresses that result (coarse, fine).
    struct Case {
        // The fine offset is counted from the coarse byte, not from the base: with 3 and base 10,
        // the coarse byte lands on 10 + 1 = 11 and the fine byte on 11 + 3 = 14.
        qint64 fineOffset, base, coarse, fine;
        // The expected answer depends on the coarse byte alone. Base 6143 puts it on 6144 and
        // still succeeds although the fine byte is dropped, while base 6144 would need 6145 and
        // fails.
        bool ok;
    };
    const Case cases[] = {
        {1, 1, 2, 3, true},
        {-1, 1, 3, 2, true}, // fine byte first: the coarse byte follows it
        {3, 10, 11, 14, true},
        {1, 6143, 6144, 0, true}, // no fine byte beyond 6144
        {1, 6144, 0, 0, false},   // the parameter itself would lie beyond 6144
    };
    for (const Case &c : cases) {
        auto part = partWith({0});
        auto pan = part->addSubchannelWithSubindexKey(2, QString());
        pan->setResolution(2);
        pan->setFineOffset(c.fineOffset);
        part->assignOffsets();
        EXPECT_EQ(part->patchBaseAddressExclusively(c.base), c.ok) << c.fineOffset << "@" << c.base;
        EXPECT_EQ(pan->address(), c.coarse) << c.fineOffset << "@" << c.base;
        EXPECT_EQ(pan->fineAddress(), c.fine) << c.fineOffset << "@" << c.base;
    }

    // A reversed pair at address 1 never puts its fine byte at address 0.
    auto reversed = std::make_shared<QZChannelPart>();
    auto tilt = reversed->addSubchannelWithSubindexKey(4, QString());
    tilt->setResolution(2);
    // assignOffsets is left out on purpose in this sequence: it would move the coarse byte up
    // behind its leading fine byte. Tilt therefore sits on the base itself, and its fine byte
    // would fall on 1 - 1 = 0, the value for unpatched.
    tilt->setFineOffset(-1);
    EXPECT_TRUE(reversed->patchBaseAddressExclusively(1));
    EXPECT_EQ(tilt->address(), 1);
    EXPECT_EQ(tilt->fineAddress(), 0);
    // Address a belongs to index a - 1, and marking writes 0 there. Only index 0 may change;
    // marking a fine address of 0 would reach for index -1.
    QList<qint64> marks(4, 1);
    reversed->markPatchedInMutableArray(marks);
    EXPECT_EQ(marks, (QList<qint64>{0, 1, 1, 1}));
}

TEST(QZChannelPart, PlainAndTextPatching)
{
    auto part = partWith({0, 2});
    const auto intensity = part->subchannels().at(0);
    const auto pan = part->subchannels().at(1);
    part->patchBaseAddressExclusively(20);
    ASSERT_EQ(addresses(*part), (QList<qint64>{20, 21}));
    // Plain: pan keeps 21 as well, and the answer reports the double use.
    EXPECT_FALSE(part->patchAddressToSubchannel(21, intensity.get()));
    EXPECT_EQ(addresses(*part), (QList<qint64>{21, 21}));
    // Exclusive from text: the other holder is unpatched, the level is taken.
    EXPECT_FALSE(part->patchAddressStringExclusivelyToSubchannel("21@50", intensity.get()));
    EXPECT_EQ(addresses(*part), (QList<qint64>{21, 0}));
    EXPECT_EQ(intensity->level(), 50.0);
    EXPECT_EQ(part->baseAddress(), 21);
    // The message gives the address found, then the one expected: base 21 plus pan's offset 1 is
    // 22, but pan has just lost its address.
    EXPECT_EQ(part->checkPatch(), "0 should be 22");
    EXPECT_TRUE(part->patchAddressStringExclusivelyToSubchannel("22", pan.get()));
    EXPECT_EQ(part->checkPatch(), QString());
    // Universe 2, address 1 is 512 + 1 = 513, and pan follows at 514 through its offset. The level
    // after the @ goes to the intensity and is not part of the text read back.
    part->setPatchStringForPatchTableByChannel("2.1@40");
    EXPECT_EQ(addresses(*part), (QList<qint64>{513, 514}));
    EXPECT_EQ(intensity->level(), 40.0);
    EXPECT_EQ(part->patchStringForPatchTableByChannel(), "2.1");
    EXPECT_EQ(part->fullPatchString(), "2.1-2.2");
    // Only the subchannel holding the given address is cleared; the other stays until its own
    // address is named.
    part->unpatchAddress(514);
    EXPECT_EQ(addresses(*part), (QList<qint64>{513, 0}));
    part->unpatchAddress(513);
    EXPECT_EQ(part->fullPatchString(), "unpatched");
}

// A part without subchannels gains one and becomes a dimmer, and a single parameter of another
// kind is patched to the channel number as well. With two subchannels one address can't serve
// both, so the part ends up unpatched.
TEST(QZChannelPart, OneToOne)
{
    auto empty = std::make_shared<QZChannelPart>();
    empty->patchOneToOneForChannelNumber(7);
    EXPECT_EQ(addresses(*empty), QList<qint64>{7});
    EXPECT_EQ(empty->typeName(), "dimmer");
    auto pan = partWith({2});
    pan->patchOneToOneForChannelNumber(8);
    EXPECT_EQ(pan->typeName(), "device");
    EXPECT_EQ(pan->baseAddress(), 8);
    auto two = partWith({0, 2});
    // Patched first, so that the zeros below prove that old addresses are cleared.
    two->patchBaseAddressExclusively(5);
    two->patchOneToOneForChannelNumber(9);
    EXPECT_EQ(addresses(*two), (QList<qint64>{0, 0}));
    EXPECT_EQ(two->baseAddress(), 0);
}

TEST(QZChannelPart, OffsetsFromAddressesAndFromOrder)
{
    auto part = partWith({0, 2, 4});
    part->subchannels().at(0)->setAddress(10);
    part->subchannels().at(2)->setAddress(12);
    part->findBaseAddressAndOffsets();
    EXPECT_EQ(part->baseAddress(), 10);
    // Each offset is the address minus the base of 10. The unpatched middle one gets 0 - 10 = -10,
    // so that base plus offset still comes to 0.
    EXPECT_EQ(offsets(*part), (QList<qint64>{0, -10, 2}));
    auto none = partWith({0});
    none->findBaseAddressAndOffsets();
    EXPECT_EQ(none->baseAddress(), 0) << "nothing patched: no base";

    auto mixed = partWith({0, 2, 4});
    mixed->subchannels().at(1)->setResolution(2);
    mixed->assignOffsets();
    // The 16-bit parameter at offset 1 also uses 2, which pushes the last one to 3.
    EXPECT_EQ(offsets(*mixed), (QList<qint64>{0, 1, 3}));
    auto reserved = partWith({2, 6, 7, 8});
    reserved->subchannels().at(0)->setResolution(2);
    reserved->subchannels().at(0)->setFineOffset(3);
    reserved->assignOffsets();
    // The fine byte of the first parameter sits at 0 + 3. The single bytes fill the gap at 1 and
    // 2, then step over 3 to 4.
    EXPECT_EQ(offsets(*reserved), (QList<qint64>{0, 1, 2, 4}));
}

TEST(QZChannelPart, VirtualIntensity)
{
    auto part = partWith({23, 24, 25});
    part->setIntensityIsVirtual(true);
    auto intensity = part->addSubchannelWithSubindexKey(0, QString());
    // Shifts the whole layout up by 3, so checkVirtualIntensity has a gap at the start to close.
    for (const auto &sc : part->subchannels())
        sc->setOffset(sc->offset() + 3);
    part->checkVirtualIntensity();
    // The first colour and the virtual intensity share offset 0. That is no clash, since a virtual
    // intensity takes no DMX address.
    EXPECT_EQ(offsets(*part), (QList<qint64>{0, 1, 2, 0}));
    EXPECT_TRUE(part->patchBaseAddressExclusively(1));
    EXPECT_EQ(addresses(*part), (QList<qint64>{1, 2, 3, 0}));
    EXPECT_EQ(part->checkPatch(), QString());
    EXPECT_EQ(intensity->address(), 0);
    part->subchannels().at(2)->setAddress(9);
    // Base 1 plus offset 2 makes 3 the expected address.
    EXPECT_EQ(part->checkPatch(), "9 should be 3");

    // Rows: the intensity at address 0 writes no row (never index -1).
    part->patchBaseAddressExclusively(1);
    QZAddressRowArray rows(4);
    part->addToAddressRowsRow(rows, 5);
    EXPECT_EQ(rows.rowAtIndex(0), 5);
    EXPECT_EQ(rows.rowAtIndex(2), 5);
    // Address 4 is unused, so its entry keeps -1, the value for an empty row.
    EXPECT_EQ(rows.rowAtIndex(3), -1);
}

TEST(QZChannelPart, ColourMixTable)
{
    struct Case {
        std::initializer_list<qint64> subindices;
        const char *name;
    };
    // Many sets contain a smaller one: 23, 24, 25 alone is "rgb", and adding 27 makes "rgba". The
    // rows therefore also check that the fuller match wins. A new mix whose subindices include an
    // existing set needs a row here. The last row has no colour parameters and must give an empty
    // name.
    const Case cases[] = {
        {{23, 24, 25, 27}, "rgba"},       {{23, 24, 25, 27, 32}, "rgbal"}, {{23, 24, 25, 27, 32, 20}, "rgbcla"},
        {{20, 21, 22, 23, 24, 25}, "cmy"}, {{23, 24, 25}, "rgb"},          {{23, 24, 25, 29}, "rgbw"},
        {{23, 24, 25, 32}, "rgbl"},       {{23, 24, 25, 32, 28}, "rgbil"}, {{23, 24, 25, 32, 28, 34}, "8led"},
        {{23, 24, 25, 27, 29}, "rgbaw"},  {{23, 24, 25, 27, 29, 28}, "rgbawv"},
        {{23, 24, 25, 27, 29, 33}, "rgbaw+uv"}, {{23, 24, 25, 27, 28, 20, 26}, "7led"},
        {{23, 24, 25, 27, 28, 20, 29}, "7led+"}, {{23, 24, 25, 27, 28, 20, 34}, "8led"},
        {{23, 24, 25, 27, 28, 20, 32}, "7led2"}, {{35, 34}, "D6led"}, {{18, 19}, "hsi"}, {{16, 17}, "cie_xy"},
        {{30, 29}, "wwc"},                {{31, 29}, "ccw"},              {{31, 30, 27}, "wwcwa"},
        {{1}, "scroller"},                {{0, 2, 4}, ""},
    };
    for (const Case &c : cases) {
        auto part = partWith(c.subindices);
        // The call returns the type number and also stores the mix name in the part, which is
        // where mixType gets it from.
        const qint64 type = part->findColorMixType();
        EXPECT_EQ(part->mixType(), QString::fromLatin1(c.name)) << c.name;
        EXPECT_EQ(colorMixTypeForName(part->mixType()), type) << c.name;
    }
    QZColorSubindexArray colours;
    colours.setSubindexValue(18, 10);
    // A value of 0 still counts as present: 18 and 19 together are recognised as "hsi".
    colours.setSubindexValue(19, 0);
    qint64 type = 0;
    EXPECT_EQ(QZChannelPart::findColorMixTypeWithCollectionMixType(colours, &type), "hsi");
    EXPECT_EQ(type, 16);
    // "3led" is accepted as another name for type 3, but the type is written as "rgb", so this
    // name does not survive a round trip.
    EXPECT_EQ(colorMixTypeForName("3led"), 3);
    EXPECT_EQ(colorMixTypeName(3), "rgb");
}

TEST(QZChannelPart, XMLRoundTripUnderEachImportBit)
{
    auto part = partWith({0, 2});
    part->subchannels().at(1)->setResolution(2);
    part->subchannels().at(1)->setKey("Pan");
    part->subchannels().at(0)->setUse("Front wash");
    part->assignOffsets();
    part->patchBaseAddressExclusively(513);
    part->setTypeName("Spot");
    part->setModelMode("16 bit");
    part->setKind("light");
    part->setGroup("FOH");
    part->setNote("R02");
    part->setMixType("rgb");
    const QString text = part->xmlObjectWithPartNumber(1)->xmlString();

    const auto full = readBack(*part, QZChannelsSetup::kShowFileImportMode);
    ASSERT_NE(full, nullptr);
    // Comparing the full text covers every written field at once, including those without a check
    // of their own.
    EXPECT_EQ(full->xmlObjectWithPartNumber(1)->xmlString(), text);
    EXPECT_EQ(addresses(*full), (QList<qint64>{513, 514}));

    // This mode lacks bit 64, and the next two lack 8 and 16. Each drops its own item, here the
    // addresses, while the neighbouring fields named in the checks still arrive.
    const auto noAddresses = readBack(*part, 8 + 16 + 32);
    EXPECT_EQ(noAddresses->baseAddress(), 0);
    EXPECT_EQ(addresses(*noAddresses), (QList<qint64>{0, 0}));
    EXPECT_EQ(noAddresses->group(), "FOH");
    const auto noGroup = readBack(*part, 16 + 64);
    EXPECT_TRUE(noGroup->group().isNull());
    EXPECT_EQ(noGroup->note(), "R02");
    const auto noNote = readBack(*part, 8 + 64);
    EXPECT_TRUE(noNote->note().isNull());
    EXPECT_EQ(noNote->subchannels().at(0)->use(), "Front wash");
}

TEST(QZChannelPart, VirtualIntensityReadBack)
{
    auto part = partWith({23, 24, 25});
    part->patchBaseAddressExclusively(40);
    // Bit 128 finds the colour parameters and adds a virtual intensity.
    const auto detected = readBack(*part, QZChannelsSetup::kShowFileImportMode | 128);
    ASSERT_NE(detected, nullptr);
    EXPECT_TRUE(detected->intensityIsVirtual());
    // The three colours plus the added intensity, which stays at address 0.
    EXPECT_EQ(detected->subchannels().size(), 4);
    EXPECT_EQ(detected->intensityAddress(), 0);
    const QString text = detected->xmlObjectWithPartNumber(1)->xmlString();
    EXPECT_TRUE(text.contains("<virtual_intensity>y</virtual_intensity>"));
    // Reading the result with the same bit must not add a second intensity, so the text stays
    // identical.
    const auto again = readBack(*detected, QZChannelsSetup::kShowFileImportMode | 128);
    EXPECT_EQ(again->xmlObjectWithPartNumber(1)->xmlString(), text);
    EXPECT_EQ(readBack(*part, QZChannelsSetup::kShowFileImportMode)->subchannels().size(), 3);
}

TEST(QZChannelPart, UnpatchedParameterReadsBackUnpatched)
{
    // Addresses set one by one, one parameter left out.
    auto part = partWith({0, 2, 4});
    part->subchannels().at(0)->setAddress(10);
    part->subchannels().at(2)->setAddress(12);
    // Pan gets offset -10 from base 10, so an address worked out from the two is 0 and not some
    // neighbour's address.
    part->findBaseAddressAndOffsets();
    const QString text = part->xmlObjectWithPartNumber(1)->xmlString();
    const auto back = readBack(*part, QZChannelsSetup::kShowFileImportMode);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(addresses(*back), (QList<qint64>{10, 0, 12}));
    EXPECT_EQ(back->xmlObjectWithPartNumber(1)->xmlString(), text);
}

TEST(QZChannelPart, SummaryLines)
{
    auto dimmer = partWith({0});
    dimmer->patchBaseAddressExclusively(5);
    QString line;
    dimmer->addToMutableStringWithChannelDelimiter(line, "3", ",");
    // The channel comes first, the address third, the group fourth and the parameter names last.
    // Unset columns stay empty so that the others keep their places.
    EXPECT_EQ(line, "3,,5,,,Intensity\n");

    auto device = partWith({0, 7, 2});
    device->subchannels().at(2)->setKey("Pan");
    device->setGroup("Truss, left");
    QString csv;
    device->addToMutableStringWithChannelDelimiter(csv, "4", ",");
    // Subindex 7 has no key and leaves a blank between the commas. The group and the name list
    // contain the delimiter themselves and are quoted; the parser below must get both back whole.
    EXPECT_EQ(csv, "4,,,\"Truss, left\",,\"Intensity, , Pan\"\n");
    const auto rows = CTDelimitedDataParser::parseStringDelimiter(csv, QLatin1Char(','));
    ASSERT_TRUE(rows.has_value());
    EXPECT_EQ(rows->first(), (QStringList{"4", "", "", "Truss, left", "", "Intensity, , Pan"}));

    const auto abbreviations = [](qint64 s) { return s == 2 ? QStringLiteral("P") : QString(); };
    EXPECT_EQ(device->useStringForSummaryUsing(abbreviations), "Intensity, , P");
    // An intensity keeps its full name whatever the function returns. For other parameters the
    // function's text is used, as "P" for pan above.
    EXPECT_EQ(dimmer->useStringForSummaryUsing([](qint64) { return QStringLiteral("X"); }), "Intensity");
    // Only a part with an intensity offers the input field; the pan-only part on the next line
    // gives an empty text.
    EXPECT_EQ(device->infoForKeyProvider("INPUT", {}), "<input type=text size=4>");
    EXPECT_EQ(partWith({2})->infoForKeyProvider("INPUT", {}), "");
    EXPECT_EQ(device->infoForKeyProvider("grp", {}), "Truss, left");
    EXPECT_EQ(device->infoForKeyProvider("color", {}), "");
}

TEST(QZChannelPart, PaperworkAndSynchronisationLines)
{
    // The prefix changes only for recognised forms: R before the digits becomes CC, digits alone
    // get AP, and a mixed text like "12a4" is left as it is.
    EXPECT_EQ(QZChannelPart::convertColorPrefixForEOS("R02"), "CC02");
    EXPECT_EQ(QZChannelPart::convertColorPrefixForEOS("1234"), "AP1234");
    EXPECT_EQ(QZChannelPart::convertColorPrefixForEOS("12a4"), "12a4");
    auto part = partWith({0});
    part->subchannels().at(0)->setUse("Wash");
    part->setNote("R02");
    part->setTypeName("Source Four");
    part->setA3DInfo("x");
    part->patchBaseAddressExclusively(513);
    QString text;
    // 34 is 32 + 2. The second call passes 2 alone and keeps "R02", so bit 32 is what converts the
    // colour prefix.
    part->addEOSLightwrightToMutableStringForChannelOptions(text, "3", 34);
    EXPECT_EQ(text, "3\t2/1\tSource Four\t\tWash\tCC02\tx\r\n");
    text.clear();
    part->addEOSLightwrightToMutableStringForChannelOptions(text, "3", 2);
    EXPECT_EQ(text, "3\t2/1\tSource Four\t\tWash\tR02\tx\r\n");
    text.clear();
    // The index passed in ends the line, and the answer is the next free one, 4 + 1 = 5. An
    // unpatched part writes nothing and returns the index unchanged, so the numbering has no gaps.
    EXPECT_EQ(part->addPatchSynchToMutableStringForChannelIndexPartCount(text, "3", 4, 1, "2"), 5);
    EXPECT_EQ(text, "3,1,513,2,4\n");

    auto unpatched = partWith({0});
    QString none;
    unpatched->addEOSLightwrightToMutableStringForChannelOptions(none, "3", 34);
    EXPECT_EQ(unpatched->addPatchSynchToMutableStringForChannelIndexPartCount(none, "3", 4, 1, "1"), 4);
    EXPECT_TRUE(none.isEmpty());
}

TEST(QZChannelPart, OldColumnsAndMultimasterExport)
{
    auto device = partWith({2});
    auto pan = device->subchannels().at(0);
    pan->setResolution(2);
    pan->setKey("Pan");
    device->assignOffsets();
    device->patchBaseAddressExclusively(10);
    QList<QStringList> rows;
    device->addOldColumnsToArrayWithChannel(rows, "3");
    // A 16-bit parameter takes two rows: the fine byte is listed under subindex 2 + 500 = 502 with
    // its own address.
    EXPECT_EQ(rows, (QList<QStringList>{{"3.2", "", "Pan", "", "10"}, {"3.502", "", "Pan (fine)", "", "11"}}));
    auto second = partWith({2});
    second->patchBaseAddressExclusively(20);
    second->addOldColumnsToArrayWithChannel(rows, "3");
    // A second part with the same channel and subindex adds its address to the existing row
    // instead of starting another.
    EXPECT_EQ(rows.at(0).last(), "10,20");

    auto srefs = CTXMLObject::objectWithIdent("srefs");
    auto chans = CTXMLObject::objectWithIdent("chans");
    device->addSubindexesToXMLObjectChannelToXMLObject(*srefs, *chans);
    // An entry for subindex 0 comes first even though this part has no intensity. Each <i> counts
    // from 0 and the matching channel number below is one higher, so the two lists must grow
    // together.
    EXPECT_EQ(srefs->xmlString(), "<srefs>\n<sref>\n<si>0</si>\n<i>0</i>\n</sref>\n"
                                  "<sref>\n<si>2</si>\n<i>1</i>\n<k>Pan</k>\n<o>0</o>\n</sref>\n"
                                  "<sref>\n<si>502</si>\n<i>2</i>\n<k>Pan (fine)</k>\n<o>1</o>\n</sref>\n</srefs>\n");
    EXPECT_EQ(chans->xmlString(), "<chans>\n<chan>\n<number>1</number>\n</chan>\n"
                                  "<chan>\n<number>2</number>\n<patch>\n<a>10</a>\n</patch>\n</chan>\n"
                                  "<chan>\n<number>3</number>\n<patch>\n<a>11</a>\n</patch>\n</chan>\n</chans>\n");
    second->addSubindexesToXMLObjectChannelToXMLObject(*srefs, *chans);
    // Subindex 2 is already listed, so no entry is added and address 20 joins 10 under the same
    // channel.
    EXPECT_EQ(srefs->numberOfChildren(), 3);
    EXPECT_TRUE(chans->xmlString().contains("<patch>\n<a>10</a>\n<a>20</a>\n</patch>"));
}

TEST(QZChannelPart, SlotsAndSubchannelEdits)
{
    // 505 is the fine companion of 5 (5 + 500), so folding it away leaves three subchannels.
    auto part = partWith({5, 0, 505, 7});
    part->removeFineSubchannels();
    ASSERT_EQ(part->subchannels().size(), 3);
    EXPECT_EQ(part->subchannels().at(1)->resolution(), 2);
    part->moveIntensitySubchannelToTop();
    EXPECT_EQ(part->subchannels().first()->subindex(), 0);
    // The target 3 equals the list size and means the end of the list.
    part->moveSubchannelAtIndexToIndex(0, 3);
    EXPECT_EQ(part->subchannels().last()->subindex(), 0);
    part->sortSubchannels(&QZSubchannel::compare);
    EXPECT_EQ(part->subchannels().first()->subindex(), 0);
    part->setIntensityIsVirtual(true);
    QZChannelPart::SlotList slots;
    part->addSubindexesToMutableArray(slots);
    ASSERT_EQ(slots.size(), 3);
    EXPECT_TRUE(part->subchannels().at(1)->externalIntensity());
    // Starts as true so that the false below proves the call wrote it. Without the create flag a
    // missing subindex gives null and nothing is added.
    bool created = true;
    EXPECT_EQ(part->subchannelForSubindexCreateKeyCreated(9, false, QString(), &created), nullptr);
    EXPECT_FALSE(created);
    part->subchannelForSubindexCreateKeyCreated(9, true, "Gobo", &created);
    EXPECT_TRUE(created);
    EXPECT_EQ(part->subchannelForSubindex(9)->key(), "Gobo");
}
