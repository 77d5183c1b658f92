/*
 * Turns stored command texts into finished commands for MIDI and OSC. One group of functions cuts
 * texts into pieces or channel-at commands, another puts received values in place of "%"
 * placeholders, and the small recognisers decide what a text may pass as. For OSC, both public
 * fill functions share fillOSCPlaceholders; the one that can refuse also collects the first
 * problem and looks for placeholders left over. No state is kept between calls, and a text that
 * doesn't fit comes back unchanged, empty or as nothing.
 */
#include "remote/RemoteCommandStrings.h"

#include "foundation/CTTextConversions.h"
#include "platform/CTNumberText.h"
#include "remote/QZOSCMessage.h"

#include <QRegularExpression>

#include <array>
#include <cmath>

namespace tessaline {

QStringList commandPiecesOfString(const QString &text)
{
    return text.split(u';');
}

std::optional<QString> conditionalPieceChoice(const QString &piece, bool on)
{
    // "?a|b" is the shortest piece with two non-empty texts. One side may still be empty: "?GO|"
    // passes and its off choice is an empty text, which differs from nothing.
    if (piece.size() < 4 || !isConditionalPiece(piece))
        return std::nullopt;
    const QStringList parts = piece.mid(1).split(u'|');
    if (parts.size() != 2)
        return std::nullopt;
    return on ? parts[0] : parts[1];
}

QString replaceRangeMappingInString(const QString &text, double input, bool *mapped)
{
    if (mapped)
        *mapped = false;
    const qsizetype start = text.indexOf(QLatin1String("%m("));
    if (start < 0)
        return text;
    const qsizetype close = text.indexOf(u')', start + 3);
    if (close < 0)
        return text;
    const QStringList numbers = text.mid(start + 3, close - start - 3).split(u',');
    if (numbers.size() != 4)
        return text;
    const double in1 = doubleValue(numbers[0]), in2 = doubleValue(numbers[1]);
    const double out1 = doubleValue(numbers[2]), out2 = doubleValue(numbers[3]);
    // Equal input bounds would divide by zero below, so such a mapping stays in the text and
    // mapped stays false.
    if (in2 - in1 == 0)
        return text;
    // The input itself is not limited, only the result. "%m(0,10,100,0)" at 2.5 gives 100 + (0 -
    // 100) * 2.5 / 10 = 75; at 12 it gives -20, which becomes 0. Output bounds in falling order
    // thus invert the value.
    double value = out1 + (out2 - out1) * (input - in1) / (in2 - in1);
    value = value < 0 ? 0 : (value > 100 ? 100 : value);
    if (mapped)
        *mapped = true;
    return text.left(start) + stringWithFormat("%f", value) + text.mid(close + 1);
}

namespace {

// Everything from the placeholder at index on becomes the scaled number.
QString scaledToEnd(const QString &text, qsizetype index, float fraction)
{
    const float x = floatValue(QStringView(text).mid(index + 2));
    return text.left(index) + stringWithFormat("%f", double(fraction / 100.0f * x));
}

} // namespace

QString replaceVelocityArgumentsInStringLevelVelocity(const QString &text, float level, int velocity)
{
    static const std::array<QLatin1String, 6> kinds = {QLatin1String("%v"), QLatin1String("%w"), QLatin1String("%V"),
                                                       QLatin1String("%W"), QLatin1String("%e"), QLatin1String("%m(")};
    // The order of kinds decides, not the position in the text, and every case returns, so at most
    // one placeholder is replaced per call. The case numbers below are indexes into kinds:
    // reordering the array means renumbering the cases.
    for (size_t k = 0; k < kinds.size(); ++k) {
        const qsizetype at = text.indexOf(kinds[k]);
        if (at < 0)
            continue;
        QString result = text;
        switch (k) {
        // The cast cuts the fraction off: level 99.9 is written as 99.
        case 0: return result.replace(at, 2, stringWithFormat("%i", int(level)));
        case 1: return result.replace(at, 2, stringWithFormat("%i", int(100.0f - level)));
        case 2: return scaledToEnd(text, at, level);
        case 3: return scaledToEnd(text, at, 100.0f - level);
        case 4:
            // Bit 6 of the velocity is the sign and the low six bits are the amount: 3 gives
            // "+e3", 67 (64 + 3) gives "-e3".
            return result.replace(at, 2,
                                  stringWithFormat((velocity & 64) ? "-e%i" : "+e%i", velocity & 63));
        // The mapping takes the raw velocity, not the level, so its input bounds are in velocity
        // units.
        default: return replaceRangeMappingInString(text, velocity);
        }
    }
    return text;
}

float levelFromMIDICommand(const QString &text, float level)
{
    // "%v" and "%w" count only at the very end of the text, while "%V" and "%W" are found anywhere
    // and scale the number behind them: at level 25, "%V80" gives 20 and "%W80" gives 60.
    if (text.endsWith(QLatin1String("%v")))
        return level;
    if (text.endsWith(QLatin1String("%w")))
        return 100.0f - level;
    if (const qsizetype at = text.indexOf(QLatin1String("%V")); at >= 0)
        return float(double(level) / 100.0 * doubleValue(QStringView(text).mid(at + 2)));
    if (const qsizetype at = text.indexOf(QLatin1String("%W")); at >= 0)
        return float((100.0 - double(level)) / 100.0 * doubleValue(QStringView(text).mid(at + 2)));
    // Without a placeholder the level is the fixed number after the first "@", or 0 when there is
    // no "@".
    const qsizetype at = text.indexOf(u'@');
    return at < 0 ? 0.0f : floatValue(QStringView(text).mid(at + 1));
}

namespace {

// In the order an argument fills them.
const std::array<QLatin1String, 7> kOSCPlaceholders = {QLatin1String("%p"), QLatin1String("%f"), QLatin1String("%s"),
                                                       QLatin1String("%d"), QLatin1String("%i"), QLatin1String("%q"),
                                                       QLatin1String("%m(")};

} // namespace

QString firstOSCPlaceholderInString(const QString &text)
{
    // Searches by kind, so a text with "%s" before "%p" reports "%p", the one the next argument
    // would fill.
    for (const QLatin1String &kind : kOSCPlaceholders)
        if (text.contains(kind))
            return kind;
    return {};
}

bool isNumberText(const QString &text)
{
    static const QRegularExpression number(QStringLiteral("^[-+]?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)$"));
    // The pattern accepts "5.", ".5" and "-3" but neither "." nor "1e3". Words for infinity fail
    // it too, which leaves the finite test to catch digit strings too large for a double.
    return number.match(text.trimmed()).hasMatch() && std::isfinite(doubleValue(text));
}

namespace {

bool isLevelText(const QString &text)
{
    // The "H" and "D" forms need at least one digit behind the letter and, unlike plain numbers,
    // allow no blanks around them.
    static const QRegularExpression level(QStringLiteral("^([Hh][0-9A-Fa-f]+|[Dd][0-9]+)$"));
    return text == QLatin1String(FullLevelText) || isNumberText(text) || level.match(text).hasMatch();
}

// Argument i read as a number: a number, or a text that is one.
bool argumentIsNumberText(const QZOSCMessage &message, int i)
{
    if (message.argumentIsNumberAtIndex(i))
        return std::isfinite(message.floatAtIndex(i));
    return message.argumentIsStringAtIndex(i) && isNumberText(message.stringAtIndex(i));
}

// Fills as replaceArgumentsInStringForMessage; the first argument that does
// not suit the placeholder it fills is said in problem.
QString fillOSCPlaceholders(const QString &text, const QZOSCMessage &message, OSCTextArgument texts,
                            QString *problem)
{
    const auto &kinds = kOSCPlaceholders;
    QString result = text;
    // Each argument fills one placeholder, chosen by kind before position: in "%s@%p" the first
    // argument goes to "%p" and the second to "%s". Arguments beyond the last placeholder are
    // ignored.
    for (int i = 0; i < message.argumentCount(); ++i) {
        for (size_t k = 0; k < kinds.size(); ++k) {
            const qsizetype at = result.indexOf(kinds[k]);
            if (at < 0)
                continue;
            // Only the first problem is kept, and filling goes on regardless; the caller that
            // passed problem discards the result.
            if (problem && problem->isEmpty()) {
                // Index 2 is "%s", the one kind that takes text; the others all need a number.
                const bool isText = k == 2;
                if (!isText && !argumentIsNumberText(message, i))
                    *problem = QStringLiteral("argument %1 (%2) is no number for its %3")
                                   .arg(i + 1)
                                   .arg(message.stringAtIndex(i).left(40), kinds[k]);
                else if (isText && texts == OSCTextArgument::Level && !isLevelText(message.stringAtIndex(i)))
                    *problem = QStringLiteral("argument %1 (%2) is no level for its %s")
                                   .arg(i + 1)
                                   .arg(message.stringAtIndex(i).left(40));
            }
            // The case numbers are positions in kOSCPlaceholders and must change with it.
            switch (k) {
            case 0: result.replace(at, 2, message.percentageStringAtIndex(i)); break;
            case 1: result.replace(at, 2, message.floatStringAtIndex(i)); break;
            case 2: result.replace(at, 2, message.stringAtIndex(i)); break;
            case 3: result.replace(at, 2, message.dmxPercentageStringAtIndex(i)); break;
            case 4: result.replace(at, 2, message.integerStringAtIndex(i)); break;
            case 5: result.replace(at, 2, message.inversePercentageStringAtIndex(i)); break;
            // A malformed mapping is left as it stands, so the argument is used up without effect.
            default: result = replaceRangeMappingInString(result, double(message.floatAtIndex(i))); break;
            }
            // Ends the search through the kinds; without it the same argument would fill one
            // placeholder of each later kind as well.
            break;
        }
    }
    return result;
}

} // namespace

QString replaceArgumentsInStringForMessage(const QString &text, const QZOSCMessage &message)
{
    return fillOSCPlaceholders(text, message, OSCTextArgument::AnyText, nullptr);
}

std::optional<QString> filledOSCCommandString(const QString &text, const QZOSCMessage &message,
                                              OSCTextArgument texts, QString *refusal)
{
    QString problem;
    const QString filled = fillOSCPlaceholders(text, message, texts, &problem);
    // Searches the filled text, so this catches a malformed "%m(" and a placeholder brought in by
    // an argument's own text, as well as a missing argument.
    if (problem.isEmpty())
        if (const QString left = firstOSCPlaceholderInString(filled); !left.isEmpty())
            problem = QStringLiteral("no argument for its %1").arg(left);
    if (problem.isEmpty())
        return filled;
    if (refusal)
        *refusal = QStringLiteral("OSC: %1: %2: nothing done.").arg(text.left(200), problem);
    return std::nullopt;
}

QStringList channelAtGroupsOfString(const QString &text)
{
    // Channels gather until an item names its level: "1&2@50&3@60" is "1&2@50", "3@60".
    QStringList groups;
    QString group;
    for (const QString &item : text.split(u'&')) {
        group += group.isEmpty() ? item : QLatin1Char('&') + item;
        if (item.contains(u'@')) {
            groups.append(group);
            group.clear();
        }
    }
    // Channels still gathered here never got a level, so "1@50&2" yields nothing at all rather
    // than just its first group. An empty text ends here too.
    if (!group.isEmpty() || groups.isEmpty())
        return {};
    return groups;
}

QStringList channelAtCommandsOfString(const QString &text)
{
    // The whole text is tried first. "1&2@50" passes as one command; "3@%p&4@%p" fails because an
    // "&" follows an "@", and is then cut into "3@%p" and "4@%p".
    if (stringRepresentsChannelAtCommand(text))
        return {text};
    const QStringList groups = channelAtGroupsOfString(text);
    // One unfit group rejects the whole text, so a caller never gets part of the commands.
    for (const QString &group : groups)
        if (!stringRepresentsChannelAtCommand(group))
            return {};
    return groups;
}

bool stringRepresentsChannelAtCommand(const QString &text)
{
    bool seenAt = false;
    bool afterPercent = false;
    // A character other than digits, ".", "&", "@" and "%" is accepted only directly after "%",
    // and just one of them: in "4@%V80" the "V" uses up the "%", and 80 is read as plain digits
    // again.
    for (const QChar c : text) {
        if ((c >= u'0' && c <= u'9') || c == u'.') {
            if (afterPercent)
                return false;
            afterPercent = false;
        } else if (c == u'%') {
            afterPercent = true;
        } else if (c == u'&') {
            if (seenAt)
                return false;
        } else if (c == u'@') {
            if (seenAt)
                return false;
            seenAt = true;
        } else {
            if (!afterPercent)
                return false;
            afterPercent = false;
        }
    }
    return seenAt;
}

bool isChannelNumberText(const QString &text)
{
    // Counts the digits since the start or since the dot. Resetting at the dot demands digits on
    // both sides: "12.3" passes, "12." and ".5" do not. An empty text is refused as well.
    qsizetype digits = 0;
    bool dot = false;
    for (const QChar c : text) {
        if (c >= u'0' && c <= u'9') {
            ++digits;
        } else if (c == u'.' && !dot && digits > 0) {
            dot = true;
            digits = 0;
        } else {
            return false;
        }
    }
    return digits > 0;
}

QString commandLineTextForKey(const QString &key)
{
    // The comparison is case-sensitive: "Enter" is passed through as ordinary text.
    if (key == QLatin1String("enter"))
        return QString(QChar(13));
    if (key == QLatin1String("clear"))
        return QString(QChar(27));
    return key;
}

} // namespace tessaline
