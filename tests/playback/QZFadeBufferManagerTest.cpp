#include "PlaybackTestSupport.h"

#include "playback/QZFadeBufferManager.h"

#include "../common/WaitFor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

using namespace tessaline;
using namespace tessaline::test;

namespace {

std::shared_ptr<QZFadeBuffer> bufferAt(std::initializer_list<double> levels, RecordingOwner *owner = nullptr)
{
    auto buffer = std::make_shared<QZFadeBuffer>(owner);
    buffer->prepareFadeWithChannelLevelRefsCueTimeCuePartsChannelsSetup(levelRefs(levels), cueTime(0, 0), 1, nullptr,
                                                                        nullptr);
    buffer->startFade();
    return buffer;
}

TEST(FadeBufferManager, PassWritesTheFirstShowAndAddsTheSecond)
{
    QZFadeBufferManager manager(false);
    auto out = std::make_shared<CapturingOutput>();
    manager.setInterfacesForDMXOutput({out});
    manager.addFadeBuffer(bufferAt({100, 0}));
    manager.addFadeBuffer(bufferAt({0, 0, 50}));
    manager.runPass();
    EXPECT_EQ(out->prepared, 1);
    EXPECT_EQ(out->writes, 1);
    EXPECT_EQ(out->adds, 1);
    EXPECT_EQ(out->finished, 1);
    EXPECT_EQ(out->levels[0], 255);
    EXPECT_EQ(out->levels[2], 128);
    EXPECT_EQ(out->use.addr_max, 3);
}

TEST(FadeBufferManager, PeriodHasAFloor)
{
    QZFadeBufferManager manager(false);
    for (double given : {0.0, -1.0, 0.01, std::nan("")}) {
        manager.setOutputSpeed(given);
        EXPECT_DOUBLE_EQ(manager.outputSpeed(), 0.023) << given;
    }
    manager.setOutputSpeed(0.05);
    EXPECT_DOUBLE_EQ(manager.outputSpeed(), 0.05);
}

TEST(FadeBufferManager, LoopIdlesRunsOnePassPerWakeAndJoinsPromptly)
{
    QZFadeBufferManager manager;
    ASSERT_TRUE(waitFor([&] { return manager.isWaiting(); }));
    const quint64 before = manager.passCount();
    manager.outputLoopNeedsUpdate();
    ASSERT_TRUE(waitFor([&] { return manager.passCount() > before && manager.isWaiting(); }));
    EXPECT_EQ(manager.passCount(), before + 1);
    // A display refresh request only looks at the displays.
    const quint64 looks = manager.displayLookCount();
    manager.outputLoopNeedsDisplayLook();
    ASSERT_TRUE(waitFor([&] { return manager.displayLookCount() > looks && manager.isWaiting(); }));
    EXPECT_EQ(manager.passCount(), before + 1);
    manager.stopALL();
    EXPECT_FALSE(manager.isRunning());
    // Wakes after the stop are ignored.
    manager.outputLoopNeedsUpdate();
    EXPECT_FALSE(manager.willUpdate());
}

// A change whose record must be in place first (a GO's) goes out once the
// last copy of its hold is gone, and never later than the hold's time
// however long the record takes.
TEST(FadeBufferManager, AChangeHeldForItsRecordGoesOutOnceTheRecordIsInPlace)
{
    QZFadeBufferManager manager;
    auto out = std::make_shared<CapturingOutput>();
    manager.setInterfacesForDMXOutput({out});
    manager.addFadeBuffer(bufferAt({100}));
    // The buffer's first frame out, and the loop asleep again: a loop found
    // asleep before the buffer's wake reached it would write that frame later.
    ASSERT_TRUE(waitFor([&] { return out->writes.load() > 0 && manager.isWaiting(); }));
    for (const bool recordWritten : {true, false}) {
        SCOPED_TRACE(recordWritten ? "the record written" : "the record never written");
        const int writes = out->writes.load();
        std::shared_ptr<const void> hold = manager.holdUntilRecorded();
        std::shared_ptr<const void> writersCopy = hold;
        const auto held = std::chrono::steady_clock::now();
        hold.reset();
        manager.outputLoopNeedsUpdate();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // Only while the hold's time is surely not over (a loaded machine may
        // oversleep it).
        if (std::chrono::steady_clock::now() - held < std::chrono::milliseconds(150)) {
            EXPECT_EQ(out->writes.load(), writes) << "written before its record was in place";
        }
        if (recordWritten)
            writersCopy.reset();
        ASSERT_TRUE(waitFor([&] { return out->writes.load() > writes && manager.isWaiting(); }));
    }
}

// A running fade keeps the loop passing until it ends; then it waits again.
TEST(FadeBufferManager, LoopRunsWhileAFadeRunsAndRemovedOwnersAreNotCalled)
{
    QZFadeBufferManager manager;
    QZFadeBufferManager::setSharedFadeBufferManager(&manager);
    RecordingOwner owner;
    auto buffer = std::make_shared<QZFadeBuffer>(&owner);
    manager.addFadeBuffer(buffer);
    // Long enough for several passes even on a busy machine.
    buffer->prepareFadeWithChannelLevelRefsCueTimeCuePartsChannelsSetup(levelRefs({100}), cueTime(0.5, 0.5), 5,
                                                                        nullptr, nullptr);
    buffer->startFade();
    ASSERT_TRUE(waitFor([&] { return !buffer->fading() && manager.isWaiting(); }));
    ASSERT_EQ(owner.ends.size(), 1u);
    EXPECT_GT(owner.progress, 1);
    // Removal returns after any pass that still holds the buffer.
    buffer->prepareFadeWithChannelLevelRefsCueTimeCuePartsChannelsSetup(levelRefs({0}), cueTime(10, 10), 6, nullptr,
                                                                        nullptr);
    buffer->startFade();
    buffer->fadeBufferOwnerWillClose();
    const int progress = owner.progress;
    manager.outputLoopNeedsUpdate();
    ASSERT_TRUE(waitFor([&] { return manager.isWaiting(); }));
    EXPECT_EQ(owner.progress, progress);
    EXPECT_EQ(buffer->owner(), nullptr);
    EXPECT_TRUE(manager.buffers()->empty());
    QZFadeBufferManager::setSharedFadeBufferManager(nullptr);
}

// An output whose write takes a while, as a slow network or USB write does;
// it notes when each pass began.
class SlowOutput : public CapturingOutput
{
public:
    explicit SlowOutput(std::chrono::microseconds write) : m_write(write) {}
    void prepareBufferForWrite() override
    {
        CapturingOutput::prepareBufferForWrite();
        const int n = m_count.load();
        if (n < int(m_starts.size())) {
            m_starts[size_t(n)] = std::chrono::steady_clock::now();
            m_count.store(n + 1);
        }
    }
    void finishBufferWrite() override
    {
        CapturingOutput::finishBufferWrite();
        std::this_thread::sleep_for(m_write);
    }
    int count() const { return m_count.load(); }
    // Main thread, once the loop has stopped.
    std::vector<std::chrono::steady_clock::time_point> starts() const
    {
        return {m_starts.begin(), m_starts.begin() + std::min<size_t>(size_t(m_count.load()), m_starts.size())};
    }

private:
    std::chrono::microseconds m_write;
    std::array<std::chrono::steady_clock::time_point, 256> m_starts{};
    std::atomic<int> m_count{0};
};

// While a fade runs, passes start a period apart whatever the writes take,
// and passes far shorter than the period are not overruns. (Under the old
// spacing from the end of the writes, the median was the period plus the
// write time, and short passes were counted as overruns.)
TEST(FadeBufferManager, PassesStartOnePeriodApartWhateverTheWritesTake)
{
    for (int writeMs : {0, 2, 5}) {
        RecordingOwner owner;
        QZFadeBufferManager manager;
        auto out = std::make_shared<SlowOutput>(std::chrono::milliseconds(writeMs));
        manager.setInterfacesForDMXOutput({out});
        auto buffer = std::make_shared<QZFadeBuffer>(&owner);
        buffer->prepareFadeWithChannelLevelRefsCueTimeCuePartsChannelsSetup(levelRefs({100}), cueTime(60, 60), 1,
                                                                            nullptr, nullptr);
        // Fading before the loop first sees it: no shared manager here, so a
        // fade started afterwards would not wake a loop that already idled.
        buffer->startFade();
        manager.addFadeBuffer(buffer);
        constexpr int kPasses = 60;
        ASSERT_TRUE(waitFor([&] { return out->count() > kPasses; }, 20000)) << writeMs;
        manager.stopALL();
        const double period = manager.outputSpeed();
        const StartGaps gaps(out->starts(), period);
        EXPECT_NEAR(gaps.median, period, 0.0005) << writeMs;
        EXPECT_EQ(gaps.earlyUnexplained, 0) << writeMs;
        // An overrun is a pass that really ended past the next deadline, which
        // delays the start after it. A pass the system preempts may end late
        // without its write starting late, so a busy machine is allowed two.
        EXPECT_LE(manager.overrunCount(), quint64(gaps.late) + 2) << writeMs;
    }
}

} // namespace
