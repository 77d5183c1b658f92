#include "remote/QZMIDIRemoteLanguage.h"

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
        return true;
    }
    return m_words.executeMIDICommandWord(piece, level, velocity);
}

void QZMIDIRemoteLanguage::pressKeyVelocity(const QString &key, int velocity)
{
    if (key == QLatin1String("%v")) {
        if (m_show.commandLine)
            m_show.commandLine->replaceNumberAtEndOfCommandLine(velocity);
        return;
    }
    if (m_alert && m_alert->hasExistingWarningAlert()) {
        if (key == QLatin1String("enter") || key == QLatin1String("clear"))
            m_alert->dismissExistingWarningAlert(key == QLatin1String("enter"));
        return;
    }
    if (m_show.commandLine)
        m_show.commandLine->addCharacterFromOSCStringToCommandLine(commandLineTextForKey(key));
}

bool QZMIDIRemoteLanguage::stringRepresentsChannelAtCommand(const QString &piece) const
{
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

void QZMIDIRemoteLanguage::executeUIMIDIActionCommand(const std::shared_ptr<QZMIDIAction> &action)
{
    if (!m_show.commandLine)
        return;
    const QString &command = action->action();
    // Channel-control words go to the channel controls with the level.
    if (command.startsWith(QLatin1String("CC")))
        m_show.commandLine->channelControlCommand(command, action->level());
    else
        m_show.commandLine->interpretExternalCommandString(command);
}

} // namespace tessaline
