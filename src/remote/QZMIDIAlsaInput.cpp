/*
 * Runs a sequencer client whose thread turns incoming events back into MIDI bytes for the handler.
 * Opening builds client, port, eventfd and thread in that order; closing ends the thread before
 * freeing what it uses, and also cleans up after a failed open. Sources are picked by their index
 * in a freshly read list, and connections made are remembered so they can be undone. Without the
 * ALSA library the client stays null, which the other methods test for.
 */
#include "remote/QZMIDIAlsaInput.h"

#include "remote/QZMIDIAlsaLibrary.h"

#include <cerrno>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <vector>

namespace tessaline {

namespace {
constexpr unsigned kSourceCaps = QZMIDIAlsaLibrary::kSourceCapabilities;
constexpr long kDecodeBuffer = 1024;
} // namespace

QZMIDIAlsaInput::QZMIDIAlsaInput()
    : m_alsa(QZMIDIAlsaLibrary::shared())
{
}

QZMIDIAlsaInput::~QZMIDIAlsaInput()
{
    close();
}

int QZMIDIAlsaInput::open(BytesHandler handler)
{
    if (!m_alsa)
        return -ENODEV;
    if (m_seq)
        return 0;
    int status = m_alsa->openClient(&m_seq, SND_SEQ_OPEN_INPUT, SND_SEQ_NONBLOCK, kClientName);
    if (status < 0)
        return status;
    // Others write to our port.
    m_port = m_alsa->createPort(m_seq, kPortName, QZMIDIAlsaLibrary::kDestinationCapabilities);
    m_wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // close() copes with a half-built state: with no thread to join it only frees the client and
    // whichever descriptor exists. The error is taken first, as the closing calls may overwrite
    // errno.
    if (m_port < 0 || m_wake < 0) {
        status = m_port < 0 ? m_port : -errno;
        close();
        return status;
    }
    // The handler must be in place and the flag set before the thread starts, since receive()
    // reads both without further waiting.
    m_handler = std::move(handler);
    m_running = true;
    m_thread = std::thread([this] { receive(); });
    return 0;
}

void QZMIDIAlsaInput::close()
{
    if (m_thread.joinable()) {
        // The flag is cleared before the write, so the woken thread finds it false and leaves its
        // loops. The join must come before the client and the eventfd are closed, because the
        // thread still uses both.
        m_running = false;
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto n = ::write(m_wake, &one, sizeof one);
        m_thread.join();
    }
    if (m_seq) {
        disconnectAll();
        m_alsa->seq_close(m_seq);
        m_seq = nullptr;
    }
    if (m_wake >= 0)
        ::close(m_wake);
    m_wake = -1;
    m_port = -1;
}

QStringList QZMIDIAlsaInput::sourceNames()
{
    return m_seq ? m_alsa->portNames(m_seq, kSourceCaps) : QStringList();
}

int QZMIDIAlsaInput::connectSource(int index)
{
    if (!m_seq)
        return -ENODEV;
    // The index counts in the list as it is now, so it matches an earlier sourceNames() only while
    // no port has come or gone in between.
    const auto ports = m_alsa->listPorts(m_seq, kSourceCaps);
    if (index < 0 || index >= ports.size())
        return -ENOENT;
    const int status = m_alsa->connect_from(m_seq, m_port, ports[index].client, ports[index].port);
    if (status >= 0)
        m_connected.append({ports[index].client, ports[index].port});
    return status < 0 ? status : 0;
}

void QZMIDIAlsaInput::disconnectAll()
{
    if (m_seq)
        for (const Connected &c : m_connected)
            m_alsa->disconnect_from(m_seq, m_port, c.client, c.port);
    m_connected.clear();
}

void QZMIDIAlsaInput::receive()
{
    snd_midi_event_t *decoder = nullptr;
    if (m_alsa->midi_event_new(kDecodeBuffer, &decoder) < 0)
        return;
    // Every event carries its own status byte, so the stream stays whole
    // whatever the source's running status.
    m_alsa->midi_event_no_status(decoder, 1);
    const int count = m_alsa->poll_descriptors_count(m_seq, POLLIN);
    // Slot 0 is for the eventfd and the rest for the sequencer: one sequencer descriptor gives two
    // entries, filled from index 1.
    std::vector<pollfd> fds(std::size_t(count > 0 ? count : 0) + 1);
    m_alsa->poll_descriptors(m_seq, fds.data() + 1, unsigned(fds.size() - 1), POLLIN);
    fds[0] = {m_wake, POLLIN, 0};
    std::vector<unsigned char> bytes(kDecodeBuffer);
    while (m_running.load()) {
        if (::poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR)
            break;
        snd_seq_event_t *event = nullptr;
        // Takes everything queued before polling again, as the library may already have read
        // several events into its own buffer, where poll cannot see them. The client is
        // non-blocking, so an empty queue gives a negative status that ends this loop instead of a
        // wait.
        while (m_running.load() && m_alsa->event_input(m_seq, &event) >= 0 && event) {
            // Events with no MIDI form, such as port notices, give no positive length and are
            // skipped.
            const long n = m_alsa->midi_event_decode(decoder, bytes.data(), kDecodeBuffer, event);
            if (n > 0)
                m_handler(bytes.data(), std::size_t(n));
        }
    }
    m_alsa->midi_event_free(decoder);
}

} // namespace tessaline
