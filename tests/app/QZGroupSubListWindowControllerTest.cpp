/*
 * Runs two controllers of one class, one in group mode and one in sub mode, over the same
 * document, and checks what a table, the command line, a CSV export and a web page get from them.
 * The fixture fills the document with two groups and two subs whose texts hold characters that CSV
 * and HTML treat specially. The table models wrap a controller, so an edit through a model is
 * checked on the cue itself, while selection is checked on the document's current group or sub.
 */
#include "TablesTestSupport.h"

#include "app/tables/QZGroupSubListTableModel.h"
#include "app/tables/QZGroupSubListWindowController.h"
#include "cues/QZSub.h"
#include "remote/QZHTTPResponse.h"

using namespace tessaline;
using namespace tessaline::test;
using Controller = QZGroupSubListWindowController;

namespace {

// Groups 1 and 2, subs 1 and 2, each with a "what" text.
class GroupSubListTest : public TablesTest
{
protected:
    GroupSubListTest()
    {
        // The quotes, comma and line break in the group text force CSV quoting, and the angle
        // brackets and ampersand in the sub text force HTML escaping. This body runs after the two
        // controllers below are built, so they must find cues added later.
        for (float n : {1.0f, 2.0f}) {
            doc.groups()->cueForCueNumberCreateChannelsSetup(n, true, doc.channelsSetup().get())
                ->setWhat(CTAttributedString(QStringLiteral("Group \"%1\", warm\nsecond line").arg(n)));
            doc.subs()->cueForCueNumberCreateChannelsSetup(n, true, doc.channelsSetup().get())
                ->setWhat(CTAttributedString(QStringLiteral("Sub <%1> & co").arg(n)));
        }
    }
    std::shared_ptr<QZSub> sub(float n) { return std::dynamic_pointer_cast<QZSub>(doc.subs()->existingCueForCueNumber(n)); }
    Controller groups{*cl, playback.get(), Controller::GroupMode};
    Controller subs{*cl, playback.get(), Controller::SubMode};
};

} // namespace

TEST_F(GroupSubListTest, SubsShowTheirLevelAndClampWhatIsTyped)
{
    QZGroupSubListTableModel subModel(subs);
    QZGroupSubListTableModel groupModel(groups);
    ASSERT_EQ(subModel.columnCount(), 3);
    EXPECT_EQ(subModel.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Level"));
    EXPECT_EQ(groupModel.columnCount(), 2);
    EXPECT_EQ(groupModel.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("What"));
    // The table cell stops at the first line break; the CSV test below expects both lines.
    EXPECT_EQ(groupModel.data(groupModel.index(0, 1), Qt::DisplayRole).toString(), QStringLiteral("Group \"1\", warm"));

    // 150 is cut to 100 and -5 raised to 0, and both still count as accepted edits. 42.5 comes
    // last because the display check after the loop reads that level back.
    for (const auto &[typed, level] : {std::pair{"150", 100.0}, {"-5", 0.0}, {"42.5", 42.5}}) {
        ASSERT_TRUE(subModel.setData(subModel.index(0, 1), QLatin1String(typed), Qt::EditRole));
        EXPECT_DOUBLE_EQ(sub(1)->masterLevel(), level) << typed;
    }
    EXPECT_EQ(subModel.data(subModel.index(0, 1), Qt::DisplayRole).toString(), QStringLiteral("42.5"));
}

TEST_F(GroupSubListTest, SelectionAndRenumbering)
{
    groups.rowWasSelected(1);
    EXPECT_EQ(doc.currentQZGroup(), doc.groups()->existingCueForCueNumber(2));
    // Empty space clears the command line; the group stays current.
    cl->setCommandFieldString(QStringLiteral("3"));
    groups.rowWasSelected(-1);
    EXPECT_TRUE(cl->currentCommand().isEmpty());
    EXPECT_EQ(doc.currentQZGroup(), doc.groups()->existingCueForCueNumber(2));
    subs.rowWasSelected(1);
    const auto selected = doc.currentQZSub();
    subs.rowWasSelected(-1);
    EXPECT_EQ(doc.currentQZSub(), selected);

    const auto first = doc.groups()->existingCueForCueNumber(1);
    EXPECT_TRUE(groups.setValueForColumnRow(Controller::NumberColumn, 0, QStringLiteral("7")));
    EXPECT_EQ(first->number(), 7.0f);
    doc.undoManager().undo();
    EXPECT_EQ(first->number(), 1.0f);
}

TEST_F(GroupSubListTest, CSVAndHTMLReadBackWithQuotingAndEscaping)
{
    const QList<QStringList> rows = csvRows(groups.csvString());
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0], (QStringList{"Number", "What"}));
    EXPECT_EQ(rows[1][1], QStringLiteral("Group \"1\", warm\nsecond line"));

    const QString html = subs.HTMLStringForNetAddress(QString());
    const QStringList cells = htmlCells(html);
    // Two subs with a number and a text make four cells, so cells[1] is the text of sub 1.
    ASSERT_EQ(cells.size(), 4);
    EXPECT_EQ(cells[1], QStringLiteral("Sub <1> & co"));
    EXPECT_FALSE(html.contains(QLatin1String("<1>")));

    QZHTTPResponse page;
    subs.writeSharingDataToFileHandleForGETRequest(page, QStringLiteral("/show/subs.html"));
    EXPECT_EQ(page.status(), 200);
    QZHTTPResponse pdf;
    subs.writeSharingDataToFileHandleForGETRequest(pdf, QStringLiteral("/show/subs.pdf"));
    // An unanswered response, not an error status, shows that the controller leaves this path
    // alone.
    EXPECT_FALSE(pdf.isAnswered());
    EXPECT_TRUE(subs.printableSheet().title.startsWith(QStringLiteral("Submasters: ")));
}
