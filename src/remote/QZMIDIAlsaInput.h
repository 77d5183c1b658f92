#pragma once

#include "remote/QZMIDIInputPort.h"

#include <QList>

#include <atomic>
#include <thread>

struct _snd_seq;

// MIDI input over the ALSA sequencer: the client "Tessaline MIDI In" with one
// writable, subscribable port "Tessaline" that programs can play into and to
// which sources are connected. A thread of its own waits on the sequencer
// and hands each event's bytes to the handler.
// Threads: the receiving thread owns the decoder and calls the handler; the
// main thread opens, connects and closes (close wakes and joins the thread).
namespace tessaline {

class QZMIDIAlsaLibrary;

class QZMIDIAlsaInput final : public QZMIDIInputPort
{
public:
    static constexpr const char *kClientName = "Tessaline MIDI In";
    static constexpr const char *kPortName = "Tessaline";

    QZMIDIAlsaInput();
    ~QZMIDIAlsaInput() override;

    int open(BytesHandler handler) override;
    void close() override;
    QStringList sourceNames() override;
    int connectSource(int index) override;
    void disconnectAll() override;

private:
    void receive();

    const QZMIDIAlsaLibrary *m_alsa;
    _snd_seq *m_seq = nullptr;
    int m_port = -1;
    int m_wake = -1; // an eventfd that ends the receiving thread's wait
    BytesHandler m_handler;
    std::atomic<bool> m_running{false};
    std::thread m_thread;
    struct Connected
    {
        int client;
        int port;
    };
    QList<Connected> m_connected;
};

} // namespace tessaline
