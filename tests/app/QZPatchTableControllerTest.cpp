/*
 * Tests the patch table in its two row orders: by channel, where a row is a channel part, and by
 * address, where row n is address n + 1. A cell is named by a column identifier and a row;
 * objectValue gives its text, and setObjectValue parses typed text and answers with an accepted
 * flag and a message. Accepted edits change the document's channel setup and can be undone, while
 * refused ones must leave both setup and history alone. The second fixture reads the patch as a
 * web page, whose columns follow an open table.
 */
#include "app/patch/QZPatchTableController.h"
#include "app/tables/QZShowTables.h"
#include "document/QZCueDocument.h"
#include "foundation/AlertPresenter.h"
#include "foundation/CTXMLObject.h"
#include "patch/QZChannelPart.h"
#include "patch/QZChannelTemplate.h"
#include "patch/QZChannelsSetup.h"
#include "patch/QZSubchannel.h"
#include "platform/CTUndoManager.h"
#include "remote/QZHTTPResponse.h"

#include "app/TablesTestSupport.h"

#include <gtest/gtest.h>

namespace tessaline::test {
namespace {

// A new show (100 dimmers, one to one) with channel 3 a device: intensity
// and a 16-bit pan, based at 100.
class QZPatchTableControllerTest : public ::testing::Test
{
protected:
    // The order matters: the resolution must be set before the offsets are assigned, since a
    // 16-bit pan takes two addresses, and the offsets before the base address is given. The undo
    // history is emptied last, so that canUndo in a test speaks for that test's edits alone.
    void SetUp() override
    {
        doc.windowControllerDidLoadNib();
        auto part = patch().channelTemplateForNumber(3)->parts().first();
        auto pan = part->addSubchannelWithSubindexKey(2, QStringLiteral("Pan"));
        pan->setResolution(2);
        part->setTypeName(QStringLiteral("spot"));
        part->assignOffsets();
        part->patchBaseAddressExclusively(100);
        doc.updateForChangeToPatchTable();
        doc.undoManager().removeAllActions();
    }
    QZChannelsSetup &patch() const { return *doc.channelsSetup(); }
    // Asks the document for its setup on each call, so a part read after an edit or undo belongs
    // to the setup now in use. The channel must have at least one part.
    std::shared_ptr<QZChannelPart> part(qint64 channel) const
    {
        return patch().channelTemplateForNumber(channel)->parts().first();
    }

    QZCueDocument doc;
    QZPatchTableController table{doc};
};

TEST_F(QZPatchTableControllerTest, ByAddressEveryAddressOfAPartShowsIt)
{
    table.setAddressOrder(true);
    ASSERT_EQ(table.numberOfRows(), 6144);
    // The pan address is read from the part, not written as a number, so the test doesn't depend
    // on how offsets are laid out.
    const qint64 coarse = part(3)->subchannelForSubindex(2)->address();
    ASSERT_GT(coarse, 100);
    struct Row {
        qint64 address;
        const char *chan;
        const char *use;
    } rows[] = {{100, "3", ""}, {coarse, "3.2", "Pan"}, {coarse + 1, "3.2", "Pan (fine)"}, {7, "7", ""}};
    // Address 100 is the intensity and shows the plain channel number, while the two pan addresses
    // show 3.2, channel and parameter. An empty use means that column is not checked.
    for (const Row &r : rows) {
        EXPECT_EQ(table.objectValue(QStringLiteral("chan"), r.address - 1), QLatin1String(r.chan)) << r.address;
        EXPECT_EQ(table.objectValue(QStringLiteral("typeName"), r.address - 1),
                  r.address == 7 ? QStringLiteral("dimmer") : QStringLiteral("spot"));
        if (*r.use) {
            EXPECT_EQ(table.objectValue(QStringLiteral("use"), r.address - 1), QLatin1String(r.use)) << r.address;
        }
    }
    // An address without a part shows only itself.
    EXPECT_EQ(table.objectValue(QStringLiteral("chan"), 999), QString());
    // Row 999 is address 1000, well past the 100 dimmers.
    EXPECT_FALSE(table.objectValue(QStringLiteral("patch"), 999).isEmpty());
    EXPECT_EQ(table.objectValue(QStringLiteral("group"), 999), QString());
}

TEST_F(QZPatchTableControllerTest, AListOfAddressesAddsPartsAndOneUndoTakesThemBack)
{
    const qint64 rows = table.numberOfRows();
    // Row 4 is channel 5. The first address goes to the existing part and the second makes a new
    // one, so the table grows by one row and 5p2 follows at row 5.
    EXPECT_TRUE(table.setObjectValue(QStringLiteral("5,9"), QStringLiteral("patch"), 4).accepted);
    ASSERT_EQ(patch().channelTemplateForNumber(5)->numberOfParts(), 2);
    EXPECT_EQ(patch().channelTemplateForNumber(5)->parts().at(0)->subchannels().first()->address(), 5);
    EXPECT_EQ(patch().channelTemplateForNumber(5)->parts().at(1)->subchannels().first()->address(), 9);
    EXPECT_EQ(table.numberOfRows(), rows + 1);
    EXPECT_EQ(table.objectValue(QStringLiteral("chan"), 5), QStringLiteral("5p2"));

    doc.undoManager().undo();
    EXPECT_EQ(doc.channelsSetup()->channelTemplateForNumber(5)->numberOfParts(), 1);
    EXPECT_EQ(table.numberOfRows(), rows);
}

TEST_F(QZPatchTableControllerTest, ParkHomeGroupAndNoteEditUndoably)
{
    EXPECT_EQ(table.objectValue(QStringLiteral("park"), 6), QString());
    ASSERT_TRUE(table.setObjectValue(QStringLiteral("40"), QStringLiteral("park"), 6).accepted);
    EXPECT_EQ(table.objectValue(QStringLiteral("park"), 6), QStringLiteral("40"));
    ASSERT_TRUE(table.setObjectValue(QString(), QStringLiteral("park"), 6).accepted);
    // No park is stored as -1, since 0 is a level a channel can be parked at.
    EXPECT_EQ(part(7)->subchannels().first()->park(), -1.0) << "empty text: no park";
    ASSERT_TRUE(table.setObjectValue(QStringLiteral("100"), QStringLiteral("home"), 6).accepted);
    EXPECT_EQ(table.objectValue(QStringLiteral("home"), 6), QStringLiteral("FL"));
    table.setObjectValue(QStringLiteral("Front"), QStringLiteral("group"), 6);
    // The color column is kept as the part's note.
    table.setObjectValue(QStringLiteral("R02"), QStringLiteral("color"), 6);
    EXPECT_EQ(part(7)->note(), QStringLiteral("R02"));
    table.setObjectValue(QStringLiteral("works"), QStringLiteral("use"), 6);
    EXPECT_EQ(table.objectValue(QStringLiteral("use"), 6), QStringLiteral("works"));

    // Six edits, six undos: park set, park cleared, home, group, color and use. Setting and
    // clearing the park are separate steps.
    for (int step = 0; step < 6; ++step)
        doc.undoManager().undo();
    EXPECT_EQ(table.objectValue(QStringLiteral("use"), 6), QString());
    EXPECT_EQ(part(7)->note(), QString());
    EXPECT_EQ(part(7)->group(), QString());
    EXPECT_EQ(part(7)->subchannels().first()->park(), -1.0);
    EXPECT_EQ(table.objectValue(QStringLiteral("home"), 6), QStringLiteral("0"));
}

// Refusals leave the patch and the undo history as they were.
TEST_F(QZPatchTableControllerTest, OutOfRangeAndAmbiguousEditsAreRefused)
{
    // Channel 12 with two parts cannot be patched from an address row.
    patch().channelTemplateForNumber(12)->addChannelPart(part(12)->copy());
    table.setAddressOrder(true);
    // In address order rows 499 and 6143 are addresses 500 and 6144. Channel 3 needs three
    // addresses and would run to 6146; the show has 100 channels, so 101 is unknown; and the
    // address of an address row can't be typed over.
    struct Case {
        const char *column;
        qint64 row;
        const char *typed;
        const char *says;
    } cases[] = {{"chan", 499, "12", "parts"},      {"chan", 499, "101", "no channel"},
                 {"chan", 6143, "3", "addresses"}, {"chan", 499, "-2", "no channel"},
                 {"level", 6, "250", "0 to 100"},  {"patch", 6, "9", "not the address"}};
    for (const Case &c : cases) {
        const auto result = table.setObjectValue(QLatin1String(c.typed), QLatin1String(c.column), c.row);
        EXPECT_FALSE(result.accepted) << c.column << " " << c.typed;
        EXPECT_TRUE(result.message.contains(QLatin1String(c.says))) << result.message.toStdString();
    }
    table.setAddressOrder(false);
    // Address 6145 is one past the last, and a refusal must come before the part is touched: the
    // check below still finds channel 7 at 7.
    for (const char *typed : {"6145", "0.0.7", "abc", "12.600"}) {
        const auto result = table.setObjectValue(QLatin1String(typed), QStringLiteral("patch"), 6);
        EXPECT_FALSE(result.accepted) << typed;
    }
    // A part that would run past the last address.
    EXPECT_FALSE(table.setObjectValue(QStringLiteral("6144"), QStringLiteral("patch"), 2).accepted);
    EXPECT_EQ(part(7)->subchannels().first()->address(), 7);
    EXPECT_FALSE(doc.undoManager().canUndo());

    // A locked patch refuses everything (the show says so itself).
    doc.setPatchIsLocked(true);
    // The lock refuses even a group text, which moves no address.
    EXPECT_FALSE(table.setObjectValue(QStringLiteral("Front"), QStringLiteral("group"), 6).accepted);
    EXPECT_EQ(part(7)->group(), QString());
}

TEST_F(QZPatchTableControllerTest, EmptyingAnAddressRowUnpatchesOnlyWholeChannels)
{
    table.setAddressOrder(true);
    const qint64 coarse = part(3)->subchannelForSubindex(2)->address();
    // This row shows a parameter inside the part, so emptying it would clear just a piece of the
    // channel; it is left alone. Row 99 is the part's base address 100, and emptying that
    // unpatches the whole channel, leaving address 0.
    table.setObjectValue(QString(), QStringLiteral("chan"), coarse - 1);
    EXPECT_EQ(part(3)->baseAddress(), 100) << "a parameter row is not cleared";
    EXPECT_TRUE(table.setObjectValue(QString(), QStringLiteral("chan"), 99).accepted);
    EXPECT_EQ(part(3)->subchannelForSubindex(0)->address(), 0);
    EXPECT_EQ(table.objectValue(QStringLiteral("chan"), 99), QString());
}

TEST_F(QZPatchTableControllerTest, ColumnsTogglePrintAndRoundTripThroughXML)
{
    // Home is off by default and group is on, so these calls add one column at the end and remove
    // another.
    table.toggleColumnWithIdentifier(QStringLiteral("home"));
    table.toggleColumnWithIdentifier(QStringLiteral("group"));
    table.setColumnWidth(0, 80);
    const auto parent = CTXMLObject::objectWithIdent(QStringLiteral("show"));
    table.addColumnsToXMLObject(*parent);
    const auto element = parent->oneChildWithIdent(QLatin1String(QZPatchTableController::kColumnsElement));
    ASSERT_TRUE(element);
    QZPatchTableController other(doc);
    other.initializeColumnSetup(QZPatchTableController::columnsFromXMLObject(*element));
    ASSERT_EQ(other.columns().size(), table.columns().size());
    for (qsizetype i = 0; i < table.columns().size(); ++i) {
        EXPECT_EQ(other.columns().at(i).identifier, table.columns().at(i).identifier);
        EXPECT_EQ(other.columns().at(i).width, table.columns().at(i).width);
    }
    EXPECT_FALSE(other.hasColumnWithIdentifier(QStringLiteral("group")));
    EXPECT_EQ(other.columns().last().identifier, QStringLiteral("home"));

    // Printing puts the titles in row 0 and moves the data down by one, so channel 1 is found at
    // row 1 and the count drops by one when printing ends.
    table.setPrintingTable(true);
    const qint64 rows = table.numberOfRows();
    EXPECT_EQ(table.objectValue(QStringLiteral("chan"), 0), QStringLiteral("Channel"));
    EXPECT_EQ(table.objectValue(QStringLiteral("patch"), 0), QStringLiteral("patch"));
    EXPECT_EQ(table.objectValue(QStringLiteral("chan"), 1), QStringLiteral("1"));
    table.setPrintingTable(false);
    EXPECT_EQ(table.numberOfRows(), rows - 1);
}

// The show file keeps the columns the table shows.
TEST_F(QZPatchTableControllerTest, TheShowFileKeepsTheColumns)
{
    // No call passes the columns on by hand: the toggle must reach the document for the saved XML
    // to hold it, and a table opened on the reread document starts with the same columns.
    table.toggleColumnWithIdentifier(QStringLiteral("home"));
    const auto saved = doc.xmlObject();
    const auto element = saved->oneChildWithIdent(QLatin1String(QZPatchTableController::kColumnsElement));
    ASSERT_TRUE(element);
    EXPECT_EQ(QZPatchTableController::columnsFromXMLObject(*element).last().identifier, QStringLiteral("home"));

    QZCueDocument reopened;
    ASSERT_TRUE(reopened.setupDocumentWithXMLObject(*saved));
    QZPatchTableController again(reopened);
    EXPECT_TRUE(again.hasColumnWithIdentifier(QStringLiteral("home")));
    EXPECT_EQ(again.columns().size(), table.columns().size());
}

// Cells read back what they show: "FL", hexadecimal and DMX levels, and
// percentages; a text that is no level is refused, not stored as 0.
TEST_F(QZPatchTableControllerTest, TypedLevelsAreReadAsTheCellsShowThem)
{
    // H80 is hexadecimal 128, and 128 of 255 gives 50.2 percent; D255 is the top of the same
    // scale. A bare 50 is already a percentage. Case and surrounding blanks don't count for FL.
    struct Case {
        const char *typed;
        double stored;
    } cases[] = {{"FL", 100.0}, {"fl", 100.0}, {" FL ", 100.0}, {"H80", 128.0 * 100.0 / 255.0},
                 {"Hff", 100.0}, {"D255", 100.0}, {"50", 50.0},     {"100.0", 100.0},
                 {"0", 0.0}};
    for (const char *column : {"home", "park"}) {
        for (const Case &c : cases) {
            ASSERT_TRUE(table.setObjectValue(QLatin1String(c.typed), QLatin1String(column), 6).accepted)
                << column << " " << c.typed;
            const auto sc = part(7)->subchannels().first();
            EXPECT_NEAR(QLatin1String(column) == QLatin1String("home") ? sc->home() : sc->park(), c.stored, 0.01)
                << column << " " << c.typed;
        }
    }
    ASSERT_TRUE(table.setObjectValue(QStringLiteral("FL"), QStringLiteral("level"), 8).accepted);
    EXPECT_EQ(table.objectValue(QStringLiteral("level"), 8), QStringLiteral("FL"));
    // H has no digits, Hxz no hexadecimal ones, D300 is above 255 and -5 below 0. The level column
    // must refuse the same texts as home.
    for (const char *typed : {"abc", "H", "Hxz", "D300", "-5"}) {
        EXPECT_FALSE(table.setObjectValue(QLatin1String(typed), QStringLiteral("home"), 6).accepted) << typed;
        EXPECT_FALSE(table.setObjectValue(QLatin1String(typed), QStringLiteral("level"), 6).accepted) << typed;
    }
    // In address order too: the second address of channel 3's part is its pan.
    table.setAddressOrder(true);
    ASSERT_TRUE(table.setObjectValue(QStringLiteral("FL"), QStringLiteral("park"), 99).accepted);
    EXPECT_EQ(table.objectValue(QStringLiteral("park"), 99), QStringLiteral("FL"));
}

// Return opens the next row's cell holding its text: walking down a column
// that way leaves every level, park and patch as it was, with nothing to undo.
TEST_F(QZPatchTableControllerTest, AReturnWalkDownAColumnChangesNothing)
{
    // Channels 1, 2 and 6 get FL so that the walk meets cells whose text isn't a number. The edits
    // are then cleared from the history, or the last check could not tell them from changes made
    // by the walk.
    for (qint64 row : {0, 1, 5})
        table.setObjectValue(QStringLiteral("FL"), QStringLiteral("level"), row);
    table.setObjectValue(QStringLiteral("FL"), QStringLiteral("park"), 1);
    table.setObjectValue(QStringLiteral("FL"), QStringLiteral("home"), 5);
    doc.undoManager().removeAllActions();
    for (const char *column : {"level", "home", "park", "patch", "group", "color"}) {
        QStringList before;
        for (qint64 row = 0; row < table.numberOfRows(); ++row)
            before << table.objectValue(QLatin1String(column), row);
        // The walk ends when the next row is -1. Writing a cell's own text back must be accepted,
        // even an empty one, without storing anything new.
        for (qint64 row = 0; row >= 0; row = table.rowToEditAfterReturnFrom(row))
            EXPECT_TRUE(table.setObjectValue(table.objectValue(QLatin1String(column), row), QLatin1String(column), row)
                            .accepted);
        for (qint64 row = 0; row < table.numberOfRows(); ++row)
            EXPECT_EQ(table.objectValue(QLatin1String(column), row), before.at(row)) << column << " row " << row;
    }
    EXPECT_EQ(part(2)->subchannels().first()->park(), 100.0);
    EXPECT_FALSE(doc.undoManager().canUndo());
}

TEST_F(QZPatchTableControllerTest, ReturnMovesDownUntilTheLastRow)
{
    const qint64 rows = table.numberOfRows();
    EXPECT_EQ(table.rowToEditAfterReturnFrom(4), 5);
    EXPECT_EQ(table.rowToEditAfterReturnFrom(rows - 1), -1);
}


// The patch table's page for the sharing server, from the show's tables
// whether or not a patch table is open.
class PatchTablePageTest : public TablesTest
{
protected:
    // An empty result means the path was not answered, which is how the pdf path is tested below.
    QString page(const QString &path = QStringLiteral("/Untitled/patch.html"))
    {
        QZHTTPResponse response;
        auto pages = tables.sharingPages();
        EXPECT_TRUE(pages.count(QStringLiteral("patch.html")));
        pages[QStringLiteral("patch.html")]->writeSharingDataToFileHandleForGETRequest(response, path);
        if (!response.isAnswered())
            return QString();
        EXPECT_EQ(response.status(), 200);
        return QString::fromUtf8(response.body());
    }
    QZShowTables tables{*cl, nullptr};
};

TEST_F(PatchTablePageTest, ThePageListsThePatchWithItsTextsEscaped)
{
    auto part = doc.channelsSetup()->channelTemplateForNumber(5)->parts().first();
    part->setGroup(QStringLiteral("<Front> & \"Co\""));
    // Unescaped, this note would close its cell and open another, which would spoil the cell count
    // below.
    part->setNote(QStringLiteral("R02</td><td>x"));
    const QString html = page();
    EXPECT_FALSE(html.contains(QStringLiteral("<Front>")));
    const QStringList cells = htmlCells(html);
    const auto columns = QZPatchTableController::defaultColumns();
    ASSERT_GT(cells.size(), columns.size());
    for (qsizetype c = 0; c < columns.size(); ++c)
        EXPECT_EQ(cells[c], QZPatchTableController::titleForColumn(columns[c].identifier)) << c;
    // One row per channel part, a cell per column: channel 5 is the fifth row.
    EXPECT_EQ(cells.size(), columns.size() * (1 + doc.channelsSetup()->totalNumberOfChannelsParts()));
    // Row 0 holds the titles, and channels 1 to 4 have one part each, so channel 5 starts after
    // five full rows.
    const qsizetype row5 = columns.size() * 5;
    EXPECT_EQ(cells[row5], QStringLiteral("5"));
    EXPECT_TRUE(cells.mid(row5, columns.size()).contains(QStringLiteral("<Front> & \"Co\"")));
    EXPECT_TRUE(cells.mid(row5, columns.size()).contains(QStringLiteral("R02</td><td>x")));
    EXPECT_FALSE(html.contains(QStringLiteral(">Home<")));
    EXPECT_TRUE(html.endsWith(QStringLiteral("</body></html>")));
    EXPECT_TRUE(page(QStringLiteral("/Untitled/patch.pdf")).isEmpty());

    // The page follows the columns of an open table, and a served page links home.
    {
        // The open table lives just inside this block. Turning home on there must show in the
        // page, which is asked of tables and not of this table.
        QZPatchTableController table(doc);
        table.toggleColumnWithIdentifier(QStringLiteral("home"));
        tables.setNetSharingAddress([] { return QStringLiteral("127.0.0.1:8080"); });
        const QString served = page();
        EXPECT_TRUE(htmlCells(served).contains(QZPatchTableController::titleForColumn(QStringLiteral("home"))));
        EXPECT_TRUE(served.contains(QStringLiteral("http://127.0.0.1:8080/")));
    }
}

} // namespace
} // namespace tessaline::test
