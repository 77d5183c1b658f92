/*
 * Exercises a single channel of a patch: the parts it holds, the slots gathered from those parts,
 * and how it is patched, queried, exported and read back from XML. Ready-made parts usually go in
 * through addChannelPart, and makeSubchannelRefs then collects one slot per distinct subindex, in
 * part order. Address checks rely on a part's base address and the offsets of its subchannels
 * agreeing, which checkPatch reports on. The last test places channels in a shared setup, where
 * patching one can take addresses away from another.
 */
#include "foundation/CTXMLObject.h"
#include "patch/QZAddressRowArray.h"
#include "patch/QZChannelSummaryOwner.h"
#include "patch/QZChannelSummaryRow.h"
#include "patch/QZChannelTemplate.h"
#include "patch/QZChannelsSetup.h"
#include "patch/QZSubindexList.h"

#include <gtest/gtest.h>

#include <QFile>

using namespace tessaline;

namespace {

// Returns subindices in slot order, so comparisons cover order as well as content. A position in
// this list is the index that intensityIndex and subchannelRefIndexForSubindex return.
QList<qint64> slotSubindices(const QZChannelTemplate &channel)
{
    QList<qint64> s;
    for (const auto &slot : channel.subchannelrefs())
        s.append(slot->subindex());
    return s;
}

std::shared_ptr<QZChannelPart> partWith(std::initializer_list<qint64> subindices, qint64 base)
{
    auto part = std::make_shared<QZChannelPart>();
    for (qint64 s : subindices)
        part->addSubchannelWithSubindexKey(s, QString());
    // Offsets are laid out before the base address is applied to them. A later change of
    // resolution needs both steps again, as AddressQueriesAndRows shows.
    part->assignOffsets();
    part->patchBaseAddressExclusively(base);
    return part;
}

} // namespace

TEST(QZChannelTemplate, EmptyChannel)
{
    QZChannelTemplate channel;
    // A channel without parts still counts as one here, although numberOfParts starts at zero and
    // row 0 has no part to return.
    EXPECT_EQ(channel.numberOfChannelsParts(), 1);
    EXPECT_EQ(channel.intensityIndex(), -1);
    EXPECT_EQ(channel.channelNumber(), 0);
    EXPECT_EQ(channel.partForPartRowIndex(0), nullptr);
    // Without the create flag a missing subindex gives null and adds nothing. The same request
    // with the flag set also makes the first part.
    EXPECT_EQ(channel.subchannelForSubindexPartCreateKey(2, -1, false, QString()), nullptr);
    const auto pan = channel.subchannelForSubindexPartCreateKey(2, -1, true, "Pan");
    ASSERT_NE(pan, nullptr);
    EXPECT_EQ(channel.numberOfParts(), 1);
    EXPECT_EQ(channel.subchannelForSubindex(2), pan);
    EXPECT_EQ(channel.partForSubchannel(pan.get()), 1);
    // Part -1 makes the subindex in the first part that lacks it.
    channel.addChannelPart(std::make_shared<QZChannelPart>());
    // Naming part 2 puts a second subindex 2 beside the "Pan" already in part 1, hence two
    // subchannels.
    channel.subchannelForSubindexPartCreateKey(2, 2, true, QString());
    EXPECT_EQ(channel.allSubchannelsForSubindex(2).size(), 2);
    // Only two parts exist, so asking for part 5 also makes parts 3 and 4.
    EXPECT_EQ(channel.subchannelForSubindexPartCreateKey(4, 5, true, QString())->subindex(), 4);
    EXPECT_EQ(channel.numberOfParts(), 5);
    // An oversized part number is refused even with the create flag, and the count stays at 5.
    EXPECT_EQ(channel.partForNumberCreate(99999, true), nullptr);
    EXPECT_EQ(channel.numberOfParts(), 5);
}

TEST(QZChannelTemplate, SlotsFollowThePartsInOrder)
{
    QZChannelTemplate shared;
    shared.addChannelPart(partWith({2}, 1));
    shared.addChannelPart(partWith({2}, 5));
    // Both parts use subindex 2 and share one slot, so the result is 1, yet both subchannels can
    // still be found.
    EXPECT_EQ(shared.makeSubchannelRefs(), 1);
    EXPECT_EQ(shared.allSubchannelsForSubindex(2).size(), 2);

    QZChannelTemplate order;
    order.addChannelPart(partWith({5, 0}, 10));
    order.makeSubchannelRefs();
    EXPECT_EQ(slotSubindices(order), (QList<qint64>{5, 0}));
    // Slots keep the order of the part rather than sorting by number: with {5, 0} the intensity,
    // subindex 0, sits at index 1.
    EXPECT_EQ(order.intensityIndex(), 1);
    EXPECT_EQ(order.subchannelRefIndexForSubindex(0), 1);
    EXPECT_EQ(order.subchannelRefIndexForSubindex(3), NotFound);
    EXPECT_TRUE(order.hasPatchForSubindex(0));
    EXPECT_FALSE(order.hasPatchForSubindex(3));

    // A part's new subindices come after the slots of earlier parts.
    QZChannelTemplate mixed;
    mixed.addChannelPart(partWith({0, 2}, 1));
    mixed.addChannelPart(partWith({4, 2, 0}, 10));
    mixed.makeSubchannelRefs();
    EXPECT_EQ(slotSubindices(mixed), (QList<qint64>{0, 2, 4}));
    EXPECT_EQ(mixed.allSubchannelsForSubindex(0).size(), 2);
    auto list = QZSubindexList::emptySubindexList();
    // Subindices shared by both parts enter the list once: {0, 2} and {4, 2, 0} give three
    // entries, not five.
    mixed.addSubindicesToList(*list);
    EXPECT_EQ(list->count(), 3);
}

TEST(QZChannelTemplate, PatchingParts)
{
    QZChannelTemplate channel;
    channel.addChannelPart(partWith({0}, 1));
    channel.addChannelPart(partWith({0}, 2));
    // Part number 3 does not exist: a new dimmer part is made.
    EXPECT_EQ(channel.patchPartToAddressLevel("3", 30, "50"), 1);
    ASSERT_EQ(channel.numberOfParts(), 3);
    EXPECT_EQ(channel.partForNumber(3)->typeName(), "dimmer");
    EXPECT_EQ(channel.partForNumber(3)->baseAddress(), 30);
    EXPECT_EQ(channel.partForNumber(3)->subchannels().first()->level(), 50.0);
    EXPECT_EQ(channel.patchPartToAddressLevel("2", 40, ""), 1);
    EXPECT_EQ(channel.partForNumber(2)->intensityAddress(), 40);
    channel.clearAddressesForPart("2");
    EXPECT_EQ(channel.partForNumber(2)->baseAddress(), 0);
    // Start -1 sets no limit, so part 3 wins with 30, part 2 having just been cleared. Start 0
    // with 10 addresses leaves out 30, and address 1 of part 1 is the highest.
    EXPECT_EQ(channel.highestIntensityAddressForUniverseStartingAddressMaximumAddresses(-1, 0), 30);
    EXPECT_EQ(channel.highestIntensityAddressForUniverseStartingAddressMaximumAddresses(0, 10), 1);

    // The second part points at a wrong address.
    channel.partForNumber(3)->subchannels().first()->setAddress(31);
    // setAddress moves the subchannel alone and leaves the part's base at 30. checkPatch therefore
    // expects 30 plus offset 0 and finds 31 in part 3. A consistent patch gives an empty text.
    EXPECT_EQ(channel.checkPatch(), "part 3, 31 should be 30\n");
    // The first part takes the channel number as its address and part 3 is unpatched to 0, which
    // also removes the mismatch reported above.
    channel.patchOneToOneForChannelNumber(7);
    EXPECT_EQ(channel.partForNumber(1)->intensityAddress(), 7);
    EXPECT_EQ(channel.partForNumber(3)->intensityAddress(), 0);
    EXPECT_EQ(channel.checkPatch(), QString());

    QZChannelTemplate fresh;
    // With no parts to patch, the call makes one with an intensity, and its slot is available
    // without a separate makeSubchannelRefs.
    fresh.patchOneToOneForChannelNumber(4);
    EXPECT_EQ(fresh.numberOfParts(), 1);
    EXPECT_EQ(fresh.subchannelForSubindex(0)->address(), 4);
    EXPECT_EQ(fresh.intensityIndex(), 0);
}

TEST(QZChannelTemplate, ColourMixNames)
{
    // The two conversions are not exact inverses: "3led" becomes 3, but 3 becomes "rgb". An
    // unknown name gives 0 and an unknown number gives an empty name.
    EXPECT_EQ(QZChannelTemplate::colorMixTypeFromQZColorMixType("3led"), 3);
    EXPECT_EQ(QZChannelTemplate::qzcolorMixTypeFromColorMixType(3), "rgb");
    EXPECT_EQ(QZChannelTemplate::colorMixTypeFromQZColorMixType("nothing"), 0);
    EXPECT_EQ(QZChannelTemplate::qzcolorMixTypeFromColorMixType(23), "");
    QZChannelTemplate channel;
    channel.addChannelPart(partWith({0}, 1));
    channel.addChannelPart(partWith({23, 24, 25, 29}, 2));
    // No mix name is set on the parts, so the mix is recognised from the subindices of part 2. The
    // plain dimmer in part 1 does not prevent that.
    EXPECT_EQ(channel.colorMixType(), 5);
    EXPECT_EQ(channel.partForNumber(2)->mixType(), "rgbw");
}

TEST(QZChannelTemplate, AddressQueriesAndRows)
{
    QZChannelTemplate channel;
    auto device = partWith({0, 2}, 100);
    device->subchannels().at(1)->setResolution(2);
    // The offsets were made for single bytes, so they are laid out again and the part is patched
    // once more. Intensity is then at 100, and subindex 2 has its coarse byte at 101 and its fine
    // byte at 102.
    device->assignOffsets();
    device->patchBaseAddressExclusively(100);
    channel.addChannelPart(device);
    channel.makeSubchannelRefs();
    std::vector<std::shared_ptr<QZSubindexRef>> refs(3);
    // The array starts at the initial address, so refs[0] stands for 100 and refs[1] for 101. The
    // last argument, 12, comes back as index().
    channel.fillSubindexRefArrayInitialAddressSizeChannel(refs, 100, 10, 12);
    ASSERT_NE(refs[0], nullptr);
    EXPECT_EQ(refs[0]->subindex(), 0);
    EXPECT_EQ(refs[0]->index(), 12);
    ASSERT_NE(refs[1], nullptr);
    EXPECT_EQ(refs[1]->key(), "1");
    QZAddressRowArray rows(6144);
    qint64 row = 4;
    // The row number is passed by reference and advanced past the rows used. Row indexes count
    // from zero, so address 100 is index 99 and the fine byte at 102 is index 101.
    channel.addToAddressRowsRow(rows, row);
    EXPECT_EQ(row, 5);
    EXPECT_EQ(rows.rowAtIndex(99), 4);
    EXPECT_EQ(rows.rowAtIndex(101), 4); // the fine byte
    QZChannelTemplate empty;
    // A channel without parts still takes up one row, moving the number from 5 to 6.
    empty.addToAddressRowsRow(rows, row);
    EXPECT_EQ(row, 6);
}

TEST(QZChannelTemplate, ExportLinesLabelParts)
{
    QZChannelTemplate channel;
    channel.addChannelPart(partWith({0}, 1));
    channel.addChannelPart(partWith({0}, 2));
    QString summary;
    channel.addToMutableStringWithChannelDelimiter(summary, "5", "\t");
    EXPECT_EQ(summary, "5p1\t\t1\t\t\tIntensity\n5p2\t\t2\t\t\tIntensity\n");
    QString synch;
    // The last field is a running index starting at the number passed in. The return value is the
    // next free index, so a caller can carry it on to the following channel.
    EXPECT_EQ(channel.addPatchSynchToMutableStringForChannelIndex(synch, "5", 0), 2);
    EXPECT_EQ(synch, "5,1,1,2,0\n5,2,2,2,1\n");

    // Stands in for the owner that receives edits made in a row. It is declared before the rows,
    // so it outlives them.
    struct Owner : QZChannelSummaryOwner {
        QString patched;
        QString abbreviationForSubindex(qint64) const override { return QString(); }
        void patchToPart(const QString &value, const std::shared_ptr<QZChannelPart> &) override { patched = value; }
    } owner;
    QList<std::shared_ptr<QZChannelSummaryRow>> rows;
    channel.addToDataRowArrayOwner(rows, &owner);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.at(1)->infoForKey("patch"), "2-2");
    // Editing the "patch" key reaches the owner's patchToPart with the typed text, so the owner
    // decides how to apply it.
    rows.at(1)->setInfoForKey("7", "patch");
    EXPECT_EQ(owner.patched, "7");
}

TEST(QZChannelTemplate, ChannelFileRoundTripsUnchanged)
{
    QFile file(TESSALINE_TEST_DATA_DIR "/patch/channel.xml");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    const auto root = CTXMLObject::rootWithString(text);
    ASSERT_NE(root, nullptr);
    const auto channel =
        QZChannelTemplate::channelTemplateWithXMLObjectImportMode(*root, QZChannelsSetup::kShowFileImportMode);
    // Comparing the whole text makes a changed element order, a lost value or different escaping
    // fail the test.
    EXPECT_EQ(channel->xmlObjectWithChannelNumber(12)->stringWithDocType(QString()), text);
    EXPECT_EQ(slotSubindices(*channel), (QList<qint64>{0, 2, 4, 9}));
    EXPECT_EQ(channel->allSubchannelsForSubindex(0).size(), 2);
    const auto tilt = channel->subchannelForSubindex(4);
    EXPECT_EQ(tilt->address(), 517);
    // The fine byte may lie below the coarse one: here 516 against 517. Code must not assume that
    // it follows.
    EXPECT_EQ(tilt->fineAddress(), 516);
    EXPECT_EQ(channel->subchannelForSubindex(9)->valueForDefinedValueAtLevel(40), "Dots & Rings");
    EXPECT_EQ(channel->subindexForDefinedValue("Star"), 9);

    // A copy writes the same; one part alone is written as part 1.
    const auto copy = channel->copy();
    EXPECT_EQ(copy->xmlObjectWithChannelNumber(12)->xmlString(), channel->xmlObjectWithChannelNumber(12)->xmlString());
    EXPECT_TRUE(channel->xmlObjectWithChannelNumberPartIndex(12, 1)->xmlString().contains("<part p=\"1\">\n<subchannels>\n<sc si=\"0\">\n<d>0</d>\n</sc>\n</subchannels>\n<type>dimmer</type>"));

    // Keeping only patched parts re-patches them exclusively: the dimmer at 20 stays.
    const auto exclusive = QZChannelTemplate::channelTemplateWithXMLObjectImportMode(*root, 1 + 64);
    EXPECT_EQ(exclusive->partForNumber(2)->intensityAddress(), 20);
    EXPECT_EQ(exclusive->checkPatch(), QString());
}

TEST(QZChannelTemplate, InsideAPatchAddressesAreTakenFromOtherChannels)
{
    const auto setup = QZChannelsSetup::channelsSetup();
    setup->setNumberOfChannels(3);
    setup->patchOneToOne();
    const auto one = setup->channelTemplateForNumber(1);
    const auto two = setup->channelTemplateForNumber(2);
    EXPECT_EQ(two->channelNumber(), 2);
    // A channel with one part is labelled by its number alone. Once channel 1 has a second part,
    // that part reads "1p2".
    EXPECT_EQ(two->partForNumber(1)->channelPartString(), "2");

    // Moving channel 1 onto address 2 exclusively unpatches channel 2.
    EXPECT_FALSE(one->partForNumber(1)->patchBaseAddressExclusively(2));
    EXPECT_EQ(one->subchannelForSubindex(0)->address(), 2);
    EXPECT_EQ(two->subchannelForSubindex(0)->address(), 0);

    // A plain patch onto address 3 leaves channel 3 there: a conflict.
    EXPECT_FALSE(one->partForNumber(1)->patchBaseAddress(3));
    EXPECT_EQ(one->checkPatch(), "part 1, conflict with address 3\n");

    // A 16-bit parameter takes its fine address from the other channel too.
    auto device = one->newPart();
    auto pan = device->addSubchannelWithSubindexKey(2, "Pan");
    pan->setResolution(2);
    one->addChannelPart(device);
    one->makeSubchannelRefs();
    // Channel 3 is moved to 11 first, so that only the fine byte of the new part, not its base
    // address 10, meets an occupied address.
    setup->channelTemplateForNumber(3)->partForNumber(1)->patchBaseAddressExclusively(11);
    EXPECT_FALSE(device->patchBaseAddressExclusively(10)); // 11 was taken from channel 3
    EXPECT_EQ(pan->fineAddress(), 11);
    EXPECT_EQ(setup->channelTemplateForNumber(3)->subchannelForSubindex(0)->address(), 0);
    EXPECT_EQ(device->channelPartString(), "1p2");
}
