#pragma once

#include <QtGlobal>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>

namespace tessaline {

// Holds the Main Output Loop's next pass while the record of a change is not
// in place yet (a GO's), so a crash a moment after the change finds the
// record of the look it sent, never the one from before it. A hold lasts
// while any copy of the token hold() answers lives (the record's write keeps
// one until its file is in place), and never longer than kLongestMs from
// the newest hold: a slow disk delays the change on stage by that much at
// most. The last token to go wakes the loop.
//
// Threads: hold() on the main thread; tokens end on any thread (the
// background writer's); holding() and deadline() on the output thread (or a
// test's). The count and the deadline are atomics; m_lock guards the wake,
// which the owner clears before it goes.
class QZOutputRecordHolds : public std::enable_shared_from_this<QZOutputRecordHolds>
{
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int kLongestMs = 1000;

    explicit QZOutputRecordHolds(std::function<void()> wake);
    QZOutputRecordHolds(const QZOutputRecordHolds &) = delete;
    QZOutputRecordHolds &operator=(const QZOutputRecordHolds &) = delete;

    std::shared_ptr<const void> hold();
    // A hold is on and its time is not over.
    bool holding() const;
    Clock::time_point deadline() const;
    // The owner goes: an ending token wakes nothing any more.
    void clearWake();

private:
    void release();

    std::atomic<int> m_count{0};
    std::atomic<Clock::rep> m_deadline{0};
    std::mutex m_lock;
    std::function<void()> m_wake;
};

} // namespace tessaline
