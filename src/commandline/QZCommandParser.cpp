/*
 * Turns command-line text into values that handlers can act on, and refusals into sentences for
 * the operator. commandStateForString sorts a text into a state and parse pairs that state with
 * the text as typed and without blanks; the state then decides which reader applies.
 * channelListText cuts out the channel part for channelList, levelCommand reads what follows the
 * "@", and cueCommand reads cue and channel-record texts. Strings from outside the keyboard go
 * through standardizeExternalCommandString first, so that externalCommandProblem can judge them in
 * the keyboard's own spelling. Nothing is kept between calls except compiled patterns.
 */
#include "commandline/QZCommandParser.h"

#include "foundation/CTStringUtilities.h"
#include "foundation/CTTextConversions.h"
#include "foundation/QZStringUtilities.h"
#include "platform/CTNumberText.h"

#include <QRegularExpression>
#include <QStringView>
#include <QVariant>

#include <algorithm>
#include <cstring>

namespace tessaline {

namespace {

bool isDigit(QChar c)
{
    // ASCII digits only. QChar::isDigit would also accept digits of other scripts, and those would
    // then put a text in a channel state.
    return c >= u'0' && c <= u'9';
}

// The text after the keyword, empty when it is not there.
QString textAfter(const QString &text, QLatin1String keyword)
{
    const qsizetype at = text.indexOf(keyword);
    return at < 0 ? QString() : text.mid(at + keyword.size());
}

// The record commands of the cue state: the list (-1 the current one, 0
// cues, 1 groups, 2 subs), whether it records over entries without asking,
// and whether it leaves the subs out.
struct RecordForm
{
    QLatin1String keyword;
    int list;
    bool overwrite;
    bool skipSubs;
};
// The colon belongs to each keyword, so no entry is a prefix of another ("record:" does not match
// "recordcue:3") and the order of the rows is free. Case counts: "Record:" differs from "record:"
// by leaving out the subs.
constexpr RecordForm kRecordForms[] = {
    {QLatin1String("record:"), -1, false, false},       {QLatin1String("recordcue:"), 0, false, false},
    {QLatin1String("recordgroup:"), 1, false, false},   {QLatin1String("recordsub:"), 2, false, false},
    {QLatin1String("record!:"), -1, true, false},       {QLatin1String("recordcue!:"), 0, true, false},
    {QLatin1String("recordgroup!:"), 1, true, false},   {QLatin1String("recordsub!:"), 2, true, false},
    {QLatin1String("Record:"), -1, false, true},
};

} // namespace

// Fills in the fields shared by the cue-state and channel-record forms, then splits the arguments
// once. "3time:2" gives names "3" and time "2"; "3-all" gives names "3" and mode "all". Without
// either mark the whole text is names.
QZCommandParser::CueCommand QZCommandParser::recordCommand(const QString &arguments, int list, bool overwrite,
                                                           bool skipSubs, bool highlightedOnly)
{
    CueCommand command;
    command.form = CueCommand::Form::Record;
    command.list = list;
    command.overwrite = overwrite;
    command.skipSubs = skipSubs;
    command.highlightedOnly = highlightedOnly;
    command.names = arguments;
    // "time:" is looked for before "-", so a command that has times gets no mode, and a "-" in
    // front of "time:" stays in the names.
    if (const qsizetype t = arguments.indexOf(QLatin1String("time:")); t >= 0) {
        command.names = arguments.left(t);
        command.time = arguments.mid(t + 5);
    } else if (const qsizetype minus = arguments.indexOf(u'-'); minus >= 0) {
        command.names = arguments.left(minus);
        command.mode = arguments.mid(minus + 1);
    }
    return command;
}

// Reads only the two states that can hold a cue command; for other states, or when no keyword
// fits, it returns a default CueCommand, whose form is None. The tests go from special to general,
// because several forms share the "cue:" prefix.
QZCommandParser::CueCommand QZCommandParser::cueCommand(const Command &command)
{
    using Form = CueCommand::Form;
    const QString &s = command.text;
    if (command.state == kRecordChannels) {
        // "1>5@record:3" records the highlighted channels; "1>5 copyTo: 3"
        // copies their levels.
        if (s.contains(u'@')) {
            // Matched anywhere in the text, since the channel list comes first. The colon keeps
            // "record:" from matching inside "recordcue:". The last argument of recordCommand
            // limits the record to the highlighted channels.
            constexpr std::pair<QLatin1String, int> channelRecords[] = {
                {QLatin1String("record:"), -1},
                {QLatin1String("recordcue:"), 0},
                {QLatin1String("recordgroup:"), 1},
                {QLatin1String("recordsub:"), 2},
            };
            for (const auto &[keyword, list] : channelRecords)
                if (s.contains(keyword))
                    return recordCommand(textAfter(s, keyword), list, false, false, true);
            return {};
        }
        // Works on the typed text and removes every space itself, including spaces inside quotes:
        // "1>5 copyTo: 3" gives the name "3".
        if (command.typed.contains(QLatin1String("copyTo:"))) {
            CueCommand copy;
            copy.form = Form::CopyChannelsTo;
            copy.names = textAfter(command.typed, QLatin1String("copyTo:")).remove(u' ');
            return copy;
        }
        return {};
    }
    if (command.state != kCue)
        return {};
    for (const RecordForm &form : kRecordForms)
        if (s.startsWith(form.keyword))
            return recordCommand(s.mid(form.keyword.size()), form.list, form.overwrite, form.skipSubs, false);
    // Copy and move act on the current cue, or on the cues named after "cue:".
    for (const auto &[keyword, form] : {std::pair{QLatin1String("copyTo:"), Form::CopyTo},
                                        std::pair{QLatin1String("moveTo:"), Form::MoveTo}}) {
        // A fresh value for each keyword, so nothing carries over from copy to move. Source stays
        // unset, meaning the current cue, unless the text starts with "cue:".
        CueCommand transfer;
        transfer.form = form;
        if (s.startsWith(keyword)) {
            transfer.names = s.mid(keyword.size());
            return transfer;
        }
        // Must come before the plain "cue:" test below, which would take "cue:3copyTo:7" as
        // choosing a cue named "3copyTo:7". Here it gives source "3" and names "7".
        if (s.startsWith(QLatin1String("cue:")) && s.contains(keyword)) {
            const QString rest = s.mid(4);
            transfer.source = rest.left(rest.indexOf(keyword));
            transfer.names = textAfter(rest, keyword);
            return transfer;
        }
    }
    // Splits names from times for go-to and "cue:" alike. Time stays unset when "time:" is absent,
    // and is set but empty when nothing follows it; the "cue:" branch relies on that difference.
    const auto named = [](Form form, const QString &rest) {
        CueCommand cue;
        cue.form = form;
        cue.names = rest;
        if (const qsizetype t = rest.indexOf(QLatin1String("time:")); t >= 0) {
            cue.names = rest.left(t);
            cue.time = rest.mid(t + 5);
        }
        return cue;
    };
    if (s.startsWith(QLatin1String("GoToCue:")))
        return named(Form::GoToCue, s.mid(8));
    if (s.startsWith(QLatin1String("cue:"))) {
        CueCommand cue = named(Form::SetTimes, s.mid(4));
        // "cue:3" only chooses the cue, while "cue:3time:2" sets its times. A bare "cue:3time:"
        // still counts as setting times, because the optional holds an empty text.
        if (!cue.time)
            cue.form = Form::Choose;
        return cue;
    }
    return {};
}

// The first test that fits wins, so the order is part of the meaning. "dimmer" and "patch" are
// found anywhere, even in a text that starts with a digit. The early return for empty text is what
// makes reading text[0] valid further down.
int QZCommandParser::commandStateForString(const QString &text)
{
    if (text.isEmpty())
        return kEmpty;
    // Before the keyword tests: the search text may hold any word.
    if (text.startsWith(QLatin1String("find:")))
        return kFind;
    if (text.contains(QLatin1String("dimmer")))
        return kDimmerCheck;
    if (text.contains(QLatin1String("patch")))
        return kPatch;
    if (isDigit(text[0])) {
        const qsizetype at = text.indexOf(u'@');
        // A trailing "@" has no level yet, so "1>5@" still counts as channels. "5@50" is a level,
        // and both "1>5@record:3" and "1>5copyTo:3" are channel records.
        if (at < 0 || at == text.size() - 1)
            return text.contains(QLatin1String("copyTo")) ? kRecordChannels : kChannels;
        return text.contains(QLatin1String("record")) ? kRecordChannels : kLevel;
    }
    // A single letter does not settle the command yet, so "g" or "r" alone is kept out of the cue
    // and group states.
    if (text.size() == 1)
        return kOtherCommand;
    // "GoTo" has to be tested before the group letters, because "G" is one of them.
    if (text.startsWith(QLatin1String("GoTo")) || QStringView(u"Rcmr").contains(text[0]))
        return kCue;
    if (QStringView(u"Ggs").contains(text[0]) || text.startsWith(QLatin1String("Update")))
        return kGroupSub;
    return kOtherCommand;
}

QZCommandParser::Command QZCommandParser::parse(const QString &typed, int state)
{
    // The state is taken from the caller as given and not worked out again from the text.
    return Command{state, removeBlanksOutsideDelimiters(typed, '\''), typed};
}

// ---- channel lists ----

QString QZCommandParser::channelListText(const QString &text, int state)
{
    QString t = removeTabsAndSpaces(text);
    // QString::left returns the whole text for a negative length, so a mark that is absent cuts
    // nothing. "1>5 copyTo: 3" has no "@", passes the first cut whole, and becomes "1>5" at the
    // second.
    if (state == kRecordChannels) {
        t = t.left(t.indexOf(u'@'));
        t = t.left(t.indexOf(QLatin1String("copyTo")));
    } else if (state == kLevel) {
        t = t.left(t.indexOf(u'@'));
    }
    return t;
}

QZCommandParser::ChannelRef QZCommandParser::decodeChannel(const QString &text, const ChannelListContext &context)
{
    // The range is tested on the double, before the cast, because converting a value that does not
    // fit qint64 is undefined; NaN fails both comparisons and becomes -1. Zero passes through, so
    // callers must refuse it themselves.
    const double decoded = QZStringUtilities::decodeChannelProperty(QVariant(text)).x();
    // Beyond any patch (or not a number): -1, which every use refuses.
    const qint64 channel = decoded >= 0 && decoded <= double(kMaxChannels) ? qint64(decoded) : -1;
    // "5" takes the parameter now shown; "5.Pan" asks the context for "Pan". Without a lookup
    // function a named parameter becomes subindex 0.
    qint64 subindex = context.currentSubindex;
    if (const qsizetype dot = text.indexOf(u'.'); dot >= 0)
        subindex = context.subindexForName ? context.subindexForName(text.mid(dot + 1)) : 0;
    return ChannelRef{channel, subindex};
}

QString QZCommandParser::rangeParametersDifferText(const QString &from, const QString &to, const QString &range)
{
    // Both ends of a range name the same parameter: one named at one end
    // only leaves the other end at the parameter shown.
    const qsizetype fromDot = from.indexOf(u'.');
    const qsizetype toDot = to.indexOf(u'.');
    // Exactly one end has a dot. For "5.Pan>8" the name is "Pan" and the suggestion reads
    // "5.Pan>8.Pan"; left with -1 keeps the end without a dot whole.
    if ((fromDot < 0) != (toDot < 0)) {
        const QString name = fromDot >= 0 ? from.mid(fromDot + 1) : to.mid(toDot + 1);
        const QString both = from.left(fromDot) + u'.' + name + u'>' + to.left(toDot) + u'.' + name;
        return QStringLiteral("Channel range %1 names %2 at one end only: write it at both (%3).")
            .arg(range, name, both);
    }
    return QStringLiteral("Channel range %1 names two parameters (%2 and %3).")
        .arg(range, from.mid(fromDot + 1), to.mid(toDot + 1));
}

// Reads the "&" parts from left to right and appends their references without removing duplicates.
// A malformed range voids the whole list, while channels outside the patch only add a refusal
// beside the references that remain. Callers therefore have to look at refs and refusal
// separately.
QZCommandParser::ChannelList QZCommandParser::channelList(const QString &t, const ChannelListContext &context)
{
    const qint64 count = context.channelCount;
    QStringList outside;
    QStringList beyond; // the parts of ranges past the patch's end
    ChannelRefs refs;
    for (const QString &element : t.split(u'&')) {
        const qsizetype thru = element.indexOf(u'>');
        if (thru < 0) {
            const ChannelRef ref = decodeChannel(element, context);
            // An empty part, as after the trailing "&" of "5&", is not reported, so a list still
            // being typed gives no refusal for it.
            if (ref.channel >= 1 && ref.channel <= count)
                refs.push_back(ref);
            else if (!element.isEmpty())
                outside.append(element);
            continue;
        }
        QString to = element.mid(thru + 1);
        // "5>" has no second end yet and adds nothing.
        if (to.isEmpty())
            continue;
        QList<qint64> exceptions;
        // Exceptions are cut off before the end is decoded. "1>10-3-5" leaves "10" as the end and
        // 3 and 5 as exceptions, giving 1, 2, 4 and 6 to 10. They apply to this range only.
        if (const qsizetype minus = to.indexOf(u'-'); minus >= 0) {
            for (const QString &e : to.mid(minus + 1).split(u'-'))
                exceptions.append(intValue(e));
            to = to.left(minus);
        }
        const ChannelRef from = decodeChannel(element.left(thru), context);
        const ChannelRef last = decodeChannel(to, context);
        // Differing parameters are named as the reason only when neither channel is 0; otherwise
        // the text is reported as no range at all.
        if (from.channel == 0 || last.channel == 0 || from.subindex != last.subindex) {
            return {std::nullopt, from.subindex != last.subindex && from.channel != 0 && last.channel != 0
                                      ? rangeParametersDifferText(element.left(thru), to, element)
                                      : QStringLiteral("\"%1\" is not a channel range.").arg(element)};
        }
        // Ends beyond any patch would make the range loop for ever.
        if (from.channel < 1 || last.channel < 1 || from.channel > kMaxChannels || last.channel > kMaxChannels)
            return {std::nullopt, QStringLiteral("Channel range %1 is outside 1-%2.").arg(element).arg(kMaxChannels)};
        // Ranges run upwards even when written downwards, and stop at the patch's end. With 100
        // channels, "90>120" gives 90 to 100 and notes "101-120"; "120>150" has low above high, so
        // the loop adds nothing and the note is "120-150".
        const qint64 low = std::min(from.channel, last.channel);
        const qint64 high = std::min(std::max(from.channel, last.channel), count);
        if (std::max(from.channel, last.channel) > count)
            beyond.append(QStringLiteral("%1-%2").arg(std::max(low, count + 1)).arg(std::max(from.channel, last.channel)));
        for (qint64 ch = low; ch <= high; ++ch)
            if (!exceptions.contains(ch))
                refs.push_back(ChannelRef{ch, from.subindex});
    }
    QString refusal;
    // One refusal is returned at most: single channels outside the patch take precedence over the
    // cut ends of ranges. Only the range note ends in kLeftOut.
    if (!outside.isEmpty())
        refusal = QStringLiteral("%1 %2 %3 not in the patch (1-%4).")
                      .arg(outside.size() == 1 ? QStringLiteral("Channel") : QStringLiteral("Channels"),
                           outside.join(QStringLiteral(", ")),
                           outside.size() == 1 ? QStringLiteral("is") : QStringLiteral("are"))
                      .arg(count);
    else if (!beyond.isEmpty())
        refusal = QStringLiteral("Channels %1 are not in the patch (1-%2)").append(QLatin1String(kLeftOut))
                      .arg(beyond.join(QStringLiteral(", ")))
                      .arg(count);
    return {std::move(refs), refusal};
}

// Parts joined by "&" are returned as text, unchecked against the limit. A ">" anywhere makes the
// whole text one range, counted upwards: "5>3" gives "3", "4", "5". Testing both ends first also
// bounds the length of the result.
QZCommandParser::Elements QZCommandParser::arrayElementsUsingAndOrThru(const QString &text, qint64 limit)
{
    const qsizetype thru = text.indexOf(u'>');
    if (thru < 0)
        return {text.split(u'&'), QString()};
    const qint64 a = integerValue(QStringView(text).left(thru));
    const qint64 b = integerValue(QStringView(text).mid(thru + 1));
    if (a < 0 || b < 0 || a > limit || b > limit)
        return {std::nullopt, QStringLiteral("Range %1 is outside 0-%2.").arg(text).arg(limit)};
    QStringList result;
    for (qint64 i = std::min(a, b); i <= std::max(a, b); ++i)
        result.append(QString::number(i));
    return {result, QString()};
}

// ---- levels ----

std::optional<QZCommandParser::LevelCommand> QZCommandParser::levelCommand(const QString &s, const QString &typed)
{
    const qsizetype at = s.indexOf(u'@');
    if (at < 0)
        return std::nullopt;
    using Form = LevelCommand::Form;
    const QString level = s.mid(at + 1);
    auto after = [&](const char *keyword) {
        return level.mid(level.indexOf(QLatin1String(keyword)) + qsizetype(std::strlen(keyword)));
    };
    // Tested on the typed text and ahead of the other forms, so an ending "home" wins over a
    // keyword after the "@".
    if (typed.endsWith(QLatin1String("home")))
        return LevelCommand{Form::Home, level};
    // The keywords follow the "@": before it, "Frame", "Color" or "Park" is
    // the name of a parameter ("61.Frame@14").
    if (level.startsWith(QLatin1String("Frame")))
        return LevelCommand{Form::Frame, after("Frame")};
    if (level.startsWith(QLatin1String("Color")))
        return LevelCommand{Form::Color, after("Color")};
    if (level.startsWith(QLatin1String("Park")))
        return LevelCommand{Form::Park, after("Park")};
    // The quotes stay in the argument.
    if (level.endsWith(u'\''))
        return LevelCommand{Form::DefinedValue, level};
    // Whatever is left is passed on as a level without a check; isLevelText is the separate test
    // for that.
    return LevelCommand{Form::Level, level};
}

bool QZCommandParser::isLevelText(const QString &level)
{
    // Anchored at both ends, so the whole text must fit and an empty one does not. It takes "50",
    // "50.", ".5", "h7F", "d128", "128/255" and "+10", but no sign before a fraction. Only the
    // form is tested, not the size: "500" matches.
    static const QRegularExpression form(QStringLiteral(
        "^(FL|[hH][0-9A-Fa-f]+|[dD]\\d+|\\d+/\\d+|\\d+(\\.\\d*)?|\\.\\d+|select|\\+\\+|--"
        "|[-+][ep]\\d*(\\.\\d*)?|[-+](FL|[hH][0-9A-Fa-f]+|[dD]\\d+|\\d+(\\.\\d*)?|\\.\\d+)|'[^']*')$"));
    return form.match(level).hasMatch();
}

bool QZCommandParser::isCollectCommand(const QString &s)
{
    static const char *const prefixes[] = {"time:", "part:", "Display:"};
    for (const char *prefix : prefixes)
        if (s.startsWith(QLatin1String(prefix)))
            return true;
    if (s.compare(QLatin1String("UNMARK"), Qt::CaseInsensitive) == 0
        || s.compare(QLatin1String("CLEARSUBS"), Qt::CaseInsensitive) == 0)
        return true;
    // The apostrophe in "don't" is also the quote mark used when blanks are removed, so blanks
    // after it may still be there. Dropping all of them here lets "don't track:" match.
    const QString keyword = removeTabsAndSpaces(s);
    static const char *const tracking[] = {"blocktracking:", "don'tblocktracking:", "dotrack:", "don'ttrack:"};
    for (const char *form : tracking)
        if (keyword.startsWith(QLatin1String(form)))
            return true;
    return false;
}

// ---- times ----

QStringList QZCommandParser::parseTimeString(const QString &t)
{
    // An empty up or down time becomes "*", which leaves that time as it is.
    auto orKeep = [](const QString &s) { return s.isEmpty() ? QStringLiteral("*") : s; };
    const qsizetype down = t.indexOf(QLatin1String("downtime:"));
    if (down < 0)
        return {orKeep(t)};
    // "2downtime:3follow:4" gives "2", "3" and "4". The follow-on is looked for only after
    // "downtime:", and it skips orKeep because an empty follow-on has its own meaning: it removes
    // the time.
    QStringList parts{orKeep(t.left(down))};
    const QString rest = t.mid(down + 9);
    const qsizetype follow = rest.indexOf(QLatin1String("follow:"));
    parts.append(orKeep(follow < 0 ? rest : rest.left(follow)));
    if (follow >= 0)
        parts.append(rest.mid(follow + 7));
    return parts;
}

// Expects the order parseTimeString produces, with the follow-on at index 2, and returns the first
// problem found. The quoted text is cut to 40 characters to keep the sentence short.
QString QZCommandParser::timesProblem(const QStringList &times)
{
    // Seconds, minutes:seconds or hours:minutes:seconds (or a timecode's four
    // fields), from 0: "nan", "-5" or "abc" would be read as some other time.
    static const QRegularExpression time(QStringLiteral("^(\\d+\\.?\\d*|\\.\\d+)(:\\d*(\\.\\d*)?){0,3}$"));
    for (qsizetype i = 0; i < times.size(); ++i) {
        const QString &text = times[i];
        // "*" keeps a time; an empty follow-on removes it.
        if (text == QLatin1String("*") || text == QLatin1String("time:") || (i == 2 && text.isEmpty()))
            continue;
        if (!time.match(text).hasMatch())
            return QStringLiteral("\"%1\" is not a time (seconds, or minutes:seconds, from 0).").arg(text.left(40));
    }
    return QString();
}

// ---- external command strings ----

QString QZCommandParser::standardizeCommandString(const QString &text)
{
    // Only the first of each sign is replaced, so "1/5*128/255" becomes "1>5@128/255" and the
    // fraction in the level survives.
    return replaceFirstOccurrence(replaceFirstOccurrence(text, QStringLiteral("*"), QStringLiteral("@")),
                                  QStringLiteral("/"), QStringLiteral(">"));
}

QString QZCommandParser::standardizeExternalCommandString(const QString &text, const QString &fieldText,
                                                          const QString &lastCommand)
{
    // The signs are replaced before the first character is looked at, so "*50" arrives below as
    // "@50".
    const QString s = standardizeCommandString(text);
    if (s.isEmpty())
        return s;
    auto starts = [&](const char *p) { return s.startsWith(QLatin1String(p)); };
    const QString rest = s.mid(1);
    const QChar first = s[0];
    if (first == u'q' || first == u'Q')
        return QStringLiteral("cue:") + rest;
    // Short forms are expanded only when the full word is not already there: "t2" becomes
    // "time:2", while "time:2" passes unchanged. The group test also spares "Group!:" and "GoTo".
    if ((first == u't' && !starts("time:")) || (first == u'T' && !starts("Time:")))
        return QStringLiteral("time:") + rest;
    if ((first == u'g' && !starts("group:"))
        || (first == u'G' && !starts("Group:") && !starts("Group!:") && !starts("GoTo")))
        return QStringLiteral("group: ") + rest;
    if ((first == u's' && !starts("sub:")) || (first == u'S' && !starts("Sub:")))
        return QStringLiteral("sub: ") + rest;
    // With "1>5" in the field, "@50" becomes "1>5@50"; with an empty field the last channels typed
    // take that place.
    if (first == u'@')
        return (fieldText.isEmpty() ? lastCommand : fieldText) + s;
    // The "@" is supplied here: after "1>5", "+10" becomes "1>5@+10". When the field holds text,
    // the step is returned unchanged.
    if ((first == u'+' || first == u'-') && fieldText.isEmpty())
        return lastCommand + u'@' + s;
    if (first == u'^')
        return QStringLiteral("Display:") + rest;
    return s;
}

QString QZCommandParser::externalCommandProblem(const QString &s, const QString &piece,
                                                const ChannelListContext &context)
{
    const int state = commandStateForString(s);
    if (state == kOtherCommand && !isCollectCommand(removeBlanksOutsideDelimiters(s, '\'')))
        return QStringLiteral("\"%1\" is not a command").arg(piece);
    // Cue, group, patch, find and the other remaining states pass without a look at their
    // arguments.
    if (state != kChannels && state != kLevel)
        return {};
    const QString compact = removeTabsAndSpaces(s);
    const qsizetype at = compact.indexOf(u'@');
    const QString list = at < 0 ? compact : compact.left(at);
    for (const QString &element : list.split(u'&')) {
        // Exceptions are dropped before the ends are checked: "1>10-3" is tested as "1>10". The
        // search for "-" starts at the ">", and a text without ">" is left whole.
        QString ends = element;
        if (const qsizetype minus = ends.indexOf(u'-', ends.indexOf(u'>')); minus > 0 && ends.contains(u'>'))
            ends.truncate(minus);
        // A range may reach past the patch (it is cut at its end); one channel may not.
        const qint64 highest = ends.contains(u'>') ? kMaxChannels : context.channelCount;
        for (const QString &end : ends.split(u'>')) {
            const ChannelRef ref = decodeChannel(end, context);
            // Stricter than channelList, which skips unfinished parts: "5>" and "5&" are refused
            // here, because an external string is not still being typed.
            if (end.isEmpty() || ref.channel < 1 || ref.channel > highest)
                return QStringLiteral("\"%1\" names no channel of the patch").arg(element);
            if (ref.subindex == NotFound)
                return QStringLiteral("\"%1\" names no parameter").arg(end);
        }
    }
    // The state guarantees an "@", so the index is valid. After "Frame", "Color" or "Park" the
    // rest is not examined; other levels must pass isLevelText.
    if (state == kLevel) {
        const QString level = compact.mid(at + 1);
        const bool keyword = compact.endsWith(QLatin1String("home")) || level.startsWith(QLatin1String("Frame"))
                             || level.startsWith(QLatin1String("Color")) || level.startsWith(QLatin1String("Park"));
        if (!keyword && !isLevelText(level))
            return QStringLiteral("\"%1\" is not a level").arg(level);
    }
    return {};
}

} // namespace tessaline
