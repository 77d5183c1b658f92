// Remote control over OSC, end to end on 127.0.0.1: "/qzchannel/5" datagrams
// into the real OSC endpoint, through the main thread's dispatch, to the real
// Main Output Loop. Prints, over 1,000 messages sent one at a time (once as
// soon as the last was seen, once 1 to 3 periods later), the p50 and p99 of
// the time from sending a new value to the start of the first pass that
// carries it, in output periods (goal: p99 at most one period); then
// sends 5,000 messages a second for BENCH_OSC_SECONDS (default 2) and prints
// how many were lost and the p99 jitter of the pass starts, against the same
// loop measured idle. Google Benchmark then times the dispatch of one message.
#include "OSCRemoteShow.h"

#include "platform/CTNotificationCenter.h"
#include "platform/UdpSocket.h"
#include "remote/QZOSCSendMessage.h"
#include "remote/QZRemoteControl.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace tessaline;
using Clock = std::chrono::steady_clock;

namespace {

// Notes each pass's start and the slot-5 byte it wrote (output thread, no allocation).
class WatchingOutput : public QZDMXOutputInterface
{
public:
    void prepareBufferForWrite() override { m_passStart = Clock::now(); }
    void writeToBufferAddressUseProfiles(Levels l, QZDMXAddressUse, Levels) override { note(l[4]); }
    void addToBufferAddressUseProfiles(Levels l, QZDMXAddressUse, Levels) override { note(l[4]); }
    void finishBufferWrite() override
    {
        const int n = m_passes.load();
        if (n < int(m_starts.size()))
            m_starts[size_t(n)] = m_passStart;
        m_passes.store(n + 1);
    }
    // The start of the first pass that carried value, once one has.
    bool seen(int value, Clock::time_point *start) const
    {
        if (m_value.load() != value)
            return false;
        *start = m_valueStart.load();
        return true;
    }
    int passes() const { return m_passes.load(); }
    Clock::time_point start(int i) const { return m_starts[size_t(i)]; }
    int capacity() const { return int(m_starts.size()); }

private:
    void note(quint8 value)
    {
        if (value != m_value.load()) {
            m_valueStart.store(m_passStart);
            m_value.store(value);
        }
    }
    Clock::time_point m_passStart;
    std::atomic<int> m_value{-1};
    std::atomic<Clock::time_point> m_valueStart{};
    std::atomic<int> m_passes{0};
    std::array<Clock::time_point, 1 << 16> m_starts{};
};

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[size_t(std::min<double>(values.size() - 1, std::floor(p * double(values.size()))))];
}

// p99 of |gap - period| between pass starts from index first to last.
double jitterP99(const WatchingOutput &out, int first, int last, double period)
{
    std::vector<double> jitter;
    for (int i = first + 1; i < last && i < out.capacity(); ++i)
        jitter.push_back(std::abs(std::chrono::duration<double>(out.start(i) - out.start(i - 1)).count() - period));
    return percentile(jitter, 0.99) * 1e6;
}

struct Bench
{
    Bench()
    {
        sender.open();
        sender.bind(UdpSocket::ipv4(127, 0, 0, 1), 0);
        CTNotificationCenter::defaultCenter().addObserver(&received, QString::fromLatin1(QZOSCReceivedNotification),
                                                          nullptr, [this](const CTNotification &) { ++received; });
    }
    ~Bench() { CTNotificationCenter::defaultCenter().removeObserver(&received); }
    void send(float fraction)
    {
        const QZOSCSendMessage m = QZOSCSendMessage::messageWithValue(QStringLiteral("/qzchannel/5"), fraction);
        sender.sendTo(m.bytes(), m.length(), UdpSocket::ipv4(127, 0, 0, 1), show.oscPort());
    }

    std::shared_ptr<WatchingOutput> output = std::make_shared<WatchingOutput>();
    OSCRemoteShow<QZRemoteControl> show{output, [](QZCueDocument &doc, QZDocumentPlayback &playback) {
                                            return std::make_unique<QZRemoteControl>(QZRemoteShow{doc, playback});
                                        }};
    UdpSocket sender;
    int received = 0;
};

// pause: none sends each message as soon as the last one was seen, so it
// measures the spacing between packets (the wait is the rest of the period
// since that packet); otherwise each message waits 1 to 3 periods (a varied
// phase) after the last one was seen, as the next touch of a fader or key does.
void latency(Bench &b, bool pause)
{
    const double period = b.show.manager.outputSpeed();
    std::vector<double> periods;
    const Clock::duration periodDuration =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(period));
    for (int i = 0; i < 1000; ++i) {
        const int value = 1 + (i % 250); // a new byte every time
        if (pause) {
            const Clock::time_point due = Clock::now() + periodDuration + periodDuration * ((i * 7919) % 2000) / 1000;
            while (Clock::now() < due)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        }
        const Clock::time_point sent = Clock::now();
        b.send(float(value) / 255.0f);
        Clock::time_point seenAt;
        const Clock::time_point deadline = sent + std::chrono::seconds(2);
        while (!b.output->seen(value, &seenAt) && Clock::now() < deadline)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        if (Clock::now() >= deadline)
            continue;
        periods.push_back(std::max(0.0, std::chrono::duration<double>(seenAt - sent).count()) / period);
    }
    std::printf("OSC /qzchannel to the first pass carrying it, %s, %zu of 1000 seen: p50 %.2f, p99 %.2f output "
                "periods (period %.1f ms)\n",
                pause ? "1-3 periods after the last one" : "right after the last one", periods.size(),
                percentile(periods, 0.5), percentile(periods, 0.99), period * 1000);
}

void sustained(Bench &b)
{
    const char *env = std::getenv("BENCH_OSC_SECONDS");
    const double seconds = env ? std::atof(env) : 2.0;
    const double period = b.show.manager.outputSpeed();
    // The loop on its own first, for the same time.
    int first = b.output->passes();
    Clock::time_point end = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    while (Clock::now() < end)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const double idle = jitterP99(*b.output, first, b.output->passes(), period);
    const int idlePasses = b.output->passes() - first;

    first = b.output->passes();
    // Read off the socket (a level merged into a newer one was not lost).
    const auto readBefore = b.show.notifier.counts().received;
    const int count = int(5000 * seconds);
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < count; ++i) {
        const Clock::time_point due = start + std::chrono::microseconds(200) * i;
        while (Clock::now() < due)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        b.send(float(i % 256) / 255.0f);
    }
    end = Clock::now() + std::chrono::seconds(1);
    const auto read = [&] { return int(b.show.notifier.counts().received - readBefore); };
    while (read() < count && Clock::now() < end)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const double loaded = jitterP99(*b.output, first, b.output->passes(), period);
    std::printf("5000 /qzchannel messages a second for %.0f s: %d sent, %d lost; pass start jitter p99 %.1f us over "
                "%d passes (without messages %.1f us over %d passes)\n",
                seconds, count, count - read(), loaded, b.output->passes() - first, idle, idlePasses);
}

Bench *g_bench = nullptr;

void BM_DispatchChannelMessage(benchmark::State &state)
{
    QZOSCMessage message(QStringLiteral("/qzchannel/5"));
    message.addArgument(QZOSCArgument::argumentWithFloat(0.5f));
    for (auto _ : state)
        g_bench->show.remote->dispatcher().oscMessageReceived(message);
}
BENCHMARK(BM_DispatchChannelMessage);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    {
        Bench bench;
        g_bench = &bench;
        latency(bench, false);
        latency(bench, true);
        sustained(bench);
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        g_bench = nullptr;
    }
    return 0;
}
