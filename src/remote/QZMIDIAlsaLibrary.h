#pragma once

#include <QString>
#include <QStringList>

#include <alsa/asoundlib.h>

#include <memory>

// The ALSA sequencer functions the MIDI ports use, loaded from libasound at
// run time, so that a machine without the library or without a sequencer
// device (/dev/snd/seq) still runs and only reports MIDI as not available.
// Threads: shared() is made once under a static's guard and then only read.
namespace tessaline {

class QZDMXDynamicLibrary;

class QZMIDIAlsaLibrary
{
public:
    static constexpr const char *kSequencerDevice = "/dev/snd/seq";
    // Ports we read from (sources) and write to (destinations).
    static constexpr unsigned int kSourceCapabilities = SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ;
    static constexpr unsigned int kDestinationCapabilities = SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE;

    // The loaded library, or nullptr (with the reason) when MIDI cannot run here.
    static const QZMIDIAlsaLibrary *shared(QString *whyNot = nullptr);
    ~QZMIDIAlsaLibrary();

    // A port of the sequencer, as listed.
    struct Port
    {
        int client;
        int port;
        QString name;
    };
    // Every port of another client with the capabilities (read or write,
    // subscribable), in the sequencer's order.
    QList<Port> listPorts(snd_seq_t *seq, unsigned int capabilities) const;
    // The names of those ports; none without a sequencer client.
    QStringList portNames(snd_seq_t *seq, unsigned int capabilities) const;

    // Opens a sequencer client under the name people see; *seq stays nullptr
    // when it cannot be opened. Answers 0 or the negative ALSA error.
    int openClient(snd_seq_t **seq, int streams, int mode, const char *clientName) const;
    // Adds our one MIDI port with the capabilities (who may read or write
    // it); answers its number or the negative ALSA error.
    int createPort(snd_seq_t *seq, const char *portName, unsigned int capabilities) const;

    decltype(&snd_seq_open) seq_open = nullptr;
    decltype(&snd_seq_close) seq_close = nullptr;
    decltype(&snd_seq_set_client_name) set_client_name = nullptr;
    decltype(&snd_seq_client_id) client_id = nullptr;
    decltype(&snd_seq_create_simple_port) create_simple_port = nullptr;
    decltype(&snd_seq_connect_from) connect_from = nullptr;
    decltype(&snd_seq_disconnect_from) disconnect_from = nullptr;
    decltype(&snd_seq_nonblock) nonblock = nullptr;
    decltype(&snd_seq_poll_descriptors_count) poll_descriptors_count = nullptr;
    decltype(&snd_seq_poll_descriptors) poll_descriptors = nullptr;
    decltype(&snd_seq_event_input) event_input = nullptr;
    decltype(&snd_seq_event_output_direct) event_output_direct = nullptr;
    decltype(&snd_midi_event_new) midi_event_new = nullptr;
    decltype(&snd_midi_event_free) midi_event_free = nullptr;
    decltype(&snd_midi_event_no_status) midi_event_no_status = nullptr;
    decltype(&snd_midi_event_reset_encode) midi_event_reset_encode = nullptr;
    decltype(&snd_midi_event_encode) midi_event_encode = nullptr;
    decltype(&snd_midi_event_decode) midi_event_decode = nullptr;
    decltype(&snd_seq_client_info_malloc) client_info_malloc = nullptr;
    decltype(&snd_seq_client_info_free) client_info_free = nullptr;
    decltype(&snd_seq_client_info_set_client) client_info_set_client = nullptr;
    decltype(&snd_seq_client_info_get_client) client_info_get_client = nullptr;
    decltype(&snd_seq_query_next_client) query_next_client = nullptr;
    decltype(&snd_seq_port_info_malloc) port_info_malloc = nullptr;
    decltype(&snd_seq_port_info_free) port_info_free = nullptr;
    decltype(&snd_seq_port_info_set_client) port_info_set_client = nullptr;
    decltype(&snd_seq_port_info_set_port) port_info_set_port = nullptr;
    decltype(&snd_seq_port_info_get_port) port_info_get_port = nullptr;
    decltype(&snd_seq_port_info_get_capability) port_info_get_capability = nullptr;
    decltype(&snd_seq_port_info_get_name) port_info_get_name = nullptr;
    decltype(&snd_seq_query_next_port) query_next_port = nullptr;

private:
    QZMIDIAlsaLibrary();
    bool load(QString *whyNot);

    std::unique_ptr<QZDMXDynamicLibrary> m_library;
};

} // namespace tessaline
