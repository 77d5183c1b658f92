#include "playback/QZFadeProgressPace.h"

#include <gtest/gtest.h>

using namespace tessaline;

namespace {
constexpr double kInterval = QZFadeProgressPace::kUnfollowedInterval;
}

TEST(QZFadeProgressPace, EveryStepWakesWhileFollowedOnceAPendingOneIsRead)
{
    QZFadeProgressPace pace;
    EXPECT_TRUE(pace.stepReported(0.000, false, true));
    EXPECT_FALSE(pace.stepReported(0.025, true, true)) << "the wake on its way reads it";
    EXPECT_TRUE(pace.stepReported(0.050, false, true));
    EXPECT_FALSE(pace.holding());
}

TEST(QZFadeProgressPace, UnfollowedStepsWaitForTheIntervalOrTheEnd)
{
    QZFadeProgressPace pace;
    pace.setFollower(QZFadeProgressPace::Follower::Nobody);
    EXPECT_TRUE(pace.stepReported(0.0, false, true)) << "the first step after a quiet spell";
    EXPECT_FALSE(pace.stepReported(0.025, false, true));
    EXPECT_TRUE(pace.holding());
    EXPECT_FALSE(pace.stepReported(0.050, true, true));
    EXPECT_FALSE(pace.flushHeld(0.100, true, true));
    EXPECT_TRUE(pace.flushHeld(kInterval, true, true)) << "due";
    EXPECT_FALSE(pace.holding());

    // Held, then read back by a wake for something else: nothing left to send.
    EXPECT_FALSE(pace.stepReported(kInterval + 0.025, false, true));
    EXPECT_FALSE(pace.flushHeld(2 * kInterval, false, true));
    EXPECT_FALSE(pace.holding());

    // A step after which none follows (ended, held, moved by hand) goes at once,
    // and so does a held one once none follows.
    EXPECT_TRUE(pace.stepReported(2 * kInterval + 0.025, false, false));
    EXPECT_FALSE(pace.stepReported(2 * kInterval + 0.050, false, true));
    EXPECT_TRUE(pace.flushHeld(2 * kInterval + 0.075, true, false));

    // Followed again: the held step goes with the next look.
    EXPECT_FALSE(pace.stepReported(2 * kInterval + 0.125, false, true));
    pace.setFollower(QZFadeProgressPace::Follower::EveryStep);
    EXPECT_TRUE(pace.flushHeld(2 * kInterval + 0.126, true, true));
}

TEST(QZFadeProgressPace, AWindowAloneIsReadBackAtItsRedrawRate)
{
    constexpr double window = QZFadeProgressPace::kWindowInterval;
    QZFadeProgressPace pace;
    pace.setFollower(QZFadeProgressPace::Follower::Window);
    EXPECT_TRUE(pace.stepReported(0.0, false, true));
    EXPECT_FALSE(pace.stepReported(0.025, false, true));
    EXPECT_FALSE(pace.flushHeld(0.050, true, true));
    EXPECT_TRUE(pace.flushHeld(window, true, true)) << "due at the windows' redraw interval";
    EXPECT_FALSE(pace.stepReported(window + 0.025, false, true));
    EXPECT_TRUE(pace.stepReported(window + 0.050, true, false)) << "the last step goes at once";
}
