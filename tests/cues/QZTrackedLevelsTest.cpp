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
// plays, the whole list in one pass, and the saved form (tracked and
// marked in place) agree, level by level, with the expected table.
TEST(QZTrackedLevels, EveryFormGivesWhatEachCuePlays)
{
    struct Case
    {
        const char *name;
        int blocked; // cue number, 0 for none
        int only;
        // Cues 1-6, for channel 1, 2, 2.2, 3 and 4.
        std::array<std::array<double, 5>, 6> expected;
    };
    const Case cases[] = {
        {"tracking",
         0,
         0,
         {{{50, 80, 30, 0, 10}, {50, 80, 30, 100, 10}, {90, 80, 70, 100, 10}, {90, 80, 70, 100, 30},
           {90, 80, 70, 100, 30}, {90, 80, 70, 20, 30}}}},
        {"cue 5 blocked",
         5,
         0,
         {{{50, 80, 30, 0, 10}, {50, 80, 30, 100, 10}, {90, 80, 70, 100, 10}, {90, 80, 70, 100, 30},
           {40, 0, 0, 0, 0}, {40, 0, 0, 20, 0}}}},
        {"cue 3 does not track on",
         0,
         3,
         {{{50, 80, 30, 0, 10}, {50, 80, 30, 100, 10}, {90, 80, 70, 100, 10}, {0, 0, 0, 0, 30},
           {0, 0, 0, 0, 30}, {0, 0, 0, 20, 30}}}},
    };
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
                const double want = c.expected[n][l];
                EXPECT_DOUBLE_EQ(played.levelForChannelSubindex(*show.cues[n], channel, subindex), want);
                EXPECT_DOUBLE_EQ(cue->levelForChannelSubindex(channel, subindex), want);
                EXPECT_DOUBLE_EQ(list->cueAtIndex(qsizetype(n))->levelForChannelSubindex(channel, subindex), want);
                EXPECT_EQ(cue->markForChannelSubindex(channel, subindex),
                          show.cues[n]->markForChannelSubindex(channel, subindex))
                    << "a played cue keeps its own marks";
            }
        }
        // Asking changes nothing.
        EXPECT_DOUBLE_EQ(show.cues[4]->levelForChannelSubindex(1, 0), 40);

        // The saved form holds the same levels.
        QZTrackedLevels::trackLevelsAndMarkDifferencesInAllCuesWithPresets(*show.show.doc.cues(), true,
                                                                          &show.groups);
        for (size_t n = 0; n < show.cues.size(); ++n)
            for (size_t l = 0; l < std::size(kLevels); ++l)
                EXPECT_DOUBLE_EQ(show.cues[n]->levelForChannelSubindex(kLevels[l].first, kLevels[l].second),
                                 c.expected[n][l])
                    << "saved cue " << n + 1 << ", level " << l;
    }
}

// A cue written with what it plays plays the same afterwards, and so do the
// cues after it; a cue outside the list plays its own levels.
TEST(QZTrackedLevels, TrackingACueInPlaceChangesNothingItPlays)
{
    TrackingShow show;
    const QZTrackedLevels played = show.played();
    std::vector<std::shared_ptr<QZCue>> before;
    for (const auto &cue : show.cues)
        before.push_back(played.playedCue(*cue));
    played.trackCue(*show.cues[4]);
    EXPECT_DOUBLE_EQ(show.cues[4]->levelForChannelSubindex(1, 0), 90);
    EXPECT_FALSE(show.cues[4]->markForChannelSubindex(1, 0));
    for (size_t n = 0; n < show.cues.size(); ++n)
        for (const auto &[channel, subindex] : kLevels)
            EXPECT_DOUBLE_EQ(played.levelForChannelSubindex(*show.cues[n], channel, subindex),
                             before[n]->levelForChannelSubindex(channel, subindex));

    const auto loose = show.cues[4]->copy();
    loose->setChannelSubindexLevel(3, 0, 55);
    EXPECT_DOUBLE_EQ(played.levelForChannelSubindex(*loose, 3, 0), 55);
    EXPECT_FALSE(played.qLevelForChannelSubindex(*loose, 1, 7)) << "no such parameter";
}
