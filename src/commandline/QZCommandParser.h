#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>
#include <optional>
#include <vector>

namespace tessaline {

// Command text to a command: what a command text means, read without the
// show. Owns nothing and changes nothing; every answer depends only on its
// arguments (the little a channel list needs of the show comes in as a
// ChannelListContext). Errors are values: an empty reason means "understood",
// anything else is the sentence the operator reads.
// Threads: pure functions; any thread.
class QZCommandParser
{
public:
    // The state a command text puts the command line in.
    enum CommandState {
        kEmpty = 0,
        kChannels = 1,
        kLevel = 2,
        kCue = 3,
        kGroupSub = 4,
        kOtherCommand = 5,
        kRecordChannels = 6,
        kDimmerCheck = 7,
        kPatch = 8,
        kFind = 9
    };

    // One channel and subindex named by a channel list.
    struct ChannelRef
    {
        qint64 channel;
        qint64 subindex;
        bool operator==(const ChannelRef &) const = default;
    };
    using ChannelRefs = std::vector<ChannelRef>;

    // The most channels a patch holds; channel ranges beyond it are refused.
    static constexpr qint64 kMaxChannels = 2048;
    static constexpr qint64 kMaxAddress = 6144;

    // What a channel list reads of the show: how many channels it has, the
    // parameter shown (for a channel without ".parameter"), and the
    // subindex a parameter's name or number stands for.
    struct ChannelListContext
    {
        qint64 channelCount = 0;
        qint64 currentSubindex = 0;
        std::function<qint64(const QString &)> subindexForName;
    };
    // Nothing (an invalid list, with the reason) or the references in the
    // order written; channels outside the patch are left out and named in
    // the reason ("Channel 150 is not in the patch (1-100).").
    struct ChannelList
    {
        std::optional<ChannelRefs> refs;
        QString refusal;
    };

    // A command typed in the field or handed over by a door: its state, the
    // text with blanks removed (outside quoted names), and as typed.
    struct Command
    {
        int state = kEmpty;
        QString text;
        QString typed;
    };

    // What follows the "@" of a level command.
    struct LevelCommand
    {
        enum class Form { Level, Home, Frame, Color, Park, DefinedValue };
        Form form = Form::Level;
        // The level text, or the text after the keyword.
        QString argument;
        bool operator==(const LevelCommand &) const = default;
    };

    // A command on cues: record into entries of a list, copy or move cues,
    // copy highlighted levels into cues, go to a cue, set cue times, or
    // choose the current cue.
    struct CueCommand
    {
        enum class Form { None, Record, CopyTo, MoveTo, CopyChannelsTo, GoToCue, SetTimes, Choose };
        Form form = Form::None;
        // Record: the list recorded into (-1 the current one, 0 cues, 1
        // groups, 2 subs), whether entries are recorded over without asking,
        // whether the subs are left out, and whether only the highlighted
        // channels are recorded (a channel record, "1>5@record:3").
        int list = -1;
        bool overwrite = false;
        bool skipSubs = false;
        bool highlightedOnly = false;
        // Copy and move: the cues copied or moved after "cue:"; none for the
        // current cue.
        std::optional<QString> source;
        // The entries named: recorded into (empty for the current one),
        // copied or moved to, gone to, timed or chosen.
        QString names;
        // Record, go-to and times: the text after "time:", when there is one.
        std::optional<QString> time;
        // Record: the record mode after "-" ("all", "int", ...).
        QString mode;
        bool operator==(const CueCommand &) const = default;
    };

    // Ranges "a>b" of numbers, as the patch commands write them.
    struct Elements
    {
        std::optional<QStringList> elements;
        QString refusal;
    };

    // The end of the note on the channels of a range past the patch's end:
    // such a range still runs.
    static constexpr char kLeftOut[] = ": left out.";

    static int commandStateForString(const QString &text);
    static Command parse(const QString &typed, int state);

    // The channel list part of a channel, level or channel record text.
    static QString channelListText(const QString &text, int state);
    static ChannelList channelList(const QString &list, const ChannelListContext &context);
    // Why a range whose ends name different parameters is refused.
    static QString rangeParametersDifferText(const QString &from, const QString &to, const QString &range);
    // One channel list element ("5", "5.Pan", "5.2"); channel -1 when it
    // names no channel a patch can have.
    static ChannelRef decodeChannel(const QString &text, const ChannelListContext &context);
    // "a&b" parts, or every integer of "a>b" as text; nothing for a range
    // with an end outside 0 to the limit.
    static Elements arrayElementsUsingAndOrThru(const QString &text, qint64 limit = kMaxAddress);

    // The cue command a cue or channel-record command text stands for;
    // Form::None for any other text.
    static CueCommand cueCommand(const Command &command);
    // The arguments of a record command: names, then "time:" and times, or
    // "-" and a record mode.
    static CueCommand recordCommand(const QString &arguments, int list, bool overwrite, bool skipSubs,
                                    bool highlightedOnly);

    // The level part of a level command (normalised and as typed); nothing
    // without an "@".
    static std::optional<LevelCommand> levelCommand(const QString &text, const QString &typed);
    // A level as the level setter reads it: FL, a percentage, hex (h), DMX
    // (d), a fraction of bytes, a step up or down, or a named value in quotes.
    static bool isLevelText(const QString &level);
    // The forms the other-command handler takes ("time:", "part:",
    // "Display:", UNMARK, CLEARSUBS and the tracking flags).
    static bool isCollectCommand(const QString &text);

    // "up", "up downtime: down", "... follow: f": the times, "*" for a
    // time left as it is.
    static QStringList parseTimeString(const QString &text);
    // Why time texts (up, down, follow-on) are refused, else empty.
    static QString timesProblem(const QStringList &times);

    // "*" is at and "/" thru in strings from outside the keyboard.
    static QString standardizeCommandString(const QString &text);
    // The short forms of the remote doors ("q5", "g3@50", "+10") as command
    // text; "@" and "+/-" continue the text in the field, else the last
    // channels typed.
    static QString standardizeExternalCommandString(const QString &text, const QString &fieldText,
                                                    const QString &lastCommand);
    // Why one piece of an external string would not run as written (a word
    // no handler takes, a channel outside the patch, a level that is no
    // level); empty when its words, channels and level are understood.
    static QString externalCommandProblem(const QString &standardized, const QString &piece,
                                          const ChannelListContext &context);
};

} // namespace tessaline
