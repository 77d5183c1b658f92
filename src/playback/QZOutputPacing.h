#pragma once

#include <chrono>
#include <optional>

namespace tessaline {

// When the Main Output Loop's next pass or look at the displays may start.
// While levels move, full passes keep a grid of absolute deadlines one
// period apart, so a pass's own time never adds to the spacing. A change
// arriving otherwise is served at once when the last packets left at least a
// period ago, else a period after they left. Looks at the displays (which
// send nothing) follow the grid and never delay a full pass.
//
// Pure arithmetic on the clock readings the loop passes in; owned by the
// output thread (no locks, no allocation).
class QZOutputPacing
{
public:
    using Clock = std::chrono::steady_clock;

    // A full pass is wanted at now: when it may start.
    Clock::time_point fullPassDue(Clock::time_point now, Clock::duration period);
    // A full pass ran; levels: it asked for another (levels still move).
    // Answers by how much it overran the next deadline, if it did; the grid
    // then restarts from its end.
    std::optional<Clock::duration> passRan(Clock::time_point start, Clock::time_point end, bool levels,
                                           Clock::duration period);
    // Only a look at the displays is wanted at now: when it is due.
    Clock::time_point lookDue(Clock::time_point now);
    void lookRan(Clock::duration period) { m_due += period; }

private:
    std::optional<Clock::time_point> m_lastStart; // the last full pass: the last packets
    Clock::time_point m_due{};                    // the next deadline of the grid
    bool m_onGrid = false;                        // the last full pass asked for another
};

} // namespace tessaline
