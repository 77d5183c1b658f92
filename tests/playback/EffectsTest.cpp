/*
 * Drives chases and channel effects through a whole show on a clock set by hand, and checks which
 * levels reach the sub buffer. A script, cue action, sub or direct call starts or changes an
 * effect; output passes then move its fade buffer along and merge its levels, scaled by its
 * master, over those of the subs. Time moves only when a test sets the clock, so levels are read
 * after passes at chosen times. Other tests cover row editing, the show file and effect files, and
 * one rebuilds the merge from plain cue operations to compare the two.
 */
#include "ShowFixture.h"

#include "cues/QZCueAction.h"
#include "cues/QZSub.h"
#include "cues/QZSubList.h"
#include "platform/CTError.h"
#include "platform/CTUndoManager.h"
#include "playback/QZChannelBasedEffect.h"
#include "playback/QZEffect.h"
#include "playback/QZEffectList.h"
#include "playback/QZFXBuffer.h"
#include "playback/QZFadeBuffer.h"
#include "playback/QZPreparedFade.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>

using namespace tessaline;
using namespace tessaline::test;

namespace {

// Holds one show tied to a test clock, so that passes run when a test asks for them. The order of
// the members matters: show comes last because its initializer uses clock and the address of
// manager, and members are initialized in the order they are declared. The show exists before
// SetUp() registers the shared manager, so it is handed the manager directly.
class Effects : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QZFadeBufferManager::setSharedFadeBufferManager(&manager);
        manager.setInterfacesForDMXOutput({out});
    }
    void TearDown() override
    {
        // The show goes first, while the manager is still registered. The shared pointer is then
        // cleared before the fixture destroys the manager, or it would point to an object that is
        // gone.
        show.reset();
        QZFadeBufferManager::setSharedFadeBufferManager(nullptr);
    }

    // Runs one output pass at t seconds after a base time of 1000, then lets the main thread
    // handle the events that are waiting. A test that sets the clock to 1000 before starting an
    // effect therefore has it start at t = 0.
    void passAt(double t)
    {
        clock->set(1000 + t);
        manager.runPass();
        drainEvents();
    }
    // Passes every 0.05 s from..to (inclusive).
    void passesUntil(double from, double to)
    {
        // The small margin keeps the last pass: 0.05 has no exact binary form, so the running sum
        // can end slightly above the limit and the loop would stop one pass early.
        for (double t = from; t <= to + 1e-9; t += 0.05)
            passAt(t);
    }
    QZEffectList &list() { return show->playback->effectList(); }
    // Cues 1-3 on channels 1, 2, 3 at 100 (each records the other two at
    // 0, so none tracks them on), and an effect "Chase" stepping them.
    std::shared_ptr<QZEffect> chase(std::initializer_list<double> steps = {1, 2, 3})
    {
        for (int n = 1; n <= 3; ++n) {
            // The arguments are the cue number, the first and last channel, the level and two fade
            // times. Each cue here thus puts a single channel at 100 without a fade.
            const auto cue = show->cue(float(n), n, n, 100, 0, 0);
            for (int other = 1; other <= 3; ++other)
                if (other != n)
                    show->doc.recordCueChannelSubindexLevel(cue, other, 0, 0);
        }
        list().addNewPresetEffect();
        auto effect = list().effectAtIndex(list().numberOfEffects() - 1);
        effect->setName(QStringLiteral("Chase"));
        effect->setPresetReferences(QList<double>(steps));
        // With override on, the steps take the effect's own time, with its follow-on of 0.5 s, and
        // not the times of their cues. The step times in the tests below count on this.
        effect->setOverrideTime(true);
        return effect;
    }
    // Reads a channel's intensity, subindex 0, from the sub buffer, where subs and effects meet
    // before they are combined with the live cue.
    double subLevel(int channel) const
    {
        return show->playback->subBuffer()->levelForChannelSubindex(channel, 0);
    }
    // Tells the steps apart by the cue number in the fade buffer: a chase over cues 1, 2 and 3
    // gives 1.0, 2.0 or 3.0. Two steps that play the same cue would look alike here.
    float stepNumber(const QZEffect &effect) const { return effect.fxBuffer().fadeBuffer()->fadeCueNumber(); }

    std::shared_ptr<QZTestClock> clock = std::make_shared<QZTestClock>();
    QZFadeBufferManager manager{false, clock};
    std::shared_ptr<CapturingOutput> out = std::make_shared<CapturingOutput>();
    std::unique_ptr<Show> show = std::make_unique<Show>(clock, &manager);
};

TEST_F(Effects, ANewEffectLoopsAtRateOneWithHalfSecondFollowOnAndFullMaster)
{
    list().addNewPresetEffect();
    const auto effect = list().effectAtIndex(0);
    EXPECT_EQ(effect->name(), QStringLiteral("Effect 1"));
    EXPECT_TRUE(effect->loop());
    EXPECT_EQ(effect->rate(), 1.0);
    EXPECT_EQ(effect->effectTime().followon(), 0.5);
    EXPECT_EQ(effect->masterLevel(), 100.0);
    // The master is held between 0 and 100, so 150 becomes 100 and -5 becomes 0, and scaling by it
    // cannot raise a level.
    effect->setMasterLevel(150);
    EXPECT_EQ(effect->masterLevel(), 100.0);
    effect->setMasterLevel(-5);
    EXPECT_EQ(effect->masterLevel(), 0.0);
}

TEST_F(Effects, StepTimesFollowTheOverrideManualAndSubsRules)
{
    const auto effect = chase();
    effect->setEffectTime(cueTime(1, 2, 0.5));
    effect->setRate(2.0);
    // These times differ from the effect's, so a result shows where it came from: at rate 2 an up
    // time of 2 is the effect's 1 doubled, and 6 is the step's 3 doubled.
    const QZCueTime step = cueTime(3, 4, 6);
    struct Case
    {
        bool override, manual, subs;
        double up, follow;
    };
    // The follow-on is chosen apart from the up time. Manual wins over override and gives -1, so
    // no step follows by itself. Otherwise override or subs give the effect's 0.5 times 2, which
    // is 1. With none of the three, the step's own 6 times 2 gives 12. The up time comes from the
    // effect only when override is on.
    const Case cases[] = {
        {true, true, false, 2, -1},  {true, false, false, 2, 1},  {false, true, false, 6, -1},
        {false, false, true, 6, 1},  {false, false, false, 6, 12},
    };
    for (const Case &c : cases) {
        effect->setOverrideTime(c.override);
        effect->setManualStep(c.manual);
        effect->setUseSubs(c.subs);
        const QZCueTime t = effect->effectTimeForRunning(step);
        EXPECT_EQ(t.up(), c.up) << c.override << c.manual << c.subs;
        EXPECT_EQ(t.followon(), c.follow) << c.override << c.manual << c.subs;
    }
}

TEST_F(Effects, StepsChainOnTheOutputLoopAtTheRate)
{
    const auto effect = chase();
    effect->setRate(2.0); // a 0.5 s follow-on becomes 1.0 s
    clock->set(1000);
    list().executeEFXScript(QStringLiteral("EFXstart:Chase"));
    EXPECT_TRUE(effect->effectIsRunning());
    EXPECT_EQ(stepNumber(*effect), 1.0f);
    // With steps of 1.0 s, changes are due at 1.0, 2.0 and 3.0 s. The checks at 0.9, 1.2, 2.3 and
    // 3.4 s stay clear of those times, because a step takes over only when a pass runs.
    passesUntil(0.05, 0.9);
    EXPECT_EQ(stepNumber(*effect), 1.0f);
    passesUntil(0.95, 1.2);
    EXPECT_EQ(stepNumber(*effect), 2.0f);
    passesUntil(1.25, 2.3);
    EXPECT_EQ(stepNumber(*effect), 3.0f);
    passesUntil(2.35, 3.4);
    EXPECT_EQ(stepNumber(*effect), 1.0f) << "loops back to the first step";
}

// Each step is timed from when it was due, not from the pass that got to it:
// with passes one output period apart, a hundred 0.5 s steps take 50 s, and
// every step takes over within two passes of its time.
TEST_F(Effects, AHundredStepsOfAChaseEndOnTime)
{
    const auto effect = chase();
    clock->set(1000);
    list().executeEFXScript(QStringLiteral("EFXstart:Chase"));
    const QZFadeBuffer &steps = *effect->fxBuffer().fadeBuffer();
    const double period = QZFadeBufferManager::kMinimumOutputSpeed;
    const double first = steps.startTime();
    // A change of generation marks the start of a new step, which lets the loop count steps
    // without looking at cue numbers.
    quint64 generation = steps.generation();
    int started = 0;
    double latest = 0;
    // The limit of 4000 passes only keeps the loop from running forever if steps stop coming; the
    // assertion after it then reports the short count.
    for (int pass = 1; started < 100 && pass < 4000; ++pass) {
        passAt(pass * period);
        if (steps.generation() == generation)
            continue;
        generation = steps.generation();
        ++started;
        // Step n is due at first + 0.5 times n. Measuring against the very first start, and not
        // against the step before, makes small delays visible when they add up.
        latest = std::max(latest, clock->now() - (first + 0.5 * started));
    }
    ASSERT_EQ(started, 100);
    // The start time has to be the due time itself. If a step began at the pass that found it,
    // each one could add up to a period of delay and the hundredth would start well after 50 s.
    EXPECT_NEAR(steps.startTime() - first, 50.0, 1e-6);
    EXPECT_LT(latest, 2 * period + 1e-6) << "the latest step took over that late";
}

// After the output stalled, a chase goes on from about now rather than
// racing through the steps it missed.
TEST_F(Effects, AfterAStallAChaseGoesOnWithoutRacingThroughMissedSteps)
{
    const auto effect = chase();
    clock->set(1000);
    effect->startEffect();
    const QZFadeBuffer &steps = *effect->fxBuffer().fadeBuffer();
    passAt(0.1);
    passAt(10.0); // the step ends here, ten seconds late
    passAt(10.02);
    const quint64 generation = steps.generation();
    // By due times alone the second step would start at 0.5 s, and those due at 1.0, 1.5 and so on
    // would then run through one after another. Instead the new start is moved up until it is at
    // most kMaxCatchUpSeconds behind the clock.
    EXPECT_GE(steps.startTime(), clock->now() - QZFadeBuffer::kMaxCatchUpSeconds - 1e-9);
    passesUntil(10.05, 10.2);
    EXPECT_EQ(steps.generation(), generation) << "the next step waits for its own time";
}

TEST_F(Effects, AnEffectRunningThroughAPatchChangeKeepsItsLevelsOnTheirChannels)
{
    const auto effect = chase();
    clock->set(1000);
    list().executeEFXScript(QStringLiteral("EFXstart:Chase"));
    passesUntil(0.05, 0.4);
    ASSERT_NEAR(subLevel(1), 100, 1e-6);

    // A parameter added to channel 1 moves every later slot along.
    show->addParameter(1, 1, 200);
    passesUntil(0.45, 0.9);
    EXPECT_NEAR(subLevel(2), 100, 1e-6);
    EXPECT_EQ(subLevel(3), 0);
    // Before the change the second slot belonged to channel 2. Now it is the new parameter of
    // channel 1, and channel 2 has moved on by one. A step still written by its old slot numbers
    // would leave its 100 here.
    EXPECT_EQ(show->playback->subBuffer()->levelForChannelSubindex(1, 1), 0) << "nothing lands on the new slot";
    passesUntil(0.95, 1.4);
    EXPECT_NEAR(subLevel(3), 100, 1e-6);
    EXPECT_EQ(subLevel(2), 0);
}

TEST_F(Effects, RandomStepsNeverRepeatAndOneStepPlaysAgain)
{
    const auto two = chase({1, 2});
    two->setRandom(true);
    two->startEffect();
    float previous = stepNumber(*two);
    // nextStep() is called directly, without passes, so the choice is tested apart from the
    // timing. With two steps the order must alternate; a free choice would get through all twenty
    // checks only about once in a million runs.
    for (int i = 0; i < 20; ++i) {
        const auto step = two->nextStep();
        ASSERT_TRUE(step);
        EXPECT_NE(step->cueNumber(), previous);
        previous = step->cueNumber();
    }
    two->stopEffect();

    list().addNewPresetEffect();
    const auto one = list().effectAtIndex(1);
    // With one step there is nothing else to choose, so the rule against repeats must give way and
    // the same step comes again, not null.
    one->setPresetReferences({2});
    one->setRandom(true);
    one->startEffect();
    for (int i = 0; i < 3; ++i) {
        const auto step = one->nextStep();
        ASSERT_TRUE(step);
        EXPECT_EQ(step->cueNumber(), 2.0f);
    }
}

TEST_F(Effects, LevelsMergeIntoTheSubBufferScaledByTheMaster)
{
    show->cue(1, 1, 1, 80, 0, 0);
    list().addNewPresetEffect();
    const auto effect = list().effectAtIndex(0);
    effect->setPresetReferences({1});
    effect->setLoop(false);
    effect->startEffect();
    // The master may change while the effect runs: the cue's 80 at a master of 50 gives 80 times
    // 0.5, which is 40, in the sub buffer and in the combined live level.
    effect->setMasterLevel(50);
    passesUntil(0, 0.3);
    EXPECT_NEAR(subLevel(1), 40, 1e-6);
    EXPECT_NEAR(show->playback->combinedLiveLevelForChannelSubindex(1, 0), 40, 1e-6);

    // Clearing takes the effect's levels out of the sub buffer as well as stopping it.
    // stopEffect() without an out time would leave the last look up.
    effect->clearEffect();
    passesUntil(0.35, 0.5);
    EXPECT_FALSE(effect->effectIsRunning());
    EXPECT_EQ(subLevel(1), 0);
}

// A step plays what GO to its cue plays: the levels the cue holds, a level
// it holds unmarked too (what a file gives it), whatever the cue before holds.
TEST_F(Effects, AStepPlaysTheLevelsItsCueHolds)
{
    show->cue(1, 1, 1, 80, 0, 0);
    const auto two = show->cue(2, 2, 2, 100, 0, 0);
    two->setChannelSubindexLevel(1, 0, 40); // held, not marked
    list().addNewPresetEffect();
    const auto effect = list().effectAtIndex(0);
    effect->setPresetReferences({2});
    effect->setLoop(false);
    effect->startEffect();
    passesUntil(0, 0.3);
    // The value tells three cases apart: 40 is the level cue 2 holds itself, 0 would mean that
    // unmarked levels are dropped, and 80 would mean that cue 1 shows through.
    EXPECT_NEAR(subLevel(1), 40, 1e-6);
    EXPECT_NEAR(subLevel(2), 100, 1e-6);
}

TEST_F(Effects, EffectOverAFadingCueTakesTheHigherLevel)
{
    show->cue(1, 1, 1, 80, 0, 0);
    show->cue(5, 1, 2, 100, 4, 4);
    list().addNewPresetEffect();
    const auto effect = list().effectAtIndex(0);
    effect->setPresetReferences({1});
    effect->startEffect();
    show->playback->setLiveCueNextCue(show->doc.cues()->existingCueForCueNumber(5));
    show->live().go();
    passesUntil(0, 1.0);
    // Cue 5 is a quarter up: channel 1 shows the effect's 80, channel 2 the cue's 25.
    const auto &buffer = show->buffer();
    // compositeLevel() takes a slot counted from 0, so slot 0 is channel 1 and slot 1 is channel
    // 2. On channel 1 the effect's 80 beats the cue's 25; on channel 2 the effect has nothing to
    // add.
    EXPECT_NEAR(buffer.compositeLevel(0), 80, 1e-6);
    EXPECT_NEAR(buffer.compositeLevel(1), 25, 1.0);
}

TEST_F(Effects, StopWithOutTimeFadesTheMasterDownThenStopsContributing)
{
    const auto effect = chase({1});
    effect->setOutTime(2);
    effect->startEffect();
    passesUntil(0, 0.2);
    EXPECT_EQ(subLevel(1), 100);
    clock->set(1000.2);
    // The stop falls at 0.2 s and the out time is 2 s, so the master goes from 100 at 0.2 s to 0
    // at 2.2 s. That makes about 50 at 1.2 s, and by 2.5 s the fade is over and the effect gone.
    // The chase has a single step, so nothing but the master changes meanwhile.
    effect->stopEffect();
    passesUntil(0.25, 1.2);
    EXPECT_NEAR(effect->masterLevel(), 50, 2.0);
    passesUntil(1.25, 2.5);
    EXPECT_FALSE(effect->effectIsRunning());
    EXPECT_FALSE(effect->fxBuffer().active());
    EXPECT_EQ(subLevel(1), 0);
}

TEST_F(Effects, StopWithoutOutTimeHoldsTheLastLook)
{
    const auto effect = chase({1});
    effect->startEffect();
    passesUntil(0, 0.2);
    // No out time is set, so stopping ends the steps but leaves their levels in the sub buffer.
    // Taking the levels away is the work of a clear.
    effect->stopEffect();
    passesUntil(0.25, 1.0);
    EXPECT_FALSE(effect->effectIsRunning());
    EXPECT_EQ(subLevel(1), 100);
}

TEST_F(Effects, ManualStepEffectsAdvanceOnlyOnStepCommands)
{
    const auto effect = chase({1, 2});
    effect->setManualStep(true);
    effect->setLoop(false);
    // A step command to an effect that is not running starts it on its first step; it does not
    // skip ahead to the second.
    list().executeEFXScript(QStringLiteral("EFXstep:Chase"));
    EXPECT_TRUE(effect->effectIsRunning());
    // Two seconds would hold four follow-ons of 0.5 s, yet the step stays, because a manual effect
    // gets a follow-on of -1.
    passesUntil(0, 2.0);
    EXPECT_EQ(stepNumber(*effect), 1.0f);
    list().executeEFXScript(QStringLiteral("EFXstep:Chase"));
    EXPECT_EQ(stepNumber(*effect), 2.0f);
    list().executeEFXScript(QStringLiteral("EFXstep:Chase"));
    EXPECT_FALSE(effect->effectIsRunning()) << "the end of a list that does not loop stops it";
}

TEST_F(Effects, EFXCommandsFollowTheirPrefixesAndParameters)
{
    const auto effect = chase();
    // The pair after the question mark is a range, and the number after the @ a percentage along
    // it: 50 + (200 - 50) times 0.5 is 125, so the rate becomes 1.25. Without a range the
    // percentage is the rate itself, and 50 gives 0.5.
    list().executeEFXScript(QStringLiteral("EFXrate:Chase?50,200@50"));
    EXPECT_DOUBLE_EQ(effect->rate(), 1.25);
    list().executeEFXScript(QStringLiteral("EFXrate:Chase@50"));
    EXPECT_DOUBLE_EQ(effect->rate(), 0.5);
    // A name that no effect has changes nothing, so the rate keeps the value from the command
    // before.
    list().executeEFXScript(QStringLiteral("EFXrate:Nothing@80"));
    EXPECT_DOUBLE_EQ(effect->rate(), 0.5);

    list().executeEFXScript(QStringLiteral("efxstart:Chase"));
    EXPECT_FALSE(effect->effectIsRunning()) << "prefixes are case-sensitive";
    // This command ties running to the level: a value above 0 sets the master and starts the
    // effect, and 0 further down sets the master to 0 and stops it.
    list().executeEFXScript(QStringLiteral("EFXsubmaster:Chase@75"));
    EXPECT_TRUE(effect->effectIsRunning());
    EXPECT_EQ(effect->masterLevel(), 75);
    // Without a value after the name the master is left alone; it is not read as 0.
    list().executeEFXScript(QStringLiteral("EFXmaster:Chase"));
    EXPECT_EQ(effect->masterLevel(), 75);
    list().executeEFXScript(QStringLiteral("EFXsubmaster:Chase@0"));
    EXPECT_FALSE(effect->effectIsRunning());
    EXPECT_EQ(effect->masterLevel(), 0);

    list().executeEFXScript(QStringLiteral("EFX:Chase"));
    EXPECT_TRUE(effect->effectIsRunning());
    list().executeEFXScript(QStringLiteral("EFXstop:"));
    EXPECT_FALSE(effect->effectIsRunning());

    // "ALL" names an effect when one has that name.
    list().addNewPresetEffect();
    const auto all = list().effectAtIndex(1);
    all->setName(QStringLiteral("ALL"));
    all->setPresetReferences({2});
    effect->startEffect();
    all->startEffect();
    list().executeEFXScript(QStringLiteral("EFXstop:ALL"));
    EXPECT_FALSE(all->effectIsRunning());
    EXPECT_TRUE(effect->effectIsRunning());
    // Unlike the prefixes, the command to stop everything is accepted in lower case. It also makes
    // the fade buffer inactive, where a plain stop without an out time holds the last look.
    list().executeEFXScript(QStringLiteral("efxstopall"));
    EXPECT_FALSE(effect->effectIsRunning());
    EXPECT_FALSE(effect->fxBuffer().active());
}

TEST_F(Effects, CueActionsOfTheEffectKindsReachTheList)
{
    const auto effect = chase();
    // The action goes in through the playback and not through the list, so this covers both the
    // parsing of its text and its way to the effect.
    show->playback->executeCueAction(*QZCueAction::cueActionWithString(QStringLiteral("EFXstart:Chase")));
    EXPECT_TRUE(effect->effectIsRunning());
    show->playback->executeCueAction(*QZCueAction::cueActionWithString(QStringLiteral("EFXmaster:Chase@30")));
    EXPECT_EQ(effect->masterLevel(), 30);
    show->playback->executeCueAction(*QZCueAction::cueActionWithString(QStringLiteral("EFXStop")));
    EXPECT_FALSE(effect->effectIsRunning());
}

TEST_F(Effects, TheShowFileKeepsEffectsAndAnEmptyListWritesNone)
{
    EXPECT_FALSE(show->doc.xmlObject()->oneChildWithIdent(QStringLiteral("effects")));
    const auto effect = chase({1, 2.5, 3});
    effect->setMasterLevel(37.5);
    // A duration of 0 is left out of the file, while the 12 of the second effect is written as
    // dtime, so the two effects cover both cases.
    effect->setDuration(0);
    effect->setOutTime(-1);
    list().addNewPresetEffect();
    list().effectAtIndex(1)->setDuration(12);

    const auto written = show->doc.xmlObject()->oneChildWithIdent(QStringLiteral("effects"));
    ASSERT_TRUE(written);
    EXPECT_FALSE(written->childAtIndex(0)->oneChildWithIdent(QStringLiteral("dtime")));
    EXPECT_TRUE(written->childAtIndex(1)->oneChildWithIdent(QStringLiteral("dtime")));
    CTError error;
    const auto data = show->doc.dataOfTypeError(QStringLiteral("tessaline.qzcues"), &error);
    ASSERT_TRUE(data);

    // Read before playback exists, as a show window opens a file.
    QZCueDocument otherDoc;
    ASSERT_TRUE(otherDoc.readFromDataOfTypeError(*data, QStringLiteral("tessaline.qzcues"), &error));
    // The document has already read its effects at this point. The playback made for it now must
    // find them there and fill its own list from them.
    QZDocumentPlayback otherPlayback(otherDoc, clock, &manager);
    QZEffectList &read = otherPlayback.effectList();
    ASSERT_EQ(read.numberOfEffects(), 2);
    EXPECT_EQ(read.effectAtIndex(0)->masterLevel(), 37.5);
    EXPECT_EQ(read.effectAtIndex(0)->presetReferences(), QList<double>({1, 2.5, 3}));
    // Comparing the whole text also covers fields that are not checked one by one, such as the out
    // time of -1, and shows that reading and writing again changes nothing.
    EXPECT_EQ(otherDoc.xmlObject()->oneChildWithIdent(QStringLiteral("effects"))->xmlString(), written->xmlString());
}

TEST_F(Effects, EffectFilesExportAndImport)
{
    chase({2, 3});
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("chase.qzeffect"));
    ASSERT_TRUE(list().exportEffectAtIndexToPath(0, path));
    // An import adds a further effect even when the name is taken, so the list now holds two
    // called Chase.
    ASSERT_TRUE(list().addEffectFromPath(path));
    ASSERT_EQ(list().numberOfEffects(), 2);
    EXPECT_EQ(list().effectAtIndex(1)->name(), QStringLiteral("Chase"));
    EXPECT_EQ(list().effectAtIndex(1)->presetReferences(), QList<double>({2, 3}));

    QFile other(dir.filePath(QStringLiteral("other.qzeffect")));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    // This is well-formed XML with an effect inside, but under another root element. The import
    // has to refuse it and leave the list at two effects.
    other.write("<?xml version=\"1.0\"?><qzsequence><effect><name>X</name></effect></qzsequence>");
    other.close();
    EXPECT_FALSE(list().addEffectFromPath(other.fileName()));
    EXPECT_EQ(list().numberOfEffects(), 2);
}

// A channel effect over channels 1 and 2: step 0 puts 1 at 100 and 2 at 0,
// step 1 puts 1 at 0 and leaves 2 out (no level).
std::shared_ptr<QZChannelBasedEffect> twoStepRows(QZEffectList &list)
{
    list.addNewChannelEffect();
    auto effect = std::dynamic_pointer_cast<QZChannelBasedEffect>(list.effectAtIndex(list.numberOfEffects() - 1));
    effect->setName(QStringLiteral("Rows"));
    // A new channel effect starts with one row and one step, so adding one of each gives the two
    // rows and two steps that are filled in below.
    effect->addNewEffectChannel();
    effect->addNewCueStep();
    auto *one = effect->effectChannelAtIndex(0)->subchannelAtIndex(0);
    auto *two = effect->effectChannelAtIndex(1)->subchannelAtIndex(0);
    one->setChannelSteps({100, 0});
    two->setChannelSteps({0, -1});
    // Makes the cues that the steps play from the rows' levels, so it has to come after both calls
    // that set them.
    effect->generateCues();
    effect->setEffectTime(cueTime(0, 0, 0.5));
    return effect;
}

TEST_F(Effects, AChannelEffectRunningThroughAPatchChangeKeepsItsLevelsOnTheirChannels)
{
    const auto effect = twoStepRows(list());
    clock->set(1000);
    list().executeEFXScript(QStringLiteral("EFXstart:Rows"));
    passesUntil(0.05, 0.4);
    ASSERT_NEAR(subLevel(1), 100, 1e-6);

    // A parameter added to channel 1 moves every later slot along.
    show->addParameter(1, 1, 200);
    for (double t = 0.45; t < 2.4; t += 0.05) {
        passAt(t);
        EXPECT_EQ(show->playback->subBuffer()->levelForChannelSubindex(1, 1), 0) << t;
        EXPECT_EQ(subLevel(2), 0) << t;
    }
    // The steps alternate every 0.5 s, so step 0 is due at 0, 1.0 and 2.0 s and step 1 takes over
    // at 2.5 s. At 2.45 s channel 1 must therefore be at 100 again.
    passAt(2.45); // inside the step due at 2.0 s
    EXPECT_NEAR(subLevel(1), 100, 1e-6) << "still looping on channel 1";
}

TEST_F(Effects, ANewChannelEffectHasOneIntensityRowAndOneStepOfTheLiveLevels)
{
    // The live level is set before the effect exists, so finding 70 in the first step shows that
    // creating the effect copies the live look.
    show->doc.setCueChannelSubindexLevel(show->doc.liveCue(), 1, 0, 70);
    list().addNewChannelEffect();
    const auto effect = std::dynamic_pointer_cast<QZChannelBasedEffect>(list().effectAtIndex(0));
    ASSERT_TRUE(effect);
    EXPECT_EQ(effect->name(), QStringLiteral("Effect 1"));
    EXPECT_EQ(effect->effectType(), QZEffect::kChannelEffect);
    EXPECT_TRUE(effect->overrideTime());
    EXPECT_FALSE(effect->useSubs());
    ASSERT_EQ(effect->numberOfEffectChannels(), 1);
    const auto *row = effect->effectChannelAtIndex(0);
    EXPECT_EQ(row->channel(), 1);
    ASSERT_EQ(row->numberOfSubchannels(), 1);
    EXPECT_EQ(row->subchannelAtIndex(0)->subchannel(), 0);
    EXPECT_EQ(effect->steps(), 1);
    EXPECT_EQ(row->subchannelAtIndex(0)->channelSteps(), QList<float>({70}));
    EXPECT_TRUE(list().setBaseChannelOfEffectAtIndexChannel(0, 5));
    // The row fetched before the change is still the one in use: moving the base channel renumbers
    // rows in place and does not replace them.
    EXPECT_EQ(row->channel(), 5);
    list().addNewPresetEffect();
    EXPECT_FALSE(list().setBaseChannelOfEffectAtIndexChannel(1, 5)) << "not a channel effect";
    // Index 7 is past the two effects in the list; the call answers false and changes nothing.
    EXPECT_FALSE(list().setBaseChannelOfEffectAtIndexChannel(7, 5));
}

TEST_F(Effects, ChannelEffectRowAndLevelEdits)
{
    list().addNewChannelEffect();
    auto &effect = dynamic_cast<QZChannelBasedEffect &>(*list().effectAtIndex(0));
    auto *sub = effect.effectChannelAtIndex(0)->subchannelAtIndex(0);

    struct Rotation
    {
        QList<float> before;
        bool reverse;
        QList<float> after;
    };
    // rotateSteps() moves the first level to the end, and revRotateSteps() moves the last one to
    // the front. With two steps both directions give the same order, and a single step stays as it
    // is.
    const Rotation rotations[] = {
        {{10, 20, 30}, false, {20, 30, 10}}, {{10, 20, 30}, true, {30, 10, 20}},
        {{10, 20}, true, {20, 10}},          {{10}, false, {10}},
    };
    for (const Rotation &r : rotations) {
        sub->setChannelSteps(r.before);
        r.reverse ? sub->revRotateSteps() : sub->rotateSteps();
        EXPECT_EQ(sub->channelSteps(), r.after) << r.before.size() << r.reverse;
    }

    // An empty cell stores "no level" and shows empty; out of range changes nothing.
    sub->setChannelSteps({10, 20, 30});
    // An ident is the step's index as text, counted from 0: "1" is the second of the three steps,
    // and "7" names none of them.
    sub->replaceChannelStepForIdentWithValue(QStringLiteral("1"), QString(""));
    sub->replaceChannelStepForIdentWithValue(QStringLiteral("7"), QStringLiteral("50"));
    EXPECT_EQ(sub->channelSteps(), QList<float>({10, -1, 30}));
    EXPECT_EQ(sub->stepValueForIdent(QStringLiteral("1")), QString(""));
    EXPECT_EQ(sub->stepValueForIdent(QStringLiteral("2")), QStringLiteral("30"));
    // Goes back to one level, so that this subchannel again matches the effect's single step
    // before rows and steps are added.
    sub->setChannelSteps({10});

    // Rows 5, 7, 9 moved to base 1 become 1, 3, 5; duplicating 5 of 5 and 6 gives two 6s.
    effect.setEffectChannelChannelNumber(effect.effectChannelAtIndex(0), 5);
    effect.addEffectChannelSubchannel(7, 0);
    effect.addEffectChannelSubchannel(9, 0);
    effect.addEffectChannelSubchannel(9, 0);
    // Channel 0 is not accepted, and the row stays at 5. Had it become 0, moving the base to 1
    // would shift the rows by one and give 1, 8 and 10, not 1, 3 and 5.
    effect.setEffectChannelChannelNumber(effect.effectChannelAtIndex(0), 0);
    ASSERT_EQ(effect.numberOfEffectChannels(), 3);
    EXPECT_EQ(effect.effectChannelAtIndex(2)->numberOfSubchannels(), 1) << "a row holds a parameter once";
    effect.setBaseChannelNumber(1);
    EXPECT_EQ(effect.effectChannelAtIndex(0)->channel(), 1);
    EXPECT_EQ(effect.effectChannelAtIndex(1)->channel(), 3);
    EXPECT_EQ(effect.effectChannelAtIndex(2)->channel(), 5);
    effect.setEffectChannelChannelNumber(effect.effectChannelAtIndex(1), 6);
    effect.duplicateEffectChannel(effect.effectChannelAtIndex(2));
    ASSERT_EQ(effect.numberOfEffectChannels(), 4);
    EXPECT_EQ(effect.effectChannelAtIndex(1)->channel(), 6);
    EXPECT_EQ(effect.effectChannelAtIndex(3)->channel(), 6);
    EXPECT_EQ(effect.effectChannelAtIndex(3)->effect(), &effect);

    // Steps: every subchannel follows; a new step without a live level for a
    // parameter is empty.
    effect.effectChannelAtIndex(0)->addNewEffectSubchannel(2, effect.steps());
    effect.addNewCueStep();
    EXPECT_EQ(effect.steps(), 2);
    for (const auto &row : effect.effectChannels())
        for (const auto &s : row->effectSubchannels())
            EXPECT_EQ(s->numberOfChannelSteps(), 2);
    effect.removeCueStepAtIndex(0);
    EXPECT_EQ(effect.effectChannelAtIndex(0)->subchannelAtIndex(0)->numberOfChannelSteps(), 1);

    // Row 0 has subchannels 0 and 2, so a step of it holds two levels. Only step 0 is left after
    // the removal, and asking for step 1 gives no list at all, not an empty one.
    const auto levels = effect.arrayOfLevelsFromEffectsChannelStepIndex(effect.effectChannelAtIndex(0), 0);
    ASSERT_TRUE(levels);
    EXPECT_EQ(levels->size(), 2);
    EXPECT_FALSE(effect.arrayOfLevelsFromEffectsChannelStepIndex(effect.effectChannelAtIndex(0), 1));
    // The levels find their places by parameter and not by position: row 1 has only subindex 0, so
    // subindex 2 is created to take the second level. A step outside the range is refused.
    EXPECT_TRUE(effect.setLevelsInEffectChannelStep(*levels, effect.effectChannelAtIndex(1), 0));
    EXPECT_TRUE(effect.effectChannelAtIndex(1)->subchannelForSubindex(2)) << "a missing parameter is made";
    EXPECT_FALSE(effect.setLevelsInEffectChannelStep(*levels, effect.effectChannelAtIndex(1), 3));
}

TEST_F(Effects, ChannelEffectStepsRunOnTheOutputLoopAndMergeByTheMaster)
{
    const auto effect = twoStepRows(list());
    clock->set(1000);
    list().executeEFXScript(QStringLiteral("EFXstart:Rows"));
    EXPECT_TRUE(effect->effectIsRunning());
    effect->setMasterLevel(50);
    // Step 0 puts channel 1 at 100, which the master of 50 halves. Step 1 is due at 0.5 s and step
    // 0 again at 1.0 s, and the three checks fall late in those steps.
    passesUntil(0.05, 0.4);
    EXPECT_NEAR(subLevel(1), 50, 1e-6);
    EXPECT_EQ(subLevel(2), 0);
    passesUntil(0.45, 0.9);
    EXPECT_EQ(subLevel(1), 0);
    EXPECT_EQ(subLevel(2), 0) << "a step without a level for a channel leaves it alone";
    passesUntil(0.95, 1.4);
    EXPECT_NEAR(subLevel(1), 50, 1e-6) << "loops";

    // An edit during a step shows from the next step on.
    clock->set(1001.45);
    effect->effectChannelAtIndex(0)->subchannelAtIndex(0)->replaceChannelStepForIdentWithValue(QStringLiteral("0"),
                                                                                          QStringLiteral("60"));
    effect->effectChannelAtIndex(0)->subchannelAtIndex(0)->replaceChannelStepForIdentWithValue(QStringLiteral("1"),
                                                                                          QStringLiteral("80"));
    passAt(1.45);
    EXPECT_NEAR(subLevel(1), 50, 1e-6) << "the step in progress keeps its levels";
    // Step 1 starts at 1.5 s with its new 80, which the master halves to 40. Step 0 returns at 2.0
    // s with 60 and gives 30.
    passesUntil(1.5, 1.9);
    EXPECT_NEAR(subLevel(1), 40, 1e-6);
    passesUntil(1.95, 2.4);
    EXPECT_NEAR(subLevel(1), 30, 1e-6);

    list().executeEFXScript(QStringLiteral("EFXclear:Rows"));
    passesUntil(2.45, 2.6);
    EXPECT_EQ(subLevel(1), 0);
}

TEST_F(Effects, ChannelEffectsKeepTheirShowFileElement)
{
    // The text serves as input and as expected output, so it has to match the writer exactly: the
    // order of the elements, y and n for switches, and six decimals. A change to any of these in
    // the writer fails the comparison below.
    const QString xml = QStringLiteral(
        "<?xml version=\"1.0\"?><effects><effect><effect_class>QZChannelBasedEffect</effect_class><name>Rows</name>"
        "<up>1.000000</up><down>2.000000</down><follow>0.500000</follow><use_fx_time>n</use_fx_time><loop>y</loop>"
        "<random>n</random><manual>n</manual><clear_on_complete>n</clear_on_complete>"
        "<start_at_master>n</start_at_master><nitp_mode>y</nitp_mode><nimaster_mode>n</nimaster_mode>"
        "<in>0.000000</in><out>0.000000</out><clear>0.000000</clear><rate>1.000000</rate>"
        "<master>80.000000</master><steps>2</steps><effect_channels>"
        "<ec><channel>3</channel><subchannels><sc><subchannel>0</subchannel><step_levels><sl>100.000000</sl>"
        "<sl>-1.000000</sl></step_levels></sc><sc><subchannel>2</subchannel><step_levels><sl>25.500000</sl>"
        "<sl>0.000000</sl></step_levels></sc></subchannels></ec></effect_channels>"
        "<step_times><st><up>1.000000</up><dn>2.000000</dn><ft>3.000000</ft></st>"
        "<st><up>4.000000</up><dn>5.000000</dn><ft>6.000000</ft></st></step_times></effect></effects>");
    const auto element = CTXMLObject::rootWithString(xml);
    ASSERT_TRUE(element);
    list().readFromXMLObject(element.get());
    ASSERT_EQ(list().numberOfEffects(), 1);
    const auto effect = std::dynamic_pointer_cast<QZChannelBasedEffect>(list().effectForName(QStringLiteral("Rows")));
    ASSERT_TRUE(effect);
    // use_fx_time is n in the element, so override is off and the steps go by the times listed in
    // step_times.
    EXPECT_TRUE(effect->shouldUseStepTimes());
    EXPECT_EQ(effect->effectChannelAtIndex(0)->subchannelForSubindex(2)->channelSteps(), QList<float>({25.5f, 0}));
    EXPECT_EQ(list().xmlobject()->xmlString(), element->xmlString());

    // Override on drops the step times from the element.
    effect->changeOverridePresetsTime(true);
    EXPECT_FALSE(list().xmlobject()->xmlString().contains(QStringLiteral("step_times")));
    // With override off again, the effect has a time for each of its two steps, as it had before
    // the switch.
    effect->changeOverridePresetsTime(false);
    EXPECT_EQ(effect->stepTimes()->size(), 2);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("rows.qzeffect"));
    // Override is off at this point, so the exported file carries the step times too, and the
    // comparison of the two effects' text covers them.
    ASSERT_TRUE(list().exportEffectAtIndexToPath(0, path));
    ASSERT_TRUE(list().addEffectFromPath(path));
    EXPECT_EQ(list().effectAtIndex(1)->xmlobject()->xmlString(), list().effectAtIndex(0)->xmlobject()->xmlString());
}

TEST_F(Effects, ChannelEffectStepsBecomeCuesOfTheShow)
{
    // Puts a cue in the way of the new ones, with channel 1 at 10. Step 1 holds 0 there, so the
    // level found later tells whether this cue was replaced or left alone.
    show->cue(1001, 1, 1, 10, 0, 0);
    const auto effect = twoStepRows(list());
    // The effect comes with two steps, and two more make four, which take the cue numbers 1000 to
    // 1003.
    effect->addNewCueStep();
    effect->addNewCueStep();
    EXPECT_EQ(effect->createCuesStartingWith(1000), QList<float>({1000, 1001, 1002, 1003}));
    const auto cue = show->doc.cues()->existingCueForCueNumber(1001);
    ASSERT_TRUE(cue);
    EXPECT_EQ(cue->levelForChannelSubindex(1, 0), 0) << "cue 1001 replaced by step 1";
    // The mark makes the 0 a level recorded in this cue, not one that tracks in from the cue
    // before.
    EXPECT_TRUE(cue->markForChannelSubindex(1, 0));
    EXPECT_EQ(show->doc.cues()->existingCueForCueNumber(1000)->levelForChannelSubindex(1, 0), 100);
}

} // namespace

namespace {

TEST_F(Effects, ASubNamingAnEffectWorksAsItsMaster)
{
    chase({1, 2});
    const auto sub = std::dynamic_pointer_cast<QZSub>(
        show->doc.subs()->cueForCueNumberCreateChannelsSetup(1, true, show->doc.channelsSetup().get()));
    ASSERT_TRUE(sub);
    sub->setEffectString(QStringLiteral("Chase"));
    const auto effect = list().effectForName(QStringLiteral("Chase"));
    // The level of the sub becomes the master of the effect it names and also decides whether the
    // effect runs: 60 starts it, and 0 stops it.
    show->playback->setSubMasterLevel(*sub, 60);
    EXPECT_TRUE(effect->effectIsRunning());
    EXPECT_NEAR(effect->masterLevel(), 60, 1e-9);
    show->playback->setSubMasterLevel(*sub, 0);
    EXPECT_FALSE(effect->effectIsRunning());
}

} // namespace

namespace {

// What the effects' merge must leave in the sub buffer, made with the cue
// operations alone: the subs, then each active effect's faded levels (with
// its step's marks) in list order.
std::shared_ptr<QZCue> subBufferByTheCueMerge(Show &show)
{
    QZCueDocument &doc = show.doc;
    QZChannelsSetup *setup = doc.channelsSetup().get();
    auto expected = std::make_shared<QZCue>(&doc, setup);
    QZCue inhibit(&doc, setup);
    expected->clearLevelsForSubindex(-2);
    inhibit.clearLevelsForSubindex(-3);
    QZLiveCue *liveCue = doc.liveCue().get();
    // The subs go in first because the effects merge over them. The call also fills the inhibit
    // cue, which this comparison does not use.
    show.playback->subList()->updateSubBufferCueInhibitBufferCueLiveCueMaster(*expected, inhibit, liveCue,
                                                                             show.buffer().subsMasterLevel());
    for (const auto &effect : show.playback->effectList().effects()) {
        QZFXBuffer &fx = effect->fxBuffer();
        if (!fx.active())
            continue;
        QZCue levels(&doc, setup);
        levels.clearLevelsForSubindex(-2);
        {
            // The fade buffer is shared with the output passes, so its levels are copied under its
            // lock. The block ends the lock before the marks are looked up and the merge begins.
            std::lock_guard<std::mutex> guard(fx.fadeBuffer()->bufferLock());
            const auto buffer = fx.fadeBuffer()->cueBuffer();
            levels.readLevelsFromArrayInitialIndexMaxlength(buffer, 0, qint64(buffer.size()));
        }
        // The fade buffer supplies bare levels without marks, but the merge below looks at marks,
        // so they are taken from the cue of the step now playing.
        if (const auto step = doc.cues()->existingCueForCueNumber(fx.fadeBuffer()->fadeCueNumber()))
            levels.copyMarksFromCue(*step);
        const double master = effect->masterLevel();
        const float p = float(master / 100.0);
        const bool nitp = effect->nitpmode();
        // The live cue comes into play only with both modes on and a master below 100. In the
        // table of cases that is the last entry; the other four take the plain merge, as a full
        // master would in the last one too.
        if (nitp && effect->niMasterMode() && master < 100)
            expected->copyLevelsFromCueAtPercentNiProportionalTo(levels, p, *liveCue);
        else
            expected->copyLevelsFromCueAtPercentNimodeSkipMyMarkedMarks(levels, p, nitp, false, nitp ? 3 : 2);
    }
    return expected;
}

// "channel.subindex level mark" of the first level where the two differ, or "".
std::string firstDifference(const QZCue &a, const QZCue &b)
{
    if (a.numberOfChannels() != b.numberOfChannels())
        return "channel counts differ";
    for (qint64 c = 0; c < a.numberOfChannels(); ++c) {
        const auto &x = a.channels()[size_t(c)].levels();
        const auto &y = b.channels()[size_t(c)].levels();
        // Runs to the end of the longer list, so a level that only one side has counts as a
        // difference, and the side without it prints -1. Levels are compared exactly, with no
        // tolerance, since both ways of merging must give the same numbers.
        for (qsizetype i = 0; i < std::max(x.size(), y.size()); ++i)
            if (i >= x.size() || i >= y.size() || x[i].level() != y[i].level() || x[i].mark() != y[i].mark())
                return QStringLiteral("%1.%2: %3%4 / %5%6")
                    .arg(c + 1)
                    .arg(i < x.size() ? x[i].subindex() : -1)
                    .arg(i < x.size() ? x[i].level() : -1)
                    .arg(i < x.size() && x[i].mark() ? "*" : "")
                    .arg(i < y.size() ? y[i].level() : -1)
                    .arg(i < y.size() && y[i].mark() ? "*" : "")
                    .toStdString();
    }
    return {};
}

} // namespace

// Two effects (the second merging over the first) on intensities and on a
// parameter of channel 5, over a sub, through fading steps: after every pass
// the sub buffer holds what the cue operations give.
TEST_F(Effects, TheMergeIntoTheSubBufferMatchesTheCueMerge)
{
    struct Case
    {
        const char *what;
        bool nitp, niMaster;
        double masterA, masterB;
        bool cueFading;
    };
    const Case cases[] = {
        {"highest takes precedence, full masters", false, false, 100, 100, false},
        {"highest takes precedence, masters", false, false, 50, 80, false},
        {"nitp: marked parameters taken", true, false, 60, 100, false},
        {"over a fading cue", false, false, 75, 30, true},
        {"nitp, parameters proportional to a fading cue", true, true, 40, 70, true},
    };
    for (const Case &c : cases) {
        show = std::make_unique<Show>(clock, &manager);
        QZCueDocument &doc = show->doc;
        const auto setup = doc.channelsSetup();
        show->addParameter(5, 2, 200);

        const auto one = show->cue(1, 1, 5, 80, 0, 0);
        doc.setCueChannelSubindexLevel(one, 5, 2, 70);
        doc.setCueChannelSubindexMark(one, 5, 2, true);
        const auto two = show->cue(2, 3, 6, 60, 0, 0);
        // Cue 2 holds the parameter without a mark, while cues 1 and 3 hold it marked, so one run
        // puts both kinds through the merge.
        doc.setCueChannelSubindexLevel(two, 5, 2, 30);
        const auto three = show->cue(3, 2, 5, 100, 0, 0);
        doc.setCueChannelSubindexLevel(three, 5, 2, 10);
        doc.setCueChannelSubindexMark(three, 5, 2, true);
        show->cue(9, 1, 8, 50, 2, 2);
        const auto sub = std::dynamic_pointer_cast<QZSub>(
            doc.subs()->cueForCueNumberCreateChannelsSetup(1, true, setup.get()));
        // At 45 the sub lies among the scaled effect levels: with a master of 50, the 80 of cue 1
        // gives 40 and the sub is higher, while with a full master the effect is. Both outcomes
        // thus occur across the cases.
        for (int ch = 1; ch <= 3; ++ch)
            doc.setCueChannelSubindexLevel(sub, ch, 0, 45);
        show->playback->setSubMasterLevel(*sub, 100);

        // The follow-ons differ, 0.5 and 0.35 s, so the two effects change steps at different
        // times and the passes meet many combinations of fades.
        const std::pair<QList<double>, QZCueTime> steps[] = {{{1, 2}, cueTime(0.3, 0.3, 0.5)},
                                                             {{3, 1}, cueTime(0.2, 0.4, 0.35)}};
        for (const auto &[references, time] : steps) {
            list().addNewPresetEffect();
            const auto effect = list().effectAtIndex(list().numberOfEffects() - 1);
            effect->setPresetReferences(references);
            effect->setOverrideTime(true);
            effect->setEffectTime(time);
            effect->setNITPMode(c.nitp);
            effect->setNIMasterMode(c.niMaster);
        }
        clock->set(1000);
        list().effectAtIndex(0)->setMasterLevel(c.masterA);
        list().effectAtIndex(1)->setMasterLevel(c.masterB);
        list().effectAtIndex(0)->startEffect();
        list().effectAtIndex(1)->startEffect();
        if (c.cueFading) {
            show->playback->setLiveCueNextCue(doc.cues()->existingCueForCueNumber(9));
            show->live().go();
        }
        std::string difference;
        double at = 0;
        for (; at <= 1.5 && difference.empty(); at += 0.05) {
            // The pass is spelled out here because passAt() would handle the waiting events
            // straight away. This way the comparison comes between the pass and those events.
            clock->set(1000 + at);
            show->playback->updateSubBuffer();
            manager.runPass();
            {
                // Held over both sides of the comparison, so that the live state cannot change
                // between reading the sub buffer and building the expected one.
                std::lock_guard<std::recursive_mutex> live(doc.liveStateLock());
                difference = firstDifference(*show->playback->subBuffer(), *subBufferByTheCueMerge(*show));
            }
            drainEvents();
        }
        EXPECT_EQ(difference, "") << c.what << " at " << at;
        // Channel 4 is not on the sub, so a level there can only come from an effect. Without this
        // check, two buffers that both lacked the effects would also count as equal.
        EXPECT_GT(subLevel(4), 0) << c.what;
        // Destroys this show before the next case builds its own; the assignment alone would build
        // the new show first and drop the old one afterwards.
        show.reset();
    }
}

// An edit of a step cue while the chase runs shows from that step's next
// turn, without a restart; the step on stage keeps the levels it faded to.
TEST_F(Effects, ARunningChaseTakesEditsOfItsStepCuesFromTheNextTurn)
{
    const auto effect = chase();
    effect->setEffectTime(cueTime(0, 0, 0.5));
    clock->set(1000);
    effect->startEffect();
    double t = 0;
    // Passes until the chase comes round to step 1 again (at most 3 s).
    const auto nextTurnOfStepOne = [&] {
        // A round of three steps takes 1.5 s, so 3 s leaves room for two rounds before the search
        // gives up and the caller's assertion fails.
        const double end = t + 3;
        // The first loop leaves the turn of step 1 that may still be on, and the second waits for
        // the next one. Without the first, the step already on stage would be taken for the new
        // turn. t is shared between calls, so time only moves forward.
        while (stepNumber(*effect) == 1.0f && t < end)
            passAt(t += 0.05);
        while (stepNumber(*effect) != 1.0f && t < end)
            passAt(t += 0.05);
        // One further pass lets the levels of the new step reach the sub buffer before the caller
        // reads them.
        passAt(t += 0.05);
        return stepNumber(*effect) == 1.0f;
    };
    passesUntil(0.05, 0.2);
    t = 0.2;
    ASSERT_EQ(stepNumber(*effect), 1.0f);
    EXPECT_NEAR(subLevel(1), 100, 1e-6);

    CTUndoManager &undo = show->doc.undoManager();
    // Grouping by hand puts the edit in an undo group of its own, so the undo below takes back
    // exactly this change, whatever the event loop did in between.
    undo.setGroupsByEvent(false);
    undo.beginUndoGrouping();
    show->doc.setCueChannelSubindexLevel(show->doc.cues()->existingCueForCueNumber(1), 1, 0, 40);
    undo.endUndoGrouping();
    passAt(t += 0.05);
    EXPECT_NEAR(subLevel(1), 100, 1e-6) << "the step on stage keeps its levels";
    ASSERT_TRUE(nextTurnOfStepOne());
    EXPECT_NEAR(subLevel(1), 40, 1e-4);

    // Undo is an edit too: the turn after shows the level as it was.
    undo.undo();
    ASSERT_TRUE(nextTurnOfStepOne());
    EXPECT_NEAR(subLevel(1), 100, 1e-4);
}
