/*
 * Checks how a single QZFadeBuffer computes, mixes, writes and reports its levels, with no output
 * loop or real time involved. Most tests load a start state, prepare and start a fade, then move a
 * test clock and run a pass by hand, so levels can be compared exactly. Each pass works out the
 * levels from the clock, and the recording owner collects the start and end reports that the pass
 * or the start gives rise to. Other tests cover the text forms of levels, profiles and dimmer
 * check commands, and a last one the scaling of single bytes.
 */
#include "PlaybackTestSupport.h"

#include "cues/QZPart.h"
#include "foundation/CTXMLObject.h"

#include <gtest/gtest.h>

#include <memory>

using namespace tessaline;
using namespace tessaline::test;

namespace {

// GoogleTest builds a new fixture for each test, so no fade, clock reading or recorded end carries
// over from one test to the next.
class FadeBuffer : public ::testing::Test
{
protected:
    // Declared before the buffer, as is the owner: members are built in order and destroyed in
    // reverse, so both exist for the buffer's whole life.
    std::shared_ptr<QZTestClock> clock = std::make_shared<QZTestClock>();
    RecordingOwner owner;
    QZFadeBuffer buffer{&owner, clock};

    // Prepares and starts in one step. Tests that must look at or change the buffer between the
    // two call the prepare method themselves.
    void fadeTo(std::initializer_list<double> levels, const QZCueTime &time, float number = 1,
                const QZFadeBuffer::Parts *parts = nullptr)
    {
        buffer.prepareFadeWithChannelLevelRefsCueTimeCuePartsChannelsSetup(levelRefs(levels), time, number, parts,
                                                                           nullptr);
        buffer.startFade();
    }
    // The seconds count from clock reading 1000, not from the previous pass. A fade started after
    // passAt(1.1) therefore has run only 0.9 s at passAt(2).
    void passAt(double seconds)
    {
        clock->set(1000 + seconds);
        buffer.updateOutputForFade();
    }
};

// Up 4 s, down 2 s from (0, 100) to (100, 0): each direction at its own pace.
TEST_F(FadeBuffer, TimedFadeStepsEachDirectionAndReportsItsEndOnce)
{
    // State text holds levels from 0 to 255 while cueLevel() answers in percent, so 255 here reads
    // back as 100.
    buffer.setBufferStateWithString(QStringLiteral("0,255"));
    fadeTo({100, 0}, cueTime(4, 2), 7);
    EXPECT_EQ(owner.started, 1);
    struct Step { double t, up, down; };
    // After 1 s the rise has done 1/4 and the fall 1/2, giving 25 and 50. At 2 s the fall is
    // complete, yet the buffer goes on fading until the slower rise ends at 4 s.
    for (const Step s : {Step{0, 0, 100}, Step{1, 25, 50}, Step{2, 50, 0}, Step{3, 75, 0}}) {
        passAt(s.t);
        EXPECT_DOUBLE_EQ(buffer.cueLevel(0), s.up) << s.t;
        EXPECT_DOUBLE_EQ(buffer.cueLevel(1), s.down) << s.t;
        EXPECT_TRUE(buffer.fading());
    }
    EXPECT_EQ(buffer.fadeProgressString(), QStringLiteral("75% / 100%"));
    passAt(4);
    EXPECT_FALSE(buffer.fading());
    ASSERT_EQ(owner.ends.size(), 1u);
    EXPECT_FLOAT_EQ(owner.ends[0].number, 7);
    EXPECT_EQ(owner.ends[0].generation, buffer.generation());
    passAt(5);
    EXPECT_EQ(owner.ends.size(), 1u);
}

// The arguments of cueTime are up time, down time, follow-on time, up delay and down delay. With
// -1 as follow-on, no follow-on cuts the second fade off before its up delay of 2 s is over.
TEST_F(FadeBuffer, DelaysBelowZeroCountAsNoneAndZeroTimeJumpsAfterTheDelay)
{
    fadeTo({100}, cueTime(0, 0, -1, -3, -3));
    passAt(0);
    EXPECT_DOUBLE_EQ(buffer.cueLevel(0), 100);
    fadeTo({0, 50}, cueTime(0, 0, -1, 2, 1));
    passAt(1.5);
    EXPECT_DOUBLE_EQ(buffer.cueLevel(0), 0) << "down delay 1 s passed";
    EXPECT_DOUBLE_EQ(buffer.cueLevel(1), 0) << "up delay 2 s not yet";
    passAt(2);
    EXPECT_DOUBLE_EQ(buffer.cueLevel(1), 50);
}

TEST_F(FadeBuffer, FollowOnTimeEndsTheFadeThenWhetherFinishedOrNot)
{
    struct Case { double follow; double endsAt; double levelAtEnd; };
    // The fade itself takes 4 s. A follow-on of 1 s cuts it at 1/4, level 25. One of 6 s leaves it
    // at full from 4 s on but still fading, so the pass at 5.5 s reports no end.
    for (const Case c : {Case{0, 0, 0}, Case{1, 1, 25}, Case{6, 6, 100}}) {
        owner.ends.clear();
        buffer.setBufferStateWithString(QStringLiteral("0"));
        fadeTo({100}, cueTime(4, 4, c.follow), 3);
        passAt(c.endsAt - 0.5);
        EXPECT_EQ(owner.ends.size(), 0u);
        passAt(c.endsAt);
        EXPECT_FALSE(buffer.fading()) << c.follow;
        ASSERT_EQ(owner.ends.size(), 1u) << c.follow;
        EXPECT_DOUBLE_EQ(buffer.cueLevel(0), c.levelAtEnd) << c.follow;
        // The next fade takes its start from the clock. Left at 1001 after the second case, the
        // third would have run only 5 s at passAt(6) and not reached its follow-on.
        clock->set(1000);
    }
}

// Neither a start nor a pass happens here: preparing alone drops slots 1 and 2, while slot 0,
// which the new cue also has, keeps 100 as the start of its 10 s fall.
TEST_F(FadeBuffer, SlotsBeyondTheNewCueDropToZeroAtOnce)
{
    buffer.setBufferStateWithString(QStringLiteral("255,255,255"));
    buffer.prepareFadeWithChannelLevelRefsCueTimeCuePartsChannelsSetup(levelRefs({0}), cueTime(10, 10), 2, nullptr,
                                                                       nullptr);
    EXPECT_EQ(buffer.dmxArraySize(), 1);
    EXPECT_DOUBLE_EQ(buffer.cueLevel(0), 100);
    EXPECT_DOUBLE_EQ(buffer.cueLevel(1), 0);
    EXPECT_DOUBLE_EQ(buffer.cueLevel(2), 0);
}

TEST_F(FadeBuffer, ManualFadeScalesTheShorterDirectionAndEndsAtFull)
{
    buffer.setBufferStateWithString(QStringLiteral("0,255"));
    buffer.prepareFadeWithChannelLevelRefsCueTimeCuePartsChannelsSetup(levelRefs({100, 0}), cueTime(10, 5), 4,
                                                                       nullptr, nullptr);
    buffer.setManualFadePercentage(0.5f);
    EXPECT_DOUBLE_EQ(buffer.upFadePercentage(), 0) << "ignored before the manual fade starts";
    buffer.startManualFade();
    // The position is a share of the longer time: 0.25 of 10 s is 2.5 s, which is half of the 5 s
    // fall. Hence 0.25 up and 0.5 down.
    buffer.setManualFadePercentage(0.25f);
    EXPECT_DOUBLE_EQ(buffer.upFadePercentage(), 0.25);
    EXPECT_DOUBLE_EQ(buffer.downFadePercentage(), 0.5);
    // No time has passed on the clock, so the levels of 25 and 50 come from the manual position
    // alone.
    passAt(0);
    EXPECT_DOUBLE_EQ(buffer.cueLevel(0), 25);
    EXPECT_DOUBLE_EQ(buffer.cueLevel(1), 50);
    EXPECT_EQ(buffer.fadeProgressString(), QStringLiteral("25% / 50%"));
    buffer.setManualFadePercentage(1);
    passAt(100);
    EXPECT_FALSE(buffer.fading());
    ASSERT_EQ(owner.ends.size(), 1u);
    EXPECT_FLOAT_EQ(owner.ends[0].number, 4);
}

TEST_F(FadeBuffer, HeldFadeResumesFromTheElapsedTimeAtWhichItWasHeld)
{
    fadeTo({100}, cueTime(10, 10));
    passAt(2);
    buffer.setHolding(true);
    passAt(4);
    EXPECT_DOUBLE_EQ(buffer.cueLevel(0), 20);
    // Held at 2 s and released at 5 s, the fade goes on as if 2 s had elapsed. The pass at 6 s
    // thus finds 3 s of 10, level 30.
    clock->set(1005);
    buffer.setHolding(false);
    passAt(6);
    EXPECT_DOUBLE_EQ(buffer.cueLevel(0), 30);
}

// A GO cuts a fade off and a pass runs before the next fade starts: the late
// end report of the old fade carries the old generation, so its owner can drop it.
TEST_F(FadeBuffer, StoppedFadeReportsItsEndWithItsOwnGeneration)
{
    fadeTo({100}, cueTime(10, 10), 1);
    const quint64 first = buffer.generation();
    passAt(1);
    buffer.stopFade();
    passAt(1.1);
    ASSERT_EQ(owner.ends.size(), 1u);
    EXPECT_EQ(owner.ends[0].generation, first);
    fadeTo({0}, cueTime(10, 10), 2);
    EXPECT_NE(buffer.generation(), first);
    // Without a pass in between, the stopped fade's end is never reported.
    fadeTo({100}, cueTime(10, 10), 3);
    buffer.stopFade();
    fadeTo({0}, cueTime(10, 10), 4);
    // The fade running now lasts 10 s and cannot have ended yet, so a second entry could only come
    // from the stopped one.
    passAt(2);
    EXPECT_EQ(owner.ends.size(), 1u);
}

// Slot 1 stays at 40 instead of the 50 that slot 0 reaches halfway. An index far beyond the slots
// is accepted without effect on either.
TEST_F(FadeBuffer, OverrideHoldsASlotForTheRestOfTheFade)
{
    fadeTo({100, 100}, cueTime(10, 10));
    buffer.overrideFadeForChannelIndexLevel(1, 40);
    buffer.overrideFadeForChannelIndexLevel(5000, 40);
    passAt(5);
    EXPECT_DOUBLE_EQ(buffer.cueLevel(0), 50);
    EXPECT_DOUBLE_EQ(buffer.cueLevel(1), 40);
}

TEST_F(FadeBuffer, FurtherPartsDriveTheirSlotsAndTheProgressText)
{
    auto part = std::make_shared<QZPart>(2);
    part->setCueTime(cueTime(2, 2));
    QZFadeBuffer::ChannelLevelRefs refs = levelRefs({100});
    // This slot carries its own part and so follows the part's 2 s, not the cue's 8 s. After 1 s
    // it is at 50 while slot 0 is at 12.5, which the progress text rounds to 13%.
    refs.append(std::make_shared<QZChannelLevelRef>(100, false, false, part));
    const QZFadeBuffer::Parts parts{part};
    buffer.prepareFadeWithChannelLevelRefsCueTimeCuePartsChannelsSetup(refs, cueTime(8, 8), 1, &parts, nullptr);
    buffer.startFade();
    passAt(1);
    EXPECT_DOUBLE_EQ(buffer.cueLevel(0), 12.5);
    EXPECT_DOUBLE_EQ(buffer.cueLevel(1), 50);
    EXPECT_EQ(buffer.fadeProgressString(), QStringLiteral("(...) 13%"));
}

// Composite level of one slot for sub s, cue c and the given flags and masters.
struct MixCase
{
    const char *name;
    double sub, cue;
    // With take set the sub is used even when the cue is higher. With htp set the slot skips both
    // masters, though not the inhibit.
    bool take, htp;
    // The grand master scales sub and cue alike, the cue master only a level that came from the
    // cue. So sub 60 stays 60 at cue master 0.5, but an equal sub and cue of 50 give 25.
    float master, cueMaster;
    double inhibit;
    double expected;
};

TEST_F(FadeBuffer, MixTakesSubOrCueAndAppliesMastersAndInhibit)
{
    const MixCase cases[] = {
        {"take wins over a higher cue", 20, 80, true, false, 0.5f, 1, 1, 10},
        {"higher sub wins", 60, 40, false, false, 1, 0.5f, 1, 60},
        {"equal sub and cue take the cue path", 50, 50, false, false, 1, 0.5f, 1, 25},
        {"HTP slot ignores a zero grand master", 0, 70, false, true, 0, 0, 1, 70},
        {"inhibit scales every slot", 0, 80, false, true, 1, 1, 0.5, 40},
        {"master above full is full", 0, 80, false, false, 1.5f, 1, 1, 80},
        {"master below zero is zero", 0, 80, false, false, -0.01f, 1, 1, 0},
    };
    // Zero fade times let a single pass bring the cue to its level. The sub slot is set after that
    // pass, so the composite must be updated again before it is read.
    for (const MixCase &c : cases) {
        QZFadeBuffer mix(nullptr, clock);
        mix.setMasterLevel(c.master);
        mix.setCueMasterLevel(c.cueMaster);
        mix.setBufferStateWithString(QStringLiteral("0"));
        mix.prepareFadeWithChannelLevelRefsCueTimeCuePartsChannelsSetup(levelRefs({c.cue}, c.htp), cueTime(0, 0), 1,
                                                                      nullptr, nullptr);
        mix.startFade();
        mix.updateOutputForFade();
        mix.setSubSlotForTesting(0, c.sub, c.take, c.inhibit);
        mix.updateCompositeBufferForOutput();
        EXPECT_DOUBLE_EQ(mix.compositeLevel(0), c.expected) << c.name;
    }
}

// Slot 0 goes to address 1, and halves round up: 127.5 is sent as 128. Address 6144 is the last of
// universe 12, hence flag bit 11. A command without a level keeps the earlier 50%, so that address
// also gets 128.
TEST_F(FadeBuffer, WritesPatchlessSlotsWithTheDimmerCheckAndItsUniverse)
{
    buffer.setBufferStateWithString(QStringLiteral("255,127.5,0"));
    buffer.updateCompositeBufferForOutput();
    buffer.setDimmerCheckWithCommandString(QStringLiteral("5@50"));
    CapturingOutput out;
    buffer.writeDMXToInterface(out);
    EXPECT_EQ(out.levels[0], 255);
    EXPECT_EQ(out.levels[1], 128);
    EXPECT_EQ(out.levels[4], 128);
    EXPECT_EQ(out.use.addr_max, 5);
    EXPECT_EQ(out.use.univ_flags, 3);
    buffer.setDimmerCheckWithCommandString(QStringLiteral("6144"));
    buffer.writeDMXToInterface(out);
    EXPECT_EQ(out.levels[6143], 128);
    EXPECT_EQ(out.use.addr_max, 6144);
    EXPECT_EQ(out.use.univ_flags, 3 | (1 << 11));
}

TEST_F(FadeBuffer, DimmerCheckCommands)
{
    struct Case { const char *command; qint64 address; float level; };
    // The cases run in order on one buffer and build on each other: "@40" keeps address 12, "@++"
    // steps from 6144 round to 1, and "@--" goes back to 6144. Levels are limited to 0 to 100, and
    // H80 is hexadecimal, 128 of 255 or about 50.196%.
    const Case cases[] = {
        {"12", 12, 100},        {"@40", 12, 40},     {"@150", 12, 100}, {"@-5", 12, 0},
        {"", 0, 100},           {"3@FL", 3, 100},    {"3@D255", 3, 100},
        {"6144", 6144, 100},    {"@++", 1, 100},     {"@--", 6144, 100}, {"@--", 6143, 100},
        {"7@H80", 7, 50.196079f},
    };
    for (const Case &c : cases) {
        buffer.setDimmerCheckWithCommandString(QString::fromLatin1(c.command));
        EXPECT_EQ(buffer.dimmerToCheck(), c.address) << c.command;
        EXPECT_NEAR(buffer.dimmerCheckLevel(), c.level, 1e-3) << c.command;
    }
}

TEST_F(FadeBuffer, ProfilesTextKeepsEveryUniverseWithProfiles)
{
    EXPECT_TRUE(buffer.profilesAreDefault());
    buffer.setProfilesFromString(QStringLiteral("1=2,U,,U,,U,"));
    EXPECT_EQ(buffer.profileForDimmer(1), 2);
    EXPECT_EQ(buffer.profilesStringRepresentation(), QStringLiteral("1=2,U,,U,,U,"));
    // Dimmer 9 * 512 + 4 is address 4 of the tenth universe. The text grows to ten sections, empty
    // ones included, because a section's place is what tells its universe.
    buffer.setProfileForDimmer(3, 9 * 512 + 4);
    QStringList universes(10, QString());
    universes[0] = QStringLiteral("1=2");
    universes[9] = QStringLiteral("4=3");
    EXPECT_EQ(buffer.profilesStringRepresentation(), universes.join(QStringLiteral(",U,")));
    QZFadeBuffer reread(nullptr, clock);
    reread.setProfilesFromString(buffer.profilesStringRepresentation());
    EXPECT_EQ(reread.profileForDimmer(9 * 512 + 4), 3);
    // Pairs at 0 or beyond the universe are skipped; an old list of the wrong size is ignored.
    reread.setProfilesFromString(QStringLiteral("0=5,513=5,2=4,U,1,2,3"));
    EXPECT_EQ(reread.profileForDimmer(2), 4);
    EXPECT_EQ(reread.profileForDimmer(513), 0);
    QStringList old(512, QStringLiteral("1"));
    // A plain list of exactly 512 values is still read. The universe counts from 0 here, so 1
    // covers dimmers 513 to 1024, and 1024 is the last value of the list.
    reread.setProfilesFromStringUniverse(old.join(QLatin1Char(',')), 1);
    EXPECT_EQ(reread.profileForDimmer(1024), 1);
    EXPECT_EQ(reread.xmlobject()->ident(), QStringLiteral("profiles"));
    EXPECT_EQ(QZFadeBuffer::addressStringForRow(0), QStringLiteral("1"));
    // Rows count from 0: row 513 is dimmer 514, which is address 2 of universe 2.
    EXPECT_EQ(QZFadeBuffer::addressStringForRow(513), QStringLiteral("2.2 (514)"));
    // Profile numbers are capped at 255, so 300 is stored as 255.
    reread.setProfileStringForRow(QStringLiteral("300"), 513);
    EXPECT_EQ(reread.profileStringForRow(513), QStringLiteral("255"));
}

TEST_F(FadeBuffer, OutputStateTextRoundTripsAndIgnoresValuesBeyondTheSlots)
{
    buffer.setBufferStateWithString(QStringLiteral("255,127.5"));
    EXPECT_EQ(buffer.bufferStateString(), QStringLiteral("255.00,127.50"));
    buffer.setBufferStateWithString(QString());
    EXPECT_EQ(buffer.dmxArraySize(), 0);
    EXPECT_EQ(buffer.bufferStateString(), QStringLiteral(""));
    // The buffer holds at most 2048 slots; the other 952 values are dropped.
    buffer.setBufferStateWithString(QStringList(3000, QStringLiteral("1")).join(QLatin1Char(',')));
    EXPECT_EQ(buffer.dmxArraySize(), 2048);
}

TEST_F(FadeBuffer, FollowCountdownText)
{
    fadeTo({100}, cueTime(2, 2, 75));
    // One second into a follow-on of 75 s leaves 74 s, shown as 1:14. A fade without a follow-on
    // gives no text.
    passAt(1);
    EXPECT_EQ(buffer.followCountdownString(), QStringLiteral("1:14"));
    fadeTo({100}, cueTime(2, 2));
    EXPECT_EQ(buffer.followCountdownString(), QStringLiteral(""));
}

// Half of 255 is 127.5 and rounds to 128, and a master above 1 counts as 1. With the second
// constructor argument true the byte passes unscaled, so 200 stays 200.
TEST(ChannelLevelRef, MasterScalesIntensityBytesOnly)
{
    EXPECT_EQ(QZChannelLevelRef(0, false, false, nullptr).dmxLevelForInputMaster(255, 0.5f), 128);
    EXPECT_EQ(QZChannelLevelRef(0, false, false, nullptr).dmxLevelForInputMaster(255, 1.5f), 255);
    EXPECT_EQ(QZChannelLevelRef(0, true, false, nullptr).dmxLevelForInputMaster(200, 0.5f), 200);
}

} // namespace
