/*
 * Checks patch entries kept as text, from a single item up to channel translations. An item holds
 * one entry per decoded address in numeric order; a list of numbered items adds range parsing and
 * takes addresses from other items when patched exclusively. Translations use the same storage
 * differently: the item number is the source channel and its entries name target channels,
 * optionally with a subindex. Those entries can then be looked up in both directions, written to
 * XML and edited through a table.
 */
#include "foundation/CTXMLObject.h"
#include "foundation/CTStringUtilities.h"
#include "patch/QZChannelTranslations.h"
#include "platform/CTUserDefaults.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace tessaline;

TEST(QZPatchableItem, EntriesKeepOnePerAddressInOrder)
{
    QZPatchableItem item;
    item.addToPatch("12");
    // The same address with a level replaces the earlier entry. Adding an identical entry again
    // changes nothing.
    item.addToPatch("12@50");
    EXPECT_EQ(item.patchArray(), QStringList{"12@50"});
    item.addToPatch("12@50");
    EXPECT_EQ(item.patchArray(), QStringList{"12@50"});
    item.addToPatch("1.3");
    item.addToPatch("3"); // decodes like 1.3
    item.addToPatch("2.1");
    // Order follows the decoded address, not the text or the time of adding. With 512 addresses
    // per universe, "2.1" is 513 and comes after 12, while "3" has replaced "1.3".
    EXPECT_EQ(item.patchArray(), (QStringList{"3", "12@50", "2.1"}));
    EXPECT_EQ(item.patchString(), "3, 12@50, 2.1");
    EXPECT_EQ(item.baseAddress(), 3);
    EXPECT_EQ(item.highestAddressForUniverseStartingAddressMaximumAddresses(-1, 0), 513);
    EXPECT_EQ(item.highestAddressForUniverseStartingAddressMaximumAddresses(0, 512), 12);
    // Matching looks at the address and ignores the level, so "12@80" finds the stored "12@50",
    // and "12" is enough to remove it.
    EXPECT_EQ(item.patchContains("12@80"), "12@50");
    EXPECT_TRUE(item.removeFromPatch("12"));
    EXPECT_FALSE(item.removeFromPatch("12"));

    QZPatchableItem levels;
    levels.addToPatchLevel("5", "FL");
    levels.addToPatchLevel("6", "100");
    levels.addToPatchLevel("7", "50");
    // "FL" and "100" both mean full level, which is stored without a suffix; only other levels are
    // written after the @.
    EXPECT_EQ(levels.patchArray(), (QStringList{"5", "6", "7@50"}));

    QZPatchableItem offset;
    offset.addToPatch("1@50");
    offset.addToPatch("2.1");
    // The level survives the shift, and an entry with a universe is rewritten as a plain number:
    // "2.1" is 513, plus 10 gives "523".
    offset.offsetPatchBy(10);
    EXPECT_EQ(offset.patchArray(), (QStringList{"11@50", "523"}));
    EXPECT_EQ(QZPatchableItem().baseAddress(), NotFound);
}

TEST(QZPatchableItems, ListTextsAndExclusivePatching)
{
    QZPatchableItems items;
    items.setNumberOfItems(3);
    EXPECT_TRUE(items.patchStringToItemNumberExclusively("1>3, 7", 1, true));
    EXPECT_EQ(items.patchableItemForNumber(1)->patchArray(), (QStringList{"1", "2", "3", "7"}));
    // A range that runs backwards yields no addresses, so item 2 stays empty and item 1 keeps its
    // 3.
    EXPECT_TRUE(items.patchStringToItemNumberExclusively("5>3", 2, true));
    EXPECT_TRUE(items.patchableItemForNumber(2)->patchArray().isEmpty());
    // Taking an address from another item reports it, once.
    EXPECT_FALSE(items.patchAddressToItemNumberExclusively("2", 3, true));
    EXPECT_EQ(items.patchableItemForNumber(1)->patchArray(), (QStringList{"1", "3", "7"}));
    EXPECT_TRUE(items.patchAddressToItemNumberExclusively("2", 3, true));
    // False can also mean that the item does not exist: the list has three items, and number 9 is
    // not created.
    EXPECT_FALSE(items.patchAddressToItemNumberExclusively("2", 9, true));
    // The result is a zero-based index, so item number 3 is found at 2.
    EXPECT_EQ(items.indexOfItemForAddress(2), 2);
    EXPECT_EQ(items.indexOfItemForAddress(99), NotFound);

    // With a comma as the universe separator, a semicolon separates the entries. The setting is
    // shared through the standard defaults, so it is removed right after use to keep it out of
    // other tests.
    CTUserDefaults::standardUserDefaults().setObjectForKey(QStringLiteral(","), "universeSeparator");
    items.patchStringToItemNumberExclusively("1,1;1,2", 2, false);
    CTUserDefaults::standardUserDefaults().removeObjectForKey("universeSeparator");
    EXPECT_EQ(items.patchableItemForNumber(2)->patchArray(), (QStringList{"1,1", "1,2"}));
}

TEST(QZPatchableItems, NumbersAndRangesStayInBounds)
{
    QZPatchableItems items;
    items.setNumberOfItems(10);
    EXPECT_EQ(items.patchableItemForStringCreate("0", true), nullptr);
    EXPECT_EQ(items.patchableItemForStringCreate("-2", true), nullptr);
    EXPECT_EQ(items.patchableItemForStringCreate("40", false), nullptr);
    // With the create flag the list grows up to the number asked for, here from 10 to 40 items.
    EXPECT_NE(items.patchableItemForStringCreate("40", true), nullptr);
    EXPECT_EQ(items.numberOfItems(), 40);
    // Huge numbers and ranges are refused instead of growing the lists.
    EXPECT_EQ(items.patchableItemForStringCreate("99999999", true), nullptr);
    EXPECT_EQ(items.numberOfItems(), 40);
    // An oversized range is refused as a whole rather than cut short, and a range starting at 0
    // fails as well.
    EXPECT_FALSE(items.patchStringToItemNumberExclusively("1>99999999", 1, false));
    EXPECT_TRUE(items.patchableItemForNumber(1)->patchArray().isEmpty());
    EXPECT_FALSE(items.patchStringToItemNumberExclusively("0>2", 1, false));
    // A size above the limit is cut to 2048 instead of being refused.
    items.setNumberOfItems(5000);
    EXPECT_EQ(items.numberOfItems(), 2048);
    EXPECT_FALSE(items.initializeNumberOfItems(3));
}

TEST(QZChannelTranslations, TargetsAndReverseLookups)
{
    QZChannelTranslations t;
    EXPECT_TRUE(t.patchAddressToItemNumberAsString("10", "5"));
    t.patchAddressToItemNumberAsString("11.1", "5");
    t.patchAddressToItemNumberAsString("20", "6");
    t.patchAddressToItemNumberAsString("12@50", "7");
    // Item numbers below 1 or beyond the limit are refused without growing the list, so 7 remains
    // the highest item.
    EXPECT_FALSE(t.patchAddressToItemNumberAsString("1", "0"));
    EXPECT_FALSE(t.patchAddressToItemNumberAsString("1", "3000"));
    EXPECT_EQ(t.numberOfItems(), 7);
    // Channel 5 expands to both of its targets. A subindex is carried over to a target without
    // one, so "6.2" becomes "20.2"; "7.3" becomes "12.3" without the level; and channel 1, having
    // no targets, stays as it is.
    EXPECT_EQ(t.translateMarkedChannelsString("5,6.2,7.3,1"), "10,11.1,20.2,12.3,1");
    EXPECT_EQ(t.translateMarkedChannelsString("all"), "all");
    EXPECT_EQ(t.reverseTranslateChannelSubindex(10, 0), 5);
    EXPECT_EQ(t.reverseTranslateChannelSubindex(11, 1), 5);
    // A target that names a subindex keeps its own: asking for 5 with subindex 2 gives {10, 2} but
    // {11, 1}.
    EXPECT_EQ(t.reverseTranslateChannelSubindex(12, 0), -1); // 12@50 never matches
    EXPECT_EQ(t.targetsForChannelSubindex(5, 2),
              (QList<QZChannelTranslations::Target>{{10, 2}, {11, 1}}));
    EXPECT_EQ(t.targetsForChannelSubindex(4, 2), (QList<QZChannelTranslations::Target>{{4, 2}}));

    QZChannelTranslations t2;
    t2.patchAddressToItemNumberAsString("20.4", "6");
    // Both "6.2" and "6" lead to the fixed target "20.4", which is listed only once.
    EXPECT_EQ(t2.translateMarkedChannelsString("6.2,6"), "20.4");
}

TEST(QZChannelTranslations, XMLAndFileRoundTrip)
{
    const auto root = CTXMLObject::rootWithString(
        "<channel_translations>\n<chtr>\n<number>3</number>\n<patch>\n<a>12.3</a>\n<a>12@50</a>\n</patch>\n</chtr>\n"
        "<chtr>\n<number>1</number>\n<patch>\n<a>7</a>\n</patch>\n</chtr>\n<chtr>\n<number>0</number>\n</chtr>\n"
        "<chtr>\n<number>99999</number>\n<patch>\n<a>1</a>\n</patch>\n</chtr>\n</channel_translations>\n");
    ASSERT_NE(root, nullptr);
    const auto t = QZChannelTranslations::channelTranslationsWithXMLObject(*root);
    // Numbers 0 and 99999 are out of range and skipped, so the highest valid number, 3, sets the
    // size. Channel 2 exists but is empty.
    EXPECT_EQ(t->numberOfItems(), 3);
    EXPECT_TRUE(t->patchArrayForChannel(2).isEmpty());
    // "12.3" decodes as 11 * 512 + 3 = 5635, so it is a different address from 12 and sorts after
    // it.
    EXPECT_EQ(t->patchArrayForChannel(3), (QStringList{"12@50", "12.3"}));
    const QString text = t->xmlObject()->xmlString();
    // Channels are written in ascending order whatever their order in the source, and the empty
    // channel 2 is left out.
    EXPECT_EQ(text, "<channel_translations>\n<chtr>\n<number>1</number>\n<patch>\n<a>7</a>\n</patch>\n</chtr>\n"
                    "<chtr>\n<number>3</number>\n<patch>\n<a>12@50</a>\n<a>12.3</a>\n</patch>\n</chtr>\n"
                    "</channel_translations>\n");

    QTemporaryDir dir;
    const QString path = dir.filePath("t.qztranslations");
    ASSERT_TRUE(t->writeToFile(path));
    const auto back = QZChannelTranslations::channelTranslationsFromFile(path);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->xmlObject()->xmlString(), text);
    // An element of another kind gives an empty object rather than null.
    EXPECT_EQ(QZChannelTranslations::channelTranslationsWithXMLObject(*CTXMLObject::objectWithIdent("x"))
                  ->numberOfItems(),
              0);

    // The console setup table.
    EXPECT_EQ(t->objectValueForColumnRow("chan", 2).toLongLong(), 3);
    t->setObjectValueForColumnRow("4>5", "trans", 1);
    EXPECT_EQ(t->objectValueForColumnRow("trans", 1).toString(), "4, 5");
    EXPECT_FALSE(t->objectValueForColumnRow("trans", 3).isValid());
}
