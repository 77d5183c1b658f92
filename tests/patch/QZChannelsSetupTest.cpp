// The patch as a whole: size, lookups, patching, checking, selection, rows and "channels_setup".
#include "patch/QZChannelsSetup.h"

#include "patch/ChannelsSetupFixtures.h"
#include "patch/QZAddressRowArray.h"
#include "foundation/CTXMLObject.h"
#include "patch/QZChannelPart.h"
#include "patch/QZChannelTemplate.h"
#include "patch/QZSubchannel.h"
#include "patch/QZSubindexList.h"
#include "patch/QZSubindexRef.h"
#include "platform/CTUserDefaults.h"

#include <gtest/gtest.h>

#include <functional>
#include <tuple>

using namespace tessaline;

namespace {

using fixtures::oneToOnePatch;

// A device on a channel: intensity, 16-bit pan (subindex 2) and tilt (4), patched at base.
std::shared_ptr<QZChannelPart> addMover(QZChannelsSetup &setup, qint64 channel, qint64 base)
{
    // The pairs take two addresses each: intensity is at base, pan at base + 1 and + 2, tilt at
    // base + 3 and + 4. The address checks in the tests below rest on this layout.
    return fixtures::addPatchedPart(setup, channel, base, {{0}, {2, 2}, {4, 2}});
}

} // namespace

TEST(QZChannelsSetup, sizeAndLookupBounds)
{
    auto setup = oneToOnePatch(100);
    EXPECT_EQ(setup->numberOfChannels(), 100);
    EXPECT_EQ(setup->channelTemplateForNumber(0), nullptr);
    EXPECT_EQ(setup->channelTemplateForNumber(101), nullptr);
    ASSERT_NE(setup->channelTemplateForNumber(100), nullptr);
    EXPECT_EQ(setup->channelTemplateForNumber(100)->channelNumber(), 100);
    // Only the part before the dot picks the channel; the parameter after it does not matter for
    // this lookup.
    EXPECT_EQ(setup->channelTemplateForChannelString(QStringLiteral("12.3"))->channelNumber(), 12);
    EXPECT_EQ(setup->channelTemplateForChannelString(QStringLiteral("99999999")), nullptr);

    // Creating is asked for, but 2049 is past the limit of 2048 channels. The request is refused
    // as a whole, and the next check shows that the patch did not grow.
    EXPECT_EQ(setup->subchannelForStringInPartCreateKey(QStringLiteral("2049"), -1, true, QString()), nullptr);
    EXPECT_EQ(setup->numberOfChannels(), 100);
    // The same call within the limit grows the patch from 100 to 300 channels and makes parameter
    // 2 on the last of them.
    auto pan = setup->subchannelForStringInPartCreateKey(QStringLiteral("300.2"), -1, true, QString());
    ASSERT_NE(pan, nullptr);
    EXPECT_EQ(pan->subindex(), 2);
    EXPECT_EQ(setup->numberOfChannels(), 300);
    // Both ways of making a part keep to the same limit, and both leave the count alone when they
    // refuse.
    EXPECT_EQ(setup->partForChannelNumberPartCreate(5000, 1, true), nullptr);
    EXPECT_EQ(setup->partForAnyChannelNumberPartCreate(99999999, 1, true), nullptr);
    EXPECT_EQ(setup->numberOfChannels(), 300);

    // Setting the size directly behaves differently from creating by number: it clamps to 2048
    // instead of refusing.
    setup->setNumberOfChannels(5000);
    EXPECT_EQ(setup->numberOfChannels(), 2048);
    // Initialising works only on a patch with no channels, so it cannot cut down an existing one.
    // After the size is set to 0, the same call succeeds.
    EXPECT_FALSE(setup->initializeNumberOfChannels(10));
    setup->setNumberOfChannels(0);
    EXPECT_TRUE(setup->initializeNumberOfChannels(10));
    EXPECT_EQ(setup->numberOfChannels(), 10);
}

TEST(QZChannelsSetup, resizeKeepsCopiesOfTheChannels)
{
    auto setup = oneToOnePatch(4);
    // Held across the resize to compare the old object with the one that takes its place.
    const auto before = setup->channelTemplateForNumber(2);
    setup->setNumberOfChannels(6);
    const auto after = setup->channelTemplateForNumber(2);
    // A resize puts copies in place of the channel templates and detaches the old ones, which lose
    // their owner. Code that keeps a template pointer over a resize holds an object that is no
    // longer part of the patch and must look it up again.
    EXPECT_NE(before, after);
    EXPECT_EQ(before->owner(), nullptr);
    EXPECT_EQ(after->owner(), setup.get());
    EXPECT_EQ(after->subchannelForSubindex(0)->address(), 2);
    // Added channels start without parts, which is why the copy below makes four slots from six
    // channels.
    EXPECT_EQ(setup->channelTemplateForNumber(6)->numberOfParts(), 0);

    auto copy = setup->copy();
    EXPECT_EQ(copy->numberOfChannels(), 6);
    // A copy brings the channels but not the slots; it has none until makeSubchannelRefs is called
    // on it.
    EXPECT_EQ(copy->numberOfSubchannelRefs(), 0);
    EXPECT_EQ(copy->makeSubchannelRefs(), 4);
    // The copy is deep: it has subchannels of its own.
    EXPECT_NE(copy->subchannelForNumberSubindex(3, 0), setup->subchannelForNumberSubindex(3, 0));
}

TEST(QZChannelsSetup, asciiPatchEntries)
{
    auto setup = oneToOnePatch(10);
    addMover(*setup, 5, 100);
    // Pan is set to one byte first, so that the switch back to 16 bits below can be seen.
    setup->subchannelForNumberSubindex(5, 2)->setResolution(1);
    // The parameter text 502 acts on subindex 2 and changes its resolution. The 300 is not taken
    // as an address: pan stays on 101.
    setup->doPatchChannelDimmerLevel(QStringLiteral("5.502"), QStringLiteral("300"), QString());
    EXPECT_EQ(setup->subchannelForNumberSubindex(5, 2)->resolution(), 2);
    EXPECT_EQ(setup->subchannelForNumberSubindex(5, 2)->address(), 101);

    // A new parameter is made and takes the address from whoever held it.
    setup->doPatchChannelDimmerLevel(QStringLiteral("3.7"), QStringLiteral("4"), QStringLiteral("50"));
    const auto beam = setup->subchannelForNumberSubindex(3, 7);
    ASSERT_NE(beam, nullptr);
    EXPECT_EQ(beam->address(), 4);
    EXPECT_DOUBLE_EQ(beam->level(), 50.0);
    // Channel 4 held address 4 from the one-to-one patch and is now unpatched, so there is no
    // conflict left behind.
    EXPECT_EQ(setup->subchannelForNumberSubindex(4, 0)->address(), 0);
    // Channel 0 does not exist, so the entry is ignored, and address 9 stays with channel 9
    // instead of being taken from it.
    setup->doPatchChannelDimmerLevel(QStringLiteral("0"), QStringLiteral("9"), QString());
    EXPECT_EQ(setup->subchannelForNumberSubindex(9, 0)->address(), 9);
}

TEST(QZChannelsSetup, slotsAndOutputIndices)
{
    auto setup = oneToOnePatch(3);
    addMover(*setup, 2, 100); // channel 2: its dimmer part's intensity, then pan and tilt
    // Five slots from seven subchannels' worth of parts would be wrong to expect: channel 2 has
    // four subchannels, but its two intensities share one slot, so it takes three, and channels 1
    // and 3 take one each.
    EXPECT_EQ(setup->numberOfSubchannelRefs(), 5);
    EXPECT_EQ(setup->outputIndexForChannelSubindex(1, 0), 0);
    // Slots count from 0 in channel order, and by subindex within a channel: channel 2 has
    // intensity on 1, pan on 2 and tilt on 3, which moves channel 3 to 4.
    EXPECT_EQ(setup->outputIndexForChannelSubindex(2, 0), 1);
    EXPECT_EQ(setup->outputIndexForChannelSubindex(2, 4), 3);
    EXPECT_EQ(setup->outputIndexForChannelSubindex(3, 0), 4);
    // A parameter the channel lacks and a channel that does not exist give the same answer.
    EXPECT_EQ(setup->outputIndexForChannelSubindex(3, 2), QZChannelsSetup::kNotFound);
    EXPECT_EQ(setup->outputIndexForChannelSubindex(4, 0), QZChannelsSetup::kNotFound);
    // Both intensities, the dimmer part's and the mover's, are found behind the single slot.
    EXPECT_EQ(setup->allSubchannelsForNumberSubindex(2, 0).size(), 2);
    EXPECT_TRUE(setup->hasPatchForNumberSubindex(2, 2));
    EXPECT_FALSE(setup->hasPatchForNumberSubindex(9, 0));
}

TEST(QZChannelsSetup, checkingAndAddressQueries)
{
    auto setup = QZChannelsSetup::channelsSetup();
    setup->setNumberOfChannels(3);
    setup->patchChannelPartToAddressLevel(1, QString(), 1, QString());
    setup->patchChannelPartToAddressLevel(2, QString(), 2, QString());
    // Leaves a gap at 3 and 4 for the queries below, and makes channel 3's address differ from its
    // number and from its slot.
    setup->patchChannelPartToAddressLevel(3, QString(), 5, QString());
    setup->makeSubchannelRefs();
    EXPECT_TRUE(setup->checkPatch().isNull());
    // The first entry is the highest address in use, 5; the gaps below it follow. After clearPatch
    // the list is a single -1, so a reader must not take the first entry for a free address.
    EXPECT_EQ(setup->listOfUnusedAddresses(), (QList<qint64>{5, 3, 4}));
    EXPECT_EQ(setup->highestAddressForUniverseStartingAddressMaximumAddresses(-1, 0), 5);
    // The limit of 4 keeps address 5 out and leaves 2 as the highest. The 0 in the call above sets
    // no such limit.
    EXPECT_EQ(setup->highestIntensityAddressForUniverseStartingAddressMaximumAddresses(0, 4), 2);

    const auto ref = setup->channelAndSubindexForAddress(1);
    ASSERT_NE(ref, nullptr);
    // This index counts from 0, so channel 1 is 0. The references from
    // fillSubindexRefArrayInitialAddressSize and from the selection carry channel numbers that
    // start at 1.
    EXPECT_EQ(ref->index(), 0);
    EXPECT_EQ(ref->subindex(), 0);
    EXPECT_EQ(setup->channelAndSubindexForAddress(3), nullptr);

    // The list goes by address, not by slot: channel 3 on address 5 writes index 4, though its
    // slot is 2.
    QList<double> levels(6, 0.0);
    setup->setLevelInArrayForChannelSubindex(42.0, levels, 1, 0);
    setup->setLevelInArrayForChannelSubindex(42.0, levels, 3, 0);
    EXPECT_EQ(levels, (QList<double>{42.0, 0, 0, 0, 42.0, 0}));
    // Address 5 lies past a list of two, which is left as it is and not made longer.
    QList<double> shortList(2, 0.0);
    setup->setLevelInArrayForChannelSubindex(1.0, shortList, 3, 0);
    EXPECT_EQ(shortList, (QList<double>{0, 0}));

    // A plain patch onto a taken address leaves both holders: a conflict.
    EXPECT_FALSE(setup->patchAddressStringToSubchannel(QStringLiteral("1@50"),
                                                       setup->subchannelForNumberSubindex(3, 0).get()));
    // Two different errors come from one edit. Channel 1 still holds address 1 and reports the
    // conflict. Channel 3 has the new address, but its part keeps base 5 and offset 0, so 5 is
    // what it should have.
    EXPECT_EQ(setup->checkPatch(),
              QStringLiteral("Patch error channel 1:\npart 1, conflict with address 1\n"
                             "Patch error channel 3:\npart 1, 1 should be 5\n"));
    setup->unpatchAddress(1);
    EXPECT_EQ(setup->subchannelForNumberSubindex(1, 0)->address(), 0);
    setup->unpatchAll();
    EXPECT_LT(setup->highestAddressForUniverseStartingAddressMaximumAddresses(-1, 0), 1);
    // unpatchAll takes the addresses and keeps the parts; clearPatch below removes the parts as
    // well.
    EXPECT_EQ(setup->channelTemplateForNumber(1)->numberOfParts(), 1);
    setup->clearPatch();
    EXPECT_EQ(setup->channelTemplateForNumber(1)->numberOfParts(), 0);
    EXPECT_EQ(setup->listOfUnusedAddresses(), (QList<qint64>{-1}));
}

TEST(QZChannelsSetup, selection)
{
    auto setup = oneToOnePatch(10);
    EXPECT_EQ(setup->highlightedChannelsString(), QStringLiteral(""));
    EXPECT_EQ(setup->numberOfFirstHighlightedChannel(), QZChannelsSetup::kNotFound);
    // One highlighted channel is not a multiple selection; the answer changes with the second one.
    setup->setHighlightForChannelAtNumber(true, 2);
    EXPECT_FALSE(setup->multipleHighlightedChannels());
    setup->setHighlightForChannelAtNumber(true, 7);
    setup->setHighlightForChannelAtNumber(true, 11); // no such channel
    // Channel 11 is past the ten of the patch and leaves no trace in the text or, below, among the
    // references.
    EXPECT_EQ(setup->highlightedChannelsString(), QStringLiteral("2&7"));
    EXPECT_TRUE(setup->multipleHighlightedChannels());
    EXPECT_EQ(setup->numberOfFirstHighlightedChannel(), 2);
    EXPECT_TRUE(setup->highlightForChannelAtNumber(7));

    const auto refs = setup->subindexChannelListForHighlighted()->references();
    ASSERT_EQ(refs.size(), 2);
    // The references carry channel numbers, in ascending order, so the second one is 7.
    EXPECT_EQ(refs[1]->index(), 7);

    EXPECT_TRUE(setup->patchHighlightedChannelToString(QStringLiteral("2.1")));
    // 2.1 is read as universe 2, address 1, which is 512 + 1 = 513. It goes to channel 2, the
    // first of the two highlighted.
    EXPECT_EQ(setup->subchannelForNumberSubindex(2, 0)->address(), 513);
    setup->unhilightAllChannelTemplates();
    EXPECT_FALSE(setup->highlightForChannelAtNumber(7));
    // Without a highlighted channel there is nothing to patch, and the call says so.
    EXPECT_FALSE(setup->patchHighlightedChannelToString(QStringLiteral("20")));
}

TEST(QZChannelsSetup, homeKeysAndSubindexSummary)
{
    auto setup = oneToOnePatch(2);
    addMover(*setup, 2, 10);
    // 99.6 is kept as it is for the number, while the text rounds it to full and shows FL.
    setup->setHomeForChannelNumberSubindex(99.6, 2, 2);
    EXPECT_DOUBLE_EQ(setup->homeForChannelNumberSubindex(2, 2), 99.6);
    EXPECT_EQ(setup->homeStringForChannelNumberSubindex(2, 2), QStringLiteral("FL"));
    // A missing parameter gives a null string, which a caller can tell from a home level; the
    // numeric query below has no such sign and gives plain 0.
    EXPECT_TRUE(setup->homeStringForChannelNumberSubindex(2, 7).isNull());
    EXPECT_DOUBLE_EQ(setup->homeForChannelNumberSubindex(5, 0), 0.0);

    // Names the parameter by its subindex, without a channel. The summary takes the title Pan from
    // it.
    setup->setKeyForSubindex(QStringLiteral("Pan"), 2);
    auto list = QZSubindexList::emptySubindexList();
    qint64 flags = 0;
    setup->updateSubindexListFlags(*list, flags);
    EXPECT_EQ(flags, 2 | 4);
    EXPECT_EQ(list->titleForSubindex(2), QStringLiteral("Pan"));
    // Tilt was given no key in this test and is listed all the same.
    EXPECT_TRUE(list->containsSubindex(4));
}

TEST(QZChannelsSetup, patchTableRows)
{
    auto setup = oneToOnePatch(3);
    setup->channelTemplateForNumber(2)->clearPatch(); // a channel without parts takes a row of its own
    addMover(*setup, 3, 20)->setGroup(QStringLiteral("Truss A"));
    // Rows: channel 1 has one part, channel 2 none but still a row, channel 3 a dimmer and a
    // mover, so 1 + 1 + 2 = 4, numbered 0 to 3.
    EXPECT_EQ(setup->totalNumberOfChannelsParts(), 4);
    EXPECT_EQ(setup->channelNumberForRow(1), 2);
    // Row 1 has a channel but no part, so code that goes through the rows must allow for a null
    // part.
    EXPECT_EQ(setup->partForRow(1), nullptr);
    EXPECT_EQ(setup->channelNumberForRow(3), 3);
    EXPECT_EQ(setup->partForRow(3)->group(), QStringLiteral("Truss A"));
    EXPECT_EQ(setup->channelNumberForRow(4), -1);
    // The search looks at the group name and ignores case: truss finds Truss A in row 3.
    EXPECT_EQ(setup->rowIndexForSearchStringStartIndex(QStringLiteral("truss"), 0), 3);
    // A number finds the channel, at the first of its rows.
    EXPECT_EQ(setup->rowIndexForSearchStringStartIndex(QStringLiteral("3"), 0), 2);
    // The search does not start again from the top: from row 4, past the last, the match in row 3
    // is not found.
    EXPECT_EQ(setup->rowIndexForSearchStringStartIndex(QStringLiteral("truss"), 4), QZChannelsSetup::kNotFound);
}

TEST(QZChannelsSetup, channelsSetupElementRoundTrip)
{
    auto setup = oneToOnePatch(4);
    addMover(*setup, 3, 100)->setNote(QStringLiteral("R02"));
    // A park level and a note go along so that the comparison of the two texts covers more than
    // addresses.
    setup->subchannelForNumberSubindex(3, 2)->setPark(10.0);
    const QString text = setup->xmlObject()->xmlString();
    EXPECT_TRUE(text.contains(QStringLiteral("<channels_setup>")));

    const auto root = CTXMLObject::rootWithString(text);
    ASSERT_NE(root, nullptr);
    auto back = QZChannelsSetup::channelsSetupWithXMLObject(*root, 0, QZChannelsSetup::kShowFileImportMode);
    back->makeSubchannelRefs();
    EXPECT_EQ(back->numberOfChannels(), 4);
    // Comparing the text written from the reloaded patch covers each field that is saved,
    // including those not checked one by one.
    EXPECT_EQ(back->xmlObject()->xmlString(), text);
    EXPECT_EQ(back->subchannelForNumberSubindex(3, 4)->address(), 103);
    EXPECT_EQ(back->numberOfSubchannelRefs(), setup->numberOfSubchannelRefs());

    // A given channel count sizes the patch; without the address bit nothing is patched.
    auto sized = QZChannelsSetup::channelsSetupWithXMLObject(*root, 10, 8 | 16 | 32);
    EXPECT_EQ(sized->numberOfChannels(), 10);
    // Below 1 means that no address is in use; the channels and the count are there regardless.
    EXPECT_LT(sized->highestAddressForUniverseStartingAddressMaximumAddresses(-1, 0), 1);

    // Keep-patched-only drops channels whose first part is unpatched.
    setup->channelTemplateForNumber(2)->clearAddresses();
    const auto partly = CTXMLObject::rootWithString(setup->xmlObject()->xmlString());
    auto kept = QZChannelsSetup::channelsSetupWithXMLObject(*partly, 0, 1 | 64);
    // The count is that of the elements kept, four less the dropped one.
    EXPECT_EQ(kept->numberOfChannels(), 3);
    EXPECT_EQ(kept->channelTemplateForNumber(2)->numberOfParts(), 0); // element 2 was dropped; "n" decides
}

TEST(QZChannelsSetup, oversizedChannelsElementStopsAt2048)
{
    QString text = QStringLiteral("<channels_setup>\n<channels>\n");
    // Each channel gets one part with one dimmer on the address of its own number, so the last
    // channel kept shows which elements were read.
    for (int n = 1; n <= 3000; ++n)
        text += QStringLiteral("<chan n=\"%1\">\n<parts>\n<part p=\"1\">\n<subchannels>\n<sc si=\"0\">\n"
                               "<d>0</d>\n</sc>\n</subchannels>\n<address>%1</address>\n</part>\n</parts>\n</chan>\n")
                    .arg(n);
    text += QStringLiteral("</channels>\n</channels_setup>\n");
    const auto root = CTXMLObject::rootWithString(text);
    ASSERT_NE(root, nullptr);
    auto setup = QZChannelsSetup::channelsSetupWithXMLObject(*root, 0, QZChannelsSetup::kShowFileImportMode);
    EXPECT_EQ(setup->numberOfChannels(), 2048);
    // One slot for each channel kept, so the elements past the limit left no subchannels behind.
    EXPECT_EQ(setup->makeSubchannelRefs(), 2048);
    EXPECT_EQ(setup->subchannelForNumberSubindex(2048, 0)->address(), 2048);
}

TEST(QZChannelsSetup, parkSwitchIsStored)
{
    // These are the process's standard defaults. The key is removed before the test so that an
    // earlier value cannot decide it, and afterwards so that this one does not reach later tests.
    CTUserDefaults &defaults = CTUserDefaults::standardUserDefaults();
    const QString key = QStringLiteral("MASTER_PARK_ENABLED");
    defaults.removeObjectForKey(key);
    QZChannelsSetup::setParkEnabled(false);
    // With nothing stored, the switch starts as on and that value is written, which the two checks
    // below show.
    QZChannelsSetup::initParkEnabled();
    EXPECT_TRUE(QZChannelsSetup::parkEnabled());
    EXPECT_TRUE(defaults.boolForKey(key));
    // Toggling both changes the switch and stores it, while setParkEnabled only changes it in
    // memory.
    QZChannelsSetup::toggleParkEnabled();
    EXPECT_FALSE(QZChannelsSetup::parkEnabled());
    QZChannelsSetup::setParkEnabled(true);
    // Reads the stored false back over the true just set, which proves that the toggle had stored
    // its value. The switch is then off again for the tests that follow.
    QZChannelsSetup::initParkEnabled();
    EXPECT_FALSE(QZChannelsSetup::parkEnabled());
    defaults.removeObjectForKey(key);
}

TEST(QZChannelsSetup, addressMapsForReceivedDMXAndThePatchTable)
{
    auto setup = oneToOnePatch(2);
    addMover(*setup, 3, 513); // intensity 513, pan 514/515, tilt 516/517
    std::vector<std::shared_ptr<QZSubindexRef>> refs(512);
    // refs[i] stands for address 513 + i, so the array covers the second universe alone.
    setup->fillSubindexRefArrayInitialAddressSize(refs, 513, 512);
    ASSERT_NE(refs[0], nullptr);
    EXPECT_EQ(refs[0]->index(), 3);
    EXPECT_EQ(refs[1]->subindex(), 2);
    EXPECT_EQ(refs[1]->key(), QStringLiteral("1")); // the fine byte's offset
    // Address 515 is pan's fine byte and gets no reference of its own; it is reached through the
    // key of the one before it.
    EXPECT_EQ(refs[2], nullptr);
    EXPECT_EQ(refs[3]->subindex(), 4);

    // One entry for each address, at index address - 1. Unlike the references above, a fine byte
    // has an entry here and leads to the row of its part.
    QZAddressRowArray rows(6144);
    setup->addToAddressRows(rows);
    EXPECT_EQ(rows.rowAtIndex(0), 0);
    EXPECT_EQ(rows.rowAtIndex(1), 1);
    EXPECT_EQ(rows.rowAtIndex(514), 2); // pan's fine byte
    // Address 3 is unpatched: channel 3 uses 513 and up.
    EXPECT_EQ(rows.rowAtIndex(2), -1);
}

TEST(QZChannelsSetup, insertAndRemoveChannels)
{
    auto setup = oneToOnePatch(3);
    // Positions count from 0 and channel numbers from 1, so position 1 becomes channel 2.
    const auto inserted = setup->insertNewChannelAt(1);
    ASSERT_NE(inserted, nullptr);
    EXPECT_EQ(inserted->channelNumber(), 2);
    // The channels behind the new one are renumbered but keep their addresses: the old channel 2
    // is now 3, still on address 2.
    EXPECT_EQ(setup->subchannelForNumberSubindex(3, 0)->address(), 2);
    // A position past the end is refused, not moved to the end.
    EXPECT_EQ(setup->insertNewChannelAt(9), nullptr);
    setup->removeChannelAt(0);
    EXPECT_EQ(setup->numberOfChannels(), 3);
    // Removing the first channel moves the inserted one down to number 1; it is still the same
    // object.
    EXPECT_EQ(setup->numberOfChannelTemplate(inserted.get()), 1);
    setup->removeChannelAt(7);
    EXPECT_EQ(setup->numberOfChannels(), 3);
    // At the limit of 2048 an insert is refused, rather than pushing the last channel out.
    setup->setNumberOfChannels(2048);
    EXPECT_EQ(setup->insertNewChannelAt(0), nullptr);
    EXPECT_EQ(setup->numberOfChannels(), 2048);
}

// Whatever a user patches reopens at the same addresses, and the second save
// is byte for byte the first.
TEST(QZChannelsSetup, everyPatchReopensAtItsAddressesAndSavesBackIdentical)
{
    // An edit to a one-to-one patch and the addresses it must lead to, checked both before saving
    // and after reopening.
    struct Case
    {
        const char *name;
        std::function<void(QZChannelsSetup &)> edit;
        std::vector<std::tuple<qint64, qint64, qint64>> addresses; // channel, subindex, address
    };
    const std::vector<Case> cases{
        {"scroller in another universe, offsets found",
         [](QZChannelsSetup &s) {
             // The one-to-one patch has channel 11 on address 11, so the scroller sits 989
             // addresses above its dimmer, in the next universe.
             s.doPatchChannelDimmerLevel(QStringLiteral("11.1"), QStringLiteral("1000"), QString());
             s.findBaseAddressAndOffsets();
         },
         {{11, 0, 11}, {11, 1, 1000}}},
        {"scroller in another universe, offsets stale",
         [](QZChannelsSetup &s) {
             // Here the offsets are not worked out again after the edit, so saving has to carry
             // the address that the subchannel really has.
             s.doPatchChannelDimmerLevel(QStringLiteral("11.1"), QStringLiteral("1000"), QStringLiteral("100"));
         },
         {{11, 0, 11}, {11, 1, 1000}}},
        {"scroller below its dimmer",
         [](QZChannelsSetup &s) { s.doPatchChannelDimmerLevel(QStringLiteral("12.1"), QStringLiteral("3"), QString()); },
         {{12, 0, 12}, {12, 1, 3}}},
        {"last address of the last universe",
         [](QZChannelsSetup &s) {
             s.doPatchChannelDimmerLevel(QStringLiteral("2.1"), QStringLiteral("6144"), QString());
         },
         {{2, 0, 2}, {2, 1, 6144}}},
        {"dimmer unpatched, scroller kept",
         [](QZChannelsSetup &s) {
             s.doPatchChannelDimmerLevel(QStringLiteral("5.1"), QStringLiteral("700"), QString());
             // Unpatching the dimmer leaves the part's lowest parameter without an address, so it
             // cannot serve to place the scroller on reopening.
             s.subchannelForNumberSubindex(5, 0)->clearPatch();
         },
         {{5, 0, 0}, {5, 1, 700}}},
        {"mover moved one parameter",
         [](QZChannelsSetup &s) {
             addMover(s, 3, 100);
             // Moves tilt alone. Pan keeps 101, so the part no longer lies together and its stored
             // offset for tilt is not the one it was patched with.
             s.subchannelForNumberSubindex(3, 4)->setAddress(2000);
         },
         {{3, 2, 101}, {3, 4, 2000}}},
    };
    for (const Case &c : cases) {
        auto setup = oneToOnePatch(20);
        c.edit(*setup);
        setup->makeSubchannelRefs();
        // Makes sure that the edit itself gave these addresses, so a failure after reopening
        // points to the saving or the reading.
        for (const auto &[channel, subindex, address] : c.addresses)
            ASSERT_EQ(setup->subchannelForNumberSubindex(channel, subindex)->address(), address) << c.name;
        const QString first = setup->xmlObject()->xmlString();
        const auto root = CTXMLObject::rootWithString(first);
        ASSERT_NE(root, nullptr);
        auto back = QZChannelsSetup::channelsSetupWithXMLObject(*root, 0, QZChannelsSetup::kShowFileImportMode);
        back->makeSubchannelRefs();
        for (const auto &[channel, subindex, address] : c.addresses)
            EXPECT_EQ(back->subchannelForNumberSubindex(channel, subindex)->address(), address)
                << c.name << ": channel " << channel << "." << subindex;
        // The reopened patch must also be consistent in itself: addresses that match but do not
        // agree with base and offset would give an error text here.
        EXPECT_EQ(back->checkPatch(), QString()) << c.name;
        EXPECT_EQ(back->xmlObject()->xmlString(), first) << c.name;
    }
}
