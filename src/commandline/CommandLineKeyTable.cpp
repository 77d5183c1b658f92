/*
 * Holds the wording for the command line's keys as two constant tables and hands them out as
 * read-only spans. The first table runs parallel to the default shortcuts: a row carries no key or
 * identifier of its own, so its position is what ties it to a slot. The second covers keys that
 * have no slot, and there each row names its own key and can be understood without its position.
 * Nothing is built or changed at run time, so callers need no lock and no set-up call before
 * reading.
 */
#include "commandline/CommandLineKeyTable.h"

#include "commandline/QZCommandLineKeys.h"

#include <array>

namespace tessaline {

namespace {

// In the shortcut table's slot order; the default key of each slot is
// QZCommandLineKeys::kDefaultShortcuts at the same index.
constexpr std::array<CommandLineKeySlot, QZCommandLineKeys::kShortcutCount> kSlots{{
    {"record", "On an empty line starts \"record: \" (then the cue key makes it \"record cue: \", the group key "
               "\"record group: \", the sub key \"record sub: \"). After \"channels@\" records only those "
               "channels (\"12@record:5\")."},
    {"Record", "Starts \"Record: \": records the stage into a cue, leaving the subs' levels out."},
    {"copy to", "Starts \"copyTo: \" (copy a cue); after channels, copies their levels to a cue."},
    {"move to", "Starts \"moveTo: \": moves a cue to another number."},
    {"time", "Starts \"time: \"; again gives \" downtime:\", then \" follow:\". After a cue number adds its times."},
    {"time (second key)", "As the time key (with a parameter other than intensity shown, it shows intensity "
                          "instead)."},
    {"cue", "Starts \"cue: \": the cue to show and edit (\"cue: 5\")."},
    {"cue (second key)", "As the cue key."},
    {"group", "Starts \"group: \": a group of the group list (\"group: 2@50\")."},
    {"Group", "Starts \"Group: \": includes a group in the cue, which then follows the group's changes (live "
              "mode asks first)."},
    {"sub", "Starts \"sub: \": a sub of the sub list (\"sub: 1@FL\")."},
    {"dimmer", "Starts \"dimmer: \" (dimmer check); after channels, checks their dimmers."},
    {"intensity mode", "Shows and edits intensity."},
    {"frame mode", "Shows and edits colour (frame)."},
    {"patch", "Starts \"patch:\"."},
    {"part", "Starts \"part:\": \"part:2\" makes part 2 of the cue current, offering to add it when missing."},
    {"pan mode", "Shows and edits pan."},
    {"tilt mode", "Shows and edits tilt."},
    {"iris mode", "Shows and edits iris."},
    {"beam mode", "Shows and edits beam."},
    {"unmark all", "Unmarks the highlighted channels."},
    {"dim unselected", "Dims the channels that are not highlighted; after \"record\" records over an existing cue without "
                       "asking (\"record!:\")."},
    {"at", "Types \"@\"; on an empty line, repeats the last channels with \"@\"."},
    {"at (second key)", "As the at key after channels."},
    {"full", "Sets the channels (on an empty line, the last ones) to full: \"@100\"."},
    {"full (second key)", "Full after \"@\", after a group or a sub, or in dimmer check."},
    {"home", "Sets the channels (on an empty line, the last ones) to their home levels: every parameter of each channel, or only the current parameter when one other than intensity is chosen."},
    {"select", "After a group: selects its channels."},
    {"out", "Sets the channels (on an empty line, the last ones) to zero: \"@00\"."},
    {"out (second key)", "As the out key."},
    {"down", "Lowers the channels (on an empty line, the last ones) one step: \"@--\"."},
    {"down (second key)", "As the down key."},
    {"up", "Raises the channels (on an empty line, the last ones) one step: \"@++\". In live mode an empty line "
           "gives the unmark key's word first, where the two share a key."},
    {"up (second key)", "As the up key."},
    {"Frame", "Types \"@Frame\" after the channels (on an empty line, the last ones); Return runs it."},
    {"thru", "Types \">\" between channels or cues: \"1>10\"."},
    {"thru (second key)", "As the thru key."},
    {"and", "Types \"&\" between channels or cues: \"1&5\"."},
    {"and (second key)", "As the and key."},
    {"next cue mode", "In live mode, the next command names the next cue."},
    {"don't track", "Cue display: starts \"don't track: \"."},
    {"track", "Cue display: starts \"do track: \"."},
    {"don't block", "Cue display: starts \"don't block tracking: \"."},
    {"block", "Cue display: starts \"block tracking: \"."},
    {"Color", "After \"@\": \"Color\" then hue and saturation (\"10@Color33,100\")."},
    {"park", "After \"@\": parks the channels (\"Park\")."},
    {"unmark", "In live mode, on an empty line, types \"unmark\": Return releases every captured (marked) level of "
               "the live cue. After channels a key it shares with up is up; \"unmark all\" releases the highlighted "
               "channels alone."},
    {"Update Group", "Starts \"Update group: \"."},
    {"find", "Starts \"find:\": alone lists the unused addresses, with a text finds the next matching patch row."},
    {"display", "Starts \"Display:\" (then a parameter letter: the display shows that parameter)."},
    {"go to cue", "On an empty line starts \"GoToCue: \"; pressed again after a cue number goes to that cue at "
                    "once; right after the cue key, GO."},
}};

// These rows carry the key itself as text because no shortcut slot stands behind them. The
// completion rule told at "@" must agree with kLevelCharactersThatComplete (2) and
// kDMXLevelCharactersThatComplete (4): "5@5" has one character after the "@" and waits, "5@50" has
// two and runs, and "@D255" has four, the "D" and its three digits. The text is not built from
// those constants, so a change to either has to be made here by hand as well.
constexpr CommandLineFixedKey kFixedKeys[] = {
    {"0-9", "Channel numbers, cue numbers and levels."},
    {"@", "Between channels and their level: \"5@50\". A level completes the command as soon as two characters "
          "follow the \"@\" (\"5@50\" runs at its second digit; \"5@5\" waits for Return); \"@D\" and a DMX "
          "value wait for three digits; \"@H\" and a hexadecimal value, Frame, Color and Park wait for Return."},
    {">", "Thru: \"1>10\"."},
    {"&", "And: \"1&5\"."},
    {".", "Channel.parameter (\"5.Pan\"; after \".\" a parameter letter such as p, t, r, g, b types its name) "
          "and decimal cue numbers (\"q2.5\")."},
    {":", "Ends a command word (\"record:\", \"cue:\")."},
    {"Return", "Runs the command."},
    {"Escape", "Clears the command line."},
    {"Delete", "Deletes the last character (a time word's colon takes its word with it)."},
};

} // namespace

// The span views the whole of kSlots, so its size is QZCommandLineKeys::kShortcutCount and index n
// is slot n. A row too many does not compile, but a row too few does: the array then ends in rows
// whose word and does are null pointers. A new slot therefore needs its row at the same index
// here, not just somewhere in the table.
std::span<const CommandLineKeySlot> commandLineKeySlots()
{
    return kSlots;
}

// The array takes its size from its rows, so a row can be added or removed without touching a
// count. The span points into static storage and stays valid for the whole run of the program; the
// strings are literals, and a caller must not try to free or change them.
std::span<const CommandLineFixedKey> commandLineFixedKeys()
{
    return kFixedKeys;
}

} // namespace tessaline
