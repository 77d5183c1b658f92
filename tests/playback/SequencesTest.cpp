/*
 * Plays sequences of timed cue actions on a test clock and checks when their events fire, how
 * commands start and stop them, and how the list is edited, saved and imported. Most tests build
 * their sequences with one helper whose events set the effect counter to their own ordinal, so the
 * counter shows which event fired last. Sequences in seconds move on when a test sets the clock
 * and runs a pass of the manager; timecode sequences move on when a position is handed to them.
 * Everything goes through the show's sequence list, which also keeps the document's XML up to
 * date.
 */
#include "ShowFixture.h"

#include "cues/QZCueActions.h"
#include "platform/CTError.h"
#include "platform/CTUndoManager.h"
#include "platform/Pasteboard.h"
#include "playback/QZDisplayRefresh.h"
#include "playback/QZSequence.h"
#include "playback/QZSequenceEvent.h"
#include "playback/QZSequenceList.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tessaline;
using namespace tessaline::test;

namespace {

// The members depend on their order of declaration: show is built from clock and manager, so it
// has to come after both.
class Sequences : public ::testing::Test
{
protected:
    // The shared pointer refers to a member of this fixture, so TearDown has to clear it before
    // the fixture is destroyed.
    void SetUp() override { QZFadeBufferManager::setSharedFadeBufferManager(&manager); }
    void TearDown() override
    {
        // The show goes first, while the manager it was built with is still the shared one.
        show.reset();
        QZFadeBufferManager::setSharedFadeBufferManager(nullptr);
    }

    // t counts from clock time 1000. A test that sets the clock to 1000 before the start command
    // can therefore read t as seconds into the sequence: passAt(2.52) runs a pass at 1002.52.
    void passAt(double t)
    {
        clock->set(1000 + t);
        manager.runPass();
        drainEvents();
    }
    QZSequenceList &list() { return show->playback->sequenceList(); }
    // A sequence whose events set the effect counter to 1, 2, 3 at the times given.
    std::shared_ptr<QZSequence> counting(std::initializer_list<double> times, bool timecode = false)
    {
        list().addNewSequence();
        // A new sequence is added at the end of the list, so the last index is the one just made.
        auto sequence = list().sequenceAtIndex(list().numberOfSequences() - 1);
        // Each sequence made here gets the same name. A test that starts a second one by name must
        // rename it first.
        sequence->setName(QStringLiteral("Show"));
        sequence->setUsesTimecode(timecode);
        int n = 1;
        for (const double t : times) {
            sequence->addNewEvent();
            auto event = sequence->eventAtIndex(sequence->numberOfEvents() - 1);
            event->setTime(t);
            // The number comes from the event's place, not its time: times {5, 10, 12} give fx:set
            // 1, 2 and 3, so a counter of 2 means the event at 10 s was the last to fire.
            event->setActionsWithString(QStringLiteral("fx:set %1").arg(n++));
        }
        return sequence;
    }
    int counter() const { return show->playback->effectCounter(); }

    std::shared_ptr<QZTestClock> clock = std::make_shared<QZTestClock>();
    QZFadeBufferManager manager{false, clock};
    std::unique_ptr<Show> show = std::make_unique<Show>(clock, &manager);
};

TEST_F(Sequences, EventsFireAtTheFirstPassAtOrAfterTheirTimeThenTheSequenceStops)
{
    const auto sequence = counting({0, 1.0, 2.5});
    clock->set(1000);
    list().executeSEQScript(QStringLiteral("SEQStart:Show"));
    EXPECT_TRUE(sequence->running());
    passAt(0);
    EXPECT_EQ(counter(), 1);
    // A pass just short of an event's time must leave it waiting: 0.98 is before 1.0, as 2.49
    // below is before 2.5.
    passAt(0.98);
    EXPECT_EQ(counter(), 1);
    passAt(1.0);
    EXPECT_EQ(counter(), 2);
    passAt(2.49);
    EXPECT_EQ(counter(), 2);
    passAt(2.52);
    EXPECT_EQ(counter(), 3);
    EXPECT_TRUE(sequence->running());
    passAt(2.55);
    EXPECT_FALSE(sequence->running()) << "stops itself the pass after its last event";
    // With its only sequence stopped, the manager reports that nothing is running any more.
    EXPECT_FALSE(manager.runPass());
}

TEST_F(Sequences, ATimecodeStartSkipsEventsAlreadyPassed)
{
    const auto sequence = counting({5, 10, 12}, true);
    list().executeSEQStart(QStringLiteral("Show"));
    // The first position after the start decides where the sequence joins in. No clock or pass is
    // needed, because a timecode sequence moves on the position alone.
    sequence->timecodeReceived(10);
    EXPECT_EQ(counter(), 2) << "the event at 5 s is skipped, the one at exactly 10 s fires";
    sequence->timecodeReceived(11);
    EXPECT_EQ(counter(), 2);
    sequence->timecodeReceived(12.04);
    EXPECT_EQ(counter(), 3);
    sequence->timecodeReceived(4);
    EXPECT_EQ(counter(), 3) << "timecode running back fires nothing again";
    EXPECT_FALSE(sequence->running());
}

TEST_F(Sequences, CommandsStartAndStopByName)
{
    // The event at 100 s keeps the sequence from running out, so only a command can stop it.
    const auto sequence = counting({0, 100});
    list().executeSEQScript(QStringLiteral("SEQStart:Nobody"));
    EXPECT_FALSE(sequence->running());
    struct Case
    {
        const char *stop;
        bool stops;
    };
    // A stop without a name, with or without the colon, stops the sequence. Lower case is accepted
    // for seqstopall but not in the form with a name, and the name of another sequence leaves this
    // one running.
    const Case cases[] = {{"SEQStop:", true},   {"seqstopall", true}, {"SEQStop", true},
                          {"SEQStop:Show", true}, {"seqstop:Show", false}, {"SEQStop:Nobody", false}};
    for (const Case &c : cases) {
        list().executeSEQScript(QStringLiteral("SEQStart:Show"));
        ASSERT_TRUE(sequence->running());
        list().executeSEQScript(QLatin1String(c.stop));
        EXPECT_EQ(!sequence->running(), c.stops) << c.stop;
        // Some cases leave the sequence running; stopping it here lets the next case begin from a
        // stopped one.
        list().stopAllSequences();
    }
    list().executeSEQScript(QStringLiteral("SEQStart:Show"));
    EXPECT_FALSE(list().deleteSequenceAtIndex(0)) << "a running sequence is not deleted";
}

// A first event gets time 0. The next is placed one second after the last and takes over its
// action with the cue number raised by one, so cuestart:7 at 0 becomes cuestart:8 at 1.0.
TEST_F(Sequences, NewEventsContinueAfterTheLast)
{
    list().addNewSequence();
    const auto sequence = list().sequenceAtIndex(0);
    EXPECT_EQ(sequence->name(), QStringLiteral("Sequence 1"));
    sequence->addNewEvent();
    EXPECT_EQ(sequence->eventAtIndex(0)->time(), 0);
    sequence->eventAtIndex(0)->setActionsWithString(QStringLiteral("cuestart:7"));
    sequence->addNewEvent();
    EXPECT_EQ(sequence->eventAtIndex(1)->time(), 1.0);
    EXPECT_EQ(sequence->eventAtIndex(1)->actionsStringRepresentation(), QStringLiteral("cuestart:8"));
}

TEST_F(Sequences, SaveAndOpenKeepTheSequencesElementUnchanged)
{
    // A new show has no sequences element; it appears once the list has something to hold.
    EXPECT_FALSE(show->doc.xmlObject()->oneChildWithIdent(QStringLiteral("sequences")));
    counting({0, 1.5, 2.25});
    counting({3}, true);
    list().sequenceAtIndex(0)->addNewEvent(); // an event without actions
    // The element is already there before the document is asked for its data, so edits reach the
    // XML without a save.
    const auto written = show->doc.xmlObject()->oneChildWithIdent(QStringLiteral("sequences"));
    ASSERT_TRUE(written);
    CTError error;
    const auto data = show->doc.dataOfTypeError(QStringLiteral("tessaline.qzcues"), &error);
    ASSERT_TRUE(data);

    // A show that plays already reads the file into its lists. Both live on
    // the heap: a std::mutex never tells ThreadSanitizer it is gone, so one
    // on the stack shares its address with a later test's locks and shows a
    // lock order that no single run ever takes.
    const auto otherDoc = std::make_unique<QZCueDocument>();
    // The playback has to exist before the data is read, or there would be no lists to fill. Being
    // declared after its document, it is also destroyed before it.
    const auto otherPlayback = std::make_unique<QZDocumentPlayback>(*otherDoc, clock, &manager);
    ASSERT_TRUE(otherDoc->readFromDataOfTypeError(*data, QStringLiteral("tessaline.qzcues"), &error));
    ASSERT_EQ(otherPlayback->sequenceList().numberOfSequences(), 2);
    EXPECT_TRUE(otherPlayback->sequenceList().sequenceAtIndex(1)->usesTimecode());
    EXPECT_EQ(otherDoc->xmlObject()->oneChildWithIdent(QStringLiteral("sequences"))->xmlString(), written->xmlString());
}

TEST_F(Sequences, SequenceFilesImportOnlyTheirOwnRoot)
{
    counting({0, 2});
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("show.qzsequence"));
    ASSERT_TRUE(list().exportSequenceAtIndexToPath(0, path));
    ASSERT_TRUE(list().addSequenceFromPath(path));
    ASSERT_EQ(list().numberOfSequences(), 2);
    // The import is appended as a second, identical sequence; a name already in the list does not
    // prevent it.
    EXPECT_EQ(list().sequenceAtIndex(1)->xmlobject()->xmlString(), list().sequenceAtIndex(0)->xmlobject()->xmlString());

    QFile other(dir.filePath(QStringLiteral("other.qzsequence")));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    // Well-formed XML with a sequence inside, so the refusal can only come from the root element's
    // name.
    other.write("<?xml version=\"1.0\"?><qzeffect><sequence><name>X</name></sequence></qzeffect>");
    // Closing flushes the buffered bytes, so the import by path finds the whole text on disk.
    other.close();
    EXPECT_FALSE(list().addSequenceFromPath(other.fileName()));
    EXPECT_EQ(list().numberOfSequences(), 2);
}

// The Sequences window's table follows the clocks: a seconds pass raises
// the throttled flag, a timecode position reloads at once, and a stop
// refreshes the window.
TEST_F(Sequences, RunningClocksReachTheSequencesTable)
{
    int refreshes = 0;
    // The handler holds a reference to a local of this test, while the list lives until TearDown.
    // It is therefore taken off again at the end.
    list().setInterfaceHandler([&] { ++refreshes; });
    QZDisplayRefresh &display = show->playback->displayRefresh();
    const auto seconds = counting({0, 5});
    clock->set(1000);
    list().executeSEQStart(QStringLiteral("Show"));
    passAt(1.25);
    // The refresh is throttled, so after the pass it may still be waiting, with the flag raised,
    // or already done and counted. Either one will do.
    EXPECT_TRUE(display.sequencesTableNeedsUpdateFlag() || display.sequencesTableRefreshCount() > 0);
    // The clock text is rounded to tenths: 1.25 s shows as 1.3.
    EXPECT_EQ(seconds->elapsedString(), QStringLiteral("1.3"));
    refreshes = 0;
    list().executeSEQStop(QStringLiteral("Show"));
    EXPECT_GE(refreshes, 1);
    EXPECT_EQ(seconds->elapsedString(), QString()) << "no clock while stopped";

    const auto timecode = counting({5, 10}, true);
    // The helper named both sequences Show; without a new name the start command could not single
    // out this one.
    timecode->setName(QStringLiteral("MTC"));
    list().executeSEQStart(QStringLiteral("MTC"));
    const auto before = display.sequencesTableRefreshCount();
    list().timecodeReceived(6);
    EXPECT_EQ(display.sequencesTableRefreshCount(), before + 1);
    list().setInterfaceHandler(nullptr);
}

// Edits of a sequence list undo and redo in steps; a paste with no row
// appends a copy named after the original.
TEST_F(Sequences, ListEditsUndoAndPasteAppendsACopy)
{
    Pasteboard::setGeneral(nullptr);
    CTUndoManager &undo = show->doc.undoManager();
    // With grouping by event off, each begin and end pair below makes exactly one undo step.
    undo.setGroupsByEvent(false);
    const auto sequence = counting({0, 1});
    // Building the sequence was itself undoable. The stack is emptied so that canUndo below speaks
    // only for the refused edits.
    undo.removeAllActions();
    // Both indexes lie past the end: 3 in a list of one sequence, 2 in a sequence of two events.
    EXPECT_FALSE(list().insertSequenceAtIndex(QZSequence::sequenceWithName(QStringLiteral("X")), 3));
    EXPECT_FALSE(list().deleteEventAtIndex(sequence, 2));
    EXPECT_FALSE(undo.canUndo()) << "refused edits leave no undo";

    undo.beginUndoGrouping();
    list().deleteEventAtIndex(sequence, 1);
    undo.endUndoGrouping();
    undo.beginUndoGrouping();
    list().addAction(sequence->eventAtIndex(0));
    undo.endUndoGrouping();
    EXPECT_EQ(sequence->eventAtIndex(0)->actionsStringRepresentation(), QStringLiteral("fx:set 1;cuestart:1"));
    // Steps come back in reverse: the first undo removes cuestart:1, the second restores the
    // deleted event with its action. The redo then deletes that event again, leaving one.
    undo.undo();
    undo.undo();
    ASSERT_EQ(sequence->numberOfEvents(), 2);
    EXPECT_EQ(sequence->eventAtIndex(1)->actionsStringRepresentation(), QStringLiteral("fx:set 2"));
    undo.redo();
    EXPECT_EQ(sequence->numberOfEvents(), 1);

    list().copySequenceAtIndex(0);
    ASSERT_TRUE(list().pasteSequenceAtIndex(-1));
    ASSERT_EQ(list().numberOfSequences(), 2);
    EXPECT_EQ(list().sequenceAtIndex(1)->name(), QStringLiteral("Show-copy"));
    undo.setGroupsByEvent(true);
}

} // namespace
