/*
 * Checks the cue times table: editing, renumbering, deleting, pasting, selecting, choosing
 * columns, exporting and sharing. Tests drive the window controller, or the table model on top of
 * it, and then look at the document, its undo manager, the recorded alerts or the saved show. Rows
 * count from 0 while cues are numbered from 1, and a cue with parts takes one row for each part.
 * Some tests change the shared user defaults and have to put them back.
 */
#include "TablesTestSupport.h"

#include "app/tables/QZCueTimesTableModel.h"
#include "app/tables/QZCueTimesWindowController.h"
#include "cues/QZTrackedLevels.h"
#include "cues/QZCuePartRef.h"
#include "document/QZShowSettings.h"
#include "foundation/CTXMLObject.h"
#include "platform/CTUserDefaults.h"
#include "remote/QZHTTPResponse.h"

using namespace tessaline;
using namespace tessaline::test;

namespace {

class CueTimesTest : public TablesTest
{
protected:
    // The controller is a member, so it already exists when the three cues are made. Making them
    // must leave nothing to undo, since tests count undo steps without clearing first.
    CueTimesTest() { makeCues(3); }
    QZCueTimesWindowController times{*cl, playback.get()};
    // Counts by undoing everything, so the document is back at its starting state afterwards.
    // Checks of an edit go before this call, checks of its undo after it.
    int undoSteps()
    {
        int steps = 0;
        while (doc.undoManager().canUndo()) {
            doc.undoManager().undo();
            ++steps;
        }
        return steps;
    }
};

} // namespace

// One edit through the model must reach the cue, the displayed text and the saved show, and a
// single undo must take it back to the up time of 5 that a new cue has.
TEST_F(CueTimesTest, EditingAnUpTimeIsOneUndoStepAndReachesTheShowFile)
{
    QZCueTimesTableModel model(times);
    // Column 1 is used by index below, so its identity is checked first.
    ASSERT_EQ(model.identifierOfColumn(1), QStringLiteral("up"));
    ASSERT_TRUE(model.setData(model.index(1, 1), QStringLiteral("7.5"), Qt::EditRole));
    EXPECT_DOUBLE_EQ(cueNumber(2)->up(), 7.5);
    EXPECT_EQ(model.data(model.index(1, 1), Qt::DisplayRole).toString(), cueNumber(2)->upString());
    EXPECT_TRUE(showFile().contains("7.5"));
    EXPECT_EQ(undoSteps(), 1);
    EXPECT_DOUBLE_EQ(cueNumber(2)->up(), 5);
}

// A row is dark when its cue plays nothing: a cue that records nothing
// itself but holds the level an edit of the cue before it ran on into is not.
TEST_F(CueTimesTest, BlackoutRowsAreTheCuesThatPlayNothing)
{
    ASSERT_TRUE(doc.trackingMode());
    // Channel 1 is recorded at 50 in cue 1 and at 0 in cue 3. Cue 2 records nothing, so in
    // tracking mode the 50 runs on into it and its row is not dark.
    for (const auto &[number, level] : {std::pair{1.0f, 50.0f}, std::pair{3.0f, 0.0f}})
        doc.recordCueChannelSubindexLevel(cueNumber(number), 1, 0, level);
    times.reload();
    EXPECT_FALSE(times.isBlackoutRow(0));
    EXPECT_FALSE(times.isBlackoutRow(1)) << "cue 2 plays channel 1 at 50";
    EXPECT_TRUE(times.isBlackoutRow(2));
}

// Negative times and invalid cue numbers are turned down with one alert each, and the edit returns
// false.
TEST_F(CueTimesTest, RefusedEditsChangeNothingAndLeaveNoUndo)
{
    struct Case
    {
        const char *column;
        const char *text;
    };
    for (const Case &c : {Case{"up", "-2"}, Case{"down", "-0.5"}, Case{"waitup", "-1"}, Case{"follow", "-3"},
                          Case{"cue", "0"}, Case{"cue", "abc"}}) {
        SCOPED_TRACE(c.column + std::string(" ") + c.text);
        // Comparing the whole saved show also catches a change to something other than the edited
        // field.
        const QByteArray before = showFile();
        alerts->asked.clear();
        EXPECT_FALSE(times.setValueForColumnRow(QLatin1String(c.column), 0, QLatin1String(c.text)));
        EXPECT_EQ(alerts->asked.size(), 1u);
        EXPECT_EQ(showFile(), before);
        EXPECT_FALSE(doc.undoManager().canUndo());
    }
}

// Three parts make three rows, but they are still one cue: renumbering or deleting through part
// rows has to act on that cue once.
TEST_F(CueTimesTest, PartRowsShowEachPartAndDeleteTheirCueOnce)
{
    const auto cue = cueNumber(2);
    cue->addNewPartWithIDName(1);
    cue->addNewPartWithIDName(2);
    times.reload();
    // Rows are cue 1, the three parts of cue 2, then cue 3. Row 2 is thus the second part, "2p2",
    // and row 3 the third.
    ASSERT_EQ(times.numberOfRows(), 5);
    EXPECT_EQ(times.valueForColumnRow(QStringLiteral("cue"), 2), QStringLiteral("2p2"));
    // Renumbering from a part row renumbers the cue.
    EXPECT_TRUE(times.setCueAtIndexNumber(3, QStringLiteral("5p3")));
    EXPECT_EQ(cue->number(), 5.0f);
    // Drops the renumbering from the undo stack so that the count below covers the deletion alone.
    doc.undoManager().removeAllActions();

    // As cue 5 the parts now sort after cue 3 and fill rows 2 to 4. All three rows name the same
    // cue, so one cue goes, two remain, and one undo brings back the same object.
    times.deleteCues({2, 3, 4});
    EXPECT_EQ(doc.cues()->count(), 2);
    EXPECT_EQ(cueNumber(5), nullptr);
    EXPECT_EQ(undoSteps(), 1);
    EXPECT_EQ(cueNumber(5), cue);
}

// The rows stand through an edit of a level (no 2,000 rows made again at
// each fader step) and follow every change of the list's cues or parts.
TEST_F(CueTimesTest, RowsFollowTheListsCuesAndPartsAndStandOtherwise)
{
    // Reloads the table, then compares it with the list taken directly from the document. The
    // sizes are compared first, so the loop stays within both lists.
    const auto rowsMatchTheList = [&] {
        times.reload();
        const auto fresh = doc.cues()->cuePartsList();
        if (times.numberOfRows() != fresh.size())
            return false;
        for (qsizetype i = 0; i < fresh.size(); ++i) {
            const auto row = times.cuePartRefAtIndex(i);
            if (row->cue() != fresh[i]->cue() || row->numberString() != fresh[i]->numberString())
                return false;
        }
        return true;
    };
    ASSERT_TRUE(rowsMatchTheList());
    // Kept to compare by identity: after a level edit and a reload, row 0 must be the very same
    // object, not an equal one.
    const auto first = times.cuePartRefAtIndex(0);
    cl->doExternalCommandString(QStringLiteral("1@50"));
    EXPECT_TRUE(rowsMatchTheList());
    EXPECT_EQ(times.cuePartRefAtIndex(0), first) << "a level's edit keeps the rows";

    // Applied in order, each on the state the previous one left. The last puts a copy in place of
    // the whole list, so rows must follow the document's present list and not the one they were
    // made from.
    const std::pair<const char *, std::function<void()>> changes[] = {
        {"a part added", [&] { cueNumber(2)->addNewPartWithIDName(1); }},
        {"another part", [&] { cueNumber(2)->addNewPartWithIDName(2); }},
        {"the parts gone", [&] { cueNumber(2)->setParts({}); }},
        {"a cue deleted", [&] { doc.cues()->deleteCue(cueNumber(3)); }},
        {"the list a copy", [&] { doc.setCuesWithUndo(doc.cues()->copy()); }},
    };
    for (const auto &[name, change] : changes) {
        SCOPED_TRACE(name);
        change();
        EXPECT_TRUE(rowsMatchTheList());
    }
}

// The target number belongs to another cue, so the user is asked. Cancel leaves both cues as they
// were; OK lets the renumbered cue replace the other, and one undo restores both.
TEST_F(CueTimesTest, RenumberingOntoATakenNumberAsksFirst)
{
    // Pointers are kept because the numbers change hands; they tell which cue now answers to a
    // number.
    const auto one = cueNumber(1);
    const auto three = cueNumber(3);
    alerts->answer = 1; // cancel
    EXPECT_FALSE(times.setCueAtIndexNumber(0, QStringLiteral("3")));
    EXPECT_EQ(alerts->asked.size(), 1u);
    EXPECT_EQ(one->number(), 1.0f);
    EXPECT_EQ(cueNumber(3), three);
    EXPECT_FALSE(doc.undoManager().canUndo());

    alerts->answer = 0; // OK: cue 1 takes the place of cue 3
    EXPECT_TRUE(times.setCueAtIndexNumber(0, QStringLiteral("3")));
    EXPECT_EQ(cueNumber(3), one);
    // The replaced cue is gone, so three cues become two.
    EXPECT_EQ(doc.cues()->count(), 2);
    EXPECT_EQ(undoSteps(), 1);
    EXPECT_EQ(cueNumber(1), one);
    EXPECT_EQ(cueNumber(3), three);
}

TEST_F(CueTimesTest, CopyAndPasteThreeCuesAsNewCues)
{
    for (int n = 1; n <= 3; ++n)
        cueNumber(float(n))->setWhat(CTAttributedString(QStringLiteral("what %1").arg(n)));
    times.reload();
    // The copy has to outlast its cues, as two of them are deleted before the paste.
    times.copyCues({0, 1, 2});
    // Cut them away, then paste: the cues come back with their numbers and texts.
    times.deleteCues({1, 2});
    ASSERT_EQ(doc.cues()->count(), 1);
    times.paste();
    // Cue 1 was copied too but is still in the list. The count of 3, not 4, shows that it does not
    // come back as an extra cue.
    ASSERT_EQ(doc.cues()->count(), 3);
    for (int n = 2; n <= 3; ++n) {
        ASSERT_NE(cueNumber(float(n)), nullptr);
        EXPECT_EQ(cueNumber(float(n))->whatAsciiTextString(), QStringLiteral("what %1").arg(n));
    }
}

// A toggled column is added at the end with its default width, also after it was removed once. The
// set then goes through XML into a second controller, which must show the same columns in the same
// order.
TEST_F(CueTimesTest, ColumnsToggleWithTheirDefaultWidthsAndSaveAsASet)
{
    EXPECT_FALSE(times.hasColumnWithIdentifier(QStringLiteral("what")));
    times.toggleColumnWithIdentifier(QStringLiteral("what"));
    ASSERT_TRUE(times.hasColumnWithIdentifier(QStringLiteral("what")));
    EXPECT_EQ(times.columns().last().width, 250);
    times.toggleColumnWithIdentifier(QStringLiteral("what"));
    EXPECT_FALSE(times.hasColumnWithIdentifier(QStringLiteral("what")));
    times.toggleColumnWithIdentifier(QStringLiteral("what"));
    EXPECT_EQ(times.columns().last().width, 250);
    // An unknown identifier gives an empty label.
    EXPECT_EQ(QZCueTimesWindowController::labelForTableColumnIdentifier(QStringLiteral("nonsense")), QString());

    auto root = CTXMLObject::objectWithIdent(QStringLiteral("root"));
    times.addColumnsToXMLObject(*root);
    // The columns were written as a child of the root, and that child is what the reader takes.
    const auto columns = QZCueTimesWindowController::columnsFromXMLObject(*root->children().first());
    QZCueTimesWindowController other(*cl, playback.get());
    other.setupTableColumns(columns);
    // Both column lists are indexed in the loop below, so a difference in size stops the test
    // here.
    ASSERT_EQ(other.columns().size(), times.columns().size());
    for (qsizetype i = 0; i < columns.size(); ++i)
        EXPECT_EQ(other.columns()[i].identifier, times.columns()[i].identifier);
}

TEST_F(CueTimesTest, TheColumnSetTravelsWithTheShowFile)
{
    // One column added and one removed, so that a reader falling back on the default set would
    // fail both checks below.
    times.toggleColumnWithIdentifier(QStringLiteral("what"));
    times.removeTableColumnWithIdentifier(QStringLiteral("link"));
    CTError error;
    const auto data = doc.dataOfTypeError(QLatin1String(QZCueDocument::kShowFileType), &error);
    ASSERT_TRUE(data);
    EXPECT_TRUE(data->contains("cue_list_columns"));

    QZCueDocument reread;
    ASSERT_TRUE(reread.readFromDataOfTypeError(*data, QLatin1String(QZCueDocument::kShowFileType), &error));
    QZCommandLineController rereadLine(reread);
    // Built after the document was read and told nothing about columns, so what it shows comes
    // from the show file. It works without a playback object.
    QZCueTimesWindowController columns(rereadLine, nullptr);
    EXPECT_TRUE(columns.hasColumnWithIdentifier(QStringLiteral("what")));
    EXPECT_FALSE(columns.hasColumnWithIdentifier(QStringLiteral("link")));
    EXPECT_EQ(columns.columns().size(), times.columns().size());
}

TEST_F(CueTimesTest, SelectionMakesTheCueNextOrTypesItsNumber)
{
    // Row 2 is cue 3. The second argument marks a Shift-extended selection.
    times.selectionDidChange({2}, false, false);
    EXPECT_EQ(doc.currentQZCue(), cueNumber(3));
    // Shift-extended selections select nothing in the show.
    times.selectionDidChange({0, 1}, true, false);
    EXPECT_EQ(doc.currentQZCue(), cueNumber(3));

    // In mode 4 selecting a row types its cue number on the command line: row 1 ends the command
    // with "2".
    CTUserDefaults::standardUserDefaults().setObjectForKey(4, QStringLiteral("qlist-doubleclick_mode"));
    times.rowWasSelected(1);
    EXPECT_EQ(cl->currentCommand().trimmed().right(1), QStringLiteral("2"));
    // The defaults are shared by the whole process, so the value is put back for later tests. The
    // double-click checks below also rely on mode 0.
    CTUserDefaults::standardUserDefaults().setObjectForKey(0, QStringLiteral("qlist-doubleclick_mode"));

    // Double-click in modes 0 and 1 does nothing without Control or Option.
    doc.setCurrentQZCue(cueNumber(1));
    times.doCueNumberDoubleClick(2, false, false);
    EXPECT_EQ(doc.currentQZCue(), cueNumber(1));
    times.doCueNumberDoubleClick(2, false, true);
    EXPECT_EQ(doc.currentQZCue(), cueNumber(3));

    // With selection disabled a plain selection leaves the current cue alone, but the third
    // argument overrides the setting: the same row then makes cue 1 current.
    CTUserDefaults::standardUserDefaults().setBoolForKey(true, QStringLiteral("disable_qlist_selection"));
    times.selectionDidChange({0}, false, false);
    EXPECT_EQ(doc.currentQZCue(), cueNumber(3));
    times.selectionDidChange({0}, false, true);
    EXPECT_EQ(doc.currentQZCue(), cueNumber(1));
    CTUserDefaults::standardUserDefaults().setBoolForKey(false, QStringLiteral("disable_qlist_selection"));
}

TEST_F(CueTimesTest, CSVAndHTMLReadBackWithQuotingAndEscaping)
{
    // The name already holds an "&amp;", which must be escaped again to "&amp;amp;" or a browser
    // would show a bare ampersand.
    doc.settings().setShow(QStringLiteral("Show <b>&amp; \"Co\""));
    times.setValueForColumnRow(QStringLiteral("link"), 0, QStringLiteral("3"));
    const QList<QStringList> rows = csvRows(times.csvString());
    // A header and three cues.
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0], (QStringList{"Cue", "Up", "Down", "Follow", "Wait Up", "Wait Down", "Link"}));
    EXPECT_EQ(rows[1][0], QStringLiteral("1"));
    EXPECT_EQ(rows[1][6], cueNumber(1)->linkString());

    const QString html = times.HTMLStringForNetAddress(QString());
    EXPECT_FALSE(html.contains(QLatin1String("<b>&amp;")));
    EXPECT_TRUE(html.contains(QStringLiteral("Show &lt;b&gt;&amp;amp; &quot;Co&quot;")));
    EXPECT_FALSE(html.contains(QLatin1String("Home")));
    const QStringList cells = htmlCells(html);
    // Seven columns by four rows, as this table's header cells count too. Index 7 is therefore the
    // first cell of cue 1.
    ASSERT_EQ(cells.size(), 7 * 4);
    EXPECT_EQ(cells[7], QStringLiteral("1"));
    EXPECT_TRUE(times.HTMLStringForNetAddress(QStringLiteral("127.0.0.1:8080")).contains(QLatin1String("cues.pdf")));
}

// The ending of the requested path picks the format. A path with another ending leaves the
// response unanswered rather than giving it an error.
TEST_F(CueTimesTest, SharingAnswersHTMLAndPDF)
{
    QZHTTPResponse html;
    times.writeSharingDataToFileHandleForGETRequest(html, QStringLiteral("/show/cues.html"));
    EXPECT_EQ(html.status(), 200);
    EXPECT_TRUE(html.body().contains("<table border=1>"));
    QZHTTPResponse pdf;
    times.writeSharingDataToFileHandleForGETRequest(pdf, QStringLiteral("/show/cues.pdf"));
    EXPECT_EQ(pdf.contentType(), QByteArray("application/pdf"));
    // PDF data starts with this signature, so the body is a real document and not just labelled as
    // one.
    EXPECT_TRUE(pdf.body().startsWith("%PDF"));
    QZHTTPResponse other;
    times.writeSharingDataToFileHandleForGETRequest(other, QStringLiteral("/show/cues.txt"));
    EXPECT_FALSE(other.isAnswered());
}
