/*
 * Exercises a QZCueDocument through its public calls: which entry is current, how cue lists and
 * patches are replaced, how levels and marks are edited, and what undo and redo bring back. A
 * fixture gives each test a freshly loaded document of its own and a helper that makes cues in the
 * document's lists. Undo is grouped by hand, so tests that check it bracket their edits with
 * beginUndoGrouping() and endUndoGrouping() and then call undo(). Some document calls swap the
 * list or patch for another object, so the tests either hold the old pointer to compare identity
 * or ask the document again for the one in use. Tests that reach an alert install their own
 * AlertPresenter and take it out again at the end.
 */
#include "cues/QZCue.h"
#include "cues/QZCueList.h"
#include "cues/QZLiveCue.h"
#include "document/QZCueDocument.h"
#include "foundation/AlertPresenter.h"
#include "patch/QZChannelPart.h"
#include "patch/QZChannelTemplate.h"
#include "patch/QZChannelTranslations.h"
#include "patch/QZChannelsSetup.h"
#include "patch/QZSubindexList.h"
#include "patch/QZSubindexRef.h"
#include "platform/CTNotificationCenter.h"
#include "platform/CTUndoManager.h"

#include <gtest/gtest.h>

using namespace tessaline;

namespace {

// GoogleTest builds a new fixture for each test, so no cue, patch or undo action carries over from
// one test to the next.
class DocumentModelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The tests rely on the state after this call, such as a patch of 100 channels and a live
        // cue, without building it themselves.
        doc.windowControllerDidLoadNib();
        // With grouping by event off, a group spans exactly what lies between the begin and end
        // calls. One undo() then reverts a known set of edits without an event loop having to run.
        doc.undoManager().setGroupsByEvent(false);
    }
    // Returns the entry with that number in the given list, made against the patch in use at the
    // time of the call. The patch is passed as a raw pointer and stays owned by the document. The
    // same helper serves cues, groups and subs, since all three are QZCueList objects.
    std::shared_ptr<QZCue> add(const std::shared_ptr<QZCueList> &list, float number)
    {
        return list->cueForCueNumberCreateChannelsSetup(number, true, doc.channelsSetup().get());
    }
    QZCueDocument doc;
};

} // namespace

TEST_F(DocumentModelTest, CurrentEntriesFollowModesAndListReplacement)
{
    auto one = add(doc.cues(), 1);
    auto two = add(doc.cues(), 2);
    auto group = add(doc.groups(), 5);
    doc.setCurrentQZCue(two);
    doc.setMasterDisplayMode(0);
    EXPECT_EQ(doc.currentQZCue(), two);
    // The group belongs to the groups list, so making it current also moves the display from mode
    // 0 to mode 1, and currentCueList() follows the mode.
    doc.setCurrentCueAndMode(group);
    EXPECT_EQ(doc.displayMode(), 1);
    EXPECT_EQ(doc.currentCueForMode(1), group);
    EXPECT_EQ(doc.currentCueList(), doc.groups());
    doc.setDisplayMode(0);

    // A list without the current number makes its first cue current; an empty one none.
    const auto old = doc.cues();
    // The deletion is made in the copy, so the old list still holds cue 2 when the undo brings it
    // back.
    auto other = old->copy();
    other->deleteCue(other->existingCueForCueNumber(2));
    doc.undoManager().beginUndoGrouping();
    // Cue 2 is current here and the new list lacks it, so the choice falls to that list's first
    // cue, number 1.
    doc.setCuesWithUndo(other);
    doc.undoManager().endUndoGrouping();
    EXPECT_EQ(doc.currentQZCue()->number(), 1.0f);
    // Undo restores the very list object held in old, not an equal copy. Cue 1 had become current
    // in the meantime, so the old list's cue 1 is selected and not cue 2, which was current before
    // the replacement.
    doc.undoManager().undo();
    EXPECT_EQ(doc.cues(), old);
    EXPECT_EQ(doc.currentQZCue(), one); // by the number current at the undo
    doc.setCuesKeepingCurrent(std::make_shared<QZCueList>(&doc));
    EXPECT_EQ(doc.currentQZCue(), nullptr);
    // setCurrentCueForMode with none selects the initial entry.
    doc.setCurrentCueForMode(nullptr, 1);
    EXPECT_EQ(doc.currentQZGroup(), doc.groups()->initialCue());
}

// The previous cue is normally the neighbour before the current one in the list, but a running
// live cue changes the answer. Stepping through groups differs in that it wraps round at both
// ends.
TEST_F(DocumentModelTest, PreviousCueAndAdjacentGroups)
{
    auto one = add(doc.cues(), 1);
    auto two = add(doc.cues(), 2);
    doc.setMasterDisplayMode(0);
    doc.setCurrentQZCue(two);
    EXPECT_EQ(doc.previousCue(), one);
    doc.setCurrentQZCue(one);
    EXPECT_EQ(doc.previousCue(), nullptr);
    // Mode 1 looks at the groups, and none has been added yet, so there is no previous entry.
    doc.setDisplayMode(1);
    EXPECT_EQ(doc.previousCue(), nullptr);
    // Under master mode 4 the answer comes from the live cue: while it runs cue 2, that cue itself
    // is returned, although cue 1 stands before it in the list.
    doc.setMasterDisplayMode(4);
    doc.setDisplayMode(0);
    doc.liveCue()->setCurrentCue(two);
    doc.liveCue()->setIsRunning(true);
    EXPECT_EQ(doc.previousCue(), two); // the running cue itself
    doc.liveCue()->setIsRunning(false);

    add(doc.groups(), 1);
    add(doc.groups(), 2);
    add(doc.groups(), 3);
    // Next from the last group, 3, wraps to index 0, and previous from the first, 1, wraps to
    // index 2. A number that is not in the list, here 9, gives a null string and no neighbour.
    EXPECT_EQ(doc.adjacentGroupForGroupNext(QStringLiteral("3"), true), doc.groups()->cueAtIndex(0)->numberString());
    EXPECT_EQ(doc.adjacentGroupForGroupNext(QStringLiteral("1"), false), doc.groups()->cueAtIndex(2)->numberString());
    EXPECT_TRUE(doc.adjacentGroupForGroupNext(QStringLiteral("9"), true).isNull());
}

TEST_F(DocumentModelTest, WheelScrollsUnlessASubOrGroupIsTypedOrAChannelHighlighted)
{
    doc.windowControllerDidLoadNib();
    EXPECT_TRUE(doc.shouldScrollNormally(QString()));
    EXPECT_TRUE(doc.shouldScrollNormally(QStringLiteral("cue 5")));
    // The word sub or group in the text is enough to stop normal scrolling, with or without a
    // number after it; cue 5 above does not stop it.
    EXPECT_FALSE(doc.shouldScrollNormally(QStringLiteral("sub 2")));
    EXPECT_FALSE(doc.shouldScrollNormally(QStringLiteral("group")));
    // A highlighted channel blocks normal scrolling by itself, whatever has been typed.
    doc.channelsSetup()->channelTemplateForNumber(40)->setHighlight(true);
    EXPECT_FALSE(doc.shouldScrollNormally(QString()));
}

TEST_F(DocumentModelTest, AlternatePatchToggleAndRemoval)
{
    const auto main = doc.channelsSetup();
    // No alternate exists yet, so the first toggle has to supply one. The patch in use then moves
    // to the alternate's place, and a different object with 100 channels takes over.
    doc.toggleAlternateChannelsSetup();
    EXPECT_TRUE(doc.usingAlternateChannelsSetup());
    EXPECT_EQ(doc.altChannelsSetup(), main);
    EXPECT_NE(doc.channelsSetup(), main);
    EXPECT_EQ(doc.channelsSetup()->numberOfChannels(), 100);
    // The second toggle swaps the same two objects back, which is why identity with main is
    // compared and not just the channel count.
    doc.toggleAlternateChannelsSetup();
    EXPECT_EQ(doc.channelsSetup(), main);
    EXPECT_FALSE(doc.usingAlternateChannelsSetup());
    // Removing the alternate drops only that one; the patch in use remains the same object.
    doc.removeAltPatch();
    EXPECT_FALSE(doc.altChannelsSetup());
    EXPECT_EQ(doc.channelsSetup(), main);

    EXPECT_EQ(doc.subindexForSubindexString(QStringLiteral("12")), 12);
    // The subindex is the part after the dot: 5.3 gives 3, and the channel number 5 is left out.
    EXPECT_EQ(doc.subindexFromChannelDotString(QStringLiteral("5.3")), 3);
    // Without a title a parameter is named by its number; below 1 it has no name.
    EXPECT_FALSE(doc.titleForSubindex(0).isEmpty());
    EXPECT_EQ(doc.titleForSubindex(77), QStringLiteral("77"));
    EXPECT_TRUE(doc.titleForSubindex(-1).isNull());
}

TEST_F(DocumentModelTest, PatchLockAndUndoableDefaultTimes)
{
    // Takes the place of a modal alert: it notes the message and returns 0 at once, so the test
    // never waits for a user.
    struct Recorder : AlertPresenter
    {
        int runModal(const AlertRequest &request) override
        {
            messages << request.messageText;
            return 0;
        }
        QStringList messages;
    };
    auto recorder = std::make_shared<Recorder>();
    // The presenter is set through a static call and not on the document, so it would outlive this
    // test if it were not reset to null below.
    AlertPresenter::setCurrent(recorder);
    EXPECT_TRUE(doc.patchOperationOK());
    doc.setPatchIsLocked(true);
    EXPECT_FALSE(doc.patchOperationOK());
    // One message after two calls shows that the unlocked patch passed without an alert and that
    // the locked one raised exactly one.
    EXPECT_EQ(recorder->messages, QStringList{QStringLiteral("Patch Locked!")});
    AlertPresenter::setCurrent(nullptr);

    const QString before = doc.defaultFadeTimeString();
    doc.undoManager().beginUndoGrouping();
    doc.setUndoableDefaultFadeTimeString(QStringLiteral("2.5"));
    doc.undoManager().endUndoGrouping();
    // The undoable setter stores a number and the getter prints it with six decimals, so 2.5 reads
    // back as 2.500000 and not as the text that was typed.
    EXPECT_EQ(doc.defaultFadeTimeString(), QStringLiteral("2.500000"));
    doc.undoManager().undo();
    EXPECT_EQ(doc.defaultFadeTimeString(), before);

    // The plain setters take a text's float value and register nothing.
    doc.undoManager().removeAllActions();
    doc.setDefaultFadeTime(QStringLiteral("3.25"));
    // Parsing skips leading blanks and stops at the first character that is not part of a number:
    // " 7s" gives 7, and "x", with no digits at all, gives 0.
    doc.setDefaultDownFadeTime(QStringLiteral(" 7s"));
    doc.setDefaultDelayTime(QStringLiteral("x"));
    EXPECT_EQ(doc.cues()->defaultUpTime(), 3.25f);
    EXPECT_EQ(doc.cues()->defaultDownTime(), 7.0f);
    EXPECT_EQ(doc.cues()->defaultDelayTime(), 0.0f);
    EXPECT_FALSE(doc.undoManager().canUndo());
    // Each undoable form brings back its own old text, down and delay too.
    doc.undoManager().beginUndoGrouping();
    // The old values here are the 7 and 0 left by the plain setters. Both edits share a group, so
    // a single undo must restore 7 for down and 0 for delay without mixing them up, and a single
    // redo must bring back 1 and 2.
    doc.setUndoableDefaultDownFadeTimeString(QStringLiteral("1"));
    doc.setUndoableDefaultDelayTimeString(QStringLiteral("2"));
    doc.undoManager().endUndoGrouping();
    EXPECT_EQ(doc.defaultDownFadeTimeString(), QStringLiteral("1.000000"));
    EXPECT_EQ(doc.defaultDelayTimeString(), QStringLiteral("2.000000"));
    doc.undoManager().undo();
    EXPECT_EQ(doc.cues()->defaultDownTime(), 7.0f);
    EXPECT_EQ(doc.cues()->defaultDelayTime(), 0.0f);
    doc.undoManager().redo();
    EXPECT_EQ(doc.cues()->defaultDownTime(), 1.0f);
    EXPECT_EQ(doc.cues()->defaultDelayTime(), 2.0f);
}

TEST_F(DocumentModelTest, SubindexListsCanBeReplaced)
{
    auto user = QZSubindexList::emptySubindexList();
    user->addSubindexRefWithSubindexIndexKey(1001, 0, QStringLiteral("Haze"));
    doc.setUserDefinedSubchannels(user);
    EXPECT_EQ(doc.userDefinedSubchannels(), user);
    // The lookups below come after this refresh, which follows the installing of the user's list;
    // from then on 1001 and Haze resolve to each other in both directions.
    doc.updateSubindexList();
    EXPECT_EQ(doc.subindexForTitle(QStringLiteral("Haze")), 1001);
    EXPECT_EQ(doc.titleForSubindex(1001), QStringLiteral("Haze"));

    auto list = QZSubindexList::emptySubindexList();
    doc.setSubindexList(list);
    EXPECT_EQ(doc.subindexList(), list);
    // Null is ignored by both setters: the document keeps the lists it had, so neither can be
    // emptied this way.
    doc.setSubindexList(nullptr);
    doc.setUserDefinedSubchannels(nullptr);
    EXPECT_EQ(doc.subindexList(), list);
    EXPECT_EQ(doc.userDefinedSubchannels(), user);
}

TEST_F(DocumentModelTest, PatchChangesRebuildTheOutputSlots)
{
    ASSERT_EQ(doc.channelsSetup()->numberOfSubchannelRefs(), 100);
    // One step of the table: a label printed when a check fails, the change to apply, and the
    // channel count expected after it.
    struct Change
    {
        const char *what;
        std::function<void()> apply;
        qint64 channels;
    };
    // The steps build on each other and must stay in this order: 100 channels are cut to 24, the
    // insert makes 25, the delete returns to 24, and the toggles and copies keep 24 while changing
    // which patch is in use.
    const QList<Change> changes{
        {"count", [&] { doc.setUndoableNumberOfChannels(24); }, 24},
        {"insert", [&] { doc.undoableInsertChannel(1); }, 25},
        {"delete", [&] { doc.undoableDeleteChannel(25); }, 24},
        {"toggle to a copy", [&] { doc.toggleAlternateChannelsSetup(); }, 24},
        {"copy of the main patch", [&] { doc.copyMainPatch(); }, 24},
        {"toggle back", [&] { doc.toggleAlternateChannelsSetup(); }, 24},
        {"copy of the alternate", [&] { doc.copyAltPatch(); }, 24},
    };
    for (const auto &change : changes) {
        change.apply();
        EXPECT_EQ(doc.numberOfChannels(), change.channels) << change.what;
        // The patch in use has the slots its channels make (a copy starts with none).
        const qint64 slots = doc.channelsSetup()->copy()->makeSubchannelRefs();
        // Without this lower bound, the comparison below would also hold if both sides had no
        // slots at all.
        EXPECT_GT(slots, 20) << change.what;
        EXPECT_EQ(doc.channelsSetup()->numberOfSubchannelRefs(), slots) << change.what;
    }
}

TEST_F(DocumentModelTest, PatchTableLevelsAndListInstallWithoutUndo)
{
    auto one = add(doc.cues(), 1);
    doc.setMasterDisplayMode(0);
    doc.setCurrentQZCue(one);
    doc.setCurrentSubindex(0);
    doc.undoManager().beginUndoGrouping();
    // The reference takes the subindex first and the channel second, so (0, 7) means channel 7,
    // subindex 0. The typed text is turned into the level 55.5 and stored in the current cue.
    doc.levelChangedInPatchTableFor(QStringLiteral("55.5"), QZSubindexRef(0, 7));
    doc.undoManager().endUndoGrouping();
    EXPECT_EQ(one->levelForChannelSubindex(7, 0), 55.5);
    // Typing a level also marks the channel in that cue, so the undo below has to take back both
    // the level and the mark.
    EXPECT_TRUE(one->markForChannelSubindex(7, 0));
    EXPECT_EQ(doc.levelStringForCurrentSubindexOfChannel(7), doc.levelStringForPatchTableSubindexRef(QZSubindexRef(0, 7)));
    EXPECT_EQ(doc.levelStringForCurrentSubindexOfChannel(7), one->levelStringForChannelSubindex(7, 0));
    EXPECT_EQ(doc.levelStringForCurrentSubindexOfChannel(0), QStringLiteral(""));
    doc.undoManager().undo();
    EXPECT_EQ(one->levelForChannelSubindex(7, 0), 0.0);
    EXPECT_FALSE(one->markForChannelSubindex(7, 0));

    // A list installed for the mode keeps the current entry by number.
    auto copy = doc.cues()->copy();
    // The undo above left nothing on the undo stack, so the canUndo() check below shows that
    // installing the list registered nothing.
    doc.setCurrentCueList(copy);
    EXPECT_EQ(doc.cues(), copy);
    EXPECT_EQ(doc.currentQZCue(), copy->existingCueForCueNumber(1));
    EXPECT_FALSE(doc.undoManager().canUndo());
}

// Many level, mark and part edits in one group, the same channel set twice and two
// cues taking turns, with another edit between them: undo puts every old
// value back in one step, redo every new one, as often as asked.
TEST_F(DocumentModelTest, LevelAndMarkEditsOfAGroupUndoAndRedoAsOneStep)
{
    auto one = add(doc.cues(), 1);
    auto two = add(doc.cues(), 2);
    // These values differ from a new cue's defaults, so an undo that merely cleared the channels
    // would fail: level 5 and the mark on channel 3 have to come back.
    one->setChannelSubindexLevel(1, 0, 5);
    one->setChannelSubindexMark(3, 0, true);
    ASSERT_GE(doc.numberOfChannels(), 3);
    // Channel 1 of the first cue goes from 5 to 10 to 20, with an edit of the second cue in
    // between. Undo must therefore end at 5 and not at the intermediate 10, and redo must end at
    // 20.
    const auto edit = [&] {
        doc.undoManager().beginUndoGrouping();
        doc.setCueChannelSubindexLevel(one, 1, 0, 10);
        doc.setCueChannelSubindexMark(one, 1, 0, true);
        doc.setCueChannelSubindexLevel(two, 1, 0, 30);
        doc.setCueChannelSubindexLevel(one, 1, 0, 20);
        // A text edit between level edits checks that the order holds when different kinds of
        // change share a group.
        doc.setCueWhat(one, CTAttributedString(QStringLiteral("Edited")));
        doc.setCueChannelSubindexLevel(one, 2, 0, 40);
        doc.setCueChannelSubindexPart(one, 2, 0, 2);
        doc.setCueChannelSubindexMark(one, 3, 0, false);
        doc.setCueChannelSubindexLevel(one, doc.numberOfChannels() + 1, 0, 50); // outside the patch
        doc.undoManager().endUndoGrouping();
    };
    const auto expectOld = [&] {
        EXPECT_EQ(one->levelForChannelSubindex(1, 0), 5.0);
        EXPECT_FALSE(one->markForChannelSubindex(1, 0));
        EXPECT_EQ(two->levelForChannelSubindex(1, 0), 0.0);
        EXPECT_EQ(one->levelForChannelSubindex(2, 0), 0.0);
        EXPECT_EQ(one->partForChannelSubindex(2, 0), 0);
        EXPECT_TRUE(one->markForChannelSubindex(3, 0));
        // A cue may have no text at all, so the pointer is tested before the string is read.
        EXPECT_FALSE(one->what() && one->what()->string() == QStringLiteral("Edited"));
    };
    const auto expectNew = [&] {
        EXPECT_EQ(one->levelForChannelSubindex(1, 0), 20.0);
        EXPECT_TRUE(one->markForChannelSubindex(1, 0));
        EXPECT_EQ(two->levelForChannelSubindex(1, 0), 30.0);
        EXPECT_EQ(one->levelForChannelSubindex(2, 0), 40.0);
        EXPECT_EQ(one->partForChannelSubindex(2, 0), 2);
        EXPECT_FALSE(one->markForChannelSubindex(3, 0));
        EXPECT_EQ(one->what()->string(), QStringLiteral("Edited"));
    };
    edit();
    expectNew();
    EXPECT_EQ(doc.undoManager().undoGroupCount(), 1);
    // The second round shows that redo registers a full undo again, and that the values do not
    // drift when the pair is repeated.
    for (int round = 0; round < 2; ++round) {
        doc.undoManager().undo();
        expectOld();
        EXPECT_FALSE(doc.undoManager().canUndo());
        doc.undoManager().redo();
        expectNew();
        EXPECT_FALSE(doc.undoManager().canRedo());
    }
}

// The analysis sums up a cue's levels by patch group, one line for each group at its level, and
// adds them to the cue's text. Channels 1 and 2 both stand at 80 in Front and so share the line
// Front@80, while channel 5 gives Side@100.
TEST_F(DocumentModelTest, AnalyzeCuesAppendsToWhatUndoably)
{
    for (qint64 c : {1, 2})
        doc.channelsSetup()->partForChannelNumberSubindex(c, 0)->setGroup(QStringLiteral("Front"));
    doc.channelsSetup()->partForChannelNumberSubindex(5, 0)->setGroup(QStringLiteral("Side"));
    auto titled = add(doc.cues(), 1);
    auto placeholder = add(doc.cues(), 2);
    auto dark = add(doc.cues(), 3);
    // The title carries its own font and colour so that the test can tell whether the appended
    // text leaves the existing attributes alone.
    const CTAttributedString title(QStringLiteral("Opening"), CTTextAttributes::fontWithTextColor("Helvetica", 12, true));
    titled->setWhat(title);
    placeholder->setWhat(CTAttributedString(QStringLiteral(" ")));
    dark->setWhat(CTAttributedString(QStringLiteral("Blackout")));
    // Each cue is analysed as it plays: the placeholder records nothing and
    // holds the title's levels, which tracked into it as they were recorded;
    // the dark cue records its zeros.
    doc.setTrackingMode(true);
    doc.undoManager().beginUndoGrouping();
    const auto record = [&](const std::shared_ptr<QZCue> &cue, qint64 channel, float level) {
        doc.recordCueChannelSubindexLevel(cue, channel, 0, level);
    };
    record(titled, 1, 80);
    record(titled, 2, 80);
    record(titled, 5, 100);
    for (qint64 channel : {1, 2, 5})
        record(dark, channel, 0);
    doc.undoManager().endUndoGrouping();
    // Recording the levels was undoable too. Dropping those actions leaves the analysis as the
    // only thing the undo below can revert.
    doc.undoManager().removeAllActions();

    doc.undoManager().beginUndoGrouping();
    doc.analyzeCues(doc.cues());
    doc.undoManager().endUndoGrouping();
    EXPECT_EQ(titled->what()->string(), QStringLiteral("Opening\nFront@80\nSide@100\n"));
    EXPECT_EQ(*titled->what()->attributesAtIndex(0), title.runs().at(0).attributes); // kept
    // Opening fills indexes 0 to 6 and the line break is at 7, so index 8 is the first letter of
    // the added text, which is set in size 9.
    EXPECT_EQ(titled->what()->attributesAtIndex(8)->fontSize, 9.0);
    EXPECT_EQ(placeholder->what()->string(), QStringLiteral("Front@80\nSide@100\n")); // the placeholder is replaced
    EXPECT_EQ(dark->what()->string(), QStringLiteral("Blackout"));        // nothing to say, nothing added
    doc.undoManager().undo();
    // Compares the attributed strings as a whole, so the fonts must return along with the
    // characters.
    EXPECT_EQ(*titled->what(), title);
    EXPECT_EQ(placeholder->what()->string(), QStringLiteral(" "));
}

TEST_F(DocumentModelTest, SelectingACueChangesNoLevelAndPatchHilitedToPatches)
{
    auto one = add(doc.cues(), 1);
    auto two = add(doc.cues(), 2);
    // Only the first cue gets the level. With tracking on, selecting the second must not carry the
    // 40 over into it.
    one->setChannelSubindexLevel(3, 0, 40);
    doc.setTrackingMode(true);
    doc.setMasterDisplayMode(0);
    doc.setCurrentCueAndUpdate(two);
    EXPECT_EQ(doc.currentQZCueForCuesheet(), two);
    // A cue plays what it holds: selecting it reads it and writes nothing.
    EXPECT_EQ(two->levelForChannelSubindex(3, 0), 0.0);
    EXPECT_EQ(doc.playedLevelForCueChannelSubindex(*two, 3, 0), 0.0);
    doc.setDisplayMode(1);
    // Null stands for no particular choice: in mode 1 it selects the groups' initial entry and
    // does not leave the current group empty.
    doc.setCurrentCueAndUpdate(nullptr);
    EXPECT_EQ(doc.currentQZGroup(), doc.groups()->initialCue());
    auto sub = add(doc.subs(), 3);
    doc.setSubListSelectedCue(sub); // outside sub display: only the current sub
    EXPECT_EQ(doc.currentQZSub(), sub);
    EXPECT_EQ(doc.displayMode(), 1);

    // The highlighted channel goes to the address given (the patch is
    // swapped for an edited copy, so it is asked for again each time).
    doc.channelsSetup()->setHighlightForChannelAtNumber(true, 5);
    EXPECT_TRUE(doc.patchHilitedTo(QStringLiteral("300")));
    EXPECT_EQ(doc.channelsSetup()->partForChannelNumberSubindex(5, 0)->baseAddress(), 300);
    doc.channelsSetup()->unhilightAllChannelTemplates();
    // With no channel highlighted, the call reports false and changes nothing, so channel 5 stays
    // at 300 and does not move to 310.
    EXPECT_FALSE(doc.patchHilitedTo(QStringLiteral("310"))); // nothing highlighted
    EXPECT_EQ(doc.channelsSetup()->partForChannelNumberSubindex(5, 0)->baseAddress(), 300);
}

TEST_F(DocumentModelTest, ClearOrUnpatchAsksAndUndoes)
{
    // Plays the user's part: it returns the button chosen by the test and keeps the titles
    // offered, so that their number can be checked.
    struct Answer : AlertPresenter
    {
        int runModal(const AlertRequest &request) override
        {
            buttons = request.buttonTitles;
            return button;
        }
        int button = 0;
        QStringList buttons;
    };
    auto answer = std::make_shared<Answer>();
    AlertPresenter::setCurrent(answer);
    // Looks the part up afresh at each call, because clearing and undoing can change which patch
    // or part is there. The result may be null once the patch has been cleared.
    const auto address = [&] { return doc.channelsSetup()->partForChannelNumberSubindex(7, 0); };
    const qint64 before = address()->baseAddress();
    // Channel 7 must start out patched, or the check that its address has changed would prove
    // nothing.
    ASSERT_GT(before, 0);
    for (int button : {0, 1, 2}) {
        answer->button = button;
        // The group is opened for button 0 as well. That answer makes no change, and the group
        // left empty must not count as something to undo.
        doc.undoManager().beginUndoGrouping();
        EXPECT_EQ(doc.clearOrUnpatch(), button);
        doc.undoManager().endUndoGrouping();
        EXPECT_EQ(answer->buttons.size(), 3);
        if (button == 0) {
            EXPECT_FALSE(doc.undoManager().canUndo());
            continue;
        }
        const auto part = address();
        // Either outcome counts as unpatched: the channel has no part any more, or it has one with
        // a different address.
        EXPECT_TRUE(!part || part->baseAddress() != before) << button;
        doc.undoManager().undo();
        ASSERT_TRUE(address()) << button;
        EXPECT_EQ(address()->baseAddress(), before) << button;
        EXPECT_EQ(doc.numberOfChannels(), 100) << button;
    }
    AlertPresenter::setCurrent(nullptr);
}

TEST_F(DocumentModelTest, ReplacementsOfAPatchOrTranslationsUndoToTheObjectBefore)
{
    CTUndoManager &undo = doc.undoManager();
    const auto inUse = doc.channelsSetup();
    const auto translations = doc.channelTranslations();
    // The alternate alone: the patch in use stays as it is through undo and redo.
    const auto alternate = inUse->copy();
    undo.beginUndoGrouping();
    // Both replacements lie in one group, so one undo must remove the alternate and bring back the
    // earlier translations object together.
    doc.setAlternateChannelsSetupWithUndo(alternate);
    doc.setChannelTranslationsWithUndo(QZChannelTranslations::channelTranslations());
    undo.endUndoGrouping();
    EXPECT_EQ(doc.altChannelsSetup(), alternate);
    EXPECT_NE(doc.channelTranslations(), translations);
    undo.undo();
    EXPECT_FALSE(doc.altChannelsSetup());
    EXPECT_EQ(doc.channelTranslations(), translations);
    EXPECT_EQ(doc.channelsSetup(), inUse);
    undo.redo();
    EXPECT_EQ(doc.altChannelsSetup(), alternate);
    EXPECT_EQ(doc.channelsSetup(), inUse);

    // Patching in place comes back as the patch it was.
    doc.channelsSetup()->unpatchAll();
    // The group redone above is still on the stack; emptying it leaves the patching as the only
    // step to undo.
    undo.removeAllActions();
    undo.beginUndoGrouping();
    doc.patchOneToOne();
    undo.endUndoGrouping();
    EXPECT_EQ(doc.channelsSetup()->partForChannelNumberSubindex(9, 0)->baseAddress(), 9);
    undo.undo();
    const auto part = doc.channelsSetup()->partForChannelNumberSubindex(9, 0);
    EXPECT_TRUE(!part || part->baseAddress() != 9);
    EXPECT_EQ(doc.numberOfChannels(), 100);
}

// Patching after a clear has to create the channels' parts again, since a cue can only be given a
// level at an address the patch knows.
TEST_F(DocumentModelTest, PatchingOneToOneAfterAClearLetsCuesTakeLevels)
{
    auto cue = add(doc.cues(), 1);
    doc.clearPatch();
    doc.patchOneToOne();
    ASSERT_TRUE(doc.channelsSetup()->partForChannelNumberSubindex(12, 0));
    doc.setCueChannelSubindexLevel(cue, 12, 0, 40);
    EXPECT_FLOAT_EQ(cue->levelForChannelSubindex(12, 0), 40);
    // The level went into the stored cue alone; the live cue, which has not been made to play it,
    // still reads 0.
    EXPECT_FLOAT_EQ(doc.liveCue()->levelForChannelSubindex(12, 0), 0);
}
