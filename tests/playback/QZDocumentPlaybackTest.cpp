/*
 * Plays shows against a clock that the tests set by hand, and checks the captured DMX levels, the
 * live controls' fields and the playback state. A test builds cues or subs on the fixture's show
 * and starts them through the live controller or the playback object. It then moves time with
 * passAt, which runs one output pass and the main-thread events it queued. Captured levels count
 * from 0, so levels[0] is address 1, and percentages become bytes by rounding: 50 % of 255 is
 * 127.5, read as 128. User defaults, output readiness and log hooks outlive a test, so a test that
 * changes them has to put them back.
 */
#include "ShowFixture.h"
#include "UpdateScriptCount.h"

#include "cues/QZCueAction.h"
#include "cues/QZSub.h"
#include "cues/QZSubList.h"
#include "document/QZCueDocWindowAttributes.h"
#include "document/QZLiveScenes.h"
#include "patch/QZChannelPart.h"
#include "patch/QZChannelTemplate.h"
#include "patch/QZDMXTable.h"
#include "patch/QZSubchannel.h"
#include "platform/CTAttributedString.h"
#include "platform/CTError.h"
#include "platform/CTUserDefaults.h"
#include "playback/QZOutputReadiness.h"

#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tessaline;
using namespace tessaline::test;

namespace {

// One show wired to one capturing output. Nothing moves by itself here: a fade gets no further
// until a test sets the clock and runs a pass, which is what makes exact byte values possible in
// the checks.
class Playback : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The shared manager is set as a plain pointer to a member of this fixture, so TearDown
        // has to clear it before that member is destroyed.
        QZFadeBufferManager::setSharedFadeBufferManager(&manager);
        manager.setInterfacesForDMXOutput({out});
        show.live().windowDidBecomeKey();
    }
    void TearDown() override { QZFadeBufferManager::setSharedFadeBufferManager(nullptr); }

    // A pass at t seconds after the start, then the main thread's share of it.
    void passAt(double t)
    {
        // The clock is set first because the pass works out fade positions from it. Draining comes
        // last, so that what the pass reports to the main thread, such as a fade's end or a due
        // follow-on, has taken effect when the test looks. Tests about the gap between the two
        // call runPass themselves and drain later.
        clock->set(1000 + t);
        manager.runPass();
        drainEvents();
    }
    bool running() const { return show.doc.liveCue()->isRunning(); }
    // Gives -1 while no cue has been run, a number none of the tests uses for a cue, so
    // comparisons hold even before the first GO.
    float currentNumber() const
    {
        const auto &c = show.doc.liveCue()->currentCue();
        return c ? c->number() : -1;
    }

    // The order of these members matters: the manager takes the clock and the show takes both, so
    // they must be built in this order. Destruction runs backwards, so the show goes while the
    // manager it points to still exists.
    std::shared_ptr<QZTestClock> clock = std::make_shared<QZTestClock>();
    QZFadeBufferManager manager{false, clock};
    std::shared_ptr<CapturingOutput> out = std::make_shared<CapturingOutput>();
    Show show{clock, &manager};
};

// Cue 1 runs on the helper's default times, a fade of 4 s to 100 %. At 2 s it is half way, so
// channel 1 reads 128, and at 4 s it is done. Address 11 lies outside the cue's channels 1 to 10
// and must stay at 0. When the fade ends, the GO field already offers cue 2.
TEST_F(Playback, GoFadesTheCueOutAndEndsIt)
{
    show.cue(1);
    show.cue(2, 1, 10, 50, 2, 2);
    show.playback->setLiveCueNextCue(show.doc.cues()->existingCueForCueNumber(1));
    EXPECT_EQ(show.live().goCueField(), QStringLiteral("1"));
    show.live().go();
    EXPECT_TRUE(running());
    EXPECT_EQ(show.live().runningCueLabel(), QStringLiteral("Running:"));
    passAt(2);
    EXPECT_EQ(out->levels[0], 128);
    EXPECT_EQ(out->levels[10], 0);
    EXPECT_EQ(show.live().runningFadeLabel(), QStringLiteral("50%"));
    EXPECT_NEAR(show.doc.liveCue()->levelForChannelSubindex(1, 0), 50, 1e-4);
    passAt(4);
    EXPECT_EQ(out->levels[9], 255);
    EXPECT_FALSE(running());
    EXPECT_EQ(show.live().runningCueLabel(), QStringLiteral("Finished:"));
    EXPECT_EQ(show.live().goCueField(), QStringLiteral("2"));
}

// Cue 2 follows on after 1 s into cue 3; a GO to 4 cuts it off. The end of the
// cut-off fade, reported late, neither ends cue 4 nor starts a follow-on.
TEST_F(Playback, GoDuringAFadeDropsTheLateEndOfTheCutOffFade)
{
    show.cue(2, 1, 10, 100, 4, 4, 1);
    show.cue(3);
    show.cue(4, 1, 10, 20);
    show.live().goToCueNamed(QStringLiteral("2"));
    passAt(0.5);
    // The generation marks which fade the buffer is running. It is taken before the second GO, so
    // the end reported below carries the mark of a fade that is no longer current and can be told
    // from the end of cue 4.
    const quint64 old = show.buffer().generation();
    clock->set(1000.6);
    show.live().goToCueNamed(QStringLiteral("4"));
    show.playback->fadeHasEnded(2, old);
    drainEvents();
    EXPECT_TRUE(running());
    EXPECT_FLOAT_EQ(currentNumber(), 4);
    // Cue 2 would have followed on at 1 s. This pass comes well after that, yet only 1.4 s into
    // cue 4, so a follow-on that survived would show as cue 3, and cue 4 must still be fading.
    passAt(2);
    EXPECT_FLOAT_EQ(currentNumber(), 4) << "no follow-on from the cut-off cue";
    EXPECT_TRUE(show.buffer().fading());
}

TEST_F(Playback, FollowOnStartsTheNextCueAndStopHaltsTheChain)
{
    show.cue(1, 1, 10, 100, 1, 1, 0.5);
    show.cue(2, 1, 10, 50, 1, 1, 0.5);
    show.cue(3);
    show.live().goToCueNamed(QStringLiteral("1"));
    passAt(0.5);
    EXPECT_FLOAT_EQ(currentNumber(), 2);
    EXPECT_TRUE(running());
    show.live().stop();
    passAt(1.2);
    EXPECT_FLOAT_EQ(currentNumber(), 2);
    EXPECT_FALSE(running());
}

// A chain of follow-ons keeps its times: each cue is timed from when it was
// due, however many passes and main-thread turns it took to start.
TEST_F(Playback, AChainOfFollowOnsEndsOnTime)
{
    // Twenty cues with a follow-on of 0.5 s each put the start of cue 21 exactly 10 s after that
    // of cue 1. The last cue gets -1, no follow-on, so the chain ends there.
    for (int n = 1; n <= 21; ++n)
        show.cue(float(n), 1, 10, float(n * 4), 0.2, 0.2, n < 21 ? 0.5 : -1);
    clock->set(1000);
    show.live().goToCueNamed(QStringLiteral("1"));
    const double first = show.buffer().startTime();
    // Passes come one period apart, so a follow-on is usually noticed a little after it was due.
    // If each cue were timed from the pass that noticed it, these delays would add up over twenty
    // cues. The 1e-6 tolerance on the start time leaves no room for that.
    const double period = QZFadeBufferManager::kMinimumOutputSpeed;
    // The bound of 1000 passes keeps a broken chain from looping for ever; the assertion after the
    // loop then reports it.
    for (int pass = 1; currentNumber() < 21 && pass < 1000; ++pass)
        passAt(pass * period);
    ASSERT_FLOAT_EQ(currentNumber(), 21);
    EXPECT_NEAR(show.buffer().startTime() - first, 10.0, 1e-6);
    EXPECT_LT(clock->now() - 1000 - 10.0, 2 * period + 1e-6);
}

// Between cues a wheel (frame, gobo or prism carrying defined values) changes
// at the start of its fade, after its delay, instead of scrolling through its
// slots; other parameters, and a frame without defined values (a scroller),
// crossfade. Judged on the output.
TEST_F(Playback, WheelsChangeAtTheStartOfTheFadeOtherParametersCrossfade)
{
    struct Case
    {
        qint64 subindex;
        bool values;
        bool changesAtStart;
    };
    // Subindexes 1, 9 and 11 with defined values are the wheels. The second subindex 1 has no
    // values and so must crossfade, and 2 and 12 have values but are not wheels, which shows that
    // neither condition is enough alone.
    const Case cases[] = {{1, true, true},   {9, true, true},  {11, true, true},
                          {1, false, false}, {2, true, false}, {12, true, false}};
    const qint64 firstAddress = 201;
    for (size_t i = 0; i < std::size(cases); ++i) {
        // Each case gets a channel of its own from 11 and an address of its own from 201, clear of
        // channel 1, which the cues fade as intensity.
        const int channel = 11 + int(i);
        show.addParameter(channel, cases[i].subindex, firstAddress + qint64(i));
        if (cases[i].values) {
            auto sc = show.doc.channelsSetup()->channelTemplateForNumber(channel)->subchannelForSubindex(cases[i].subindex);
            sc->setValues(QZDMXTable::DMXTableWithDataArray(
                {{QStringLiteral("0"), QStringLiteral("Open")}, {QStringLiteral("40"), QStringLiteral("Red")}}, sc.get()));
        }
    }
    show.cue(1, 1, 1, 100, 0, 0);
    auto two = show.cue(2, 1, 1, 100, 4, 4);
    auto three = show.cue(3, 1, 1, 100, 4, 4);
    // Cue 3 takes the parameters down from 40 to 0, so its down delay is the one that holds them.
    // With the GO at 5 s and a delay of 2 s, the movement starts at 7 s.
    three->setDownDelay(2);
    for (size_t i = 0; i < std::size(cases); ++i) {
        show.doc.setCueChannelSubindexLevel(two, 11 + int(i), cases[i].subindex, 40);
        show.doc.setCueChannelSubindexMark(two, 11 + int(i), cases[i].subindex, true);
        show.doc.setCueChannelSubindexLevel(three, 11 + int(i), cases[i].subindex, 0);
        show.doc.setCueChannelSubindexMark(three, 11 + int(i), cases[i].subindex, true);
    }
    // Addresses count from 1 and captured levels from 0, hence the minus one: case 0 on address
    // 201 is read from levels[200].
    auto wire = [&](size_t i) { return int(out->levels[size_t(firstAddress - 1) + i]); };

    show.live().goToCueNamed(QStringLiteral("1"));
    passAt(0.1);
    show.live().goToCueNamed(QStringLiteral("2"));
    // Cue 2 started at 0.1 s, so this is 1 s into its 4 s fade. A wheel already stands at 40 %,
    // which is 102, while a crossfading parameter has reached 10 %, which is 25.5 and rounds to
    // 26.
    passAt(1.1); // a quarter of the way
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(wire(i), cases[i].changesAtStart ? 102 : 26) << "up, subindex " << cases[i].subindex;

    passAt(5);
    show.live().goToCueNamed(QStringLiteral("3"));
    passAt(6.5); // inside the down delay: nothing moves yet
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(wire(i), 102) << "delayed, subindex " << cases[i].subindex;
    // One second after the delay ended, a wheel has jumped to 0, while a crossfading parameter has
    // come down from 40 % to 30 %, which is 76.5 and rounds to 77.
    passAt(8); // a quarter of the way down
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(wire(i), cases[i].changesAtStart ? 0 : 77) << "down, subindex " << cases[i].subindex;
}

// No pass runs between the GO and the checks: the actions, the follow-on of zero and the start of
// cue 2 all have to happen within the one call. An actions-only cue has no fade whose end could
// start the next cue later.
TEST_F(Playback, ActionOnlyCueWithFollowOnZeroRunsItsActionsAndGoesOn)
{
    auto actions = show.cue(1);
    actions->setActionsOnly(true);
    actions->setFollowon(0);
    actions->setActionsWithString(QStringLiteral("fx:set 3"));
    show.cue(2);
    show.live().goToCueNamed(QStringLiteral("1"));
    EXPECT_EQ(show.playback->effectCounter(), 3);
    EXPECT_FLOAT_EQ(currentNumber(), 2);
    EXPECT_TRUE(show.buffer().fading());
}

// A cue whose action starts itself, and two that start each other, end the
// chain once a cue comes round again without a fade in between.
TEST_F(Playback, CueStartCyclesEndInsteadOfRecursing)
{
    show.cue(5)->setActionsWithString(QStringLiteral("cuestart:5"));
    show.live().goToCueNamed(QStringLiteral("5"));
    EXPECT_FLOAT_EQ(currentNumber(), 5);
    auto a = show.cue(6);
    a->setActionsOnly(true);
    a->setActionsWithString(QStringLiteral("cuestart:7"));
    auto b = show.cue(7);
    b->setActionsOnly(true);
    b->setActionsWithString(QStringLiteral("cuestart:6"));
    clock->advance(1);
    show.live().goToCueNamed(QStringLiteral("6"));
    EXPECT_TRUE(show.doc.liveCue()->currentCue() != nullptr);
}

TEST_F(Playback, BackRunsThePreviousCueWithoutFollowOn)
{
    for (float n : {1.f, 2.f, 3.f})
        show.cue(n, 1, 10, 10 * n, 0, 0);
    for (const char *n : {"1", "2", "3"}) {
        show.live().goToCueNamed(QString::fromLatin1(n));
        // Moves the clock on by one second from wherever it stands, so each cue with zero times is
        // finished before the next GO.
        passAt(clock->now() - 1000 + 1);
    }
    // The running cue is the last entry of the stack. Back therefore drops 3, runs 2 and leaves 1
    // and 2, and the last-cue field shows the entry below the running one.
    EXPECT_EQ(show.live().backStack(), (QList<float>{1, 2, 3}));
    // The follow-on is set after cue 2 has already played, so it can take effect only on the run
    // that Back starts. Zero makes it due at once, and the pass a second later would show cue 3 if
    // it were honoured.
    show.doc.cues()->existingCueForCueNumber(2)->setFollowon(0);
    show.live().back();
    EXPECT_FLOAT_EQ(currentNumber(), 2);
    EXPECT_EQ(show.live().backStack(), (QList<float>{1, 2}));
    EXPECT_EQ(show.live().lastCueField(), QStringLiteral("1"));
    passAt(clock->now() - 1000 + 1);
    EXPECT_FLOAT_EQ(currentNumber(), 2) << "Back never follows on";
}

// The held time must not count towards the fade. After 2 s of 10 the level is 20 %, or 51, and
// stays there at 5 s. GO at 10 s resumes, so at 11 s the fade is 3 s in: 30 % is 76.5, read as 77.
// Counting the pause would have ended the fade.
TEST_F(Playback, HoldPausesAndGoResumesWithoutAdvancing)
{
    show.cue(1, 1, 10, 100, 10, 10);
    show.cue(2);
    show.live().goToCueNamed(QStringLiteral("1"));
    passAt(2);
    show.live().hold();
    EXPECT_TRUE(show.live().holding());
    passAt(5);
    EXPECT_EQ(out->levels[0], 51);
    clock->set(1010);
    show.live().go();
    EXPECT_FALSE(show.live().holding());
    EXPECT_FLOAT_EQ(currentNumber(), 1);
    passAt(11);
    EXPECT_EQ(out->levels[0], 77);
}

// What decides is the fader's position at the moment of GO: 0.1 gives a timed fade and 0 a manual
// one. After that the fader's position is the fade's progress, so 0.25 gives a quarter of 255,
// 63.75, read as 64, whatever the clock says.
TEST_F(Playback, ManualFaderAtZeroStartsAManualFade)
{
    show.cue(1, 1, 10, 100, 10, 5);
    show.live().manualFaderChanged(0.1f);
    show.live().goToCueNamed(QStringLiteral("1"));
    EXPECT_TRUE(show.buffer().autoFading());
    clock->advance(1);
    show.live().manualFaderChanged(0);
    show.live().goToCueNamed(QStringLiteral("1"));
    EXPECT_TRUE(show.buffer().inManualMode());
    show.live().manualFaderChanged(0.25f);
    passAt(3);
    EXPECT_EQ(out->levels[0], 64);
}

// A window whose answers a test can set: whether Option is held and whether it can take the
// keyboard focus that a window GO needs. It also keeps the text of each message, without its
// colour, so that refusals can be checked word for word.
struct OptionWindow : QZLiveWindow
{
    bool option = false;
    bool focus = true;
    QStringList messages;
    bool makeKeyControlFirstResponder() override { return focus; }
    bool optionKeyHeld() const override { return option; }
    void addMessage(const QString &text, Colour) override { messages.append(text); }
};

TEST_F(Playback, QuickModeIsQuickXorOptionAndQuickGoesDoNotFollow)
{
    OptionWindow window;
    show.live().setWindow(&window);
    struct Case { bool quick, option, zeroTime; };
    // The two inputs cancel each other out: Option turns quick mode on when it is off and off when
    // it is on. The four rows cover every combination.
    for (const Case c : {Case{false, false, false}, Case{true, false, true}, Case{true, true, false},
                         Case{false, true, true}}) {
        show.live().setQuickmode(c.quick);
        window.option = c.option;
        EXPECT_EQ(show.live().shouldDoQuickMode(), c.zeroTime);
    }
    show.live().setQuickmode(true);
    window.option = false;
    // Ten-second times and a follow-on of zero make both effects of a quick GO visible. The level
    // is full on the very first pass, and cue 2 has still not started a second later.
    show.cue(1, 1, 10, 100, 10, 10, 0);
    show.cue(2);
    show.live().goToCueNamed(QStringLiteral("1"));
    passAt(0);
    EXPECT_EQ(out->levels[0], 255);
    passAt(1);
    EXPECT_FLOAT_EQ(currentNumber(), 1);
    // The show belongs to the fixture and outlives this local window, so its pointer has to be
    // cleared before the test returns. The other tests that set a window do the same.
    show.live().setWindow(nullptr);
}

TEST_F(Playback, DoubleGoGuardCountsFromTheLastAcceptedGo)
{
    CTUserDefaults::standardUserDefaults().setBoolForKey(true, QStringLiteral("no_double_go"));
    CTUserDefaults::standardUserDefaults().setDoubleForKey(0.5, QStringLiteral("no_double_go_time"));
    // SetUp made this call before the two defaults were set, so it is repeated here to let the
    // controller act on the new values.
    show.live().windowDidBecomeKey();
    OptionWindow window;
    show.live().setWindow(&window);
    for (float n : {1.f, 2.f, 3.f})
        show.cue(n);
    show.live().setGoCueFieldText(QStringLiteral("1"));
    // Zero has to count as a real time of a GO. If it stood for no GO so far, the one at 0.3 s
    // would slip past the guard.
    clock->set(0);
    show.live().go();
    EXPECT_FLOAT_EQ(currentNumber(), 1) << "a GO at clock 0 is taken";
    clock->set(0.3);
    show.live().go();
    EXPECT_FLOAT_EQ(currentNumber(), 1);
    EXPECT_EQ(window.messages, QStringList{QStringLiteral("double-go prevented (0.300)")});
    // This is 0.6 s after the accepted GO but only 0.3 s after the refused one. Taking it with a
    // guard of 0.5 s proves that a refused GO does not restart the waiting time.
    clock->set(0.6);
    show.live().go();
    EXPECT_FLOAT_EQ(currentNumber(), 2);
    // Only a window GO needs the focus.
    window.focus = false;
    // From here the GOs are further apart than the guard's 0.5 s, so it plays no part, and the
    // focus alone decides between the refusal at 2 s and the GO taken at 3 s.
    clock->set(2);
    show.live().go(QZLiveController::Source::Window);
    EXPECT_FLOAT_EQ(currentNumber(), 2);
    clock->set(3);
    show.live().go(QZLiveController::Source::Other);
    EXPECT_FLOAT_EQ(currentNumber(), 3);
    show.live().setWindow(nullptr);
    // The defaults are shared by the whole process, so the guard is switched off again; otherwise
    // later tests that send two quick GOs would have the second one refused.
    CTUserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("no_double_go"));
}

// Until the outputs are on, a GO is refused with the reason at its door and
// in the messages, and it does not count for the double-GO guard: the first
// GO once they are on plays at once.
TEST_F(Playback, AGoBeforeTheOutputIsOnIsRefusedWithWhyAndTheFirstOneAfterPlays)
{
    CTUserDefaults::standardUserDefaults().setBoolForKey(true, QStringLiteral("no_double_go"));
    CTUserDefaults::standardUserDefaults().setDoubleForKey(0.5, QStringLiteral("no_double_go_time"));
    show.live().windowDidBecomeKey();
    OptionWindow window;
    show.live().setWindow(&window);
    show.cue(1, 1, 10, 100, 0, 0);
    show.live().setGoCueFieldText(QStringLiteral("1"));
    QZOutputReadiness::setWaiting(true);
    clock->set(1000);
    // Two doors and two kinds of GO are tried. Both are refused with the same text, and each adds
    // a message of its own, while lastGoRefusal holds just the latest.
    show.live().go(QZLiveController::Source::DBus);
    show.live().directgo(QZLiveController::Source::OSC);
    EXPECT_FALSE(running());
    const QString why = QStringLiteral("GO: ") + QLatin1String(QZOutputReadiness::kWaitingText);
    EXPECT_EQ(show.live().lastGoRefusal(), why);
    EXPECT_EQ(window.messages, (QStringList{why, why}));
    // The waiting flag is static, so this also puts it back for the tests that follow.
    QZOutputReadiness::setWaiting(false);
    // Only 0.1 s after the refused GOs, well inside the guard's 0.5 s: had either of them been
    // counted, this one would be turned away as a double GO. Being accepted, it also empties the
    // refusal text.
    clock->set(1000.1);
    show.live().go(QZLiveController::Source::DBus);
    EXPECT_TRUE(show.live().lastGoRefusal().isEmpty());
    passAt(0.1);
    EXPECT_EQ(out->levels[0], 255);
    show.live().setWindow(nullptr);
    CTUserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("no_double_go"));
}

// With the GO trace on, each GO leaves its door and answer, and the first
// output pass that wrote its fade, in the debug log.
TEST_F(Playback, TheGoTraceNamesTheDoorTheAnswerAndThePassThatSentIt)
{
    // Qt takes the message handler as a plain function pointer, so the lambda can capture nothing
    // and the list has to be static. Being static it survives a repeated run of the test, hence
    // the clear.
    static QStringList lines;
    lines.clear();
    QLoggingCategory::setFilterRules(QStringLiteral("tessaline.go.debug=true"));
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &context,
                                                                const QString &text) {
        if (QLatin1String(context.category) == QLatin1String("tessaline.go"))
            lines.append(text);
    });
    show.cue(1, 1, 10, 100, 0, 0);
    show.live().setGoCueFieldText(QStringLiteral("1"));
    // This is output pass 1, run before any GO, so the first GO's fade goes out in pass 2, as the
    // second log line says.
    passAt(0);
    show.live().go(QZLiveController::Source::OSC);
    passAt(0.1);
    // There is no cue 7, so this GO uses up a number, 2, and logs an answer but no sent line,
    // although pass 3 runs after it.
    show.live().setGoCueFieldText(QStringLiteral("7"));
    clock->set(1001);
    show.live().go(QZLiveController::Source::DBus);
    passAt(1.1);
    // The next GO is answered before the main thread has heard of the pass
    // that sent this one: the sent line still comes, before the next answer.
    show.live().setGoCueFieldText(QStringLiteral("1"));
    clock->set(1002);
    show.live().go(QZLiveController::Source::OSC);
    clock->set(1002.05);
    // Pass 4 runs here without a drain, so its report is still queued when the next GO is
    // answered. The log must nevertheless put the sent line of GO 3 before the answer to GO 4.
    manager.runPass();
    show.live().go(QZLiveController::Source::DBus);
    passAt(2.1);
    // The handler and the filter rules go back before the first assertion, because a failing
    // ASSERT leaves the function at once and would keep the hook installed for later tests.
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());
    // Four answers and three sent lines, as GO 2 started nothing. This has to be an ASSERT, since
    // the checks below index the list.
    ASSERT_EQ(lines.size(), 7) << lines.join(u'\n').toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("GO 1 from OSC: started cue 1"));
    EXPECT_EQ(lines[1], QStringLiteral("GO 1 first sent in output pass 2, 0.100 s after its answer"));
    EXPECT_EQ(lines[2], QStringLiteral("GO 2 from D-Bus: started nothing: GO: there is no cue 7"));
    EXPECT_EQ(lines[3], QStringLiteral("GO 3 from OSC: started cue 1"));
    EXPECT_EQ(lines[4], QStringLiteral("GO 3 first sent in output pass 4, 0.050 s after its answer"));
    EXPECT_EQ(lines[5], QStringLiteral("GO 4 from D-Bus: started cue 1"));
    EXPECT_EQ(lines[6], QStringLiteral("GO 4 first sent in output pass 5, 0.050 s after its answer"));
}

TEST_F(Playback, GrandMasterScalesIntensityAndMasterReportsCollapse)
{
    show.cue(1, 1, 10, 100, 0, 0);
    show.live().goToCueNamed(QStringLiteral("1"));
    // The name "m" addresses the grand master instead of a sub. At 50 it halves the cue's 100 %,
    // so channel 1 goes out as 128.
    show.playback->setSubForStringMasterLevel(QStringLiteral("m"), 50);
    passAt(0);
    EXPECT_EQ(out->levels[0], 128);
    show.live().changeSecondFaderMode(1);
    const int before = show.live().mainThreadRefreshes();
    // Ten fader moves arrive before the main thread gets a turn. They must collapse into a single
    // refresh, and that refresh must show the last value, 1.0, not the first.
    for (int i = 1; i <= 10; ++i)
        show.live().updateSubsMasterFaderWith(i / 10.0f);
    drainEvents();
    EXPECT_EQ(show.live().mainThreadRefreshes(), before + 1);
    EXPECT_FLOAT_EQ(show.live().secondSlider(), 1.0f);
    show.live().changeSecondFaderMode(0);
}

// The actions take effect with the GO itself, before any pass: the subs' fade mode, the counter
// and the staged cue are checked straight after the call. The subs' master then falls along with
// the cue's 4 s fade, from 0.8 to 0.4 half way, and the mode returns to 0 when the fade ends.
TEST_F(Playback, SubsFadeWithTheCueAndCounterActions)
{
    show.cue(1, 1, 10, 100, 4, 4)->setActionsWithString(QStringLiteral("subsfadedown:;fx:ifset 2;fx:next 3"));
    show.cue(3);
    show.playback->setSubsMasterLevel(0.8f);
    show.live().goToCueNamed(QStringLiteral("1"));
    EXPECT_EQ(show.playback->subsFadeMode(), 2);
    EXPECT_EQ(show.playback->effectCounter(), 2);
    EXPECT_FLOAT_EQ(show.live().stagedCueForGo(), 3);
    passAt(2);
    EXPECT_NEAR(show.playback->subsMasterLevel(), 0.4, 1e-6);
    passAt(4);
    EXPECT_EQ(show.playback->subsFadeMode(), 0);
    show.live().go();
    EXPECT_FLOAT_EQ(currentNumber(), 3);
}

TEST_F(Playback, TheShowsOwnSubsPlayAndARevertStopsPlaybackOnTheFilesPatch)
{
    show.cue(1, 1, 10, 100, 0, 0);
    show.live().goToCueNamed(QStringLiteral("1"));
    const auto sub = show.doc.subs()->cueForCueNumberCreateChannelsSetup(1, true, show.doc.channelsSetup().get());
    // Channel 20 lies outside the cue's channels 1 to 10, so whatever address 20 shows comes from
    // the sub: 100 % under a master of 50 gives 128.
    show.doc.setCueChannelSubindexLevel(sub, 20, 0, 100);
    show.playback->setSubForStringMasterLevel(QStringLiteral("1"), 50);
    passAt(0);
    EXPECT_EQ(out->levels[19], 128);

    QTemporaryDir dir;
    CTError error;
    ASSERT_TRUE(show.doc.saveDocumentAs(dir.filePath(QStringLiteral("show.qzcues")), &error));
    // The show grows past the file's patch and a fade runs when it reverts.
    ASSERT_TRUE(show.doc.setUndoableNumberOfChannels(300));
    // The sub buffers follow the patch as soon as it grows. The saved file still has 100 channels,
    // so the revert below has to shrink them again while a fade is running.
    EXPECT_EQ(show.playback->subBuffer()->numberOfChannels(), 300);
    show.cue(2, 1, 10, 50, 4, 4);
    clock->set(1005);
    show.live().goToCueNamed(QStringLiteral("2"));
    passAt(6);
    ASSERT_TRUE(running());

    ASSERT_TRUE(show.doc.revertDocumentToSaved(&error)) << error.description().toStdString();
    // The fade of cue 2 started at 5 s and would have run until 9 s, so finding it stopped at 6.5
    // s is the work of the revert and not of time.
    passAt(6.5);
    EXPECT_FALSE(running());
    EXPECT_FALSE(show.doc.isReverting());
    EXPECT_EQ(show.playback->subBuffer()->numberOfChannels(), 100);
    EXPECT_EQ(show.playback->inhibitiveSubBuffer()->numberOfChannels(), 100);
    // The file's sub, not the one before the revert, answers its fader.
    show.playback->setSubForStringMasterLevel(QStringLiteral("1"), 100);
    passAt(7);
    EXPECT_EQ(out->levels[19], 255);
}

// A dimmer's profile lives in the fade buffer while playback exists and in the show's file once
// saved. The test follows it through a save, a revert, the end of playback and a new playback on
// the same show.
TEST_F(Playback, TheFadeBufferHoldsTheShowsProfilesThroughSaveRevertAndItsOwnEnd)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("show.qzcues"));
    const auto bytes = [](const QString &path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    QZFadeBuffer &buffer = show.buffer();
    // The profile comes first and the dimmer second, while the file writes dimmer=profile: profile
    // 4 on dimmer 3 is saved as 3=4.
    buffer.setProfileForDimmer(4, 3);
    CTError error;
    ASSERT_TRUE(show.doc.saveDocumentAs(file, &error));
    EXPECT_TRUE(bytes(file).contains("<profiles>3=4,U,,U,,U,</profiles>"));

    // Two unsaved changes of different kinds: dimmer 3 loses its profile and dimmer 9 gains one.
    // The revert has to bring the first back and take the second away, leaving 0, which means
    // none.
    buffer.setProfileForDimmer(0, 3);
    buffer.setProfileForDimmer(1, 9);
    ASSERT_TRUE(show.doc.revertDocumentToSaved(&error));
    EXPECT_EQ(buffer.profileForDimmer(3), 4);
    EXPECT_EQ(buffer.profileForDimmer(9), 0);

    // Without playback the show keeps what its buffer held; a new buffer takes it up.
    buffer.setProfileForDimmer(2, 5);
    // The reference called buffer must not be used after this line, as it came from the playback
    // that ends here. The later checks therefore ask the new playback for its own buffer.
    show.playback.reset();
    const QString copy = dir.filePath(QStringLiteral("copy.qzcues"));
    ASSERT_TRUE(show.doc.saveDocumentTo(copy, QStringLiteral("tessaline.qzcues"), &error));
    EXPECT_TRUE(bytes(copy).contains("<profiles>3=4,5=2,U,,U,,U,</profiles>"));
    QZDocumentPlayback again(show.doc, clock, &manager);
    EXPECT_EQ(again.fadeBuffer()->profileForDimmer(5), 2);
    EXPECT_EQ(again.fadeBuffer()->profileForDimmer(3), 4);
}

TEST_F(Playback, ListSelectionsStageMakeCurrentAndGoByModeAndQuickMode)
{
    for (float n : {1.0f, 2.0f, 3.0f})
        show.cue(n, 1, 10, 10 * n, 0, 0);
    EXPECT_TRUE(show.playback->goToCue(QStringLiteral("2")));
    EXPECT_FLOAT_EQ(show.doc.currentQZCue()->number(), 2);
    // An unknown number is answered with false and leaves the current cue as it was.
    EXPECT_FALSE(show.playback->goToCue(QStringLiteral("9")));
    EXPECT_FLOAT_EQ(show.doc.currentQZCue()->number(), 2);

    struct Case
    {
        bool live;
        bool quick;
        bool go;
        bool sheetIsMain;
        bool fires;
    };
    // In the live rows a pick fires exactly when go and quick differ: quick mode turns a plain
    // selection into a GO and a GO into a plain selection. The first row has go without quick too,
    // but outside live mode it must not fire.
    const Case cases[] = {
        {false, false, true, true, false}, // cue display, blind: only made current
        {true, false, true, false, true},  {true, false, false, true, false},
        {true, true, false, true, true},   {true, true, true, false, false},
    };
    double t = 10;
    for (const Case &c : cases) {
        show.doc.setModeToLive(c.live);
        show.live().setQuickmode(c.quick);
        clock->set(t += 10);
        const float before = currentNumber();
        // The pick is never the cue already running, so firing and not firing give different
        // numbers. Over the rows the current cue goes -1, 3, 3, 1, 1, with picks of 3, 3, 1, 1 and
        // 3.
        const float pick = before == 3 ? 1 : 3;
        // Taken before the selection, because outside live mode the check is that this field did
        // not change.
        const QString nextBefore = show.live().goCueField();
        show.playback->setCueSheetSelectedCueAndGo(show.doc.cues()->existingCueForCueNumber(pick), c.go,
                                                   c.sheetIsMain);
        // Live mode shows the live cue as current; the pick is staged for GO.
        if (!c.live) {
            EXPECT_FLOAT_EQ(show.doc.currentQZCue()->number(), pick);
        }
        EXPECT_FLOAT_EQ(currentNumber(), c.fires ? pick : before)
            << c.live << c.quick << c.go << c.sheetIsMain;
        // Staged for GO in Live; in cue display the pick is only the cue
        // edited, and the cue GO runs next stays as it was.
        if (!c.fires) {
            EXPECT_EQ(show.live().goCueField(), c.live ? QString::number(pick) : nextBefore)
                << c.live << c.quick << c.go << c.sheetIsMain;
        }
    }
    show.live().setQuickmode(false);
}

TEST_F(Playback, TheFirstShowOpenedRestoresItsOutputLevelsWhenAsked)
{
    show.cue(1, 1, 10, 50, 0, 0);
    show.live().goToCueNamed(QStringLiteral("1"));
    passAt(0);
    ASSERT_EQ(out->levels[0], 128);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("show.qzcues"));
    CTError error;
    ASSERT_TRUE(show.doc.saveDocumentAs(file, &error));

    CTUserDefaults &defaults = CTUserDefaults::standardUserDefaults();
    // Each turn opens the saved file in a new document with a new playback, so the levels found
    // can come only from the file. The default is set before both are made, and without it the
    // show has to open dark. Entry 4 of the cue buffer is channel 5.
    for (const bool restore : {false, true}) {
        defaults.setBoolForKey(restore, QStringLiteral("restore_live_output"));
        QZCueDocument opened;
        ASSERT_TRUE(opened.readFromURLOfTypeError(file, QStringLiteral("tessaline.qzcues"), &error));
        QZDocumentPlayback playback(opened, clock, &manager);
        EXPECT_NEAR(opened.liveCue()->levelForChannelSubindex(5, 0), restore ? 50 : 0, 0.5) << restore;
        EXPECT_NEAR(playback.fadeBuffer()->cueBuffer()[4], restore ? 50 : 0, 0.5) << restore;
    }
    defaults.removeObjectForKey(QStringLiteral("restore_live_output"));
}

// Cue 1 holds channel 1 at 50 %; cue 2 records only channel 2. A GO to cue 2
// brings channel 1 along from cue 1 in tracking mode.
TEST_F(Playback, AGoTracksTheCueItFadesTo)
{
    // Tracking is switched on before the cues are made. Channel 1 then has to stay at 128 after
    // the GO to cue 2, which says nothing about it, while channel 2 rises to 255 from the cue
    // itself.
    show.doc.setTrackingMode(true);
    show.cue(1, 1, 1, 50, 0, 0);
    show.cue(2, 2, 2, 100, 0, 0);
    show.playback->startFadeToCueNumberAllowFollowManual(1, false, false);
    passAt(0.1);
    EXPECT_EQ(out->levels[0], 128);
    show.playback->startFadeToCueNumberAllowFollowManual(2, false, false);
    passAt(0.2);
    EXPECT_EQ(out->levels[0], 128) << "channel 1 tracks through cue 2";
    EXPECT_EQ(out->levels[1], 255);
}

// Channel 5 gets a pan parameter on address 200; a sub that sets
// non-intensity levels live puts its pan into the live cue, which then goes out.
TEST_F(Playback, SubsSettingLevelsLiveAndPatchTableEditsReachTheOutput)
{
    const auto setup = show.doc.channelsSetup();
    show.addParameter(5, 2, 200);

    const auto sub = std::dynamic_pointer_cast<QZSub>(
        show.doc.subs()->cueForCueNumberCreateChannelsSetup(1, true, setup.get()));
    sub->setNonIntensitySetsLive(true);
    show.doc.setCueChannelSubindexLevel(sub, 5, 2, 50);
    show.doc.setCueChannelSubindexMark(sub, 5, 2, true);
    show.doc.setCueChannelSubindexLevel(sub, 20, 0, 100);
    show.playback->setSubMasterLevel(*sub, 100);
    // Two passes are needed because the pan takes a detour through the live cue, which is
    // main-thread work; the second pass sends what that work left behind. Pan at 50 % reads 128 on
    // address 200.
    passAt(0);
    passAt(0.1);
    EXPECT_EQ(out->levels[199], 128);
    EXPECT_EQ(out->levels[19], 255);

    // A parameter added to channel 1 moves every later slot: the sub buffer
    // is laid out again and the sub's channel 20 stays on address 20.
    show.addParameter(1, 3, 300);
    passAt(0.2);
    passAt(0.3);
    EXPECT_EQ(out->levels[19], 255);
    // The neighbours on addresses 19 and 21 must be dark: a sub buffer still laid out for the old
    // slots would put the sub's level next to its proper address.
    EXPECT_EQ(out->levels[18], 0);
    EXPECT_EQ(out->levels[20], 0);
    EXPECT_EQ(out->levels[199], 128);
}

// The steps show the order of the search. "Wash" and "wash" reach the same sub, so case does not
// matter. "2" matches no text and is taken as a number. "Nothing" is neither, and both masters
// keep their last values, 60 and 70.
TEST_F(Playback, SubsAreFoundByTheirWhatTextThenByNumber)
{
    show.cue(1, 1, 10, 100, 0, 0);
    show.live().goToCueNamed(QStringLiteral("1"));
    const auto setup = show.doc.channelsSetup();
    const auto wash = std::dynamic_pointer_cast<QZSub>(
        show.doc.subs()->cueForCueNumberCreateChannelsSetup(1, true, setup.get()));
    wash->setWhat(CTAttributedString(QStringLiteral("Wash")));
    const auto two = std::dynamic_pointer_cast<QZSub>(
        show.doc.subs()->cueForCueNumberCreateChannelsSetup(2, true, setup.get()));
    show.playback->setSubForStringMasterLevel(QStringLiteral("Wash"), 50);
    EXPECT_DOUBLE_EQ(wash->masterLevel(), 50);
    show.playback->setSubForStringMasterLevel(QStringLiteral("wash"), 60);
    EXPECT_DOUBLE_EQ(wash->masterLevel(), 60);
    show.playback->setSubForStringMasterLevel(QStringLiteral("2"), 70);
    EXPECT_DOUBLE_EQ(two->masterLevel(), 70);
    show.playback->setSubForStringMasterLevel(QStringLiteral("Nothing"), 80);
    EXPECT_DOUBLE_EQ(wash->masterLevel(), 60);
    EXPECT_DOUBLE_EQ(two->masterLevel(), 70);
}

// A window whose refresh asks for another next cue while one is being set.
struct ReenteringWindow : QZLiveWindow
{
    void liveDisplayChanged() override
    {
        if (playback && other)
            answers.push_back(playback->setLiveCueNextCue(other));
    }
    QZDocumentPlayback *playback = nullptr;
    std::shared_ptr<QZCue> other;
    std::vector<bool> answers;
};

TEST_F(Playback, TheShowForwardsGoHoldBackStopAndQuickModeAndGuardsTheNextCue)
{
    show.cue(1, 1, 10, 100, 2, 2);
    show.cue(2, 1, 10, 50, 2, 2);
    ReenteringWindow window;
    window.playback = show.playback.get();
    window.other = show.doc.cues()->existingCueForCueNumber(2);
    show.live().setWindow(&window);
    ASSERT_TRUE(show.playback->setLiveCueNextCue(show.doc.cues()->existingCueForCueNumber(1)));
    // Detached straight away, because every later refresh would ask for cue 2 again and disturb
    // the GO, hold and stop checks below.
    show.live().setWindow(nullptr);
    ASSERT_FALSE(window.answers.empty());
    EXPECT_TRUE(window.answers.front()) << "re-entry answers YES at once";
    // The window asked for cue 2 while cue 1 was being set. That inner call is told yes but
    // changes nothing, so neither endless recursion nor the wrong next cue results.
    EXPECT_FLOAT_EQ(show.doc.liveCue()->nextCue()->number(), 1) << "the outer call wins";

    show.playback->go();
    EXPECT_TRUE(running());
    show.playback->hold();
    EXPECT_TRUE(show.live().holding());
    show.playback->toggleHold();
    EXPECT_FALSE(show.live().holding());
    show.playback->stop();
    EXPECT_FALSE(show.buffer().fading());
    show.playback->toggleQuickmode();
    EXPECT_TRUE(show.live().quickmode());
    EXPECT_EQ(show.live().goTimeLabel(), QStringLiteral("Quick"));
    show.playback->toggleQuickmode();
    EXPECT_FALSE(show.live().quickmode());
}

// A window that counts its redraws.
struct CountingWindow : QZLiveWindow
{
    void liveDisplayChanged() override { ++redraws; }
    int redraws = 0;
};

// An edit of the show redraws the live controls only when the next cue's
// number or times change: a fader moving a level sends dozens a second, and
// the show's throttled refresh redraws them anyway.
TEST_F(Playback, AnEditRedrawsTheLiveControlsOnlyWhenTheNextCuesNumberOrTimesChange)
{
    show.cue(1, 1, 10, 100, 2, 2);
    show.cue(2, 1, 10, 50, 2, 2);
    const auto next = show.doc.cues()->existingCueForCueNumber(2);
    ASSERT_TRUE(show.playback->setLiveCueNextCue(next));
    CountingWindow window;
    show.live().setWindow(&window);
    // The counter is zeroed first, so redraws caused by setting up or by earlier edits do not
    // count. The edit itself is followed by a change count, which is how the show announces that
    // it was edited.
    const auto redrawsOf = [&](const std::function<void()> &edit) {
        window.redraws = 0;
        edit();
        show.doc.updateChangeCount(CTDocument::ChangeKind::Done);
        return window.redraws;
    };
    EXPECT_EQ(redrawsOf([&] { show.doc.recordCueChannelSubindexLevel(next, 1, 0, 30); }), 0) << "a level";
    EXPECT_EQ(redrawsOf([&] { next->setUp(7); }), 1) << "the next cue's up time";
    EXPECT_EQ(show.live().goTimeLabel(), next->timeDescriptionString());
    // Renumbering has to show up in the GO field too, since the cue is still the next one under
    // its new number, 2.5.
    EXPECT_EQ(redrawsOf([&] { next->setNumber(2.5f); }), 1) << "its number";
    EXPECT_EQ(show.live().goCueField(), QStringLiteral("2.5"));
    // A change count with no edit behind it. The result of 0 also shows that the new number and
    // time were remembered, so they are not reported as changed a second time.
    EXPECT_EQ(redrawsOf([] {}), 0) << "nothing of it";
    show.live().setWindow(nullptr);
}

TEST_F(Playback, ScenesRunTheirCueOrSubAndNothingWhenMissing)
{
    show.cue(1, 1, 10, 100, 0, 0);
    show.cue(2, 11, 12, 100, 0, 0);
    const auto sub = show.doc.subs()->cueForCueNumberCreateChannelsSetup(3, true, show.doc.channelsSetup().get());
    show.doc.setCueChannelSubindexLevel(sub, 30, 0, 100);
    QZLiveScenes &scenes = show.doc.windowAttributes().scenes();
    // The show may already hold scenes, so all positions are worked out from this count instead of
    // from zero.
    const qsizetype before = scenes.count();
    for (const char *target : {"2", "SUB-3", "SUB-9", "7"}) {
        show.live().addScene();
        scenes.setSceneAtIndexCueString(scenes.count() - 1, QString::fromLatin1(target));
    }
    ASSERT_EQ(scenes.count(), before + 4);
    // Scenes are numbered from 1 but stored from 0. With no scenes beforehand, the four added ones
    // are numbers 1 to 4 at indexes 0 to 3. That is why deleteScene, which takes an index, gets
    // first - 1 further down.
    const qint64 first = before + 1;
    // Four ways to miss: a sub that does not exist, a cue that does not exist, the number below
    // the first scene and the number past the last. None of them may start a fade.
    for (qint64 missing : {first + 2, first + 3, qint64(0), first + 4}) {
        show.live().goToSceneNumber(missing);
        EXPECT_FALSE(running()) << missing;
    }
    show.live().goToScene(first);
    passAt(0.1);
    EXPECT_FLOAT_EQ(currentNumber(), 2);
    EXPECT_EQ(out->levels[10], 255);
    clock->set(1010);
    show.live().goToSceneNumber(first + 1);
    passAt(10.1);
    EXPECT_EQ(out->levels[29], 255);
    // The sub comes up beside the cue, so address 30 reaches 255 while cue 2 stays current.
    EXPECT_FLOAT_EQ(currentNumber(), 2) << "a sub leaves the current cue";

    // An index outside the list is ignored and the count stays the same.
    show.live().deleteScene(-1);
    EXPECT_EQ(scenes.count(), before + 4);
    show.live().deleteScene(first - 1);
    EXPECT_EQ(scenes.count(), before + 3);
}

TEST_F(Playback, SynchAndEffectProgressRebuildTheSubBuffer)
{
    show.cue(1, 1, 10, 100, 0, 0);
    show.live().goToCueNamed(QStringLiteral("1"));
    const auto sub = std::dynamic_pointer_cast<QZSub>(
        show.doc.subs()->cueForCueNumberCreateChannelsSetup(1, true, show.doc.channelsSetup().get()));
    show.doc.setCueChannelSubindexLevel(sub, 40, 0, 100);
    passAt(0);
    // A master set behind playback's back shows only once the buffer is rebuilt.
    sub->setMasterLevel(100);
    passAt(0.1);
    EXPECT_EQ(out->levels[39], 0);
    show.playback->synchAllSubsAndMasters(true);
    passAt(0.2);
    EXPECT_EQ(out->levels[39], 0) << "a peer's notification without a sender does nothing";
    show.playback->synchAllSubsAndMasters();
    passAt(0.3);
    EXPECT_EQ(out->levels[39], 255);

    // The master is again set directly on the sub, and this time the rebuild comes from the fade's
    // progress call. In live mode that call has to refresh the display as well as bring address 40
    // to 128.
    sub->setMasterLevel(50);
    show.doc.setModeToLive(true);
    const int refreshes = show.playback->displayRefreshes();
    show.playback->updateSubBufferForFadeProgress();
    passAt(0.4);
    EXPECT_EQ(out->levels[39], 128);
    EXPECT_GT(show.playback->displayRefreshes(), refreshes);
}

// A sub that sets levels live asks for the live cue to be resent on every
// rebuild; passes that run before the main thread has read a fade's end back
// into the live cue must not put the old live levels back on stage.
TEST_F(Playback, ALiveResendWaitsForTheFadesLevelsToReachTheLiveCue)
{
    show.cue(1, 1, 10, 100, 0, 0);
    const auto sub = std::dynamic_pointer_cast<QZSub>(
        show.doc.subs()->cueForCueNumberCreateChannelsSetup(1, true, show.doc.channelsSetup().get()));
    sub->setNonIntensitySetsLive(true);
    // This sub holds no levels at all. It is here because each rebuild with it up asks for the
    // live cue to be sent again.
    show.playback->setSubMasterLevel(*sub, 100);
    show.live().goToCueNamed(QStringLiteral("1"));
    clock->set(1000.1);
    // runPass is called without a drain, so the live cue does not yet know that the fade has ended
    // and still has channel 1 at its old 0. A resend taken from it now would pull the output down
    // from 255.
    for (int i = 0; i < 3; ++i) {
        show.playback->updateSubBuffer();
        manager.runPass();
    }
    EXPECT_EQ(out->levels[0], 255);
    passAt(0.2);
    // By now the fade's levels have been read back, so a resend is allowed again and carries 100 %
    // for channel 1, leaving the output unchanged.
    show.playback->updateSubBuffer();
    passAt(0.3);
    EXPECT_EQ(out->levels[0], 255);
    EXPECT_NEAR(show.doc.liveCue()->levelForChannelSubindex(1, 0), 100, 1e-4);
}

} // namespace

// The steps of a cue fade ask for the update script only with
// "allow_fade2run_script" on; a live edit asks for it either way.
TEST_F(Playback, TheUpdateScriptFollowsFadeStepsOnlyWhenAllowed)
{
    UpdateScriptCount script;
    show.playback->setFeedback(&script);
    const auto cue = show.cue(1, 1, 10, 100, 2, 2);
    CTUserDefaults &defaults = CTUserDefaults::standardUserDefaults();
    for (const bool allowed : {false, true}) {
        defaults.setBoolForKey(allowed, QStringLiteral("allow_fade2run_script"));
        const double t0 = allowed ? 10 : 0;
        passAt(t0);
        show.playback->setLiveCueNextCue(cue);
        show.live().go();
        passAt(t0 + 0.5);
        // Counted half a second into the fade, so requests made by the GO itself are left out and
        // just the two passes that follow are measured.
        const int before = script.requests;
        passAt(t0 + 1.0);
        passAt(t0 + 1.5);
        if (allowed)
            EXPECT_GE(script.requests - before, 2);
        else
            EXPECT_EQ(script.requests, before) << "no request from the fade's steps";
        // The 2 s fade must be over before the next turn, or that turn's GO would cut into a fade
        // that is still running.
        passAt(t0 + 3);
        EXPECT_FALSE(running());
    }
    defaults.setBoolForKey(false, QStringLiteral("allow_fade2run_script"));
    const int before = script.requests;
    show.doc.setModeToLive(true);
    show.doc.setCueChannelSubindexLevel(show.doc.liveCue(), 20, 0, 50);
    // Channel 20 was changed directly in the live cue, and this call is what sends it out. The
    // default is off again at this point, which shows that it holds back fade steps and not live
    // edits.
    show.playback->sendCurrentCueToDMXInterface();
    passAt(20);
    EXPECT_GT(script.requests, before) << "a live edit outside a fade";
    show.playback->setFeedback(nullptr);
}

// With no surface or sub following the steps, a fade's levels are read back
// at the windows' redraw rate while a window is seen, and a few times a
// second when none is, instead of on every pass; its end still reads the
// last levels at once, and a live edit made mid-fade reaches the output as
// soon in both cases.
TEST_F(Playback, AFadeOnlyWindowsOrNobodyFollowIsReadBackAtASlowerPace)
{
    show.doc.setModeToLive(true);
    const auto cue = show.cue(1, 1, 10, 100, 2, 2);
    // Index 0 holds the results with a window seen and index 1 those without, so the two runs can
    // be compared after the loop.
    int passesToEdit[2] = {0, 0};
    int reads[2] = {0, 0};
    for (const bool seen : {true, false}) {
        // The check captures its answer by value because playback keeps it after this turn of the
        // loop has ended.
        show.playback->setWindowsSeenCheck([seen] { return seen; });
        const double t0 = seen ? 0 : 10;
        passAt(t0);
        show.playback->setLiveCueNextCue(cue);
        show.live().go();
        const int before = show.playback->liveChannelReports();
        double t = t0;
        // Roughly forty passes in one second. Reading back on each of them would give about forty
        // reports, far above the limits of 12 and 6 checked below.
        for (; t < t0 + 1.0; t += 0.025)
            passAt(t);
        reads[seen ? 0 : 1] = show.playback->liveChannelReports() - before;
        // A channel outside the cue set live mid-fade.
        show.doc.setCueChannelSubindexLevel(show.doc.liveCue(), 20, 0, seen ? 50 : 60);
        show.playback->sendCurrentCueToDMXInterface();
        const quint8 old = out->levels[19];
        // Counts the passes until the edit shows at address 20. The limit of 10 ends the loop if
        // it never does, and the final check of at most one pass then fails.
        while (out->levels[19] == old && passesToEdit[seen ? 0 : 1] < 10) {
            t += 0.025;
            passAt(t);
            ++passesToEdit[seen ? 0 : 1];
        }
        passAt(t0 + 2.5);
        EXPECT_FALSE(running());
        EXPECT_NEAR(show.doc.liveCue()->levelForChannelSubindex(1, 0), 100, 1e-4) << "the end's levels";
        EXPECT_EQ(out->levels[0], 255);
    }
    EXPECT_GE(reads[0], 8) << "about ten a second while seen";
    EXPECT_LE(reads[0], 12) << "not on every pass while seen";
    EXPECT_LE(reads[1], 6) << "four a second while nobody follows";
    EXPECT_EQ(passesToEdit[1], passesToEdit[0]);
    EXPECT_LE(passesToEdit[1], 1);
    show.playback->setWindowsSeenCheck(nullptr);
}

// Outside live mode no display refresh asks for the update script, yet a GO
// changes what is on stage: the end of its fade asks, and so does a stop
// part-way through one.
TEST_F(Playback, AGoOutsideLiveModeAsksForTheUpdateScriptOnceTheStageSettles)
{
    UpdateScriptCount script;
    show.playback->setFeedback(&script);
    // In live mode display refreshes ask for the script as well, which would hide whether the end
    // of the fade or the stop did.
    ASSERT_FALSE(show.doc.liveMode());
    const auto cue = show.cue(1, 1, 10, 100, 2, 2);
    // The second turn needs a cue that really moves the stage. Cue 1 has left the channels at 100
    // %, so fading to 0 and stopping after 0.5 s of 2 s leaves a look between the two cues.
    show.cue(2, 1, 10, 0, 2, 2);
    for (const bool stopped : {false, true}) {
        SCOPED_TRACE(stopped ? "stopped" : "ended");
        const double t0 = stopped ? 10 : 0;
        passAt(t0);
        show.playback->setLiveCueNextCue(show.doc.cues()->existingCueForCueNumber(stopped ? 2 : 1));
        show.live().go();
        passAt(t0 + 0.5);
        // Taken after the GO and the first fade step, so the increase checked at the end has to
        // come from the fade's end or from the stop.
        const int before = script.requests;
        if (stopped)
            show.live().stop();
        else
            passAt(t0 + 3);
        passAt(t0 + 3.5);
        EXPECT_FALSE(running());
        EXPECT_GT(script.requests, before);
    }
    show.playback->setFeedback(nullptr);
}
