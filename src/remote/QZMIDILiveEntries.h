#pragma once

#include <QString>

// What a show's live controller does with MIDI directly: the GO note (while
// the show has no MIDI actions, which otherwise own all MIDI input), the
// four-button GO box on channel 16 (with the key-bounce guard), and the MIDI
// Show Control commands GO, STOP, RESUME, TIMED_GO and SET (GO and STOP in
// the chaser format start an effect by name and stop all effects).
// Threads: the main thread (the notifications are delivered there).
namespace tessaline {

class QZDocumentPlayback;
class QZMIDIActionExecutor;
class QZMIDIActions;
class QZMIDIMessage;

class QZMIDILiveEntries
{
public:
    enum MSCCommand { Go = 1, Stop = 2, Resume = 3, TimedGo = 4, Set = 6 };

    QZMIDILiveEntries(QZDocumentPlayback &playback, const QZMIDIActions &actions, QZMIDIActionExecutor &executor);
    ~QZMIDILiveEntries();
    QZMIDILiveEntries(const QZMIDILiveEntries &) = delete;
    QZMIDILiveEntries &operator=(const QZMIDILiveEntries &) = delete;

    void midiMessageReceived(const QZMIDIMessage &message);
    void midiControlReceived(const QZMIDIMessage &message);
    void mscCommandReceived(const QZMIDIMessage &message);

private:
    void mscGo(const QZMIDIMessage &message);
    void mscStop(const QZMIDIMessage &message);
    void mscResume(const QZMIDIMessage &message);
    void mscTimedGo(const QZMIDIMessage &message);
    void mscSet(const QZMIDIMessage &message);
    // Whether the running live cue's current cue is the one the text names.
    bool isRunningCue(const QString &number) const;

    QZDocumentPlayback &m_playback;
    const QZMIDIActions &m_actions;
    QZMIDIActionExecutor &m_executor;
};

} // namespace tessaline
