// The input merge on a test clock: priority, highest value, sequence checks,
// source expiry and the one-per-universe delivery queue.
#include "dmx/QZDMXInputCenter.h"
#include "platform/CTNotificationCenter.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace tessaline;

namespace {

using Message = QZDMXInputCenter::Message;

// Tests name only what they vary. Leaving sequence at 0 for repeated sends from one source works
// because an equal number is accepted, as the 100 then 100 case further down expects.
Message message(const QString &source, int universe, std::vector<quint8> slots, qint64 priority = 100,
                quint8 sequence = 0)
{
    auto m = std::make_shared<QZDMXReceivedMessage>(slots.data(), int(slots.size()));
    m->setSourceID(source);
    m->setReceivedUniverse(universe);
    m->setPriority(priority);
    m->setSequence(sequence);
    return m;
}

// The parentheses pick the count-and-value constructor; braces would ask for a list of two
// elements instead.
std::vector<quint8> slots(int count, quint8 value)
{
    return std::vector<quint8>(std::size_t(count), value);
}

// A merge whose main-thread calls wait in a list until the test runs them.
struct Fixture
{
    // Source expiry is measured on this clock, so a test moves time with advance() and never
    // sleeps.
    std::shared_ptr<QZTestClock> clock = std::make_shared<QZTestClock>();
    std::vector<std::function<void()>> mainThread;
    // Declared last because it is built from clock and its callback writes to mainThread. The
    // callback captures this, so a Fixture has to stay where it was made and must not be copied or
    // moved.
    std::shared_ptr<QZDMXInputCenter> center = std::make_shared<QZDMXInputCenter>(
        clock, [this](std::function<void()> work) { mainThread.push_back(std::move(work)); });

    // The merged picture of the last message merged.
    Message receive(const Message &m)
    {
        // Fails the test if the message is refused, so a test that expects a refusal calls
        // messgageReceived itself.
        EXPECT_TRUE(center->messgageReceived(m));
        // The queue holds at most one entry per universe, so the first match is the current
        // picture.
        for (const Message &queued : center->dmxReceivedQueue())
            if (queued->receivedUniverse() == m->receivedUniverse())
                return queued;
        return nullptr;
    }
};

} // namespace

TEST(QZDMXInputCenter, FirstMessageGoesOutUnmerged)
{
    Fixture f;
    const auto first = f.receive(message("a", 0, slots(24, 9), 120));
    EXPECT_EQ(first->dmxArraySize(), 24);
    EXPECT_EQ(first->priority(), 120);
    const auto second = f.receive(message("a", 0, slots(24, 9), 120));
    // Both messages carry 24 slots. The first passes through with its own length, while the second
    // comes out of the merge, which produces a full 512-slot universe.
    EXPECT_EQ(second->dmxArraySize(), 512);
}

TEST(QZDMXInputCenter, EqualPrioritiesMergeHighestValue)
{
    Fixture f;
    f.receive(message("a", 1, {10, 200, 0}));
    // Slot by slot the larger value wins: max(10, 50) is 50 and max(200, 100) is 200. Slot 2 is
    // sent by "a" alone, so its 0 stays.
    const auto merged = f.receive(message("b", 1, {50, 100}));
    EXPECT_EQ(merged->DMXArrayForRead()[0], 50);
    EXPECT_EQ(merged->DMXArrayForRead()[1], 200);
    EXPECT_EQ(merged->DMXArrayForRead()[2], 0);
    EXPECT_EQ(merged->priority(), 100);
    EXPECT_EQ(merged->receivedUniverse(), 1);
}

TEST(QZDMXInputCenter, OnlyTheTopPriorityTakesPartWhateverTheOrder)
{
    // Running both orders catches a merge where the latest arrival, rather than the priority,
    // decides.
    for (const bool highFirst : {true, false}) {
        SCOPED_TRACE(highFirst);
        Fixture f;
        f.receive(message("seed", 5, {0})); // the first message skips the merge
        const auto high = message("high", 0, slots(24, 20), 150);
        const auto low = message("low", 0, slots(512, 255), 100);
        f.receive(highFirst ? high : low);
        const auto merged = f.receive(highFirst ? low : high);
        EXPECT_EQ(merged->priority(), 150);
        // Highest value alone would give 255 here. Priority is compared first, so 150 beats 100
        // and the level is 20.
        EXPECT_EQ(merged->DMXArrayForRead()[0], 20);
        EXPECT_EQ(merged->DMXArrayForRead()[23], 20);
        EXPECT_EQ(merged->DMXArrayForRead()[24], 0); // the lower source never shows through
        EXPECT_EQ(merged->DMXArrayForRead()[511], 0);
    }
}

TEST(QZDMXInputCenter, SequenceChecks)
{
    struct Case
    {
        quint8 previous;
        quint8 next;
        bool accepted;
    };
    // The step is next minus previous, wrapped to a signed byte, and steps from -19 to -1 are
    // refused as late packets. So 5 then 250 is -11 and refused, 250 then 5 is +11 and accepted,
    // and 0 then 236 is -20, far enough back to count as a restarted sender.
    for (const Case c : {Case{100, 90, false}, Case{100, 100, true}, Case{100, 101, true}, Case{60, 80, true},
                         Case{5, 250, false}, Case{250, 5, true}, Case{100, 81, false}, Case{100, 80, true},
                         Case{0, 236, true}, Case{0, 237, false}}) {
        SCOPED_TRACE(testing::Message() << int(c.previous) << " then " << int(c.next));
        Fixture f;
        f.receive(message("seed", 5, {0}));
        f.receive(message("a", 0, {1}, 100, c.previous));
        EXPECT_EQ(f.center->messgageReceived(message("a", 0, {2}, 100, c.next)), c.accepted);
        // Looks at the stored sources rather than the queue, to show that a refused packet leaves
        // the earlier level 1 in place.
        const auto kept = f.center->sources();
        const auto a = std::find_if(kept.begin(), kept.end(), [](const Message &m) { return m->sourceID() == "a"; });
        // Has to stop the test, since the iterator is dereferenced next.
        ASSERT_NE(a, kept.end());
        EXPECT_EQ((*a)->DMXArrayForRead()[0], c.accepted ? 2 : 1);
    }
}

TEST(QZDMXInputCenter, SilentSourcesExpireAfterFourSeconds)
{
    Fixture f;
    f.receive(message("seed", 5, {0}));
    f.receive(message("old", 0, {200}));
    f.clock->advance(3.999);
    // At 3.999 s "old" still takes part, so the result is max(200, 10).
    EXPECT_EQ(f.receive(message("new", 0, {10}))->DMXArrayForRead()[0], 200);
    f.clock->advance(0.001); // exactly 4.0 s since "old"
    EXPECT_EQ(f.receive(message("new", 0, {10}))->DMXArrayForRead()[0], 10);
    const auto kept = f.center->sources();
    // Expiry reaches across universes: "seed" sent to universe 5, yet a message for universe 0
    // removes it.
    EXPECT_EQ(kept.size(), 1u); // "seed" and "old" are gone
    EXPECT_EQ(kept[0]->sourceID(), "new");
}

TEST(QZDMXInputCenter, UniversesMergeIndependently)
{
    Fixture f;
    f.receive(message("a", 2, {99}));
    f.receive(message("a", 3, {5}));
    const auto three = f.receive(message("b", 3, {7}));
    // The 99 from universe 2 would show here if universes were mixed; the result is max(5, 7).
    EXPECT_EQ(three->DMXArrayForRead()[0], 7);
    // A source is kept once per universe, so "a" counts twice and "b" once.
    EXPECT_EQ(f.center->sources().size(), 3u);
}

TEST(QZDMXInputCenter, QueueKeepsTheNewestPictureOfEachUniverse)
{
    Fixture f;
    // The sequence rises with the level, so no message is refused, and each one replaces the
    // previous picture from "a".
    for (int i = 0; i < 10; ++i)
        f.center->messgageReceived(message("a", 1, {quint8(i)}, 100, quint8(i)));
    f.center->messgageReceived(message("a", 2, {77}));
    const auto queued = f.center->dmxReceivedQueue();
    ASSERT_EQ(queued.size(), 2u);
    EXPECT_EQ(queued[0]->DMXArrayForRead()[0], 9);
    EXPECT_EQ(queued[1]->DMXArrayForRead()[0], 77);
    // One call to the main thread however many arrived; it posts both.
    ASSERT_EQ(f.mainThread.size(), 1u);
    std::vector<std::pair<int, int>> posted;
    // Only the address of this variable matters: it identifies the observer when it is removed.
    int observer = 0;
    CTNotificationCenter::defaultCenter().addObserver(&observer, DMXReceivedNotification, nullptr,
                                                      [&](const CTNotification &n) {
                                                          const auto *m = n.payloadAs<std::shared_ptr<const QZDMXReceivedMessage>>();
                                                          ASSERT_TRUE(m);
                                                          posted.emplace_back((*m)->receivedUniverse(), (*m)->DMXArrayForRead()[0]);
                                                      });
    // Plays the part of the main thread. The observer has to be registered by now, because the
    // notifications are posted inside this call.
    f.mainThread.front()();
    // The observer captures locals by reference, so it must be gone before they are.
    CTNotificationCenter::defaultCenter().removeObserver(&observer);
    EXPECT_EQ(posted, (std::vector<std::pair<int, int>>{{1, 9}, {2, 77}}));
    EXPECT_TRUE(f.center->dmxReceivedQueue().empty());
    // The next arrival asks the main thread again.
    f.center->messgageReceived(message("a", 1, {1}, 100, 10));
    // The fixture keeps the call it already ran, so a second entry means one new request.
    EXPECT_EQ(f.mainThread.size(), 2u);
}

TEST(QZDMXInputCenter, StoppedMergeQueuesNothing)
{
    Fixture f;
    f.center->stopReceiving();
    f.center->messgageReceived(message("a", 1, {1}));
    EXPECT_TRUE(f.center->dmxReceivedQueue().empty());
    EXPECT_TRUE(f.mainThread.empty());
    // What arrived while stopped is not queued afterwards; only the message sent after the restart
    // is.
    f.center->startReceiving();
    f.center->messgageReceived(message("a", 1, {1}));
    EXPECT_EQ(f.center->dmxReceivedQueue().size(), 1u);
}

TEST(QZDMXReceivedMessage, LengthsAreBounded)
{
    std::vector<quint8> big(600, 3);
    QZDMXReceivedMessage m(big.data(), int(big.size()));
    EXPECT_EQ(m.dmxArraySize(), 512);
    m.readFromIncomingBytesLength(big.data(), 0);
    EXPECT_EQ(m.dmxArraySize(), 0);
    // The returned count is bounded to 0..512 whatever is asked for: -5 gives 0 and 600 gives 512.
    // The message's own length is not changed by the call and stays 0.
    EXPECT_EQ(m.copyBytesLength(big.data(), -5), 0);
    EXPECT_EQ(m.copyBytesLength(big.data(), 600), 512);
    EXPECT_EQ(m.dmxArraySize(), 0);
}
