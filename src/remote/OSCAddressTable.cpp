/*
 * Holds the OSC addresses as one constant array and cuts their patterns into words for matching.
 * The enum value doubles as the row's index, so a lookup is a plain array access and a
 * compile-time check keeps the two orders equal. The word and part-count functions both start from
 * that lookup and read the pattern text on each call, so a changed pattern needs no second edit
 * here. Order carries meaning as well: "/key.tessaline/enter" stands ahead of the general
 * "/key.tessaline/KEY".
 */
#include "remote/OSCAddressTable.h"

#include <QtGlobal>

#include <array>
#include <cstring>

namespace tessaline {

namespace {

using A = OSCAddress;

// In the dispatcher's order. Index = the enum's value.
constexpr std::array kRows{
    OSCAddressRow{A::KeyAnswer, "/key.tessaline/enter", "f 1",
                  "While the console asks a question (\"overwrite?\"), answers it as OK. Nothing else is "
                  "taken while a question is open."},
    OSCAddressRow{A::KeyAnswerCancel, "/key.tessaline/clear", "f 1",
                  "While the console asks a question, answers it as Cancel."},
    OSCAddressRow{A::TessalineKey, "/tessaline/key/KEY", "f 1",
                  "Types the key on the command line (\"enter\" is Return, \"clear\" is Escape)."},
    OSCAddressRow{A::TouchEncoder, "/tessaline/touchosc/encoder", "f",
                  "Nudges the selected channels up (above 0) or down (0 or less) by 0.1."},
    OSCAddressRow{A::TouchCommandButton, "/tessaline/touchosc/cmdbtn/COMMAND", "f 1", "Runs COMMAND."},
    OSCAddressRow{A::Commands, "/cmd.tessaline/COMMAND", "f",
                  "Runs COMMAND (pieces separated by \";\"). GO, BACK, HOLD, STOP and PANIC act only on an argument "
                  "above 0, so /cmd.tessaline/GO needs f 1; a level word takes the argument as 0-1."},
    OSCAddressRow{A::CommandsInArgument, "/cmd.tessaline", "s COMMAND",
                  "Runs the command text of the argument, as /cmd.tessaline/COMMAND does."},
    OSCAddressRow{A::Fader, "/fader.tessaline/NUMBER/level", "f 0-1",
                  "Sets playback fader NUMBER (from 1); /fader.tessaline/NUMBER/next and .../prev with f 1 step "
                  "its presets."},
    OSCAddressRow{A::Channel, "/qzchannel/CHANNEL", "f 0-1",
                  "Sets CHANNEL (or CHANNEL.SUBINDEX) to the level, 1 being full, and marks it."},
    OSCAddressRow{A::ShowCueStart, "/cue/NUMBER/start", "", "Goes to cue NUMBER (the same cue again within 0.5 s is ignored).",
                  true},
    OSCAddressRow{A::ShowCuePause, "/cue/NUMBER/pause", "", "Holds the running fade.", true},
    OSCAddressRow{A::ShowCueStop, "/cue/NUMBER/stop", "", "Stops the running fade.", true},
    OSCAddressRow{A::ShowCueWhat, "/cue/NUMBER/what", "s TEXT", "Sets the cue's \"what\" text.", true},
    OSCAddressRow{A::ShowCueWhen, "/cue/NUMBER/when", "s TEXT", "Sets the cue's \"when\" text.", true},
    OSCAddressRow{A::ShowCueUptime, "/cue/NUMBER/uptime", "f SECONDS", "Sets the cue's up time.", true},
    OSCAddressRow{A::ShowCueDowntime, "/cue/NUMBER/downtime", "f SECONDS", "Sets the cue's down time.", true},
    OSCAddressRow{A::ShowCueFollow, "/cue/NUMBER/follow", "f SECONDS", "Sets the cue's follow time.", true},
    OSCAddressRow{A::ShowPanic, "/panic", "", "Stops the running fade, every effect and every sequence.", true},
    OSCAddressRow{A::ShowGo, "/go", "", "GO.", true},
    OSCAddressRow{A::ShowStop, "/stop", "", "Stops the running fade.", true},
    OSCAddressRow{A::ShowPause, "/pause", "", "Holds the running fade.", true},
    OSCAddressRow{A::ShowTogglePause, "/togglePause", "", "Holds the running fade, or lets a held one go on.", true},
    OSCAddressRow{A::ShowQuickmode, "/quickmode", "f", "Quick mode on (above 0) or off (0).", true},
    OSCAddressRow{A::Key, "/key.tessaline/KEY", "f 1",
                  "Types the key on the command line (\"enter\" is Return, \"clear\" is Escape)."},
    OSCAddressRow{A::CommandsOnOne, "/cmd1.tessaline/COMMAND", "f 1",
                  "Runs COMMAND only when the argument is exactly 1 (a button's press, not its release)."},
    OSCAddressRow{A::Dmx, "/UNIVERSE/dmx/SLOT", "f 0-1",
                  "Sets the channel patched at DMX UNIVERSE (0-11) and SLOT (0-511) to the level."},
};

// Compares each row's stored address with its position in the array. It is constexpr so that the
// assertion below can run it during the build and it costs nothing at run time.
constexpr bool rowsInEnumOrder()
{
    // With rows 0 and 1 swapped, for example, row 0 would hold KeyAnswerCancel, whose value is 1,
    // and the check would fail at once.
    for (std::size_t i = 0; i < kRows.size(); ++i)
        if (std::size_t(kRows[i].address) != i)
            return false;
    return true;
}
// oscAddressRow() indexes by enum value without looking at the row's address, so a row out of
// place would silently give another address's pattern. Moving an enumerator means moving its row
// in the same change.
static_assert(rowsInEnumOrder(), "one row per address, in the enum's order");

} // namespace

// The span refers to the static array itself, so it stays valid for the whole run and callers need
// not copy the rows.
std::span<const OSCAddressRow> oscAddressRows()
{
    return kRows;
}

// There is no bounds check: the argument must be one of the enumerators, not an integer cast from
// outside their range.
const OSCAddressRow &oscAddressRow(OSCAddress address)
{
    return kRows[std::size_t(address)];
}

// Walks the pattern part by part until it reaches the wanted one. For "/cue/NUMBER/start", index 0
// gives "cue", 1 gives "NUMBER" and 2 gives "start". The result points into the pattern literal
// without copying it, so it does not go stale, but it is not null-terminated at the word's end.
QLatin1String oscAddressWord(OSCAddress address, int index)
{
    const char *part = oscAddressRow(address).pattern;
    for (int i = 0; *part; ++i) {
        ++part; // the "/"
        // The last part has no slash after it, so its length runs to the end of the string
        // instead.
        const char *end = std::strchr(part, '/');
        const qsizetype size = end ? end - part : qsizetype(std::strlen(part));
        if (i == index)
            return QLatin1String(part, size);
        // Lands on the next slash or on the terminator; the latter ends the loop.
        part += size;
    }
    // An index past the last part, or a negative one, gives an empty word.
    return QLatin1String();
}

// Counts slashes, which equals the number of parts because each pattern starts with a slash and
// none ends with one: "/go" has 1 part, "/cue/NUMBER/start" has 3.
int oscAddressPartCount(OSCAddress address)
{
    int count = 0;
    for (const char *c = oscAddressRow(address).pattern; *c; ++c)
        count += *c == '/';
    return count;
}

} // namespace tessaline
