/*
 * Exercises the document editor's setters directly: level strings, refused targets, cue fields,
 * operations on highlighted channels and renumbering. The tests look at the stored result and at
 * the undo stack, since a refused edit must leave neither a change nor an undo action. Level
 * changes are clamped to 0 to 100 before they are stored, and undo goes back to the stored value.
 */
#include "CommandLineFixture.h"

#include "document/QZShowSettings.h"

using namespace tessaline;
using namespace tessaline::test;

namespace {

TEST_F(CommandLineTest, LevelStrings)
{
    QZDocumentEditor &ed = cl->editor();
    doc.settings().setLevelBump(10);
    struct Case
    {
        double before;
        const char *text;
        double after;
    };
    // Sums past the ends are clamped, so 95 plus a bump of 10 gives 100. A plain +5 leaves a
    // channel at 0 alone, while +p5 raises it to 5. The e and D forms count in steps of 255: 10 /
    // 255 is about 3.9215 percent.
    const Case cases[] = {
        {95, "++", 100},  {5, "--", 0},      {0, "+5", 0},         {0, "+p5", 5},    {10, "-5", 5},
        {0, "+e10", 3.9215}, {50, "-e255", 0}, {0, "FL", 100},   {0, "H", 0},      {20, "+D255", 100},
    };
    const auto c = cue();
    for (const Case &t : cases) {
        ed.setCueChannelSubindexLevel(c, 1, 0, float(t.before));
        ed.setCueChannelSubindexLevelString(c, 1, 0, QString::fromLatin1(t.text));
        EXPECT_NEAR(level(1), t.after, 1e-4) << t.before << " " << t.text;
    }
    // Absolute levels become the last level; bumps do not.
    ed.setCueChannelSubindexLevelString(c, 1, 0, QStringLiteral("40"));
    ed.setCueChannelSubindexLevelString(c, 1, 0, QStringLiteral("++"));
    // The bump took the channel on from 40, yet the last level stays at the 40 that was typed.
    EXPECT_FLOAT_EQ(cl->lastLevel(), 40);
}

TEST_F(CommandLineTest, SettersRefuseChannelsAndSubindicesOutsideThePatch)
{
    QZDocumentEditor &ed = cl->editor();
    // The stack is emptied first, so canUndo() turns true if even one of the setters below
    // registers an action.
    doc.undoManager().removeAllActions();
    const auto c = cue();
    const std::pair<qint64, qint64> refused[] = {{0, 0}, {-1, 0}, {101, 0}, {1, -1}};
    for (const auto &[channel, subindex] : refused) {
        ed.setCueChannelSubindexLevel(c, channel, subindex, 50);
        ed.setCueChannelSubindexMark(c, channel, subindex, true);
        ed.setCueChannelSubindexPart(c, channel, subindex, 2);
        ed.setCueChannelSubindexLevelString(c, channel, subindex, QStringLiteral("++"));
        ed.setCueChannelSubindexFullResLevel(c, channel, subindex, 50);
    }
    EXPECT_FALSE(doc.undoManager().canUndo());
    // Channel and subindex are valid here, so only the missing cue can cause the refusal.
    ed.setCueChannelSubindexLevel(nullptr, 1, 0, 50);
    EXPECT_FALSE(doc.undoManager().canUndo());
}

TEST_F(CommandLineTest, CueFieldSettersUndo)
{
    QZDocumentEditor &ed = cl->editor();
    const auto c = cue();
    ed.setCueFollowObject(c, QStringLiteral("2"));
    ed.setCueFollowObject(c, QString());
    // An empty entry clears the follow time to -1, its value for none, while an empty up time
    // becomes 0.
    EXPECT_DOUBLE_EQ(c->followon(), -1);
    ed.setCuePartUptimeObject(c, 0, QString());
    EXPECT_DOUBLE_EQ(c->up(), 0);
    ed.setCueLinkObject(c, QStringLiteral("4"));
    EXPECT_FLOAT_EQ(c->link(), 4);
    doc.undoManager().undo();
    EXPECT_FLOAT_EQ(c->link(), -1);
    ed.setCueChannelSubindexPart(c, 3, 0, 2);
    EXPECT_EQ(c->partForChannelSubindex(3, 0), 2);
    doc.undoManager().undo();
    EXPECT_NE(c->partForChannelSubindex(3, 0), 2);
}

TEST_F(CommandLineTest, HighlightedChannelOperations)
{
    QZDocumentEditor &ed = cl->editor();
    const auto setup = doc.channelsSetup();
    setup->setHighlightForChannelAtNumber(true, 2);
    setup->setHighlightForChannelAtNumber(true, 4);
    ed.setLevelOfHighlightedChannels(98);
    // 98 plus 5 is clamped to 100. Channel 3 lies between the two highlighted channels and must
    // stay at 0.
    ed.deltaLevelsOfHighlightedChannelsSwapPanTiltUndoable(5, false, true);
    EXPECT_FLOAT_EQ(level(2), 100);
    EXPECT_FLOAT_EQ(level(3), 0);
    ed.deltaLevelsOfHighlightedChannelsSwapPanTiltUndoable(-103, false, true);
    EXPECT_FLOAT_EQ(level(4), 0);
    doc.undoManager().undo();
    // Undo returns to the clamped 100, not to the 98 set first.
    EXPECT_FLOAT_EQ(level(4), 100);
    // Not undoable: no mark, nothing to undo.
    ed.setMarkOfHighlightedChannels(false, true);
    ed.deltaLevelsOfHighlightedChannelsSwapPanTiltUndoable(-10, false, false);
    EXPECT_FLOAT_EQ(level(2), 90);
    EXPECT_FALSE(cue()->markForChannelSubindex(2, 0));
    ed.setHighlightedChannelsLevelSubindexUpdate(30, 0, false);
    EXPECT_FLOAT_EQ(level(4), 30);
    doc.undoManager().undo();
    // The undo goes back to 90, not 100: the change by -10 registered no action of its own, but
    // its result is what the next undoable edit remembers.
    EXPECT_FLOAT_EQ(level(4), 90);
}

} // namespace

TEST_F(CommandLineTest, RenumberingOntoAnotherCueWithinAThousandthIsRefused)
{
    QZDocumentEditor &ed = cl->editor();
    const auto five = doc.cues()->cueForCueNumberCreateChannelsSetup(5, true, doc.channelsSetup().get());
    const auto six = doc.cues()->cueForCueNumberCreateChannelsSetup(6, true, doc.channelsSetup().get());
    doc.undoManager().removeAllActions();
    // 5.0004 is only 0.0004 away from cue 5, too close to count as a number of its own. 5.5
    // further down is far enough from both neighbours.
    ed.setCueNumberObject(six, QStringLiteral("5.0004"));
    EXPECT_FLOAT_EQ(six->number(), 6);
    EXPECT_FALSE(doc.undoManager().canUndo());
    ed.setCueNumberObject(six, QStringLiteral("5.5"));
    EXPECT_FLOAT_EQ(six->number(), 5.5f);
    // A cue may keep its own number.
    ed.setCueNumberObject(five, QStringLiteral("5"));
    // The search for a clash has to skip the cue being renumbered, or entering its present number
    // would be refused.
    EXPECT_FLOAT_EQ(five->number(), 5);
}
