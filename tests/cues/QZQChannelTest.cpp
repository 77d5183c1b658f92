/*
 * Exercises a channel, which is a list of levels keyed by subindex, from the texts of one level
 * through merging and copying to raw buffers and archives. Many tests build channels with
 * channelWith, run one operation and compare through values() and marks(). Subindex 0 is the
 * intensity, where the higher level often wins; for the other subindices the mark often decides
 * instead. Buffer exports and array reads begin at a given index and return the index after the
 * last slot used, so channels can be laid end to end.
 */
#include "CueFixture.h"

#include "cues/QZChannelLevelRef.h"
#include "cues/QZQChannel.h"
#include "patch/QZSubindexList.h"
#include "platform/KeyedArchive.h"

#include <QtEndian>

#include <gtest/gtest.h>

#include <cstring>

using namespace tessaline;
using tessaline::test::channelWith;

namespace {

// Returns levels in stored order, which need not be subindex order, so expected lists follow the
// way the channel was built. marks() below does the same.
std::vector<double> values(const QZQChannel &channel)
{
    std::vector<double> list;
    for (const QZQLevel &level : channel.levels())
        list.push_back(level.level());
    return list;
}

std::vector<bool> marks(const QZQChannel &channel)
{
    std::vector<bool> list;
    for (const QZQLevel &level : channel.levels())
        list.push_back(level.mark());
    return list;
}

} // namespace

TEST(QZQLevel, TextsAndPrecision)
{
    QZQLevel level(0);
    EXPECT_EQ(level.part(), 0);
    EXPECT_EQ(level.resolution(), 1);
    level.setLevel(33.3333333f);
    // The level is held with float precision, so the expected value is the float widened to
    // double.
    EXPECT_EQ(level.level(), double(33.3333333f));
    level.setLevel(99.5f);
    // The text rounds to whole percent, so 99.5 already reads as full while the stored level keeps
    // its fraction.
    EXPECT_EQ(level.levelString(), "FL");
    level.setLevel(50);
    // 50 percent of 255 is 127.5, which rounds up to 128, or 80 in hex.
    EXPECT_EQ(level.hexLevelString(), "80");
    EXPECT_EQ(level.dmxLevelString(), "128");
    EXPECT_EQ(level.asciiStringWithHex(true), "H80");
    EXPECT_EQ(level.asciiStringWithHex(false), "50");
    level.setLevelWithString("FL");
    EXPECT_EQ(level.level(), 100);
    level.setLevelWithString("D255");
    EXPECT_EQ(level.level(), 100);
    // A plain number is a percentage and is capped at 100.
    level.setLevelWithString("150");
    EXPECT_EQ(level.level(), 100);
}

TEST(QZQChannel, NewChannelAndMissingSubindex)
{
    QZQChannel channel;
    ASSERT_EQ(channel.numberOfLevels(), 1);
    EXPECT_EQ(channel.levels()[0], QZQLevel(0));
    EXPECT_EQ(channel.levelForSubindex(7), 0);
    EXPECT_FALSE(channel.markForSubindex(7));
    EXPECT_TRUE(channel.levelStringForSubindex(7).isNull());
    // Writing to a subindex the channel lacks is ignored; it does not add a level.
    channel.setLevelForSubindex(50, 7);
    channel.setMarkForSubindex(true, 7);
    EXPECT_EQ(channel.levels()[0], QZQLevel(0));
    EXPECT_EQ(channel.levelForQLevelAtIndex(5), 0);
}

TEST(QZQChannel, ClearCodes)
{
    // A code of 0 or more names one subindex, whose level is cleared while its mark stays.
    // Negative codes act on the whole channel: -1 clears levels and keeps marks, -2 clears both,
    // and -3 sets levels to 100 without marks. The unlisted code -7 acts like -2.
    const struct { qint64 code; std::vector<double> levels; std::vector<bool> marks; } cases[] = {
        {2, {40, 0}, {true, true}},
        {-1, {0, 0}, {true, true}},
        {-2, {0, 0}, {false, false}},
        {-3, {100, 100}, {false, false}},
        {-7, {0, 0}, {false, false}},
    };
    for (const auto &c : cases) {
        QZQChannel channel = channelWith({{0, 40, true}, {2, 60, true}});
        channel.clearLevelsForSubindex(c.code);
        EXPECT_EQ(values(channel), c.levels) << c.code;
        EXPECT_EQ(marks(channel), c.marks) << c.code;
    }
}

TEST(QZQChannel, MarksAndChannelTexts)
{
    QZQChannel channel = channelWith({{0, 10, true}, {23, 0, false}});
    QString all;
    channel.addChannelsToStringChannelString(all, "12");
    // The intensity is written as the bare channel number and other subindices as number.subindex,
    // each with a trailing comma.
    EXPECT_EQ(all, "12,12.23,");

    QZQChannel other = channelWith({{0, 10, false}, {23, 5, false}});
    // Marks are set afresh from the comparison: 10 equals 10, so the old mark goes, and 0 differs
    // from 5, so a mark appears.
    channel.markDifferencesWithChannel(other);
    EXPECT_EQ(marks(channel), (std::vector<bool>{false, true}));
    // Different layouts pair up to the shorter one.
    QZQChannel shorter = channelWith({{0, 11, false}});
    channel.markDifferencesWithChannel(shorter);
    // 10 differs from 11 and is marked; the second level has no partner and keeps the mark it
    // gained above.
    EXPECT_EQ(marks(channel), (std::vector<bool>{true, true}));
}

TEST(QZQChannel, LayoutFromTemplateKeepsMatchingLevels)
{
    tessaline::test::ShowFixture show(1);
    show.addParameters(1, {2, 20});
    const auto channelTemplate = show.setup->channelTemplateForNumber(1);

    // The template dictates both the set and the order of subindices: 0 and 20 carry over their
    // levels, 2 is new and starts at 0, and 5 and 502 are dropped.
    QZQChannel channel = channelWith({{20, 30, true}, {5, 70, false}, {502, 9, false}, {0, 10, false}});
    channel.setupWithChannelTemplate(*channelTemplate);
    ASSERT_EQ(channel.numberOfLevels(), 3);
    EXPECT_EQ(channel.levels()[0].subindex(), 0);
    EXPECT_EQ(channel.levels()[0].level(), 10);
    EXPECT_EQ(channel.levels()[1].subindex(), 2);
    EXPECT_EQ(channel.levels()[1].level(), 0);
    EXPECT_EQ(channel.levels()[2].subindex(), 20);
    EXPECT_EQ(channel.levels()[2].level(), 30);
    EXPECT_TRUE(channel.levels()[2].mark());
    EXPECT_EQ(channel.qLevelForSubindex(5), nullptr);
}

// ---- level algebra ----

TEST(QZQChannelAlgebra, MergeHTP)
{
    const QZQChannel source = channelWith({{0, 40, false}, {20, 10, false}});
    QZQChannel keep = channelWith({{0, 60, false}, {20, 80, false}});
    keep.mergeLevelsHTPFromQChannelTakeNonIntensity(source, false);
    EXPECT_EQ(values(keep), (std::vector<double>{60, 80}));

    QZQChannel take = channelWith({{0, 20, false}, {20, 80, true}});
    take.mergeLevelsHTPFromQChannelTakeNonIntensity(source, true);
    // The intensity takes the higher of 20 and 40, but the non-intensity level follows the source
    // down from 80 to 10. Marks of the target are left as they were.
    EXPECT_EQ(values(take), (std::vector<double>{40, 10}));
    EXPECT_EQ(marks(take), (std::vector<bool>{false, true}));
}

TEST(QZQChannelAlgebra, TrackUpdateAndMatchingBySubindex)
{
    const QZQChannel previous = channelWith({{0, 70, false}, {2, 30, false}, {9, 5, false}});
    QZQChannel next = channelWith({{2, 55, true}, {0, 10, false}});
    next.trackLevelsFromQChannel(previous);
    EXPECT_EQ(values(next), (std::vector<double>{55, 70})); // marked level stays; subindex 9 has no match

    QZQChannel updated = channelWith({{0, 1, false}, {2, 1, true}});
    updated.copyLevelsFromUpdateQChannel(previous);
    // Only levels marked in the target are updated, so the unmarked 1 stays although the source
    // has 70.
    EXPECT_EQ(values(updated), (std::vector<double>{1, 30}));
}

TEST(QZQChannelAlgebra, CopyAtPercent)
{
    const QZQChannel sub = channelWith({{0, 80, false}, {2, 40, true}, {20, 90, false}});
    // In "plain", 80 * 0.5 = 40 beats 30, while 20 and 45 lose to 50. In "nimode", the marked 40
    // replaces 50 although it is lower, and the unmarked 90 is ignored. With marksBits 0, levels
    // change without being marked; in the other cases a level that was taken is marked.
    const struct {
        const char *name;
        float p;
        bool nimode;
        bool skip;
        int marksBits;
        std::vector<double> levels;
        std::vector<bool> marks;
    } cases[] = {
        // intensity scaled and raised only; nimode takes marked non-intensity unscaled
        {"nimode", 0.5f, true, false, 3, {40, 40, 50}, {true, true, false}},
        {"plain", 0.5f, false, false, 2, {40, 50, 50}, {true, false, false}},
        {"no marks", 1.0f, false, false, 0, {80, 50, 90}, {false, false, false}},
        {"skip marked", 1.0f, false, true, 3, {30, 50, 90}, {true, false, true}},
    };
    for (const auto &c : cases) {
        // Only the last case starts with a marked intensity, which then stays at 30 although the
        // source offers 80.
        QZQChannel into = channelWith({{0, 30, std::string(c.name) == "skip marked"}, {2, 50, false}, {20, 50, false}});
        into.copyLevelsFromQChannelAtPercentNimodeSkipMyMarkedMarks(sub, c.p, c.nimode, c.skip, c.marksBits);
        EXPECT_EQ(values(into), c.levels) << c.name;
        EXPECT_EQ(marks(into), c.marks) << c.name;
    }
}

TEST(QZQChannelAlgebra, InhibitiveNeverRaises)
{
    const QZQChannel sub = channelWith({{0, 50, true}, {2, 20, true}, {20, 100, false}});
    QZQChannel buffer = channelWith({{0, 100, false}, {2, 100, false}, {20, 100, false}});
    // With the last argument true only the intensity is limited; the second call, with false, also
    // brings the marked non-intensity level down to 20.
    buffer.copyInhibitiveLevelsFromQChannelAtPercentNimode(sub, 1.0f, true);
    EXPECT_EQ(values(buffer), (std::vector<double>{50, 100, 100}));
    buffer.copyInhibitiveLevelsFromQChannelAtPercentNimode(sub, 1.0f, false);
    EXPECT_EQ(values(buffer), (std::vector<double>{50, 20, 100}));
    QZQChannel low = channelWith({{0, 10, false}});
    low.copyInhibitiveLevelsFromQChannelAtPercentNimode(sub, 1.0f, false);
    EXPECT_EQ(values(low), (std::vector<double>{10}));
    // 10 is already below the limit of 50, so the level is not taken and gains no mark.
    EXPECT_FALSE(low.markForSubindex(0));

    QZQChannel live = channelWith({{0, 80, false}, {2, 50, false}});
    // Here the marked intensity acts as a factor: 80 at 50 percent is 40. The unmarked 10 leaves
    // the 50 alone.
    live.applyInhibitiveLevelsFrom(channelWith({{0, 50, true}, {2, 10, false}}));
    EXPECT_EQ(values(live), (std::vector<double>{40, 50}));
}

TEST(QZQChannelAlgebra, ProportionalCrossfade)
{
    const QZQChannel source = channelWith({{0, 80, false}, {2, 60, true}, {4, 10, false}});
    const QZQChannel reference = channelWith({{0, 0, false}, {2, 20, false}, {4, 0, false}});
    for (float p : {0.0f, 0.5f, 1.0f}) {
        QZQChannel into = channelWith({{0, 10, false}, {2, 0, false}, {4, 33, false}});
        into.copyLevelsFromQChannelAtPercentNiProportionalTo(source, p, reference);
        EXPECT_EQ(into.levelForSubindex(0), std::max(10.0, 80.0 * p)) << p;
        // The marked non-intensity level travels from the reference to the source, 20 at p = 0, 40
        // at 0.5 and 60 at 1, whatever the target held before.
        EXPECT_FLOAT_EQ(float(into.levelForSubindex(2)), 60 - 40 * (1 - p)) << p;
        EXPECT_TRUE(into.markForSubindex(2));
        // The level at subindex 4 is unmarked in the source, so it takes no part in the crossfade.
        EXPECT_EQ(into.levelForSubindex(4), 33) << p;
    }
}

TEST(QZQChannelAlgebra, LevelCommands)
{
    const QZQChannel marked = channelWith({{0, 50, true}, {2, 50, false}});
    // Negative values are commands rather than percentages: -2 sets the marked level to full and
    // -3 takes 95 down to 85. A percentage replaces the level even when lower, here 50 * 0.5 = 25.
    // The level unmarked in the source stays at 95 throughout.
    const struct { float p; std::vector<double> levels; } cases[] = {
        {-2, {100, 95}}, {-3, {85, 95}}, {0.5f, {25, 95}},
    };
    for (const auto &c : cases) {
        QZQChannel into = channelWith({{0, 95, false}, {2, 95, false}});
        EXPECT_TRUE(into.copyLevelsFromQChannelAtPercentHtp(marked, c.p, false));
        EXPECT_EQ(values(into), c.levels) << c.p;
        EXPECT_EQ(marks(into), (std::vector<bool>{true, false}));
    }
    QZQChannel untouched = channelWith({{0, 95, false}});
    // The result tells whether anything was applied; a source without marks gives false and
    // changes nothing.
    EXPECT_FALSE(untouched.copyLevelsFromQChannelAtPercentHtp(channelWith({{0, 50, false}}), -2, false));
    EXPECT_EQ(untouched.levelForSubindex(0), 95);

    QZQChannel htp = channelWith({{0, 20, false}, {2, 90, false}});
    // With the last argument true the marked level still has to be the higher one, and 50 beats
    // 20.
    EXPECT_TRUE(htp.copyLevelsFromQChannelAtPercentHtp(marked, 1.0f, true));
    EXPECT_EQ(values(htp), (std::vector<double>{50, 90}));
    EXPECT_EQ(marks(htp), (std::vector<bool>{true, false}));
}

TEST(QZQChannelAlgebra, PresetAndIntensityCopies)
{
    QZQChannel cue = channelWith({{0, 10, false}, {2, 10, false}});
    cue.copyLevelsFromPresetQChannelUsingLevel(channelWith({{0, 80, true}, {2, 40, false}}), 50);
    // The marked preset level is scaled, 80 at 50 percent giving 40, and leaves no mark behind;
    // the unmarked one is skipped.
    EXPECT_EQ(values(cue), (std::vector<double>{40, 10}));
    EXPECT_FALSE(cue.markForSubindex(0));

    QZQChannel buffer = channelWith({{0, 10, false}, {2, 0, false}});
    // This call handles the intensity alone and marks it even though the source is unmarked; the
    // non-intensity copy further down is its counterpart and leaves the 30 in place.
    buffer.copyIntensityLevelFromQChannelAtPercent(channelWith({{0, 60, false}, {2, 70, true}}), 0.5f);
    EXPECT_EQ(values(buffer), (std::vector<double>{30, 0}));
    EXPECT_TRUE(buffer.markForSubindex(0));
    buffer.copyNonIntensityLevelsFromQChannel(channelWith({{0, 99, true}, {2, 70, true}}));
    EXPECT_EQ(values(buffer), (std::vector<double>{30, 70}));
}

TEST(QZQChannelAlgebra, SubindicesCopyUsesTheList)
{
    auto list = QZSubindexList::emptySubindexList();
    list->addSubindexRefWithSubindexIndexKey(2, 0, QString());
    QZQChannel into = channelWith({{0, 5, true}, {2, 5, false}});
    into.copyLevelsFromQChannelSubindicesMark(channelWith({{0, 90, false}, {2, 90, false}}), *list, true);
    EXPECT_EQ(values(into), (std::vector<double>{5, 90}));
    // Levels in the list take the mark passed in, while a level outside it keeps its value of 5
    // but loses its mark.
    EXPECT_EQ(marks(into), (std::vector<bool>{false, true}));
}

// ---- exports ----

TEST(QZQChannelExport, CueBufferStopsAtMaxAndBufferEnd)
{
    const QZQChannel channel = channelWith({{0, 10, false}, {2, 20, false}, {20, 30, false}});
    double levels[4] = {-1, -1, -1, -1};
    bool htp[4] = {};
    // The max is an end index, not a count: starting at 1, the levels 10 and 20 fill slots 1 and
    // 2, and the third no longer fits.
    EXPECT_EQ(channel.addAllLevelsToCueBufferHtpBufferAtIndexMax(levels, htp, 1, 3), 3);
    EXPECT_EQ(levels[1], 10);
    EXPECT_EQ(levels[2], 20);
    EXPECT_EQ(levels[3], -1);
    // The flag is false for the intensity and true for a non-intensity level.
    EXPECT_FALSE(htp[1]);
    EXPECT_TRUE(htp[2]);
    // A max beyond the buffers never writes past them.
    EXPECT_EQ(channel.addAllLevelsToCueBufferHtpBufferAtIndexMax(levels, htp, 2, 100), 4);
}

TEST(QZQChannelExport, SubBuffers)
{
    const QZQChannel sub = channelWith({{0, 60, true}, {2, 40, true}, {20, 30, false}});
    const QZQChannel live = channelWith({{0, 0, false}, {2, 0, false}, {20, 77, true}});
    double levels[5] = {};
    bool take[5] = {};
    // The take flag is set only for a marked non-intensity level of the sub. A level marked in the
    // live channel goes out in place of the sub's, so slot 3 gets 77 and not 30.
    EXPECT_EQ(sub.addAllLevelsToSubBufferTakeBufferAtIndexMaxUnlessMarkedInChannel(levels, take, 1, 5, &live), 4);
    EXPECT_EQ(levels[1], 60);
    EXPECT_FALSE(take[1]); // intensity
    EXPECT_EQ(levels[2], 40);
    EXPECT_TRUE(take[2]); // marked non-intensity
    EXPECT_EQ(levels[3], 77); // marked in the live channel
    EXPECT_FALSE(take[3]);
    // Starting at the max writes nothing and returns the start; from 3 only two of the three
    // levels fit.
    EXPECT_EQ(sub.addAllLevelsToSubBufferTakeBufferAtIndexMaxUnlessMarkedInChannel(levels, take, 5, 5, nullptr), 5);
    EXPECT_EQ(sub.addAllLevelsToSubBufferTakeBufferAtIndexMaxUnlessMarkedInChannel(levels, take, 3, 5, nullptr), 5);

    // This buffer holds factors from 0 to 1 that start at 1, meaning no reduction. The marked
    // levels 60 and 40 become 0.6 and 0.4.
    double inhibit[3] = {1, 1, 1};
    EXPECT_EQ(sub.addAllLevelsToInhibitiveSubBufferAtIndexMaxUnlessMarkedInChannel(inhibit, 0, 3, &live), 3);
    EXPECT_DOUBLE_EQ(inhibit[0], 0.6);
    EXPECT_DOUBLE_EQ(inhibit[1], 0.4);
    EXPECT_EQ(inhibit[2], 1);
}

TEST(QZQChannelExport, ReadLevelsFromArrays)
{
    QZQChannel channel = channelWith({{0, 0, false}, {2, 0, false}});
    const double array[] = {5, 25, 35, 45};
    EXPECT_EQ(channel.readLevelsFromArrayBeginAtMaxlength(array, 1, 4), 3);
    EXPECT_EQ(values(channel), (std::vector<double>{25, 35}));
    EXPECT_EQ(channel.readLevelsFromArrayBeginAtMaxlength(array, 3, 4), 4); // stops at maxlength
    EXPECT_EQ(channel.levelForSubindex(0), 45);
    const quint8 dmx[] = {255, 0};
    // DMX bytes are scaled to percent, so 255 reads as 100, and reading ends with the channel's
    // levels, long before the maximum of 10.
    EXPECT_EQ(channel.readLevelsFromDMXArrayBeginAtMaxlength(dmx, 0, 10), 2);
    EXPECT_EQ(values(channel), (std::vector<double>{100, 0}));
}

TEST(QZQChannelExport, FeedbackTextsAndRecords)
{
    const QZQChannel channel = channelWith({{0, 40, true}, {2, 0, false}, {20, 10, false}});
    const QZQChannel sub = channelWith({{0, 60, false}, {2, 30, true}, {20, 5, false}});

    QStringList texts;
    channel.addLevelsToArrayWithChannelNumberSubBufferChannelSubOKMasterLevel(texts, 7, &sub, false, 0.5f);
    // With subs not allowed, the intensity is the channel's own 40 * 0.5 = 20. The sub's marked 30
    // is still taken and gives 15, while its unmarked 5 is passed over for the channel's own 10,
    // which gives 5.
    EXPECT_EQ(texts, (QStringList{"7.0=20.000000", "7.2=15.000000", "7.20=5.000000"}));
    texts.clear();
    channel.addLevelsToArrayWithChannelNumberSubBufferChannelSubOKMasterLevel(texts, 7, &sub, true, 1.0f);
    EXPECT_EQ(texts.first(), "7.0=60.000000");

    QByteArray data;
    channel.addLevelsToDataWithChannelNumberSubBufferChannelSubOKMasterLevel(data, 7, nullptr, true, 1.0f);
    // A record has 12 bytes: channel and subindex as big-endian 32-bit integers, then the level as
    // float bits. The second record therefore has its subindex at 16 and its level at 20.
    ASSERT_EQ(data.size(), 24); // the level at 0 gives no record
    EXPECT_EQ(qFromBigEndian<qint32>(data.constData()), 7);
    EXPECT_EQ(qFromBigEndian<qint32>(data.constData() + 16), 20);
    // The bits are put into host byte order as an integer first, then copied into the float, which
    // avoids an invalid pointer cast.
    const quint32 bits = qFromBigEndian<quint32>(data.constData() + 20);
    float level;
    std::memcpy(&level, &bits, sizeof level);
    EXPECT_EQ(level, 10.0f);
    data.clear();
    channel.addLevelsToDataWithChannelNumberSubBufferChannelSubOKMasterLevel(data, 7, &sub, false, 1.0f);
    // The sub's 30 stands in for the channel's 0 at subindex 2, so that level now gives a third
    // record.
    EXPECT_EQ(data.size(), 36); // the marked non-intensity sub level is taken
}

TEST(QZQChannelExport, VirtualIntensity)
{
    const QZQChannel mine = channelWith({{0, 40, true}});
    const QZQChannel sub = channelWith({{0, 70, false}});
    // The result is a fraction from 0 to 1. The sub counts only when it is both allowed and
    // present; otherwise the channel's own 40 gives 0.4.
    EXPECT_FLOAT_EQ(mine.virtualIntensityLevelUsingSubBufferChannelSubOK(&sub, true), 0.7f);
    EXPECT_FLOAT_EQ(mine.virtualIntensityLevelUsingSubBufferChannelSubOK(&sub, false), 0.4f);
    EXPECT_FLOAT_EQ(mine.virtualIntensityLevelUsingSubBufferChannelSubOK(nullptr, true), 0.4f);
}

TEST(QZQChannelCoding, RoundTripAndDefaults)
{
    QZQChannel channel = channelWith({{0, 33.3333333f, true}, {2, 50, false}});
    // Resolution and part get values other than their defaults, so the round trip would show if
    // either were lost.
    QZQLevel fine(4);
    fine.setResolution(2);
    fine.setPart(3);
    QZQLevelList levels = channel.levels();
    levels.push_back(fine);
    channel.setLevels(levels);

    const QByteArray data = KeyedArchiver::archivedDataWithRootObject(channel);
    const auto decoded = KeyedUnarchiver::unarchivedObjectOfClassFromData<QZQChannel>(data);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, channel);

    KeyedArchiver plain;
    QZQLevel(0).encodeWithCoder(plain);
    // A default resolution is left out of the archive and the decoder fills in 1, so both sides
    // must agree on that default.
    EXPECT_FALSE(plain.map().contains(QStringLiteral("r")));
    EXPECT_EQ(QZQLevel(KeyedUnarchiver(plain.map())).resolution(), 1);
}

TEST(QZCueTimeCoding, DecodesThroughTheSetters)
{
    KeyedArchiver archiver;
    // Writing the keys directly puts an up time of -4 in the archive, which setUp would not store;
    // decoding clamps it to 0, while the delay of -1 survives as unset.
    archiver.encodeDoubleForKey(-4, "ut");
    archiver.encodeDoubleForKey(-1, "udt");
    archiver.encodeDoubleForKey(6, "dt");
    archiver.encodeDoubleForKey(2, "ddt");
    archiver.encodeDoubleForKey(-1, "ft");
    const QZCueTime time{KeyedUnarchiver(archiver.map())};
    EXPECT_EQ(time.up(), 0);
    EXPECT_EQ(time.upDelay(), -1);
    EXPECT_EQ(time.down(), 6);

    QZPart part(4);
    part.cuetime().setUp(9);
    KeyedArchiver partArchive;
    part.encodeWithCoder(partArchive);
    const QZPart decoded{KeyedUnarchiver(partArchive.map())};
    EXPECT_EQ(decoded.idname(), 4);
    EXPECT_EQ(decoded.cuetime(), part.cuetime());
}
