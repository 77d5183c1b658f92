// Command text to a command, without a show: each row is a text as it
// reaches the parser and what it reads there, written out as one line (the
// command state, the channels and subindices named, the level form, or the
// reason the operator reads).
#include "commandline/QZCommandParser.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <ostream>

using namespace tessaline;

namespace {

using P = QZCommandParser;

// 100 channels, intensity shown; "Pan" is subindex 2, "Tilt" 4, numbers themselves.
P::ChannelListContext context()
{
    // The 0 is the subindex a channel gets when the text names none, so "1&3>5" reads
    // 1.0,3.0,4.0,5.0. The 100 is the end of the patch that the refusals quote.
    return {100, 0, [](const QString &name) -> qint64 {
                if (name == QLatin1String("Pan"))
                    return 2;
                if (name == QLatin1String("Tilt"))
                    return 4;
                // Text that is no number gives 0 here, so a misspelt parameter name in a row would
                // read like the shown subindex instead of failing.
                return name.toLongLong();
            }};
}

// The state's number is the index into the table, so the words have to stand in the order of the
// parser's state values, with "find" at kFind.
const char *stateName(int state)
{
    static const char *const names[] = {"empty", "channels", "level", "cue",   "group/sub",
                                        "other", "record",   "dimmer", "patch", "find"};
    // A state beyond kFind prints "?" instead of reading past the table.
    return state >= 0 && state <= P::kFind ? names[state] : "?";
}

const char *formName(P::LevelCommand::Form form)
{
    using F = P::LevelCommand::Form;
    // There is no default, so a compiler that checks enum switches can point out a form that has
    // no word yet.
    switch (form) {
    case F::Level: return "level";
    case F::Home: return "home";
    case F::Frame: return "frame";
    case F::Color: return "color";
    case F::Park: return "park";
    case F::DefinedValue: return "defined";
    }
    return "?";
}

// "record(0,over) 3>5 time=4": a cue command's form, its flags and what it names.
QString describe(const P::CueCommand &cue)
{
    using F = P::CueCommand::Form;
    // Indexed by the form's number without a range check: a new form needs its word here, at the
    // same position. read() leaves out Form::None, so the empty first word is not printed.
    static const char *const forms[] = {"", "record", "copy", "move", "copychannels", "goto", "times", "choose"};
    QString form = QString::fromLatin1(forms[int(cue.form)]);
    // The list and the flags are printed for records only; in the rows the list is -1 for
    // "record:", 0 for "recordcue!:", 1 for "recordgroup:" and 2 for "recordsub:".
    if (cue.form == F::Record) {
        QStringList flags{QString::number(cue.list)};
        if (cue.overwrite)
            flags << QStringLiteral("over");
        if (cue.skipSubs)
            flags << QStringLiteral("nosubs");
        if (cue.highlightedOnly)
            flags << QStringLiteral("hilite");
        form += QStringLiteral("(%1)").arg(flags.join(u','));
    }
    QStringList out{form};
    // A source that is present but empty still prints: "cue:copyTo:5" reads "copy from= 5", while
    // "copyTo: 4&6" has no source and prints no "from=".
    if (cue.source)
        out << QStringLiteral("from=%1").arg(*cue.source);
    // Added even when empty, which leaves a blank in the line: "record:-5" reads "record(-1)", two
    // spaces, then "mode=5". The expected texts count on these blanks.
    out << cue.names;
    if (cue.time)
        out << QStringLiteral("time=%1").arg(*cue.time);
    if (!cue.mode.isEmpty())
        out << QStringLiteral("mode=%1").arg(cue.mode);
    return out.join(u' ');
}

// One line for what the parser makes of a typed command text.
QString read(const QString &typed)
{
    // The state is worked out from the raw text first, because parse() takes it as an argument.
    const auto command = P::parse(typed, P::commandStateForString(typed));
    QStringList out{QString::fromLatin1(stateName(command.state))};
    // These three states begin with a channel list. channelListText() cuts it out of the typed
    // text, so "1>3copyTo:7" gives channels 1 to 3 and the 7 is left to the cue command.
    if (command.state == P::kChannels || command.state == P::kLevel || command.state == P::kRecordChannels) {
        const auto list = P::channelList(P::channelListText(command.typed, command.state), context());
        // No list and an empty list read differently: "1>2049" is refused whole and adds nothing,
        // while "150" gives an empty list and so an extra blank before the refusal.
        if (list.refs) {
            QStringList refs;
            for (const auto &ref : *list.refs)
                refs << QStringLiteral("%1.%2").arg(ref.channel).arg(ref.subindex);
            out << refs.join(u',');
        }
        // A refusal can come along with channels: "3&150&200" reads 3.0 and also names 150 and
        // 200.
        if (!list.refusal.isEmpty())
            out << QStringLiteral("[%1]").arg(list.refusal);
    }
    // Read whether or not the channel list was refused, so "1>2000000000@50" shows both the
    // refusal and level(50).
    if (command.state == P::kLevel)
        if (const auto level = P::levelCommand(command.text, command.typed))
            out << QStringLiteral("%1(%2)").arg(QLatin1String(formName(level->form)), level->argument);
    // Asked in every state, since a channel record carries a cue command too: "1@record:5" reads
    // "record 1.0" and then "record(-1,hilite) 5".
    if (const auto cue = P::cueCommand(command); cue.form != P::CueCommand::Form::None)
        out << describe(cue);
    // Times have no state of their own and read as "other", so they are recognised by their
    // prefix, whose five characters mid(5) drops. A time left out before a later one shows as "*":
    // "time: downtime: 4" reads "*|4".
    if (command.text.startsWith(QLatin1String("time:"))) {
        const QStringList times = P::parseTimeString(command.text.mid(5));
        out << times.join(u'|');
        // The times are already in the line at this point, so a bad one shows both as read and in
        // the reason.
        if (const QString why = P::timesProblem(times); !why.isEmpty())
            out << QStringLiteral("[%1]").arg(why);
    }
    return out.join(u' ');
}

struct Row
{
    const char *text;
    // Compared character for character, trailing and double blanks included.
    const char *reads;
};

// GoogleTest finds this through the namespace of Row and shows the command text for a failing row
// instead of the struct's bytes.
void PrintTo(const Row &row, std::ostream *os)
{
    *os << row.text;
}

class CommandParserRow : public ::testing::TestWithParam<Row>
{
};

TEST_P(CommandParserRow, Reads)
{
    EXPECT_EQ(read(QString::fromUtf8(GetParam().text)).toStdString(), GetParam().reads);
}

// Ranges may be written backwards and "-" takes channels out again: "1>10-3-7" is 1 to 10 without
// 3 and 7. A range that only runs past the patch keeps what exists, as "99>2048" gives 99 and 100,
// but one that passes 2048 is refused whole.
const Row kRows[] = {
    // states
    {"", "empty"},
    {"x", "other"},
    {"find: dimmer patch", "find"},
    {"dimmer: 5", "dimmer"},
    {"patch:1@5", "patch"},
    {"record: 5", "cue record(-1) 5"},
    {"GoToCue: 3", "cue goto 3"},
    {"group: 2@50", "group/sub"},
    {"Update group: 2", "group/sub"},
    {"part:2", "other"},
    // channel lists
    {"1&3>5", "channels 1.0,3.0,4.0,5.0"},
    {"5>3@", "channels 3.0,4.0,5.0"},
    {"1>10-3-7", "channels 1.0,2.0,4.0,5.0,6.0,8.0,9.0,10.0"},
    {"2.Pan>4.Pan@50", "level 2.2,3.2,4.2 level(50)"},
    {"7.4&7", "channels 7.4,7.0"},
    {"1>", "channels "},
    {"1 & 3 @ 50", "level 1.0,3.0 level(50)"},
    {"1@record:5", "record 1.0 record(-1,hilite) 5"},
    {"1>3copyTo:7", "record 1.0,2.0,3.0 copychannels 7"},
    // cue commands: records, copies and moves, go-to, times, choosing a cue
    {"recordcue!: 3>5 time: 4", "cue record(0,over) 3>5 time=4"},
    {"Record:", "cue record(-1,nosubs) "},
    {"recordsub: 2-all", "cue record(2) 2 mode=all"},
    {"record:-5", "cue record(-1)  mode=5"},
    {"2@recordgroup:4", "record 2.0 record(1,hilite) 4"},
    {"copyTo: 4&6", "cue copy 4&6"},
    {"cue: 2 moveTo: 5", "cue move from=2 5"},
    {"cue:copyTo:5", "cue copy from= 5"},
    {"GoToCue: 3 time: 2", "cue goto 3 time=2"},
    {"cue: 1>3 time: 5/2", "cue times 1>3 time=5/2"},
    {"cue: 7", "cue choose 7"},
    // channels the patch lacks, and lists that are no list
    {"150", "channels  [Channel 150 is not in the patch (1-100).]"},
    {"3&150&200", "channels 3.0 [Channels 150, 200 are not in the patch (1-100).]"},
    {"99>2048", "channels 99.0,100.0 [Channels 101-2048 are not in the patch (1-100): left out.]"},
    {"1>2049", "channels [Channel range 1>2049 is outside 1-2048.]"},
    {"1>2000000000@50", "level [Channel range 1>2000000000 is outside 1-2048.] level(50)"},
    {"0>5", "channels [\"0>5\" is not a channel range.]"},
    {"1.Pan>5@50", "level [Channel range 1.Pan>5 names Pan at one end only: write it at both (1.Pan>5.Pan).] level(50)"},
    {"1.Pan>5.Tilt@50", "level [Channel range 1.Pan>5.Tilt names two parameters (Pan and Tilt).] level(50)"},
    // levels
    {"1@-20", "level 1.0 level(-20)"},
    {"1@D255", "level 1.0 level(D255)"},
    {"1@home", "level 1.0 home(home)"},
    {"1@Frame3", "level 1.0 frame(3)"},
    {"1@Color50,100", "level 1.0 color(50,100)"},
    {"1@Park", "level 1.0 park()"},
    {"1@Park-In-Place", "level 1.0 park(-In-Place)"},
    {"1@'open wide'", "level 1.0 defined('open wide')"},
    // times
    {"time:3", "other 3"},
    {"time:3downtime:5follow:2", "other 3|5|2"},
    {"time: downtime: 4", "other *|4"},
    {"time:1:30", "other 1:30"},
    {"time:-5", "other -5 [\"-5\" is not a time (seconds, or minutes:seconds, from 0).]"},
    {"time:3downtime:nan", "other 3|nan [\"nan\" is not a time (seconds, or minutes:seconds, from 0).]"},
};

// GoogleTest numbers the rows by position, so a row put in the middle renames the tests after it.
INSTANTIATE_TEST_SUITE_P(Commands, CommandParserRow, ::testing::ValuesIn(kRows));

// The doors' short forms, and what each door's string would be refused for
// before any piece of it runs.
TEST(CommandParser, ExternalStrings)
{
    const QString field;
    // Stands in front of a level that names no channel while the field is empty: "+10" becomes
    // "4@+10".
    const QString last = QStringLiteral("4");
    // Texts that are already full commands have to come back unchanged: "Group!:3" and "GoToCue:4"
    // must not be taken for the short "g" form.
    const std::pair<const char *, const char *> forms[] = {
        {"q5", "cue:5"},         {"g3@50", "group: 3@50"},   {"1/5*50", "1>5@50"},   {"+10", "4@+10"},
        {"t3", "time:3"},        {"Group!:3", "Group!:3"},   {"GoToCue:4", "GoToCue:4"}, {"^Pan", "Display:Pan"},
        {"s2@40", "sub: 2@40"},  {"@50", "4@50"},
    };
    for (const auto &[in, out] : forms)
        EXPECT_EQ(P::standardizeExternalCommandString(QString::fromLatin1(in), field, last), QString::fromLatin1(out))
            << in;
    // "@" continues the text in the field when there is one; "+" does not.
    EXPECT_EQ(P::standardizeExternalCommandString(QStringLiteral("@50"), QStringLiteral("7"), last), QStringLiteral("7@50"));
    EXPECT_EQ(P::standardizeExternalCommandString(QStringLiteral("+10"), QStringLiteral("7"), last), QStringLiteral("+10"));

    // An empty reason means the string may run. "1>300@50" passes because part of the range is in
    // the patch, while "150@50" names no channel there at all.
    const std::pair<const char *, const char *> problems[] = {
        {"1>5@50", ""},
        {"1>300@50", ""},
        {"150@50", "\"150\" names no channel of the patch"},
        {"1@lots", "\"lots\" is not a level"},
        {"1@home", ""},
        {"xyzzy", "\"xyzzy\" is not a command"},
        {"UNMARK", ""},
        {"don't track: 5", ""},
        {"cue:5", ""},
    };
    for (const auto &[in, why] : problems) {
        const QString piece = QString::fromLatin1(in);
        // The check takes the expanded text as well as the piece as it came in, so the short forms
        // are resolved before it is called.
        EXPECT_EQ(P::externalCommandProblem(P::standardizeExternalCommandString(piece, field, last), piece, context()),
                  QString::fromLatin1(why))
            << in;
    }
}

TEST(CommandParser, PatchElements)
{
    // Elements come out in ascending order even when the range is written downwards.
    EXPECT_EQ(P::arrayElementsUsingAndOrThru(QStringLiteral("3>1")).elements, (QStringList{"1", "2", "3"}));
    // Elements stay text, so "4p2" comes through whole.
    EXPECT_EQ(P::arrayElementsUsingAndOrThru(QStringLiteral("1&4p2")).elements, (QStringList{"1", "4p2"}));
    const auto refused = P::arrayElementsUsingAndOrThru(QStringLiteral("1>7000"));
    // Unlike a channel range that runs past the patch, a refused range gives no list at all, not
    // even the elements within the limit.
    EXPECT_FALSE(refused.elements);
    EXPECT_EQ(refused.refusal, QStringLiteral("Range 1>7000 is outside 0-6144."));
}

} // namespace
