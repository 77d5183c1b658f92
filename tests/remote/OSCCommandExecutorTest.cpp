#include "RemoteShowFixture.h"

#include "cues/QZSub.h"
#include "cues/QZSubList.h"

#include <cmath>

using namespace tessaline;
using namespace tessaline::test;

namespace {

using OSCCommands = RemoteShow;

TEST_F(OSCCommands, ChannelAtSetsAndMarksLevelsWithoutUndoAndReachesTheOutput)
{
    // %p turns a fraction into percent, so 0.5 sets 50. Both channels joined by & share the one
    // argument.
    EXPECT_FALSE(run(QStringLiteral("12&13@%p"), {0.5f}));
    run(QStringLiteral("14@%p"), {0.25f});
    EXPECT_DOUBLE_EQ(liveLevel(12), 50);
    EXPECT_DOUBLE_EQ(liveLevel(14), 25);
    EXPECT_TRUE(show.doc.liveCue()->markForChannelSubindex(12, 0));
    // Levels set remotely must not fill the undo history.
    EXPECT_FALSE(show.doc.undoManager().canUndo());
    // Output is read after a pass has worked it out from the live cue. The array counts from 0, so
    // channel 12 is levels[11]; 50 percent of 255 is 127.5 and rounds to 128, 25 percent gives 64.
    pass();
    EXPECT_EQ(out->levels[11], 128);
    EXPECT_EQ(out->levels[12], 128);
    EXPECT_EQ(out->levels[13], 64);
    // Two channel-at commands, each at its own argument.
    run(QStringLiteral("12@%p&13@%p"), {0.1f, 0.2f});
    EXPECT_DOUBLE_EQ(liveLevel(12), 10);
    EXPECT_DOUBLE_EQ(liveLevel(13), 20);
    // One argument for two placeholders: refused whole, not run in half.
    run(QStringLiteral("12@%p&13@%p"), {0.3f});
    // Still 10 from the run before: the arguments have to be counted before the first level is
    // set.
    EXPECT_DOUBLE_EQ(liveLevel(12), 10);
    EXPECT_TRUE(commandLine.calls.isEmpty());
}

TEST_F(OSCCommands, ChannelAtEdgeCases)
{
    // With no channels before the "@", the command applies to the channels last named on the
    // command line.
    commandLine.last = QStringLiteral("7&8");
    run(QStringLiteral("@50"));
    EXPECT_DOUBLE_EQ(liveLevel(7), 50);
    EXPECT_DOUBLE_EQ(liveLevel(8), 50);
    // Channels outside the patch are passed over; levels are clamped.
    run(QStringLiteral("0&101&9@%p"), {3.0f});
    EXPECT_DOUBLE_EQ(liveLevel(9), 100);
    // Text after "@" goes through the level reader (FL is full).
    QZOSCAction action(QStringLiteral("/t"), QStringLiteral("3@%s"));
    // A text argument needs a message built by hand, as run is given numbers.
    // beginActionWithMessage has to come before the executor call, because it hands the action the
    // arguments that fill %s.
    QZOSCMessage m(QStringLiteral("/t"));
    m.addArgument(QZOSCArgument::argumentWithString(QStringLiteral("FL")));
    action.beginActionWithMessage(m);
    remote.executor().executeOSCActionCommand(action);
    EXPECT_DOUBLE_EQ(liveLevel(3), 100);
}

TEST_F(OSCCommands, MastersTakeTheirValueFromTheWordAndAreClamped)
{
    // %q is one minus the argument, so 0.25 gives 0.75. A number written in the command wins over
    // the argument: "master@50" gives 0.5 despite 0.9. Results are held within 0 to 1, so 250
    // gives 1. NaN compares false with both limits, which is why it has a case of its own, ending
    // at 0.
    struct Case { const char *command; float argument; float master; };
    const Case cases[] = {
        {"master@%q", 0.25f, 0.75f}, {"master@50", 0.9f, 0.5f},  {"master@%p", 0.4f, 0.4f},
        {"master@%p", 3.0f, 1.0f},   {"master@%p", -1.0f, 0.0f}, {"master@250", 0, 1.0f},
        {"master@%p", NAN, 0.0f},
    };
    for (const Case &c : cases) {
        EXPECT_TRUE(run(QString::fromLatin1(c.command), {c.argument}));
        EXPECT_FLOAT_EQ(show.playback->masterLevel(), c.master) << c.command << " " << c.argument;
    }
    run(QStringLiteral("qmaster@%p"), {0.3f});
    EXPECT_FLOAT_EQ(show.playback->cueMasterLevel(), 0.3f);
    run(QStringLiteral("smaster@%p"), {7.0f});
    EXPECT_FLOAT_EQ(show.playback->subsMasterLevel(), 1.0f);
}

TEST_F(OSCCommands, SubmastersByNameEachFromItsOwnArgument)
{
    auto list = std::dynamic_pointer_cast<QZSubList>(show.doc.subs());
    ASSERT_TRUE(list);
    auto a = std::dynamic_pointer_cast<QZSub>(list->cueForCueNumberCreateChannelsSetup(1, true, show.doc.channelsSetup().get()));
    auto b = std::dynamic_pointer_cast<QZSub>(list->cueForCueNumberCreateChannelsSetup(2, true, show.doc.channelsSetup().get()));
    ASSERT_TRUE(a && b);
    // Submasters are found by this text, not by their cue number.
    a->setWhat(CTAttributedString(QStringLiteral("A")));
    b->setWhat(CTAttributedString(QStringLiteral("B")));
    EXPECT_TRUE(run(QStringLiteral("SUB-A;SUB-B"), {0.2f, 0.6f}));
    // The product is taken in float first, as 0.6f * 100 is not exactly 60 and a plain 60 would
    // fail the comparison.
    EXPECT_DOUBLE_EQ(a->masterLevel(), double(0.2f * 100));
    EXPECT_DOUBLE_EQ(b->masterLevel(), double(0.6f * 100));
    // A single argument serves both submasters here, whereas channel commands refuse too few. The
    // unknown name is dropped without being typed.
    run(QStringLiteral("SUB-A;SUB-B;SUB-nobody"), {1.5f});
    EXPECT_DOUBLE_EQ(a->masterLevel(), 100);
    EXPECT_DOUBLE_EQ(b->masterLevel(), 100);
    EXPECT_TRUE(commandLine.calls.isEmpty());
}

TEST_F(OSCCommands, FaderWordsCountFromOneAndRefuseFaderZero)
{
    // Fader numbers in the text start at 1 and are passed on from 0, so FADER-3 arrives as fader2.
    // The > and < forms act on a press; the run with 0 adds no call. FADER-0 would become -1 and
    // is refused.
    run(QStringLiteral("FADER-3"), {0.5f});
    run(QStringLiteral("FADER>3"), {1.0f});
    run(QStringLiteral("FADER<3"), {1.0f});
    run(QStringLiteral("FADER<3"), {0.0f});
    run(QStringLiteral("FADER-0"), {0.5f});
    run(QStringLiteral("FADERS>"));
    run(QStringLiteral("FADER-1"), {2.0f});
    EXPECT_EQ(effects.calls, (QStringList{QStringLiteral("fader2=50"), QStringLiteral("fader2>"),
                                          QStringLiteral("fader2<"), QStringLiteral("faders>"),
                                          QStringLiteral("fader0=100")}));
    // Other FADER texts go on down the list, to the command line.
    run(QStringLiteral("FADERx"), {1.0f});
    EXPECT_EQ(commandLine.calls, QStringList{QStringLiteral("cmd:FADERx")});
}

TEST_F(OSCCommands, EffectAndSequenceWords)
{
    EXPECT_FALSE(run(QStringLiteral("EFXstart:Chase"), {1.0f}));
    run(QStringLiteral("EFXstart:Chase"), {0.0f});
    run(QStringLiteral("EFXmaster:Chase"), {0.5f});
    run(QStringLiteral("EFXmaster:Chase@20"), {0.5f});
    run(QStringLiteral("EFXsubmaster:Chase@20"), {0.5f});
    EXPECT_FALSE(run(QStringLiteral("SEQstart:Walk"), {1.0f}));
    // With its gate off (a button's release) a SEQ piece does nothing: it
    // is no command to type either, for the command line reads the words
    // as OSC does.
    EXPECT_FALSE(run(QStringLiteral("SEQstart:Walk"), {0.0f}));
    EXPECT_EQ(effects.calls,
              (QStringList{QStringLiteral("efx:EFXstart:Chase"), QStringLiteral("efx:EFXmaster:Chase@50.000000"),
                           QStringLiteral("efx:EFXmaster:Chase@20"),
                           QStringLiteral("efx:EFXsubmaster:Chase@20@50.000000"),
                           QStringLiteral("seq:SEQstart:Walk")}));
    EXPECT_TRUE(commandLine.calls.isEmpty()) << commandLine.calls.join(u' ').toStdString();
}

TEST_F(OSCCommands, UIPiecesReachTheCommandLine)
{
    // Case matters: "P" changes the current subindex and is not typed, while "p" goes to the
    // command line.
    run(QStringLiteral("P"), {1.0f});
    EXPECT_EQ(show.doc.currentSubindex(), 2);
    run(QStringLiteral("p"), {1.0f});
    // The argument picks a side of the bar: 1 runs the first part, 0 the second. The chosen part
    // is typed as it stands, so %p is not filled in. "IFGO|" with 0 picks an empty part and runs
    // nothing.
    run(QStringLiteral("IF%p|0"), {1.0f});
    run(QStringLiteral("IF%p|0"), {0.0f});
    run(QStringLiteral("IFGO|"), {0.0f});
    // The first three spellings have a path of their own and are recorded without "cmd:"; "Unmark"
    // matches none of them and is typed.
    run(QStringLiteral("UNMARK;unmark;mark;Unmark"), {1.0f});
    run(QStringLiteral("?GO+1|off"), {0.0f});
    EXPECT_EQ(commandLine.calls,
              (QStringList{QStringLiteral("cmd:p"), QStringLiteral("cmd:%p"), QStringLiteral("cmd:0"),
                           QStringLiteral("UNMARK"), QStringLiteral("unmark"), QStringLiteral("mark"),
                           QStringLiteral("cmd:Unmark"), QStringLiteral("cmd:off")}));
}

TEST_F(OSCCommands, AlwaysLiveSwitchesToLiveModeBeforeTyping)
{
    // Starting outside live mode makes sure the final check can pass only through the switch done
    // by the run.
    show.doc.setModeToLive(false);
    setPreference("oscmidi_always_live", true);
    run(QStringLiteral("1>5"), {1.0f});
    EXPECT_TRUE(show.doc.liveMode());
}

TEST_F(OSCCommands, RecordIsQueuedAndTheActionStillEnds)
{
    EXPECT_TRUE(run(QStringLiteral("12@%p;record"), {0.4f}));
    EXPECT_DOUBLE_EQ(liveLevel(12), double(0.4f * 100));
    // The level is already set while the record still waits in the event queue, so recording comes
    // after the levels of the same command.
    EXPECT_TRUE(commandLine.calls.isEmpty());
    drainEvents();
    EXPECT_EQ(commandLine.calls, QStringList{QStringLiteral("record")});
    run(QStringLiteral("record!"));
    drainEvents();
    EXPECT_EQ(commandLine.calls.last(), QStringLiteral("record!"));
}

TEST_F(OSCCommands, EmptyCommandsAndEmptyPiecesRunNothing)
{
    EXPECT_TRUE(run(QString(), {1.0f}));
    // Splitting gives only empty pieces. Each has to be skipped, or it would show up as a bare
    // "cmd:".
    run(QStringLiteral(";;"), {1.0f});
    EXPECT_TRUE(commandLine.calls.isEmpty());
    EXPECT_TRUE(effects.calls.isEmpty());
}

TEST_F(OSCCommands, GoWordsAndGoToCue)
{
    show.cue(1);
    show.cue(5, 1, 10, 50);
    // GO with 0 is the release of a button and must not start a cue.
    run(QStringLiteral("GO"), {0.0f});
    EXPECT_FALSE(show.doc.liveCue()->isRunning());
    // %i writes the argument as a whole number, so 5.0 makes "GO:5".
    run(QStringLiteral("GO:%i"), {5.0f});
    ASSERT_TRUE(show.doc.liveCue()->currentCue());
    EXPECT_FLOAT_EQ(show.doc.liveCue()->currentCue()->number(), 5);
}

} // namespace
