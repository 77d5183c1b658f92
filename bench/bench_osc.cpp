// OSC input: messages per second decoded and delivered to the main thread for
// 1, 8 and 64 float arguments, and encoding. Before the Google Benchmark runs
// it prints the Main Output Loop's pass-start jitter (p99) over
// BENCH_JITTER_SECONDS (default 20) with no OSC traffic and again while
// 5,000 messages per second arrive over UDP on 127.0.0.1: the two should match.
#include "cues/QZCue.h"
#include "cues/QZCueList.h"
#include "document/QZCueDocument.h"
#include "platform/CTNotificationCenter.h"
#include "platform/UdpSocket.h"
#include "playback/QZDMXOutputInterface.h"
#include "playback/QZDocumentPlayback.h"
#include "playback/QZFadeBufferManager.h"
#include "playback/QZLiveController.h"
#include "remote/QZOSCInterface.h"
#include "remote/QZOSCMessage.h"
#include "remote/QZOSCPacketDecoder.h"
#include "remote/QZOSCReceivedNotifier.h"
#include "remote/QZOSCSendMessage.h"

#include <QCoreApplication>

#include "PassStarts.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

using namespace tessaline;
using Clock = std::chrono::steady_clock;

namespace {

QZOSCSendMessage messageWithFloats(int count)
{
    QZOSCMessage m(QStringLiteral("/fader/1/level"));
    for (int i = 0; i < count; ++i)
        m.addArgument(QZOSCArgument::argumentWithFloat(float(i) / float(count)));
    return QZOSCSendMessage::messageWith(m);
}

// Decoded on this thread, posted as "QZOSC_Received" and handled by an
// observer on the main thread (this one, while it handles its events).
void BM_DecodeAndDeliverToMainThread(benchmark::State &state)
{
    const QZOSCSendMessage packet = messageWithFloats(int(state.range(0)));
    QZOSCReceivedNotifier notifier;
    QZOSCPacketDecoder decoder(&notifier);
    decoder.setPrint_diagnostics(false);
    std::int64_t delivered = 0;
    int observer = 0;
    CTNotificationCenter::defaultCenter().addObserver(&observer, QString::fromLatin1(QZOSCReceivedNotification), nullptr,
                                                      [&](const CTNotification &) { ++delivered; });
    std::int64_t n = 0;
    for (auto _ : state) {
        decoder.packetReceived(packet.bytes(), packet.length());
        if (++n % 256 == 0)
            QCoreApplication::processEvents();
    }
    while (delivered < n)
        QCoreApplication::processEvents();
    CTNotificationCenter::defaultCenter().removeObserver(&observer);
    state.SetItemsProcessed(delivered);
}
BENCHMARK(BM_DecodeAndDeliverToMainThread)->Arg(1)->Arg(8)->Arg(64);

void BM_EncodeMessage(benchmark::State &state)
{
    QZOSCMessage m(QStringLiteral("/fader/1/level"));
    for (int i = 0; i < state.range(0); ++i)
        m.addArgument(QZOSCArgument::argumentWithFloat(0.5f));
    for (auto _ : state)
        benchmark::DoNotOptimize(QZOSCSendMessage::messageWith(m).length());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EncodeMessage)->Arg(1)->Arg(8)->Arg(64);

// The real loop fading a 100-channel show for the given seconds; with a rate,
// a sender thread sends that many OSC messages per second to the running input
// endpoint, whose messages the main thread handles as they arrive.
double loopJitter(double seconds, int messagesPerSecond, int *passes, std::int64_t *handled)
{
    QZFadeBufferManager manager;
    QZFadeBufferManager::setSharedFadeBufferManager(&manager);
    auto out = std::make_shared<PassStarts>();
    manager.setInterfacesForDMXOutput({out});
    FadingShow show(manager);

    QZOSCReceivedNotifier notifier;
    QZOSCInterface::Transport transport;
    transport.publish = false;
    QZOSCInterface osc(QStringLiteral("127.0.0.1"), 0, QString(), &notifier, transport);
    osc.setPrint_diagnostics(false);
    osc.startListening();
    std::int64_t count = 0;
    int observer = 0;
    CTNotificationCenter::defaultCenter().addObserver(&observer, QString::fromLatin1(QZOSCReceivedNotification), nullptr,
                                                      [&](const CTNotification &) { ++count; });
    std::atomic<bool> sending{messagesPerSecond > 0};
    std::thread sender([&] {
        UdpSocket udp;
        udp.open();
        const QZOSCSendMessage m = messageWithFloats(1);
        const auto step = std::chrono::nanoseconds(1000000000LL / std::max(messagesPerSecond, 1));
        auto next = Clock::now();
        while (sending) {
            udp.sendTo(m.bytes(), m.length(), UdpSocket::ipv4(127, 0, 0, 1), osc.boundPort());
            next += step;
            std::this_thread::sleep_until(next);
        }
    });
    const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    while (Clock::now() < end)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    sending = false;
    sender.join();
    osc.stopListening();
    QCoreApplication::processEvents();
    CTNotificationCenter::defaultCenter().removeObserver(&observer);
    const double period = manager.outputSpeed();
    manager.stopALL();
    show.playback.reset();
    QZFadeBufferManager::setSharedFadeBufferManager(nullptr);
    *passes = out->count();
    *handled = count;
    return out->p99JitterUs(period);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const char *env = std::getenv("BENCH_JITTER_SECONDS");
    const double seconds = env ? std::atof(env) : 20.0;
    for (const int rate : {0, 5000}) {
        int passes = 0;
        std::int64_t handled = 0;
        const double jitter = loopJitter(seconds, rate, &passes, &handled);
        std::printf("output loop %.0f s with %d OSC messages/s: %d passes, start jitter p99 %.1f us, %lld messages handled\n",
                    seconds, rate, passes, jitter, static_cast<long long>(handled));
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
