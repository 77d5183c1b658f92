#pragma once

#include <QList>

#include <memory>

namespace tessaline {

class QZChannelsSetup;
class QZCue;
class QZCueDocument;

// The parameters the home word sends home when it names a channel at a
// parameter. At intensity (the command line's default parameter) it means
// the whole channel: every parameter the channel has, so a moving head comes
// back to its resting position and a dimmer to its home level. At any other
// parameter it means that parameter alone. A channel without parameters
// answers the one asked for.
QList<qint64> homeSubindicesForChannelSubindex(const QZChannelsSetup &setup, qint64 channel, qint64 subindex);

// After a patch edit that went from before to the document's present patch:
// each parameter a channel gained, other than intensity, whose home is not 0,
// goes to its home in the cue where the cue's level for it is 0. So a head
// just set up from a profile rests at the profile's home instead of at 0
// (pointing at the floor). Undoable, unmarked (as Home All Levels leaves
// them); levels the cue already holds stay, and no other cue changes, so
// what a show's cues play is as before.
void sendNewParametersHome(QZCueDocument &doc, const std::shared_ptr<QZCue> &cue, const QZChannelsSetup &before);

} // namespace tessaline
