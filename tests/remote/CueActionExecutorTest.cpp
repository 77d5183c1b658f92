/*
 * Runs the text of cue actions through the remote control and checks what arrives at the MIDI,
 * command line and effect recorders, or at a real OSC listener. The first tests hand over single
 * actions directly, the later ones fire cues with a go. Some results come at once and others only
 * after the event loop has run, so the order of checks and drains matters.
 */
#include "OscDump.h"
#include "RemoteShowFixture.h"

#include "cues/QZCueAction.h"
#include "remote/QZOSCDestinations.h"
#include "remote/QZOSCSenderInterface.h"

using namespace tessaline;
using namespace tessaline::test;

namespace {

using CueActions = RemoteShow;

// Goes straight to the executor, so no cue, go or fade is involved.
void execute(QZRemoteControl &remote, const char *text)
{
    remote.cueActions().executeCueAction(QZCueAction(QString::fromLatin1(text)));
}

TEST_F(CueActions, MIDIAndMSCFieldCounts)
{
    // Thirteen actions give eleven calls: msc:1/1 and midi-cc:7 have too few fields and send
    // nothing. An extra leading field is the MSC device or the MIDI channel, and without one the
    // channel is 9 here. A single fade value is the start going down, 80-0, and the end going up,
    // 0-90.
    for (const char *text : {"msc:1/1/5", "msc:1/1", "msc:3/1/1/7", "midi-cc:7/100", "midi-cc:2/7/100",
                             "midi-cc:7", "midi-pc:4", "midi-pc:3/4", "midi-on:60/100", "midi-off:2/60/0",
                             "midi-downcc:7/80", "midi-upcc:7/20-90", "midi-upcc:1/7/90"})
        execute(remote, text);
    EXPECT_EQ(midi.calls, (QStringList{QStringLiteral("msc 1 1 5"), QStringLiteral("msc 1 dev3 1 7"),
                                       QStringLiteral("cc 7=100 ch9"), QStringLiteral("cc 7=100 ch2"),
                                       QStringLiteral("pc 4 ch9"), QStringLiteral("pc 4 ch3"),
                                       QStringLiteral("on 60 100 ch9"), QStringLiteral("off 60 0 ch2"),
                                       QStringLiteral("down ch9 7 80-0"), QStringLiteral("up ch9 7 20-90"),
                                       QStringLiteral("up ch1 7 0-90")}));
}

TEST_F(CueActions, ParkCommandsEffectsAndSequences)
{
    for (const char *text : {"park:1@50", "park:12", "unpark:12", "command:1>3@FL", "EFXstart:Chase",
                             "EFXrate:Chase@50", "SEQstop:Walk"})
        execute(remote, text);
    // Checked before the drain: the park commands have arrived by now, while the command action
    // shows up only once events are handled.
    EXPECT_EQ(commandLine.calls, (QStringList{QStringLiteral("cmd:1@Park50"), QStringLiteral("cmd:12@Park")}));
    drainEvents();
    EXPECT_EQ(commandLine.calls.last(), QStringLiteral("cmd:1>3@FL"));
    EXPECT_EQ(effects.calls, (QStringList{QStringLiteral("efx41:Chase"), QStringLiteral("efx46:Chase@50"),
                                          QStringLiteral("seq52:Walk")}));
}

TEST_F(CueActions, EveryGoReachesExternalShowControlOnlyWithThePreference)
{
    show.cue(4);
    show.cue(6);
    show.live().setGoCueFieldText(QStringLiteral("4"));
    show.live().go();
    EXPECT_TRUE(midi.calls.isEmpty());
    // The same kind of go sent nothing before; from here on, directgo also sends its cue number.
    setPreference("enable_extShowControl", true);
    clock->advance(1);
    show.live().setStagedCueForGo(6);
    show.live().directgo();
    EXPECT_EQ(midi.calls, QStringList{QStringLiteral("msc 1 6")});
}

TEST_F(CueActions, OSCActionOfACueReachesItsNamedDestinationOnGo)
{
    OscDump dump;
    ASSERT_TRUE(QZOSCSenderInterface::initSharedOSCSenderInterfaceWithString(
        QStringLiteral("127.0.0.1:%1").arg(dump.port())));
    // Nothing is tested until the listener has shown one message, so a slow start cannot lose the
    // cue's own.
    ASSERT_TRUE(dump.waitForLine(QStringLiteral("/ready"),
                                 [] { QZOSCSenderInterface::sendOSCMessageValue(QStringLiteral("/ready"), 1); }));
    QZOSCDestinations destinations;
    destinations.setDestinations(
        {QZOSCDestination::destinationWithLabelAddressPort(QStringLiteral("lights"), QStringLiteral("127.0.0.1"), dump.port())});
    destinations.writeToDocument(show.doc);
    // The text before the tilde names the destination and the rest is the OSC address. Without a
    // tilde the message goes through the shared sender.
    show.cue(1)->setActionsWithString(QStringLiteral("osc:lights~/lx/go;osc:plain;osc:/direct"));
    show.playback->setLiveCueNextCue(show.doc.cues()->existingCueForCueNumber(1));
    show.live().go();
    EXPECT_TRUE(dump.waitForLine(QStringLiteral("/direct")));
    EXPECT_TRUE(dump.waitForLine(QStringLiteral("/lx/go")));
    // The sender is shared beyond this test and would stay open after it.
    QZOSCSenderInterface::closeSharedOSCSenderInterface();
    // Both routes end at the same listener, so a count of one shows that the named message did not
    // go out through the shared sender as well.
    EXPECT_EQ(dump.output().count(QStringLiteral("/lx/go")), 1);
}

} // namespace
