/*
 * Exercises a colour library as a container, as a file and archive format, as a search engine and
 * as a shared instance, then the finder built on top of it. The shared instance is loaded from the
 * standard file plus the files in the user's colour folder, so those files must exist before it is
 * initialised. That instance, the user defaults and the folder outlive a single test, so the
 * fixture resets them after each one. The finder searches the delegate's own colours and the
 * shared ones, and either settles on a result or asks for a chooser.
 */
#include "patch/QZColorEntryFinder.h"
#include "patch/QZColorLibrary.h"

#include "platform/CTUserDefaults.h"
#include "foundation/QZApplicationSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

using namespace tessaline;

// Transmission and spectrum are left at their defaults of 100, which later expectations rely on.
QZColorEntry::Ptr entry(const QString &name, const QString &fullName, const CTColor &color)
{
    auto e = QZColorEntry::colorEntry();
    e->setName(name);
    e->setFullName(fullName);
    e->setColor(color);
    return e;
}

// Reduces a list to its names, so that one comparison checks content, order and length.
QStringList names(const QZColorEntryList &entries)
{
    QStringList out;
    for (const auto &e : entries)
        out.append(e->name());
    return out;
}

const CTColor kRed = CTColor::colorWithCalibratedRed(1, 0, 0);
const CTColor kBlue = CTColor::colorWithCalibratedRed(0, 0, 1);
// Has hue 0 like kRed, which makes the two equal when sorting by hue.
const CTColor kPink = CTColor::colorWithCalibratedRed(1, 0.5, 0.5);

class QZColorLibraryTest : public ::testing::Test
{
protected:
    // Runs after failed tests as well. A leftover separator, search switch or colour file would
    // change the results of whichever test comes next.
    void TearDown() override
    {
        QZColorLibrary::releaseSharedQZColorLibrary();
        CTUserDefaults::standardUserDefaults().removeObjectForKey(QString::fromLatin1(MultipleColorCharacterKey));
        CTUserDefaults::standardUserDefaults().removeObjectForKey(QString::fromLatin1(DisableColorSearchKey));
        // Removes the whole folder with its contents, not just the files a test wrote.
        QDir(QZApplicationSupport::userSupportPath() + "/colors").removeRecursively();
    }

    // Writes through the library's own XML, so the files have the form the loader reads. A failed
    // write ends only this helper, and the calling test goes on.
    static void writeUserColors(const QString &fileName, const QZColorEntryList &entries)
    {
        QZColorLibrary lib;
        lib.setEntries(entries);
        QDir().mkpath(QZApplicationSupport::userSupportPath() + "/colors");
        ASSERT_TRUE(lib.xmlObject()->writeXMLStringToFile(QZApplicationSupport::userSupportPath() + "/colors/" + fileName));
    }
};

TEST_F(QZColorLibraryTest, ReadsTheOlderFormAndEveryColourForm)
{
    QFile file(QStringLiteral(TESSALINE_TEST_DATA_DIR "/patch/older.qzcolors"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const CTXMLObject::Ptr root = CTXMLObject::rootWithData(file.readAll());
    ASSERT_TRUE(root);
    const auto lib = QZColorLibrary::libraryWithXMLObject(*root);
    // Fatal, because the checks below dereference entries by index.
    ASSERT_EQ(names(lib->entries()), QStringList({"R02", "R10", "R11"}));
    // "fred" replaces "red"; the unreadable "fcolor" leaves it; missing parts are 0.
    EXPECT_EQ(lib->entryAtIndex(0)->color(), CTColor::colorWithCalibratedRed(0.25, 0.5, 0, 1));
    EXPECT_EQ(lib->entryAtIndex(0)->transmission(), 80.5f);
    EXPECT_EQ(lib->entryAtIndex(1)->color(), CTColor::colorWithCalibratedRed(1, 0, 0, 1));
    EXPECT_EQ(lib->entryAtIndex(1)->fullName(), "");
    // An entry without colour or transmission keeps both unset instead of taking the defaults of a
    // new entry; transmissionValue() then reads the gap as 0.
    EXPECT_EQ(lib->entryAtIndex(2)->color(), std::nullopt);
    EXPECT_EQ(lib->entryAtIndex(2)->transmission(), std::nullopt);
    EXPECT_EQ(lib->entryAtIndex(2)->transmissionValue(), 0.0f);
    // An index past the end gives a null pointer, so callers can probe without checking the count
    // first.
    EXPECT_EQ(lib->entryAtIndex(3), nullptr);
    // The colour elements were taken out of the tree.
    EXPECT_EQ(root->oneChildWithIdent("color_library")->numberOfChildren(), 0);

    // Broken XML and an unreadable file both yield an empty library, not a null pointer. A caller
    // cannot tell them from a file without colours.
    EXPECT_EQ(QZColorLibrary::libraryWithXMLData("<color_library><color")->count(), 0);
    EXPECT_EQ(QZColorLibrary::libraryWithFile("/nonexistent/x.qzcolors")->count(), 0);
}

TEST_F(QZColorLibraryTest, WritesAndCopiesDeeply)
{
    QZColorLibrary lib;
    lib.addEntriesFromArray({entry("R02", "Pink", kPink), entry("L201", "Blue", kBlue)});
    const QString text = lib.xmlObject()->xmlString();
    const auto back = QZColorLibrary::libraryWithXMLData(text.toUtf8());
    // Comparing the full text covers every written field of every entry at once.
    EXPECT_EQ(back->xmlObject()->xmlString(), text);

    const auto copy = lib.copy();
    // Entries are held by pointer, so a shallow copy would rename the original's entry as well.
    copy->entryAtIndex(0)->setName("changed");
    EXPECT_EQ(lib.entryAtIndex(0)->name(), "R02");
    EXPECT_EQ(copy->count(), 2);
}

TEST_F(QZColorLibraryTest, KeyedArchiveRoundTrip)
{
    QZColorLibrary lib;
    auto withoutColour = entry("N1", "none", kRed);
    withoutColour->setColor(std::nullopt);
    withoutColour->setTransmission(std::nullopt);
    // Two samples instead of ten: the archive must keep the list's length and not pad it.
    withoutColour->setTransmissionValues({1.5f, 2.5f});
    // These colours use three kinds of colour space data, and 0.123456789 has more digits than the
    // six decimals of the text form, so going through that text would lose precision.
    lib.setEntries({entry("R02", "Pink", CTColor::colorWithRGB(CTColor::Space::GenericRGB, 0.123456789, 0.5, 1, 0.25)),
                    entry("C1", "Ink", CTColor::colorWithDeviceCyanMagentaYellowBlack(0.1, 0.2, 0.3, 0.4, 1)),
                    withoutColour});
    const QByteArray data = KeyedArchiver::archivedDataWithRootObject(lib);
    const auto back = KeyedUnarchiver::unarchivedObjectOfClassFromData<QZColorLibrary>(data);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->count(), 3);
    for (qsizetype i = 0; i < 3; ++i) {
        EXPECT_EQ(back->entryAtIndex(i)->name(), lib.entryAtIndex(i)->name());
        EXPECT_EQ(back->entryAtIndex(i)->fullName(), lib.entryAtIndex(i)->fullName());
        EXPECT_EQ(back->entryAtIndex(i)->color(), lib.entryAtIndex(i)->color());
        EXPECT_EQ(back->entryAtIndex(i)->transmission(), lib.entryAtIndex(i)->transmission());
        EXPECT_EQ(back->entryAtIndex(i)->transmissionValues(), lib.entryAtIndex(i)->transmissionValues());
    }
    // An unarchiver without data leads to an empty library.
    EXPECT_EQ(QZColorLibrary(KeyedUnarchiver()).count(), 0);
}

TEST_F(QZColorLibraryTest, EntriesEditing)
{
    QZColorLibrary lib;
    const auto a = entry("A1", "a", kRed), b = entry("B1", "b", kBlue), c = entry("C1", "c", kPink);
    // Positions outside the list are accepted: -1 works on the empty list, and 99 appends to a
    // list of two.
    lib.insertEntryAtIndex(a, -1);
    lib.insertEntryAtIndex(b, 0);
    lib.insertEntryAtIndex(c, 99);
    EXPECT_EQ(names(lib.entries()), QStringList({"B1", "A1", "C1"}));
    EXPECT_EQ(lib.indexOfEntry(c), 2);
    lib.removeEntry(b);
    // The not-found value is the largest qint64, not -1, so a test for a negative index would miss
    // it.
    EXPECT_EQ(lib.indexOfEntry(b), std::numeric_limits<qint64>::max());

    // A later entry of the same name replaces the earlier one, at the end.
    lib.addEntriesFromArray({entry("A1", "newer", kBlue), entry("D1", "d", kRed)});
    EXPECT_EQ(names(lib.entries()), QStringList({"C1", "A1", "D1"}));
    EXPECT_EQ(lib.fullNameForName("A1"), "newer");
    // Null means that no such entry exists; an entry may well have an empty full name.
    EXPECT_TRUE(lib.fullNameForName("Z9").isNull());
    // Starts as true so that the check below proves the call writes false.
    bool found = true;
    // An unknown name reads as 100, the same as A1 below, so only the flag tells the two cases
    // apart.
    EXPECT_EQ(lib.transmissionForNameFound("Z9", &found), 100.0f);
    EXPECT_FALSE(found);
    EXPECT_EQ(lib.transmissionForNameFound("A1", &found), 100.0f);
    EXPECT_TRUE(found);
    // Calculated from the spectrum, whose samples are all 100, and therefore white although the
    // entry's own colour is blue.
    EXPECT_EQ(lib.transmissionColorForName("A1"), CTColor::colorWithCalibratedRed(1, 1, 1, 1));
}

TEST_F(QZColorLibraryTest, Sorting)
{
    QZColorLibrary lib;
    lib.setEntries({entry("R10", "b", kBlue), entry("R2", "c", kRed), entry("L201", "a", kPink),
                    entry("102", "d", CTColor::colorWithCalibratedRed(0, 1, 0)), entry("15", "e", kRed)});
    lib.sortEntriesByName();
    // Digits sort before letters, and numbers compare by value: 15 before 102, R2 before R10.
    EXPECT_EQ(names(lib.entries()), QStringList({"15", "102", "L201", "R2", "R10"}));
    lib.sortEntriesByFullName();
    EXPECT_EQ(names(lib.entries()), QStringList({"L201", "R10", "R2", "102", "15"}));
    // Works on the order left by the sort above. L201, R2 and 15 all have hue 0 and stay in that
    // sequence, followed by green at 1/3 and blue at 2/3.
    lib.sortEntriesByHue(); // equal hues keep their order
    EXPECT_EQ(names(lib.entries()), QStringList({"L201", "R2", "15", "102", "R10"}));
}

TEST_F(QZColorLibraryTest, ColourForCombinedNames)
{
    QZColorLibrary lib;
    lib.setEntries({entry("R02", "Pink", kPink), entry("L201", "Blue", kBlue), entry("12", "Twelve", kRed)});
    EXPECT_EQ(lib.colorForName("R02"), kPink);
    // A name with no entry is tried as colour text.
    EXPECT_EQ(lib.colorForName("0.5, 0.5, 0.5"), CTColor::colorWithCalibratedRed(0.5, 0.5, 0.5));
    EXPECT_EQ(lib.colorForName("3xR02"), std::nullopt); // no separator set
    EXPECT_EQ(lib.colorForName(QString()), std::nullopt);
    // An entry with an empty name can be found by "" but not by a null string, so the two must not
    // be mixed up.
    lib.addEntriesFromArray({entry("", "Nameless", kBlue)});
    EXPECT_EQ(lib.colorForName(QString()), std::nullopt);
    EXPECT_EQ(lib.colorForName(""), kBlue);

    // From here on a name may be split at "x". A leading 3 is skipped as a count; otherwise the
    // first part is looked up as a name.
    CTUserDefaults::standardUserDefaults().setObjectForKey("x", QString::fromLatin1(MultipleColorCharacterKey));
    EXPECT_EQ(lib.colorForName("3xR02"), kPink);
    EXPECT_EQ(lib.colorForName("12xR02"), kRed); // 12 is no count: the entry named 12
    EXPECT_EQ(lib.colorForName("R02xL201"), kPink);
    EXPECT_EQ(lib.colorForName("3xR99"), std::nullopt);
    EXPECT_EQ(lib.colorForName("1xR02"), std::nullopt); // no entry named 1
    EXPECT_EQ(lib.colorForName("R99"), std::nullopt);
    lib.removeEntry(lib.entryForName("12"));
    // Once entry 12 is gone the lookup fails; it does not move on to R02.
    EXPECT_EQ(lib.colorForName("12xR02"), std::nullopt);
}

TEST_F(QZColorLibraryTest, SearchByNamePrefixAndTitles)
{
    const QZColorEntryList entries = {entry("R02", "Bastard Amber", kPink), entry("R20", "Medium Amber", kRed),
                                      entry("L020", "Amber", kRed), entry("102", "Light Amber", kBlue)};
    using L = QZColorLibrary;
    EXPECT_EQ(names(L::findEntriesMatchingStringAndPrefixFromEntryArray("amber", std::nullopt, entries)),
              QStringList({"R02", "R20", "L020", "102"}));
    // An exact name wins alone, though other names contain it.
    EXPECT_EQ(names(L::findEntriesMatchingStringAndPrefixFromEntryArray("R02", std::nullopt, entries)),
              QStringList({"R02"}));
    // Text and prefix must both fit: L020 contains 02 but starts with neither R nor a digit, and
    // R20 has the right prefix but not the text.
    EXPECT_EQ(names(L::findEntriesMatchingStringAndPrefixFromEntryArray("02", QStringList{"R", "##"}, entries)),
              QStringList({"R02", "102"}));
    EXPECT_EQ(names(L::findEntriesMatchingStringAndPrefixFromEntryArray("amber", QStringList{"##"}, entries)),
              QStringList({"102"}));

    // Titles restrict the array, in its own order, each title used once.
    const QStringList titles = {"102 Light Amber", "R02 Bastard Amber", "nothing"};
    EXPECT_EQ(names(L::entriesFromEntryArrayInTitleList(entries, titles)), QStringList({"R02", "102"}));
    EXPECT_EQ(names(L::findEntriesMatchingStringAndPrefixFromEntryArrayTitleList("amber", std::nullopt, entries,
                                                                                 titles)),
              QStringList({"R02", "102"}));
    // No title list means no restriction, so all four entries remain.
    EXPECT_EQ(names(L::findEntriesMatchingStringAndPrefixFromEntryArrayTitleList("amber", std::nullopt, entries,
                                                                                 std::nullopt)).size(),
              4);

    EXPECT_EQ(names(L::arrayOfEntriesMatchingPrefixFromEntries(QStringList{"L", "##"}, entries)),
              QStringList({"L020", "102"}));
    EXPECT_EQ(L::arrayOfEntriesMatchingPrefixFromEntries(std::nullopt, entries).size(), 4);
}

TEST_F(QZColorLibraryTest, ClosestColourTakesTheFirstOfEquals)
{
    using L = QZColorLibrary;
    // There is no nearest entry in an empty array, so callers must expect null.
    EXPECT_EQ(L::findClosestToColorFromEntryArray(kRed, {}), nullptr);
    const auto magenta = entry("M", "magenta", CTColor::colorWithCalibratedRed(1, 0, 1));
    const auto yellow = entry("Y", "yellow", CTColor::colorWithCalibratedRed(1, 1, 0));
    const auto blue = entry("B", "blue", kBlue);
    const auto orange = entry("O", "orange", CTColor::colorWithCalibratedRed(1, 0.5, 0));
    const auto orange2 = entry("O2", "orange too", CTColor::colorWithCalibratedRed(1, 0.5, 0));
    // Equally near entries: the first one met wins.
    EXPECT_EQ(L::findClosestToColorFromEntryArray(kRed, {blue, orange, orange2, yellow}), orange);
    EXPECT_EQ(L::findClosestToColorFromEntryArray(kRed, {blue, orange2, orange, yellow}), orange2);
    EXPECT_EQ(L::findClosestToColorFromEntryArray(CTColor::colorWithCalibratedRed(0.9, 0.1, 0.8), {yellow, magenta}),
              magenta);
    EXPECT_EQ(L::findClosestToColorFromEntryArray(CTColor::colorWithCalibratedRed(0.1, 0.1, 0.9), {yellow, blue}),
              blue);
    // The title filter runs first, so blue wins although magenta and yellow are nearer to red.
    EXPECT_EQ(L::findClosestToColorFromEntryArrayTitleList(kRed, {magenta, yellow, blue}, QStringList{"B blue"}), blue);
    // An empty title list does not exclude everything; it leaves the array unrestricted.
    EXPECT_EQ(L::findClosestToColorFromEntryArrayTitleList(kRed, {orange2, orange}, QStringList{}), orange2);
    EXPECT_EQ(L::findClosestToColor(kRed), nullptr); // no shared library yet
}

TEST_F(QZColorLibraryTest, SharedLibraryFromStandardAndUserFiles)
{
    // Before loading, the shared lookups answer with null, no colour or 100 and do not load
    // anything themselves.
    EXPECT_EQ(QZColorLibrary::sharedQZColorLibrary(), nullptr);
    EXPECT_EQ(QZColorLibrary::sharedColorForName("T01"), std::nullopt);
    EXPECT_EQ(QZColorLibrary::sharedTransmissionForName("T01"), 100.0f);

    // U1 stands in both files, and the prefixes a_ and b_ fix which one is later by name.
    writeUserColors("a_mine.qzcolors", {entry("T05", "My red", kRed), entry("U1", "Mine", kPink)});
    writeUserColors("b_mine.qzcolors", {entry("U1", "Mine again", kBlue)});
    // Holds a valid colour under another extension; the check for X below proves that the file
    // name decides what is loaded.
    QFile ignored(QZApplicationSupport::userSupportPath() + "/colors/notes.txt");
    ASSERT_TRUE(ignored.open(QIODevice::WriteOnly));
    ignored.write("<color_library><color><cname>X</cname></color></color_library>");
    // Closing flushes the text to disk before the folder is read.
    ignored.close();

    QZColorLibrary::initSharedLibraryWithStandardFiles();
    const auto shared = QZColorLibrary::sharedQZColorLibrary();
    ASSERT_TRUE(shared);
    // The standard file ships eighteen colours; the user's files replace T05 and
    // then their own U1, which the later file wins.
    EXPECT_EQ(shared->count(), 19);
    EXPECT_EQ(QZColorLibrary::sharedFullNameForName("T05"), "My red");
    EXPECT_EQ(QZColorLibrary::sharedColorForName("U1"), kBlue);
    EXPECT_EQ(QZColorLibrary::sharedFullNameForName("T01"), "Candlelight Amber");
    EXPECT_EQ(QZColorLibrary::sharedTransmissionForName("T01"), 72.0f);
    ASSERT_TRUE(QZColorLibrary::sharedTransmissionColorForName("T01"));
    EXPECT_EQ(shared->entryForName("X"), nullptr);
    // A replacement moves to the end of the list and does not keep the old position.
    EXPECT_EQ(names(shared->entries()).mid(shared->count() - 2), QStringList({"T05", "U1"}));

    // Own colours come before the shared ones.
    const QZColorEntryList own = {entry("S1", "Show Amber", kRed)};
    const QZColorEntryList found = QZColorLibrary::findEntriesMatchingStringAndPrefixAlternateEntries("amber", std::nullopt, own);
    ASSERT_GE(found.size(), 2);
    EXPECT_EQ(found.first()->name(), "S1");
    // S1 also matches "amber", but its title is not in the list.
    EXPECT_EQ(names(QZColorLibrary::findEntriesMatchingStringAndPrefixTitleListAlternateEntries(
                  "amber", std::nullopt, QStringList{"T01 Candlelight Amber"}, own)),
              QStringList({"T01"}));
    // The prefixes come as one comma-separated string. Shared entries are listed first here, the
    // reverse of the search above.
    EXPECT_EQ(names(QZColorLibrary::sharedEntriesAndEntriesMatchingPrefixes(own, "U,S")), QStringList({"U1", "S1"}));
    // An empty string lifts the restriction: 19 shared entries plus one own.
    EXPECT_EQ(QZColorLibrary::sharedEntriesAndEntriesMatchingPrefixes(own, "").size(), 20);
    EXPECT_EQ(QZColorLibrary::sharedEntriesMatchingPrefix(QStringList{"T1"}).size(), 9);
    EXPECT_EQ(QZColorLibrary::findClosestToColor(CTColor::colorWithCalibratedRed(1, 1, 1))->name(), "T18");

    QZColorLibrary::releaseSharedQZColorLibrary();
    EXPECT_EQ(QZColorLibrary::sharedQZColorLibrary(), nullptr);
}

// Stands in for the finder's owner: it supplies the own colours and records each result reported
// back.
class RecordingDelegate : public QZColorEntryFinderDelegate
{
public:
    QZColorLibrary::Ptr colorsForColorEntryFinder() override { return own; }
    void resultReturnedFromQZColorEntryFinder(QZColorEntryFinder &finder) override
    {
        ++calls;
        // The callback receives only the finder, so the chosen name has to be read from it during
        // the call.
        lastName = finder.selectedName();
    }
    QZColorLibrary::Ptr own = QZColorLibrary::library();
    int calls = 0;
    QString lastName;
};

TEST_F(QZColorLibraryTest, FinderSelectsOneOrAsksTheChooser)
{
    QZColorLibrary::initSharedLibraryWithStandardFiles();
    RecordingDelegate delegate;
    delegate.own->addEntriesFromArray({entry("S1", "Show Blue", kBlue)});
    // The context is an opaque value which the finder hands back unchanged, so an owner can tell
    // its requests apart.
    QZColorEntryFinder finder(&delegate, QVariant(7));

    // The return value says whether a chooser is needed. False covers both one match and none, so
    // selectedEntry() has to be checked next.
    EXPECT_FALSE(finder.findColorEntryWithStringModalWindowUndoManager("T13", nullptr, nullptr));
    ASSERT_TRUE(finder.selectedEntry());
    EXPECT_EQ(finder.selectedName(), "T13");

    EXPECT_FALSE(finder.findColorEntryWithStringModalWindowUndoManager("no such colour", nullptr, nullptr));
    EXPECT_EQ(finder.selectedEntry(), nullptr);

    QObject window;
    ASSERT_TRUE(finder.findColorEntryWithStringModalWindowUndoManager("blue", &window, nullptr));
    EXPECT_EQ(finder.chooserParentWindow(), &window);
    const QStringList titles = finder.chooserTitles();
    // Own colours lead the titles and the typed text closes them, so a user can keep the text as
    // it is.
    EXPECT_EQ(titles.first(), "S1 Show Blue");
    EXPECT_EQ(titles.last(), "blue");
    finder.didEndSheetReturnCode(-1); // cancel
    // Still 0 after three searches: a search settled at once does not call the delegate, and
    // neither does a cancel.
    EXPECT_EQ(delegate.calls, 0);
    // The return code is a zero-based index into the titles, so 1 picks the second result.
    finder.didEndSheetReturnCode(1);
    EXPECT_EQ(delegate.calls, 1);
    EXPECT_EQ(delegate.lastName, finder.results().at(1)->name());
    finder.didEndSheetReturnCode(static_cast<int>(titles.size() - 1)); // the search text itself
    EXPECT_EQ(delegate.calls, 2);
    EXPECT_EQ(delegate.lastName, "blue");
    EXPECT_EQ(finder.context(), QVariant(7));

    // Prefixes restrict; preferred titles are tried first.
    finder.setPrefixlistWithString("S");
    // The prefix leaves S1 as the single match, so no chooser is needed this time.
    EXPECT_FALSE(finder.findColorEntryWithStringModalWindowUndoManager("blue", &window, nullptr));
    EXPECT_EQ(finder.selectedName(), "S1");
    // An empty string leaves the current prefixes in place; clearing them takes
    // setPrefixList(std::nullopt).
    finder.setPrefixlistWithString("");
    EXPECT_EQ(finder.prefixList(), QStringList{"S"});
    finder.setPrefixList(std::nullopt);
    finder.setPreferredTitleList(QStringList{"T11 Steel Blue"});
    // One hit among the preferred titles settles the search, although the wider search for "blue"
    // would find several.
    EXPECT_FALSE(finder.findColorEntryWithStringModalWindowUndoManager("blue", &window, nullptr));
    EXPECT_EQ(finder.selectedName(), "T11");

    // With the search switched off even the exact name T13 selects nothing, and the earlier
    // selection is cleared.
    CTUserDefaults::standardUserDefaults().setBoolForKey(true, QString::fromLatin1(DisableColorSearchKey));
    EXPECT_FALSE(finder.findColorEntryWithStringModalWindowUndoManager("T13", &window, nullptr));
    EXPECT_EQ(finder.selectedEntry(), nullptr);
}

} // namespace
