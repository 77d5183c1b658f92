// Network DMX output: one pass of the Main Output Loop over 12 changing
// universes (write, merge, finish) on an Art-Net and an sACN interface, each
// sending its 12 packets to a UDP sink on 127.0.0.1. Reports packets per
// second, the median and 99th percentile time of a pass, and the heap
// allocations per pass (the output thread must make none).
#include "dmx/QZDMXEthernetInterface.h"
#include "dmx/QZDMXPagesConfig.h"
#include "platform/UdpSocket.h"

#include "../tests/dmx/DMXTestSupport.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <thread>
#include <vector>

using namespace tessaline;
using namespace std::chrono_literals;

namespace {
// Counts calls from every thread of the process, the send threads and the sink included. Relaxed
// order is enough, since no other data depends on the count.
std::atomic<long> g_allocations{0};
}

// Replaces the global operator new for the whole program, so allocations inside the interfaces are
// counted too. Direct malloc calls are not. A zero size becomes 1 because malloc(0) may return
// null, which would be taken here for a failure.
void *operator new(std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void *p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
// Memory from the operator new above comes from malloc, so both forms of delete must hand it to
// free.
void operator delete(void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }

namespace {

// Reads and drops whatever arrives, so the sink's queue never overflows.
class Sink
{
public:
    Sink()
    {
        m_socket.open();
        // Port 0 lets the system choose a free port, which port() then reports to the outputs.
        // Binding comes before the thread starts, so the thread never reads from an unbound
        // socket.
        m_socket.bind(UdpSocket::ipv4(127, 0, 0, 1), 0);
        m_thread = std::thread([this] {
            std::array<char, 2048> buffer;
            // The 50 ms timeout lets the loop see m_stop even when no packets arrive; a receive
            // without one could block the destructor's join forever.
            while (!m_stop.load())
                if (m_socket.receive(buffer.data(), buffer.size(), 50ms) > 0)
                    m_received.fetch_add(1, std::memory_order_relaxed);
        });
    }
    ~Sink()
    {
        // The flag must be set before the join, or the thread would never end. Joining here also
        // keeps the socket alive until the thread has stopped using it.
        m_stop = true;
        m_thread.join();
    }
    quint16 port() const { return m_socket.localPort(); }
    long received() const { return m_received.load(); }

private:
    UdpSocket m_socket;
    std::atomic<bool> m_stop{false};
    std::atomic<long> m_received{0};
    std::thread m_thread;
};

std::unique_ptr<QZDMXEthernetInterface> makeOutput(int protocol, quint16 port)
{
    QZDMXEthernetConfig config;
    config.setOutprotocol(protocol);
    config.setSendToTarget(true);
    config.setTargetAddress(QStringLiteral("127.0.0.1"));
    return test::loopbackOutput(config, port, QZDMXEthernetInterface::kKeepAliveInterval);
}

void BM_OutputPassTwelveUniverses(benchmark::State &state)
{
    QZDMXPagesConfig::initSharedDMXPagesConfigWithString(QString());
    Sink sink;
    std::vector<std::unique_ptr<QZDMXEthernetInterface>> outputs;
    outputs.push_back(makeOutput(QZDMXEthernetConfig::kProtocolArtNet2, sink.port()));
    outputs.push_back(makeOutput(QZDMXEthernetConfig::kProtocolSACN, sink.port()));

    std::array<quint8, DMXAddressCount> cue{}, sub{}, profiles{};
    // The mask sets one low bit per universe, so 12 universes give 0xFFF.
    const QZDMXAddressUse use{DMXAddressCount, (1 << DMXUniverseCount) - 1};
    auto pass = [&](std::uint8_t step) {
        // Changing every seventh address touches all universes on each pass, so none of them
        // repeats its previous data.
        for (int i = 0; i < DMXAddressCount; i += 7)
            cue[size_t(i)] = quint8(i + step);
        sub[size_t(step) * 23 % DMXAddressCount] = step;
        for (auto &out : outputs) {
            out->prepareBufferForWrite();
            out->writeToBufferAddressUseProfiles(cue, use, profiles);
            out->addToBufferAddressUseProfiles(sub, use, profiles);
            out->finishBufferWrite();
        }
    };
    // The first pass starts the send threads, which make their sockets.
    pass(0);
    // Waits until both outputs have sent once, so that starting threads and making sockets is not
    // counted in the measured passes.
    for (auto &out : outputs)
        while (out->sendCount() == 0)
            std::this_thread::sleep_for(1ms);

    std::vector<double> micros;
    // Room for 4,194,304 samples is taken before the loop, so push_back never reallocates while
    // measuring. Once it is full, later passes still count but their times are not kept.
    micros.reserve(1 << 22);
    std::uint8_t step = 1;
    long allocations = 0;
    long passes = 0;
    for (auto _ : state) {
        // The counter is read outside the two clock readings, so reading it adds nothing to the
        // pass time. An allocation by another thread during the pass is included in the
        // difference.
        const long before = g_allocations.load(std::memory_order_relaxed);
        const auto t0 = std::chrono::steady_clock::now();
        pass(step++);
        const auto t1 = std::chrono::steady_clock::now();
        allocations += g_allocations.load(std::memory_order_relaxed) - before;
        if (micros.size() < micros.capacity())
            micros.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        ++passes;
    }
    std::sort(micros.begin(), micros.end());
    // Takes the sample at the rounded-down rank of the sorted times: with 1,000 samples, 0.99
    // gives index 989. No samples give 0.
    const auto at = [&](double q) { return micros.empty() ? 0.0 : micros[size_t(q * double(micros.size() - 1))]; };
    // Each pass counts as 24 packets, 12 universes on each of two interfaces. This is computed
    // from the passes, not from what the sink received.
    state.counters["packets/s"] = benchmark::Counter(double(passes) * 24, benchmark::Counter::kIsRate);
    state.counters["median_us"] = at(0.5);
    state.counters["p99_us"] = at(0.99);
    state.counters["allocs/pass"] = passes ? double(allocations) / double(passes) : 0.0;
    state.counters["sink_received"] = double(sink.received());
    // The outputs are closed before the shared pages configuration, set up ahead of them, is
    // released.
    for (auto &out : outputs)
        out->close();
    QZDMXPagesConfig::releaseSharedDMXPagesConfig();
}
BENCHMARK(BM_OutputPassTwelveUniverses)->UseRealTime()->MinTime(2.0);

void BM_ArtDmxAndE131Headers(benchmark::State &state)
{
    std::array<quint8, QZDMXEthernetInterface::kSlotSize> slot{};
    const QZDMXEthernetInterface::CID cid{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    int universe = 1;
    for (auto _ : state) {
        // Both headers are written to the same slot, the second over the first. The Art-Net call
        // gets only the low eight bits, so universe 256 is passed as 0.
        QZDMXEthernetInterface::writeArtDmxHeader(slot.data(), universe & 255, 0);
        QZDMXEthernetInterface::writeE131DataHeader(slot.data(), cid, universe, 100);
        benchmark::DoNotOptimize(slot.data());
        // Runs from 1 to 63998 and then returns to 1, so 0 is never used.
        universe = universe % 63998 + 1;
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_ArtDmxAndE131Headers);

} // namespace

int main(int argc, char **argv)
{
    // Private preferences: the sACN identifier is stored on first use.
    QTemporaryDir home;
    // Set before the application object and the benchmarks exist, so that no preference is looked
    // up under the user's own directory first.
    setenv("XDG_CONFIG_HOME", (home.path() + "/config").toLocal8Bit().constData(), 1);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
