#pragma once

#include <span>

// The command line's keys as one table. Each shortcut slot (the order of the
// shortcut table, Preferences › Command Line) has its command word and what
// its key does; the keys the operator cannot reassign (digits, "@", ">", ...)
// are listed with what they do. The preferences show the words, the key
// handling reads the fixed characters and the completion rule from here, and
// the operator's reference is written from the same rows.
// Threads: constant data; any thread.
namespace tessaline {

struct CommandLineKeySlot {
    // The command word, as the shortcut preferences list it.
    const char *word;
    const char *does;
};

struct CommandLineFixedKey {
    const char *key;
    const char *does;
};

// The characters that belong to the command line's own syntax: no shortcut
// may take them (nor a digit).
inline constexpr char kCommandLineSyntaxCharacters[] = "&.:>@";
// A level completes the command as soon as this many characters follow "@"
// ("5@50" runs at its second digit); a DMX level ("@D255") waits for the "D"
// and three digits, a hexadecimal one ("@Hff") for Return.
inline constexpr int kLevelCharactersThatComplete = 2;
inline constexpr int kDMXLevelCharactersThatComplete = 4;

// One row per shortcut slot, in slot order.
std::span<const CommandLineKeySlot> commandLineKeySlots();
std::span<const CommandLineFixedKey> commandLineFixedKeys();

} // namespace tessaline
