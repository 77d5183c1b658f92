#include "CommandLineFixture.h"

#include "commandline/QZCommandLineView.h"
#include "commandline/QZTrackingEditor.h"
#include "cues/QZPart.h"

using namespace tessaline;
using namespace tessaline::test;

namespace {

// Cues 1 to 6 in cue display mode, channel 1 at 10 recorded in cue 1 and
// tracking on through the others; channel 1 highlighted.
class TrackingEditorTest : public CommandLineTest
{
protected:
    TrackingEditorTest()
    {
        doc.setModeToLive(false);
        doc.setDisplayMode(0);
        for (int n = 1; n <= 6; ++n)
            doc.cues()->cueForCueNumberCreateChannelsSetup(float(n), true, doc.channelsSetup().get());
        doc.setTrackingMode(true);
        // Recorded with tracking on: the level runs on into cues 2-6.
        doc.recordCueChannelSubindexLevel(cueNumber(1), 1, 0, 10);
        doc.channelsSetup()->setHighlightForChannelAtNumber(true, 1);
        doc.undoManager().setGroupsByEvent(false);
        doc.undoManager().removeAllActions();
    }
    QZTrackingEditor &tracking() { return cl->tracking(); }
    // Channel 1 of cues 1 to 6 as "level" or "level*" when marked.
    QStringList column()
    {
        QStringList out;
        for (int n = 1; n <= 6; ++n) {
            const auto c = cueNumber(float(n));
            out << QString::number(c->levelForChannelSubindex(1, 0)) + (c->markForChannelSubindex(1, 0) ? "*" : "");
        }
        return out;
    }
};

} // namespace

TEST_F(TrackingEditorTest, CopyIntoCuesMarksTheFirstTargetWhenTrackingAndTheFollowerAlways)
{
    struct Case
    {
        bool tracking;
        QStringList expected;
    };
    const Case cases[] = {
        // Cue 2 records the change, 3 and 4 track it, cue 5 keeps its 10.
        {true, {"10*", "40*", "40", "40", "10*", "10"}},
        // In Cue Only every target records it, and cue 5 keeps its 10 too.
        {false, {"10*", "40*", "40*", "40*", "10*", "10"}},
    };
    for (const Case &c : cases) {
        doc.setTrackingMode(c.tracking);
        const QByteArray before = showFile();
        // The source is a cue of another list entry: the live cue keeps 40.
        doc.liveCue()->setChannelSubindexLevel(1, 0, 40);
        tracking().setHighlightedChannelsLevelsInCuesCurrentCue({"2", "3", "4", "99"}, doc.liveCue());
        EXPECT_EQ(column(), c.expected) << c.tracking;
        // One step back to the very show it was, and forward again.
        const QByteArray after = showFile();
        doc.undoManager().undo();
        EXPECT_EQ(showFile(), before) << c.tracking;
        doc.undoManager().redo();
        EXPECT_EQ(showFile(), after) << c.tracking;
        doc.undoManager().undo();
    }
}

TEST_F(TrackingEditorTest, CopyCommandFromTheLineGoesThroughTheTrackingRules)
{
    doc.recordCueChannelSubindexLevel(cueNumber(3), 1, 0, 30);
    doc.setCurrentQZCue(cueNumber(1));
    type("1copyTo:4>5\r");
    EXPECT_EQ(column(), (QStringList{"10*", "10", "30*", "10*", "10", "30*"}));
}

TEST_F(TrackingEditorTest, UndoAndRedoOfATypedEditTrackedThroughManyCuesAreExact)
{
    // 40 cues of 24 channels. Channels 1-16 run on unmarked from cue 1 (the
    // edit marks each of them twice there), each ninth cue marking a level of
    // its own on the even ones; 17-24 change in every cue; some levels play
    // in a part; cue 20 is blocked.
    for (int i = 1; i <= 40; ++i) {
        const auto c = doc.cues()->cueForCueNumberCreateChannelsSetup(float(i), true, doc.channelsSetup().get());
        for (qint64 n = 1; n <= 24; ++n) {
            const bool own = i % 9 == 0 && n % 2 == 0;
            c->setChannelSubindexLevel(n, 0, n > 16 ? float((n * i) % 101) : own ? 70.0f : float(10 + n));
            c->setChannelSubindexMark(n, 0, own || n > 16);
            c->setChannelSubindexPart(n, 0, n % 5 == 0 ? i % 3 : 0);
        }
    }
    cueNumber(20)->setBlock(true);
    struct Case
    {
        bool tracking;
        // Channel 1 of cues 8, 19 and 20, channel 2 of cues 8, 9 and 10.
        QStringList edited;
    };
    const Case cases[] = {
        // Channel 1 runs on up to the block, channel 2 up to cue 9's mark.
        {true, {"50", "50", "11", "50", "70*", "12"}},
        {false, {"11", "11", "11", "12", "70*", "12"}},
    };
    for (const Case &c : cases) {
        doc.setTrackingMode(c.tracking);
        doc.setCurrentQZCue(cueNumber(1));
        const QByteArray before = showFile();
        type("1>24@50\r");
        QStringList edited;
        for (const auto &[number, channel] : {std::pair{8.0f, 1}, {19.0f, 1}, {20.0f, 1}, {8.0f, 2}, {9.0f, 2}, {10.0f, 2}}) {
            const auto cue = cueNumber(number);
            edited << QString::number(cue->levelForChannelSubindex(channel, 0))
                          + (cue->markForChannelSubindex(channel, 0) ? "*" : "");
        }
        EXPECT_EQ(edited, c.edited) << c.tracking;
        // One Undo gives back the very show (levels, marks, parts), Redo the edited one.
        const QByteArray after = showFile();
        ASSERT_NE(after, before);
        doc.undoManager().undo();
        EXPECT_EQ(showFile(), before) << c.tracking;
        doc.undoManager().redo();
        EXPECT_EQ(showFile(), after) << c.tracking;
        doc.undoManager().undo();
        EXPECT_EQ(showFile(), before) << c.tracking;
    }
}

TEST_F(TrackingEditorTest, BacktrackChecksItsTargetThenAsksAndRuns)
{
    doc.setCurrentQZCue(cueNumber(3));
    doc.recordCueChannelSubindexLevel(cueNumber(3), 1, 0, 55); // runs on into cues 4-6
    doc.undoManager().removeAllActions();
    type("1");
    // Wrong side, no such cue: refused with the reason, nothing changed.
    EXPECT_FALSE(cl->doBacktrackToCue("5"));
    EXPECT_FALSE(cl->doForwardtrackToCue("2"));
    EXPECT_FALSE(cl->doBacktrackToCue("nowhere"));
    ASSERT_EQ(alerts->asked.size(), 3u);
    EXPECT_EQ(alerts->asked[0], "Invalid Backtrack|Target cue number must be less than current.");
    EXPECT_EQ(alerts->asked[1], "Invalid Forwardtrack|Target cue number must be greater than current.");
    EXPECT_EQ(alerts->asked[2], "Invalid Backtrack|Target cue does not exist.");
    EXPECT_FALSE(doc.undoManager().canUndo());

    // A cancelled confirmation leaves the command on the line.
    alerts->answer = 1;
    EXPECT_FALSE(cl->doBacktrackToCue("1"));
    EXPECT_EQ(cl->currentCommand(), "1copyTo:1>");
    EXPECT_EQ(column()[0], "10*");

    // A "what" text names the target too.
    cl->clearCommandLine();
    type("1");
    alerts->answer = 0;
    doc.setCueWhat(cueNumber(1), CTAttributedString(QStringLiteral("Opening")));
    EXPECT_TRUE(cl->doBacktrackToCue("opening"));
    // Cue 1 records the change and the rest of the range tracks it; cue 4 keeps 55.
    EXPECT_EQ(column().mid(0, 4), (QStringList{"55*", "55", "55", "55*"}));
}

TEST_F(TrackingEditorTest, TrackPreviousTakesTheCueBeforeAndUndoes)
{
    cueNumber(2)->setChannelSubindexLevel(1, 0, 60);
    cueNumber(2)->setChannelSubindexMark(1, 0, true);
    cueNumber(3)->setChannelSubindexMark(1, 0, true); // cue 3 holds its own 10
    doc.setCurrentQZCue(cueNumber(1));
    tracking().trackPrevious();
    EXPECT_FALSE(doc.undoManager().canUndo()) << "the first cue has no cue before it";
    doc.setCurrentQZCue(cueNumber(3));
    tracking().trackPrevious();
    EXPECT_EQ(cueNumber(3)->levelForChannelSubindex(1, 0), 60);
    doc.undoManager().undo();
    EXPECT_EQ(cueNumber(3)->levelForChannelSubindex(1, 0), 10);
}

TEST_F(TrackingEditorTest, ChannelLevelsCopiedInOneShowPasteIntoAnother)
{
    doc.setCurrentQZCue(cueNumber(1));
    tracking().copyChannelLevels();

    QZCueDocument other;
    other.windowControllerDidLoadNib();
    other.setModeToLive(false);
    other.setDisplayMode(0);
    other.undoManager().setGroupsByEvent(false);
    auto target = other.cues()->cueForCueNumberCreateChannelsSetup(1, true, other.channelsSetup().get());
    other.setCurrentQZCue(target);
    for (int ch : {4, 5})
        other.channelsSetup()->setHighlightForChannelAtNumber(true, ch);
    QZDocumentEditor editor(other);
    QZTrackingEditor otherTracking(editor, nullptr);
    otherTracking.pasteChannelLevels();
    for (int ch : {4, 5}) {
        EXPECT_EQ(target->levelForChannelSubindex(ch, 0), 10) << ch;
        EXPECT_TRUE(target->markForChannelSubindex(ch, 0)) << ch;
    }
    EXPECT_EQ(target->levelForChannelSubindex(6, 0), 0);
    other.undoManager().undo();
    EXPECT_EQ(target->levelForChannelSubindex(4, 0), 0);
}

TEST_F(TrackingEditorTest, AutomaticDelayAddsAPartAfterTheCuesOwnFade)
{
    const auto cue = cueNumber(2);
    doc.setCurrentQZCue(cue);
    cue->setUp(3);
    cue->setDown(5);
    cue->setUpDelay(1);
    cue->setDownDelay(0);
    doc.cues()->setDefaultDelayTime(2.5);

    // Cancelled at the question: no part.
    alerts->answer = 1;
    EXPECT_FALSE(tracking().autoDelaySelectedChannels());
    EXPECT_EQ(cue->numberOfParts(), 0);
    alerts->answer = 0;
    ASSERT_TRUE(tracking().autoDelaySelectedChannels());
    ASSERT_EQ(cue->numberOfParts(), 1);
    EXPECT_EQ(cue->currentPartIndex(), 1);
    const auto part = cue->partForPartIndex(1);
    EXPECT_EQ(part->cuetime().upDelay(), 5);
    EXPECT_EQ(part->cuetime().downDelay(), 5);
    EXPECT_EQ(part->cuetime().up(), 2.5);
    EXPECT_EQ(part->cuetime().down(), 2.5);
    EXPECT_EQ(cue->partForChannelSubindex(1, 0), 1);
    EXPECT_EQ(cue->partForChannelSubindex(2, 0), 0);
    // The move into the part undoes; flattening puts every level back.
    doc.undoManager().undo();
    EXPECT_EQ(cue->partForChannelSubindex(1, 0), 0);
    doc.undoManager().redo();
    tracking().flattenParts();
    EXPECT_EQ(cue->numberOfParts(), 0);
    EXPECT_EQ(cue->partForChannelSubindex(1, 0), 0);
}

TEST_F(TrackingEditorTest, CancellingTheSubindexChoiceAddsNoPart)
{
    struct Cancels : QZCommandLineView
    {
        std::optional<QList<qint64>> chooseSubindices(const QList<qint64> &) override { return std::nullopt; }
    } view;
    cl->setView(&view);
    doc.setCurrentQZCue(cueNumber(2));
    EXPECT_FALSE(tracking().autoDelaySubChannels());
    EXPECT_EQ(cueNumber(2)->numberOfParts(), 0);
    cl->setView(nullptr);
    EXPECT_TRUE(tracking().autoDelaySubChannels());
    EXPECT_EQ(cueNumber(2)->partForChannelSubindex(7, 0), 1);
}
