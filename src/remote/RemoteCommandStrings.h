#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The remote command language shared by MIDI and OSC actions: cutting a
// command text into pieces, the on/off choice of a conditional piece, the
// placeholders through which a received value enters the text, and the
// recognition of a direct channel-at command.
// Threads: pure functions of their arguments; any thread.
namespace tessaline {

class QZOSCMessage;

// The pieces of a command text, in order: split at ";", empty pieces kept so
// that each piece's position is its index.
QStringList commandPiecesOfString(const QString &text);

// A conditional piece "?" on "|" off: the on or off text, or nothing when the
// piece is not well formed (shorter than 4 characters, or not exactly two
// texts around one "|").
std::optional<QString> conditionalPieceChoice(const QString &piece, bool on);
inline bool isConditionalPiece(const QString &piece)
{
    return piece.startsWith(u'?');
}

// The range mapping "%m(in1,in2,out1,out2)" applied to input, clamped to
// 0-100 and written "%f" in its place. Nothing when the text holds no complete
// well-formed mapping (mapped stays false then).
QString replaceRangeMappingInString(const QString &text, double input, bool *mapped = nullptr);

// MIDI placeholders ("%v", "%w", "%V", "%W", "%e", "%m("): the first kind
// present is substituted at its first occurrence.
QString replaceVelocityArgumentsInStringLevelVelocity(const QString &text, float level, int velocity);

// The percentage that a master or manual-fader word sets from a MIDI firing.
float levelFromMIDICommand(const QString &text, float level);

// OSC placeholders: argument i fills the first placeholder kind present, in
// the order "%p", "%f", "%s", "%d", "%i", "%q", "%m(".
QString replaceArgumentsInStringForMessage(const QString &text, const QZOSCMessage &message);

// The first OSC placeholder ("%p" … "%m(") the text still holds, empty when
// none: a command whose message had fewer arguments than placeholders.
QString firstOSCPlaceholderInString(const QString &text);

// A number and nothing else (blanks around it allowed), finite.
bool isNumberText(const QString &text);

// What a "%s" argument may be: any text, or (where it is a channel's level)
// only a level: a number, "FL", "H" and hex digits, or "D" and digits.
enum class OSCTextArgument { AnyText, Level };

// The text with every OSC placeholder filled as replaceArgumentsInStringForMessage
// fills them, or nothing, with why in refusal, when one cannot be filled from
// its own argument: a placeholder left without an argument, a number
// placeholder whose argument is no number (a text reads as a number only when
// it is one), or a "%s" text that is not what the kind allows. A command is
// then refused whole: run in part it would change some of what it names.
std::optional<QString> filledOSCCommandString(const QString &text, const QZOSCMessage &message,
                                              OSCTextArgument texts, QString *refusal);

// The channel-at commands of a text that holds one ("1&2@50") or several
// joined by "&" ("3@%p&4@%p": channel 3 at the first argument, 4 at the
// second), each a channel-at command; empty when the text is not of that form.
QStringList channelAtCommandsOfString(const QString &text);
// The same cut of a text whose placeholders are filled (its levels may hold
// letters and blanks then); empty when a group has no "@".
QStringList channelAtGroupsOfString(const QString &text);

// YES for texts such as 1&2.3@%v, 5@50 and 4@%V80: channels (digits, ".",
// "&") then one "@", placeholders allowed after "%".
bool stringRepresentsChannelAtCommand(const QString &text);

// A channel or channel.subindex as received in an address: digits, optionally
// one "." and more digits. Anything else is refused, so that an address part
// never carries further commands into a command string.
bool isChannelNumberText(const QString &text);

// A remote key as the command line types it: "enter" and "clear" stand for
// carriage return and escape, any other key text for itself.
QString commandLineTextForKey(const QString &key);

} // namespace tessaline
