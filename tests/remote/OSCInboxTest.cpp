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

TEST(OSCInbox, ABacklogBeyondTheBoundIsRefusedAndCancelDropsTheQueue)
{
    int delivered = 0;
    QZOSCInbox inbox([&](const QZOSCMessage &) { ++delivered; });
    std::thread receiver([&] {
        for (int i = 0; i < QZOSCInbox::kMaxQueued + 10; ++i)
            inbox.push(command(QStringLiteral("GO")));
    });
    receiver.join();
    EXPECT_EQ(inbox.queued(), QZOSCInbox::kMaxQueued);
    EXPECT_EQ(inbox.counts().refused, 10u);

    inbox.cancel();
    inbox.push(command(QStringLiteral("GO")));
    drainEvents();
    EXPECT_EQ(delivered, 0);
    EXPECT_EQ(inbox.queued(), 0);
    inbox.resume();
    inbox.push(command(QStringLiteral("GO")));
    EXPECT_TRUE(waitFor([&] { return delivered == 1; }));
}

} // namespace
