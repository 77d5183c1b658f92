#pragma once

#include "remote/QZMIDICommandLanguage.h"

// The remote command language of a show for its MIDI actions: the shared
// command strings (pieces, conditional pieces, placeholders, channel-at
// recognition), the command words and channel-at levels through the show's
// OSC executor (one vocabulary for both), and every other piece typed into
// the show's command line. "key=" pieces are keys of the command line, or,
// while the show asks a question, "enter" and "clear" answer it.
// Threads: the main thread.
namespace tessaline {

class QZOSCCommandExecutor;
class QZWarningAlert;
struct QZRemoteShow;

class QZMIDIRemoteLanguage final : public QZMIDICommandLanguage
{
public:
    // alert: the show's question a key may answer (none: keys are typed).
    QZMIDIRemoteLanguage(QZRemoteShow &show, QZOSCCommandExecutor &words, QZWarningAlert *alert = nullptr);

    QStringList piecesOfCommand(const QString &command) const override;
    std::optional<QString> resolvePieceForAction(const QString &piece, QZMIDIAction &action) const override;
    bool executeMIDICommandWord(const QString &piece, QZMIDIAction &action, float level, int velocity) override;
    bool stringRepresentsChannelAtCommand(const QString &piece) const override;
    QString replaceVelocityArgumentsInStringLevelVelocity(const QString &piece, float level,
                                                          int velocity) const override;
    void doSimpleChannelAtCommandMark(const QString &piece, bool mark) override;
    void executeUIMIDIActionCommand(const std::shared_ptr<QZMIDIAction> &action) override;

private:
    void pressKeyVelocity(const QString &key, int velocity);

    QZRemoteShow &m_show;
    QZOSCCommandExecutor &m_words;
    QZWarningAlert *m_alert;
};

} // namespace tessaline
