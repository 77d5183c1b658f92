/*
 * Runs whole commands through the command line and checks what they do to cues, groups, subs, the
 * patch and the output. Handlers supplies run(), which hands over a finished command at once,
 * while type() feeds the keys a user would press. GroupsAndSubs adds a stored group and sub for
 * the commands that change or overwrite them. Questions and reports are recorded in alerts->asked,
 * with alerts->answer as the reply, and the reason for a refused record number is fetched with
 * exchangeLastRefusal(). Undo is checked on levels, on the patch and, for the structural commands,
 * on the bytes of the show file.
 */
#include "CommandLineFixture.h"

#include "cues/QZSub.h"
#include "patch/QZSubindexRef.h"
#include "platform/CTUserDefaults.h"
#include "playback/QZFadeBuffer.h"

using namespace tessaline;
using namespace tessaline::test;

namespace {

class Handlers : public CommandLineTest
{
protected:
    void run(const char *command) { cl->interpretExternalCommandString(QString::fromLatin1(command)); }
    // Cue n with channel 1 at the level.
    std::shared_ptr<QZCue> makeCue(float n, float level)
    {
        auto c = doc.cues()->cueForCueNumberCreateChannelsSetup(n, true, doc.channelsSetup().get());
        c->setChannelSubindexLevel(1, 0, level);
        c->setChannelSubindexMark(1, 0, true); // recorded in the cue
        return c;
    }
    // Numbers in list order, so a comparison also catches a wrong order or an extra cue.
    QList<float> numbers() const
    {
        QList<float> result;
        for (qint64 i = 0; i < doc.cues()->count(); ++i)
            result.append(doc.cues()->cueAtIndex(i)->number());
        return result;
    }
    // The command's effect must undo to the exact show file and redo to it again.
    void expectUndoRedoExact(const char *command)
    {
        SCOPED_TRACE(command);
        // Whole files are compared, so a change to anything the file stores counts, not just
        // levels. One undo() must reach the old file, so the command has to register its changes
        // as a single step. The show is left redone, and calls in a row build on each other.
        const QByteArray before = showFile();
        run(command);
        const QByteArray after = showFile();
        EXPECT_NE(after, before) << command;
        ASSERT_TRUE(doc.undoManager().canUndo()) << command;
        doc.undoManager().undo();
        EXPECT_EQ(showFile(), before) << command;
        doc.undoManager().redo();
        EXPECT_EQ(showFile(), after) << command;
    }
};

TEST_F(Handlers, RecordInANewShowRenumbersCueZero)
{
    doc.setModeToLive(false);
    // The record turns this cue 0 into cue 3 instead of adding a second cue beside it, so the list
    // ends with one entry.
    cue()->setNumber(0);
    run("1@50");
    run("record:3");
    EXPECT_EQ(numbers(), (QList<float>{3}));
    EXPECT_FLOAT_EQ(cueNumber(3)->levelForChannelSubindex(1, 0), 50);
}

// The lists show a cue number with one fraction digit: a record takes
// numbers in tenths, and a finer one is refused with the reason (it would
// make a cue that reads like another, or reads "0").
TEST_F(Handlers, RecordTakesOnlyNumbersTheListsShowApart)
{
    run("1@40");
    run("record:2.5");
    for (const char *refused : {"record:2.502", "record:0.001", "record!:5.01", "record:2.5005"}) {
        // Taking the stored refusal also resets it, so the text found after the run belongs to
        // this command.
        cl->exchangeLastRefusal(QString());
        run(refused);
        EXPECT_TRUE(cl->exchangeLastRefusal(QString()).contains(QStringLiteral("is not a cue number"))) << refused;
    }
    EXPECT_EQ(numbers(), (QList<float>{1, 2.5f}));
    EXPECT_TRUE(alerts->asked.empty());
    run("record:2.50");
    EXPECT_EQ(alerts->asked.size(), 1u) << "2.50 is cue 2.5";
    EXPECT_EQ(numbers().size(), 2);
}

TEST_F(Handlers, RecordOverARangeAsksOnce)
{
    // Cue 6 is the one number of 5>8 already in the list, which is enough for a question about the
    // whole range. Once that is accepted, 5, 7 and 8 are created and 6 goes from 10 to 70.
    makeCue(6, 10);
    run("1@70");
    run("record:5>8");
    EXPECT_EQ(alerts->asked.size(), 1u);
    EXPECT_EQ(numbers(), (QList<float>{1, 5, 6, 7, 8}));
    EXPECT_FLOAT_EQ(cueNumber(6)->levelForChannelSubindex(1, 0), 70);
    run("record!:5>8");
    EXPECT_EQ(alerts->asked.size(), 1u) << "the overwrite form never asks";
}

TEST_F(Handlers, OverwriteAsksAndCancelKeepsTheCue)
{
    makeCue(5, 10);
    run("1@70");
    // Answer 1 cancels and 0 goes ahead, so the cue keeps its 10 the first time and takes 70 the
    // second.
    alerts->answer = 1;
    run("record:5");
    ASSERT_EQ(alerts->asked.size(), 1u);
    EXPECT_FLOAT_EQ(cueNumber(5)->levelForChannelSubindex(1, 0), 10);
    alerts->answer = 0;
    run("record:5");
    EXPECT_FLOAT_EQ(cueNumber(5)->levelForChannelSubindex(1, 0), 70);
}

TEST_F(Handlers, ChannelRecordTakesOnlyTheTypedChannels)
{
    run("1>4@60");
    // Channel 3 is at 60 too, so the 0 it has in cue 3 comes from the typed list 1>2 limiting the
    // record.
    run("1>2@record:3");
    const auto c = cueNumber(3);
    ASSERT_TRUE(c);
    EXPECT_FLOAT_EQ(c->levelForChannelSubindex(2, 0), 60);
    EXPECT_FLOAT_EQ(c->levelForChannelSubindex(3, 0), 0);
}

TEST_F(Handlers, CopiesAndMoves)
{
    doc.setModeToLive(false);
    makeCue(5, 50);
    makeCue(6, 60);
    makeCue(7, 70);
    // A list after copyTo: puts the same cue on both numbers. A range copied to one number keeps
    // its spacing: 5>7 to 20 makes 20, 21 and 22, so cue 7 with its 70 lands on 22.
    run("cue:5copyTo:10&12");
    EXPECT_FLOAT_EQ(cueNumber(10)->levelForChannelSubindex(1, 0), 50);
    EXPECT_FLOAT_EQ(cueNumber(12)->levelForChannelSubindex(1, 0), 50);
    run("cue:5>7copyTo:20");
    EXPECT_FLOAT_EQ(cueNumber(22)->levelForChannelSubindex(1, 0), 70);
    // Moving up goes highest first, so no cue lands on one still to move.
    run("cue:5>7moveTo:6");
    // 7 goes to 8, then 6 to 7, then 5 to 6. The targets 6 and 7 are held by cues that move away
    // themselves, so no overwrite question is due.
    EXPECT_TRUE(alerts->asked.empty());
    EXPECT_FALSE(cueNumber(5));
    EXPECT_FLOAT_EQ(cueNumber(6)->levelForChannelSubindex(1, 0), 50);
    EXPECT_FLOAT_EQ(cueNumber(8)->levelForChannelSubindex(1, 0), 70);
    // There is no cue 99, so nothing moves and no cue 3 appears.
    run("cue:99moveTo:3");
    EXPECT_FALSE(cueNumber(3));
    // Without "cue:" they act on the current cue.
    doc.setCurrentQZCue(cueNumber(6));
    run("copyTo:30");
    EXPECT_FLOAT_EQ(cueNumber(30)->levelForChannelSubindex(1, 0), 50);
    doc.setCurrentQZCue(cueNumber(8));
    run("moveTo:40");
    EXPECT_FALSE(cueNumber(8));
    EXPECT_FLOAT_EQ(cueNumber(40)->levelForChannelSubindex(1, 0), 70);
}

TEST_F(Handlers, StructuralCommandsUndoAndRedoExactly)
{
    doc.setModeToLive(false);
    makeCue(5, 50);
    makeCue(6, 60);
    run("2@30");
    // Actions left by the setup could make canUndo() true before the command under test has
    // registered anything.
    doc.undoManager().removeAllActions();
    // The order matters, as the commands share one show: record:7 adds a cue, record:6 overwrites
    // one, and the move carries cue 5 along with the times set just before.
    for (const char *command : {"record:7", "record:6", "1>3@record:8", "cue:5copyTo:9", "cue:5time:3downtime:4",
                                "cue:5>6moveTo:20", "3@45"})
        expectUndoRedoExact(command);
}

TEST_F(Handlers, CueTimesOnSeveralCues)
{
    makeCue(1, 10);
    makeCue(2, 20);
    run("cue:1>2time:3downtime:4follow:1");
    for (float n : {1.0f, 2.0f}) {
        EXPECT_DOUBLE_EQ(cueNumber(n)->up(), 3);
        EXPECT_DOUBLE_EQ(cueNumber(n)->down(), 4);
        EXPECT_DOUBLE_EQ(cueNumber(n)->followon(), 1);
    }
}

TEST_F(Handlers, PatchForms)
{
    // Gives the channel patched at an address: index() counts from 0, hence the added 1, and 0
    // stands for an address without a channel.
    const auto channelAt = [this](qint64 address) {
        const auto ref = doc.channelsSetup()->channelAndSubindexForAddress(address);
        return ref ? ref->index() + 1 : qint64(0);
    };
    // Addresses stand before the "@" and the channel after it, so four addresses end up on channel
    // 1.
    run("patch:1>4@1p1");
    for (qint64 a = 1; a <= 4; ++a)
        EXPECT_EQ(channelAt(a), 1) << a;
    // Address 0 takes channel 5 off its address, and the undo puts it back.
    run("patch:0@5");
    EXPECT_NE(channelAt(5), 5);
    doc.undoManager().undo();
    EXPECT_EQ(channelAt(5), 5);
    // Ranges beyond the addresses are refused, not walked.
    run("patch:1>2000000000@7");
    EXPECT_EQ(channelAt(7), 7);
    run("patch:1@2.1");
    EXPECT_EQ(channelAt(1), 1) << "subchannels are not patched directly";
}

TEST_F(Handlers, DimmerCheckReachesTheOutputOnTheNextPass)
{
    run("dimmer:5@50");
    pass();
    // The output array counts from 0, so dimmer 5 is levels[4]; 50 percent of 255 is 127.5, which
    // goes out as 128.
    EXPECT_EQ(out->levels[4], 128);
    EXPECT_EQ(out->levels[5], 0);
    ASSERT_FALSE(feedback.dimmers.empty());
    EXPECT_EQ(feedback.dimmers.back(), QStringLiteral("5"));
    // Dimmers and profiles outside their ranges are refused.
    run("dimmer:7000@50");
    // The refused 7000 leaves the check on dimmer 5, just as the refused profile below leaves the
    // 0 that was there.
    EXPECT_EQ(playback->fadeBuffer()->dimmerToCheck(), 5);
    run("dimmer:5profile200");
    EXPECT_EQ(playback->fadeBuffer()->profileForDimmer(5), 0);
    run("dimmer:5profile3");
    EXPECT_EQ(playback->fadeBuffer()->profileForDimmer(5), 3);
}

TEST_F(Handlers, GroupAndSubLevels)
{
    const auto setup = doc.channelsSetup();
    auto group = doc.groups()->cueForNumberStringCreateChannelsSetup(QStringLiteral("3"), true, setup.get());
    for (int ch = 1; ch <= 3; ++ch) {
        group->setChannelSubindexLevel(ch, 0, 100);
        // The marks say which channels the group sets, so they go with the levels; channel 4 has
        // neither and stays at 0.
        group->setChannelSubindexMark(ch, 0, true);
    }
    run("g3@50");
    EXPECT_FLOAT_EQ(level(2), 50);
    EXPECT_FLOAT_EQ(level(4), 0);
    // The level is left out of the last command, so a level typed next can act on the same group.
    EXPECT_EQ(cl->lastCommand(), QStringLiteral("group: 3"));
    doc.undoManager().undo();
    EXPECT_FLOAT_EQ(level(2), 0);

    auto sub = doc.subs()->cueForNumberStringCreateChannelsSetup(QStringLiteral("2"), true, setup.get());
    run("s2@40");
    EXPECT_DOUBLE_EQ(dynamic_cast<QZSub &>(*sub).masterLevel(), 40);
}

TEST_F(Handlers, FindListsUnusedAddresses)
{
    // The untouched patch leaves no address up to 100 free, and the report still comes, with its
    // heading and a closing line that says so.
    run("find:");
    ASSERT_EQ(alerts->asked.size(), 1u);
    EXPECT_TRUE(alerts->asked.front().startsWith(QStringLiteral("Unused addresses up to 100:")));
    EXPECT_TRUE(alerts->asked.front().endsWith(QStringLiteral("No unused addresses found.")));
}

} // namespace

namespace {

class GroupsAndSubs : public Handlers
{
protected:
    GroupsAndSubs()
    {
        const auto setup = doc.channelsSetup();
        group = doc.groups()->cueForNumberStringCreateChannelsSetup(QStringLiteral("4"), true, setup.get());
        for (int ch = 1; ch <= 2; ++ch) {
            group->setChannelSubindexLevel(ch, 0, 100);
            group->setChannelSubindexMark(ch, 0, true);
        }
        sub = std::dynamic_pointer_cast<QZSub>(
            doc.subs()->cueForNumberStringCreateChannelsSetup(QStringLiteral("2"), true, setup.get()));
    }
    // Taken before the test body runs. After a record that adds an entry to the list, this pointer
    // may no longer be the list's own entry.
    std::shared_ptr<QZCue> group;
    std::shared_ptr<QZSub> sub;
};

// A wheel on a group or sub typed on the line moves that level and shows it.
TEST_F(GroupsAndSubs, WheelMovesTheTypedGroupOrSub)
{
    // 50 plus 12.6 is 62.6 and the fraction is dropped, so the line and the level both read 62.
    cl->setCommandFieldString(QStringLiteral("group: 4@50"));
    cl->deltaLevelsSwapPanTiltUndoable(12.6, false, true);
    EXPECT_EQ(cl->currentCommand(), QStringLiteral("group: 4@62"));
    EXPECT_FLOAT_EQ(level(1), 62);
    // With no level on the line, the first wheel step does not add its 5 but writes a starting
    // level, which is 00 for a group.
    cl->setCommandFieldString(QStringLiteral("group: 4"));
    cl->deltaLevelsSwapPanTiltUndoable(5, false, true);
    EXPECT_EQ(cl->currentCommand(), QStringLiteral("group: 4@00"));
    EXPECT_FLOAT_EQ(level(1), 0);

    // A sub starts from its master level, so the first step writes 40 and changes nothing. Once
    // @40 is on the line the wheel counts, and 40 minus 45 stops at 0.
    playback->setSubMasterLevel(*sub, 40);
    cl->setCommandFieldString(QStringLiteral("sub: 2"));
    cl->deltaLevelsSwapPanTiltUndoable(5, false, true);
    EXPECT_EQ(cl->currentCommand(), QStringLiteral("sub: 2@40"));
    EXPECT_DOUBLE_EQ(sub->masterLevel(), 40);
    cl->setCommandFieldString(QStringLiteral("sub: 2@40"));
    cl->deltaLevelsSwapPanTiltUndoable(-45, false, true);
    EXPECT_DOUBLE_EQ(sub->masterLevel(), 0);
}

TEST_F(GroupsAndSubs, UpdateGroupAndSubChannels)
{
    // An update needs an existing group: 9 is not in the list, so the command ends in an alert.
    run("Update group: 9");
    ASSERT_EQ(alerts->asked.size(), 1u);
    EXPECT_TRUE(alerts->asked.front().startsWith(QStringLiteral("Cannot Update:")));
    run("1@30");
    run("Update group: 4");
    EXPECT_FLOAT_EQ(group->levelForChannelSubindex(1, 0), 30);
    doc.undoManager().undo();
    EXPECT_FLOAT_EQ(group->levelForChannelSubindex(1, 0), 100);

    // parseCommandLine() is called directly here, without the keys that would have set the state,
    // so the state is first set from the same text.
    cl->setCommandStateWithString(QStringLiteral("sub: 2set5@60"));
    cl->parseCommandLine(QStringLiteral("sub: 2set5@60"));
    EXPECT_FLOAT_EQ(sub->levelForChannelSubindex(5, 0), 60);
}

TEST_F(GroupsAndSubs, IncludeGroupInTheCue)
{
    doc.setModeToLive(false);
    // The capital form includes the group instead of setting it at a level: the cue lists the
    // group's number in its presets, and channel 2 then reads the group's 100.
    run("Group:4");
    EXPECT_TRUE(alerts->asked.empty()) << "outside live mode nothing is asked";
    EXPECT_TRUE(cue()->presets().contains(QStringLiteral("4")));
    EXPECT_FLOAT_EQ(level(2), 100);
    EXPECT_EQ(cl->lastCommand(), QStringLiteral("Group: 4"));
}

} // namespace

namespace {

TEST_F(Handlers, BlockTrackingKeywords)
{
    doc.setModeToLive(false);
    makeCue(3, 30);
    // The small letter blocks and the capital unblocks. The undo takes back the unblock alone, so
    // the cue is blocked again.
    type(QStringLiteral("b3\r"));
    EXPECT_TRUE(cueNumber(3)->block());
    type(QStringLiteral("B3\r"));
    EXPECT_FALSE(cueNumber(3)->block());
    doc.undoManager().undo();
    EXPECT_TRUE(cueNumber(3)->block());
}

} // namespace

namespace {

// Numbers no cue can take, and ranges too long to record, make nothing.
TEST_F(Handlers, RefusedCueNumbersAndRanges)
{
    makeCue(5, 50);
    const QList<float> before = numbers();
    // 1e39 is beyond the largest float, about 3.4e38, and -3 is negative. Cue 5 exists, so the
    // copy and the move fail on their targets and not on a missing source. The long range is
    // refused whole, not recorded in part.
    for (const char *command : {"record:1e39", "record:1>5000", "cue:5copyTo:1e39", "cue:5moveTo:-3"})
        run(command);
    EXPECT_EQ(numbers(), before);
    EXPECT_TRUE(alerts->asked.empty());
}

} // namespace

namespace {

// A record into groups or subs: a channel record merges the typed channels
// into an existing sub, a whole record replaces a group's levels, and every
// question names the list it is about. In live mode a group takes the levels
// on stage with the live marks, which say what the group sets.
TEST_F(GroupsAndSubs, RecordQuestionsNameTheirListAndChannelRecordsMerge)
{
    run("1>6@100");
    // Releases the marks of 1>6 before 7>12 are set, so the recorded group has channel 1 unmarked
    // and 7 and 12 marked.
    run("unmark");
    run("7>12@50");
    type("rg2\r");
    const auto recorded = doc.groups()->existingCueForCueNumber(2);
    ASSERT_TRUE(recorded);
    for (qint64 ch : {1, 7, 12})
        EXPECT_EQ(recorded->markForChannelSubindex(ch, 0), ch >= 7) << ch;
    EXPECT_TRUE(alerts->asked.empty());

    doc.setModeToLive(false);
    doc.setDisplayMode(0);
    // The cue has channel 1 at 30 and channel 2 at 0 where group 4 holds 100 on both, so the
    // checks below can tell a replace from a merge.
    run("1@30");
    run("recordgroup:4");
    run("recordsub:1>3");
    // With sub 3 current in sub display, the 40 typed below goes into sub 3 and can reach sub 2
    // only through the merge.
    doc.setDisplayMode(2);
    doc.setCurrentQZSub(doc.subs()->cueForNumberStringCreateChannelsSetup(QStringLiteral("3"), true,
                                                                          doc.channelsSetup().get()));
    // Records that add entries install a copy of the list: look them up again.
    const auto subTwo = doc.subs()->existingCueForCueNumber(2);
    subTwo->setChannelSubindexLevel(1, 0, 20);
    type("7>12@40");
    type("7>12@rs2\r");
    EXPECT_EQ(alerts->asked, (std::vector<QString>{QStringLiteral("Group 4 exists. Replace?|"),
                                                   QStringLiteral("Subs 1>3: one or more exist. Replace?|"),
                                                   QStringLiteral("Sub 2 exists. Merge into it?|")}));
    const auto groupFour = doc.groups()->existingCueForCueNumber(4);
    EXPECT_FLOAT_EQ(groupFour->levelForChannelSubindex(1, 0), 30);
    EXPECT_FLOAT_EQ(groupFour->levelForChannelSubindex(2, 0), 0) << "the group took the cue's levels";
    EXPECT_FLOAT_EQ(subTwo->levelForChannelSubindex(7, 0), 40);
    EXPECT_FLOAT_EQ(subTwo->levelForChannelSubindex(1, 0), 20) << "the merge keeps the sub's other levels";
}

// "blind_after_record": a record into another list shows that list with the
// recorded entry current; without it the display stays where it was.
TEST_F(GroupsAndSubs, BlindAfterRecordShowsTheListRecordedInto)
{
    doc.setModeToLive(false);
    doc.setDisplayMode(0);
    run("1@30");
    run("recordgroup:5");
    EXPECT_EQ(doc.displayMode(), 0);
    // The preference is removed right after the command, before a failed check could end the test
    // and leave it set for later ones.
    CTUserDefaults::standardUserDefaults().setBoolForKey(true, QStringLiteral("blind_after_record"));
    run("recordgroup:6");
    CTUserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("blind_after_record"));
    EXPECT_EQ(doc.displayMode(), 1);
    ASSERT_TRUE(doc.currentQZGroup());
    EXPECT_FLOAT_EQ(doc.currentQZGroup()->number(), 6);
    EXPECT_FLOAT_EQ(doc.currentQZGroup()->levelForChannelSubindex(1, 0), 30);
}

} // namespace
