/*
 * Checks what a channel box shows for a given state of the show: its number, level, next level and
 * the attribute codes that choose their colours. The fixture loads a document with more channels
 * than are patched and points a context at it; each test then changes cues, subs or flags in that
 * context and asks for the appearance anew, so nothing has to be drawn. The tests without the
 * fixture cover the box's short name, its stored XML form and the text written for a level.
 */
#include "cues/QZCue.h"
#include "document/ChannelDisplayQueries.h"
#include "document/QZChannelBox.h"
#include "document/QZChannelBoxContext.h"
#include "document/QZCueDocument.h"
#include "patch/QZChannelsSetup.h"
#include "platform/CTUserDefaults.h"

#include <gtest/gtest.h>

namespace tessaline::test {
namespace {

class ChannelBoxTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Cleared before the document loads, so preferences left by an earlier test cannot change
        // what it reads.
        CTUserDefaults::standardUserDefaults().removePersistentDomain();
        doc.windowControllerDidLoadNib();
        // Channels 101 to 110 exist but have no address.
        ASSERT_TRUE(doc.setUndoableNumberOfChannels(110));
        // The unpatched cases below all depend on this, so the set-up stops here if channel 105
        // has an address.
        ASSERT_FALSE(channelIsPatched(doc, 105, 0));
        context.source = &doc;
        context.curq = cue();
        context.numberOfChannels = doc.numberOfChannels();
    }
    std::shared_ptr<QZCue> cue() { return std::make_shared<QZCue>(&doc, doc.channelsSetup().get()); }
    QZChannelBoxAppearance look(qint64 channel) const
    {
        return channelBoxAppearance(QZChannelBox(channel, QRectF(0, 0, 28, 35)), context);
    }
    // Subs and inhibitive subs start as empty cues. A test that needs live mode calls this first,
    // then sets levels on them.
    void live(double masterLevel)
    {
        context.liveMode = true;
        context.masterLevel = masterLevel;
        context.subq = cue();
        context.isubq = cue();
    }

    QZCueDocument doc;
    QZChannelBoxContext context;
};

TEST_F(ChannelBoxTest, LevelsAreColouredByTheirChangeAgainstThePreviousCue)
{
    struct Case
    {
        qint64 channel;
        std::optional<double> previous;
        double level;
        bool dimStatic;
        int attributes;
    };
    // The codes: 8 unchanged, 9 raised, 10 lowered, 11 dimmed. Without a previous cue the level is
    // compared with 0, so 0 gives 8 and 40 gives 9. Dimming static channels affects only those at
    // 0: 40 to 40 stays 8. Unpatched channel 105 gives 11 whatever its levels.
    const Case cases[] = {
        {1, std::nullopt, 0, false, 8},   {1, std::nullopt, 40, false, 9}, {1, 20, 40, false, 9},
        {1, 60, 40, false, 10},           {1, 40, 40, false, 8},           {1, 40, 40, true, 8},
        {1, 0, 0, true, 11},              {105, std::nullopt, 0, false, 11}, {105, 40, 40, false, 11},
    };
    for (const Case &c : cases) {
        // New cues for each case, so no level from the case before is left behind.
        context.curq = cue();
        context.prevq = c.previous ? cue() : nullptr;
        if (c.previous)
            context.prevq->setChannelSubindexLevel(c.channel, 0, float(*c.previous));
        context.curq->setChannelSubindexLevel(c.channel, 0, float(c.level));
        context.dimStaticOutChannels = c.dimStatic;
        EXPECT_EQ(look(c.channel).levelAttributes, c.attributes)
            << c.channel << " " << c.previous.value_or(-1) << " -> " << c.level;
    }
}

TEST_F(ChannelBoxTest, NumbersShowPatchStateSelectionAndMarks)
{
    doc.channelsSetup()->setHighlightForChannelAtNumber(true, 3);
    doc.channelsSetup()->setHighlightForChannelAtNumber(true, 104);
    context.curq->setChannelSubindexLevel(4, 0, 30);
    context.curq->setChannelSubindexMark(4, 0, true);
    // The code adds up two bits: 1 for highlighted and 2 for unpatched, so channel 104, which is
    // both, gives 3.
    EXPECT_EQ(look(1).numberAttributes, 0);
    EXPECT_EQ(look(3).numberAttributes, 1);
    EXPECT_EQ(look(105).numberAttributes, 2);
    EXPECT_EQ(look(104).numberAttributes, 3);
    EXPECT_TRUE(look(4).underline);
    EXPECT_FALSE(look(1).underline);
    // A box past the show's channels, or before the first, draws nothing.
    EXPECT_FALSE(look(111).drawn);
    EXPECT_FALSE(look(0).drawn);
    EXPECT_TRUE(look(110).drawn);
}

TEST_F(ChannelBoxTest, InLiveModeSubsAndMastersDecideTheShownLevel)
{
    live(0.5);
    context.subq->setChannelSubindexLevel(1, 0, 80);
    context.curq->setChannelSubindexLevel(1, 0, 50);
    // The higher of cue and sub is taken, then the master applied: max(50, 80) * 0.5 = 40.
    EXPECT_EQ(look(1).level, QStringLiteral("40"));
    EXPECT_EQ(look(1).levelAttributes, 1) << "the sub decides: highlight colour";

    context.curq->setChannelSubindexLevel(1, 0, 90);
    // Now the cue is higher than the sub: 90 * 0.5 = 45.
    EXPECT_EQ(look(1).level, QStringLiteral("45"));
    EXPECT_EQ(look(1).levelAttributes, 9) << "the cue decides: coloured by change";

    // A marked cue level wins over a higher sub when marks override subs.
    context.curq->setChannelSubindexLevel(1, 0, 50);
    context.curq->setChannelSubindexMark(1, 0, true);
    // The mark alone changes nothing; the sub's 80 still wins until marksOverrideSubs is set.
    EXPECT_EQ(look(1).level, QStringLiteral("40"));
    context.marksOverrideSubs = true;
    EXPECT_EQ(look(1).level, QStringLiteral("25"));
    EXPECT_EQ(look(1).levelAttributes, 9);

    // An inhibitive sub below 100 scales the level and takes the highlight colour.
    context.isubq->setChannelSubindexLevel(1, 0, 50);
    context.isubq->setChannelSubindexMark(1, 0, true);
    // 50 * 0.5 from the master, then * 0.5 from the inhibitive sub, is 12.5, which is rounded up
    // to 13.
    EXPECT_EQ(look(1).level, QStringLiteral("13"));
    EXPECT_EQ(look(1).levelAttributes, 1);
    // Only the level changes and the mark stays, so it is the value 100 that gives the cue its own
    // colour back.
    context.isubq->setChannelSubindexLevel(1, 0, 100);
    EXPECT_EQ(look(1).level, QStringLiteral("25"));
    EXPECT_EQ(look(1).levelAttributes, 9);
}

TEST_F(ChannelBoxTest, TheNextCuePreviewIsColouredAgainstTheShownLevel)
{
    live(1.0);
    context.curq->setChannelSubindexLevel(2, 0, 30);
    context.nextq = cue();
    context.nextq->setChannelSubindexLevel(2, 0, 60);
    EXPECT_EQ(look(2).next, QStringLiteral("60"));
    // Codes for the next level lie 8 above those for the level itself: 17 raised, 18 lowered, 19
    // unpatched.
    EXPECT_EQ(look(2).nextAttributes, 17);
    context.nextq->setChannelSubindexLevel(2, 0, 10);
    EXPECT_EQ(look(2).nextAttributes, 18);
    context.nextq->setChannelSubindexLevel(105, 0, 0);
    EXPECT_EQ(look(105).nextAttributes, 19);
}

TEST(ChannelBox, ShortNamesDropTheFirstDigitInThreeOfEveryFiveColumns)
{
    // The column counts modulo 5: remainders 1, 2 and 3 take the short name, 0 and 4 the full one.
    // Column 6 leaves 1 and column 7 leaves 2. Channel 99 keeps its full name in a column where
    // 105 is shortened.
    const struct
    {
        qint64 channel;
        qint64 column;
        bool shortName;
    } cases[] = {{105, 2, true}, {105, 1, true}, {105, 3, true}, {105, 0, false},
                 {105, 4, false}, {105, 6, true}, {99, 2, false}, {1000, 7, true}};
    for (const auto &c : cases) {
        QZChannelBox box(c.channel, QRectF());
        box.setShortNameForColumnIndex(c.column);
        EXPECT_EQ(box.shortName(), c.shortName) << c.channel << " " << c.column;
    }
    // A space takes the place of the dropped digit, so the text keeps its length.
    EXPECT_EQ(QZChannelBox(105, QRectF()).shortDisplayStringForChannel(), QStringLiteral(" 05"));
    EXPECT_EQ(QZChannelBox(1000, QRectF()).shortDisplayStringForChannel(), QStringLiteral(" 000"));
}

TEST(ChannelBox, AStoredBoxReadsBackAsWritten)
{
    QZChannelBox box(42, QRectF(14.5, 120, 29, 35));
    box.setAlignment(QZChannelBox::kAlignCentre);
    box.setShortName(true);
    const auto element = box.xmlobject();
    QStringList names;
    for (const auto &child : element->children())
        names << child->ident();
    // The order matters as well as the names, since the list is compared element by element. The
    // short name has no element of its own.
    EXPECT_EQ(names, QStringList({"x", "y", "w", "h", "c", "a"}));
    const QZChannelBox read(*element);
    EXPECT_EQ(read.frame(), box.frame());
    EXPECT_EQ(read.channel(), 42);
    EXPECT_EQ(read.alignment(), QZChannelBox::kAlignCentre);
    EXPECT_FALSE(read.shortName()) << "the short name is worked out by the layout";
    EXPECT_EQ(read.xmlobject()->xmlString(), element->xmlString());
}

TEST(ChannelDisplayText, LevelsAreWrittenInPercentHexOrDMX)
{
    const struct
    {
        double level;
        qint64 mode;
        const char *text;
    } cases[] = {{100, 0, "FL"}, {100, 1, "ff"},  {100, 2, "255"}, {99.6, 0, "FL"}, {99.4, 0, "99"},
                 {50, 0, "50"},  {50, 1, "80"},   {50, 2, "128"},  {0, 0, "0"},     {0, 1, "0"},
                 {10, 1, "1a"},  {10, 7, "10"}};
    // Rounding comes before the choice of text: 99.6 becomes 100 and so "FL", 99.4 becomes 99. In
    // the 255 scale 50 is 127.5, written as 128 or hex 80, and 10 is 25.5, written as hex 1a. An
    // unknown mode such as 7 falls back to percent.
    for (const auto &c : cases)
        EXPECT_EQ(displayStringForLevel(c.level, c.mode), QString::fromLatin1(c.text)) << c.level << " " << c.mode;
}

} // namespace
} // namespace tessaline::test
