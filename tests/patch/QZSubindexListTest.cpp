/*
 * Checks the ordered list that ties subindex numbers to keys and GDTF attribute names, and a small
 * store of colour values by subindex. References enter the list by hand, from a mode name, from
 * XML or from a tab-separated file, and are then found by title, key, attribute or position.
 * Adding a subindex twice merges into the stored reference, and looking up an unknown attribute
 * can itself add one. The numbering matters throughout: fine parts lie 500 above their coarse
 * subindex, and custom ones start at 1001.
 */
#include "foundation/CTXMLObject.h"
#include "patch/QZColorSubindexArray.h"
#include "patch/QZSubindexList.h"
#include "platform/CTUserDefaults.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace tessaline;

namespace {

// Returns the subindices in list order, so comparing the result checks both content and sorting.
QList<qint64> subindices(const QZSubindexList &list)
{
    QList<qint64> s;
    for (const auto &ref : list.references())
        s.append(ref->subindex());
    return s;
}

} // namespace

TEST(QZSubindexList, StandardAndEmptyLists)
{
    const auto standard = QZSubindexList::subindexList();
    ASSERT_EQ(standard->count(), 1);
    const auto ref = standard->subindexRefAtIndex(0);
    EXPECT_EQ(ref->subindex(), 0);
    EXPECT_EQ(ref->index(), 0);
    EXPECT_EQ(ref->key(), "intensity");
    EXPECT_EQ(ref->offset(), -1);
    EXPECT_FALSE(standard->hasSubchannels());
    const auto empty = QZSubindexList::emptySubindexList();
    EXPECT_EQ(empty->count(), 0);
    EXPECT_FALSE(empty->hasSubchannels());
    EXPECT_EQ(empty->subindexRefAtIndex(-1), nullptr);
    // An index out of range gives 0, which is also the intensity subindex, so a caller has to
    // check count() to tell them apart.
    EXPECT_EQ(empty->subindexAtIndex(3), 0);
    EXPECT_TRUE(empty->keyAtIndex(0).isNull());
}

TEST(QZSubindexList, AddingMergesKeysOfTheSameSubindex)
{
    auto list = QZSubindexList::emptySubindexList();
    list->addSubindexRef(QZSubindexRef(9, 0)); // a nil key is stored empty
    EXPECT_EQ(list->titleForSubindex(9), "");
    // The stored key grows only by what is new: an empty key is replaced, "gobo" is already part
    // of "Gobo Wheel" when case is ignored, and "Rotation" is appended after a comma.
    list->addSubindexRef(*QZSubindexRef::subindexRefWithSubindexIndexKey(9, 0, "Gobo Wheel"));
    EXPECT_EQ(list->titleForSubindex(9), "Gobo Wheel");
    list->addSubindexRef(*QZSubindexRef::subindexRefWithSubindexIndexKey(9, 0, "gobo"));
    EXPECT_EQ(list->titleForSubindex(9), "Gobo Wheel");
    const auto stored = list->addSubindexRef(*QZSubindexRef::subindexRefWithSubindexIndexKey(9, 0, "Rotation"));
    EXPECT_EQ(stored->key(), "Gobo Wheel, Rotation");
    EXPECT_EQ(list->count(), 1);
    // The explicit forms keep the stored key.
    list->addNewSubindexRefWithSubindexKeyAttributeName(9, "Other", "Gobo1");
    EXPECT_EQ(list->titleForSubindex(9), "Gobo Wheel, Rotation");
    // The call still reaches the stored reference: its attribute name is set although its key is
    // kept.
    EXPECT_EQ(list->subindexRefForSubindex(9)->attributeName(), "Gobo1");
}

TEST(QZSubindexList, TitleKeyAndAttributeLookups)
{
    auto list = QZSubindexList::subindexList();
    list->addNewSubindexRefWithSubindexKeyAttributeName(2, "Pan", "Pan");
    list->addSubindexRef(QZSubindexRef(7, 0));
    list->addNewSubindexRefWithSubindexKeyAttributeName(25, "Blue", "ColorAdd_B, ColorRGB_Blue");
    EXPECT_EQ(list->subindexForTitle("PAN"), 2);
    EXPECT_EQ(list->subindexForTitle("7"), 7);  // an unkeyed reference matches its number
    EXPECT_EQ(list->subindexForTitle("5"), 5);  // no match: the number itself
    // Numbers count only from 1 up, so "0" does not reach the intensity entry, which has a key of
    // its own.
    EXPECT_EQ(list->subindexForTitle("0"), NotFound);
    EXPECT_EQ(list->subindexForTitle("abc"), NotFound);
    EXPECT_EQ(list->subindexRefForKey("INTENSITY")->subindex(), 0);
    // One reference can carry several attribute names separated by commas, and each is compared
    // without regard to case.
    EXPECT_EQ(list->subindexRefForGDTFAttributeName("coloradd_b")->subindex(), 25);
    // Items are compared as they stand, blank included.
    EXPECT_EQ(list->subindexRefForGDTFAttributeName("ColorRGB_Blue"), nullptr);
    // Splitting "ColorAdd_B, ColorRGB_Blue" at the comma leaves the blank on the second name, so
    // it has to be part of the search text.
    EXPECT_EQ(list->subindexRefForGDTFAttributeName(" ColorRGB_Blue")->subindex(), 25);
    // The argument is a subindex and the result a position: the list holds 0, 2, 7 and 25, so 25
    // is at 3, while subindex 3 is not there.
    EXPECT_EQ(list->indexForSubindex(25), 3);
    EXPECT_EQ(list->indexForSubindex(3), NotFound);
}

TEST(QZSubindexList, UnknownAttributesGetCustomSubindices)
{
    auto list = QZSubindexList::subindexList();
    // This lookup changes the list: an unknown name is added under the next custom number with the
    // name as its title, so asking again gives the same number.
    const qint64 first = list->subindexForGDTFAttributeName("Frost1");
    EXPECT_EQ(first, 1001);
    EXPECT_EQ(list->subindexForGDTFAttributeName("frost1"), 1001);
    EXPECT_EQ(list->subindexForGDTFAttributeName("Iris"), 1002);
    EXPECT_EQ(list->titleForSubindex(1002), "Iris");

    auto full = QZSubindexList::emptySubindexList();
    for (qint64 s = 1001; s <= 1498; ++s)
        full->addSubindexRef(QZSubindexRef(s, 0));
    EXPECT_EQ(full->nextAvailableCustomSubindex(), 1499);
    full->addSubindexRef(QZSubindexRef(1499, 0));
    // 1499 is the top of the custom range, and the answer stays there once it is in use.
    EXPECT_EQ(full->nextAvailableCustomSubindex(), 1499);
}

TEST(QZSubindexList, FineSubindicesSortAfterTheirCoarse)
{
    auto list = QZSubindexList::emptySubindexList();
    for (qint64 s : {3, 502, 1001, 2, 0})
        list->addSubindexRef(QZSubindexRef(s, 0));
    list->sort();
    // 502 sorts as the fine part of 2, since 502 - 500 = 2, and so comes before 3. 1001 is a
    // custom number, not a fine part, and stays last.
    EXPECT_EQ(subindices(*list), (QList<qint64>{0, 2, 502, 3, 1001}));
}

TEST(QZSubindexList, ModeLists)
{
    EXPECT_EQ(subindices(*QZSubindexList::subindexListForMode("position-beam")),
              (QList<qint64>{2, 502, 4, 504, 6, 7, 8, 9, 12}));
    const auto colour = QZSubindexList::subindexListForMode("color");
    // Colour mode is the frame subindex 1 followed by 18 to 32, sixteen entries in all.
    QList<qint64> expected{1};
    for (qint64 s = 18; s <= 32; ++s)
        expected.append(s);
    EXPECT_EQ(subindices(*colour), expected);
    EXPECT_EQ(colour->keyAtIndex(0), "");
    EXPECT_EQ(QZSubindexList::subindexListForMode("intensity")->keyAtIndex(0), "intensity");
    EXPECT_EQ(QZSubindexList::subindexListForMode("intensity-beam")->keyAtIndex(0), "");
    // An unknown mode gives null, not an empty list, so the result must be checked before use.
    EXPECT_EQ(QZSubindexList::subindexListForMode("zoom"), nullptr);
}

TEST(QZSubindexList, XMLRoundTripAndReading)
{
    auto list = QZSubindexList::subindexList();
    // The markup characters in the key check that writing escapes them and reading restores them.
    auto pan = list->addNewSubindexRefWithSubindexKeyAttributeName(2, "Pan & <Tilt>", "Pan");
    // The returned pointer is the list's own reference, so setting the offset here shows up in the
    // XML.
    pan->setOffset(3);
    list->addSubindexRef(QZSubindexRef(502, 4));
    const QString text = list->xmlobject()->xmlString();
    const auto root = CTXMLObject::rootWithString(text);
    ASSERT_NE(root, nullptr);
    // Starts with intensity already present, so equal text also shows that reading does not double
    // it.
    auto read = QZSubindexList::subindexList();
    read->setupWithXMLObject(*root);
    EXPECT_EQ(read->xmlobject()->xmlString(), text);
    EXPECT_EQ(read->subindexRefForSubindex(2)->offset(), 3);

    // An "sref" without "i" is skipped; subindex 1 takes the frame title.
    CTUserDefaults::standardUserDefaults().setObjectForKey(QStringLiteral("Scroller"), "frame_subchannel_title");
    const auto partial = CTXMLObject::rootWithString(
        "<srefs>\n<sref>\n<si>5</si>\n<k>x</k>\n</sref>\n<sref>\n<si>1</si>\n<i>0</i>\n<k>y</k>\n</sref>\n"
        "</srefs>\n");
    ASSERT_NE(partial, nullptr);
    auto list2 = QZSubindexList::emptySubindexList();
    list2->setupWithXMLObject(*partial);
    // The defaults are shared by the whole process and would reach later tests. The title below
    // still reads Scroller, so it was stored during reading and not looked up when asked.
    CTUserDefaults::standardUserDefaults().removeObjectForKey("frame_subchannel_title");
    EXPECT_EQ(subindices(*list2), (QList<qint64>{1}));
    EXPECT_EQ(list2->titleForSubindex(1), "Scroller");
}

TEST(QZSubindexList, AsciiLinesAndTableEditing)
{
    auto list = QZSubindexList::subindexList();
    list->addObjectToReferences(std::make_shared<QZSubindexRef>(1001, 0)); // nil key: no line
    list->addNewSubindexRefWithSubindexKey(9, "Gobo");
    QString text;
    list->addToAsciiString(text);
    EXPECT_EQ(text, "$$subchannel 0 intensity\n$$subchannel 9 Gobo\n");

    QString renamed;
    qint64 renamedSubindex = -1;
    // The row is looked up by subindex, as the table calls work on positions.
    const qint64 row = list->indexForSubindex(9);
    // Changing the name column reports the new key and the subindex it belongs to through the
    // callback.
    list->setObjectValueForColumnRow("Wheel", "sname", row, [&](const QString &key, qint64 s) {
        renamed = key;
        renamedSubindex = s;
    });
    EXPECT_EQ(renamed, "Wheel");
    EXPECT_EQ(renamedSubindex, 9);
    EXPECT_EQ(list->objectValueForColumnRow("schan", row).toString(), "9");
    list->setObjectValueForColumnRow("1200", "schan", row);
    // 1200 is now the highest subindex and stands last, after 1001, so the old row number is not
    // used to find it.
    EXPECT_EQ(list->subindexAtIndex(list->count() - 1), 1200);
    EXPECT_FALSE(list->objectValueForColumnRow("sname", 99).isValid());
}

TEST(QZSubindexList, ProgramResourceGivesTheStandardVocabulary)
{
    // The directory is a string literal set at build time, joined to the file name by the
    // compiler.
    const auto list = QZSubindexList::subindexListWithContentsOfFile(TESSALINE_SHARE_DIR "/subindices.qzsubindices");
    EXPECT_EQ(list->titleForSubindex(0), "intensity");
    EXPECT_EQ(list->titleForSubindex(2), "Pan");
    EXPECT_EQ(list->subindexRefForGDTFAttributeName("Dimmer")->subindex(), 0);
    EXPECT_EQ(list->subindexRefForGDTFAttributeName("ColorAdd_R")->subindex(), 23);
    // Every colour subindex is named.
    for (qint64 s = 16; s <= 36; ++s)
        EXPECT_FALSE(list->titleForSubindex(s).isEmpty()) << s;
    // An unreadable file gives the standard list.
    EXPECT_EQ(QZSubindexList::subindexListWithContentsOfFile("/nonexistent/x.qzsubindices")->count(), 1);
}

TEST(QZSubindexList, RowsOfTwoOrThreeFieldsAreRead)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("s.qzsubindices");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("7\tZoom\n4\tTilt\tTilt\n3\n1001\tFrost\tFrost1\textra\n");
    // QFile buffers its writes, so the file is closed before it is read by path.
    file.close();
    const auto list = QZSubindexList::subindexListWithContentsOfFile(path);
    // The rows with one and four fields are skipped. Subindex 0 comes from the standard list, and
    // 4 precedes 7 although the file has them the other way round.
    EXPECT_EQ(subindices(*list), (QList<qint64>{0, 4, 7}));
    EXPECT_EQ(list->subindexRefForSubindex(4)->attributeName(), "Tilt");
}

TEST(QZColorSubindexArray, StoresOnlyColourAndFrameSubindices)
{
    QZColorSubindexArray a;
    EXPECT_FALSE(a.containsSubindex(16));
    // 15 and 37 lie just outside the colour range of 16 to 36, so both writes are ignored. Frame
    // subindex 1 is the one exception below it.
    a.setSubindexValue(15, 50);
    a.setSubindexValue(37, 50);
    EXPECT_FALSE(a.containsSubindex(15));
    EXPECT_EQ(a.valueForSubindex(37), 0.0f);
    a.setSubindexValue(1, 20);
    a.setSubindexValue(36, 0);
    a.setSubindexValue(23, -0.5f);
    EXPECT_TRUE(a.containsSubindex(1));
    EXPECT_EQ(a.valueForSubindex(1), 20.0f);
    // A stored 0 counts as present while a negative value does not, yet both read as 0. Only
    // containsSubindex() tells them apart.
    EXPECT_TRUE(a.containsSubindex(36));
    EXPECT_FALSE(a.containsSubindex(23));
    EXPECT_EQ(a.valueForSubindex(23), 0.0f);
}
