#include "remote/QZMIDIRemoteLanguage.h"

#include "remote/QZMIDIAction.h"
#include "remote/QZOSCCommandExecutor.h"
#include "remote/QZRemoteCommandLine.h"
#include "remote/QZRemoteShow.h"
#include "remote/RemoteCommandStrings.h"

namespace tessaline {

namespace {
const QString kKeyPrefix = QStringLiteral("key=");
}

QZMIDIRemoteLanguage::QZMIDIRemoteLanguage(QZRemoteShow &show, QZOSCCommandExecutor &words)
    : m_show(show), m_words(words)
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
    // "key=" pieces are keys of the command line, handed on with the UI pieces.
    if (piece.startsWith(kKeyPrefix))
        return false;
    return m_words.executeMIDICommandWord(piece, level, velocity);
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
    if (command.startsWith(kKeyPrefix))
        m_show.commandLine->addCharacterFromOSCStringToCommandLine(command.mid(kKeyPrefix.size()));
    else
        m_show.commandLine->interpretExternalCommandString(command);
}

} // namespace tessaline
