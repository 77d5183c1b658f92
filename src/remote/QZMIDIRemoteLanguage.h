#pragma once

#include "remote/QZMIDICommandLanguage.h"

// The remote command language of a show for its MIDI actions: the shared
// command strings (pieces, conditional pieces, placeholders, channel-at
// recognition), the command words and channel-at levels through the show's
// OSC executor (one vocabulary for both), and every other piece typed into
// the show's command line ("key=" pieces as keys).
// Threads: the main thread.
namespace tessaline {

class QZOSCCommandExecutor;
struct QZRemoteShow;

class QZMIDIRemoteLanguage final : public QZMIDICommandLanguage
{
public:
    QZMIDIRemoteLanguage(QZRemoteShow &show, QZOSCCommandExecutor &words);

    QStringList piecesOfCommand(const QString &command) const override;
    std::optional<QString> resolvePieceForAction(const QString &piece, QZMIDIAction &action) const override;
    bool executeMIDICommandWord(const QString &piece, QZMIDIAction &action, float level, int velocity) override;
    bool stringRepresentsChannelAtCommand(const QString &piece) const override;
    QString replaceVelocityArgumentsInStringLevelVelocity(const QString &piece, float level,
                                                          int velocity) const override;
    void doSimpleChannelAtCommandMark(const QString &piece, bool mark) override;
    void executeUIMIDIActionCommand(const std::shared_ptr<QZMIDIAction> &action) override;

private:
    QZRemoteShow &m_show;
    QZOSCCommandExecutor &m_words;
};

} // namespace tessaline
