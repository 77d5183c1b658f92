/*
 * Sorts each received message by its address and turns it into a console action, often by wrapping
 * a command text in a temporary QZOSCAction that the executor runs. oscMessageReceived first
 * refuses non-finite numbers and lets an open question hold back all but its answer, then tries
 * the address families in a fixed order. Show-control addresses act on the playback, the live
 * controller or the command line, or become temporary commands. Between messages it remembers the
 * last started cue with its time, and the last ignored level address.
 */
#include "remote/QZOSCDispatcher.h"

#include "cues/QZCue.h"
#include "cues/QZCueList.h"
#include "cues/QZCueNumberText.h"
#include "document/QZCueDocument.h"
#include "foundation/CTLog.h"
#include "foundation/CTRepeatedLog.h"
#include "platform/CTNumberText.h"
#include "platform/CTUserDefaults.h"
#include "playback/QZDocumentPlayback.h"
#include "playback/QZLiveController.h"
#include "remote/OSCAddressTable.h"
#include "remote/QZOSCActions.h"
#include "remote/QZOSCCommandExecutor.h"
#include "remote/QZOSCInbox.h"
#include "remote/QZOSCSenderInterface.h"
#include "remote/QZRemoteCommandLine.h"
#include "remote/QZRemoteEffects.h"
#include "remote/QZRemoteShow.h"
#include "remote/QZWarningAlert.h"
#include "remote/RemoteCommandStrings.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace tessaline {

namespace {

bool preference(const char *key)
{
    // Looked up at each call; no setting is cached here.
    return CTUserDefaults::standardUserDefaults().boolForKey(QString::fromLatin1(key));
}

// The address's word of the table at index.
QLatin1String word(OSCAddress address, int index)
{
    return oscAddressWord(address, index);
}

int parts(OSCAddress address)
{
    return oscAddressPartCount(address);
}

} // namespace

// The show, actions, executor and alert are kept as references and must outlive the dispatcher.
// The clock is shared, and it must not be null because a cue start reads it unchecked.
QZOSCDispatcher::QZOSCDispatcher(QZRemoteShow &show, QZOSCActions &actions, QZOSCCommandExecutor &executor,
                                 QZWarningAlert &alert, std::shared_ptr<const QZPlaybackClock> clock)
    : m_show(show)
    , m_actions(actions)
    , m_executor(executor)
    , m_alert(alert)
    , m_clock(std::move(clock))
{
}

void QZOSCDispatcher::oscMessageReceived(const QZOSCMessage &message)
{
    const QString first = message.firstAddressPart();
    // This local hides the helper of the same name, which is why the calls below are written
    // tessaline::parts.
    const int parts = message.addressCount();
    // A level, a master or a time that is no number would read as 0 (a
    // blackout from one bad packet): refused with the reason.
    for (int i = 0; i < message.argumentCount(); ++i) {
        if (message.argumentIsNumberAtIndex(i) && !std::isfinite(message.floatAtIndex(i))) {
            CTRepeatedLog::log(QStringLiteral("OSC: %1 refused: its value %2 is not a finite number")
                                   .arg(message.addressPatternString().left(200))
                                   .arg(double(message.floatAtIndex(i))));
            return;
        }
    }
    // Comes before the question check, so these messages are still forwarded while a question is
    // open.
    if (preference("osc_ignore_zcommand") && message.lastAddressPart() == QLatin1String("z")) {
        QZOSCSenderInterface::forwardOSCMessage(message);
        return;
    }
    // While any question of the show is open, nothing programs it: only an
    // answer to a record question is taken.
    if (m_alert.hasExistingWarningAlert() || m_show.document.questions().open()) {
        const QString key = message.lastAddressPart();
        const bool enter = key == word(OSCAddress::KeyAnswer, 1);
        // The value must be above 0, so a key's release, sent as 0, answers nothing.
        if (parts == tessaline::parts(OSCAddress::KeyAnswer) && first == word(OSCAddress::KeyAnswer, 0)
            && (enter || key == word(OSCAddress::KeyAnswerCancel, 1)) && message.floatAtIndex(0) > 0)
            m_alert.dismissExistingWarningAlert(enter);
        else if (first == word(OSCAddress::Commands, 0) || isIgnoredLevelToLog(message))
            // A command (a GO among them) or a level is not lost unseen.
            CTRepeatedLog::log(QStringLiteral("OSC: %1 ignored: a question is open in the show window")
                           .arg(message.addressPatternString()));
        return;
    }
    // The first message that gets past the question check clears the memory, so a level ignored
    // during the next question is logged again even if its address is the same.
    m_lastIgnoredLevel.clear();
    if (first == word(OSCAddress::TessalineKey, 0)) {
        tessalineOSCMessageReceived(message);
    } else if (first == word(OSCAddress::Commands, 0)) {
        // Commands in the address run with the message's own arguments as their values; commands
        // in a text argument run as presses. Any other shape under this address ends here and is
        // not forwarded.
        if (parts == tessaline::parts(OSCAddress::Commands))
            tessalineCommandsOSCMessageReceivedCommands(message, message.lastAddressPart());
        else if (message.argumentIsStringAtIndex(0))
            tessalineCommandTextReceived(message);
    } else if (first == word(OSCAddress::Fader, 0)) {
        if (m_show.effects)
            m_show.effects->faderOSCMessageReceived(message);
    } else if (parts == tessaline::parts(OSCAddress::Channel) && first == word(OSCAddress::Channel, 0)) {
        const QString channel = message.lastAddressPart();
        // Checked first because the text becomes part of a command: channel 12 at 50 percent runs
        // as "12@50".
        if (!isChannelNumberText(channel)) {
            CTRepeatedLog::log(QStringLiteral("OSC: /qzchannel/%1 names no channel.").arg(channel.left(200)));
            return;
        }
        runTemporaryAction(channel + u'@' + stringFromDouble(double(message.percentageAtIndex(0))), message);
    } else if (preference("respond_to_qlab") && showControlMessageReceived(message)) {
        // The condition itself has already acted on the message or refused it. When it returns
        // false, the branches below still get their chance.
        return;
    } else if (parts == tessaline::parts(OSCAddress::Key) && first == word(OSCAddress::Key, 0)) {
        tessalineKeyOSCMessageReceived(message);
    } else if (parts == tessaline::parts(OSCAddress::CommandsOnOne) && first == word(OSCAddress::CommandsOnOne, 0)) {
        // Exactly 1 runs the commands, so a button's release does nothing.
        if (message.floatAtIndex(0) == 1.0f)
            tessalineCommandsOSCMessageReceivedCommands(message, message.lastAddressPart());
    } else if (parts == tessaline::parts(OSCAddress::Dmx) && message.addressPartAt(1) == word(OSCAddress::Dmx, 1)) {
        // The part count and the second part alone decide, so a message of this shape never
        // reaches the show's user actions.
        m_executor.doSimpleDimmerAtOSCCommand(message);
    } else {
        // Every match runs, in the order returned. The vector is a local one, so an action that
        // changes the show's list does not disturb this loop.
        std::vector<QZOSCAction> matching = m_actions.actionsMatchingMessage(message);
        for (QZOSCAction &action : matching) {
            action.beginActionWithMessage(message);
            m_executor.executeOSCActionCommand(action);
        }
        if (matching.empty())
            QZOSCSenderInterface::forwardOSCMessage(message);
    }
}

bool QZOSCDispatcher::isIgnoredLevelToLog(const QZOSCMessage &message)
{
    // A fader moved while the question is open says so once, not at every step.
    if (!QZOSCInbox::isLevelMessage(message))
        return false;
    const QString address = message.addressPatternString();
    // Just the latest address is remembered: ignored levels for A, A, B, A give three log lines,
    // the last because B came between.
    if (address == m_lastIgnoredLevel)
        return false;
    m_lastIgnoredLevel = address;
    return true;
}

void QZOSCDispatcher::tessalineOSCMessageReceived(const QZOSCMessage &message)
{
    const QString second = message.addressPartAt(1);
    if (second == word(OSCAddress::TessalineKey, 1))
        tessalineKeyOSCMessageReceived(message);
    else if (second == word(OSCAddress::TouchEncoder, 1))
        tessalineTouchOSCMessageReceived(message);
}

QZOSCMessage QZOSCDispatcher::pressed(const QZOSCMessage &message)
{
    // The command text is the argument, so no value comes with it: the
    // commands act as they do for a button's press (/cmd.tessaline/GO f 1).
    QZOSCMessage press = message;
    press.setArguments({QZOSCArgument::argumentWithFloat(1.0f)});
    return press;
}

void QZOSCDispatcher::tessalineCommandsOSCMessageReceivedCommands(const QZOSCMessage &message,
                                                                   const QString &commands)
{
    // Each piece becomes an action of its own, in text order, and all of them see the same
    // arguments.
    for (const QString &piece : commandPiecesOfString(commands))
        runTemporaryAction(piece, message);
}

void QZOSCDispatcher::tessalineCommandTextReceived(const QZOSCMessage &message)
{
    const QZOSCMessage press = pressed(message);
    // The text is read from the original message, since press carries only the value 1.
    for (const QString &piece : commandPiecesOfString(message.stringAtIndex(0))) {
        // A press's 1 names no cue: START sent as text is refused with why.
        if (piece == QLatin1String("START"))
            m_executor.executeCommandWordPressed(piece, QZLiveController::Source::OSC);
        else
            runTemporaryAction(piece, press);
    }
}

void QZOSCDispatcher::tessalineKeyOSCMessageReceived(const QZOSCMessage &message)
{
    // A key types on exactly 1, so its release adds no second character.
    if (message.floatAtIndex(0) != 1.0f || !m_show.commandLine)
        return;
    m_show.commandLine->addCharacterFromOSCStringToCommandLine(commandLineTextForKey(message.lastAddressPart()));
}

void QZOSCDispatcher::tessalineTouchOSCMessageReceived(const QZOSCMessage &message)
{
    const QString third = message.addressPartAt(2);
    if (third == word(OSCAddress::TouchEncoder, 2)) {
        // Only the sign of the value counts: above 0 moves the levels by 0.1, anything else by
        // -0.1, however large the value is.
        if (m_show.commandLine)
            m_show.commandLine->deltaLevels(message.floatAtIndex(0) > 0 ? 0.1 : -0.1);
    } else if (message.addressCount() == parts(OSCAddress::TouchCommandButton)
               && third == word(OSCAddress::TouchCommandButton, 2) && message.floatAtIndex(0) == 1.0f) {
        tessalineCommandsOSCMessageReceivedCommands(message, message.lastAddressPart());
    }
}

bool QZOSCDispatcher::showControlMessageReceived(const QZOSCMessage &message)
{
    const QString first = message.firstAddressPart();
    QZDocumentPlayback &playback = m_show.playback;
    if (message.addressCount() == parts(OSCAddress::ShowCueStart) && first == word(OSCAddress::ShowCueStart, 0)) {
        const QString number = message.addressPartAt(1);
        const QString what = message.lastAddressPart();
        // The cue is read as every door reads one: "1,5", "1.0001" or "0.05"
        // name no cue of a show holding 1.5, 1 and 0.1.
        const auto named = [&](const std::shared_ptr<QZCueList> &list) {
            QZCueNumberText::Named cue = QZCueNumberText::cueNamed(list.get(), number, QZCueNumberText::Naming::Existing);
            if (!cue.refusal.isEmpty())
                CTRepeatedLog::log(QStringLiteral("OSC: %1 refused: %2").arg(message.addressPatternString().left(200), cue.refusal));
            return cue.cue;
        };
        if (what == word(OSCAddress::ShowCueStart, 2)) {
            // A number that names no cue still returns true: the message counts as taken, so it
            // reaches neither the user actions nor the forwarding.
            const auto cue = named(m_show.document.cues());
            if (!cue)
                return true;
            const double n = cue->number();
            const double now = m_clock->now();
            // Swallows a quick repeat of the same cue. With cue 5 started at 10.0 s, another start
            // at 10.3 s is ignored and leaves the stored time alone, and one at 10.5 s runs. A
            // different cue runs at once and replaces the stored one, so 5, 6, 5 in quick
            // succession gives three starts.
            if (n != m_lastCueStarted || !m_lastCueStartedAtTime || now - *m_lastCueStartedAtTime >= kRepeatedStartInterval) {
                m_lastCueStarted = n;
                m_lastCueStartedAtTime = now;
                // START gets the cue number as its argument, in place of whatever the sender
                // attached.
                QZOSCMessage start;
                start.addArgument(QZOSCArgument::argumentWithFloat(float(n)));
                runTemporaryAction(QStringLiteral("START"), start);
            }
            return true;
        }
        // The cue number in the address is not looked at for these two: HOLD and STOP run with a
        // value of 1, as for a button's press.
        const bool pause = what == word(OSCAddress::ShowCuePause, 2);
        if (pause || what == word(OSCAddress::ShowCueStop, 2)) {
            QZOSCMessage gate;
            gate.addArgument(QZOSCArgument::argumentWithInt(1));
            runTemporaryAction(pause ? QStringLiteral("HOLD") : QStringLiteral("STOP"), gate);
            return true;
        }
        static constexpr OSCAddress fields[] = {OSCAddress::ShowCueWhat, OSCAddress::ShowCueWhen,
                                                OSCAddress::ShowCueUptime, OSCAddress::ShowCueDowntime,
                                                OSCAddress::ShowCueFollow};
        // An unknown third word returns false, before any cue is looked up, so the show's own
        // actions may still match the address.
        if (std::none_of(std::begin(fields), std::end(fields), [&](OSCAddress f) { return what == word(f, 2); }))
            return false;
        const auto cue = named(m_show.document.currentCueList());
        const bool text = what == word(OSCAddress::ShowCueWhat, 2) || what == word(OSCAddress::ShowCueWhen, 2);
        // A text field without an argument is left as it is, so an empty message cannot wipe it. A
        // number field without one is set to 0.
        if (cue && m_show.commandLine && (!text || message.argumentCount() > 0)) {
            const QZOSCArgument *argument = message.argumentAtIndex(0);
            // QString::number keeps six significant digits, so a float 1.1, held as 1.10000002, is
            // entered as "1.1".
            const QString value = text ? message.stringAtIndex(0)
                                       : QString::number(argument ? argument->numberValue() : 0.0);
            m_show.commandLine->setCueField(cue, what, value);
        }
        return true;
    }
    // From here on the first address part alone decides, whatever the number of parts.
    QZLiveController &live = playback.liveController();
    if (first == word(OSCAddress::ShowPanic, 0)) {
        playback.stopAll();
    } else if (first == word(OSCAddress::ShowGo, 0)) {
        live.go(QZLiveController::Source::OSC);
    } else if (first == word(OSCAddress::ShowStop, 0)) {
        live.stop();
    } else if (first == word(OSCAddress::ShowPause, 0)) {
        live.hold();
    } else if (first == word(OSCAddress::ShowTogglePause, 0)) {
        live.toggleHold();
    } else if (first == word(OSCAddress::ShowQuickmode, 0)) {
        const bool zero = message.floatAtIndex(0) == 0;
        // The controller offers a toggle, so it is used only when the state differs from the
        // wanted one: on with value 0, or off with another value. Sending the same value twice
        // therefore changes nothing the second time.
        if (live.quickmode() == zero)
            live.toggleQuickmode();
    } else {
        return false;
    }
    return true;
}

void QZOSCDispatcher::runTemporaryAction(const QString &command, const QZOSCMessage &message)
{
    // The action has no address and is never added to the show's actions. It is given the message
    // before it is executed, in the same order as a user action, so that the command can use the
    // arguments.
    QZOSCAction action(QString(), command);
    action.beginActionWithMessage(message);
    m_executor.executeOSCActionCommand(action);
}

} // namespace tessaline
