/*
 * Turns the text of one action into an integer type and a parameter, and writes the pair back as
 * text. Reading goes through a prefix table and writing through a switch, so a new type needs a
 * row in both to come back as itself. Text that fits no row is kept whole as a script. Two fixed
 * menus translate between types and popup positions. Channel and effect edits change only the
 * stored parameter, so the next write picks them up.
 */
#include "cues/QZCueAction.h"

#include "cues/ChannelListRenumbering.h"

#include <array>
#include <iterator>

namespace tessaline {

namespace {

// What becomes of the text after the prefix: Keep stores it unchanged, Absent leaves the parameter
// null, Empty drops it and stores "", and TrimLeading removes spaces at its front only.
enum class Rest { Keep, Absent, Empty, TrimLeading };

struct Prefix
{
    // Null in two rows: the one for a bare "EFXStop" and the end marker, told apart by type -1.
    const char *text;
    int type;
    Rest rest;
};

// Tried in this order; the first that matches decides.
constexpr std::array<Prefix, 33> kPrefixes{{
    {"fx:set", 11, Rest::TrimLeading},    {"fx:ifset", 12, Rest::TrimLeading},  {"fx:linkwhile", 13, Rest::Absent},
    {"fx:next", 14, Rest::TrimLeading},   {"fx:gofield", 15, Rest::TrimLeading}, {"midi-pc:", 21, Rest::Keep},
    {"midi-cc:", 22, Rest::Keep},         {"midi-on:", 23, Rest::Keep},         {"midi-off:", 24, Rest::Keep},
    {"midi-upcc:", 25, Rest::Keep},       {"midi-downcc:", 26, Rest::Keep},     {"msc:", 31, Rest::Keep},
    {"osc:", 32, Rest::Keep},             {"EFXstart:", 41, Rest::Keep},        {nullptr, 42, Rest::Absent},
    {"EFXstop:", 42, Rest::Keep},         {"EFXstep:", 43, Rest::Keep},         {"EFXclear:", 44, Rest::Keep},
    {"EFXmaster:", 45, Rest::Keep},       {"EFXrate:", 46, Rest::Keep},         {"cuestart:", 2, Rest::Keep},
    {"SEQstart:", 51, Rest::Keep},        {"SEQstop:", 52, Rest::Keep},         {"applescript:", 1, Rest::Keep},
    {"subsfadeup:", 5, Rest::Empty},      {"subsfadedown:", 6, Rest::Empty},    {"clearsubs:", 7, Rest::Empty},
    {"stopall:", 8, Rest::Empty},         {"park:", 61, Rest::Keep},            {"unpark:", 62, Rest::Keep},
    {"command:", 60, Rest::Keep},         {"none:", 0, Rest::Keep},             {nullptr, -1, Rest::Keep},
}};

// How each code is written; codes without a row are written as "none:".
const char *writtenForm(int type)
{
    // The counter forms end in a space that TrimLeading takes off again, so "fx:set 3" keeps the
    // parameter "3" however often it is read and written.
    switch (type) {
    case 1: return "applescript:";
    case 2: return "cuestart:";
    case 5: return "subsfadeup:";
    case 6: return "subsfadedown:";
    case 7: return "clearsubs:";
    case 8: return "stopall:";
    case 11: return "fx:set ";
    case 12: return "fx:ifset ";
    case 13: return "fx:linkwhile";
    case 14: return "fx:next ";
    case 15: return "fx:gofield ";
    case 21: return "midi-pc:";
    case 22: return "midi-cc:";
    case 23: return "midi-on:";
    case 24: return "midi-off:";
    case 25: return "midi-upcc:";
    case 26: return "midi-downcc:";
    case 31: return "msc:";
    case 32: return "osc:";
    case 41: return "EFXstart:";
    case 42: return "EFXstop:";
    case 43: return "EFXstep:";
    case 44: return "EFXclear:";
    case 45: return "EFXmaster:";
    case 46: return "EFXrate:";
    case 51: return "SEQstart:";
    case 52: return "SEQstop:";
    case 60: return "command:";
    case 61: return "park:";
    case 62: return "unpark:";
    default: return "none:";
    }
}

// The popup position is the array index plus one: type 41 is item 1 and type 1 is item 28.
// Reordering changes what a chosen position means.
constexpr std::array<int, QZCueAction::kCueActionMenuItems> kCueMenu{
    41, 42, 43, 44, 45, 46, 51, 52, 31, 32, 21, 22, 23, 24, 25, 26, 5, 6, 7, 8, 61, 62, 11, 12, 13, 14, 60, 1};
// Offers types 2 and 15, which the cue menu lacks, so positions differ between the two: type 41 is
// item 1 there and item 2 here.
constexpr std::array<int, QZCueAction::kSequenceActionMenuItems> kSequenceMenu{
    2, 41, 42, 43, 44, 51, 52, 31, 32, 21, 22, 23, 24, 14, 15, 60, 1};

template <size_t N> int indexOf(const std::array<int, N> &menu, int type)
{
    for (size_t i = 0; i < N; ++i)
        if (menu[i] == type)
            return int(i) + 1;
    return 0;
}

} // namespace

// Prefixes are case-sensitive and must start at the first character, so "OSC:x" ends up as a
// script, not as type 32.
QZCueAction::QZCueAction(const QString &text)
{
    for (const Prefix &p : kPrefixes) {
        if (p.type == -1)
            break;
        if (!p.text) {
            // "EFXStop" alone, in any case: stop all effects.
            if (text.compare(QLatin1String("EFXStop"), Qt::CaseInsensitive) == 0) {
                m_atype = p.type;
                return;
            }
            // "EFXstop:Rain" is not the bare word, so it moves on to the next row, which stores
            // "Rain".
            continue;
        }
        const QLatin1String prefix(p.text);
        if (!text.startsWith(prefix))
            continue;
        m_atype = p.type;
        QString rest = text.mid(prefix.size());
        switch (p.rest) {
        case Rest::Keep: m_parameter = rest; break;
        case Rest::Absent: break;
        case Rest::Empty: m_parameter = QStringLiteral(""); break;
        case Rest::TrimLeading: {
            qsizetype i = 0;
            while (i < rest.size() && rest.at(i) == QLatin1Char(' '))
                ++i;
            m_parameter = rest.mid(i);
            break;
        }
        }
        return;
    }
    // "beep" becomes a script with the parameter "beep" and is written back as "applescript:beep".
    // Null text gives an empty parameter, not a null one.
    m_atype = kScriptAction;
    m_parameter = text.isNull() ? QStringLiteral("") : text;
}

std::shared_ptr<QZCueAction> QZCueAction::cueActionWithString(const QString &text)
{
    return std::make_shared<QZCueAction>(text);
}

QString QZCueAction::stringValue() const
{
    const QString form = QLatin1String(writtenForm(m_atype));
    // A parameter given to this type through setParameter is left out of the text.
    if (m_atype == kLinkWhileAction)
        return form;
    return form + (m_parameter.isNull() ? QStringLiteral("") : m_parameter);
}

bool QZCueAction::hasNoParameter() const
{
    // These types may still hold text: "none:abc" keeps "abc", which the table shows as n/a but
    // stringValue writes out.
    switch (m_atype) {
    case 0: case 5: case 6: case 7: case 8: case 13: return true;
    default: return false;
    }
}

QString QZCueAction::parameterForTable() const
{
    return hasNoParameter() ? QStringLiteral("( n/a )") : m_parameter;
}

int QZCueAction::menuIndexForActionType() const
{
    // Types 2 and 15 give 0 here, and actionTypeWithMenuIndex turns 0 into no action, so passing
    // the result straight back would lose the type.
    return indexOf(kCueMenu, m_atype);
}

int QZCueAction::menuIndexForSequenceActionType() const
{
    return indexOf(kSequenceMenu, m_atype);
}

int QZCueAction::actionTypeWithMenuIndex(int index)
{
    // The range is tested before the cast, because position 0 would wrap to a huge index.
    return index >= 1 && index <= int(kCueMenu.size()) ? kCueMenu[size_t(index - 1)] : 0;
}

int QZCueAction::actionTypeWithSequenceMenuIndex(int index)
{
    return index >= 1 && index <= int(kSequenceMenu.size()) ? kSequenceMenu[size_t(index - 1)] : 0;
}

QString QZCueAction::parameterRenumbered(qint64 number, bool inserted) const
{
    if (m_atype == kCommandAction)
        return commandTextRenumbered(m_parameter, number, inserted);
    if (m_atype != kParkAction && m_atype != kUnparkAction)
        return m_parameter;
    // "104@50" parks channels at a level; unpark names channels alone.
    const qsizetype at = m_atype == kParkAction ? m_parameter.indexOf(u'@') : -1;
    // "104@50" splits into the list "104" and the tail "@50". Only the list is renumbered, so the
    // level is never taken for a channel.
    const QString list = at < 0 ? m_parameter : m_parameter.left(at);
    return channelListRenumbered(list, number, inserted) + (at < 0 ? QString() : m_parameter.mid(at));
}

void QZCueAction::channelInsertedOrDeleted(qint64 number, bool inserted)
{
    // Qt compares null and empty strings as equal, so a null parameter stays null when the result
    // is empty.
    if (QString renumbered = parameterRenumbered(number, inserted); renumbered != m_parameter)
        m_parameter = std::move(renumbered);
}

void QZCueAction::effectNameChangedTo(const QString &oldName, const QString &newName)
{
    // The whole parameter must equal the old name, case included. The type test keeps a script or
    // command that happens to match from being changed.
    if (isEffectAction() && m_parameter == oldName)
        m_parameter = newName;
}

} // namespace tessaline
