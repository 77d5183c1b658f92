/*
 * Checks a notification centre through its three ways of sending: a direct post, a post to the
 * main thread and a queue that runs when idle. Observers are lambdas that bump local counters, and
 * the address of a counter doubles as the key under which its observer is added and removed. A
 * direct post has delivered by the time it returns, so its counts are checked at once. The other
 * two deliver later, so those tests first expect zero and then wait.
 */
#include "platform/CTNotificationCenter.h"
#include "platform/MainThread.h"

#include "common/WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace tessaline;

TEST(NotificationCenter, DeliversByNameAndObjectOnThePostingThread)
{
    CTNotificationCenter center;
    int sender = 0, other = 0;
    int byName = 0, byObject = 0, byAll = 0;
    std::thread::id deliveredOn;
    // A null object matches any sender, so this one sees both midiInChanged posts.
    center.addObserver(&byName, QStringLiteral("midiInChanged"), nullptr, [&](const CTNotification &n) {
        ++byName;
        deliveredOn = std::this_thread::get_id();
        EXPECT_EQ(n.userInfo.value(QStringLiteral("on")).toBool(), true);
    });
    // The filter compares the sender's address, so of the three posts below only the one from
    // sender counts.
    center.addObserver(&byObject, QStringLiteral("midiInChanged"), &sender, [&](const CTNotification &) { ++byObject; });
    // A null name with a null object matches every post, including oscChanged.
    center.addObserver(&byAll, QString(), nullptr, [&](const CTNotification &) { ++byAll; });

    center.postNotificationName(QStringLiteral("midiInChanged"), &sender, {{QStringLiteral("on"), true}});
    center.postNotificationName(QStringLiteral("midiInChanged"), &other, {{QStringLiteral("on"), true}});
    center.postNotificationName(QStringLiteral("oscChanged"));
    EXPECT_EQ(byName, 2);
    EXPECT_EQ(byObject, 1);
    EXPECT_EQ(byAll, 3);
    EXPECT_EQ(deliveredOn, std::this_thread::get_id());

    // No event loop takes part here: the observer runs inside the post, on the poster thread. The
    // join makes its write to deliveredOn visible to the check.
    std::thread poster([&] { center.postNotificationName(QStringLiteral("midiInChanged"), &sender, {{QStringLiteral("on"), true}}); });
    // Read before the join, because a joined std::thread no longer reports the id of the thread it
    // ran.
    const std::thread::id posterId = poster.get_id();
    poster.join();
    EXPECT_EQ(deliveredOn, posterId);
}

TEST(NotificationCenter, RemovalStopsDeliveryEvenDuringAPost)
{
    CTNotificationCenter center;
    int first = 0, second = 0, kept = 0;
    // The first observer removes the second while the post is under way.
    center.addObserver(&first, QStringLiteral("n"), nullptr, [&](const CTNotification &) {
        ++first;
        // second was added after first, so its turn has not come yet; the running post must notice
        // the removal and skip it.
        center.removeObserver(&second);
    });
    center.addObserver(&second, QStringLiteral("n"), nullptr, [&](const CTNotification &) { ++second; });
    center.addObserver(&kept, QStringLiteral("n"), nullptr, [&](const CTNotification &) { ++kept; });
    // One key may hold several registrations, told apart by name and object.
    center.addObserver(&kept, QStringLiteral("m"), nullptr, [&](const CTNotification &) { ++kept; });
    center.postNotificationName(QStringLiteral("n"));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(kept, 1);

    // Drops the "m" registration alone. The post to "m" then leaves kept at 1, while the "n"
    // registration stays until the removal by key.
    center.removeObserver(&kept, QStringLiteral("m"), nullptr);
    center.postNotificationName(QStringLiteral("m"));
    EXPECT_EQ(kept, 1);
    center.removeObserver(&first);
    center.removeObserver(&kept);
    EXPECT_EQ(center.observerCount(), 0u);
}

TEST(NotificationCenter, PostOnMainThreadIsAlwaysLater)
{
    CTNotificationCenter center;
    std::atomic<int> delivered{0};
    std::atomic<bool> onMain{true};
    center.addObserver(&delivered, QStringLiteral("n"), nullptr, [&](const CTNotification &n) {
        // Once false this stays false, so a single delivery off the main thread fails the test.
        onMain = onMain && isMainThread();
        EXPECT_EQ(*n.payloadAs<int>(), 7);
        ++delivered;
    });
    center.postOnMainThread(CTNotification{QStringLiteral("n"), nullptr, 7, {}});
    EXPECT_EQ(delivered, 0); // not inside the caller
    std::thread worker([&] { center.postOnMainThread(CTNotification{QStringLiteral("n"), nullptr, 7, {}}); });
    // The worker has ended before the wait starts, so a pending notification must outlive the
    // thread that posted it.
    worker.join();
    EXPECT_TRUE(waitFor([&] { return delivered == 2; }));
    EXPECT_TRUE(onMain);
}

TEST(NotificationCenter, IdlePostsCoalesce)
{
    CTNotificationCenter center;
    int a = 0, b = 0, c = 0;
    int objectA = 0, objectB = 0;
    center.addObserver(&a, QStringLiteral("refresh"), &objectA, [&](const CTNotification &) { ++a; });
    center.addObserver(&b, QStringLiteral("refresh"), &objectB, [&](const CTNotification &) { ++b; });
    center.addObserver(&c, QStringLiteral("other"), nullptr, [&](const CTNotification &) { ++c; });
    for (int i = 0; i < 5; ++i) {
        center.enqueueWhenIdle(CTNotification{QStringLiteral("refresh"), &objectA, {}, {}});
        // The default coalescing keeps senders apart: ten refresh posts shrink to one for objectA
        // and one for objectB.
        center.enqueueWhenIdle(CTNotification{QStringLiteral("refresh"), &objectB, {}, {}});
        center.enqueueWhenIdle(CTNotification{QStringLiteral("other"), nullptr, {}, {}}, CTNotificationCenter::CoalesceNone);
    }
    EXPECT_EQ(a + b + c, 0);
    EXPECT_TRUE(waitFor([&] { return c == 5; }));
    // Reaching c == 5 does not prove the queue is empty. Draining it lets surplus refresh
    // deliveries arrive before a and b are compared with 1.
    drainEvents();
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 1);
    // After the flush a new one goes out again.
    center.enqueueWhenIdle(CTNotification{QStringLiteral("refresh"), &objectA, {}, {}}, CTNotificationCenter::CoalesceOnName);
    EXPECT_TRUE(waitFor([&] { return a == 2; }));
}
