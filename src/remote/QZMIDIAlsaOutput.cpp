/*
 * Sends MIDI bytes as sequencer events to a destination looked up by name. Opening creates client,
 * port and encoder, and undoes the earlier steps if a later one fails, so a non-null client means
 * that all three are there. Each send reads the port list again, then encodes and delivers event
 * by event, stopping at the first error.
 */
#include "remote/QZMIDIAlsaOutput.h"

#include "remote/QZMIDIAlsaLibrary.h"

#include <algorithm>
#include <cerrno>

namespace tessaline {

namespace {
constexpr unsigned kDestinationCaps = QZMIDIAlsaLibrary::kDestinationCapabilities;
// Room for the longest system exclusive message we send.
constexpr long kEncodeBuffer = 1024;
} // namespace

QZMIDIAlsaOutput::QZMIDIAlsaOutput()
    : m_alsa(QZMIDIAlsaLibrary::shared())
{
}

QZMIDIAlsaOutput::~QZMIDIAlsaOutput()
{
    if (m_encoder)
        m_alsa->midi_event_free(m_encoder);
    if (m_seq)
        m_alsa->seq_close(m_seq);
}

int QZMIDIAlsaOutput::open()
{
    if (!m_alsa)
        return -ENODEV;
    if (m_seq)
        return 0;
    int status = m_alsa->openClient(&m_seq, SND_SEQ_OPEN_OUTPUT, 0, kClientName);
    if (status < 0)
        return status;
    // A half-open client is closed again, so the next open tries afresh
    // instead of answering success without a port to send from.
    const auto fail = [this](int error) {
        m_alsa->seq_close(m_seq);
        m_seq = nullptr;
        m_port = -1;
        return error;
    };
    // Others read from our port.
    m_port = m_alsa->createPort(m_seq, kPortName, QZMIDIAlsaLibrary::kSourceCapabilities);
    if (m_port < 0)
        return fail(m_port);
    status = m_alsa->midi_event_new(kEncodeBuffer, &m_encoder);
    if (status < 0) {
        // Cleared so that the destructor does not free an encoder that was not made.
        m_encoder = nullptr;
        return fail(status);
    }
    return 0;
}

QStringList QZMIDIAlsaOutput::destinationNames()
{
    return m_seq ? m_alsa->portNames(m_seq, kDestinationCaps) : QStringList();
}

int QZMIDIAlsaOutput::send(const QString &destination, const std::uint8_t *bytes, std::size_t length)
{
    if (!m_seq || !m_encoder || m_port < 0)
        return -ENODEV;
    const auto ports = m_alsa->listPorts(m_seq, kDestinationCaps);
    // Names need not be unique in the sequencer; among equal ones the first listed gets the
    // message.
    const auto found = std::find_if(ports.begin(), ports.end(), [&](const auto &p) { return p.name == destination; });
    if (found == ports.end())
        return kNoDestination;
    // Drops what an earlier, unfinished message may have left in the encoder, which would
    // otherwise mix with these bytes.
    m_alsa->midi_event_reset_encode(m_encoder);
    std::size_t done = 0;
    // The encoder stops after each complete event, so one call can send several: for 90 3C 7F 90
    // 40 7F the first pass uses three bytes and sends a note, and the second starts at offset 3
    // and sends the other.
    while (done < length) {
        snd_seq_event_t event;
        // The encoder fills in only part of the event, so the rest has to start from zero.
        snd_seq_ev_clear(&event);
        const long used = m_alsa->midi_event_encode(m_encoder, bytes + done, long(length - done), &event);
        // Using no bytes counts as an error too, since the loop would otherwise not advance.
        if (used <= 0)
            return used < 0 ? int(used) : -EINVAL;
        done += std::size_t(used);
        if (event.type == SND_SEQ_EVENT_NONE)
            continue; // the message goes on in the next bytes
        snd_seq_ev_set_source(&event, m_port);
        // The event is addressed to this one port, so no subscription is needed, and marked direct
        // so that it bypasses the queues.
        snd_seq_ev_set_dest(&event, found->client, found->port);
        snd_seq_ev_set_direct(&event);
        const int status = m_alsa->event_output_direct(m_seq, &event);
        if (status < 0)
            return status;
    }
    return kSent;
}

} // namespace tessaline
