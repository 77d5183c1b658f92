#pragma once

#include <QString>

#include <span>

// The OSC addresses the console takes, as one table: the dispatcher compares
// received address parts with the words of these patterns, and the operator's
// reference is written from the same rows. A pattern's words in capitals
// (NUMBER, COMMAND, ...) stand for what the sender puts there; the others are
// matched as written.
// Threads: constant data; any thread.
namespace tessaline {

enum class OSCAddress {
    KeyAnswer,
    KeyAnswerCancel,
    TessalineKey,
    TouchEncoder,
    TouchCommandButton,
    Commands,
    CommandsInArgument,
    Fader,
    Channel,
    ShowCueStart,
    ShowCuePause,
    ShowCueStop,
    ShowCueWhat,
    ShowCueWhen,
    ShowCueUptime,
    ShowCueDowntime,
    ShowCueFollow,
    ShowPanic,
    ShowGo,
    ShowStop,
    ShowPause,
    ShowTogglePause,
    ShowQuickmode,
    Key,
    CommandsOnOne,
    Dmx,
};

struct OSCAddressRow {
    OSCAddress address;
    // The address with its placeholders, as the reference shows it.
    const char *pattern;
    // The arguments, as OSC type tags with what they carry.
    const char *arguments;
    const char *does;
    // Taken only while "respond_to_qlab" is on.
    bool showControl = false;
};

// Every row, in the order the dispatcher tries them.
std::span<const OSCAddressRow> oscAddressRows();
const OSCAddressRow &oscAddressRow(OSCAddress address);
// The word at index of the address's pattern (from 0, after the first "/").
QLatin1String oscAddressWord(OSCAddress address, int index);
// The number of parts of the address's pattern.
int oscAddressPartCount(OSCAddress address);

} // namespace tessaline
