#include "remote/QZMIDIRemoteLanguage.h"

#include "playback/QZDocumentPlayback.h"
#include "playback/QZLiveController.h"
#include "remote/QZMIDIAction.h"
#include "remote/QZOSCCommandExecutor.h"
#include "remote/QZRemoteCommandLine.h"
#include "remote/QZRemoteShow.h"
#include "remote/RemoteCommandStrings.h"

namespace tessaline {

namespace {
const QString kKeyPrefix = QStringLiteral("key=");
}

QZMIDIRemoteLanguage::QZMIDIRemoteLanguage(QZRemoteShow &show, QZOSCCommandExecutor &channelAt)
    : m_show(show), m_channelAt(channelAt)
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

bool QZMIDIRemoteLanguage::executeMIDICommandWord(const QString &piece, QZMIDIAction &, float, int velocity)
{
    QZLiveController &live = m_show.playback.liveController();
    void (*word)(QZLiveController &) = nullptr;
    if (piece == QLatin1String("GO"))
        word = [](QZLiveController &l) { l.directgo(); };
    else if (piece == QLatin1String("BACK"))
        word = [](QZLiveController &l) { l.back(); };
    else if (piece == QLatin1String("STOP"))
        word = [](QZLiveController &l) { l.stop(); };
    else if (piece == QLatin1String("HOLD"))
        word = [](QZLiveController &l) { l.hold(); };
    if (!word)
        return false;
    // A key press, not its release.
    if (velocity != 0)
        word(live);
    return true;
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
    m_channelAt.doSimpleChannelAtCommandMark(piece, mark);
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
