#include "CueFixture.h"

#include "cues/QZGroupList.h"
#include "cues/QZTrackedLevels.h"

#include <gtest/gtest.h>

#include <array>

using namespace tessaline;
using namespace tessaline::test;

namespace {

// Cues 1-6 on four channels, channel 2 with a pan (subindex 2) as well.
// Cue 1 records everything; later cues record (mark) a few changes; cue 4
// takes group 1 at half; cue 5 is blocked or cue 3 does not track on, by case.
struct TrackingShow
{
    TrackingShow()
    {
        show.addParameters(2, {2});
        auto wash = groups.cueForCueNumberCreateChannelsSetup(1, true, show.setup.get());
        wash->setChannelSubindexLevel(4, 0, 60);
        wash->setChannelSubindexMark(4, 0, true);
        for (int n = 1; n <= 6; ++n)
            cues.push_back(show.cue(float(n)));
        record(1, {{1, 0, 50}, {2, 0, 80}, {2, 2, 30}, {3, 0, 0}, {4, 0, 10}});
        record(2, {{3, 0, 100}});
        record(3, {{1, 0, 90}, {2, 2, 70}});
        record(6, {{3, 0, 20}});
        cues[3]->setPresets({QStringLiteral("1@50")});
        // Stale values where nothing is marked: what a cue played before an
        // earlier cue changed.
        cues[4]->setChannelSubindexLevel(1, 0, 40);
        cues[5]->setChannelSubindexLevel(2, 2, 5);
    }
    void record(int number, std::initializer_list<std::tuple<qint64, qint64, float>> levels)
    {
        for (const auto &[channel, subindex, level] : levels) {
            cues[size_t(number - 1)]->setChannelSubindexLevel(channel, subindex, level);
            cues[size_t(number - 1)]->setChannelSubindexMark(channel, subindex, true);
        }
    }
    QZTrackedLevels played() const { return QZTrackedLevels(*show.doc.cues(), &groups); }

    ShowFixture show{4};
    QZGroupList groups{&show.doc};
    std::vector<std::shared_ptr<QZCue>> cues;
};

constexpr std::pair<qint64, qint64> kLevels[] = {{1, 0}, {2, 0}, {2, 2}, {3, 0}, {4, 0}};

} // namespace

// One answer in every form: a level asked alone, a cue copied with what it
// plays and the whole list in one pass agree, level by level, with the
// levels each cue holds, then its preset groups. Block and do-not-track say
// where a tracked edit stops: they change nothing any cue plays, and neither
// do the marks or the levels of the cues before it.
TEST(QZTrackedLevels, EachCuePlaysWhatItHoldsThenItsPresetGroups)
{
    struct Case
    {
        const char *name;
        int blocked; // cue number, 0 for none
        int only;
    };
    // Cues 1-6, for channel 1, 2, 2.2, 3 and 4: what each holds, and cue 4
    // channel 4 at half the group's 60.
    constexpr std::array<std::array<double, 5>, 6> expected{{{50, 80, 30, 0, 10},
                                                             {0, 0, 0, 100, 0},
                                                             {90, 0, 70, 0, 0},
                                                             {0, 0, 0, 0, 30},
                                                             {40, 0, 0, 0, 0},
                                                             {0, 0, 5, 20, 0}}};
    const Case cases[] = {{"no flags", 0, 0}, {"cue 5 blocked", 5, 0}, {"cue 3 does not track on", 0, 3}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TrackingShow show;
        if (c.blocked)
            show.cues[size_t(c.blocked - 1)]->setBlock(true);
        if (c.only)
            show.cues[size_t(c.only - 1)]->setOnly(true);
        const QZTrackedLevels played = show.played();
        const auto list = played.playedList();
        for (size_t n = 0; n < show.cues.size(); ++n) {
            const auto cue = played.playedCue(*show.cues[n]);
            for (size_t l = 0; l < std::size(kLevels); ++l) {
                const auto [channel, subindex] = kLevels[l];
                SCOPED_TRACE(testing::Message() << "cue " << n + 1 << ", " << channel << "." << subindex);
                const double want = expected[n][l];
                EXPECT_DOUBLE_EQ(played.levelForChannelSubindex(*show.cues[n], channel, subindex), want);
                EXPECT_DOUBLE_EQ(cue->levelForChannelSubindex(channel, subindex), want);
                EXPECT_DOUBLE_EQ(list->cueAtIndex(qsizetype(n))->levelForChannelSubindex(channel, subindex), want);
                EXPECT_EQ(cue->markForChannelSubindex(channel, subindex),
                          show.cues[n]->markForChannelSubindex(channel, subindex))
                    << "a played cue keeps its own marks";
            }
        }
        // Asking changes nothing: the preset is not written into the cue.
        EXPECT_DOUBLE_EQ(show.cues[3]->levelForChannelSubindex(4, 0), 0);
    }
}

// Marking the differences with the cue before changes marks only: the cue
// marks what it plays that differs from what the cue before plays (its
// preset group included), and the first cue marks nothing new.
TEST(QZTrackedLevels, MarkingDifferencesChangesNoLevel)
{
    TrackingShow show;
    const QZTrackedLevels played = show.played();
    played.markDifferencesWithPreviousForCue(*show.cues[3]);
    EXPECT_EQ(show.cues[3]->markedChannelString(), QStringLiteral("1,2.2,4"));
    EXPECT_DOUBLE_EQ(played.levelForChannelSubindex(*show.cues[3], 4, 0), 30);
    EXPECT_DOUBLE_EQ(show.cues[3]->levelForChannelSubindex(1, 0), 0);
    const QString first = show.cues[0]->markedChannelString();
    played.markDifferencesWithPreviousForCue(*show.cues[0]);
    EXPECT_EQ(show.cues[0]->markedChannelString(), first);

    const auto loose = show.cues[4]->copy();
    loose->setChannelSubindexLevel(3, 0, 55);
    EXPECT_DOUBLE_EQ(played.levelForChannelSubindex(*loose, 3, 0), 55);
    EXPECT_FALSE(played.qLevelForChannelSubindex(*loose, 1, 7)) << "no such parameter";
}
