/*
 * Exercises the level table from a single entry up to the undoable edits a table view makes. Small
 * helpers build entries, tables and temporary files, and a stub view records the rows it is told
 * to select. Several tests send a table out as delimited text, XML or a keyed archive and read it
 * back, often comparing the two as XML text. The exportReportHeaders default and the colour
 * library are shared by the whole process, so the tests that set them up also clear them at their
 * end.
 */
#include "foundation/CTDelimitedDataParser.h"
#include "foundation/CTXMLObject.h"
#include "patch/QZColorLibrary.h"
#include "patch/QZDMXTable.h"
#include "patch/QZDMXTableView.h"
#include "platform/CTUndoManager.h"
#include "platform/CTUserDefaults.h"
#include "platform/KeyedArchive.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace tessaline;

namespace {

// Leaving out the label gives a null string, not an empty one. The readers are held to the same
// difference with isNull().
std::shared_ptr<QZDMXTableEntry> entry(float level, const QString &value, const QString &label = QString())
{
    auto e = QZDMXTableEntry::DMXTableEntry();
    e->setLevel(level);
    e->setValue(value);
    e->setLabel(label);
    return e;
}

std::shared_ptr<QZDMXTable> table(std::initializer_list<std::shared_ptr<QZDMXTableEntry>> entries)
{
    auto t = QZDMXTable::DMXTableWithOwner(nullptr);
    t->setEntries(QZDMXTable::EntryList(entries));
    return t;
}

// Keeps the row of each reload request in order, so selected.last() is the row chosen by the
// latest edit. An edit has to come first, since last() must not be called on an empty list.
struct RecordingView : QZDMXTableView {
    QList<qint64> selected;
    void reloadDMXTableSelectingRow(qint64 row) override { selected.append(row); }
};

// The QFile destructor closes the file on return, which flushes the bytes before a reader opens
// the path. Without QIODevice::Text the line ends are written as given.
QString writeFile(QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path;
}

} // namespace

TEST(QZDMXTableEntry, MenuTitles)
{
    // The level appears in the title when both value and label are empty: 100 as FL, 50 with four
    // decimals.
    EXPECT_EQ(entry(100, "")->titleForMenu(), "(FL)");
    EXPECT_EQ(entry(50, "")->titleForMenu(), "(50.0000%)");
    // The space before the label is added even when the value is empty, hence the leading blank.
    // Without a label there is no trailing space.
    EXPECT_EQ(entry(50, "", "Open")->titleForMenu(), " Open");
    EXPECT_EQ(entry(50, "Red", "Deep")->titleForMenu(), "Red Deep");
    EXPECT_EQ(entry(50, "Red")->titleForMenu(), "Red");
}

TEST(QZDMXTable, NearestEntryForALevel)
{
    const auto t = table({entry(30, "a"), entry(50, "b")});
    EXPECT_EQ(t->indexForDefinedValueAtLevel(49.6f), 1); // exact after rounding
    EXPECT_EQ(t->indexForDefinedValueAtLevel(40), 0);    // a tie: the first wins
    // 44 is 14 away from the first level and 6 from the second, so b is nearer.
    EXPECT_EQ(t->valueForLevel(44), "b");
    EXPECT_EQ(t->valueForDefinedValueAtLevel(31), "a");
    EXPECT_EQ(t->titleForDefinedValueAtLevel(60), "b");
    EXPECT_EQ(t->levelForDefinedValueAtIndex(1), 50.0f);
    EXPECT_EQ(t->levelForDefinedValueAtIndex(2), 0.0f);
    // An empty table also answers index 0, so the index alone does not show that an entry was
    // found. The null string from valueForLevel does.
    EXPECT_EQ(table({})->indexForDefinedValueAtLevel(50), 0);
    EXPECT_TRUE(table({})->valueForLevel(50).isNull());
    // An entry 100 or more away is never the nearest.
    EXPECT_TRUE(table({entry(0, "zero")})->valueForLevel(100).isNull());
}

TEST(QZDMXTable, LevelForADefinedValue)
{
    const auto t = table({entry(10, "Red", "Deep"), entry(20, "Blue"), entry(30, "", "Open")});
    EXPECT_EQ(t->levelForDefinedValueFindTitle("2 Blue", true), 20.0f); // numbered menu item
    EXPECT_EQ(t->levelForDefinedValueFindTitle("Red Deep", true), 10.0f);
    // The bare value is enough to find the entry, although its menu title is Red Deep.
    EXPECT_EQ(t->levelForDefinedValueFindTitle("Red", false), 10.0f);
    EXPECT_EQ(t->levelForDefinedValueFindTitle("Open", false), 30.0f); // by label
    // -1 means no match, because 0 is itself a usable level.
    EXPECT_EQ(t->levelForDefinedValueFindTitle("Green", true), -1.0f);
    // Numbering starts at 1. The third title has two spaces, one after the number and one between
    // the empty value and the label.
    EXPECT_EQ(t->menuTitlesOfDefinedValues(), (QStringList{"1 Red Deep", "2 Blue", "3  Open"}));
}

TEST(QZDMXTable, MovingAnEntry)
{
    auto t = table({entry(0, "a"), entry(1, "b"), entry(2, "c"), entry(3, "d")});
    // The target index counts positions before the move. The entry a goes in front of d, which was
    // at 3, and ends at index 2 once its old place closes up.
    t->moveEntryAtIndexToIndex(0, 3);
    QStringList values;
    for (const auto &e : t->entries())
        values.append(e->value());
    EXPECT_EQ(values, (QStringList{"b", "c", "a", "d"}));
}

TEST(QZDMXTable, TextFilesAndTheirExportReadBack)
{
    QTemporaryDir dir;
    // A lone row without a header line is not accepted as a table, and null comes back.
    EXPECT_EQ(QZDMXTable::DMXTableFromFilename(writeFile(dir, "one.csv", "10,Red\n"), nullptr), nullptr);
    // The row holding just a level is dropped, which leaves two entries. The three-column row gets
    // its third field as label, while the four-column row keeps its value and has a null label.
    const auto csv = QZDMXTable::DMXTableFromFilename(
        writeFile(dir, "v.csv", "10,Red,Deep\n20,Blue,x,y\n30\n"), nullptr);
    ASSERT_NE(csv, nullptr);
    ASSERT_EQ(csv->numberOfEntries(), 2);
    EXPECT_EQ(csv->dmxTableEntryAtIndex(0)->label(), "Deep");
    EXPECT_TRUE(csv->dmxTableEntryAtIndex(1)->label().isNull());
    const auto tab = QZDMXTable::DMXTableFromFilename(writeFile(dir, "v.txt", "10\tRed\n37.5\tGreen\n"), nullptr);
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->dmxTableEntryAtIndex(1)->level(), 37.5f);
    // The rows are well formed, so it is the extension that makes the reader refuse them.
    EXPECT_EQ(QZDMXTable::DMXTableFromFilename(writeFile(dir, "v.doc", "10\tRed\n20\tB\n"), nullptr), nullptr);

    // Values holding the delimiter or quotes are quoted, so the reader gets them back.
    const auto t = table({entry(37.5f, "Red, deep", "say \"hi\""), entry(100, "Open")});
    const QString text = t->stringWithDelimiter(",");
    // A quote inside a quoted field is doubled. An entry without a label still writes its third
    // column, so its line ends in the delimiter.
    EXPECT_EQ(text, "37.5,\"Red, deep\",\"say \"\"hi\"\"\"\n100,Open,\n");
    const auto rows = CTDelimitedDataParser::parseStringDelimiter(text, QLatin1Char(','));
    ASSERT_TRUE(rows.has_value());
    const auto back = QZDMXTable::DMXTableWithDataArray(*rows, nullptr);
    EXPECT_EQ(back->dmxTableEntryAtIndex(0)->value(), "Red, deep");
    EXPECT_EQ(back->dmxTableEntryAtIndex(0)->label(), "say \"hi\"");

    // The header is written even for an empty table. The key is removed afterwards because the
    // defaults are shared, and the exact text checked above holds just without the header.
    CTUserDefaults::standardUserDefaults().setBoolForKey(true, "exportReportHeaders");
    EXPECT_TRUE(table({})->stringWithDelimiter("\t").startsWith("Level\tValue\tLabel\n"));
    CTUserDefaults::standardUserDefaults().removeObjectForKey("exportReportHeaders");
}

// Every export form the reader takes reads back as the table written, with
// and without the report header line; a file without the header still reads
// from its first line.
TEST(QZDMXTable, ExportsReadBackWithOrWithoutReportHeaders)
{
    QTemporaryDir dir;
    const auto t = table({entry(0, "Open"), entry(37.5f, "Red, deep", "gel"), entry(100, "Blue")});
    // The XML text carries level, value and label together, so one string comparison checks the
    // whole table. It is taken once, before the setting starts to change.
    const QString written = t->xmlObjectIncludingAutoLabels(true)->xmlString();
    auto &defaults = CTUserDefaults::standardUserDefaults();
    for (const bool headers : {false, true}) {
        defaults.setBoolForKey(headers, "exportReportHeaders");
        const std::pair<const char *, QString> exports[] = {
            {"v.txt", t->stringWithDelimiter("\t")},
            {"v.csv", t->stringWithDelimiter(",")},
            {"v.dmxvalues", t->xmlObjectIncludingAutoLabels(true)->stringWithDocType(QString())},
        };
        for (const auto &[name, text] : exports) {
            // Six combinations run through the same checks, so the trace names the file and
            // setting that failed.
            SCOPED_TRACE(std::string(name) + (headers ? " with headers" : ""));
            const auto back = QZDMXTable::DMXTableFromFilename(writeFile(dir, name, text.toUtf8()), nullptr);
            ASSERT_NE(back, nullptr);
            EXPECT_EQ(back->xmlObjectIncludingAutoLabels(true)->xmlString(), written);
        }
    }
    defaults.removeObjectForKey("exportReportHeaders");
    // A first line that is not the header is an entry, as it always was.
    const auto plain = QZDMXTable::DMXTableFromFilename(writeFile(dir, "p.csv", "Levels,Gobo 1\n50,Gobo 2\n"), nullptr);
    // Levels is not the header word Level, so the line counts as an entry even though its first
    // field is no number.
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->numberOfEntries(), 2);
    // A header with a single entry is a table of that entry.
    const auto one = QZDMXTable::DMXTableFromFilename(writeFile(dir, "o.txt", "Level\tValue\tLabel\n10\tRed\t\n"), nullptr);
    ASSERT_NE(one, nullptr);
    // The header is not counted as an entry, but it makes the file acceptable: a lone row without
    // one was refused as one.csv.
    ASSERT_EQ(one->numberOfEntries(), 1);
    EXPECT_EQ(one->dmxTableEntryAtIndex(0)->value(), "Red");
}

TEST(QZDMXTable, XMLAndArchiveRoundTrips)
{
    // The markup characters in the value test escaping on the way out and unescaping on the way
    // in.
    const auto t = table({entry(37.5f, "Red & <Blue>", "L"), entry(50, "")});
    const QString text = t->xmlObjectIncludingAutoLabels(false)->xmlString();
    EXPECT_TRUE(text.contains("<lv>37.5</lv>"));
    EXPECT_TRUE(text.contains("<lv>50</lv>"));
    const auto root = CTXMLObject::rootWithString(text);
    ASSERT_NE(root, nullptr);
    const auto back = QZDMXTable::DMXTableWithXMLObject(*root, nullptr);
    // The flag differs from the first call, yet the text must be the same, since auto labels
    // change nothing for these entries.
    EXPECT_EQ(back->xmlObjectIncludingAutoLabels(true)->xmlString(), text);
    EXPECT_TRUE(back->dmxTableEntryAtIndex(1)->label().isNull());
    // Another element gives an empty table.
    EXPECT_EQ(QZDMXTable::DMXTableWithXMLObject(*CTXMLObject::objectWithIdent("srefs"), nullptr)->numberOfEntries(),
              0);

    const QByteArray data = KeyedArchiver::archivedDataWithRootObject(*t);
    const auto coder = KeyedUnarchiver::fromData(data);
    ASSERT_TRUE(coder.has_value());
    // Decoding has to use the key under which the archiver stored the root object.
    const auto decoded = coder->decodeObjectOfClassForKey<QZDMXTable>(KeyedArchiver::kRootObjectKey);
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(decoded->xmlObjectIncludingAutoLabels(true)->xmlString(), text);
}

TEST(QZDMXTable, HTMLEscapesEveryText)
{
    const auto t = table({entry(50, "<b>", "a&b")});
    const QString html = t->htmlStringWithTitle("Gobo <1>");
    EXPECT_TRUE(html.startsWith("<html>\n<head>\n<title>Gobo &lt;1&gt;</title>"));
    // Value and label are joined by a space as in the menu title. Their characters are escaped,
    // while the cell tags stay markup.
    EXPECT_TRUE(html.contains("<tr><td>50</td><td>&lt;b&gt; a&amp;b</td></tr>\n"));
    EXPECT_TRUE(html.endsWith("</table>\n</body>\n</html>"));
}

TEST(QZDMXTable, UndoableEdits)
{
    CTUndoManager undo;
    // Groups are opened and closed by hand here, so each begin and end pair is one step for undo()
    // and redo().
    undo.setGroupsByEvent(false);
    RecordingView view;
    auto t = table({entry(37.5f, "a")});
    // The undoable edits below take no view argument, so the rows they select are reported to this
    // view.
    t->setLasttv(&view);
    const auto e = t->dmxTableEntryAtIndex(0);

    undo.beginUndoGrouping();
    t->setLevelForDMXTableEntryModeWithUndo("80", e, QZDMXTable::DMXMode, &undo);
    undo.endUndoGrouping();
    // DMX mode counts from 0 to 255, so 80 becomes 80 / 255 * 100, about 31.37. That needs a
    // comparison with float tolerance, while the 37.5 restored by undo is exact in binary.
    EXPECT_FLOAT_EQ(e->level(), static_cast<float>(80.0 / 255.0 * 100.0));
    undo.undo();
    EXPECT_EQ(e->level(), 37.5f);
    undo.redo();
    EXPECT_FLOAT_EQ(e->level(), static_cast<float>(80.0 / 255.0 * 100.0));

    undo.beginUndoGrouping();
    t->setLevelForDMXTableEntryModeWithUndo("ff", e, QZDMXTable::HexMode, &undo);
    t->setLevelForDMXTableEntryModeWithUndo("h", e, QZDMXTable::HexMode, &undo); // no level: ignored
    undo.endUndoGrouping();
    // ff is 255, which gives 255 / 255 * 100 = 100. The ignored text must not replace it with 0.
    EXPECT_EQ(e->level(), 100.0f);

    undo.beginUndoGrouping();
    // Adding the entry and setting its value share one group, so a single undo takes back both.
    // The test's own pointer keeps the entry alive to show its value going back to empty after it
    // has left the table.
    const auto added = t->addNewDMXTableEntryWithUndo(&undo);
    t->setValueForDMXTableEntryWithUndo("b", added, &undo);
    undo.endUndoGrouping();
    EXPECT_EQ(t->numberOfEntries(), 2);
    EXPECT_EQ(view.selected.last(), 1);
    undo.undo();
    EXPECT_EQ(t->numberOfEntries(), 1);
    EXPECT_EQ(added->value(), "");
    undo.redo();
    EXPECT_EQ(t->numberOfEntries(), 2);
    EXPECT_EQ(added->value(), "b");

    undo.beginUndoGrouping();
    t->deleteDMXTableEntryWithUndo(e, &undo);
    undo.endUndoGrouping();
    // The remaining entry moves up to row 0, which is also the row then selected.
    EXPECT_EQ(t->dmxTableEntryAtIndex(0), added);
    EXPECT_EQ(view.selected.last(), 0);
    undo.undo();
    // This compares pointers: undo must put the same object back at its old index, not an equal
    // copy, as the checks below go on using e.
    EXPECT_EQ(t->dmxTableEntryAtIndex(0), e);

    // The view's cells.
    EXPECT_EQ(t->objectValueForColumnRowLevelMode("level", 0, QZDMXTable::HexMode).toString(), "ff");
    // The entry is at 100 again, which reads as ff, 255 or FL depending on the mode.
    EXPECT_EQ(t->objectValueForColumnRowLevelMode("level", 0, QZDMXTable::DMXMode).toString(), "255");
    EXPECT_EQ(t->objectValueForColumnRowLevelMode("level", 0, QZDMXTable::PercentMode).toString(), "FL");
    // A row past the end gives an invalid QVariant.
    EXPECT_FALSE(t->objectValueForColumnRowLevelMode("level", 5, 0).isValid());
    // With a null undo manager the edit is still made.
    t->setObjectValueForColumnRowLevelMode("Open", "label", 0, 0, nullptr, &view);
    EXPECT_EQ(e->label(), "Open");
}

TEST(QZDMXTable, ColourParametersUseTheColourLibrary)
{
    // The key Frame makes the table treat its cells as colours from the library. RecordingView
    // keeps the inherited key, and its cells show the stored text.
    struct FrameView : RecordingView {
        QString selectedKey() const override { return QStringLiteral("Frame"); }
    } view;
    // The library is shared and has to be loaded before the first lookup. It is released at the
    // end so that it does not stay around for other tests.
    QZColorLibrary::initSharedLibraryWithStandardFiles();
    CTUndoManager undo;
    undo.setGroupsByEvent(false);
    auto t = table({entry(10, "x")});
    const auto e = t->dmxTableEntryAtIndex(0);
    undo.beginUndoGrouping();
    t->setObjectValueForColumnRowLevelMode("T01", "label", 0, 0, &undo, &view);
    undo.endUndoGrouping();
    // The text was entered in the label column, but as a known colour it is stored as the value.
    EXPECT_EQ(e->value(), "T01");
    // No view is passed, yet the library name comes back, because the Frame view from the last
    // edit still applies. Passing the plain view gives the stored text.
    EXPECT_EQ(t->objectValueForColumnRowLevelMode("value", 0, 0).toString(), "Candlelight Amber");
    RecordingView plain;
    EXPECT_EQ(t->objectValueForColumnRowLevelMode("value", 0, 0, &plain).toString(), "T01");
    undo.undo();
    EXPECT_EQ(e->value(), "x");

    t->setObjectValueForColumnRowLevelMode("no such colour", "label", 0, 0, nullptr, &view);
    // Text the library does not know is kept as the label, and the value becomes three spaces
    // instead of staying x.
    EXPECT_EQ(e->value(), "   ");
    EXPECT_EQ(e->label(), "no such colour");
    QZColorLibrary::releaseSharedQZColorLibrary();
}
