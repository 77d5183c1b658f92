#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// The remote command language as MIDI actions use it: cutting a command
// text into pieces, the command words, the channel-at form and the hand-off
// of everything else to the UI commands. The MIDI executor decides the order
// and the loopback gates; whoever owns the language fills this in.
// Threads: the main thread.
namespace tessaline {

class QZMIDIAction;

class QZMIDICommandLanguage
{
public:
    virtual ~QZMIDICommandLanguage() = default;
    // The pieces of a command text, in order.
    virtual QStringList piecesOfCommand(const QString &command) const = 0;
    // The text a piece runs: itself, or for a conditional piece its on- or
    // off-text by the action's velocity (choosing the off-text sets the
    // velocity to 127 for the rest of the firing); nothing for a malformed one.
    virtual std::optional<QString> resolvePieceForAction(const QString &piece, QZMIDIAction &action) const = 0;
    // Tries the command words in the MIDI order; true when one took the piece.
    virtual bool executeMIDICommandWord(const QString &piece, QZMIDIAction &action, float level, int velocity) = 0;
    virtual bool stringRepresentsChannelAtCommand(const QString &piece) const = 0;
    virtual QString replaceVelocityArgumentsInStringLevelVelocity(const QString &piece, float level,
                                                                  int velocity) const = 0;
    virtual void doSimpleChannelAtCommandMark(const QString &piece, bool mark) = 0;
    virtual void executeUIMIDIActionCommand(const std::shared_ptr<QZMIDIAction> &action) = 0;
};

} // namespace tessaline
