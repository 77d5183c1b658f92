#pragma once

#include "playback/QZFaderMIDIOutput.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

// A show's playback faders on MIDI: controller, note and pitch-bend messages
// move them, their levels echo out through the shared MIDI sender, and a
// Mackie-style control surface is answered when it asks for the host and,
// once the connection is confirmed, takes the current levels on its motor
// faders.
// Threads: the main thread (the MIDI notifications are delivered there).
namespace tessaline {

class QZFaderList;
class QZMIDIMessage;

class QZMIDIFaderControl final : public QZFaderMIDIOutput
{
public:
    explicit QZMIDIFaderControl(QZFaderList &faders);
    ~QZMIDIFaderControl() override;
    QZMIDIFaderControl(const QZMIDIFaderControl &) = delete;
    QZMIDIFaderControl &operator=(const QZMIDIFaderControl &) = delete;

    // The faders' one observer of received channel messages (the faders
    // pane only redraws after it).
    void midiMessageReceived(const QZMIDIMessage &message);
    // A Mackie-style surface's fader move: the 14-bit value after the status
    // byte sets fader (code & 15), in percent.
    void handleMackieFaderMessageCode(const QZMIDIMessage &message, int code);
    void mackieSysExReceived(const QZMIDIMessage &message);
    // The reply to a surface's host connection query (18 bytes from F0, no
    // F7); nullopt for anything else.
    static std::optional<std::vector<std::uint8_t>> hostConnectionReply(const QZMIDIMessage &query);

    // QZFaderMIDIOutput.
    void sendPitchBendLevel(qint64 control, double level) override;
    void sendControlChangeValueChannel(qint64 control, qint64 value, qint64 channel) override;
    bool allowsFaderChanges() const override;

private:
    QZFaderList &m_faders;
};

} // namespace tessaline
