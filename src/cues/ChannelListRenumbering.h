#pragma once

#include <QString>
#include <QtGlobal>

namespace tessaline {

// A channel list as the command line writes it ("1&5.2&7>12-9", "/" for ">"),
// renumbered for a channel inserted at or deleted from a channel number, so
// that it names the same channels as before: numbers from there on move one
// up (inserted) or down (deleted); a range that comes to hold the inserted
// channel leaves it out, and the deleted channel drops out of the list.
// Subindices after "." and what is not a channel list element stay as they are.
QString channelListRenumbered(const QString &list, qint64 number, bool inserted);

} // namespace tessaline
