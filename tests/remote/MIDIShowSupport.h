/*
 * Splits a command at semicolons, hands each piece back unchanged and writes what it is asked to
 * run to one log, in call order. Words, channel-at pieces and whole UI commands get different
 * prefixes there, so a test can tell which way a piece went.
 */
#pragma once

// A show with playback for the MIDI action tests, and a command language
// that records what it is asked to do.
#include "remote/QZMIDIAction.h"
#include "remote/QZMIDICommandLanguage.h"

#include "../playback/ShowFixture.h"

namespace tessaline::test {

class RecordingLanguage final : public QZMIDICommandLanguage
{
public:
    QStringList piecesOfCommand(const QString &command) const override { return command.split(QLatin1Char(';')); }
    std::optional<QString> resolvePieceForAction(const QString &piece, QZMIDIAction &) const override
    {
        return piece;
    }
    // Only GO and STOP count as words, logged with their velocity as in "GO 127". False for the
    // rest tells the caller that the piece was not handled here.
    bool executeMIDICommandWord(const QString &piece, QZMIDIAction &, float, int velocity) override
    {
        if (piece != QLatin1String("GO") && piece != QLatin1String("STOP"))
            return false;
        log << QStringLiteral("%1 %2").arg(piece).arg(velocity);
        return true;
    }
    bool stringRepresentsChannelAtCommand(const QString &piece) const override
    {
        return piece.contains(QLatin1Char('@'));
    }
    QString replaceVelocityArgumentsInStringLevelVelocity(const QString &piece, float level, int) const override
    {
        // The level loses its fraction, so 50.39 is put in as "50".
        return QString(piece).replace(QLatin1String("%v"), QString::number(int(level)));
    }
    void doSimpleChannelAtCommandMark(const QString &piece, bool) override { log << QStringLiteral("at ") + piece; }
    void executeUIMIDIActionCommand(const std::shared_ptr<QZMIDIAction> &action) override
    {
        log << QStringLiteral("ui ") + action->action();
    }
    QStringList log;
};

} // namespace tessaline::test
