#pragma once

#include <QtGlobal>

namespace tessaline {

// Where faders echo their levels to MIDI: the MIDI side installs one on a
// show's fader list (none: nothing is sent). Main thread.
class QZFaderMIDIOutput
{
public:
    virtual ~QZFaderMIDIOutput() = default;
    // Level 0-100 as a 14-bit pitch bend on the channel given as control.
    virtual void sendPitchBendLevel(qint64 control, double level) = 0;
    virtual void sendControlChangeValueChannel(qint64 control, qint64 value, qint64 channel) = 0;
    // The outgoing queue is empty: echoes would not pile up behind it.
    virtual bool queueIsEmpty() const { return true; }
    // The "midi_allow_send_fader_change" preference.
    virtual bool allowsFaderChanges() const { return true; }
};

} // namespace tessaline
