/*
 * Drives the cue structure editor through copy, paste, merge, delete, add and the block and only
 * toggles, and checks that undo brings the show back. The fixture builds three cues, makes cue 2
 * current and empties the undo stack, so a test starts from a known show with nothing to undo.
 * Edits run inside step(), which makes one undo group of them. Most results are judged by
 * comparing showFile() bytes taken before and after, which also catches changes no single
 * expectation names. Clips travel through the general pasteboard, and alerts->answer stands for
 * the user's reply to a question.
 */
#include "CommandLineFixture.h"

#include "commandline/QZCueStructureEditor.h"
#include "cues/QZGroup.h"
#include "cues/QZPart.h"
#include "cues/QZTrackedLevels.h"
#include "platform/CTUserDefaults.h"
#include "platform/Pasteboard.h"

#include <QMimeData>

using namespace tessaline;
using namespace tessaline::test;

namespace {

// Cues 1 to 3 in cue display mode, cue 2 with a part and channel 1 at 20.
class CueStructureEditorTest : public CommandLineTest
{
protected:
    CueStructureEditorTest()
    {
        // The general pasteboard outlives a single fixture, so it is reset here and again in the
        // destructor. Otherwise a clip left by one test could be pasted by the next.
        Pasteboard::setGeneral(nullptr);
        doc.setModeToLive(false);
        doc.setDisplayMode(0);
        for (int n = 1; n <= 3; ++n)
            doc.cues()->cueForCueNumberCreateChannelsSetup(float(n), true, doc.channelsSetup().get());
        cueNumber(2)->setChannelSubindexLevel(1, 0, 20);
        cueNumber(2)->setChannelSubindexMark(1, 0, true);
        cueNumber(2)->addNewPartWithIDName(1);
        cueNumber(2)->setUpPart(7, 1);
        cueNumber(2)->setChannelSubindexPart(1, 0, 1);
        doc.setCurrentQZCue(cueNumber(2));
        // step() opens and closes the undo groups, so grouping by event is turned off. Clearing
        // the stack has to come last: the setup above must not be undoable, and the canUndo()
        // checks need an empty start.
        doc.undoManager().setGroupsByEvent(false);
        doc.undoManager().removeAllActions();
    }
    ~CueStructureEditorTest() override { Pasteboard::setGeneral(nullptr); }
    QStringList numbers() const
    {
        QStringList out;
        for (const auto &c : doc.cues()->cues())
            out << c->numberString();
        return out;
    }
    // One command's worth of edits, as a menu runs it.
    template <typename Fn> void step(Fn fn)
    {
        // All edits of fn land in this one group, so a single undo() reverses them together. When
        // fn changes nothing, canUndo() has to stay false even though a group was opened and
        // closed.
        doc.undoManager().beginUndoGrouping();
        fn();
        doc.undoManager().endUndoGrouping();
    }
    // Shares the document editor of the command line, so both edit doc. The initialiser runs
    // before the constructor body, when the base class has already built cl.
    QZCueStructureEditor edits{cl->editor()};
};

} // namespace

TEST_F(CueStructureEditorTest, CopiedCueWithPartsPastesAsNewNumberAndUndoesToTheSameShowFile)
{
    edits.copyCurrentCue();
    // Renumbered on the pasteboard's copy: the pasted cue is 2.5.
    const QMimeData *mime = Pasteboard::general()->mimeData();
    ASSERT_TRUE(mime && mime->hasFormat(QZCueStructureEditor::kCueType));
    auto pasted = edits.unarchivedCue(mime->data(QZCueStructureEditor::kCueType));
    ASSERT_TRUE(pasted);
    // The clip still carries number 2, which is taken and would raise the question tested further
    // down. 2.5 is free, so the paste goes straight in between 2 and 3.
    pasted->setNumber(2.5f);
    auto mimeCopy = std::make_unique<QMimeData>();
    mimeCopy->setData(QZCueStructureEditor::kCueType, QZCueStructureEditor::archivedCue(*pasted));
    Pasteboard::general()->setMimeData(std::move(mimeCopy));

    // Taken after the pasteboard is prepared and just before the paste, so the comparison after
    // undo covers the paste alone.
    const QByteArray before = showFile();
    step([&] { edits.pasteCues(); });
    EXPECT_EQ(numbers(), (QStringList{"1", "2", "2.5", "3"}));
    const auto added = cueNumber(2.5f);
    ASSERT_TRUE(added);
    // Pasting also moves the current cue to the new one, so undo has more to restore than the cue
    // list.
    EXPECT_EQ(doc.currentQZCue(), added);
    EXPECT_EQ(added->levelForChannelSubindex(1, 0), 20);
    EXPECT_EQ(added->numberOfParts(), 1);
    EXPECT_EQ(added->partForChannelSubindex(1, 0), 1);
    // Redo is compared with this snapshot, so it has to rebuild the part, the level and the number
    // of the pasted cue exactly.
    const QByteArray after = showFile();
    doc.undoManager().undo();
    EXPECT_EQ(showFile(), before);
    doc.undoManager().redo();
    EXPECT_EQ(showFile(), after);
}

TEST_F(CueStructureEditorTest, PastingOntoAnExistingNumberAsks)
{
    edits.copyCurrentCue();
    const QByteArray before = showFile();
    // Cancel, replace, renumber.
    alerts->answer = 0;
    step([&] { edits.pasteCues(); });
    EXPECT_EQ(showFile(), before);
    EXPECT_FALSE(doc.undoManager().canUndo());

    // Holding the pointer keeps the replaced cue alive, so the comparisons below are about
    // identity. Replacing has to put a different object under number 2, and undo has to bring back
    // this very object, not an equal copy.
    const auto old = cueNumber(2);
    alerts->answer = 1;
    step([&] { edits.pasteCues(); });
    EXPECT_NE(cueNumber(2), old);
    EXPECT_EQ(numbers(), (QStringList{"1", "2", "3"}));
    doc.undoManager().undo();
    EXPECT_EQ(cueNumber(2), old);

    alerts->answer = 2;
    step([&] { edits.pasteCues(); });
    // The number a new cue after the last would have.
    EXPECT_EQ(numbers(), (QStringList{"1", "2", "3", "4"}));
    EXPECT_EQ(cueNumber(4)->levelForChannelSubindex(1, 0), 20);
    doc.undoManager().undo();
    EXPECT_EQ(showFile(), before);
}

TEST_F(CueStructureEditorTest, AGroupPastedIntoTheCueListBecomesANewCueAfterTheCurrent)
{
    // Groups live in their own list, so number 9 says nothing about a place among the cues.
    auto group = doc.groups()->cueForCueNumberCreateChannelsSetup(9, true, doc.channelsSetup().get());
    group->setChannelSubindexLevel(5, 0, 66);
    edits.copyQZCue(group);
    step([&] { edits.pasteCues(); });
    // The current cue is 2 and the next is 3, so the new cue gets 2.1 and the group's own number 9
    // is dropped.
    EXPECT_EQ(numbers(), (QStringList{"1", "2", "2.1", "3"}));
    EXPECT_EQ(cueNumber(2.1f)->levelForChannelSubindex(5, 0), 66);
    // Only the contents may cross over: an object that is still a QZGroup must not end up in the
    // cue list.
    EXPECT_FALSE(dynamic_cast<QZGroup *>(cueNumber(2.1f).get()));
}

TEST_F(CueStructureEditorTest, MergePasteTakesTheHigherLevelsAndUndoes)
{
    auto one = cueNumber(1);
    one->setChannelSubindexLevel(1, 0, 50);
    one->setChannelSubindexLevel(3, 0, 30);
    // Two cues merge each into its own number; one cue merges into the current cue.
    auto mime = std::make_unique<QMimeData>();
    // Cues 1 and 3 go in under the type for several cues, so each looks for its own number. Cue 2
    // is current at this point and still has to keep its 20.
    mime->setData(QZCueStructureEditor::kCuesType, QZCueStructureEditor::archivedCues({one, cueNumber(3)}));
    Pasteboard::general()->setMimeData(std::move(mime));
    step([&] { edits.pasteCuesMergingTakeNonIntensity(false); });
    EXPECT_EQ(cueNumber(2)->levelForChannelSubindex(1, 0), 20) << "cue 2 is no target";

    // Set again because a clip with one cue merges into the current cue, and the test should not
    // depend on what the first merge left current.
    doc.setCurrentQZCue(cueNumber(2));
    const QByteArray before = showFile();
    edits.copyQZCue(one);
    // Channel 1 is at 50 in the clip and at 20 in cue 2, so the higher 50 wins.
    step([&] { edits.pasteCuesMergingTakeNonIntensity(false); });
    // Cue 2 plays channel 3 at 30 already, tracked from cue 1: only channel 1 changes.
    EXPECT_EQ(doc.trackedLevels().levelForChannelSubindex(*cueNumber(2), 1, 0), 50);
    EXPECT_EQ(doc.trackedLevels().levelForChannelSubindex(*cueNumber(2), 3, 0), 30);
    doc.undoManager().undo();
    EXPECT_EQ(showFile(), before);
}

TEST_F(CueStructureEditorTest, TextThatIsNotACueArchivePastesNothing)
{
    auto mime = std::make_unique<QMimeData>();
    mime->setText(QStringLiteral("cue 5"));
    Pasteboard::general()->setMimeData(std::move(mime));
    const QByteArray before = showFile();
    step([&] { edits.pasteCues(); });
    EXPECT_EQ(showFile(), before);
    auto broken = std::make_unique<QMimeData>();
    // The format name is the right one this time, so the refusal has to come from reading the
    // bytes and not from a missing type.
    broken->setData(QZCueStructureEditor::kCueType, QByteArray("not an archive"));
    Pasteboard::general()->setMimeData(std::move(broken));
    step([&] { edits.pasteCues(); });
    EXPECT_EQ(showFile(), before);
}

TEST_F(CueStructureEditorTest, DeleteAddAndTheOnlyCue)
{
    alerts->answer = 1;
    const auto two = cueNumber(2);
    // The live cue now points at the cue about to be deleted. Deleting has to move that pointer
    // too, or playback would go on to a cue that is no longer in the list.
    doc.liveCue()->setNextCue(two);
    step([&] { EXPECT_TRUE(edits.deleteCurrentCue()); });
    EXPECT_EQ(numbers(), (QStringList{"1", "3"}));
    EXPECT_NE(doc.liveCue()->nextCue(), two);
    doc.undoManager().undo();
    // Undo reinserts the same object, so pointers held elsewhere stay valid, and makes it current
    // again.
    EXPECT_EQ(cueNumber(2), two);
    EXPECT_EQ(doc.currentQZCue(), two);

    // A new cue after 3 is current; undo removes it.
    step([&] { EXPECT_TRUE(edits.addNewCurrentCueAfterCue(cueNumber(3))); });
    EXPECT_EQ(numbers(), (QStringList{"1", "2", "3", "4"}));
    doc.undoManager().undo();
    EXPECT_EQ(numbers(), (QStringList{"1", "2", "3"}));

    // The only cue stays, cleared and renumbered; undo brings it back whole.
    for (float n : {1.0f, 3.0f})
        step([&] { edits.deleteCueFromCueListSetCurrent(cueNumber(n), doc.cues(), true); });
    ASSERT_EQ(numbers(), (QStringList{"2"}));
    const QByteArray before = showFile();
    // The same call that removed cues 1 and 3 now meets a list of one. The count stays 1 and
    // channel 1 drops from 20 to 0.
    step([&] { edits.deleteCueFromCueListSetCurrent(cueNumber(2), doc.cues(), true); });
    ASSERT_EQ(doc.cues()->count(), 1);
    EXPECT_EQ(doc.cues()->cueAtIndex(0)->levelForChannelSubindex(1, 0), 0);
    doc.undoManager().undo();
    EXPECT_EQ(showFile(), before);
}

// Block and only say where later tracked edits stop, never what a cue
// plays: a cue that took 40 from a tracked edit and is then blocked holds it.
TEST_F(CueStructureEditorTest, BlockAndOnlyTogglesKeepWhatEveryCuePlays)
{
    // With tracking on, the 40 recorded in cue 1 carries on into cues 2 and 3, which have no level
    // of their own on channel 4.
    doc.setTrackingMode(true);
    step([&] { doc.recordCueChannelSubindexLevel(cueNumber(1), 4, 0, 40); });
    // Reads what a cue plays, including levels tracked from earlier cues.
    // levelForChannelSubindex() on the cue itself gives only what is stored there, and the test
    // needs both views.
    const auto played = [&](float number) {
        return doc.trackedLevels().levelForChannelSubindex(*cueNumber(number), 4, 0);
    };
    step([&] { edits.toggleBlockTrackingForCue(cueNumber(2)); });
    EXPECT_TRUE(cueNumber(2)->block());
    EXPECT_EQ(played(2), 40);
    EXPECT_EQ(cueNumber(2)->levelForChannelSubindex(4, 0), 40) << "the blocked cue holds what it played";
    step([&] { edits.toggleBlockTrackingForCue(cueNumber(2)); });
    EXPECT_FALSE(cueNumber(2)->block());
    EXPECT_EQ(played(2), 40);
    // Each toggle ran in its own step, so this takes back only the unblocking and the cue is
    // blocked again.
    doc.undoManager().undo();
    EXPECT_TRUE(cueNumber(2)->block());
    EXPECT_EQ(played(3), 40);
    step([&] { edits.toggleDontTrackForCue(cueNumber(3)); });
    EXPECT_TRUE(cueNumber(3)->only());
    doc.undoManager().undo();
    EXPECT_FALSE(cueNumber(3)->only());
}

// Show-file text on the clipboard merges its cues; other text pastes nothing.
TEST_F(CueStructureEditorTest, ShowTextPastesItsCuesAndOtherTextNothing)
{
    // A second document supplies real show text holding a cue 7, a number that doc does not have.
    QZCueDocument other;
    other.cues()->cueForCueNumberCreateChannelsSetup(7, true, other.channelsSetup().get());
    const QByteArray showText = other.xmlObject()->nsdataWithDocType(QString());
    ASSERT_TRUE(showText.startsWith("<?xml"));

    auto mime = std::make_unique<QMimeData>();
    mime->setText(QStringLiteral("7 Blue/Amber wash"));
    Pasteboard::general()->setMimeData(std::move(mime));
    const QByteArray before = showFile();
    step([&] { edits.pasteCues(); });
    EXPECT_EQ(showFile(), before);

    // Set only for the show text paste. The defaults are shared by the whole process, so the key
    // is removed at the end. The checks in between are EXPECTs, which let the test run on to that
    // removal even when they fail.
    CTUserDefaults::standardUserDefaults().setBoolForKey(true, QStringLiteral("merge_cues"));
    mime = std::make_unique<QMimeData>();
    mime->setText(QString::fromUtf8(showText));
    Pasteboard::general()->setMimeData(std::move(mime));
    step([&] { edits.pasteCues(); });
    EXPECT_TRUE(cueNumber(7));
    doc.undoManager().undo();
    EXPECT_FALSE(cueNumber(7));
    CTUserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("merge_cues"));
}
