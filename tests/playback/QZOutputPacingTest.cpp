#include "playback/QZOutputPacing.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace tessaline;
using namespace std::chrono_literals;

namespace {

using Clock = QZOutputPacing::Clock;
constexpr Clock::duration kPeriod = 23ms;
const Clock::time_point t0 = Clock::time_point(100s);

// A loop that sent its last packets from a pass started at t0 (taking 1 ms)
// which did or did not ask for another.
QZOutputPacing afterPass(bool levels)
{
    QZOutputPacing pacing;
    EXPECT_EQ(pacing.fullPassDue(t0, kPeriod), t0);
    EXPECT_FALSE(pacing.passRan(t0, t0 + 1ms, levels, kPeriod));
    return pacing;
}

// When a change arriving at a given time after the last packets goes out.
TEST(OutputPacing, AChangeGoesOutAtOnceUnlessThePacketsBeforeLeftLessThanAPeriodAgo)
{
    struct Case
    {
        Clock::duration arrives;
        Clock::duration goesOut;
    };
    const Case cases[] = {
        {2ms, kPeriod},     // just after a packet: the spacing holds it back
        {22ms, kPeriod},    // still within the period
        {kPeriod, kPeriod}, // exactly a period on: at once
        {30ms, 30ms},       // later: at once, not on the next step of a grid
        {500ms, 500ms},     // after idling
    };
    for (const Case &c : cases) {
        QZOutputPacing pacing = afterPass(false);
        EXPECT_EQ(pacing.fullPassDue(t0 + c.arrives, kPeriod), t0 + c.goesOut)
            << std::chrono::duration<double, std::milli>(c.arrives).count();
    }
}

// Looks at the displays follow the grid and send nothing, so they neither
// delay a change nor count as packets for its spacing.
TEST(OutputPacing, LooksAtTheDisplaysFollowTheGridAndNeverHoldAChangeBack)
{
    QZOutputPacing pacing = afterPass(false);
    EXPECT_EQ(pacing.lookDue(t0 + 2ms), t0 + kPeriod);
    pacing.lookRan(kPeriod);
    EXPECT_EQ(pacing.lookDue(t0 + kPeriod + 1ms), t0 + 2 * kPeriod);
    pacing.lookRan(kPeriod);
    // A change 1.5 periods after the last packets, half way to the next look.
    EXPECT_EQ(pacing.fullPassDue(t0 + 34ms, kPeriod), t0 + 34ms);
    EXPECT_FALSE(pacing.passRan(t0 + 34ms, t0 + 35ms, false, kPeriod));
    // The next change again waits a period from those packets, not from a look.
    EXPECT_EQ(pacing.lookDue(t0 + 40ms), t0 + 34ms + kPeriod);
    pacing.lookRan(kPeriod);
    EXPECT_EQ(pacing.fullPassDue(t0 + 50ms, kPeriod), t0 + 34ms + kPeriod);
}

// While levels move, passes keep their grid whatever a pass takes and
// whenever a change arrives; a grid that fell behind restarts.
TEST(OutputPacing, MovingLevelsKeepTheGridAndAnOverrunRestartsIt)
{
    QZOutputPacing pacing = afterPass(true);
    // A change arriving mid-period does not move the next step.
    EXPECT_EQ(pacing.fullPassDue(t0 + 5ms, kPeriod), t0 + kPeriod);
    // That pass began 3 ms late (a busy machine): the next keeps the grid.
    EXPECT_FALSE(pacing.passRan(t0 + kPeriod + 3ms, t0 + kPeriod + 4ms, true, kPeriod));
    EXPECT_EQ(pacing.fullPassDue(t0 + kPeriod + 4ms, kPeriod), t0 + 2 * kPeriod);
    // A pass that ends past the next deadline is an overrun by that much.
    const auto over = pacing.passRan(t0 + 2 * kPeriod, t0 + 3 * kPeriod + 5ms, true, kPeriod);
    ASSERT_TRUE(over);
    EXPECT_EQ(*over, 5ms);
    // The next starts at once, still a period after the last packets.
    EXPECT_EQ(pacing.fullPassDue(t0 + 3 * kPeriod + 6ms, kPeriod), t0 + 3 * kPeriod + 6ms);
    EXPECT_FALSE(pacing.passRan(t0 + 3 * kPeriod + 6ms, t0 + 3 * kPeriod + 7ms, true, kPeriod));
    // A wake found late (the grid step long gone) restarts the grid from now,
    // never closer than a period to the last packets.
    EXPECT_EQ(pacing.fullPassDue(t0 + 6 * kPeriod, kPeriod), t0 + 6 * kPeriod);
}

} // namespace
