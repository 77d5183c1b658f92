#pragma once

#include "playback/QZLiveController.h"
#include "remote/QZOSCAction.h"
#include "remote/RemoteCommandStrings.h"

#include <QString>

#include <memory>
#include <optional>

// Executes an OSC action's command text for one show, and the command words
// of MIDI actions: the pieces with their
// argument index, the command words acting on playback (masters, subs, the
// manual fader, GO and its relatives, effects, sequences, faders), the
// channel-at form, and the remaining UI pieces, which end at the command line.
// Received values are clamped to the range of the control they set.
// Threads: main thread only. Received messages reach the shows on the main
// thread, so levels are set there (under the document's live-state lock)
// and the hand-offs that wait run directly; a record piece is queued, so a
// question it asks never holds the dispatch.
namespace tessaline {

class QZCue;
struct QZRemoteShow;

class QZOSCCommandExecutor
{
public:
    explicit QZOSCCommandExecutor(QZRemoteShow &show) : m_show(show) {}

    // The action carries its message. Answers whether the action ended (at
    // least one piece let it end); the message is dropped then.
    bool executeOSCActionCommand(QZOSCAction &action);
    // One piece at its index; YES when the action may end after it.
    bool executeOSCActionCommandStringIndex(QZOSCAction &action, const QString &piece, int index);
    // The same command words for a MIDI firing (its level 0-100 and velocity),
    // in the MIDI variants: no single faders, no START, GO goes directly,
    // SUB- also names the masters ("m", "qm", "sm"). YES when a word took it.
    bool executeMIDICommandWord(const QString &piece, float level, int velocity);
    // Whether the piece is a command word acting on playback (GO, BACK, the
    // masters, SUB-, FADERS>, EFX…, SEQ…, ...) as OSC reads it: the one
    // reading every door that takes command texts asks. The single faders,
    // which take their number from an OSC message, are no text's; START,
    // which takes its cue from the message, is refused with why as a text.
    static bool isCommandWord(const QString &piece);
    // A command word sent whole as text by a door (D-Bus, the web, a cue
    // action): it acts as its button's press does over OSC
    // ("/cmd.tessaline s GO"), from the door named. Answers why it refused
    // (a level that is no number, a START without its cue), empty when it acted.
    QString executeCommandWordPressed(const QString &piece, QZLiveController::Source door);
    // The piece stored in the action, as a UI command.
    void executeUIOSCActionCommand(QZOSCAction &action);
    // A one-letter subindex key ("i", "k", "P", "T", "I", "Z"); YES when taken.
    bool checkSingleCharacterActionCommand(const QString &text);
    // Channel-at on the cue the command line edits (placeholders already
    // substituted); mark also marks the levels. No undo.
    void doSimpleChannelAtCommandMark(const QString &text, bool mark);
    // "u/dmx/s": address u x 512 + s + 1 at argument 0 as a percentage.
    void doSimpleDimmerAtOSCCommand(const QZOSCMessage &message);
    // Typed as a command, in live mode first when the preference asks.
    void executeOSCAddressCommand(const QString &text);
    // Live mode, when "oscmidi_always_live" asks for it.
    void switchToLiveIfAsked();
    // Where remote channel levels go: the live cue when remote commands
    // always act live (in live mode then), else the cue the command line edits.
    std::shared_ptr<QZCue> cueForRemoteLevels();
    // The record command of a remote "record" ("record!" overwrites).
    void record(bool overwrite);

    static constexpr int kUniverses = 12;

private:
    // Where a word takes its value from: a MIDI firing or an OSC argument.
    struct WordValues
    {
        bool midi;
        bool gate;      // MIDI: velocity not 0; OSC: argument above 0
        float argument; // OSC: the argument as a fraction
        float percent;  // MIDI: the level; OSC: the argument percentage
        QZLiveController::Source door = midi ? QZLiveController::Source::MIDI : QZLiveController::Source::OSC;
        // Whether the argument is a number the sender chose (a text's press is not).
        bool numbered = true;
        // OSC: the argument is a text that is no number; a level read from it
        // would be 0 (or the number it starts with), so none is taken.
        bool argumentIsNoNumber = false;
        // The OSC message the value came in with, whose echo to its sender
        // is skipped; none for the other doors, whose changes are fed back
        // to every surface.
        const QZOSCMessage *echoOf = nullptr;
    };
    enum class Word {
        None,
        Sub, Master, CueMaster, SubsMaster, Manual, ManualUp, ManualDown,
        AllFaders, Fader,
        Go, QuickGo, QuickBack, Start, Back, Hold, Stop, Panic, MakeManual, Effect, Sequence,
    };
    // What the piece is as a command word, in the MIDI or the OSC reading.
    static Word wordOf(const QString &piece, bool midi);
    // The piece that runs: a conditional piece's choice by argument 0 (which
    // an "off" choice sets to 1.0), or the piece itself; none when skipped.
    static std::optional<QString> resolvedPiece(const QString &piece, QZOSCMessage &message);
    // What the placeholders of a piece that is filled before it runs may take
    // (a channel-at piece a level, the command line any text); none for the
    // words, CC and record pieces, which read their argument themselves.
    static std::optional<OSCTextArgument> placeholderTextsOfPiece(const QString &piece);
    // Why one of the pieces, resolved in order against a copy of the
    // message, cannot have each placeholder filled; empty when all can.
    static QString placeholderRefusalOfPieces(const QStringList &pieces, QZOSCMessage message);
    // The word the piece begins with or is, acted on; *handled stays false
    // for a piece that is none. YES when an OSC action may end after it.
    bool tryCommandWord(const QString &piece, const WordValues &values, bool *handled);
    bool tryLevelWord(const QString &piece, Word word, const WordValues &values);
    bool tryFaderWord(const QString &piece, Word word, const WordValues &values);
    // Why a sub name with a level written after it ("1@50") is refused;
    // empty when the name may be looked up.
    QString subNameRefusal(const QString &name) const;
    // A level to be read from a text argument that is no number: refused
    // with why (said and logged), YES.
    bool refusedAsNoNumber(const QString &piece, const WordValues &values);
    bool tryPlaybackWord(const QString &piece, Word word, const WordValues &values, bool *handled);
    // The feedback at the address that would echo the received message's
    // value skips the message's sender.
    static void preventLoopback(const QString &address, const QZOSCMessage &message);
    static void preventLoopback(const QZOSCMessage *message);

    QZRemoteShow &m_show;
    // Why the last word refused, for the door that asked.
    QString m_refusal;
    // Queued record pieces run only while this executor lives.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

} // namespace tessaline
