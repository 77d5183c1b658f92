#pragma once

#include "remote/QZMIDIOutputPort.h"

struct _snd_seq;
struct snd_midi_event;

// MIDI output over the ALSA sequencer: the client "Tessaline MIDI Out" with
// the port "Output port"; each send encodes one message into sequencer
// events and delivers them at once to the named destination.
// Threads: the owner's thread only.
namespace tessaline {

class QZMIDIAlsaLibrary;

class QZMIDIAlsaOutput final : public QZMIDIOutputPort
{
public:
    static constexpr const char *kClientName = "Tessaline MIDI Out";
    static constexpr const char *kPortName = "Output port";

    QZMIDIAlsaOutput();
    ~QZMIDIAlsaOutput() override;

    int open() override;
    QStringList destinationNames() override;
    void rescan() override {} // the sequencer's list is read fresh on every look-up
    int send(const QString &destination, const std::uint8_t *bytes, std::size_t length) override;

private:
    const QZMIDIAlsaLibrary *m_alsa;
    _snd_seq *m_seq = nullptr;
    snd_midi_event *m_encoder = nullptr;
    int m_port = -1;
};

} // namespace tessaline
