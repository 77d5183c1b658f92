/*
 * Drives QZEditActions against a three-cue show and checks which actions are enabled, what
 * performing one does to the show, and how it works with the command line. The fixture starts with
 * empty pasteboards and an empty undo stack, so what a test finds there comes from the test
 * itself. Actions go through perform(), which returns false for a disabled action, while channel
 * numbers reach doInsertChannel() and doDeleteChannel() as text. Results are read back from the
 * cues, the recorded alerts or the whole show file.
 */
#include "CommandLineFixture.h"

#include "commandline/QZEditActions.h"
#include "commandline/QZTrackingEditor.h"
#include "platform/Pasteboard.h"

using namespace tessaline;
using namespace tessaline::test;
using Action = QZEditActions::Action;

namespace {

// Cues 1 to 3 in cue display mode, cue 2 current, nothing highlighted.
class EditActionsTest : public CommandLineTest
{
protected:
    EditActionsTest()
    {
        // Both pasteboards are static state that outlives a test: a cue or levels copied earlier
        // would enable the paste actions that the first state expects to be disabled.
        Pasteboard::setGeneral(nullptr);
        QZTrackingEditor::setLevelsPasteboard({});
        doc.setModeToLive(false);
        doc.setDisplayMode(0);
        for (int n = 1; n <= 3; ++n)
            doc.cues()->cueForCueNumberCreateChannelsSetup(float(n), true, doc.channelsSetup().get());
        doc.setCurrentQZCue(cueNumber(2));
        // With grouping by event off and the setup's actions dropped from the stack, an undo in a
        // test takes back the action under test and not the creation of the cues.
        doc.undoManager().setGroupsByEvent(false);
        doc.undoManager().removeAllActions();
    }
    ~EditActionsTest() override
    {
        Pasteboard::setGeneral(nullptr);
        QZTrackingEditor::setLevelsPasteboard({});
    }
    QZEditActions actions{*cl};
};

} // namespace

TEST_F(EditActionsTest, EnabledRulesFollowTheShowsState)
{
    struct State
    {
        const char *name;
        std::function<void()> apply;
        // Lists just the actions the state is about; the others are not checked there.
        std::vector<std::pair<Action, bool>> expected;
    };
    // The states build on one another: each apply() runs on what the earlier rows left, so their
    // order matters. The part goes into cue 1 because the row before made that cue current, and
    // live mode comes last because the final check needs NextCue disabled.
    const std::vector<State> states{
        {"editing, nothing highlighted",
         [] {},
         {{Action::NextCue, true}, {Action::AddCue, true}, {Action::CopyCue, true}, {Action::PasteCues, false},
          {Action::MarkSelected, false}, {Action::PasteChannelLevels, false}, {Action::AutocreateGroups, false},
          {Action::TrackPrevious, true}, {Action::FlattenParts, false}, {Action::ClearLevels, true}}},
        {"a channel highlighted, a cue copied",
         [&] {
             doc.channelsSetup()->setHighlightForChannelAtNumber(true, 3);
             actions.perform(Action::CopyCue);
             actions.perform(Action::CopyChannelLevels);
         },
         {{Action::PasteCues, true}, {Action::MarkSelected, true}, {Action::PasteChannelLevels, true},
          {Action::AutoDelaySelectedChannels, true}}},
        {"the first cue current", [&] { doc.setCurrentQZCue(cueNumber(1)); }, {{Action::TrackPrevious, false}}},
        {"a part in the cue", [&] { cueNumber(1)->addNewPartWithIDName(1); }, {{Action::FlattenParts, true}}},
        {"group display", [&] { doc.setDisplayMode(1); }, {{Action::AutocreateGroups, true}}},
        {"live mode",
         [&] {
             doc.setDisplayMode(0);
             doc.setModeToLive(true);
         },
         // The stage is no entry of a list to copy.
         {{Action::NextCue, false}, {Action::PrevCue, false}, {Action::AddCue, false}, {Action::DeleteCue, false},
          {Action::CopyCue, false}, {Action::CutCue, false}, {Action::AutocreateGroups, false}}},
    };
    for (const State &state : states) {
        state.apply();
        for (const auto &[action, enabled] : state.expected)
            EXPECT_EQ(actions.isEnabled(action), enabled) << state.name << " action " << int(action);
    }
    // A disabled action does nothing.
    EXPECT_FALSE(actions.perform(Action::NextCue));
}

// Clearing is an edit of the levels the cue holds: each it changes is marked
// (the 10 it held, though the cue before holds 0), the rest stay unmarked.
TEST_F(EditActionsTest, ClearingTheCurrentSubindexMarksWhatItChanges)
{
    cueNumber(1)->setChannelSubindexLevel(6, 0, 45);
    cueNumber(2)->setChannelSubindexLevel(6, 0, 45);
    cueNumber(2)->setChannelSubindexLevel(7, 0, 10);
    // Taken after the levels are set, so a single undo has to bring back the 45 and the 10
    // together with their marks, byte for byte.
    const QByteArray before = showFile();
    ASSERT_TRUE(actions.perform(Action::ClearCurrentLevels));
    const auto cleared = cueNumber(2);
    EXPECT_EQ(cleared->levelForChannelSubindex(6, 0), 0);
    EXPECT_TRUE(cleared->markForChannelSubindex(6, 0));
    EXPECT_EQ(cleared->levelForChannelSubindex(7, 0), 0);
    EXPECT_TRUE(cleared->markForChannelSubindex(7, 0));
    EXPECT_FALSE(cleared->markForChannelSubindex(8, 0));
    doc.undoManager().undo();
    EXPECT_EQ(showFile(), before);
}

TEST_F(EditActionsTest, RunningLiveCueRefusesClearAllAndClearsTheSubindexThroughTheCommandLine)
{
    doc.setModeToLive(true);
    doc.liveCue()->setIsRunning(true);
    doc.liveCue()->setChannelSubindexLevel(100, 0, 80);
    // perform() returns true although nothing is cleared: the action was enabled and ran, and its
    // refusal shows in the alert and the untouched 80.
    ASSERT_TRUE(actions.perform(Action::ClearLevels));
    ASSERT_EQ(alerts->asked.size(), 1u);
    EXPECT_EQ(alerts->asked[0], "Can't clear all levels while cue is running!|");
    EXPECT_EQ(doc.liveCue()->levelForChannelSubindex(100, 0), 80);
    ASSERT_TRUE(actions.perform(Action::ClearCurrentLevels));
    EXPECT_EQ(doc.liveCue()->levelForChannelSubindex(100, 0), 0);
    doc.liveCue()->setIsRunning(false);
}

TEST_F(EditActionsTest, ChannelNumbersFromTheSheetsAndNavigation)
{
    // The show has 100 channels, so 101 lies one past the end.
    for (const char *ignored : {"", "-1", "101"})
        EXPECT_FALSE(actions.doDeleteChannel(ignored)) << ignored;
    EXPECT_FALSE(actions.doDeleteChannel("abc")) << "channel 0 is refused by the show";
    EXPECT_EQ(doc.numberOfChannels(), 100);
    EXPECT_TRUE(actions.doInsertChannel("5"));
    EXPECT_EQ(doc.numberOfChannels(), 101);
    EXPECT_TRUE(actions.doDeleteChannel("5"));
    EXPECT_EQ(doc.numberOfChannels(), 100);

    ASSERT_TRUE(actions.perform(Action::NextCue));
    EXPECT_EQ(doc.currentQZCue(), cueNumber(3));
    ASSERT_TRUE(actions.perform(Action::PrevCue));
    EXPECT_EQ(doc.currentQZCue(), cueNumber(2));
    // Autocreate in cue display mode is disabled and changes nothing.
    const auto groups = doc.groups();
    EXPECT_FALSE(actions.perform(Action::AutocreateGroups));
    EXPECT_EQ(doc.groups(), groups);
}

// Select Non-Zero Channels makes its selection the last command: "@" and a
// level on an empty line then set those channels, not the ones typed before.
TEST_F(EditActionsTest, SelectNonZeroChannelsIsWhatTheNextAtActsOn)
{
    // Channel 20 ends at zero but belongs to the last list typed, so an "@" acting on that old
    // list would raise it. Channel 4 is set on the cue directly, so it can enter the selection
    // only through its level.
    type(QStringLiteral("3&9@40"));
    type(QStringLiteral("20@00"));
    cueNumber(2)->setChannelSubindexLevel(4, 0, 10);
    ASSERT_TRUE(actions.perform(Action::SelectNonZeroChannels));
    EXPECT_EQ(cl->lastCommand(), QStringLiteral("3&4&9"));
    type(QStringLiteral("@75"));
    for (const qint64 channel : {3, 4, 9})
        EXPECT_NEAR(level(channel), 75, 0.01) << channel;
    EXPECT_EQ(level(20), 0) << "the channels typed before are left alone";
}
