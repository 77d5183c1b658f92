#pragma once

// Test doubles for playback: a recording fade-buffer owner, a capturing DMX
// output, and level references.
#include "cues/QZChannelLevelRef.h"
#include "playback/QZDMXOutputInterface.h"
#include "playback/QZFadeBuffer.h"
#include "playback/QZFadeBufferOwner.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <vector>

namespace tessaline::test {

struct RecordingOwner : QZFadeBufferOwner
{
    bool bufferBelongsToEffect() const override { return false; }
    bool updateOutputForFadeBuffer() override { return false; }
    void fadeHasStarted() override { ++started; }
    void updateFadeProgress() override { ++progress; }
    void fadeHasEnded(float number, quint64 generation) override
    {
        ends.push_back({number, generation});
    }
    void setFadeBufferChannelsSetup() override {}
    bool updateFadeBufferWithCurrentCueIfNeeded() override { return false; }
    bool updateFadeBufferWithSubbufferCueIfNeeded() override { return false; }
    bool updateDisplayOnOutputLoop() override { return false; }

    struct End
    {
        float number;
        quint64 generation;
    };
    int started = 0;
    int progress = 0;
    std::vector<End> ends;
};

struct CapturingOutput : QZDMXOutputInterface
{
    void prepareBufferForWrite() override { ++prepared; }
    void writeToBufferAddressUseProfiles(Levels l, QZDMXAddressUse u, Levels p) override
    {
        std::copy(l.begin(), l.end(), levels.begin());
        std::copy(p.begin(), p.end(), profiles.begin());
        use = u;
        ++writes;
    }
    void addToBufferAddressUseProfiles(Levels l, QZDMXAddressUse u, Levels) override
    {
        for (size_t i = 0; i < levels.size(); ++i)
            levels[i] = std::max(levels[i], l[i]);
        use.addr_max = std::max(use.addr_max, u.addr_max);
        use.univ_flags |= u.univ_flags;
        ++adds;
    }
    void finishBufferWrite() override { ++finished; }

    std::array<quint8, DMXAddressCount> levels{};
    std::array<quint8, DMXAddressCount> profiles{};
    QZDMXAddressUse use;
    std::atomic<int> prepared{0}, writes{0}, adds{0}, finished{0};
};

inline QZFadeBuffer::ChannelLevelRefs levelRefs(std::initializer_list<double> levels, bool htp = false)
{
    QZFadeBuffer::ChannelLevelRefs refs;
    for (double level : levels)
        refs.append(std::make_shared<QZChannelLevelRef>(level, htp, false, nullptr));
    return refs;
}

inline QZCueTime cueTime(double up, double down, double follow = -1, double upDelay = -1, double downDelay = -1)
{
    QZCueTime t;
    t.setUp(up);
    t.setDown(down);
    t.setFollowon(follow);
    t.setUpDelay(upDelay);
    t.setDownDelay(downDelay);
    return t;
}

// The spacing of pass starts measured on a real loop. The machine may delay
// any start (a busy or sanitized build); the loop's own rule shows in the
// median, and a start comes early only to catch up with the grid after
// starts that came behind it.
struct StartGaps
{
    double median = 0;
    int late = 0; // more than 1.5 periods after the start before
    // Early starts (less than half a period after the start before) with no
    // lateness before them to make up: a start that came behind its grid
    // point (its gap over 1.05 periods) explains one early start after it.
    // A start is never before its grid point, so a loop that keeps to the
    // grid leaves none, however the machine delays its starts.
    int earlyUnexplained = 0;

    StartGaps(const std::vector<std::chrono::steady_clock::time_point> &starts, double period)
    {
        std::vector<double> gaps;
        int behind = 0;
        for (size_t i = 1; i < starts.size(); ++i) {
            const double gap = std::chrono::duration<double>(starts[i] - starts[i - 1]).count();
            gaps.push_back(gap);
            late += gap > 1.5 * period;
            if (gap < 0.5 * period) {
                if (behind > 0)
                    --behind;
                else
                    ++earlyUnexplained;
            } else if (gap > 1.05 * period) {
                ++behind;
            }
        }
        if (gaps.empty())
            return;
        std::nth_element(gaps.begin(), gaps.begin() + gaps.size() / 2, gaps.end());
        median = gaps[gaps.size() / 2];
    }
};

} // namespace tessaline::test
