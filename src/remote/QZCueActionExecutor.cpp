/*
 * Carries out a cue's actions by turning the type and parameter text into calls on the show's
 * MIDI, OSC, effects, command-line and script interfaces. executeCueAction() picks the handler,
 * which splits the text and drops what does not have the expected fields. Several interfaces are
 * optional pointers, so an action whose interface is absent does nothing. Park actions reach the
 * command line at once, while command actions are queued on the main thread.
 * externalShowControlGo() stands apart: it announces the live cue to other equipment.
 */
#include "remote/QZCueActionExecutor.h"

#include "cues/QZCue.h"
#include "cues/QZCueAction.h"
#include "cues/QZLiveCue.h"
#include "document/QZCueDocument.h"
#include "platform/CTNumberText.h"
#include "platform/CTUserDefaults.h"
#include "platform/MainThread.h"
#include "playback/QZDocumentPlayback.h"
#include "playback/QZLiveController.h"
#include "remote/QZOSCDestinations.h"
#include "remote/QZOSCSenderInterface.h"
#include "remote/QZRemoteCommandLine.h"
#include "remote/QZRemoteEffects.h"
#include "remote/QZRemoteMIDIOut.h"
#include "remote/QZRemoteShow.h"

#include <memory>

namespace tessaline {

namespace {

// The MIDI and effect codes the cue model does not name.
enum ActionType {
    kMIDIProgram = 21,
    kMIDIControl = 22,
    kMIDINoteOn = 23,
    kMIDINoteOff = 24,
    kMIDIUpControl = 25,
    kMIDIDownControl = 26,
    // First and last of a contiguous range; the dispatcher forwards any code within it unchanged
    // to the effects interface.
    kEffectFirst = 41,
    kEffectLast = 46,
};

// "a-b": initial a, target b; a single number n: initial 0 (up) or n (down).
void controlChangeValues(const QString &text, bool up, int *initial, int *target)
{
    // "10-90" gives 10 to 90 in either direction. A single "64" gives 0 to 64 going up and 64 to 0
    // going down.
    const QStringList values = text.split(u'-');
    if (values.size() == 2) {
        *initial = intValue(values[0]);
        *target = intValue(values[1]);
    } else {
        *initial = up ? 0 : intValue(text);
        *target = up ? intValue(text) : 0;
    }
}

} // namespace

// The type alone selects the branch, and a type that matches none is ignored. The MIDI and effect
// branches test ranges, so a new code placed inside one of them would be taken by that branch.
void QZCueActionExecutor::executeCueAction(const QZCueAction &action)
{
    const int type = action.actionType();
    const QString &parameter = action.parameter();
    if (type == QZCueAction::kMSCAction) {
        executeMSCAction(parameter);
    } else if (type == QZCueAction::kOSCAction) {
        executeOSCActionParameterString(parameter);
    } else if (type >= kMIDIProgram && type <= kMIDIDownControl) {
        executeMIDICueAction(type, parameter);
    } else if (type >= kEffectFirst && type <= kEffectLast) {
        if (m_show.effects)
            m_show.effects->executeEffectAction(type, parameter);
    } else if (type == QZCueAction::kSEQStartAction || type == QZCueAction::kSEQStopAction) {
        if (m_show.effects)
            m_show.effects->executeSequenceAction(type, parameter);
    } else if (type == QZCueAction::kParkAction || type == QZCueAction::kUnparkAction) {
        executeParkAction(type, parameter);
    } else if (type == QZCueAction::kCommandAction) {
        doExecuteCommandCueAction(parameter);
    } else if (type == QZCueAction::kScriptAction) {
        if (m_scriptRunner)
            m_scriptRunner(parameter);
    }
}

// Accepts three or four fields separated by slashes and ignores other counts. The four-field form
// passes its first two fields in swapped order: "1/2/3/4" calls the device variant with 2, 1, 3
// and "4".
void QZCueActionExecutor::executeMSCAction(const QString &parameter)
{
    QZRemoteMIDIOut *out = m_show.midiOut;
    if (!out)
        return;
    const QStringList f = parameter.split(u'/');
    if (f.size() == 3)
        out->sendMSCCommandFormatString(intValue(f[0]), intValue(f[1]), f[2]);
    else if (f.size() == 4)
        out->sendMSCCommandDeviceFormatString(intValue(f[1]), intValue(f[0]), intValue(f[2]), f[3]);
}

// Takes either a bare address, sent with the value 1, or a destination and a message joined by a
// tilde.
void QZCueActionExecutor::executeOSCActionParameterString(const QString &parameter)
{
    const auto sender = QZOSCSenderInterface::sharedOSCSenderInterface();
    if (!sender)
        return;
    // This test comes first, so a tilde inside a text that starts with a slash does not make it a
    // destination.
    if (parameter.startsWith(u'/')) {
        QZOSCSenderInterface::sendOSCMessageValue(parameter, 1.0f);
    } else if (const qsizetype tilde = parameter.indexOf(u'~'); tilde >= 0) {
        // The destinations are read from the document on each call, so the lookup uses their
        // current settings. "desk~/go" looks up "desk" and sends it "/go"; an unknown destination
        // sends nothing.
        QZOSCDestinations destinations;
        destinations.readFromDocument(m_show.document);
        if (const auto destination = destinations.destinationForString(parameter.left(tilde)))
            sender->sendToDestinationString(*destination, parameter.mid(tilde + 1));
    }
}

// Brings the parameter to one shape, channel first, and then sends the message for the type.
void QZCueActionExecutor::executeMIDICueAction(int type, const QString &parameter)
{
    QZRemoteMIDIOut *out = m_show.midiOut;
    if (!out)
        return;
    QStringList f = parameter.split(u'/');
    // Without a channel field the configured output channel is used.
    const int fields = type == kMIDIProgram ? 1 : 2;
    // After this step f[0] is always the channel. For a note-on, "60/100" with output channel 1
    // becomes "1/60/100", while "2/60/100" keeps its own channel 2. Any other number of fields is
    // dropped, so the indexing below stays in range.
    if (f.size() == fields)
        f.prepend(QString::number(out->channel()));
    else if (f.size() != fields + 1)
        return;
    const int channel = intValue(f[0]);
    switch (type) {
    case kMIDIProgram: out->sendProgramChangeChannel(intValue(f[1]), channel); break;
    case kMIDIControl: out->sendControlChangeValueChannel(intValue(f[1]), intValue(f[2]), channel); break;
    case kMIDINoteOn: out->sendNoteOnVelocityChannel(intValue(f[1]), intValue(f[2]), channel); break;
    case kMIDINoteOff: out->sendNoteOffVelocityChannel(intValue(f[1]), intValue(f[2]), channel); break;
    // The dispatcher's range leaves just the up and down controls for this case. In "7/10-90" the
    // controller is 7 and the last field holds the start and end values.
    default: {
        int initial = 0, target = 0;
        const bool up = type == kMIDIUpControl;
        controlChangeValues(f[2], up, &initial, &target);
        up ? out->setUpControlChange(channel, intValue(f[1]), initial, target)
           : out->setDownControlChange(channel, intValue(f[1]), initial, target);
    }
    }
}

// Rewrites the parameter as command-line text, so parking goes through the same interpreter as
// typed commands.
void QZCueActionExecutor::executeParkAction(int type, const QString &parameter)
{
    if (!m_show.commandLine)
        return;
    // No channel (they were all deleted): a bare "@Park" would act on the
    // channels last typed.
    if (parameter.section(u'@', 0, 0).trimmed().isEmpty())
        return;
    if (type == QZCueAction::kUnparkAction) {
        m_show.commandLine->interpretExternalCommandString(parameter + QLatin1String("@Park"));
        return;
    }
    // The level moves behind the park word: "5@50" becomes "5@Park50". Without exactly one "@" no
    // command is run.
    const QStringList parts = parameter.split(u'@');
    if (parts.size() == 2)
        m_show.commandLine->interpretExternalCommandString(parts[0] + QLatin1String("@Park") + parts[1]);
}

// Queues the command instead of running it inside the current call. The closure captures the
// command line and playback directly, not this object, so it touches neither before its liveness
// check.
void QZCueActionExecutor::doExecuteCommandCueAction(const QString &command)
{
    QZRemoteCommandLine *commandLine = m_show.commandLine;
    // Nothing to run (its channels were all deleted): an empty text would
    // clear what the operator is typing.
    if (!commandLine || command.trimmed().isEmpty())
        return;
    // The command line belongs to the show, which outlives its queued work
    // only while it is open: the closure checks the show is still there.
    // A GO the command asks for (GoToCue:) is the cue's own, however soon
    // after the GO that ran the cue.
    postToMainThread([commandLine, command, &playback = m_show.playback, alive = std::weak_ptr<int>(m_alive)] {
        // expired() does not keep anything alive, so the check is enough only while the show is
        // torn down on this same thread.
        if (alive.expired())
            return;
        // Must stay in scope across the next call, because the command may trigger its GO from
        // inside the interpreter.
        const QZLiveController::ActionGo asked(playback.liveController());
        commandLine->interpretExternalCommandString(command);
    });
}

// Sends the live cue's number over MIDI, when there is an output, and to the OSC destinations,
// provided the user setting is on. It reads the current cue, so it has to be called after the live
// cue has changed.
void QZCueActionExecutor::externalShowControlGo()
{
    if (!CTUserDefaults::standardUserDefaults().boolForKey(QStringLiteral("enable_extShowControl")))
        return;
    const auto cue = m_show.document.liveCue()->currentCue();
    const QString number = cue ? cue->numberString() : QString();
    if (m_show.midiOut)
        m_show.midiOut->sendMSCCommandString(1, number);
    QZOSCDestinations destinations;
    destinations.readFromDocument(m_show.document);
    // Cue number 12 goes out as "/cue/12/start", the same form the console itself accepts for
    // starting a cue.
    destinations.sendExternalShowControlMessage(QStringLiteral("/cue/%1/start").arg(number));
}

} // namespace tessaline
