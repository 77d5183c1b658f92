// Messages a receiving thread hands on while the main thread is busy: levels
// for one address merge to the newest value in their place, everything else
// keeps its order and is never merged, and the queue is bounded.
#include "common/WaitFor.h"

#include "remote/QZOSCInbox.h"

#include <gtest/gtest.h>

#include <thread>

using namespace tessaline;

namespace {

QZOSCMessage message(const QString &address, float value)
{
    QZOSCMessage m(address);
    m.addArgument(QZOSCArgument::argumentWithFloat(value));
    return m;
}

QZOSCMessage command(const QString &text)
{
    QZOSCMessage m(QStringLiteral("/cmd.tessaline"));
    m.addArgument(QZOSCArgument::argumentWithString(text));
    return m;
}

QString described(const QZOSCMessage &m)
{
    return m.addressPatternString() + u'='
           + (m.argumentIsStringAtIndex(0) ? m.stringAtIndex(0) : QString::number(double(m.floatAtIndex(0))));
}

TEST(OSCInbox, WhichMessagesAreLevels)
{
    const struct
    {
        QZOSCMessage message;
        bool level;
    } cases[] = {
        {message(QStringLiteral("/qzchannel/5"), 0.5f), true},
        {message(QStringLiteral("/fader.tessaline/2/level"), 0.5f), true},
        {message(QStringLiteral("/1/dmx/9"), 0.5f), true},
        {message(QStringLiteral("/cmd.tessaline/master@%p"), 0.5f), true},
        {message(QStringLiteral("/cmd.tessaline/1&4@%p;SUB-2"), 0.5f), true},
        {message(QStringLiteral("/cmd.tessaline/GO"), 1), false},
        {message(QStringLiteral("/cmd.tessaline/1@%p;GO"), 1), false},
        {message(QStringLiteral("/cmd.tessaline/1@50"), 1), false},
        {message(QStringLiteral("/fader.tessaline/2/next"), 1), false},
        {message(QStringLiteral("/key.tessaline/enter"), 1), false},
        {message(QStringLiteral("/go"), 1), false},
        {message(QStringLiteral("/my/own/fader"), 0.5f), false}, // a user action may be a button
        {command(QStringLiteral("1@50")), false},
        {QZOSCMessage(QStringLiteral("/qzchannel/5")), false}, // no value to keep
    };
    for (const auto &c : cases)
        EXPECT_EQ(QZOSCInbox::isLevelMessage(c.message), c.level) << described(c.message).toStdString();
}

// A receiving thread pushes while the main thread handles nothing; then the
// main thread gets its turn.
TEST(OSCInbox, LevelsMergeInPlaceAndCommandsKeepTheirOrder)
{
    QStringList delivered;
    QZOSCInbox inbox([&](const QZOSCMessage &m) { delivered << described(m); });
    std::thread receiver([&] {
        for (int i = 1; i <= 100; ++i)
            inbox.push(message(QStringLiteral("/qzchannel/5"), float(i) / 100));
        inbox.push(message(QStringLiteral("/qzchannel/6"), 0.25f));
        inbox.push(message(QStringLiteral("/qzchannel/5"), 0.5f));
        inbox.push(message(QStringLiteral("/cmd.tessaline/GO"), 1));
        inbox.push(message(QStringLiteral("/cmd.tessaline/GO"), 1));
        inbox.push(message(QStringLiteral("/qzchannel/5"), 0.75f));
        inbox.push(message(QStringLiteral("/qzchannel/5"), 0.125f));
        inbox.push(command(QStringLiteral("3@10")));
        inbox.push(command(QStringLiteral("3@10")));
    });
    receiver.join();
    const QZOSCInbox::Counts before = inbox.counts();
    EXPECT_EQ(before.received, 108u);
    EXPECT_EQ(before.merged, 101u);
    EXPECT_EQ(before.delivered, 0u) << "nothing runs off the main thread";
    ASSERT_TRUE(waitFor([&] { return delivered.size() == 7; }));
    EXPECT_EQ(delivered, (QStringList{QStringLiteral("/qzchannel/5=0.5"), QStringLiteral("/qzchannel/6=0.25"),
                                      QStringLiteral("/cmd.tessaline/GO=1"), QStringLiteral("/cmd.tessaline/GO=1"),
                                      QStringLiteral("/qzchannel/5=0.125"), QStringLiteral("/cmd.tessaline=3@10"),
                                      QStringLiteral("/cmd.tessaline=3@10")}));
    // Once delivered, a level is queued anew rather than merged into the past.
    inbox.push(message(QStringLiteral("/qzchannel/5"), 1));
    ASSERT_TRUE(waitFor([&] { return delivered.size() == 8; }));
    EXPECT_EQ(delivered.last(), QStringLiteral("/qzchannel/5=1"));
    EXPECT_EQ(inbox.counts().delivered, 8u);
}

// The main thread is far behind a flood of commands: the backlog is held to
// about a second of the main thread's work by dropping the commands a newer
// one saying the same stands for, then by refusing; a GO is never refused
// while they are, and goes ahead of the backlog. A value nothing newer
// replaces is never dropped.
TEST(OSCInbox, AFloodIsBoundedByItsWorkAndAGoGoesAheadOfIt)
{
    QStringList delivered;
    QZOSCInbox inbox([&](const QZOSCMessage &m) { delivered << described(m); });
    constexpr int kFlood = 20000;
    std::thread receiver([&] {
        inbox.push(command(QStringLiteral("9@50")));
        for (int i = 0; i < kFlood; ++i)
            inbox.push(command(QStringLiteral("8>512@50")));
        for (int i = 0; i < 10; ++i)
            inbox.push(message(QStringLiteral("/my/own/button"), 1));
        inbox.push(message(QStringLiteral("/cmd.tessaline/GO"), 1));
    });
    receiver.join();
    QZOSCInbox::Counts counts = inbox.counts();
    EXPECT_EQ(counts.received, quint64(kFlood + 12));
    EXPECT_GT(counts.dropped, 0u) << "the older copies of a command make room";
    EXPECT_EQ(counts.refused, 0u) << "nothing refused while an older copy could go";
    EXPECT_EQ(counts.overtook, 1u);
    EXPECT_LE(inbox.backlog(), QZOSCInbox::kBacklogBudget + std::chrono::milliseconds(1));
    EXPECT_EQ(quint64(inbox.queued()), counts.received - counts.dropped);

    // Commands that are not repeatable are refused once no older copy can go.
    std::thread more([&] {
        for (int i = 0; i < kFlood; ++i)
            inbox.push(message(QStringLiteral("/my/own/button"), 1));
        inbox.push(command(QStringLiteral("GO")));
    });
    more.join();
    counts = inbox.counts();
    EXPECT_GT(counts.refused, 0u);
    EXPECT_EQ(counts.overtook, 2u) << "a GO is not refused";

    ASSERT_TRUE(waitFor([&] { return inbox.queued() == 0; }, 60000));
    ASSERT_GE(delivered.size(), 5);
    // The GOs' lane and the queue take turns.
    EXPECT_EQ(delivered[0], QStringLiteral("/cmd.tessaline/GO=1"));
    EXPECT_EQ(delivered[1], QStringLiteral("/cmd.tessaline=9@50")) << "sent once, never dropped";
    EXPECT_EQ(delivered[2], QStringLiteral("/cmd.tessaline=GO"));
    EXPECT_EQ(delivered[3], QStringLiteral("/cmd.tessaline=8>512@50")) << "the newest copy";
    EXPECT_EQ(delivered[4], QStringLiteral("/my/own/button=1"));
    EXPECT_EQ(delivered.join(u' ').count(QStringLiteral("8>")), 1);
    EXPECT_EQ(counts.dropped, quint64(kFlood - 1));
    EXPECT_EQ(quint64(delivered.size()), inbox.counts().delivered);
}

// A stream of GOs behind a backlog does not hold the levels back: the two
// lanes take turns, and the GOs' lane takes nothing of the levels' room.
TEST(OSCInbox, GosInTheirLaneLeaveTheLevelsTheirTurnAndTheirRoom)
{
    QStringList delivered;
    QZOSCInbox inbox([&](const QZOSCMessage &m) { delivered << described(m); });
    std::thread receiver([&] {
        // A backlog long enough that GOs take their own lane.
        for (int i = 0; i < 200; ++i)
            inbox.push(message(QStringLiteral("/my/own/button"), 1));
        for (int i = 0; i < QZOSCInbox::kMaxLiveQueued; ++i)
            inbox.push(message(QStringLiteral("/go"), 1));
        // Levels for 2,000 channels, each sent once: the budget holds them all.
        for (int i = 0; i < 2000; ++i)
            inbox.push(message(QStringLiteral("/qzchannel/%1").arg(i + 1), 0.5f));
    });
    receiver.join();
    const QZOSCInbox::Counts counts = inbox.counts();
    EXPECT_EQ(counts.refused + counts.dropped, 0u);
    ASSERT_TRUE(waitFor([&] { return inbox.queued() == 0; }, 60000));
    ASSERT_EQ(delivered.size(), 200 + QZOSCInbox::kMaxLiveQueued + 2000);
    EXPECT_EQ(delivered[0], QStringLiteral("/go=1"));
    EXPECT_EQ(delivered[1], QStringLiteral("/my/own/button=1"));
    EXPECT_EQ(delivered[2], QStringLiteral("/go=1"));
    // Every GO is taken before the first level only with the levels kept
    // waiting; in turns, the last GO comes after levels.
    EXPECT_GT(delivered.lastIndexOf(QStringLiteral("/go=1")), delivered.indexOf(QStringLiteral("/qzchannel/1=0.5")));
}

TEST(OSCInbox, CancelDropsTheQueueAndRefusesUntilResumed)
{
    int delivered = 0;
    QZOSCInbox inbox([&](const QZOSCMessage &) { ++delivered; });
    std::thread receiver([&] {
        for (int i = 0; i < 100; ++i)
            inbox.push(command(QStringLiteral("GO")));
    });
    receiver.join();
    inbox.cancel();
    inbox.push(command(QStringLiteral("GO")));
    drainEvents();
    EXPECT_EQ(delivered, 0);
    EXPECT_EQ(inbox.queued(), 0);
    inbox.resume();
    inbox.push(command(QStringLiteral("GO")));
    EXPECT_TRUE(waitFor([&] { return delivered == 1; }));
}

// Which messages act on the running show at once, and which a newer one may
// stand for.
TEST(OSCInbox, KindsOfMessages)
{
    using Kind = QZOSCInbox::Kind;
    const struct
    {
        QZOSCMessage message;
        Kind kind;
    } cases[] = {
        {message(QStringLiteral("/cmd.tessaline/GO"), 1), Kind::Live},
        {command(QStringLiteral("BACK;STOP")), Kind::Live},
        {message(QStringLiteral("/cmd1.tessaline/HOLD"), 1), Kind::Live},
        {message(QStringLiteral("/go"), 1), Kind::Live},
        {message(QStringLiteral("/panic"), 1), Kind::Live},
        {message(QStringLiteral("/cue/5/start"), 1), Kind::Live},
        {message(QStringLiteral("/cue/5/what"), 1), Kind::Other},
        {message(QStringLiteral("/qzchannel/5"), 0.5f), Kind::Level},
        {command(QStringLiteral("8>512@50")), Kind::Repeatable},
        {command(QStringLiteral("1&3@FL;5@d255")), Kind::Repeatable},
        {command(QStringLiteral("1@++")), Kind::Other},
        {command(QStringLiteral("record:5")), Kind::Other},
        {command(QStringLiteral("GO;record:5")), Kind::Other},
        {message(QStringLiteral("/key.tessaline/enter"), 1), Kind::Other},
    };
    for (const auto &c : cases)
        EXPECT_EQ(QZOSCInbox::kindOfMessage(c.message), c.kind) << described(c.message).toStdString();
}

} // namespace
