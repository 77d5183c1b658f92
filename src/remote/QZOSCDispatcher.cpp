#include "remote/QZOSCDispatcher.h"

#include "document/QZCueDocument.h"
#include "foundation/CTLog.h"
#include "platform/CTNumberText.h"
#include "platform/CTUserDefaults.h"
#include "playback/QZDocumentPlayback.h"
#include "playback/QZLiveController.h"
#include "remote/QZOSCActions.h"
#include "remote/QZOSCCommandExecutor.h"
#include "remote/QZOSCSenderInterface.h"
#include "remote/QZRemoteCommandLine.h"
#include "remote/QZRemoteEffects.h"
#include "remote/QZRemoteShow.h"
#include "remote/QZWarningAlert.h"
#include "remote/RemoteCommandStrings.h"

namespace tessaline {

namespace {

bool preference(const char *key)
{
    return CTUserDefaults::standardUserDefaults().boolForKey(QString::fromLatin1(key));
}

} // namespace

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
    const int parts = message.addressCount();
    if (preference("osc_ignore_zcommand") && message.lastAddressPart() == QLatin1String("z")) {
        QZOSCSenderInterface::forwardOSCMessage(message);
        return;
    }
    if (m_alert.hasExistingWarningAlert()) {
        const QString key = message.lastAddressPart();
        if (parts == 2 && first == QLatin1String("key.tessaline")
            && (key == QLatin1String("enter") || key == QLatin1String("clear")) && message.floatAtIndex(0) > 0)
            m_alert.dismissExistingWarningAlert(key == QLatin1String("enter"));
        return;
    }
    if (first == QLatin1String("tessaline")) {
        tessalineOSCMessageReceived(message);
    } else if (first == QLatin1String("cmd.tessaline")) {
        if (parts == 2)
            tessalineCommandsOSCMessageReceivedCommands(message, message.lastAddressPart());
        else if (message.argumentIsStringAtIndex(0))
            tessalineCommandsOSCMessageReceivedCommands(message, message.stringAtIndex(0));
    } else if (first == QLatin1String("fader.tessaline")) {
        if (m_show.effects)
            m_show.effects->faderOSCMessageReceived(message);
    } else if (parts == 2 && first == QLatin1String("qzchannel")) {
        const QString channel = message.lastAddressPart();
        if (!isChannelNumberText(channel)) {
            CTLog::log(QStringLiteral("OSC: /qzchannel/%1 names no channel.").arg(channel));
            return;
        }
        runTemporaryAction(channel + stringWithFormat("@%f", double(message.percentageAtIndex(0))), message);
    } else if (preference("respond_to_qlab") && showControlMessageReceived(message)) {
        return;
    } else if (parts == 2 && first == QLatin1String("key.tessaline")) {
        tessalineKeyOSCMessageReceived(message);
    } else if (parts == 2 && first == QLatin1String("cmd1.tessaline")) {
        if (message.floatAtIndex(0) == 1.0f)
            tessalineCommandsOSCMessageReceivedCommands(message, message.lastAddressPart());
    } else if (parts == 3 && message.addressPartAt(1) == QLatin1String("dmx")) {
        m_executor.doSimpleDimmerAtOSCCommand(message);
    } else {
        std::vector<QZOSCAction> matching = m_actions.actionsMatchingMessage(message);
        for (QZOSCAction &action : matching) {
            action.beginActionWithMessage(message);
            m_executor.executeOSCActionCommand(action);
        }
        if (matching.empty())
            QZOSCSenderInterface::forwardOSCMessage(message);
    }
}

void QZOSCDispatcher::tessalineOSCMessageReceived(const QZOSCMessage &message)
{
    const QString second = message.addressPartAt(1);
    if (second == QLatin1String("key"))
        tessalineKeyOSCMessageReceived(message);
    else if (second == QLatin1String("touchosc"))
        tessalineTouchOSCMessageReceived(message);
}

void QZOSCDispatcher::tessalineCommandsOSCMessageReceivedCommands(const QZOSCMessage &message,
                                                                   const QString &commands)
{
    for (const QString &piece : commandPiecesOfString(commands))
        runTemporaryAction(piece, message);
}

void QZOSCDispatcher::tessalineKeyOSCMessageReceived(const QZOSCMessage &message)
{
    if (message.floatAtIndex(0) != 1.0f || !m_show.commandLine)
        return;
    m_show.commandLine->addCharacterFromOSCStringToCommandLine(commandLineTextForKey(message.lastAddressPart()));
}

void QZOSCDispatcher::tessalineTouchOSCMessageReceived(const QZOSCMessage &message)
{
    const QString third = message.addressPartAt(2);
    if (third == QLatin1String("encoder")) {
        if (m_show.commandLine)
            m_show.commandLine->deltaLevels(message.floatAtIndex(0) > 0 ? 0.1 : -0.1);
    } else if (message.addressCount() == 4 && third == QLatin1String("cmdbtn") && message.floatAtIndex(0) == 1.0f) {
        tessalineCommandsOSCMessageReceivedCommands(message, message.lastAddressPart());
    }
}

bool QZOSCDispatcher::showControlMessageReceived(const QZOSCMessage &message)
{
    const QString first = message.firstAddressPart();
    QZDocumentPlayback &playback = m_show.playback;
    if (message.addressCount() == 3 && first == QLatin1String("cue")) {
        const QString number = message.addressPartAt(1);
        const QString what = message.lastAddressPart();
        if (what == QLatin1String("start")) {
            const double n = floatValue(number);
            const double now = m_clock->now();
            if (n != m_lastCueStarted || !m_lastCueStartedAtTime || now - *m_lastCueStartedAtTime >= kRepeatedStartInterval) {
                m_lastCueStarted = n;
                m_lastCueStartedAtTime = now;
                QZOSCMessage start;
                start.addArgument(QZOSCArgument::argumentWithFloat(float(n)));
                runTemporaryAction(QStringLiteral("START"), start);
            }
            return true;
        }
        if (what == QLatin1String("pause") || what == QLatin1String("stop")) {
            QZOSCMessage gate;
            gate.addArgument(QZOSCArgument::argumentWithInt(1));
            runTemporaryAction(what == QLatin1String("pause") ? QStringLiteral("HOLD") : QStringLiteral("STOP"), gate);
            return true;
        }
        static const QStringList fields = {QStringLiteral("what"), QStringLiteral("when"), QStringLiteral("uptime"),
                                           QStringLiteral("downtime"), QStringLiteral("follow")};
        if (!fields.contains(what))
            return false;
        const auto cue = m_show.document.cueForNumberString(number);
        const bool text = what == QLatin1String("what") || what == QLatin1String("when");
        if (cue && m_show.commandLine && (!text || message.argumentCount() > 0)) {
            const QZOSCArgument *argument = message.argumentAtIndex(0);
            const QString value = text ? message.stringAtIndex(0)
                                       : QString::number(argument ? argument->numberValue() : 0.0);
            m_show.commandLine->setCueField(cue, what, value);
        }
        return true;
    }
    QZLiveController &live = playback.liveController();
    if (first == QLatin1String("panic")) {
        playback.stopAll();
    } else if (first == QLatin1String("go")) {
        live.go();
    } else if (first == QLatin1String("stop")) {
        live.stop();
    } else if (first == QLatin1String("pause")) {
        live.hold();
    } else if (first == QLatin1String("togglePause")) {
        live.toggleHold();
    } else if (first == QLatin1String("quickmode")) {
        const bool zero = message.floatAtIndex(0) == 0;
        if (live.quickmode() == zero)
            live.toggleQuickmode();
    } else {
        return false;
    }
    return true;
}

void QZOSCDispatcher::runTemporaryAction(const QString &command, const QZOSCMessage &message)
{
    QZOSCAction action(QString(), command);
    action.beginActionWithMessage(message);
    m_executor.executeOSCActionCommand(action);
}

} // namespace tessaline
