/*
 * Turns the text of MIDI actions into work on the show. Pieces are split and conditional ones
 * resolved first; a piece is then a key press, a word for the OSC executor, or text for the
 * command line. Velocity 0 stands for a release throughout, which is why several paths do nothing
 * on it. The command line and the alert may both be null and are tested before use.
 */
#include "remote/QZMIDIRemoteLanguage.h"

#include "document/QZCueDocument.h"
#include "playback/QZDocumentPlayback.h"
#include "playback/QZLiveController.h"
#include "remote/QZMIDIAction.h"
#include "remote/QZOSCCommandExecutor.h"
#include "remote/QZRemoteCommandLine.h"
#include "remote/QZRemoteShow.h"
#include "remote/QZWarningAlert.h"
#include "remote/RemoteCommandStrings.h"

namespace tessaline {

namespace {
const QString kKeyPrefix = QStringLiteral("key=");
}

QZMIDIRemoteLanguage::QZMIDIRemoteLanguage(QZRemoteShow &show, QZOSCCommandExecutor &words, QZWarningAlert *alert)
    : m_show(show), m_words(words), m_alert(alert)
{
}

QStringList QZMIDIRemoteLanguage::piecesOfCommand(const QString &command) const
{
    return commandPiecesOfString(command);
}

// An ordinary piece comes back unchanged. A conditional one is chosen by velocity; when the off
// side is chosen, the action's velocity becomes 127, because a velocity left at 0 would read as a
// release and a chosen "key=" piece would then do nothing. An empty result means no side was
// chosen, and the velocity is left as it was.
std::optional<QString> QZMIDIRemoteLanguage::resolvePieceForAction(const QString &piece, QZMIDIAction &action) const
{
    if (!isConditionalPiece(piece))
        return piece;
    const bool on = action.velocity() != 0;
    const auto choice = conditionalPieceChoice(piece, on);
    if (choice && !on)
        action.setVelocity(127);
    return choice;
}

bool QZMIDIRemoteLanguage::executeMIDICommandWord(const QString &piece, QZMIDIAction &, float level, int velocity)
{
    if (piece.startsWith(kKeyPrefix)) {
        // A key acts when pressed, not when let go.
        if (velocity != 0)
            pressKeyVelocity(piece.mid(kKeyPrefix.size()), velocity);
        // A release counts as handled too, so the key piece is not passed on as a command word.
        return true;
    }
    return m_words.executeMIDICommandWord(piece, level, velocity);
}

void QZMIDIRemoteLanguage::pressKeyVelocity(const QString &key, int velocity)
{
    // "%v" is no key: the velocity itself replaces the number at the end of the command line.
    if (key == QLatin1String("%v")) {
        if (m_show.commandLine)
            m_show.commandLine->replaceNumberAtEndOfCommandLine(velocity);
        return;
    }
    // While an alert or a document question is open, keys past this point are not typed. "enter"
    // dismisses the alert with true, "clear" with false, and other keys are dropped.
    if ((m_alert && m_alert->hasExistingWarningAlert()) || m_show.document.questions().open()) {
        if (m_alert && (key == QLatin1String("enter") || key == QLatin1String("clear")))
            m_alert->dismissExistingWarningAlert(key == QLatin1String("enter"));
        return;
    }
    if (m_show.commandLine)
        m_show.commandLine->addCharacterFromOSCStringToCommandLine(commandLineTextForKey(key));
}

bool QZMIDIRemoteLanguage::stringRepresentsChannelAtCommand(const QString &piece) const
{
    // The namespace is spelled out because the member of the same name hides the free function;
    // without it this would call itself without end.
    return tessaline::stringRepresentsChannelAtCommand(piece);
}

QString QZMIDIRemoteLanguage::replaceVelocityArgumentsInStringLevelVelocity(const QString &piece, float level,
                                                                            int velocity) const
{
    return tessaline::replaceVelocityArgumentsInStringLevelVelocity(piece, level, velocity);
}

void QZMIDIRemoteLanguage::doSimpleChannelAtCommandMark(const QString &piece, bool mark)
{
    m_words.doSimpleChannelAtCommandMark(piece, mark);
}

// The fixed words are matched against the whole command, before "+" is stripped or "%v" filled in,
// and each returns at once. What is left is treated as command line text.
void QZMIDIRemoteLanguage::executeUIMIDIActionCommand(const std::shared_ptr<QZMIDIAction> &action)
{
    const QString &command = action->action();
    const int velocity = action->velocity();
    const float level = action->level();
    QZRemoteCommandLine *commandLine = m_show.commandLine;
    // "GO:" names a cue, often by the raw velocity ("GO:%v" on a pad): a
    // release (velocity 0) goes nowhere.
    if (command.startsWith(QLatin1String("GO:"))) {
        if (velocity == 0)
            return;
        // The velocity is passed as the level too, so the cue number comes from the raw 0 to 127
        // value and not from the scaled level.
        const QString number = tessaline::replaceVelocityArgumentsInStringLevelVelocity(command.mid(3), float(velocity),
                                                                                        velocity);
        // Go follows only when the cue was accepted as next; otherwise a mistyped number would run
        // whatever cue was already waiting.
        if (m_show.playback.setLiveCueNextCueWithNumberString(number))
            m_show.playback.liveController().go(QZLiveController::Source::MIDI);
        return;
    }
    // Channel-control words go to the channel controls with the level.
    if (command.startsWith(QLatin1String("CC"))) {
        if (commandLine)
            commandLine->channelControlCommand(command, level);
        return;
    }
    if (command.compare(QLatin1String("UNMARK"), Qt::CaseInsensitive) == 0) {
        if (commandLine)
            commandLine->unmarkLiveCue();
        return;
    }
    if (command == QLatin1String("record") || command == QLatin1String("record!")) {
        m_words.record(command.endsWith(u'!'));
        return;
    }
    if (command == QLatin1String("LIVE")) {
        m_show.document.setModeToLive(true);
        return;
    }
    QString text = command;
    // "+" runs on a press only.
    if (text.startsWith(u'+')) {
        if (velocity == 0)
            return;
        text.remove(0, 1);
    }
    // Here "%v" is the level with up to seven significant digits, 0.5 giving "0.5". It is filled
    // in before the "IF" split, so either side may contain it.
    text.replace(QLatin1String("%v"), QString::number(double(level), 'g', 7));
    // "IF" on-text "|" off-text, by the level; without "|" nothing runs.
    if (text.startsWith(QLatin1String("IF"))) {
        const QString rest = text.mid(2);
        const qsizetype bar = rest.indexOf(u'|');
        // "IFgo|stop" gives "go" at level 1 and "stop" at level 0.
        text = bar < 0 ? QString() : (level > 0 ? rest.left(bar) : rest.mid(bar + 1));
        if (text.isEmpty())
            return;
    }
    m_words.switchToLiveIfAsked();
    if (commandLine)
        commandLine->interpretExternalCommandString(text);
}

} // namespace tessaline
