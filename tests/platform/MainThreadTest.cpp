/*
 * Checks that work given to performOnMainThread() runs at once when the caller is on the main
 * thread, and is carried there by the event loop when it comes from another thread.
 */
#include "platform/MainThread.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace tessaline;

TEST(MainThread, RunsDirectlyOnTheMainThread)
{
    bool ran = false;
    performOnMainThread([&] { ran = true; }, false);
    EXPECT_TRUE(ran);
    EXPECT_TRUE(isMainThread());
}

TEST(MainThread, QueuesFromAnotherThreadAndWaits)
{
    std::atomic<bool> onMain{false};
    std::atomic<bool> done{false};
    std::thread worker([&] {
        performOnMainThread([&] { onMain = isMainThread(); }, true);
        done = true;
    });
    // The main thread has to run events here: the worker's waiting call returns only once the
    // queued work has run on this thread.
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] { if (done) loop.quit(); });
    poll.start(5);
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    loop.exec();
    worker.join();
    EXPECT_TRUE(done);
    EXPECT_TRUE(onMain);
}
