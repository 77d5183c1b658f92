/*
 * Sends OSC messages to the dispatcher and checks which handler their address reaches: channel and
 * DMX levels, keys, command texts, faders, the user's action table, or show control, which answers
 * only with its preference on. Results are read from the live cue and the recorded commandLine and
 * effects calls. Preferences must be set before the message they affect. Time comes from the
 * fixture's clock, which tests advance by hand instead of waiting. While a question is open, the
 * dispatcher lets an answer through and drops or logs the rest.
 */
#include "RemoteShowFixture.h"

#include "foundation/CTLog.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

using namespace tessaline;
using namespace tessaline::test;

namespace {

using OSCDispatch = RemoteShow;

TEST_F(OSCDispatch, ChannelFastPathSetsTheLevelOfTheNextPacket)
{
    receive(QStringLiteral("/qzchannel/5"), {0.5f});
    EXPECT_DOUBLE_EQ(liveLevel(5), 50);
    pass();
    EXPECT_EQ(out->levels[4], 128);
}

TEST_F(OSCDispatch, ChannelFastPathTakesOnlyChannelNumbers)
{
    // The part after the last slash has to be a channel number as a whole. "5;record:1" and "5@9"
    // must not be cut down to channel 5, which is why its level is checked below along with its
    // neighbours.
    for (const char *address : {"/qzchannel/5;record:1", "/qzchannel/5@9", "/qzchannel/x", "/qzchannel/-1"})
        receive(QString::fromLatin1(address), {0.5f});
    EXPECT_TRUE(commandLine.calls.isEmpty());
    for (int channel = 1; channel <= 10; ++channel)
        EXPECT_DOUBLE_EQ(liveLevel(channel), 0) << channel;
    EXPECT_FALSE(show.doc.undoManager().canUndo());
}

TEST_F(OSCDispatch, DMXAddressFormNamesUniverseAndSlotFromZero)
{
    // Slot 9 counted from zero is channel 10 in this patch, and its output is levels[9].
    receive(QStringLiteral("/0/dmx/9"), {0.5f});
    EXPECT_DOUBLE_EQ(liveLevel(10), 50);
    // Out of range: ignored with a log line.
    for (const char *address : {"/12/dmx/0", "/-1/dmx/0", "/0/dmx/512", "/0/dmx/-1"})
        receive(QString::fromLatin1(address), {1.0f});
    // "/12/dmx/0" and "/-1/dmx/0" name slot 0 of universes out of range; had either been folded
    // onto the first universe, channel 1 would now be at full.
    EXPECT_DOUBLE_EQ(liveLevel(1), 0);
    pass();
    EXPECT_EQ(out->levels[9], 128);
}

TEST_F(OSCDispatch, KeysTypeOnlyOnPress)
{
    // Both address forms lead to the same keys. Enter is typed as a carriage return, clear as an
    // escape character and a digit as itself; the 5 sent with 0 is a release and types nothing.
    receive(QStringLiteral("/tessaline/key/enter"), {1.0f});
    receive(QStringLiteral("/tessaline/key/5"), {0.0f});
    receive(QStringLiteral("/key.tessaline/clear"), {1.0f});
    receive(QStringLiteral("/key.tessaline/7"), {1.0f});
    EXPECT_EQ(commandLine.calls, (QStringList{QStringLiteral("key:\r"), QStringLiteral("key:\x1b"),
                                              QStringLiteral("key:7")}));
}

TEST_F(OSCDispatch, CommandAddresses)
{
    receive(QStringLiteral("/cmd.tessaline/1>5;record"), {1.0f});
    // The record in the address is queued. Without draining here it would be recorded after
    // "cue:3" and the expected order below would not hold.
    drainEvents();
    // With nothing after the address, the command is taken from the text argument.
    QZOSCMessage withText(QStringLiteral("/cmd.tessaline"));
    withText.addArgument(QZOSCArgument::argumentWithString(QStringLiteral("cue:3")));
    remote.dispatcher().oscMessageReceived(withText);
    // The cmd1 form runs on a full press: 0.5 is ignored, 1 runs.
    receive(QStringLiteral("/cmd1.tessaline/ignored"), {0.5f});
    receive(QStringLiteral("/cmd1.tessaline/taken"), {1.0f});
    receive(QStringLiteral("/tessaline/touchosc/cmdbtn/btn"), {1.0f});
    // One encoder step is scaled to a tenth, so -1 becomes a change of -0.1.
    receive(QStringLiteral("/tessaline/touchosc/encoder"), {-1.0f});
    EXPECT_EQ(commandLine.calls, (QStringList{QStringLiteral("cmd:1>5"), QStringLiteral("record"),
                                              QStringLiteral("cmd:cue:3"), QStringLiteral("cmd:taken"),
                                              QStringLiteral("cmd:btn"), QStringLiteral("delta:-0.1")}));
    // The effects side is handed the whole address and does not go through the command line.
    receive(QStringLiteral("/fader.tessaline/2"), {0.5f});
    EXPECT_EQ(effects.calls, QStringList{QStringLiteral("/fader.tessaline/2")});
}

// A command text in the argument carries no value: its words act as they do
// for a press, as the address form with f 1 does.
TEST_F(OSCDispatch, ACommandInTheArgumentActsAsAPress)
{
    QZOSCMessage withText(QStringLiteral("/cmd.tessaline"));
    // "SEQStart" is accepted with a capital S and passed on as written.
    withText.addArgument(QZOSCArgument::argumentWithString(QStringLiteral("EFXstart:Chase;SEQStart:Walk")));
    remote.dispatcher().oscMessageReceived(withText);
    drainEvents();
    EXPECT_EQ(effects.calls, (QStringList{QStringLiteral("efx:EFXstart:Chase"), QStringLiteral("seq:SEQStart:Walk")}));
}

TEST_F(OSCDispatch, UserActionsRunInListOrder)
{
    remote.oscActions().addNewOSCAction() = QZOSCAction(QStringLiteral("/surface/a"), QStringLiteral("first"));
    remote.oscActions().addNewOSCAction() = QZOSCAction(QStringLiteral("/surface/b"), QStringLiteral("second"));
    remote.oscActions().addNewOSCAction() = QZOSCAction(QStringLiteral("/other"), QStringLiteral("third"));
    // The wildcard is in the incoming message, and the plain addresses in the table are matched
    // against it. Both /surface rows run, in table order, and /other does not.
    receive(QStringLiteral("/surface/*"), {1.0f});
    EXPECT_EQ(commandLine.calls, (QStringList{QStringLiteral("cmd:first"), QStringLiteral("cmd:second")}));
}

TEST_F(OSCDispatch, RepeatedStartsOfOneCueAreIgnoredForHalfASecond)
{
    setPreference("respond_to_qlab", true);
    show.cue(1);
    show.cue(5);
    const auto cue1 = show.doc.cues()->existingCueForCueNumber(1);
    // Gives -1 when there is no current cue, so a failed start shows as a wrong number instead of
    // a null access.
    const auto current = [&] { return show.doc.liveCue()->currentCue() ? show.doc.liveCue()->currentCue()->number() : -1.0f; };
    // Moves away from cue 5, so that another accepted start of it would be visible.
    const auto backToCue1 = [&] {
        show.live().stop();
        show.playback->setLiveCueCurrentCue(cue1);
    };
    receive(QStringLiteral("/cue/5/start"));
    EXPECT_FLOAT_EQ(current(), 5);
    backToCue1();
    clock->advance(0.3);
    // At 0.3 seconds the repeat falls inside the half second and cue 1 stays current. The next
    // comes at 0.7, only 0.4 after the ignored one, and is accepted: an ignored start does not
    // begin the wait anew.
    receive(QStringLiteral("/cue/5/start"));
    EXPECT_FLOAT_EQ(current(), 1);
    clock->advance(0.4);
    receive(QStringLiteral("/cue/5/start"));
    EXPECT_FLOAT_EQ(current(), 5);
}

TEST_F(OSCDispatch, ShowControlAddressesOnlyWithThePreference)
{
    show.cue(1);
    // With the preference still off, neither address may have an effect. The list at the end would
    // also show a call from here.
    receive(QStringLiteral("/cue/1/what"), {});
    receive(QStringLiteral("/go"), {1.0f});
    EXPECT_FALSE(show.doc.liveCue()->isRunning());
    setPreference("respond_to_qlab", true);
    QZOSCMessage what(QStringLiteral("/cue/1/what"));
    what.addArgument(QZOSCArgument::argumentWithString(QStringLiteral("Sunrise")));
    remote.dispatcher().oscMessageReceived(what);
    receive(QStringLiteral("/cue/1/uptime"), {2.5f});
    // Cue 9 does not exist, and the last message has no text to set; neither adds a call.
    receive(QStringLiteral("/cue/9/uptime"), {2.5f});
    receive(QStringLiteral("/cue/1/what"), {});
    EXPECT_EQ(commandLine.calls,
              (QStringList{QStringLiteral("1:what=Sunrise"), QStringLiteral("1:uptime=2.5")}));
}

TEST_F(OSCDispatch, OpenQuestionTakesOnlyRemoteEnterAndClear)
{
    remote.warningAlert().setSlice(std::chrono::milliseconds(20));
    // The question below blocks until it is answered, so these messages are set up beforehand and
    // delivered by the event loop that runs while it waits.
    QTimer::singleShot(0, [&] {
        receive(QStringLiteral("/tessaline/key/5"), {1.0f});
        receive(QStringLiteral("/go"), {1.0f});
    });
    // Answered while the question is open.
    const AnswerWhenDismissable enter(remote.warningAlert(), sheet,
                                      [&] { receive(QStringLiteral("/key.tessaline/enter"), {1.0f}); });
    const bool answer = remote.warningAlert().shouldReplaceExistingWithMessageForMerge(QStringLiteral("Cue 3 exists"), false);
    EXPECT_TRUE(answer);
    // Empty for two reasons: the 5 was dropped, and the Enter that answered the question was not
    // typed as well.
    EXPECT_TRUE(commandLine.calls.isEmpty());
    EXPECT_FALSE(sheet.visible);
    EXPECT_FALSE(remote.warningAlert().hasExistingWarningAlert());
}

// What an open question keeps from running is not lost unseen: a command
// and a level each leave a line in the log (a fader's stream of levels for
// one address, one line).
TEST_F(OSCDispatch, CommandsAndLevelsIgnoredWhileAQuestionIsOpenAreLogged)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("test.log"));
    // The log has to be started before the messages arrive, and is ended before the file is read
    // so that its lines are there.
    CTLog::beginSharedCTLogWithPathStartMessage(path, QStringLiteral("test"));
    remote.warningAlert().setSlice(std::chrono::milliseconds(20));
    QTimer::singleShot(0, [&] {
        receive(QStringLiteral("/cmd.tessaline/GO"), {1.0f});
        // Three levels for one address imitate a moving fader; the count at the end expects a
        // single line for them.
        for (float level : {0.1f, 0.2f, 0.3f})
            receive(QStringLiteral("/qzchannel/5"), {level});
        receive(QStringLiteral("/1/dmx/9"), {0.5f});
    });
    const AnswerWhenDismissable enter(remote.warningAlert(), sheet,
                                      [&] { receive(QStringLiteral("/key.tessaline/enter"), {1.0f}); });
    EXPECT_TRUE(remote.warningAlert().shouldReplaceExistingWithMessageForMerge(QStringLiteral("Cue 3 exists"), false));
    EXPECT_TRUE(commandLine.calls.isEmpty());
    CTLog::endSharedCTLog();
    QFile log(path);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    for (const char *address : {"/cmd.tessaline/GO", "/qzchannel/5", "/1/dmx/9"})
        EXPECT_TRUE(text.contains(QByteArray("OSC: ") + address + " ignored: a question is open")) << address << text.constData();
    EXPECT_EQ(text.count("/qzchannel/5 ignored"), 1);
}

TEST_F(OSCDispatch, IgnoredZCommandsAreNotDispatched)
{
    setPreference("osc_ignore_zcommand", true);
    // A press that would otherwise type "z", as other keys do with the value 1.
    receive(QStringLiteral("/tessaline/key/z"), {1.0f});
    EXPECT_TRUE(commandLine.calls.isEmpty());
}

} // namespace
