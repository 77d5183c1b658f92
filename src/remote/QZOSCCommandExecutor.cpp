/*
 * Turns the command text of OSC actions, and the command words sent by MIDI or as plain text, into
 * calls on one show's playback, document, effects and command line. An OSC command is split into
 * pieces, checked as a whole for placeholders that cannot be filled, then run piece by piece, each
 * with its index. A piece is tried as a command word, then as channel-at, then as CC; what is left
 * travels as the action's UI command. MIDI and pressed texts join at the word step with their own
 * WordValues, so the doors share one set of handlers.
 */
#include "remote/QZOSCCommandExecutor.h"

#include "cues/QZCue.h"
#include "cues/QZCueList.h"
#include "cues/QZLiveCue.h"
#include "cues/QZSub.h"
#include "document/QZCueDocument.h"
#include "foundation/CTLog.h"
#include "foundation/CTRepeatedLog.h"
#include "foundation/CTTextConversions.h"
#include "patch/QZChannelsSetup.h"
#include "patch/QZSubindexRef.h"
#include "platform/CTNumberText.h"
#include "platform/CTUserDefaults.h"
#include "platform/MainThread.h"
#include "playback/QZDocumentPlayback.h"
#include "playback/QZFadeBuffer.h"
#include "playback/QZFadeBufferManager.h"
#include "playback/QZLiveController.h"
#include "remote/QZOSCSenderInterface.h"
#include "remote/QZRemoteCommandLine.h"
#include "remote/QZRemoteEffects.h"
#include "remote/QZRemoteShow.h"
#include "remote/RemoteCommandStrings.h"

#include <cmath>
#include <mutex>
#include <utility>

namespace tessaline {

namespace {

// Into 0..high; a value that is not a number (NaN from the wire) becomes 0.
float clampedTo(float value, float high)
{
    // Written as a negated test on purpose: NaN fails every comparison, so "value < 0" would let
    // it through to the second line and out as NaN.
    if (!(value >= 0))
        return 0;
    return value > high ? high : value;
}

// Read from the user defaults at each call, so a changed preference counts from the next command
// on.
bool alwaysLive()
{
    return CTUserDefaults::standardUserDefaults().boolForKey(QStringLiteral("oscmidi_always_live"));
}

// Cuts by length alone and does not compare: the piece must already be known to begin with the
// word.
QString after(const QString &text, QLatin1String word)
{
    return text.mid(word.size());
}

} // namespace

// Settles which text a piece stands for before anything else reads it. A plain piece passes
// unchanged; a conditional one is decided by argument 0, where any value but 0 is "on".
std::optional<QString> QZOSCCommandExecutor::resolvedPiece(const QString &piece, QZOSCMessage &message)
{
    if (!isConditionalPiece(piece))
        return piece;
    // With no number in argument 0 there is no side to choose, so the piece is skipped rather than
    // taken as "off".
    if (!message.argumentIsNumberAtIndex(0))
        return std::nullopt;
    const bool on = message.floatAtIndex(0) != 0;
    const std::optional<QString> chosen = conditionalPieceChoice(piece, on);
    // The "off" choice arrives with the value 0, which would make its gate false and turn a chosen
    // STOP into a release that does nothing. As 1.0 it acts like a press. Later pieces of the
    // command read the changed argument too.
    if (chosen && !on)
        message.replaceArgumentAtWithFloat(0, 1.0f);
    return chosen;
}

// Has to agree with the order of readings in executeOSCActionCommandStringIndex: a piece filled
// there as a level must be checked here as a level. Words are looked up in the OSC reading, so
// START and the single faders count as words too.
std::optional<OSCTextArgument> QZOSCCommandExecutor::placeholderTextsOfPiece(const QString &piece)
{
    if (wordOf(piece, false) != Word::None || piece.startsWith(QLatin1String("CC")) || piece == QLatin1String("record")
        || piece == QLatin1String("record!"))
        return std::nullopt;
    if (!channelAtCommandsOfString(piece).isEmpty())
        return OSCTextArgument::Level;
    return OSCTextArgument::AnyText;
}

// A dry run of the placeholder filling. The message is taken by value because resolvedPiece may
// write 1.0 into argument 0: done on the real message, an "off" 0 would already be 1 when the
// pieces run, and they would take their "on" side.
QString QZOSCCommandExecutor::placeholderRefusalOfPieces(const QStringList &pieces, QZOSCMessage message)
{
    for (const QString &text : pieces) {
        const std::optional<QString> piece = resolvedPiece(text, message);
        const std::optional<OSCTextArgument> texts = piece ? placeholderTextsOfPiece(*piece) : std::nullopt;
        QString refusal;
        if (texts && !filledOSCCommandString(*piece, message, *texts, &refusal))
            return refusal;
    }
    return {};
}

// Runs in two passes over the same pieces: the first only looks for a refusal, the second acts. An
// action with nothing to run, or one refused, is ended at once and reported as ended.
bool QZOSCCommandExecutor::executeOSCActionCommand(QZOSCAction &action)
{
    if (!action.message() || action.command().isEmpty()) {
        action.endAction();
        return true;
    }
    // The action hands out its message as const, but resolvedPiece must be able to replace
    // argument 0 for the pieces that run.
    QZOSCMessage &message = const_cast<QZOSCMessage &>(*action.message());
    const QStringList pieces = commandPiecesOfString(action.command());
    // A piece whose placeholders cannot each be filled from their own
    // argument stops the whole command before any piece runs: run in part,
    // it would change some of what it names and not the rest.
    if (const QString refusal = placeholderRefusalOfPieces(pieces, message); !refusal.isEmpty()) {
        CTRepeatedLog::log(QStringLiteral("OSC refused: ") + action.command().left(200), refusal);
        action.endAction();
        return true;
    }
    bool ends = false;
    // The index is the place in the whole list, skipped pieces included: when the piece at 0 runs
    // nothing, the next one is still handed index 1 for its argument.
    for (int index = 0; index < pieces.size(); ++index) {
        const std::optional<QString> piece = resolvedPiece(pieces[index], message);
        // An empty piece runs nothing.
        if (!piece || piece->isEmpty())
            continue;
        // The call stands left of the "||" so that it is made for each piece; the other way round,
        // the first piece that ends the action would keep the later ones from running.
        ends = executeOSCActionCommandStringIndex(action, *piece, index) || ends;
    }
    // Held back until the loop is over, because ending the action drops the message that the
    // pieces read.
    if (ends)
        action.endAction();
    return ends;
}

// The first reading that fits wins. The return value says whether the action may end, not whether
// anything changed: a channel-at piece answers false even when its levels were set, and a CC piece
// true even without an argument.
bool QZOSCCommandExecutor::executeOSCActionCommandStringIndex(QZOSCAction &action, const QString &piece, int index)
{
    const QZOSCMessage &message = *action.message();
    const float argument = message.firstFloatOrFloatAtIndex(index);
    bool handled = false;
    // The gate is the argument above 0, so an OSC button's release (0) reaches the words with the
    // gate off. The door is left to its default, which follows from the midi flag: OSC here.
    WordValues values{false, argument > 0, argument, message.firstPercentageOrPercentageAtIndex(index)};
    values.echoOf = &message;
    // A string argument that spells a number still counts as one; only other text raises the flag,
    // which refusedAsNoNumber checks before a level is taken.
    if (const QZOSCArgument *used = message.firstArgumentOrArgumentAtIndex(index))
        values.argumentIsNoNumber = used->isStringType() && !isNumberText(used->sv());
    const bool ends = tryCommandWord(piece, values, &handled);
    if (handled)
        return ends;
    if (const QStringList commands = channelAtCommandsOfString(piece); !commands.isEmpty()) {
        // Each level from its own argument, or none: a text argument is a
        // level here, so it can neither name channels nor add commands.
        QString refusal;
        const std::optional<QString> filled = filledOSCCommandString(piece, message, OSCTextArgument::Level, &refusal);
        if (!filled) {
            CTRepeatedLog::log(QStringLiteral("OSC refused: ") + piece.left(200), refusal);
            return false;
        }
        // The live levels' block would echo the level to the surface.
        preventLoopback(QString::fromLatin1(QZOSCSenderInterface::kAllChannelsAddress), message);
        // So would the level fed back to the action's own address.
        preventLoopback(&message);
        // Both echoes are held off before the first level is set. A filled piece may hold several
        // groups, which run in turn and are marked as they are set.
        for (const QString &command : channelAtGroupsOfString(*filled))
            doSimpleChannelAtCommandMark(command, true);
        return false;
    }
    if (piece.startsWith(QLatin1String("CC"))) {
        if (message.argumentCount() > 0 && m_show.commandLine) {
            preventLoopback(&message);
            m_show.commandLine->channelControlCommand(piece, message.firstPercentageOrPercentageAtIndex(index));
        }
        return true;
    }
    action.setUiCommand(piece);
    if (piece.startsWith(QLatin1String("record"))) {
        // Queued: a record may keep a question open for a long time.
        QZOSCAction queued = action;
        // The copy above keeps the piece for the queued run, so it is taken out of the original
        // here. Popped before the copy, the queued action would have no piece left to run.
        action.popUICommandString();
        // The block captures a bare this, so it first asks the weak pointer, which expires when
        // the executor and its m_alive are destroyed. Destruction and block both belong to the
        // main thread, so the executor cannot go away between the check and the call.
        postToMainThread([this, queued, alive = std::weak_ptr<int>(m_alive)]() mutable {
            if (!alive.expired())
                executeUIOSCActionCommand(queued);
        });
    } else {
        executeUIOSCActionCommand(action);
    }
    return true;
}

// The answer tells whether a word matched, not whether it acted: GO with velocity 0 returns true
// and starts nothing. Level and velocity work apart: level 50 with velocity 0 still puts master@%p
// where the level says, while gated words stay still.
bool QZOSCCommandExecutor::executeMIDICommandWord(const QString &piece, float level, int velocity)
{
    bool handled = false;
    tryCommandWord(piece, WordValues{true, velocity != 0, level / 100.0f, level}, &handled);
    return handled;
}

QZOSCCommandExecutor::Word QZOSCCommandExecutor::wordOf(const QString &piece, bool midi)
{
    struct Prefix
    {
        const char *text;
        Word word;
    };
    static constexpr Prefix prefixes[] = {
        {"SUB-", Word::Sub},         {"master@", Word::Master},     {"qmaster@", Word::CueMaster},
        {"smaster@", Word::SubsMaster}, {"manual@", Word::Manual},  {"manup@", Word::ManualUp},
        {"mandown@", Word::ManualDown}, {"EFX", Word::Effect},      {"SEQ", Word::Sequence},
    };
    static constexpr Prefix whole[] = {
        {"FADERS>", Word::AllFaders}, {"FADERS<", Word::AllFaders}, {"GO", Word::Go},
        {"QuickGO", Word::QuickGo},   {"QuickBACK", Word::QuickBack}, {"BACK", Word::Back},
        {"HOLD", Word::Hold},         {"STOP", Word::Stop},         {"PANIC", Word::Panic},
        {"make_manual", Word::MakeManual},
    };
    // Compared whole, so that a longer text is not mistaken for the word: "GO:12" is not GO and
    // goes on to executeUIOSCActionCommand, which stages cue 12 first. Case counts in both tables.
    for (const Prefix &p : whole)
        if (piece == QLatin1String(p.text))
            return p.word;
    for (const Prefix &p : prefixes)
        if (piece.startsWith(QLatin1String(p.text)))
            return p.word;
    // Single faders by number and START are OSC's alone.
    if (midi)
        return Word::None;
    if (piece == QLatin1String("START"))
        return Word::Start;
    // "FADER-3" has its form at position 5 and its number from position 6. The size check keeps
    // piece[5] in range and asks for at least one character after the form; "FADERS>" has an "S"
    // at 5 and does not match.
    const QChar form = piece.size() >= 7 && piece.startsWith(QLatin1String("FADER")) ? piece[5] : QChar();
    if (form == u'-' || form == u'>' || form == u'<')
        return Word::Fader;
    return Word::None;
}

bool QZOSCCommandExecutor::isCommandWord(const QString &piece)
{
    // The single faders take their fader from the OSC message itself: a
    // text alone cannot carry it. START cannot carry its cue either, but is
    // taken here so that it is refused with why rather than read as a
    // command line ("S" would name a sub).
    return wordOf(piece, true) != Word::None || wordOf(piece, false) == Word::Start;
}

// Stands in for a full button press: gate on, argument 1, percent 100. "SUB-3" therefore goes to
// 100, "master@%p" to 1 and "master@%q" to 0, while "master@50" keeps its own 0.5. With no message
// behind it, no surface is left out of the feedback.
QString QZOSCCommandExecutor::executeCommandWordPressed(const QString &piece, QZLiveController::Source door)
{
    bool handled = false;
    // Words that came by OSC or MIDI may have left a reason behind, which must not be reported for
    // this piece.
    m_refusal.clear();
    WordValues values{false, true, 1.0f, 100.0f, door};
    values.numbered = false;
    tryCommandWord(piece, values, &handled);
    // Takes the reason out and leaves the member empty in one step.
    return std::exchange(m_refusal, QString());
}

bool QZOSCCommandExecutor::tryCommandWord(const QString &piece, const WordValues &values, bool *handled)
{
    const Word word = wordOf(piece, values.midi);
    *handled = word != Word::None;
    switch (word) {
    // The true is of no weight here: callers look at handled first and go on to the next reading
    // when it is false.
    case Word::None: return true;
    case Word::Sub:
    case Word::Master:
    case Word::CueMaster:
    case Word::SubsMaster:
    case Word::Manual:
    case Word::ManualUp:
    case Word::ManualDown: return tryLevelWord(piece, word, values);
    case Word::AllFaders:
    case Word::Fader: return tryFaderWord(piece, word, values);
    default: return tryPlaybackWord(piece, word, values, handled);
    }
}

// Two scales meet here: a sub's level runs from 0 to 100, the masters and the manual fader from 0
// to 1. Checks for unusable levels come before the first change, so a refused word leaves playback
// as it was.
bool QZOSCCommandExecutor::tryLevelWord(const QString &piece, Word word, const WordValues &values)
{
    QZDocumentPlayback &playback = m_show.playback;
    QZLiveController &live = playback.liveController();
    const float argument = values.argument;
    // Only these forms depend on the argument. "master@50" carries its level in the text, so a
    // text argument sent along with it does no harm and is not refused.
    const bool levelFromArgument = word == Word::Sub || word == Word::ManualUp || word == Word::ManualDown
                                   || piece.endsWith(QLatin1String("%p")) || piece.endsWith(QLatin1String("%q"));
    if (!values.midi && levelFromArgument && refusedAsNoNumber(piece, values))
        return true;
    if (word == Word::Sub) {
        const QString name = after(piece, QLatin1String("SUB-"));
        const float value = clampedTo(values.percent, 100);
        // By MIDI, "m", "qm" and "sm" also name the three masters.
        if (values.midi) {
            playback.setSubForStringMasterLevel(name, value);
            return true;
        }
        // The level comes with the value, never after the name: "SUB-1@inf"
        // or "SUB-1@50" would otherwise be read as sub 1 (the number leading
        // the text) and put at the value. Nothing changes; a door that sent
        // it as text hears why.
        if (const QString refusal = subNameRefusal(name); !refusal.isEmpty()) {
            m_refusal = refusal;
            return true;
        }
        const auto sub = std::dynamic_pointer_cast<QZSub>(m_show.document.subForSubName(name));
        if (!sub) {
            m_refusal = QStringLiteral("\"SUB-%1\" names no sub.").arg(name.left(200));
            return true;
        }
        // A surface that repeats the level the sub already has causes no change, and so no echo
        // needs holding off either.
        if (sub->masterLevel() != double(value)) {
            preventLoopback(values.echoOf);
            playback.setSubMasterLevel(*sub, value);
        }
        return true;
    }
    // The masters and the manual fader. By MIDI: the level, its complement or
    // the number the piece names (see levelFromMIDICommand). By OSC: 1 -
    // argument for "%q", the argument for "%p", else the number written after
    // the word, in percent.
    const auto midiValue = [&] { return clampedTo(levelFromMIDICommand(piece, values.percent) / 100.0f, 1); };
    // A level written in the text that is no number would read as 0.
    if (!values.midi && !piece.endsWith(QLatin1String("%p")) && !piece.endsWith(QLatin1String("%q"))
        && word != Word::ManualUp && word != Word::ManualDown) {
        // For "master@abc" the text is "abc", and the refusal reads: "abc" is no level: master@
        // takes a number from 0 to 100.
        const QString text = piece.mid(piece.indexOf(u'@') + 1);
        if (!isNumberText(text)) {
            m_refusal = QStringLiteral("\"%1\" is no level: %2 takes a number from 0 to 100.")
                            .arg(text.left(40), piece.left(piece.indexOf(u'@') + 1));
            CTRepeatedLog::log(QStringLiteral("%1 refused: %2").arg(piece.left(200), m_refusal));
            return true;
        }
    }
    // Gives the fraction for the three masters and, for OSC, first holds off the echo; as it is
    // called inside the setter's argument, that happens before the level changes. With argument
    // 0.25, "%p" gives 0.25 and "%q" 0.75, whereas "master@50" gives 0.5 whatever the argument.
    const auto masterValue = [&](QLatin1String text) {
        if (values.midi)
            return midiValue();
        preventLoopback(values.echoOf);
        if (piece.endsWith(QLatin1String("%q")))
            return clampedTo(1.0f - argument, 1);
        if (piece.endsWith(QLatin1String("%p")))
            return clampedTo(argument, 1);
        return clampedTo(floatValue(after(piece, text)) / 100.0f, 1);
    };
    switch (word) {
    case Word::Master:
        playback.setMasterLevel(masterValue(QLatin1String("master@")));
        live.updateMasterFaderIfNeeded();
        break;
    case Word::CueMaster:
        playback.setCueMasterLevel(masterValue(QLatin1String("qmaster@")));
        live.updateMasterFaderIfNeeded();
        break;
    case Word::SubsMaster:
        playback.setSubsMasterLevel(masterValue(QLatin1String("smaster@")));
        live.updateMasterFaderIfNeeded();
        break;
    case Word::Manual: {
        const float value = values.midi ? midiValue()
                            : piece.endsWith(QLatin1String("%p"))
                                ? clampedTo(argument, 1)
                                : clampedTo(floatValue(after(piece, QLatin1String("manual@"))) / 100.0f, 1);
        if (!values.midi)
            preventLoopback(values.echoOf);
        playback.fadeBuffer()->setManualFadePercentage(value);
        live.updateManualFaderWith(value);
        break;
    }
    case Word::ManualUp: {
        const float value = values.midi ? midiValue() : clampedTo(argument, 1);
        playback.fadeBuffer()->setManualFadeUpPercentage(value);
        live.updateManualFaderWith(value);
        break;
    }
    // Only ManualDown arrives here: Sub returned above, and tryCommandWord sends no other word to
    // this method.
    default:
        playback.fadeBuffer()->setManualFadeDownPercentage(values.midi ? midiValue() : clampedTo(argument, 1));
        break;
    }
    return true;
}

// On true the caller has to return before it changes anything. The flag is raised only for OSC
// messages, so a pressed word, which has no argument, is not stopped here.
bool QZOSCCommandExecutor::refusedAsNoNumber(const QString &piece, const WordValues &values)
{
    if (!values.argumentIsNoNumber)
        return false;
    m_refusal = QStringLiteral("%1 takes a number: its text argument is no level.").arg(piece.left(200));
    CTRepeatedLog::log(m_refusal);
    return true;
}

// Separates a level wrongly written after the name from names that may hold an "@". "1" and "1@%p"
// pass. "1@50" is refused with the hint to type sub:1@50, and "1@abc" because "abc" is no level,
// unless a sub's "what" text is exactly that name, in upper or lower case.
QString QZOSCCommandExecutor::subNameRefusal(const QString &name) const
{
    const qsizetype at = name.indexOf(u'@');
    // A placeholder ("%p") is the value itself, as for the masters.
    if (at < 0 || name.mid(at + 1).startsWith(u'%'))
        return {};
    // A sub whose "what" text holds the "@" is named by it.
    if (const auto &subs = m_show.document.subs())
        for (const auto &cue : subs->cues())
            if (const auto what = cue->what(); what && what->string().compare(name, Qt::CaseInsensitive) == 0)
                return {};
    const QString written = name.mid(at + 1).left(40);
    const QString typed = QStringLiteral("a sub's level comes with the value, or is typed as sub:%1@50.").arg(name.left(at).left(40));
    // Both marks are filled by one arg() call, so a "%2" inside the sender's own text stays text.
    // The name is cut to keep the message short.
    return isNumberText(written) ? QStringLiteral("\"SUB-%1\": %2").arg(name.left(200), typed)
                                : QStringLiteral("\"%1\" is no level: %2").arg(written, typed);
}

bool QZOSCCommandExecutor::tryFaderWord(const QString &piece, Word word, const WordValues &values)
{
    QZRemoteEffects *effects = m_show.effects;
    if (word == Word::AllFaders) {
        if (effects)
            piece.endsWith(u'>') ? effects->nextAllFaders() : effects->prevAllFaders();
        return true;
    }
    const QChar form = piece[5];
    // Only the "-" form takes a level. The ">" and "<" forms just need the gate, so a text
    // argument is no reason to refuse them.
    if (form == u'-' && refusedAsNoNumber(piece, values))
        return true;
    // The number starts after the form character. Pieces count faders from 1 and the effects from
    // 0, so "FADER-3" sets index 2; "FADER-0" is turned away below, as it would give index -1.
    const int fader = intValue(QStringView(piece).mid(6));
    if (fader < 1) {
        CTLog::log(QStringLiteral("OSC: %1 names no fader (they count from 1).").arg(piece));
        return true;
    }
    if (!effects)
        return true;
    // A level is passed on at any value, since 0 is a valid fader position; the two steps act on
    // the press alone, or one push of a button would step twice.
    if (form == u'-')
        effects->setLevelFaderIndex(clampedTo(values.percent, 100), fader - 1);
    else if (values.gate)
        form == u'>' ? effects->nextForFaderIndex(fader - 1) : effects->prevForFaderIndex(fader - 1);
    return true;
}

// Transport words answer true even on a release, so the action ends although nothing ran. Effects
// and sequences answer false and leave it open.
bool QZOSCCommandExecutor::tryPlaybackWord(const QString &piece, Word word, const WordValues &values, bool *handled)
{
    QZDocumentPlayback &playback = m_show.playback;
    QZLiveController &live = playback.liveController();
    const bool gate = values.gate;
    const auto door = values.door;
    switch (word) {
    case Word::Go:
        if (gate)
            values.midi ? live.directgo(door) : live.go(door);
        break;
    case Word::QuickGo:
    case Word::QuickBack:
        if (gate) {
            // Quick mode is borrowed for this one move: the earlier setting is kept and put back
            // afterwards, so a show already in quick mode stays in it and any other does not
            // remain there.
            const bool quick = live.quickmode();
            live.setQuickmode(true);
            word == Word::QuickGo ? live.go(door) : live.back();
            values.midi ? live.setQuickmodeUpdateUI(quick) : live.setQuickmode(quick);
        }
        break;
    case Word::Start:
        // The cue is the message's number: a press carries none, and its 1
        // is no cue.
        if (!values.numbered) {
            m_refusal = QStringLiteral("START needs a cue number: send /cmd.tessaline/START with the cue's number.");
            CTRepeatedLog::log(m_refusal);
            break;
        }
        // The gate also rules out cue numbers of 0 and below, as it is the argument above 0. The
        // fade buffer is asked before staging, so a start it turns down leaves the staged cue
        // untouched.
        if (gate && playback.fadeBuffer()->shouldStartFadeToCueNumber(values.argument)) {
            // Staged as the next cue, so every view shows what the GO runs.
            if (!live.setStagedCueForGo(values.argument)) {
                m_refusal = QStringLiteral("START: there is no cue %1.").arg(QZCueTime::cueFormattedFloat(values.argument));
                CTRepeatedLog::log(m_refusal);
                break;
            }
            live.directgo(door);
        }
        break;
    case Word::Back:
        if (gate)
            live.back();
        break;
    case Word::Hold:
        if (gate)
            live.hold();
        break;
    case Word::Stop:
        if (gate)
            live.stop();
        break;
    case Word::Panic:
        if (gate)
            playback.stopAll();
        break;
    case Word::MakeManual: playback.convertToManualFade(); break;
    case Word::Effect: {
        const float percent = values.percent;
        QString script = piece;
        const bool submaster = piece.startsWith(QLatin1String("EFXsubmaster:"));
        const bool always =
            submaster || piece.startsWith(QLatin1String("EFXmaster:")) || piece.startsWith(QLatin1String("EFXrate:"));
        // By OSC a submaster always takes the value, even after one it names.
        if ((always && !piece.contains(u'@')) || (submaster && !values.midi))
            script += stringWithFormat("@%f", double(percent));
        const bool on = values.midi ? gate : percent > 0;
        // A start the outputs could not show yet is refused with why, not lost unseen.
        if (!always && on && m_show.effects)
            if (const QString waiting = QZLiveController::outputWaitingText(); !waiting.isEmpty()) {
                CTLog::reportStatusLevel(QStringLiteral("%1 not started: %2").arg(piece, waiting), StatusLevelError);
                return false;
            }
        if ((always || on) && m_show.effects)
            m_refusal = m_show.effects->executeEFXScript(script);
        return false;
    }
    case Word::Sequence:
        // A release starts nothing, and is no command to type either.
        if (gate && m_show.effects)
            m_refusal = m_show.effects->executeSEQScript(piece);
        return false;
    // tryCommandWord sends no such word here. Should a new one lack its case, handled goes back to
    // false and the caller tries its other readings.
    default: *handled = false; break;
    }
    return true;
}

// Takes the piece out of the action and tries the fixed forms before the command line. The forms
// are matched on the piece as configured, not on the filled text, so a text argument "LIVE" put
// into a placeholder is typed as a command and does not switch the mode.
void QZOSCCommandExecutor::executeUIOSCActionCommand(QZOSCAction &action)
{
    if (!action.message())
        return;
    const QString piece = action.popUICommandString();
    // Handled before the filling step, since a record piece uses no argument.
    if (piece == QLatin1String("record") || piece == QLatin1String("record!")) {
        record(piece.endsWith(u'!'));
        return;
    }
    const QZOSCMessage &message = *action.message();
    QString refusal;
    const std::optional<QString> filled = filledOSCCommandString(piece, message, OSCTextArgument::AnyText, &refusal);
    if (!filled) {
        CTRepeatedLog::log(QStringLiteral("OSC refused: ") + piece.left(200), refusal);
        return;
    }
    QString text = *filled;
    QZCueDocument &document = m_show.document;
    // The prefix is the same in piece and filled text, so "GO:12" leaves "12". When that cue
    // cannot be made the next one, no GO follows, which would otherwise run whatever was next
    // before.
    if (piece.startsWith(QLatin1String("GO:"))) {
        if (m_show.playback.setLiveCueNextCueWithNumberString(text.mid(3)))
            m_show.playback.liveController().go();
        return;
    }
    if (piece == QLatin1String("LIVE")) {
        document.setModeToLive(true);
        return;
    }
    if (piece.startsWith(QLatin1String("IF"))) {
        const QString rest = piece.mid(2);
        const qsizetype bar = rest.indexOf(u'|');
        const bool on = message.floatAtIndex(0) > 0;
        // "IFa|b" runs "a" for a value above 0 and "b" otherwise. Without a bar, left(-1) returns
        // the whole text for "on", and "off" has nothing to run.
        text = on ? rest.left(bar) : (bar < 0 ? QString() : rest.mid(bar + 1));
        if (text.isEmpty())
            return;
    }
    QZRemoteCommandLine *commandLine = m_show.commandLine;
    if (piece == QLatin1String("UNMARK") || piece == QLatin1String("unmark") || piece == QLatin1String("mark")) {
        if (commandLine) {
            if (piece == QLatin1String("UNMARK"))
                commandLine->unmarkLiveCue();
            else
                piece == QLatin1String("mark") ? commandLine->markSelected() : commandLine->unmarkSelected();
        }
        return;
    }
    // The switch comes first because both the subindex keys and the command line work on the
    // document in its current mode.
    switchToLiveIfAsked();
    if (!checkSingleCharacterActionCommand(piece) && commandLine)
        commandLine->interpretExternalCommandString(text);
}

// Key and subindex are paired by position, so the two lists must keep the same length and order:
// "T" is at position 3 and selects subindex 4. Case matters: "i" selects 0 and "I" selects 6.
// Longer texts are left to the command line.
bool QZOSCCommandExecutor::checkSingleCharacterActionCommand(const QString &text)
{
    static const QString keys = QStringLiteral("ikPTIZ");
    static constexpr int subindices[] = {0, 1, 2, 4, 6, 7};
    const qsizetype key = text.size() == 1 ? keys.indexOf(text[0]) : -1;
    if (key < 0)
        return false;
    m_show.document.setCurrentSubindex(subindices[key]);
    return true;
}

// May return null, which both callers check. The mode is switched before the cue is chosen, so the
// choice is made in the mode the command will act in.
std::shared_ptr<QZCue> QZOSCCommandExecutor::cueForRemoteLevels()
{
    // Remote commands that always act live set the stage, never a cue of
    // the list (nor, with tracking, the cues after it).
    switchToLiveIfAsked();
    QZCueDocument &document = m_show.document;
    if (alwaysLive())
        return document.liveCue();
    return m_show.commandLine ? m_show.commandLine->currentCueForCommand()
                              : document.currentCueForMode(document.displayMode());
}

// For "1&3.2@50" the part before "@" is split at "&" into channel 1 and channel 3 with its own
// subindex, and both get 50. A text without "@" does nothing.
void QZOSCCommandExecutor::doSimpleChannelAtCommandMark(const QString &text, bool mark)
{
    QZCueDocument &document = m_show.document;
    const std::shared_ptr<QZCue> cue = cueForRemoteLevels();
    const qsizetype at = text.indexOf(u'@');
    if (!cue || at < 0)
        return;
    // With nothing before the "@", as in "@50", the level goes to the channels of the last
    // command.
    QString channels = text.left(at);
    if (channels.isEmpty())
        channels = m_show.commandLine ? m_show.commandLine->lastCommand() : document.lastCommand();
    const float level = float(percentFromLevelString(text.mid(at + 1)));
    const qint64 count = document.numberOfChannels();
    const bool live = alwaysLive();
    // A cue of the list is edited as every control edits it.
    const bool recorded = document.cues()->indexOfCue(cue.get()) != QZCue::kNotFound;
    {
        // Held over the whole list, so code that takes the same lock sees all the channels changed
        // or none. Being recursive, it does not block a call in the loop that locks it again on
        // this thread. It is released before the output is sent.
        std::lock_guard<std::recursive_mutex> lock(document.liveStateLock());
        for (const QString &item : channels.split(u'&')) {
            const qsizetype dot = item.indexOf(u'.');
            const qint64 channel = integerValue(dot < 0 ? item : item.left(dot));
            // An item outside 1 to the channel count is passed over, and the others are still set.
            if (channel < 1 || channel > count)
                continue;
            // "3.2" brings its own subindex. A bare "3" takes subindex 0 when remote commands
            // always act live, so that the selection on screen cannot redirect them; otherwise it
            // takes the current one.
            const qint64 subindex = dot >= 0 ? document.subindexFromChannelDotString(item)
                                             : (live ? 0 : document.currentSubindex());
            // Cues of the list go through the document's recording call and skip the direct write
            // and the mark below.
            if (recorded) {
                document.recordCueChannelSubindexLevel(cue, channel, subindex, level);
                continue;
            }
            cue->setChannelSubindexLevel(channel, subindex, level);
            if (mark)
                cue->setChannelSubindexMark(channel, subindex, true);
        }
    }
    // While a live cue runs, the current cue is not sent, as that would put its levels over the
    // running fade's.
    if (!m_show.playback.liveCueIsRunning())
        document.sendCurrentCueToDMXInterface();
    if (document.liveMode())
        QZFadeBufferManager::sharedFadeBufferManagerOutputNeedsUpdate();
}

void QZOSCCommandExecutor::doSimpleDimmerAtOSCCommand(const QZOSCMessage &message)
{
    const qint64 universe = integerValue(message.firstAddressPart());
    const qint64 slot = integerValue(message.lastAddressPart());
    // Checked before the address is computed: slot 512 of universe 0 would otherwise land on the
    // first slot of universe 1.
    if (universe < 0 || universe >= kUniverses || slot < 0 || slot >= 512) {
        CTLog::log(QStringLiteral("OSC: %1 names no DMX address (universe 0-%2, slot 0-511).")
                       .arg(message.addressPatternString())
                       .arg(kUniverses - 1));
        return;
    }
    QZCueDocument &document = m_show.document;
    const std::shared_ptr<QZCue> cue = cueForRemoteLevels();
    // Addresses count from 1 across all universes: universe 2, slot 10 is 2 x 512 + 10 + 1 = 1035.
    // The reference found counts channels from 0, hence the + 1 when recording. An address with no
    // channel behind it records nothing.
    const auto ref = document.channelsSetup()->channelAndSubindexForAddress(universe * 512 + slot + 1);
    if (cue && ref)
        document.recordCueChannelSubindexLevel(cue, ref->index() + 1, ref->subindex(),
                                               clampedTo(message.percentageAtIndex(0), 100));
    preventLoopback(&message);
    if (m_show.playback.liveCueIsRunning())
        return;
    document.sendCurrentCueToDMXInterface();
    QZFadeBufferManager::sharedFadeBufferManagerOutputNeedsUpdate();
    m_show.playback.liveChannelsChanged();
}

// The text reaches the command line as it is: neither placeholders nor command words are looked
// for on this path.
void QZOSCCommandExecutor::executeOSCAddressCommand(const QString &text)
{
    switchToLiveIfAsked();
    if (m_show.commandLine)
        m_show.commandLine->interpretExternalCommandString(text);
}

// The mode is set only when it is not live yet, so a stream of remote levels does not set it again
// each time.
void QZOSCCommandExecutor::switchToLiveIfAsked()
{
    if (alwaysLive() && !m_show.document.liveMode())
        m_show.document.setModeToLive(true);
}

// The sender is told apart by address and port together, so another surface on the same host still
// gets the feedback.
void QZOSCCommandExecutor::preventLoopback(const QString &address, const QZOSCMessage &message)
{
    if (const auto sender = QZOSCSenderInterface::sharedOSCSenderInterface())
        sender->disableToPreventLoopback(address, {message.sourceAddress(), message.sourcePort()});
}

// Accepts null because MIDI and pressed words carry no OSC message; there is then no sender to
// leave out.
void QZOSCCommandExecutor::preventLoopback(const QZOSCMessage *message)
{
    if (message)
        preventLoopback(message->addressPatternString(), *message);
}

// Needs the command line, without which nothing is recorded. The empty string means that no typed
// text goes with the record; only overwrite differs between "record" and "record!".
void QZOSCCommandExecutor::record(bool overwrite)
{
    if (m_show.commandLine)
        m_show.commandLine->doRecordCommandStringModeHiliteOnlyOverwriteSkipSubs(QString(), -1, false, overwrite,
                                                                                 false);
}

} // namespace tessaline
