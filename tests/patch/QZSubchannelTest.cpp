/*
 * Checks how one fixture parameter is patched: reading addresses and levels from text, keeping
 * offsets in range, settling who holds an address, and saving to and loading from XML. The XML
 * tests go full circle, from set values to text, back through the parser into a new object, and to
 * text again, so both directions must agree. The last tests write parameters into per-address
 * arrays and look up rows, where positions outside the array must be ignored. Each test builds its
 * own objects, so none depends on another having run.
 */
#include "foundation/CTXMLObject.h"
#include "patch/QZAddressRowArray.h"
#include "patch/QZChannelsSetup.h"
#include "patch/QZDMXTable.h"
#include "patch/QZSubchannel.h"

#include <gtest/gtest.h>

using namespace tessaline;

namespace {

// Goes through text instead of handing over the tree, so the reader gets what a saved file would
// give it, with escaping and number formatting applied.
std::shared_ptr<CTXMLObject> parsed(const std::shared_ptr<CTXMLObject> &xml)
{
    return CTXMLObject::rootWithString(xml->xmlString());
}

} // namespace

TEST(QZPatchElement, StringValues)
{
    // Only the first level counts: the part after the second @ changes neither level() nor
    // levelString().
    const auto e = QZPatchElement::patchElementWithString("12@50@30");
    EXPECT_EQ(e->address(), 12);
    EXPECT_EQ(e->level(), 50.0);
    EXPECT_EQ(e->levelString(), "50");
    const auto bare = QZPatchElement::patchElementWithString("12");
    EXPECT_EQ(bare->level(), 100.0);
    EXPECT_EQ(bare->levelString(), "");
    // Universe and address count from 1 with 512 addresses each, so "2.1" is 512 + 1 = 513. An
    // empty level string means full, 100.
    const auto universe = QZPatchElement::patchElementWithAddressStringLevelString("2.1", "");
    EXPECT_EQ(universe->address(), 513);
    EXPECT_EQ(universe->level(), 100.0);
    // Equality compares address and level: FL and a missing level are both 100, whereas 50 is not.
    EXPECT_TRUE(QZPatchElement::patchElementWithString("12@FL")->isEqualToString("12"));
    EXPECT_FALSE(e->isEqualToString("12"));
    // 513 - 1 = 512 is the last address of the first universe, which is written without a universe
    // prefix.
    universe->offsetAddress(-1);
    EXPECT_EQ(universe->addressString(), "512");
}

TEST(QZSubchannel, OffsetsAndFineOffsetsStayInRange)
{
    QZSubchannel sc;
    sc.validateAndSetOffset(600);
    EXPECT_EQ(sc.offset(), 511);
    sc.validateAndSetOffset(-3);
    EXPECT_EQ(sc.offset(), 0);
    struct Case {
        qint64 fineOffset;
        bool accepted;
    };
    // Accepted are -1, for a fine byte just before the coarse one, and 1 to 511. Zero would put
    // both bytes on one address.
    for (const Case c : {Case{-1, true}, Case{1, true}, Case{511, true}, Case{0, false}, Case{-2, false},
                         Case{512, false}, Case{100000, false}}) {
        // A new object for each case, so a refused value shows the default of 1 and not what an
        // earlier case left behind.
        QZSubchannel s;
        EXPECT_EQ(s.setFineOffset(c.fineOffset), c.accepted) << c.fineOffset;
        EXPECT_EQ(s.fineOffset(), c.accepted ? c.fineOffset : 1) << c.fineOffset;
    }
    // A fine byte never lands outside the universes.
    QZSubchannel reversed(2);
    reversed.setResolution(2);
    reversed.setFineOffset(-1);
    reversed.setAddress(1);
    // 1 - 1 = 0, and 0 stands for no address. At the other end 6144 + 1 = 6145 is past the last
    // address and also gives 0.
    EXPECT_EQ(reversed.fineAddress(), 0);
    reversed.setAddress(6144);
    EXPECT_EQ(reversed.fineAddress(), 6143);
    reversed.setFineOffset(1);
    EXPECT_EQ(reversed.fineAddress(), 0);
}

TEST(QZSubchannel, PatchingAnswers)
{
    QZSubchannel a(0), b(2);
    b.setAddress(10);
    // Plain: the other holder keeps the address and reports it.
    EXPECT_TRUE(a.patchAddressLevelToSubchannel(10, 80, &a));
    // False tells the caller that another parameter already holds the address. Plain patching
    // leaves that holder as it was, so both now sit on 10.
    EXPECT_FALSE(b.patchAddressLevelToSubchannel(10, 80, &a));
    EXPECT_EQ(b.address(), 10);
    EXPECT_EQ(a.level(), 80.0);
    // Exclusive: the other holder loses it; a level out of 0-100 is not taken.
    EXPECT_TRUE(a.patchAddressExclusivelyLevelToSubchannel(10, 150, &a));
    // The level 150 is dropped but the patch itself succeeds, so the earlier 80 stays.
    EXPECT_EQ(a.level(), 80.0);
    EXPECT_FALSE(b.patchAddressExclusivelyLevelToSubchannel(10, 150, &a));
    EXPECT_EQ(b.address(), 0);
    // The same call now answers true, because b gave up address 10 in the call before and no
    // longer conflicts.
    EXPECT_TRUE(b.patchAddressExclusivelyLevelToSubchannel(10, 150, &a));
    // Addresses beyond the universes are refused.
    EXPECT_FALSE(a.patchAddressLevelToSubchannel(6145, 100, &a));
    EXPECT_FALSE(a.patchAddressExclusivelyLevelToSubchannel(-1, 100, &a));
    EXPECT_EQ(a.address(), 10);
}

TEST(QZSubchannel, Texts)
{
    QZSubchannel sc(0);
    sc.setAddress(513);
    sc.setLevel(50);
    EXPECT_EQ(sc.patchTableString(), "2.1@50");
    // Asking for another address gives that address alone, without the level, although the level
    // is still 50 here.
    EXPECT_EQ(sc.patchTableStringForAddress(514), "2.2");
    sc.setLevel(100);
    EXPECT_EQ(sc.patchTableString(), "2.1");
    // Home is rounded before it is shown: 99.6 becomes 100 and reads FL, 99.4 becomes 99.
    sc.setHome(99.6);
    EXPECT_EQ(sc.homeString(), "FL");
    sc.setHome(99.4);
    EXPECT_EQ(sc.homeString(), "99");
    // Hex levels are on the byte scale: 50 percent is 128, which is 80 in hex, after an H.
    EXPECT_EQ(QZSubchannel::stringWithLevelHexFormat(50, true), "H80");
    EXPECT_EQ(QZSubchannel::stringWithLevelHexFormat(49.5, false), "50");
    sc.setUse("Blue gel");
    // The plain number is searched as well as the universe form, so 513 matches a parameter shown
    // as 2.1.
    EXPECT_TRUE(sc.matchesSearchString("513"));
    EXPECT_TRUE(sc.matchesSearchString("GEL"));
    QZSubchannel::setUseForSubchannel("", sc);
    // Clearing stores a null string, which QString tells apart from an empty one.
    EXPECT_TRUE(sc.use().isNull());
    EXPECT_FALSE(sc.matchesSearchString("gel"));
}

TEST(QZSubchannel, DefinedValuesWithAndWithoutATable)
{
    QZSubchannel sc(9);
    EXPECT_EQ(sc.valueForDefinedValueAtLevel(50), "0");
    EXPECT_EQ(sc.titleForDefinedValueAtLevel(50), "-0");
    // -1 lies outside the 0 to 100 level range, so it cannot be mistaken for a level found in a
    // table.
    EXPECT_EQ(sc.levelForDefinedValue("x"), -1.0f);
    EXPECT_EQ(sc.subindexForDefinedValue("x"), NotFound);
    sc.setValues(QZDMXTable::DMXTableWithOwner(&sc));
    EXPECT_EQ(sc.valueForDefinedValueAtLevel(50), "0"); // an empty table too
    auto entry = sc.values()->addNewDMXTableEntryWithUndo(nullptr);
    entry->setLevel(20);
    entry->setValue("Star");
    EXPECT_EQ(sc.subindexForDefinedValue("Star"), 9);
    // A number and blank before the value do not prevent the match, so "1 Star" finds Star at 20.
    EXPECT_EQ(sc.levelForDefinedValue("1 Star"), 20.0f);
    const auto copy = sc.copy();
    // The copy needs a table of its own that names the copy as owner; with a shared one, editing
    // either parameter would change both.
    EXPECT_NE(copy->values(), sc.values());
    EXPECT_EQ(copy->values()->owner(), copy.get());
}

TEST(QZSubchannel, XMLElementRoundTrips)
{
    struct Case {
        const char *name;
        qint64 resolution, fineOffset;
        double home, park, level;
        const char *expectedChildren;
    };
    // Values at their default are left out of the XML: one byte, fine offset 1, home 0, park -1
    // and level 100. Park 0 is written because -1, not 0, is the unset value.
    const Case cases[] = {
        {"8-bit defaults", 1, 1, 0, -1, 100, "<d>4</d>\n"},
        {"16-bit", 2, 1, 0, -1, 100, "<d>4</d>\n<bytes>2</bytes>\n"},
        {"16-bit fine offset 3", 2, 3, 0, -1, 100, "<d>4</d>\n<bytes>2</bytes>\n<d1>3</d1>\n"},
        {"park at 0", 1, 1, 0, 0, 100, "<d>4</d>\n<park>0.000000</park>\n"},
        {"home and level", 1, 1, 25, -1, 50, "<d>4</d>\n<home>25.000000</home>\n<level>50.000000</level>\n"},
    };
    for (const Case &c : cases) {
        QZSubchannel sc(2);
        sc.setOffset(4);
        sc.setResolution(c.resolution);
        sc.setFineOffset(c.fineOffset);
        sc.setHome(c.home);
        sc.setPark(c.park);
        sc.setLevel(c.level);
        const QString text = sc.xmlObject()->xmlString();
        EXPECT_EQ(text, QStringLiteral("<sc si=\"2\">\n") + c.expectedChildren + "</sc>\n") << c.name;
        const auto back = QZSubchannel::subchannelWithXMLObject(*parsed(sc.xmlObject()), 100,
                                                                QZChannelsSetup::kShowFileImportMode);
        ASSERT_NE(back, nullptr) << c.name;
        EXPECT_EQ(back->xmlObject()->xmlString(), text) << c.name;
        // The base is the address of offset 0, so 100 + 4 = 104.
        EXPECT_EQ(back->address(), 104) << c.name;
    }
}

TEST(QZSubchannel, ReadingChecksWhatTheFileSays)
{
    const auto read = [](const char *text, qint64 mode, qint64 base = 1) {
        const auto root = CTXMLObject::rootWithString(QString::fromLatin1(text));
        return root ? QZSubchannel::subchannelWithXMLObject(*root, base, mode) : nullptr;
    };
    // Without the si attribute there is no telling which parameter this is, so nothing is created.
    EXPECT_EQ(read("<sc>\n<d>1</d>\n</sc>\n", 64), nullptr);
    // A reversed 16-bit parameter at address 1 with a bad fine offset keeps fine offset 1.
    const auto bad = read("<sc si=\"2\">\n<d>0</d>\n<bytes>2</bytes>\n<d1>-5</d1>\n</sc>\n", 64);
    ASSERT_NE(bad, nullptr);
    EXPECT_EQ(bad->fineOffset(), 1);
    EXPECT_EQ(bad->address(), 1);
    // An offset beyond 511 that still lands on an address is a parameter
    // patched away from its base: kept. One beyond the last address is clamped.
    const auto big = read("<sc si=\"2\">\n<d>900</d>\n<bytes>7</bytes>\n</sc>\n", 64);
    // 1 + 900 = 901 is a real address, so the offset stays. The byte count 7 is not accepted and
    // falls back to 1.
    EXPECT_EQ(big->offset(), 900);
    EXPECT_EQ(big->address(), 901);
    EXPECT_EQ(big->resolution(), 1);
    const auto beyond = read("<sc si=\"2\">\n<d>900</d>\n</sc>\n", 64, 6000);
    // 6000 + 900 = 6900 exceeds 6144, so the offset drops to 511.
    EXPECT_EQ(beyond->offset(), 511);
    EXPECT_EQ(beyond->address(), 0); // 6511 is no address
    // Base 0 is unpatched, so the offset is clamped even though 0 + 900 would be within the
    // universes.
    EXPECT_EQ(read("<sc si=\"2\">\n<d>900</d>\n</sc>\n", 64, 0)->offset(), 511);
    // Without the address bit the address stays unpatched.
    EXPECT_EQ(read("<sc si=\"2\">\n<d>3</d>\n</sc>\n", 8)->address(), 0);
    // A negative offset was saved for an unpatched parameter and reads back so.
    const auto unpatched = read("<sc si=\"2\">\n<d>-10</d>\n</sc>\n", 64);
    EXPECT_EQ(unpatched->address(), 0);
    // Reading keeps the negative offset, unlike validateAndSetOffset(), which would turn it into
    // 0.
    EXPECT_EQ(unpatched->offset(), -10);
    EXPECT_TRUE(unpatched->xmlObject()->xmlString().contains("<d>-10</d>"));
}

TEST(QZSubchannel, PatchArraysStayInsideTheirBounds)
{
    QStringList patch(4, "0"), levels(4, "0");
    QZSubchannel pan(2);
    pan.setResolution(2);
    pan.setAddress(3);
    pan.setLevel(50);
    pan.addExtendedPatchToArrayLevelsChannelHexFormat(patch, levels, 7, false);
    // Address 3 is list index 2, and the fine byte follows at index 3. Entries read
    // channel.subindex, where the fine subindex is the coarse one plus 500: 2 becomes 502.
    EXPECT_EQ(patch, (QStringList{"0", "0", "7.2", "7.502"}));
    EXPECT_EQ(levels, (QStringList{"0", "0", "50", "100"}));
    pan.setAddress(4); // fine byte beyond the arrays
    pan.addExtendedPatchToArrayLevelsChannelHexFormat(patch, levels, 8, true);
    EXPECT_EQ(patch.size(), 4);
    // The coarse byte overwrites the 7.502 left by the first call; the fine byte at address 5 has
    // no slot and is dropped without growing the lists.
    EXPECT_EQ(patch.at(3), "8.2");
    EXPECT_EQ(levels.at(3), "H80");
    pan.setAddress(9);
    pan.addPatchToArrayLevelsChannelHexFormat(patch, levels, 9, false);
    EXPECT_EQ(patch.size(), 4);
}

TEST(QZAddressRowArray, IgnoresIndicesOutsideItsCapacity)
{
    QZAddressRowArray rows(6144);
    EXPECT_EQ(rows.rowAtIndex(0), -1);
    EXPECT_EQ(rows.rowAtIndex(6143), -1);
    EXPECT_EQ(rows.rowAtIndex(6144), -1);
    // Valid indices run from 0 to 6143, so both writes are dropped. -1 is the answer for an index
    // without a row.
    rows.setRowAtIndex(5, 6144);
    rows.setRowAtIndex(5, -1);
    EXPECT_EQ(rows.rowAtIndex(-1), -1);
    rows.setRowAtIndex(7, 6143);
    EXPECT_EQ(rows.rowAtIndex(6143), 7);
    rows.reset();
    EXPECT_EQ(rows.rowAtIndex(6143), -1);
}
