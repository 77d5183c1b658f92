// The Main Output Loop with a USB DMX widget among its outputs: the p99
// jitter of pass starts (BENCH_JITTER_SECONDS per case, default 20) with no
// widget, with a widget that takes bytes, with one that stops answering (a
// pseudo-terminal nobody reads) and with one pulled out half-way. Then the
// cost and heap allocations of one widget write on the output thread.
#include "dmx/QZDMXSerialConnection.h"
#include "dmx/QZDMXUSBInterface.h"
#include "dmx/QZDMXUSBWidgetManager.h"
#include "playback/QZDMXOutputInterface.h"
#include "playback/QZFadeBufferManager.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include "AllocationCounter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <pty.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace tessaline;
using Clock = std::chrono::steady_clock;

namespace {

// Notes when each pass began.
class PassClock : public QZDMXOutputInterface
{
public:
    // The slot is filled before the count is raised, and the atomic store publishes it, so a
    // reader that takes count() first sees only finished entries. Once the vector is full, later
    // passes go unrecorded.
    void prepareBufferForWrite() override
    {
        const int n = m_count.load();
        if (n < int(m_starts.size())) {
            m_starts[size_t(n)] = Clock::now();
            m_count.store(n + 1);
        }
    }
    void writeToBufferAddressUseProfiles(Levels, QZDMXAddressUse, Levels) override {}
    void addToBufferAddressUseProfiles(Levels, QZDMXAddressUse, Levels) override {}
    void finishBufferWrite() override {}
    int count() const { return m_count.load(); }
    // Valid for i from 0 up to count() - 1; the index is not checked.
    Clock::time_point start(int i) const { return m_starts[size_t(i)]; }

private:
    // Sized up front and never grown, so noting a pass allocates nothing and cannot disturb the
    // timing being measured.
    std::vector<Clock::time_point> m_starts = std::vector<Clock::time_point>(100000);
    std::atomic<int> m_count{0};
};

// A pseudo-terminal as the widget, reached through a link that goes with it.
// Reading drains what the widget is sent; otherwise it fills up and stalls.
struct Pty
{
    QTemporaryDir dir;
    int master = -1;
    int slave = -1;
    QString path;
    std::atomic<bool> draining{false};
    std::thread drain;

    // With read set, a thread empties the master side until unplug(). The slave end is held open
    // here as well, because on Linux reading a master with no open slave fails, which would end
    // the drain loop before the widget had connected.
    explicit Pty(bool read)
    {
        std::array<char, 128> name{};
        if (::openpty(&master, &slave, name.data(), nullptr, nullptr) != 0)
            std::abort();
        path = dir.filePath(QStringLiteral("widget"));
        QFile::link(QString::fromLocal8Bit(name.data()), path);
        if (read) {
            draining = true;
            drain = std::thread([this] {
                std::array<char, 4096> buffer{};
                while (draining.load() && ::read(master, buffer.data(), buffer.size()) > 0) {
                }
            });
        }
    }
    // The link goes first, so the path can no longer be opened. Descriptors are reset to -1 and
    // the thread is joined once, which lets the destructor call this again after a half-way unplug
    // without closing anything twice.
    void unplug()
    {
        QFile::remove(path);
        draining = false;
        if (slave >= 0)
            ::close(slave);
        if (master >= 0)
            ::close(master);
        master = slave = -1;
        if (drain.joinable())
            drain.join();
    }
    ~Pty() { unplug(); }
};

enum class Widget { None, Answering, Silent, Unplugged };

// Returns the p99, in microseconds, of how far the gap between successive pass starts strays from
// the loop's period, or 0 with fewer than two passes.
double measureJitter(Widget kind, double seconds, int *passesOut)
{
    QZFadeBufferManager loop;
    // The shared pointer refers to a local, so it is cleared again below before the loop goes out
    // of scope.
    QZFadeBufferManager::setSharedFadeBufferManager(&loop);
    auto passClock = std::make_shared<PassClock>();
    std::unique_ptr<Pty> pty;
    std::shared_ptr<QZDMXUSBWidgetManager> manager;
    QZFadeBufferManager::Interfaces outputs{passClock};
    if (kind != Widget::None) {
        // The unplugged case is drained too: it behaves as an answering widget until its link and
        // descriptors go.
        pty = std::make_unique<Pty>(kind != Widget::Silent);
        QZDMXUSBWidgetManager::Settings settings;
        settings.connection = pty->path;
        manager = std::make_shared<QZDMXUSBWidgetManager>(settings);
        manager->setListening(true);
        manager->start();
        outputs.push_back(manager);
    }
    loop.setInterfacesForDMXOutput(outputs);
    const auto begin = Clock::now();
    const auto end = begin + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    bool unplugged = false;
    while (Clock::now() < end) {
        loop.outputLoopNeedsUpdate();
        // With 20 seconds this fires once, just after the tenth; the flag keeps later rounds from
        // repeating it.
        if (kind == Widget::Unplugged && !unplugged && Clock::now() > begin + (end - begin) / 2) {
            pty->unplug();
            unplugged = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const double period = loop.outputSpeed();
    loop.stopALL();
    QZFadeBufferManager::setSharedFadeBufferManager(nullptr);
    if (manager)
        manager->stop();
    std::vector<double> jitter;
    const int n = passClock->count();
    // n starts give n - 1 gaps. With a period of 0.025 s, a gap of 0.0262 s counts as 1200 us, and
    // so does one of 0.0238 s.
    for (int i = 1; i < n; ++i)
        jitter.push_back(std::abs(std::chrono::duration<double>(passClock->start(i) - passClock->start(i - 1)).count() - period) * 1e6);
    *passesOut = n;
    if (jitter.empty())
        return 0;
    std::sort(jitter.begin(), jitter.end());
    // With 1000 sorted gaps this picks index 990, leaving nine larger values above it.
    return jitter[std::min(jitter.size() - 1, jitter.size() * 99 / 100)];
}

// One output-thread write to a widget that has stopped answering.
void BM_WidgetPassSilentDevice(benchmark::State &state)
{
    Pty pty(false);
    QZDMXUSBInterface widget(std::make_unique<QZDMXSerialConnection>(pty.path), QZDMXUSBInterface::kApiStandard);
    widget.start();
    std::array<quint8, DMXAddressCount> levels{};
    std::array<quint8, DMXAddressCount> profiles{};
    long long allocations = 0;
    for (auto _ : state) {
        // Changes one level per pass, wrapping from 255 to 0, so successive frames always differ.
        levels[0] = quint8(levels[0] + 1);
        // Read right around the three calls, so allocations made between iterations are not
        // counted.
        const long long before = g_allocations.load();
        widget.prepareBufferForWrite();
        widget.writeToBufferAddressUseProfiles(levels, {1024, 3}, profiles);
        widget.finishBufferWrite();
        allocations += g_allocations.load() - before;
    }
    state.counters["allocations_per_pass"] = double(allocations) / double(std::max<long long>(1, state.iterations()));
    widget.stop();
}
BENCHMARK(BM_WidgetPassSilentDevice);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const char *env = std::getenv("BENCH_JITTER_SECONDS");
    // Applies to each of the four cases, so the default takes about 80 seconds before the
    // benchmarks start. Text that is not a number gives 0, and the measuring loop then ends at
    // once.
    const double seconds = env ? std::atof(env) : 20.0;
    const std::pair<Widget, const char *> cases[] = {
        {Widget::None, "no widget"},
        {Widget::Answering, "widget taking every frame"},
        {Widget::Silent, "widget that stopped answering"},
        {Widget::Unplugged, "widget pulled out half-way"},
    };
    for (const auto &[kind, name] : cases) {
        int passes = 0;
        const double jitter = measureJitter(kind, seconds, &passes);
        std::printf("real loop %.0f s, %-30s: %6d passes, start jitter p99 %8.1f us\n", seconds, name, passes, jitter);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
