#pragma once

#include <QString>
#include <QtGlobal>

namespace tessaline {

// One channel number after a channel was inserted at or deleted from a
// channel number: from there on one up (inserted) or down (deleted); 0 for
// the deleted channel itself.
qint64 channelNumberRenumbered(qint64 channel, qint64 number, bool inserted);

// A channel list as the command line writes it ("1&5.2&7>12-9", "/" for ">"),
// renumbered for a channel inserted at or deleted from a channel number, so
// that it names the same channels as before: numbers from there on move one
// up (inserted) or down (deleted); a range that comes to hold the inserted
// channel leaves it out, and the deleted channel drops out of the list.
// Subindices after "." and what is not a channel list element stay as they are.
QString channelListRenumbered(const QString &list, qint64 number, bool inserted);

// A command text as a door or a cue action hands it to the command line
// ("104@50;1/5*FL;cue:3"), with the channel lists renumbered as above. Only
// pieces the command line reads as channels are changed: a piece that starts
// with a channel list (up to "@", "*" or "copyTo"); any other piece, and a
// list the command line would not read as plain channels, stays as written.
// A piece whose channels were all deleted is dropped, since its level would
// otherwise fall to the channels last typed.
QString commandTextRenumbered(const QString &text, qint64 number, bool inserted);

} // namespace tessaline
