/*
 * Checks cue times, their conversion to and from text, and the fade progress a part derives from
 * them. The first tests use static helpers that turn seconds into text and back, then the
 * constructors and the length; the part tests set times through cuetime() and drive progress by
 * elapsed seconds or by a manual fader position. A negative number stands for "no time": up and
 * down clamp it to 0, while the delays and the follow-on keep it.
 */
#include "cues/QZCueTime.h"
#include "cues/QZPart.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tessaline;

TEST(QZCueTime, NewTimeAndClamping)
{
    QZCueTime t;
    EXPECT_EQ(t.up(), 0);
    EXPECT_EQ(t.down(), 0);
    EXPECT_EQ(t.upDelay(), -1);
    EXPECT_EQ(t.downDelay(), -1);
    EXPECT_EQ(t.followon(), -1);
    // A delay keeps the exact negative it was given, -3 here and not -1, so a test for "no delay"
    // has to accept any negative value.
    t.setUp(-3);
    t.setDown(-0.5);
    t.setUpDelay(-3);
    EXPECT_EQ(t.up(), 0);
    EXPECT_EQ(t.down(), 0);
    EXPECT_EQ(t.upDelay(), -3);
    EXPECT_EQ(t.upDelayString(), "");
}

TEST(QZCueTime, FormattedTime)
{
    // A larger unit appears only past its boundary: 60 stays "60" and 3600 stays "60:00", while 61
    // gives "1:01" and 3601 gives "1:00:01".
    const struct { double t; const char *text; } cases[] = {
        {-1, ""}, {0, "0"}, {5, "5"}, {2.5, "2.5"}, {59.94, "59.9"}, {60, "60"}, {61, "1:01"},
        {75, "1:15"}, {3600, "60:00"}, {3601, "1:00:01"}, {3725.5, "1:02:05.5"},
        // rounded before splitting: never "1:010" or "1:60"
        {69.97, "1:10"}, {119.97, "2:00"}, {59.97, "60"}, {3659.96, "1:01:00"}, {600.04, "10:00"},
        {0.04, "0"}, {0.05, "0.1"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(QZCueTime::cueFormattedTime(c.t), QString::fromLatin1(c.text)) << c.t;
    // No time is the empty text, not a null one.
    EXPECT_FALSE(QZCueTime::cueFormattedTime(-1).isNull());
    // NaN is treated like a negative time.
    EXPECT_FALSE(QZCueTime::cueFormattedTime(std::nan("")).isNull());
    EXPECT_FALSE(QZCueTime().upDelayString().isNull());
}

TEST(QZCueTime, FormattedFloat)
{
    // One decimal is kept, halves round away from zero (12.25 gives "12.3"), and a decimal of zero
    // is dropped, so 2.0001 gives "2".
    const struct { float v; const char *text; } cases[] = {
        {0, "0"}, {5, "5"}, {5.5f, "5.5"}, {12.25f, "12.3"}, {-3.5f, "-3.5"}, {1.04f, "1"},
        {100.96f, "101"}, {2.0001f, "2"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(QZCueTime::cueFormattedFloat(c.v), QString::fromLatin1(c.text)) << c.v;
}

TEST(QZCueTime, ParsesTimeTexts)
{
    // A fourth field counts units of 1/29.97 second, so "0:0:1:15" is about 1.5005 s, and a fifth
    // is ignored: "1:2:3:0:9" is 3600 + 120 + 3 = 3723. Empty text means no time (-1), but text
    // without a number gives 0.
    const struct { const char *text; double seconds; } cases[] = {
        {"", -1}, {"1:30", 90}, {"1:00:00", 3600}, {"0:0:1:15", 1 + 15 / 29.97}, {"abc", 0},
        {"2.5", 2.5}, {"1:2:3:0:9", 3723}, {" 7", 7}, {"-5", -5},
        {"99999999999:0:0", 2147483647.0 * 3600}, // hours saturate, no overflow
    };
    for (const auto &c : cases)
        EXPECT_NEAR(QZCueTime::secondsWithTimeString(QString::fromLatin1(c.text)), c.seconds, 1e-4) << c.text;
    // The required variant cannot answer "no time": empty and negative input both become 0.
    EXPECT_EQ(QZCueTime::secondsWithRequiredTimeString(""), 0);
    EXPECT_EQ(QZCueTime::secondsWithRequiredTimeString("-5"), 0);
    EXPECT_EQ(QZCueTime::secondsWithRequiredTimeString("1:30"), 90);
    EXPECT_EQ(QZCueTime::timeStringValueOfField("90"), "1:30");
    EXPECT_EQ(QZCueTime::timeStringValueOfField(""), "");
    EXPECT_EQ(QZCueTime::requiredTimeStringValueOfField(""), "0");
}

TEST(QZCueTime, NumberMatching)
{
    // Cue numbers are floats, so equality is tested with a tolerance that lies between 0.0009 and
    // 0.002.
    EXPECT_TRUE(QZCueTime::cueNumberMatchesNumber(1.0, 1.0009));
    EXPECT_FALSE(QZCueTime::cueNumberMatchesNumber(1.0, 1.002));
}

TEST(QZCueTime, ClassConstructorsAndLength)
{
    QZCueTime z = QZCueTime::zeroCueTime();
    EXPECT_EQ(z.upDelay(), 0);
    EXPECT_EQ(z.downDelay(), 0);
    EXPECT_EQ(z.followon(), -1);

    QZCueTime t = QZCueTime::cueTimeWithUpTimeDownTimeFollowTime(4, 6, 2);
    t.setUpDelay(1);
    // The rate multiplies the times that are set, 4 to 2 and the up delay 1 to 0.5, but the unset
    // down delay stays exactly -1 instead of becoming -0.5.
    QZCueTime half = QZCueTime::cueTimeWithCueTimeRate(t, 0.5);
    EXPECT_EQ(half.up(), 2);
    EXPECT_EQ(half.down(), 3);
    EXPECT_EQ(half.upDelay(), 0.5);
    EXPECT_EQ(half.downDelay(), -1);
    EXPECT_EQ(half.followon(), 1);
    // The middle argument replaces the follow-on of 2 before the rate applies: 3 at rate 2 gives
    // 6, and -1 stays unset.
    QZCueTime noFollow = QZCueTime::cueTimeWithCueTimeFollowRate(t, -1, 2);
    EXPECT_EQ(noFollow.followon(), -1);
    EXPECT_EQ(QZCueTime::cueTimeWithCueTimeFollowRate(t, 3, 2).followon(), 6);

    EXPECT_EQ(t.cueLength(), 6); // max(1 + 4, 0 + 6); follow-on does not count
    t.setUpDelay(3);
    // The up side now ends at 3 + 4 = 7, after the down side's 6.
    EXPECT_EQ(t.cueLength(), 7);

    // The follow part of the text leaves the follow-on unset. A lone number, as in "2.5" below,
    // sets both up and down.
    QZCueTime s = QZCueTime::cueTimeWithString("3 downtime:7 follow 4");
    EXPECT_EQ(s.up(), 3);
    EXPECT_EQ(s.down(), 7);
    EXPECT_EQ(s.followon(), -1);
    QZCueTime both = QZCueTime::cueTimeWithString("2.5");
    EXPECT_EQ(both.up(), 2.5);
    EXPECT_EQ(both.down(), 2.5);
}

TEST(QZCueTime, AsciiLines)
{
    QZCueTime t = QZCueTime::cueTimeWithUpTimeDownTimeFollowTime(5, 75, -1);
    t.setUpDelay(2);
    QString text;
    t.addUpDownToAsciiString(text);
    // A delay is printed after its time only when set, so the Down line has none.
    EXPECT_EQ(text, "Up 5 2\nDown 1:15\n");
}

TEST(QZPart, ProgressWithDelayAndZeroTime)
{
    QZPart part(1);
    part.cuetime().setUp(0);
    part.cuetime().setUpDelay(2);
    part.cuetime().setDown(4);
    part.resetFadeProgress();
    part.calculateProgressWithElapsed(1.9);
    // With an up time of 0 the up side waits out its delay at 0 and jumps to 1 at 2 s, while the
    // undelayed down side is already at 1.9 / 4.
    EXPECT_EQ(part.upProgress(), 0);
    EXPECT_NEAR(part.downProgress(), 1.9 / 4, 1e-12);
    part.calculateProgressWithElapsed(2);
    EXPECT_EQ(part.upProgress(), 1);
    // Both sides must reach 1 before the fade is finished; at 2 s the down side is only at 2 / 4.
    EXPECT_FALSE(part.fadeIsFinished());
    part.calculateProgressWithElapsed(10);
    EXPECT_EQ(part.downProgress(), 1);
    EXPECT_TRUE(part.fadeIsFinished());
}

TEST(QZPart, ManualFade)
{
    QZPart part;
    part.cuetime().setUp(10);
    part.cuetime().setDown(5);
    // The fader spans the longer of the two times, here 10 s, so 0.25 stands for 2.5 s: 2.5 / 10
    // up and 2.5 / 5 down.
    part.setManualFadePercentage(0.25f);
    EXPECT_EQ(part.upProgress(), 0.25);
    EXPECT_EQ(part.downProgress(), 0.5);
    part.setManualFadePercentage(0.5f);
    EXPECT_EQ(part.downProgress(), 1);

    // A zero time: nothing at the start, complete as soon as the fade moves.
    QZPart zero;
    zero.cuetime().setUp(3);
    zero.setManualFadePercentage(0);
    EXPECT_EQ(zero.upProgress(), 0);
    EXPECT_EQ(zero.downProgress(), 0);
    zero.setManualFadePercentage(0.01f);
    EXPECT_EQ(zero.downProgress(), 1);
    EXPECT_FLOAT_EQ(zero.upProgress(), 0.01f);

    QZPart both; // both times 0: plain progress
    both.setManualFadePercentage(0.5f);
    EXPECT_EQ(both.upProgress(), 0.5);
    EXPECT_EQ(both.downProgress(), 0.5);
}

TEST(QZPart, CopyKeepsTimesNotProgress)
{
    QZPart part(3);
    part.cuetime().setDown(8);
    part.setManualFadePercentage(1);
    auto copy = part.copy();
    EXPECT_EQ(copy->idname(), 3);
    EXPECT_EQ(copy->cuetime(), part.cuetime());
    // The source stands at full progress after the manual fade to 1, so 0 shows that the copy
    // begins a fade of its own.
    EXPECT_EQ(copy->upProgress(), 0);
}
