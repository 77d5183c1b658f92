#include "platform/MainThreadWake.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

using namespace tessaline;

namespace {

// Runs the main thread's events until done() holds or 5 s pass.
template<typename Done>
bool processUntil(Done done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

} // namespace

TEST(MainThreadWake, ReportsFromAnotherThreadReachEachHandlerOnTheMainThread)
{
    const auto mainThread = std::this_thread::get_id();
    std::atomic<int> first{0};
    std::atomic<int> second{0};
    bool onMain = true;
    MainThreadWake a([&] {
        onMain = onMain && std::this_thread::get_id() == mainThread;
        ++first;
    });
    MainThreadWake b([&] {
        onMain = onMain && std::this_thread::get_id() == mainThread;
        ++second;
    });
    // A burst from the other thread collapses into one call of each handler
    // raised; a wake not raised is not called.
    std::thread([&] {
        for (int i = 0; i < 100; ++i)
            a.signal();
    }).join();
    ASSERT_TRUE(processUntil([&] { return first.load() > 0; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(first.load(), 1);
    EXPECT_EQ(second.load(), 0);
    EXPECT_FALSE(a.pending());

    std::thread([&] {
        a.signal();
        b.signal();
    }).join();
    ASSERT_TRUE(processUntil([&] { return first.load() == 2 && second.load() == 1; }));
    EXPECT_TRUE(onMain);
}

TEST(MainThreadWake, AReportDuringItsHandlerWakesAgain)
{
    int calls = 0;
    std::unique_ptr<MainThreadWake> wake;
    wake = std::make_unique<MainThreadWake>([&] {
        if (++calls == 1)
            wake->signal();
    });
    wake->signal();
    EXPECT_TRUE(processUntil([&] { return calls == 2; }));
}

TEST(MainThreadWake, AHandlerMayDestroyAnotherRaisedWake)
{
    // The first handler destroys the second wake, which was raised in the
    // same burst: it is never called, and wakes made afterwards still work.
    int firstCalls = 0;
    int secondCalls = 0;
    std::unique_ptr<MainThreadWake> second;
    MainThreadWake first([&] {
        ++firstCalls;
        second.reset();
    });
    second = std::make_unique<MainThreadWake>([&] { ++secondCalls; });
    first.signal();
    second->signal();
    ASSERT_TRUE(processUntil([&] { return firstCalls == 1; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(secondCalls, 0);

    int laterCalls = 0;
    MainThreadWake later([&] { ++laterCalls; });
    later.signal();
    EXPECT_TRUE(processUntil([&] { return laterCalls == 1; }));
}

TEST(MainThreadWake, ABatchWakesTheMainThreadWhenItEnds)
{
    int first = 0;
    int second = 0;
    MainThreadWake a([&] { ++first; });
    MainThreadWake b([&] { ++second; });
    std::atomic<int> step{0};
    std::thread reporter([&] {
        const MainThreadWake::Batch batch;
        a.signal();
        b.signal();
        step = 1;
        while (step.load() != 2)
            std::this_thread::yield();
    });
    while (step.load() != 1)
        std::this_thread::yield();
    // The batch is still open: the reports wait in their flags.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 0);
    EXPECT_TRUE(a.pending());
    step = 2;
    reporter.join();
    EXPECT_TRUE(processUntil([&] { return first == 1 && second == 1; }));
}
