#pragma once

#include "remote/QZMIDIByteParser.h"
#include "remote/QZMIDIInputPort.h"
#include "remote/QZMIDIPostQueue.h"

#include <QString>

#include <atomic>
#include <memory>

// The console's one MIDI input: connects one named source or all of them to
// its input port (which other programs can also play into), parses the byte
// stream and announces every whole message on the main thread under the
// notification of its kind (see QZMIDIPostQueue). At most one listener is
// shared in the process; none means MIDI input is off.
// Threads: the port's receiving thread runs processMIDIPacket and the whole
// parser; the queue has its own lock; the channel is an atomic read by the
// main thread's action table; source changes and the shared instance belong
// to the main thread (the instance itself is guarded by QZSharedInstance).
namespace tessaline {

class QZMIDIListener
{
public:
    static constexpr const char *kAllSources = "All";

    // Makes the shared listener and starts it; nullptr (with the error
    // reported) when the port cannot be opened.
    static std::shared_ptr<QZMIDIListener> initSharedMIDIListenerWithChannelDeviceIDSource(
        int channel, int device, const QString &source, std::unique_ptr<QZMIDIInputPort> port);
    static std::shared_ptr<QZMIDIListener> sharedMIDIListener();
    static void releaseSharedMIDIListener();
    // The shared listener's channel, 0 without one.
    static int defaultMIDIChannel();
    static int sharedChannelForSend(int channel);
    // NO without a listener.
    static bool sharedQueueIsEmpty();
    static void reportMIDIError(const QString &text);

    QZMIDIListener(int channel, int device, QString source, std::unique_ptr<QZMIDIInputPort> port);
    ~QZMIDIListener();
    QZMIDIListener(const QZMIDIListener &) = delete;
    QZMIDIListener &operator=(const QZMIDIListener &) = delete;

    // Opens the port and connects the source; false (reported) on failure.
    bool start();

    int channel() const { return m_channel.load(); }
    void setChannel(int channel) { m_channel.store(channel); }
    int mscDevice() const { return m_parser.mscDevice(); }
    void setMSCDevice(int device) { m_parser.setMSCDevice(device); }
    const QString &source() const { return m_source; }
    void setSource(const QString &source) { m_source = source; }
    bool enableGoBox() const { return m_parser.enableGoBox(); }
    void setEnableGoBox(bool on) { m_parser.setEnableGoBox(on); }
    // The channel given, or this listener's when it is 0.
    int channelForSend(int channel) const { return channel != 0 ? channel : m_channel.load(); }

    void connect();
    void disconnect();
    void connectSource(const QString &source);
    QStringList sourceNames() const { return m_port->sourceNames(); }
    int connectedSourceCount() const { return m_connectedSources; }

    bool queueIsEmpty() const { return m_queue.queueIsEmpty(); }
    // The receiving thread's entry (tests feed bytes here too).
    void processMIDIPacket(const std::uint8_t *bytes, std::size_t length);

private:
    std::atomic<int> m_channel;
    QString m_source;
    int m_connectedSources = 0;
    QZMIDIPostQueue m_queue;
    QZMIDIByteParser m_parser;
    std::unique_ptr<QZMIDIInputPort> m_port;
};

} // namespace tessaline
