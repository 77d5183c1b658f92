#pragma once

#include <QString>
#include <QtGlobal>

#include <memory>

// What remote control needs of a show's typed command line and its editing
// operations. The command line sits beside remote control, so the
// application fills this at start-up for each show.
// Main thread.
namespace tessaline {

class QZCue;

class QZRemoteCommandLine
{
public:
    virtual ~QZRemoteCommandLine() = default;
    // One key text: carriage return enters, escape clears; longer texts are
    // typed one character at a time.
    virtual void addCharacterFromOSCStringToCommandLine(const QString &text) = 0;
    // Runs each ";"-separated part as a typed command.
    virtual void interpretExternalCommandString(const QString &text) = 0;
    virtual void doRecordCommandStringModeHiliteOnlyOverwriteSkipSubs(const QString &text, int mode, bool hiliteOnly,
                                                                       bool overwrite, bool skipSubs) = 0;
    virtual void replaceNumberAtEndOfCommandLine(qint64 number) = 0;
    // The cue that typed commands edit, and the last command entered.
    virtual std::shared_ptr<QZCue> currentCueForCommand() const = 0;
    virtual QString lastCommand() const = 0;
    virtual void markSelected() = 0;
    virtual void unmarkSelected() = 0;
    virtual void unmarkLiveCue() = 0;
    // Changes the highlighted channels' levels by delta percent, without undo.
    virtual void deltaLevels(double delta) = 0;
    // Undoable edits of a cue from show control: field is "what", "when",
    // "uptime", "downtime" (part 1) or "follow"; value is the received text.
    virtual void setCueField(const std::shared_ptr<QZCue> &cue, const QString &field, const QString &value) = 0;
    // A channel-controls command ("CC..." with the value in percent).
    virtual void channelControlCommand(const QString &, float) {}
};

} // namespace tessaline
