#pragma once

#include "remote/QZMIDIActionExecutor.h"
#include "remote/QZMIDIActions.h"
#include "remote/QZMIDIFaderControl.h"
#include "remote/QZMIDILiveEntries.h"

#include <memory>

// Everything MIDI that belongs to one open show: its action table (read from
// and kept in the show), the executor of the table's commands and MSC SET,
// the live controller's own MIDI entries, the show's playback faders on MIDI
// (and a Mackie-style surface), and MIDI timecode for the show's timecode
// sequences. Made with the show's playback, gone before it.
// Threads: the main thread.
namespace tessaline {

class QZMIDIShowControl
{
public:
    QZMIDIShowControl(QZDocumentPlayback &playback, std::shared_ptr<QZMIDICommandLanguage> language,
                      std::shared_ptr<const QZPlaybackClock> clock = QZPlaybackClock::steadyClock());
    ~QZMIDIShowControl();
    QZMIDIShowControl(const QZMIDIShowControl &) = delete;
    QZMIDIShowControl &operator=(const QZMIDIShowControl &) = delete;

    QZMIDIActions &actions() { return m_actions; }
    QZMIDIActionExecutor &executor() { return m_executor; }

private:
    QZMIDIActions m_actions;
    QZMIDIActionExecutor m_executor;
    QZMIDILiveEntries m_liveEntries;
    QZMIDIFaderControl m_faders;
};

} // namespace tessaline
