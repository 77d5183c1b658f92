// The command line. First, with the real Main Output Loop: 200 typed level
// commands ("1>10@50", "1>10@00" in turn), each timed from the key that
// completes it to the first pass that writes the new value; prints p50 and
// p99 in output periods (goal: p99 at most one period). Then Google
// Benchmark runs "1>2048@50" on a full patch of 2048 channels and reports
// the allocations per command: by operator new, and all heap allocations
// (Qt's texts and lists included).
#include "commandline/QZCommandLineController.h"
#include "cues/QZLiveCue.h"
#include "document/QZCueDocument.h"
#include "patch/QZChannelsSetup.h"
#include "platform/CTUndoManager.h"
#include "playback/QZDMXOutputInterface.h"
#include "playback/QZDocumentPlayback.h"
#include "playback/QZFadeBufferManager.h"

#include <QCoreApplication>

#include "AllocationCounter.h"
#include "HeapAllocationCounter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

using namespace tessaline;
using Clock = std::chrono::steady_clock;

namespace {

// An even number, so the 50 % and 0 % commands get 100 turns each and each command changes the
// level the last one left.
constexpr int kCommands = 200;

// Notes when each pass wrote and what slot 1 held (allocation-free).
class TimedOutput : public QZDMXOutputInterface
{
public:
    void prepareBufferForWrite() override {}
    // Slot 1 is index 0, read without a size check, so a pass must hand over at least one level.
    // Writing and adding both make an entry.
    void writeToBufferAddressUseProfiles(Levels l, QZDMXAddressUse, Levels) override { note(l[0]); }
    void addToBufferAddressUseProfiles(Levels l, QZDMXAddressUse, Levels) override { note(l[0]); }
    void finishBufferWrite() override {}

    // The first pass after start whose slot 1 held value.
    std::optional<Clock::time_point> firstWith(quint8 value, Clock::time_point start) const
    {
        // Only entries below the count are read: note() raises it after filling the entry, so this
        // thread never sees a half-written one.
        const int n = std::min<int>(m_count.load(), int(m_entries.size()));
        // Entries are in time order, so the first match is the earliest. A pass that fell between
        // reset() and the start reading is older than start and is skipped.
        for (int i = 0; i < n; ++i)
            if (m_entries[size_t(i)].at >= start && m_entries[size_t(i)].level == value)
                return m_entries[size_t(i)].at;
        return std::nullopt;
    }
    void reset() { m_count.store(0); }

private:
    void note(quint8 level)
    {
        const int n = m_count.load();
        // Once the 65,536 entries are used, further passes go unrecorded until reset() brings the
        // count back to 0.
        if (n < int(m_entries.size())) {
            m_entries[size_t(n)] = {Clock::now(), level};
            m_count.store(n + 1);
        }
    }
    struct Entry
    {
        Clock::time_point at;
        quint8 level;
    };
    std::array<Entry, 1 << 16> m_entries{};
    std::atomic<int> m_count{0};
};

void typeCommand(QZCommandLineController &commandLine, const QString &keys)
{
    for (QChar c : keys)
        commandLine.addCharacterFromStringToCommandLineSetSelection(QString(c), true);
}

void measureLatency()
{
    auto output = std::make_shared<TimedOutput>();
    QZFadeBufferManager manager;
    QZFadeBufferManager::setSharedFadeBufferManager(&manager);
    manager.setInterfacesForDMXOutput({output});
    {
        // The inner scope makes the document and command line go while the manager still exists.
        QZCueDocument doc;
        doc.windowControllerDidLoadNib();
        doc.setModeToLive(true);
        doc.undoManager().setLevelsOfUndo(20);
        auto playback = std::make_unique<QZDocumentPlayback>(doc, QZPlaybackClock::steadyClock(), &manager);
        QZCommandLineController commandLine(doc, playback.get());
        std::vector<double> periods;
        // In seconds. It also bounds the sleep below, which follows from i and so repeats from run
        // to run: with a period of 25 ms, command 4 would wait 1000 + 31676 % 25000 = 7676
        // microseconds.
        const double period = manager.outputSpeed();
        for (int i = 0; i < kCommands; ++i) {
            const bool on = i % 2 == 0;
            // Start each command at a random point of the output period.
            std::this_thread::sleep_for(std::chrono::microseconds(1000 + (i * 7919) % int(period * 1e6)));
            QCoreApplication::processEvents();
            output->reset();
            // Read before the first key, so the handling of all seven keys counts towards the
            // latency.
            const Clock::time_point start = Clock::now();
            // No Enter is sent: the level's second digit completes the command, which is why zero
            // is typed as 00.
            typeCommand(commandLine, on ? QStringLiteral("1>10@50") : QStringLiteral("1>10@00"));
            // 50 % of 255 is 127.5, which goes out as 128.
            const quint8 expected = on ? 128 : 0;
            std::optional<Clock::time_point> seen;
            const Clock::time_point deadline = start + std::chrono::seconds(2);
            // Gives up after two seconds. A command never seen adds no sample, so the printed
            // count falls below kCommands instead of the percentiles rising.
            while (!(seen = output->firstWith(expected, start)) && Clock::now() < deadline)
                std::this_thread::yield();
            if (seen)
                periods.push_back(std::chrono::duration<double>(*seen - start).count() / period);
        }
        playback.reset();
        manager.stopALL();
        std::sort(periods.begin(), periods.end());
        if (periods.empty()) {
            std::printf("typed command to output: no packet carried a new value\n");
        } else {
            // Needs the sorted, non-empty list. The index is cut to a whole number: with 200
            // samples p50 reads index 99 (from 99.5) and p99 index 197 (from 197.01).
            const auto at = [&](double q) { return periods[size_t(q * double(periods.size() - 1))]; };
            std::printf("typed command to first pass carrying it (%zu of %d commands, period %.1f ms): "
                        "p50 %.2f, p99 %.2f periods (goal p99 <= 1)\n",
                        periods.size(), kCommands, period * 1e3, at(0.5), at(0.99));
        }
    }
    // The manager is a local, so the shared pointer must be cleared before it goes.
    QZFadeBufferManager::setSharedFadeBufferManager(nullptr);
}

void BM_FullPatchLevelCommand(benchmark::State &state)
{
    QZCueDocument doc;
    doc.windowControllerDidLoadNib();
    doc.setUndoableNumberOfChannels(2048);
    doc.patchOneToOne();
    doc.updateAllForChannelsSetup();
    // Drops the undo steps left by the patching, so the timed commands start with an empty
    // history.
    doc.undoManager().removeAllActions();
    doc.setModeToLive(true);
    // On a smaller patch the figures would describe a shorter command, so the run is skipped with
    // an error.
    if (doc.numberOfChannels() != 2048 || doc.liveCue()->numberOfChannels() != 2048) {
        state.SkipWithError("the patch did not grow to 2048 channels");
        return;
    }
    // A short history keeps stored undo steps from growing with the number of iterations.
    doc.undoManager().setLevelsOfUndo(4);
    QZCommandLineController commandLine(doc);
    bool on = false;
    long long allocations = 0;
    long long heapAllocations = 0;
    long long commands = 0;
    // Both texts are made before the loop, so building them is not counted as the command's
    // allocations.
    const QString fifty = QStringLiteral("1>2048@50");
    const QString zero = QStringLiteral("1>2048@00");
    for (auto _ : state) {
        on = !on;
        // The counters are running totals, so each command's share is the difference around the
        // call.
        const long long before = g_allocations.load();
        const long long heapBefore = g_heapAllocations.load();
        commandLine.interpretExternalCommandString(on ? fifty : zero);
        allocations += g_allocations.load() - before;
        heapAllocations += g_heapAllocations.load() - heapBefore;
        ++commands;
    }
    // The floor of 1 avoids dividing by zero if the loop never ran.
    state.counters["allocations_per_command"] = double(allocations) / double(std::max(commands, 1LL));
    state.counters["heap_allocations_per_command"] = double(heapAllocations) / double(std::max(commands, 1LL));
    // The command reached the last channel.
    commandLine.interpretExternalCommandString(QStringLiteral("1>2048@50"));
    // An even number of iterations ends on the zero text, so the uncounted 50 above makes the
    // expected level the same for any count.
    state.counters["level_at_2048"] = doc.liveCue()->levelForChannelSubindex(2048, 0);
}
BENCHMARK(BM_FullPatchLevelCommand)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Runs before the benchmark flags are read, so a filter does not leave it out.
    measureLatency();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
