// The levels-to-DMX pass and the dimmer-profile pass over a full patch: 2048
// channels on all 6144 addresses (dimmers, and moving lights with 16-bit pan
// and tilt and RGB mixing), every slot changing each pass. Prints the median
// and p99 time per pass and the heap allocations per pass (must be 0), then
// runs the same passes under Google Benchmark.
#include "patch/QZChannelPart.h"
#include "patch/QZChannelTemplate.h"
#include "patch/QZChannelsSetup.h"
#include "patch/QZDimmerProfileManager.h"
#include "patch/QZSubchannel.h"

#include "AllocationCounter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <new>
#include <vector>

using namespace tessaline;

namespace {

// Mover addresses are 1 + 2 + 2 + 3 = 8: one byte for subindex 0, two each for 2 and 4, one each
// for 23 to 25. The counts must sum to 6144, the size of the arrays below.
constexpr int kMovers = 585;   // 8 addresses each (one has a ninth, white)
constexpr int kDimmers = 1463; // 1 address each: 585 x 8 + 1 + 1463 = 6144
constexpr double kFramePeriodUs = 22700.0;

// Built once and then reused by every pass: the constructor does the patching and sizes the
// buffers, so the timed methods only read and overwrite existing storage. profilePass reads what
// the last levelsPass left in dmx.
struct FullPatch
{
    std::shared_ptr<QZChannelsSetup> setup = QZChannelsSetup::channelsSetup();
    std::vector<double> levels;
    std::array<std::uint8_t, 6144> dmx{};
    std::array<std::uint8_t, 6144> profiles{};
    std::array<std::uint8_t, 6144> out{};
    int pass = 0;

    FullPatch()
    {
        setup->setNumberOfChannels(kMovers + kDimmers);
        qint64 address = 1;
        for (int c = 1; c <= kMovers + kDimmers; ++c) {
            auto part = setup->channelTemplateForNumber(c)->partForNumberCreate(1, true);
            if (c <= kMovers) {
                part->addSubchannelWithSubindexKey(0, QString());
                part->addSubchannelWithSubindexKey(2, QString())->setResolution(2);
                part->addSubchannelWithSubindexKey(4, QString())->setResolution(2);
                for (qint64 colour : {23, 24, 25})
                    part->addSubchannelWithSubindexKey(colour, QString());
                if (c == 1)
                    part->addSubchannelWithSubindexKey(29, QString());
            } else {
                part->addSubchannelWithSubindexKey(0, QString());
            }
            // Offsets must exist before the loop below adds them to the base address, and before
            // maxOffset gives the footprint. Channel 1 has offsets 0 to 8, so channel 2 starts at
            // address 10.
            part->assignOffsets();
            part->setBaseAddress(address);
            for (const auto &sc : part->subchannels())
                sc->setAddress(address + sc->offset());
            address += part->maxOffset() + 1;
        }
        setup->makeSubchannelRefs();
        // Sized from the refs just made, so this has to follow makeSubchannelRefs.
        levels.assign(size_t(setup->numberOfSubchannelRefs()), 0.0);
        for (size_t i = 0; i < profiles.size(); ++i)
            profiles[i] = std::uint8_t(i % 10);
        // A mismatch is only reported; the run continues.
        if (address != 6145)
            std::fprintf(stderr, "patch ends at %lld, not 6144\n", static_cast<long long>(address - 1));
    }

    // A fade moving every slot, done before the timed pass.
    void advanceLevels()
    {
        ++pass;
        // Gives 0.0 to 100.0 in steps of 0.1. On pass 1, slot 0 gets 1.3 and slot 142 wraps: 994 +
        // 13 = 1007, which becomes 6, or 0.6. Because 13 is not a multiple of 1001, each slot
        // differs from its previous pass.
        for (size_t i = 0; i < levels.size(); ++i)
            levels[i] = double((i * 7 + size_t(pass) * 13) % 1001) / 10.0;
    }

    quint64 levelsPass()
    {
        // The setup is itself the lock, held until the call returns, so the timings include taking
        // and releasing it.
        std::lock_guard<QZChannelsSetup> lock(*setup);
        return setup->setLevelsInArrayWithLevelArrayMaxIndex(dmx.data(), levels.data(), qint64(levels.size()));
    }

    void profilePass()
    {
        // Writes to out and leaves dmx intact, so repeated passes never apply a profile to already
        // profiled bytes.
        for (size_t i = 0; i < dmx.size(); ++i)
            out[i] = QZDimmerProfileManager::outputForProfile(dmx[i], profiles[i]);
    }
};

struct Figures
{
    double medianUs;
    double p99Us;
    double allocationsPerPass;
};

// Needs at least one pass, since the results index into times and divide by passes. Changing the
// levels and storing the time both fall outside the clock and the allocation count.
template <typename Fn>
Figures measure(FullPatch &patch, Fn pass, int passes)
{
    std::vector<double> times;
    times.reserve(size_t(passes));
    long long allocations = 0;
    for (int n = 0; n < passes; ++n) {
        patch.advanceLevels();
        const long long before = g_allocations.load();
        const auto start = std::chrono::steady_clock::now();
        pass();
        const auto end = std::chrono::steady_clock::now();
        allocations += g_allocations.load() - before;
        times.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    }
    std::sort(times.begin(), times.end());
    // With 5000 passes these are sorted entries 2500 and 4950, so 49 samples lie above the p99.
    return {times[times.size() / 2], times[std::min(times.size() - 1, times.size() * 99 / 100)],
            double(allocations) / passes};
}

void report(const char *name, const Figures &f)
{
    std::printf("%-24s median %8.2f us  p99 %8.2f us  (%5.3f %% / %5.3f %% of a 22.7 ms frame)  "
                "allocations per pass %.2f\n",
                name, f.medianUs, f.p99Us, 100.0 * f.medianUs / kFramePeriodUs, 100.0 * f.p99Us / kFramePeriodUs,
                f.allocationsPerPass);
}

void BM_LevelsToDMX(benchmark::State &state)
{
    // Static, because Google Benchmark may call this function several times while choosing an
    // iteration count; the patch is built only once.
    static FullPatch patch;
    for (auto _ : state) {
        state.PauseTiming();
        patch.advanceLevels();
        state.ResumeTiming();
        benchmark::DoNotOptimize(patch.levelsPass());
        // Makes the compiler treat memory as read here, so the writes to dmx cannot be dropped.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_LevelsToDMX);

void BM_ProfilePass(benchmark::State &state)
{
    static FullPatch patch;
    patch.advanceLevels();
    // Fills dmx once, outside the timed loop; otherwise the profiles would run over zeros.
    patch.levelsPass();
    for (auto _ : state) {
        patch.profilePass();
        benchmark::DoNotOptimize(patch.out.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ProfilePass);

} // namespace

int main(int argc, char **argv)
{
    {
        FullPatch patch;
        std::printf("full patch: %lld channels, %lld output slots, 6144 addresses\n",
                    static_cast<long long>(patch.setup->numberOfChannels()),
                    static_cast<long long>(patch.setup->numberOfSubchannelRefs()));
        constexpr int kPasses = 5000;
        const Figures levels = measure(patch, [&] { patch.levelsPass(); }, kPasses);
        const Figures profiles = measure(patch, [&] { patch.profilePass(); }, kPasses);
        // Times both passes as one interval, since the p99 of a sum is not the sum of two p99s.
        const Figures whole = measure(patch, [&] { patch.levelsPass(); patch.profilePass(); }, kPasses);
        report("levels to DMX", levels);
        report("profile pass (6144)", profiles);
        report("whole pass", whole);
        // Judged on the p99, not the median. One allocation in 5000 passes prints as 0.00 above
        // but still fails this test. The verdict does not affect the exit code.
        std::printf("goal: whole pass under 1 %% of the frame (227 us) with 0 allocations: %s\n",
                    whole.p99Us < 227.0 && whole.allocationsPerPass == 0.0 ? "met" : "NOT met");
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
