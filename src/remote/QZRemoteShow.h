#pragma once

// The parts of one open show that remote control drives: the show document
// and its playback (owned by the show), and the command line, effects and
// MIDI output that the application fills in (any may be missing; what needs
// a missing one then does nothing).
// Main thread. Nothing here is owned.
namespace tessaline {

class QZCueDocument;
class QZDocumentPlayback;
class QZRemoteCommandLine;
class QZRemoteEffects;
class QZRemoteMIDIOut;

struct QZRemoteShow
{
    QZCueDocument &document;
    QZDocumentPlayback &playback;
    QZRemoteCommandLine *commandLine = nullptr;
    QZRemoteEffects *effects = nullptr;
    QZRemoteMIDIOut *midiOut = nullptr;
};

} // namespace tessaline
