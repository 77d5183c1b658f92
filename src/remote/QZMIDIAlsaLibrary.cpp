/*
 * Binds the sequencer functions from libasound once per process and builds the shared port listing
 * and client opening on them. The first call to shared() tests for the device, loads the library
 * and looks up the symbols; its outcome, good or bad, is kept for later callers. A non-null result
 * means that every function pointer is set, so callers test the library pointer and not the single
 * functions. The listing walks clients and, inside each, their ports.
 */
#include "remote/QZMIDIAlsaLibrary.h"

#include "dmx/QZDMXDynamicLibrary.h"

#include <QFileInfo>

namespace tessaline {

namespace {
constexpr const char *kLibraryName = "libasound.so.2";
}

QZMIDIAlsaLibrary::QZMIDIAlsaLibrary()
    : m_library(std::make_unique<QZDMXDynamicLibrary>(QString::fromLatin1(kLibraryName)))
{
}

// Defined here because the header only declares the dynamic library class, and a unique_ptr needs
// the complete type to delete it.
QZMIDIAlsaLibrary::~QZMIDIAlsaLibrary() = default;

const QZMIDIAlsaLibrary *QZMIDIAlsaLibrary::shared(QString *whyNot)
{
    struct Loaded
    {
        std::unique_ptr<QZMIDIAlsaLibrary> library;
        QString whyNot;
    };
    // The initialiser runs on the first call only, so a failed load is not tried again: a device
    // that appears later goes unnoticed until the program restarts. The reason is stored beside
    // the null pointer, so later callers get it too.
    static const Loaded loaded = [] {
        Loaded l;
        // Plain new is used because the constructor is private, which make_unique could not reach.
        std::unique_ptr<QZMIDIAlsaLibrary> lib(new QZMIDIAlsaLibrary());
        if (lib->load(&l.whyNot))
            l.library = std::move(lib);
        return l;
    }();
    if (whyNot)
        *whyNot = loaded.whyNot;
    return loaded.library.get();
}

bool QZMIDIAlsaLibrary::load(QString *whyNot)
{
    // Tested first, so a machine without the device gets that reason and the library is not loaded
    // at all.
    if (!QFileInfo::exists(QString::fromLatin1(kSequencerDevice))) {
        *whyNot = QStringLiteral("no ALSA sequencer (%1)").arg(QLatin1String(kSequencerDevice));
        return false;
    }
    if (!m_library->load()) {
        *whyNot = QStringLiteral("%1 cannot be loaded: %2").arg(QLatin1String(kLibraryName), m_library->errorString());
        return false;
    }
    bool all = true;
    // Looks up one symbol as the exact pointer type of its member, which decltype takes from the
    // ALSA header; the reference has to be stripped since the parameter is one. A missing symbol
    // clears the flag for good, and the remaining lookups still run.
    const auto bind = [&](auto &function, const char *name) {
        function = m_library->symbol<std::remove_reference_t<decltype(function)>>(name);
        all = all && function;
    };
    bind(seq_open, "snd_seq_open");
    bind(seq_close, "snd_seq_close");
    bind(set_client_name, "snd_seq_set_client_name");
    bind(client_id, "snd_seq_client_id");
    bind(create_simple_port, "snd_seq_create_simple_port");
    bind(connect_from, "snd_seq_connect_from");
    bind(disconnect_from, "snd_seq_disconnect_from");
    bind(nonblock, "snd_seq_nonblock");
    bind(poll_descriptors_count, "snd_seq_poll_descriptors_count");
    bind(poll_descriptors, "snd_seq_poll_descriptors");
    bind(event_input, "snd_seq_event_input");
    bind(event_output_direct, "snd_seq_event_output_direct");
    bind(midi_event_new, "snd_midi_event_new");
    bind(midi_event_free, "snd_midi_event_free");
    bind(midi_event_no_status, "snd_midi_event_no_status");
    bind(midi_event_reset_encode, "snd_midi_event_reset_encode");
    bind(midi_event_encode, "snd_midi_event_encode");
    bind(midi_event_decode, "snd_midi_event_decode");
    bind(client_info_malloc, "snd_seq_client_info_malloc");
    bind(client_info_free, "snd_seq_client_info_free");
    bind(client_info_set_client, "snd_seq_client_info_set_client");
    bind(client_info_get_client, "snd_seq_client_info_get_client");
    bind(query_next_client, "snd_seq_query_next_client");
    bind(port_info_malloc, "snd_seq_port_info_malloc");
    bind(port_info_free, "snd_seq_port_info_free");
    bind(port_info_set_client, "snd_seq_port_info_set_client");
    bind(port_info_set_port, "snd_seq_port_info_set_port");
    bind(port_info_get_port, "snd_seq_port_info_get_port");
    bind(port_info_get_capability, "snd_seq_port_info_get_capability");
    bind(port_info_get_name, "snd_seq_port_info_get_name");
    bind(query_next_port, "snd_seq_query_next_port");
    if (!all)
        *whyNot = QStringLiteral("%1 lacks sequencer functions").arg(QLatin1String(kLibraryName));
    return all;
}

// Answers an empty list when the query structures cannot be allocated, which looks to the caller
// like a system without ports. The sequencer pointer must be an open client; portNames() tests for
// null before it calls this.
QList<QZMIDIAlsaLibrary::Port> QZMIDIAlsaLibrary::listPorts(snd_seq_t *seq, unsigned int capabilities) const
{
    QList<Port> ports;
    snd_seq_client_info_t *client = nullptr;
    snd_seq_port_info_t *port = nullptr;
    // The second allocation runs only if the first succeeded, so on failure at most the client
    // structure can need freeing.
    if (client_info_malloc(&client) < 0 || port_info_malloc(&port) < 0) {
        if (client)
            client_info_free(client);
        return ports;
    }
    const int self = client_id(seq);
    // Each query moves on to the next higher number, so -1 makes the walk begin at client 0. It
    // ends when the query turns negative.
    client_info_set_client(client, -1);
    while (query_next_client(seq, client) >= 0) {
        const int c = client_info_get_client(client);
        // Leaves out our own ports, which would otherwise be offered as partners for themselves,
        // and the system client, whose timer and announce ports carry no MIDI.
        if (c == self || c == SND_SEQ_CLIENT_SYSTEM)
            continue;
        port_info_set_client(port, c);
        // The port structure is reused, so it has to be pointed at the new client and set back to
        // -1 each time; otherwise the walk would go on from the last client's port number.
        port_info_set_port(port, -1);
        while (query_next_port(seq, port) >= 0) {
            // All the requested bits must be present: a port that is readable but does not allow
            // read subscriptions is not listed as a source.
            if ((port_info_get_capability(port) & capabilities) == capabilities)
                ports.append({c, port_info_get_port(port), QString::fromUtf8(port_info_get_name(port))});
        }
    }
    port_info_free(port);
    client_info_free(client);
    return ports;
}

QStringList QZMIDIAlsaLibrary::portNames(snd_seq_t *seq, unsigned int capabilities) const
{
    QStringList names;
    if (seq)
        for (const Port &p : listPorts(seq, capabilities))
            names.append(p.name);
    return names;
}

int QZMIDIAlsaLibrary::openClient(snd_seq_t **seq, int streams, int mode, const char *clientName) const
{
    // On failure the pointer is set to null, because the MIDI ports take a non-null client as the
    // sign of being open.
    const int status = seq_open(seq, "default", streams, mode);
    if (status < 0) {
        *seq = nullptr;
        return status;
    }
    set_client_name(*seq, clientName);
    return 0;
}

int QZMIDIAlsaLibrary::createPort(snd_seq_t *seq, const char *portName, unsigned int capabilities) const
{
    return create_simple_port(seq, portName, capabilities,
                              SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
}

} // namespace tessaline
