#pragma once

#include <atomic>
#include <chrono>
#include <memory>

namespace tessaline {

// The time base of fades, the double-GO guard and key bounce: seconds on the
// steady clock, never the wall clock, so setting the system time back cannot
// stall a fade or drop GOs. Tests drive a QZTestClock instead.
// Any thread; now() never blocks or allocates.
class QZPlaybackClock
{
public:
    virtual ~QZPlaybackClock() = default;
    virtual double now() const
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }
    // The process-wide steady clock.
    static std::shared_ptr<const QZPlaybackClock> steadyClock();
};

// A clock that only moves when told to.
class QZTestClock : public QZPlaybackClock
{
public:
    explicit QZTestClock(double start = 1000.0) : m_now(start) {}
    double now() const override { return m_now.load(); }
    void set(double seconds) { m_now.store(seconds); }
    void advance(double seconds) { m_now.store(m_now.load() + seconds); }

private:
    std::atomic<double> m_now;
};

} // namespace tessaline
