/*
 * Builds tables of OSC actions, each row an address pattern and a command text, and checks that
 * rows survive XML, moving, cell edits, saving and channel changes. The first tests use a bare
 * QZOSCActions; those on the RemoteShow fixture use the table held by remote, whose contents reach
 * show.doc through saveOSCActions. A table read back from the document therefore shows the last
 * saved or undone state, not unsaved edits. The last test compares both sides, live tables and
 * document, after every undo step.
 */
#include "RemoteShowFixture.h"

#include "foundation/CTXMLObject.h"
#include "remote/QZMIDIActions.h"
#include "remote/QZOSCActions.h"

using namespace tessaline;
using namespace tessaline::test;

namespace {

// Reduces a table to its command texts in row order, so one comparison covers both content and
// order and a failure prints both lists.
QStringList commands(const QZOSCActions &list)
{
    QStringList result;
    for (const auto &a : list.actions())
        result << a.command();
    return result;
}

// An incomplete row is kept, not skipped: one full row, one without cmd and one without addr still
// give three actions, in document order. The pattern is normalised on reading, so "/a//b/" becomes
// "/a/b".
TEST(OSCActions, XMLRoundTripAndMissingParts)
{
    const auto root = CTXMLObject::objectWithIdent(QStringLiteral("osc_actions"));
    const auto first = root->addChildWithIdent(QStringLiteral("osc_action"));
    first->addChildWithIdentData(QStringLiteral("addr"), QStringLiteral("/a//b/"));
    first->addChildWithIdentData(QStringLiteral("cmd"), QStringLiteral("1@%p"));
    root->addChildWithIdent(QStringLiteral("osc_action"))->addChildWithIdentData(QStringLiteral("addr"), QStringLiteral("/go"));
    root->addChildWithIdent(QStringLiteral("osc_action"))->addChildWithIdentData(QStringLiteral("cmd"), QStringLiteral("GO"));
    const QZOSCActions list(*root);
    ASSERT_EQ(list.numberOfActions(), 3);
    EXPECT_EQ(list.actions()[0].addressPatternString(), QStringLiteral("/a/b"));
    EXPECT_TRUE(list.actions()[1].command().isEmpty());
    // A missing cmd must read as empty but not null. QString's == treats null and empty as equal,
    // so the address check below accepts either.
    EXPECT_FALSE(list.actions()[1].command().isNull());
    EXPECT_EQ(list.actions()[2].addressPatternString(), QString());
    // Feeds the table's own XML back in. The already normalised "/a/b" must come through a second
    // reading unchanged.
    const QZOSCActions again(*list.xmlobject());
    EXPECT_EQ(commands(again), commands(list));
    EXPECT_EQ(again.actions()[0].addressPatternString(), QStringLiteral("/a/b"));
}

TEST(OSCActions, MovingRows)
{
    // Both indices count rows before the move, and the row lands in front of the one at "to". With
    // 0 to 3, "a" goes in front of "d", giving b c a d, not b c d a. A target past the end, such
    // as 9 with four rows, leaves the order alone.
    struct Case { int from, to; QStringList order; };
    const Case cases[] = {
        {0, 3, {QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("d")}},
        {3, 0, {QStringLiteral("d"), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}},
        {1, 9, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")}},
    };
    for (const Case &c : cases) {
        QZOSCActions list;
        for (const char *name : {"a", "b", "c", "d"})
            list.addNewOSCAction().setCommand(QString::fromLatin1(name));
        list.moveActionAtIndexToIndex(c.from, c.to);
        EXPECT_EQ(commands(list), c.order) << c.from << "->" << c.to;
    }
}

TEST(OSCActions, TableCells)
{
    QZOSCActions list;
    list.addNewOSCAction();
    list.setObjectValueForTableColumnRow(QStringLiteral("/fader/1"), QStringLiteral("address"), 0);
    list.setObjectValueForTableColumnRow(QStringLiteral("master@%p"), QStringLiteral("cmd"), 0);
    // There is no row 5. The write must neither add rows nor touch row 0, whose cmd is read back
    // below.
    list.setObjectValueForTableColumnRow(QStringLiteral("x"), QStringLiteral("cmd"), 5);
    EXPECT_EQ(list.objectValueForTableColumnRow(QStringLiteral("address"), 0).toString(), QStringLiteral("/fader/1"));
    EXPECT_EQ(list.objectValueForTableColumnRow(QStringLiteral("cmd"), 0).toString(), QStringLiteral("master@%p"));
    // A row past the end and an unknown column both give an invalid value, which callers can tell
    // from an empty cell.
    EXPECT_FALSE(list.objectValueForTableColumnRow(QStringLiteral("cmd"), 1).isValid());
    EXPECT_FALSE(list.objectValueForTableColumnRow(QStringLiteral("other"), 0).isValid());
    list.deleteOSCActionAtIndex(0);
    // The table is already empty here, so this delete has to be a no-op.
    list.deleteOSCActionAtIndex(4);
    EXPECT_EQ(list.numberOfActions(), 0);
}

using OSCActionTest = RemoteShow;

TEST_F(OSCActionTest, TestingAnActionFiresItOnceWithTheValueOne)
{
    // addNewOSCAction returns a reference to the row inside the table, so assigning to it fills
    // that row. Testing supplies the value 1: "4@%i" becomes channel 4 at level 1, not at full,
    // and "type%i" is typed as "type1".
    remote.oscActions().addNewOSCAction() = QZOSCAction(QStringLiteral("/x"), QStringLiteral("4@%i;type%i"));
    remote.testOSCActionAtIndex(0);
    // No row has index 3, so nothing may run; the single recorded call below would otherwise have
    // company.
    remote.testOSCActionAtIndex(3);
    EXPECT_DOUBLE_EQ(liveLevel(4), 1);
    EXPECT_EQ(commandLine.calls, QStringList{QStringLiteral("cmd:type1")});
}

TEST_F(OSCActionTest, TheTableIsKeptWithTheShow)
{
    remote.oscActions().addNewOSCAction() = QZOSCAction(QStringLiteral("/x"), QStringLiteral("GO"));
    remote.saveOSCActions();
    // A second remote control on the same document stands in for reopening the show. It loads its
    // table while being constructed, so the save has to come first.
    QZRemoteControl reopened{QZRemoteShow{show.doc, *show.playback}, clock};
    ASSERT_EQ(reopened.oscActions().numberOfActions(), 1);
    EXPECT_EQ(reopened.oscActions().actions()[0].command(), QStringLiteral("GO"));
}

// The channels the commands of the OSC and MIDI tables name follow an
// inserted or deleted channel in the show's undo step: in the tables kept with
// the show and where the OSC command plays.
TEST_F(OSCActionTest, InsertAndDeleteChannelMoveTheChannelsOfOSCAndMIDICommands)
{
    // Each insert or delete below has to be an undo step of its own, since one undo() is expected
    // to take back exactly one of them.
    show.doc.undoManager().setGroupsByEvent(false);
    remote.oscActions().addNewOSCAction() = QZOSCAction(QStringLiteral("/x"), QStringLiteral("54@%i;GO"));
    remote.saveOSCActions();
    QZMIDIActions midi(*show.playback, clock);
    midi.addNewMIDIAction();
    // Unlike the OSC table, this one gets no save call; the first kept() already expects the
    // command in the document.
    midi.setCommandOfActionAtIndex(0, QStringLiteral("1>5&54@%v"));
    // The commands as the show keeps them.
    const auto kept = [this] {
        const auto &elements = show.doc.fileElements();
        const auto osc = elements.copyOfElement(QString::fromLatin1(QZOSCActions::kElement));
        const auto midiElement = elements.copyOfElement(QLatin1String(QZMIDIActions::kElementName));
        QZMIDIActions midiKept(*show.playback, *midiElement, clock);
        return (QZOSCActions(*osc).actions().at(0).command() + u'|' + midiKept.actions().at(0)->action()).toStdString();
    };
    ASSERT_EQ(kept(), "54@%i;GO|1>5&54@%v");
    CTUndoManager &undo = show.doc.undoManager();
    // The steps depend on their order, each starting from what the one before left. Inserting
    // channel 4 shifts 54 to 55 and stretches 1>5 to 1>6, with the new 4 taken out again: "1>6-4".
    // Deleting 54 removes the whole "54@%i" piece, but only "&54" from the MIDI command.
    const struct
    {
        const char *step;
        std::function<void()> act;
        const char *expected;
    } steps[] = {
        {"insert 4", [&] { ASSERT_TRUE(show.doc.undoableInsertChannel(4)); }, "55@%i;GO|1>6-4&55@%v"},
        {"undo", [&] { undo.undo(); }, "54@%i;GO|1>5&54@%v"},
        {"redo", [&] { undo.redo(); }, "55@%i;GO|1>6-4&55@%v"},
        {"undo again", [&] { undo.undo(); }, "54@%i;GO|1>5&54@%v"},
        // A piece left without a channel goes.
        {"delete 54", [&] { ASSERT_TRUE(show.doc.undoableDeleteChannel(54)); }, "GO|1>5@%v"},
        {"undo the delete", [&] { undo.undo(); }, "54@%i;GO|1>5&54@%v"},
    };
    for (const auto &step : steps) {
        step.act();
        EXPECT_EQ(kept(), step.expected) << step.step;
        // The live tables must match the document after undo and redo too, or a later save would
        // write old channel numbers back.
        const QString tables = remote.oscActions().actions().at(0).command() + u'|' + midi.actions().at(0)->action();
        EXPECT_EQ(tables.toStdString(), step.expected) << step.step;
    }
    ASSERT_TRUE(show.doc.undoableInsertChannel(4));
    remote.testOSCActionAtIndex(0);
    EXPECT_DOUBLE_EQ(liveLevel(55), 1) << "the lamp the action named as 54";
    EXPECT_DOUBLE_EQ(liveLevel(54), 0);
}

} // namespace
