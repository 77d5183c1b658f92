/*
 * Compares the text written for cues, groups, subs and a whole cue list with exact strings, so
 * even a changed space or line order fails a test. A ShowFixture supplies the document and channel
 * setup; a test puts levels, times, parts or links on a record and passes it with a set of option
 * bits to asciiStringWithOptions. The bits are joined with |, and 0 gives the plainest form.
 */
#include "cues/QZCueAsciiWriter.h"

#include "CueFixture.h"
#include "cues/QZGroup.h"
#include "cues/QZGroupList.h"
#include "cues/QZSub.h"
#include "cues/QZSubList.h"

#include <gtest/gtest.h>

using namespace tessaline;
using namespace tessaline::test;

namespace {

constexpr int kHex = QZCueAsciiWriter::kHexLevels;
constexpr int kSChan = QZCueAsciiWriter::kSubchannelLines;

} // namespace

TEST(QZCueAsciiWriter, NumberTextsKeepEveryThousandth)
{
    // Trailing zeros go (2.2f gives 2.2, not 2.200), a whole number gets no point, and the third
    // decimal survives in small and larger numbers, as 0.001 and 99.999 show.
    const struct { float number; const char *text; } cases[] = {
        {1, "1"}, {2.25f, "2.25"}, {2.2f, "2.2"}, {0.001f, "0.001"}, {10.5f, "10.5"}, {99.999f, "99.999"},
        {1000, "1000"}, {0, "0"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(QZCueAsciiWriter::asciiNumberString(c.number), QLatin1String(c.text)) << c.number;
}

TEST(QZCueAsciiWriter, PlainCueBlock)
{
    ShowFixture show(12);
    auto cue = show.cue(2.25f);
    // Ten channels overflow one line: nine entries fill the first Chan line and the tenth starts
    // another. Channels 11 and 12 stay at zero and are left out.
    for (int ch = 1; ch <= 10; ++ch)
        cue->setChannelSubindexLevel(ch, 0, 50);
    cue->setUpDelay(1.5);
    cue->setFollowon(3);
    cue->setLink(2.125f);
    EXPECT_EQ(QZCueAsciiWriter::asciiStringWithOptions(*cue, 0),
              "\nCue 2.25\nUp 5 1.5\nDown 5\n"
              "Chan 1@50 2@50 3@50 4@50 5@50 6@50 7@50 8@50 9@50 \n"
              "Chan 10@50 \n"
              "Followon 3\nLink 2.125\n");
}

TEST(QZCueAsciiWriter, ZeroLevelsAndTextLine)
{
    ShowFixture show(4);
    auto cue = show.cue(3);
    cue->setWhat(CTAttributedString(QStringLiteral("Sunrise\nslowly")));
    EXPECT_EQ(QZCueAsciiWriter::asciiStringWithOptions(*cue, QZCueAsciiWriter::kTextLine),
              "\nCue 3\nText Sunrise\nUp 5\nDown 5\n");
    // A text holding just a space counts as empty, so no Text line appears.
    cue->setWhat(CTAttributedString(QStringLiteral(" ")));
    EXPECT_EQ(QZCueAsciiWriter::asciiStringWithOptions(*cue, QZCueAsciiWriter::kTextLine),
              "\nCue 3\nUp 5\nDown 5\n");
}

TEST(QZCueAsciiWriter, HexAndSixteenBitLevels)
{
    ShowFixture show(4);
    show.addParameters(4, {24, 2});
    auto cue = show.cue(1);
    cue->setChannelSubindexLevel(1, 0, 100);
    cue->setChannelSubindexLevel(2, 0, 50);
    cue->setChannelSubindexLevel(4, 2, 100);
    cue->setChannelSubindexLevel(4, 24, 12.5f);
    // The resolution is changed in local copies, so the levels must go back into their channel and
    // the channels back into the cue before the writer can see it.
    QZCue::ChannelArray channels = cue->channels();
    for (QZQChannel &channel : channels) {
        QZQLevelList levels = channel.levels();
        for (QZQLevel &level : levels)
            if (level.subindex() == 24)
                level.setResolution(2);
        channel.setLevels(std::move(levels));
    }
    cue->setChannels(std::move(channels));
    // Hex scales 0-100 to 0-255: 50 gives 127.5, rounded up to 128, which is H80. The level with
    // resolution 2 is written as a percentage with five decimals instead.
    const QString expected = "\nCue 1\nUp 5\nDown 5\n"
                             "Chan 1@Hff 2@H80 \n"
                             "$$sChan 4.24@12.50000 4.2@Hff \n";
    // A channel's entries stand in the order of its parameters in the patch (24 was added first).
    EXPECT_EQ(QZCueAsciiWriter::asciiStringWithOptions(*cue, kHex | kSChan), expected);
    EXPECT_EQ(QZCueAsciiWriter::asciiStringWithOptions(*cue, 0), "\nCue 1\nUp 5\nDown 5\nChan 1@100 2@50 \n");
}

TEST(QZCueAsciiWriter, PartsWriteTheirOwnLinesAndZeros)
{
    ShowFixture show(4);
    auto cue = show.cue(5);
    cue->setChannelSubindexLevel(1, 0, 40);
    cue->setChannelSubindexPartString(2, 0, QStringLiteral("2")); // level 0, in the named part
    cue->setChannelSubindexLevel(3, 0, 70);
    cue->setChannelSubindexPartString(3, 0, QStringLiteral("2"));
    cue->setUpStringPart(QStringLiteral("8"), QStringLiteral("2"));
    cue->setUpDelayStringPart(QStringLiteral("2"), QStringLiteral("2"));
    ASSERT_EQ(cue->numberOfParts(), 1);
    // Belonging to a named part keeps the zero of channel 2 in the text, while channel 4, also at
    // zero but in no named part, is left out.
    EXPECT_EQ(QZCueAsciiWriter::asciiStringWithOptions(*cue, 0),
              "\nCue 5\nPart 1\nUp 5\nDown 5\nChan 1@40 \n"
              "Part 2\nUp 8 2\nDown 5\nChan 2@0 3@70 \n");
}

TEST(QZCueAsciiWriter, DimmersAsChannels)
{
    ShowFixture show(30);
    auto cue = show.cue(1);
    cue->setChannelSubindexLevel(2, 0, 100);
    cue->setChannelSubindexLevel(27, 0, 25);
    // 25 percent of 255 is 63.75, rounded to 64, hence H40.
    EXPECT_EQ(QZCueAsciiWriter::asciiStringWithOptions(*cue, QZCueAsciiWriter::kDimmersAsChannels | kHex).toStdString(),
              "\nCue 1\nUp 5\nDown 5\nChan 2@Hff 27@H40 \n");
}

TEST(QZCueAsciiWriter, GroupsSubsAndLists)
{
    ShowFixture show(4);
    auto group = QZGroup::groupWithDocumentChannelsSetup(&show.doc, show.setup.get());
    group->setNumber(3);
    group->setChannelSubindexLevel(1, 0, 30);
    group->setFollowon(2);
    // The follow-on set above does not show, and a group has no Up or Down lines.
    EXPECT_EQ(QZCueAsciiWriter::asciiStringWithOptions(*group, 0), "\nGroup 3\nChan 1@30 \n");

    auto sub = QZSub::subWithDocumentChannelsSetupUptimeDowntime(&show.doc, show.setup.get(), 2, 4);
    sub->setNumber(1.5f);
    sub->setLink(4);
    EXPECT_EQ(QZCueAsciiWriter::asciiStringWithOptions(*sub, 0), "\nSub 1.5\nUp 2\nDown 4\n");

    show.cue(1)->setChannelSubindexLevel(1, 0, 10);
    // The list writer passes over an actions-only cue, while cue 3, which has no levels, still
    // gets its block.
    show.cue(2)->setActionsOnly(true);
    show.cue(3);
    EXPECT_EQ(QZCueAsciiWriter::asciiStringWithOptions(*show.doc.cues(), 0),
              "\nCue 1\nUp 5\nDown 5\nChan 1@10 \n\nCue 3\nUp 5\nDown 5\n");
}
