#include "remote/QZMIDIListener.h"

#include "platform/CTNotificationCenter.h"
#include "platform/MainThread.h"
#include "remote/QZMIDIAlsaInput.h"
#include "remote/QZMIDIAlsaLibrary.h"
#include "remote/QZMIDIAlsaOutput.h"

#include "../common/WaitFor.h"
#include "MIDITestSupport.h"

#include <QFileInfo>

#include <gtest/gtest.h>

using namespace tessaline;
using tessaline::test::FakeMIDIInput;
using tessaline::test::midiBytes;
using tessaline::test::playFromReceivingThread;

namespace {

// Every MIDI notification, as "name kind count" in delivery order, with the thread it came on.
class Received
{
public:
    Received()
    {
        for (const char *name : {QZMIDIPostQueue::kControlReceived, QZMIDIPostQueue::kDataReceived,
                                 QZMIDIPostQueue::kMSCReceived, QZMIDIPostQueue::kMackieReceived,
                                 QZMIDIPostQueue::kTimecodeReceived})
            CTNotificationCenter::defaultCenter().addObserver(
                this, QLatin1String(name), nullptr, [this](const CTNotification &n) {
                    onMainThread = onMainThread && isMainThread();
                    if (const auto *m = n.payloadAs<QZMIDIMessage>()) {
                        names << QStringLiteral("%1 %2").arg(n.name).arg(m->count());
                        dataBytes << m->msgByteAtIndex(1) * 128 + m->msgByteAtIndex(2);
                    }
                    else if (const auto *t = n.payloadAs<QZMIDITimecode>())
                        names << QStringLiteral("%1 %2").arg(n.name, t->stringRepresentation());
                    if (whileDelivering)
                        whileDelivering();
                });
    }
    ~Received() { CTNotificationCenter::defaultCenter().removeObserver(this); }
    QStringList names;
    QList<int> dataBytes; // a message's two data bytes as one number
    bool onMainThread = true;
    std::function<void()> whileDelivering;
};

class QZMIDIListenerTest : public ::testing::Test
{
protected:
    void TearDown() override { QZMIDIListener::releaseSharedMIDIListener(); }

    std::shared_ptr<QZMIDIListener> start(const QString &source = QStringLiteral("All"))
    {
        return QZMIDIListener::initSharedMIDIListenerWithChannelDeviceIDSource(
            1, 5, source, std::make_unique<FakeMIDIInput>(port));
    }
    std::shared_ptr<FakeMIDIInput::State> port = std::make_shared<FakeMIDIInput::State>();
};

TEST_F(QZMIDIListenerTest, AnnouncesEachKindOnTheMainThreadInOrder)
{
    Received received;
    const auto listener = start();
    ASSERT_TRUE(listener);
    listener->setEnableGoBox(true);
    playFromReceivingThread(*port, midiBytes({0x90, 0x3C, 0x7F, 0x9F, 0x01, 0x7F, 0xF0, 0x7F, 0x7F, 0x02, 0x01,
                                              0x01, 0xF7, 0xF0, 0x00, 0x00, 0x66, 0x01, 0xF7, 0xF1, 0x00, 0xF1, 0x70}));
    ASSERT_TRUE(waitFor([&] { return received.names.size() == 5 && listener->queueIsEmpty(); }));
    EXPECT_EQ(received.names, QStringList({"QZMIDI_Data_Received 3", "QZMIDI_Control_Received 3",
                                           "QZMSC_Data_Received 6", "QZMCP_SysEx_Received 5",
                                           "QZMTC_Received 0:00:00:00"}));
    EXPECT_TRUE(received.onMainThread);
}

TEST_F(QZMIDIListenerTest, QueueStaysNonEmptyWhileAPostIsDelivered)
{
    Received received;
    const auto listener = start();
    bool emptyDuringDelivery = true;
    received.whileDelivering = [&] { emptyDuringDelivery = QZMIDIListener::sharedQueueIsEmpty(); };
    EXPECT_TRUE(QZMIDIListener::sharedQueueIsEmpty());
    playFromReceivingThread(*port, midiBytes({0xB0, 0x07, 0x10}));
    ASSERT_TRUE(waitFor([&] { return received.names.size() == 1; }));
    EXPECT_FALSE(emptyDuringDelivery);
    EXPECT_TRUE(waitFor([&] { return QZMIDIListener::sharedQueueIsEmpty(); }));
}

TEST_F(QZMIDIListenerTest, ReleasingWithADeliveryInFlightDoesNotWait)
{
    Received received;
    start();
    playFromReceivingThread(*port, midiBytes({0xB0, 0x07, 0x10, 0x08, 0x11}));
    // The posting thread has handed the first post to the main thread, which
    // has not run it yet: the release on the main thread must not wait for it.
    ASSERT_TRUE(waitFor([&] { return !QZMIDIListener::sharedQueueIsEmpty(); }));
    QZMIDIListener::releaseSharedMIDIListener();
    EXPECT_FALSE(QZMIDIListener::sharedMIDIListener());
    drainEvents();
    EXPECT_TRUE(received.names.isEmpty()); // what was still queued is dropped with the listener
    EXPECT_FALSE(QZMIDIListener::sharedQueueIsEmpty());
}

TEST_F(QZMIDIListenerTest, AFloodWhileTheMainThreadIsBusyKeepsTheFirstPostsInOrder)
{
    Received received;
    const auto listener = start();
    // More control changes than may wait, all arriving while the main thread
    // runs nothing: the first ones wait, the rest are dropped, and the main
    // thread then gets the kept ones once each, in order, with the receiving
    // thread still free to hand over more.
    const int flood = int(QZMIDIPostQueue::kMaximumWaiting) + 500;
    QByteArray bytes;
    for (int i = 0; i < flood; ++i)
        bytes += midiBytes({0xB0, (i / 128) % 128, i % 128});
    playFromReceivingThread(*port, bytes);
    EXPECT_FALSE(listener->queueIsEmpty());
    ASSERT_TRUE(waitFor([&] { return listener->queueIsEmpty(); }, 60000));
    ASSERT_EQ(received.dataBytes.size(), int(QZMIDIPostQueue::kMaximumWaiting));
    for (int i = 0; i < received.dataBytes.size(); ++i)
        ASSERT_EQ(received.dataBytes[i], i) << i;
    EXPECT_TRUE(received.onMainThread);
    playFromReceivingThread(*port, midiBytes({0xB0, 0x7F, 0x7F}));
    ASSERT_TRUE(waitFor([&] { return received.dataBytes.size() == int(QZMIDIPostQueue::kMaximumWaiting) + 1; }));
    EXPECT_EQ(received.dataBytes.last(), 0x7F * 128 + 0x7F);
}

TEST_F(QZMIDIListenerTest, ConnectsAllOrTheNamedSource)
{
    port->failingSource = 0;
    auto listener = start();
    EXPECT_EQ(port->connected, QList<int>({1})); // the failing one is reported and skipped
    EXPECT_EQ(listener->connectedSourceCount(), 1);
    listener->connectSource(QStringLiteral("Keys"));
    EXPECT_TRUE(port->connected.isEmpty());
    listener->connectSource(QStringLiteral("Box"));
    EXPECT_EQ(port->connected, QList<int>({1}));
    // No source of that name: nothing connected, the port still takes bytes.
    listener->connectSource(QStringLiteral("Gone"));
    EXPECT_TRUE(port->connected.isEmpty());
    EXPECT_EQ(listener->source(), QStringLiteral("Gone"));
    EXPECT_TRUE(port->open);
}

TEST_F(QZMIDIListenerTest, ChannelsAndAFailedStart)
{
    EXPECT_EQ(QZMIDIListener::defaultMIDIChannel(), 0);
    EXPECT_FALSE(QZMIDIListener::sharedQueueIsEmpty());
    port->openStatus = -2;
    EXPECT_FALSE(start());
    EXPECT_FALSE(QZMIDIListener::sharedMIDIListener());
    port->openStatus = 0;
    const auto listener = start();
    listener->setChannel(4);
    EXPECT_EQ(QZMIDIListener::defaultMIDIChannel(), 4);
    EXPECT_EQ(QZMIDIListener::sharedChannelForSend(0), 4);
    EXPECT_EQ(QZMIDIListener::sharedChannelForSend(9), 9);
}

// This machine may have no sequencer: then the ALSA ports say so and open nothing.
TEST(QZMIDIAlsaPorts, ReportMissingSequencer)
{
    QString why;
    const QZMIDIAlsaLibrary *alsa = QZMIDIAlsaLibrary::shared(&why);
    if (QFileInfo::exists(QLatin1String(QZMIDIAlsaLibrary::kSequencerDevice)))
        GTEST_SKIP() << "a sequencer is present";
    EXPECT_EQ(alsa, nullptr);
    EXPECT_TRUE(why.contains(QLatin1String("/dev/snd/seq"))) << why.toStdString();
    QZMIDIAlsaInput input;
    EXPECT_NE(input.open([](const std::uint8_t *, std::size_t) {}), 0);
    EXPECT_TRUE(input.sourceNames().isEmpty());
    QZMIDIAlsaOutput output;
    EXPECT_NE(output.open(), 0);
    const std::uint8_t note[] = {0x90, 1, 1};
    EXPECT_LT(output.send(QStringLiteral("x"), note, 3), 0);
}

} // namespace
