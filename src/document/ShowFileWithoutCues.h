#pragma once

#include <QByteArray>

namespace tessaline {

// The text of a show file with the cues of its cue list left out (the list's
// default times kept): the patch, the subs, the masters' setup and the rest,
// read in a moment however many cues the show has, so that after an unclean
// end the stage can come back before the cues are read. Empty when the text
// is not laid out as this console writes its files (one element per line, the
// cue list once at the top level): the whole file is read then.
QByteArray showFileTextWithoutCues(const QByteArray &text);

} // namespace tessaline
