// The levels-to-DMX pass: bytes, 16-bit pairs, proportional levels, virtual
// intensity, park values and the address use it reports.
#include "patch/QZChannelsSetup.h"

#include "patch/ChannelsSetupFixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

using namespace tessaline;

namespace {

using fixtures::addPatchedPart;
using fixtures::oneToOnePatch;

// One pass's result: the DMX array and the two halves of the 64-bit value the pass returns. The
// count is the highest address in use, at least 1, and the mask has one bit for each universe of
// 512 addresses.
struct Pass
{
    std::array<std::uint8_t, 6144> dmx;
    qint32 count;
    quint32 mask;
};

// Runs one pass over a setup that the caller must not have locked itself, since the lock is taken
// here. A negative maxIndex stands for the whole level vector; a smaller one plays a caller with
// fewer slots than the patch.
Pass run(const QZChannelsSetup &setup, const std::vector<double> &levels, qint64 maxIndex = -1)
{
    Pass pass;
    // A non-zero fill makes a byte that the pass fails to clear show up. With zeros, a pass that
    // skipped unpatched addresses would look the same as one that cleared them.
    pass.dmx.fill(0xAA);
    // The pass is a const method but locking is not, hence the cast.
    std::lock_guard<QZChannelsSetup> lock(const_cast<QZChannelsSetup &>(setup));
    const quint64 use = setup.setLevelsInArrayWithLevelArrayMaxIndex(
        pass.dmx.data(), levels.data(), maxIndex < 0 ? qint64(levels.size()) : maxIndex);
    // The low half is the count and the high half the mask: a patch with address 513 alone gives
    // 513 here and 2 in the mask.
    pass.count = qint32(use & 0xffffffffu);
    pass.mask = quint32(use >> 32);
    return pass;
}

// Counts over the whole array, so a test can show that nothing was written beside the bytes it
// names. Bytes left at the 0xAA fill count too.
int nonZeroBytes(const Pass &pass)
{
    int n = 0;
    for (auto b : pass.dmx)
        n += b != 0;
    return n;
}

// The park switch is static and so shared by all setups in the process. It is put off on both
// sides of each test, because two tests here turn it on; TearDown also runs when an ASSERT leaves
// a test early.
class ParkOff : public ::testing::Test
{
protected:
    void SetUp() override { QZChannelsSetup::setParkEnabled(false); }
    void TearDown() override { QZChannelsSetup::setParkEnabled(false); }
};

} // namespace

TEST_F(ParkOff, emptyPatchClearsTheArrayAndReportsOneAddress)
{
    QZChannelsSetup setup;
    const Pass pass = run(setup, {});
    EXPECT_EQ(nonZeroBytes(pass), 0);
    // The count stays at 1 without any patch, so only the mask tells an empty patch (0) from one
    // that uses address 1 (bit 0).
    EXPECT_EQ(pass.count, 1);
    EXPECT_EQ(pass.mask, 0u);
}

TEST_F(ParkOff, universeEdgesSetTheirBits)
{
    struct Case { qint64 address; qint32 count; quint32 mask; };
    // The universe bit is (address - 1) / 512: 512 still gives bit 0, 513 gives bit 1 and 6144
    // gives bit 11, the last of twelve universes.
    for (const Case c : {Case{1, 1, 1u}, Case{512, 512, 1u}, Case{513, 513, 2u}, Case{6144, 6144, 1u << 11}}) {
        QZChannelsSetup setup;
        addPatchedPart(setup, 1, c.address, {{0}});
        const Pass pass = run(setup, {100.0});
        EXPECT_EQ(pass.dmx[size_t(c.address - 1)], 255) << c.address;
        EXPECT_EQ(nonZeroBytes(pass), 1) << c.address;
        EXPECT_EQ(pass.count, c.count) << c.address;
        EXPECT_EQ(pass.mask, c.mask) << c.address;
    }
}

TEST_F(ParkOff, sixteenBitPairs)
{
    QZChannelsSetup setup;
    addPatchedPart(setup, 1, 10, {{2, 2}});            // pan at 10/11
    addPatchedPart(setup, 2, 6144, {{4, 2}});          // tilt coarse on the last address: no fine byte
    addPatchedPart(setup, 3, 100, {{5, 2, -1}});       // fine byte first: fine at 100, coarse at 101
    // Levels go by slot, here one for each channel in order. 50 % of 65535 is 32767.5, which
    // rounds to 32768 or 0x8000: coarse 128, fine 0. The third level is chosen so that its two
    // bytes differ and a swapped pair would show.
    const Pass pass = run(setup, {50.0, 100.0, 100.0 * 0x1234 / 65535.0});
    EXPECT_EQ(pass.dmx[9], 128);
    EXPECT_EQ(pass.dmx[10], 0);
    EXPECT_EQ(pass.dmx[6143], 255);
    EXPECT_EQ(pass.dmx[100], 0x12);
    EXPECT_EQ(pass.dmx[99], 0x34);
    EXPECT_EQ(pass.count, 6144);
    // Four and not five or six: pan's fine byte is 0, and tilt on address 6144 has no room for
    // one.
    EXPECT_EQ(nonZeroBytes(pass), 4);
}

TEST_F(ParkOff, aFineByteOutsideTheArrayIsNeverWritten)
{
    {   // a reversed pair on address 1 would put its fine byte before the array
        QZChannelsSetup setup;
        auto part = addPatchedPart(setup, 1, 1, {{2, 2, 1}});
        // The offset is turned round only after patching, so the coarse byte stays on address 1
        // and the fine byte would fall on address 0, which is index -1 in the array.
        part->subchannels().first()->setFineOffset(-1);
        const Pass pass = run(setup, {100.0});
        EXPECT_EQ(pass.dmx[0], 255);
        EXPECT_EQ(nonZeroBytes(pass), 1);
        EXPECT_EQ(pass.count, 1);
    }
    {   // and a long fine offset near the end past it: no phantom thirteenth universe
        QZChannelsSetup setup;
        // The fine byte would be at 6100 + 100 = 6200, and (6200 - 1) / 512 is 12, a bit beyond
        // the twelve universes. Neither the count nor the mask may take it in.
        addPatchedPart(setup, 1, 6100, {{2, 2, 100}});
        const Pass pass = run(setup, {100.0});
        EXPECT_EQ(pass.dmx[6099], 255);
        EXPECT_EQ(nonZeroBytes(pass), 1);
        EXPECT_EQ(pass.count, 6100);
        EXPECT_EQ(pass.mask, 1u << 11);
    }
}

TEST_F(ParkOff, levelsOutsideTheRangeNeverWrap)
{
    struct Case { double level; std::uint8_t coarse; std::uint8_t fine; };
    // 100.2 is the narrow case: 100.2 x 255 / 100 is 255.5, which rounds to 256 and would wrap to
    // 0 in a byte. NaN fails ordinary comparisons, so a plain clamp can let it through; it has to
    // come out as 0.
    const Case cases[] = {{150.0, 255, 255},
                          {100.2, 255, 255},
                          {-20.0, 0, 0},
                          {std::numeric_limits<double>::quiet_NaN(), 0, 0},
                          {std::numeric_limits<double>::infinity(), 255, 255}};
    for (const Case &c : cases) {
        QZChannelsSetup setup;
        // The same level goes through both paths, an 8-bit channel on address 1 and a 16-bit pair
        // on 2 and 3, as each scales on its own range.
        addPatchedPart(setup, 1, 1, {{0}});
        addPatchedPart(setup, 2, 2, {{2, 2}});
        const Pass pass = run(setup, {c.level, c.level});
        EXPECT_EQ(pass.dmx[0], c.coarse) << c.level;
        EXPECT_EQ(pass.dmx[1], c.coarse) << c.level;
        EXPECT_EQ(pass.dmx[2], c.fine) << c.level;
    }
}

TEST_F(ParkOff, proportionalAndVirtualIntensity)
{
    QZChannelsSetup setup;
    auto dimmer = addPatchedPart(setup, 1, 1, {{0}});
    dimmer->subchannels().first()->setLevel(50.0);
    // A virtual-intensity LED: intensity unpatched, red and green scaled by it.
    auto led = addPatchedPart(setup, 2, 20, {{0}, {23}, {24}}, true);
    for (const auto &sc : led->subchannels())
        sc->setLevel(50.0); // the proportional level gives way to the intensity
    setup.makeSubchannelRefs();
    // The LED's intensity has no address but still takes a slot. Slots are the dimmer, then the
    // LED's intensity, red and green, which fixes the order of the levels below.
    ASSERT_EQ(setup.numberOfSubchannelRefs(), 4);
    // The dimmer gives 80 x 50 / 100 = 40 %. Red gives 100 x 33.3 / 100 = 33.3, rounded to 33 %
    // before it becomes a byte: 84, where the unrounded level would give 85.
    const Pass pass = run(setup, {80.0, 33.3, 100.0, 50.0});
    EXPECT_EQ(pass.dmx[0], 102);  // 40 %
    EXPECT_EQ(pass.dmx[19], 84);  // 33 %
    EXPECT_EQ(pass.dmx[20], 43);  // 50 x 33.3 / 100 rounds to 17 %
    // Dimmer, red and green only: the unpatched intensity scales the others but writes no byte
    // itself.
    EXPECT_EQ(nonZeroBytes(pass), 3);
}

TEST_F(ParkOff, parkedAddressesHoldTheirParkLevel)
{
    QZChannelsSetup setup;
    addPatchedPart(setup, 1, 1, {{0}});
    auto parked = addPatchedPart(setup, 2, 700, {{2, 2}});
    // Zero is a real park level, to be told apart from having no park at all.
    parked->subchannels().first()->setPark(0.0);
    auto high = addPatchedPart(setup, 3, 3, {{0}});
    high->subchannels().first()->setPark(150.0);

    Pass pass = run(setup, {100.0, 100.0, 0.0});
    EXPECT_EQ(pass.dmx[699], 255);
    EXPECT_EQ(pass.dmx[700], 255);
    EXPECT_EQ(pass.dmx[2], 0);
    // The count comes from the patch and not from the levels, and includes the fine byte on 701.
    EXPECT_EQ(pass.count, 700 + 1);

    QZChannelsSetup::setParkEnabled(true);
    pass = run(setup, {100.0, 100.0, 0.0});
    EXPECT_EQ(pass.dmx[0], 255);
    EXPECT_EQ(pass.dmx[699], 0);
    EXPECT_EQ(pass.dmx[700], 0);
    EXPECT_EQ(pass.dmx[2], 255); // a park above full is full, not a wrapped byte
    EXPECT_EQ(pass.count, 1);    // parked addresses do not count as in use
    EXPECT_EQ(pass.mask, 1u);
    // The query asks for a park that is in force. The same call is false again below once the
    // switch is off, though the park level itself was not removed.
    EXPECT_TRUE(setup.hasParkForNumberSubindex(2, 2));
    EXPECT_FALSE(setup.hasParkForNumberSubindex(1, 0));
    QZChannelsSetup::setParkEnabled(false);
    EXPECT_FALSE(setup.hasParkForNumberSubindex(2, 2));
}

TEST_F(ParkOff, slotLimitAndSharedAddresses)
{
    QZChannelsSetup setup;
    addPatchedPart(setup, 1, 1, {{0}});
    addPatchedPart(setup, 2, 2, {{0}});
    addPatchedPart(setup, 3, 2, {{0}}); // shares address 2 with channel 2: the higher channel wins
    Pass pass = run(setup, {10.0, 20.0, 30.0});
    // 30 % of 255 is 76.5, rounded up to 77. Channel 2's 20 % would have left 51.
    EXPECT_EQ(pass.dmx[1], 77);

    // The third slot lies past the limit, so channel 3 no longer overwrites address 2 and channel
    // 2's 51 stays.
    pass = run(setup, {10.0, 20.0, 30.0}, 2); // the caller holds two slots only
    EXPECT_EQ(pass.dmx[0], 26);
    EXPECT_EQ(pass.dmx[1], 51);

    // A short array is reported once per change of the patch, not on every pass.
    EXPECT_FALSE(setup.takeSlotLimitWarning(3));
    // The question with 3 slots was no shortage and did not use the warning up. The first short
    // count takes it, and the rebuild below arms it again.
    EXPECT_TRUE(setup.takeSlotLimitWarning(2));
    EXPECT_FALSE(setup.takeSlotLimitWarning(2));
    setup.makeSubchannelRefs();
    EXPECT_TRUE(setup.takeSlotLimitWarning(1));

    // A level array shorter than the patch is never read past its end.
    std::vector<double> one{100.0};
    pass = run(setup, one);
    EXPECT_EQ(pass.dmx[0], 255);
    // Slots without a level leave a cleared byte, not the 0xAA of the fill.
    EXPECT_EQ(pass.dmx[1], 0);
}

TEST_F(ParkOff, oneToOnePatchesAtFull)
{
    // 100 channels stay within one universe; 2048, the largest patch, fills four exactly, hence
    // the mask 0xf.
    for (qint64 channels : {100, 2048}) {
        auto patch = oneToOnePatch(channels);
        QZChannelsSetup &setup = *patch;
        ASSERT_EQ(setup.numberOfSubchannelRefs(), channels);
        std::vector<double> levels(size_t(channels), 100.0);
        const Pass pass = run(setup, levels);
        EXPECT_EQ(nonZeroBytes(pass), channels);
        EXPECT_EQ(pass.dmx[size_t(channels - 1)], 255);
        EXPECT_EQ(pass.count, channels);
        EXPECT_EQ(pass.mask, channels == 100 ? 1u : 0xfu);
        EXPECT_EQ(setup.outputIndexForChannelSubindex(channels, 0), channels - 1);
    }
}

// One thread runs passes under the setup's lock while the other edits without taking it here, so
// the edit methods must guard their own changes. A pass may fall between any two of the three
// edits in a round, for instance after a resize and before the slots are rebuilt.
TEST_F(ParkOff, passesUnderTheLockMeetNoHalfMadeEdit)
{
    QZChannelsSetup setup;
    setup.setNumberOfChannels(64);
    setup.patchOneToOne();
    setup.makeSubchannelRefs();
    std::atomic<bool> stop{false};
    std::atomic<int> passes{0};
    std::thread output([&] {
        // As many levels as the largest patch has channels, so no channel count used below outruns
        // them.
        std::vector<double> levels(2048, 100.0);
        std::array<std::uint8_t, 6144> dmx;
        while (!stop.load()) {
            std::lock_guard<QZChannelsSetup> lock(setup);
            setup.setLevelsInArrayWithLevelArrayMaxIndex(dmx.data(), levels.data(), 2048);
            passes.fetch_add(1);
        }
    });
    // Both conditions count: at least 200 rounds, and more until the output thread has made 50
    // passes, so a thread that starts late is still tested. Nothing from here to the join may
    // return early, since destroying a joinable std::thread ends the process.
    for (int round = 0; round < 200 || passes.load() < 50; ++round) {
        setup.setNumberOfChannels(round % 2 ? 32 : 128);
        setup.patchOneToOne();
        setup.makeSubchannelRefs();
    }
    // Must come before the join, which would otherwise wait for a loop that does not end.
    stop.store(true);
    output.join();
    EXPECT_GE(passes.load(), 50);
}

TEST_F(ParkOff, thePassFollowsChangesMadeSinceTheSlotsWereRebuilt)
{
    QZChannelsSetup setup;
    addPatchedPart(setup, 1, 1, {{0}});
    addPatchedPart(setup, 2, 2, {{0}});
    ASSERT_TRUE(setup.outputTableIsCurrent());
    EXPECT_EQ(run(setup, {100.0, 0.0}).dmx[0], 255);

    // A subchannel repatched in place: no rebuild needed.
    setup.channelTemplateForNumber(1)->subchannelForSubindex(0)->setAddress(10);
    Pass pass = run(setup, {100.0, 0.0});
    // The old address has to fall back to 0 as well as the new one being written.
    EXPECT_EQ(pass.dmx[0], 0);
    EXPECT_EQ(pass.dmx[9], 255);

    // A channel removed: channel 2's dimmer takes the first slot at once.
    setup.removeChannelAt(0);
    // The table is out of date here, and the pass must still follow the channels as they are now:
    // the first level goes to address 2.
    EXPECT_FALSE(setup.outputTableIsCurrent());
    pass = run(setup, {100.0, 0.0});
    EXPECT_EQ(pass.dmx[1], 255);
    EXPECT_EQ(pass.dmx[9], 0);

    // A channel's own slots rebuilt (its setup sheet): a second dimmer part shows.
    setup.makeSubchannelRefs();
    ASSERT_TRUE(setup.outputTableIsCurrent());
    auto channel = setup.channelTemplateForNumber(1);
    auto part = channel->partForNumberCreate(-1, true);
    part->addSubchannelWithSubindexKey(0, QString())->setAddress(20);
    channel->makeSubchannelRefs();
    // A channel that rebuilds its own slots puts the setup's table out of date too.
    EXPECT_FALSE(setup.outputTableIsCurrent());
    // One level drives both addresses: the two dimmer parts have the same subindex on the same
    // channel and share a slot.
    pass = run(setup, {100.0});
    EXPECT_EQ(pass.dmx[1], 255);
    EXPECT_EQ(pass.dmx[19], 255);
    setup.makeSubchannelRefs();
    EXPECT_EQ(run(setup, {100.0}).dmx, pass.dmx);
}

// The pass keeps copies of each subchannel's fields: any edit of one in place
// reaches the next pass as it would after a rebuild.
TEST_F(ParkOff, thePassFollowsEveryOutputFieldEditedInPlace)
{
    const std::vector<std::pair<const char *, std::function<void(QZSubchannel &)>>> edits = {
        {"address", [](QZSubchannel &sc) { sc.setAddress(7); }},
        {"address text", [](QZSubchannel &sc) { sc.setAddressWithString(QStringLiteral("2/1")); }},
        {"unpatched", [](QZSubchannel &sc) { sc.clearPatch(); }},
        {"proportional level", [](QZSubchannel &sc) { sc.setLevel(50); }},
        {"level text", [](QZSubchannel &sc) { sc.setLevelWithString(QStringLiteral("25")); }},
        {"16-bit", [](QZSubchannel &sc) { sc.setResolution(2); }},
        {"fine byte first", [](QZSubchannel &sc) {
             sc.setResolution(2);
             sc.setFineOffset(-1);
         }},
        {"park", [](QZSubchannel &sc) { sc.setPark(30); }},
        {"repatched exclusively", [](QZSubchannel &sc) { sc.patchAddressExclusivelyLevelToSubchannel(9, 40, &sc); }},
    };
    // Needed for the park edit to reach the output at all.
    QZChannelsSetup::setParkEnabled(true);
    const std::vector<double> levels{80.0};
    for (const auto &[name, edit] : edits) {
        QZChannelsSetup edited;
        addPatchedPart(edited, 1, 2, {{0}});
        // This first pass gives the setup its copies of the fields before the edit. Without it the
        // edit would come first and nothing stale could be found.
        run(edited, levels);
        edit(*edited.channelTemplateForNumber(1)->subchannelForSubindex(0));
        // The edit does not mark the table as out of date, so the pass has to notice the changed
        // field in some other way than by a rebuild.
        ASSERT_TRUE(edited.outputTableIsCurrent()) << name;

        QZChannelsSetup rebuilt;
        addPatchedPart(rebuilt, 1, 2, {{0}});
        edit(*rebuilt.channelTemplateForNumber(1)->subchannelForSubindex(0));
        rebuilt.makeSubchannelRefs();
        const Pass expected = run(rebuilt, levels);
        // Run without a rebuild, unlike the setup it is compared with.
        const Pass pass = run(edited, levels);
        EXPECT_EQ(pass.dmx, expected.dmx) << name;
        EXPECT_EQ(pass.count, expected.count) << name;
    }
}
