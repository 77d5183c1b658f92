/*
 * Runs the process's one MIDI input, from opening the port to queueing parsed messages. Bytes
 * arrive on the port's thread in processMIDIPacket, pass through the parser, and each finished
 * message goes through the parser's callback into the post queue. The port has to be open before
 * sources are connected, and closed before the queue stops. The static helpers look up the shared
 * listener on each call and fall back to 0 or false when there is none.
 */
#include "remote/QZMIDIListener.h"

#include "foundation/CTLog.h"
#include "remote/QZSharedInstance.h"

namespace tessaline {

namespace {
QZSharedInstance<QZMIDIListener> &sharedListener()
{
    static QZSharedInstance<QZMIDIListener> instance;
    return instance;
}
} // namespace

std::shared_ptr<QZMIDIListener> QZMIDIListener::initSharedMIDIListenerWithChannelDeviceIDSource(
    int channel, int device, const QString &source, std::unique_ptr<QZMIDIInputPort> port)
{
    // A running listener is returned unchanged: the channel, device and source given here are
    // ignored and the new port is destroyed.
    if (auto existing = sharedListener().get())
        return existing;
    auto listener = std::make_shared<QZMIDIListener>(channel, device, source, std::move(port));
    // Started before it is shared, so other callers cannot get hold of a listener whose port
    // failed to open.
    if (!listener->start())
        return nullptr;
    return sharedListener().initIfNone([&] { return listener; });
}

std::shared_ptr<QZMIDIListener> QZMIDIListener::sharedMIDIListener()
{
    return sharedListener().get();
}

void QZMIDIListener::releaseSharedMIDIListener()
{
    // Stopped here, outside the instance's lock, unless someone still holds it.
    sharedListener().take();
}

// The 0 given without a listener equals no message's channel, since those run from 1 to 16.
int QZMIDIListener::defaultMIDIChannel()
{
    const auto listener = sharedMIDIListener();
    return listener ? listener->channel() : 0;
}

// With a listener on channel 5, 0 gives 5 and 3 gives 3. Without one the result is 0 even when a
// channel was given.
int QZMIDIListener::sharedChannelForSend(int channel)
{
    const auto listener = sharedMIDIListener();
    return listener ? listener->channelForSend(channel) : 0;
}

bool QZMIDIListener::sharedQueueIsEmpty()
{
    const auto listener = sharedMIDIListener();
    return listener && listener->queueIsEmpty();
}

void QZMIDIListener::reportMIDIError(const QString &text)
{
    CTLog::reportStatusLevel(text, StatusLevelError);
}

// The parser's callback uses m_queue, which is declared before m_parser and so is built first and
// destroyed last.
QZMIDIListener::QZMIDIListener(int channel, int device, QString source, std::unique_ptr<QZMIDIInputPort> port)
    : m_channel(channel),
      m_source(std::move(source)),
      m_parser(device, [this](QZMIDIByteParser::Post &&post) { m_queue.postMIDIReceived(std::move(post)); }),
      m_port(std::move(port))
{
}

QZMIDIListener::~QZMIDIListener()
{
    // No bytes arrive once the port is closed; then the posting ends without
    // waiting for the main thread.
    m_port->close();
    m_queue.stopPostingMessages();
}

bool QZMIDIListener::start()
{
    const int status = m_port->open([this](const std::uint8_t *bytes, std::size_t n) { processMIDIPacket(bytes, n); });
    if (status != 0) {
        reportMIDIError(QStringLiteral("MIDI client create error %1").arg(status));
        return false;
    }
    // Sources that fail to connect are reported but do not fail the start, because the open port
    // can still be played into by other programs.
    connect();
    return true;
}

void QZMIDIListener::connect()
{
    // The position in this list is the index connectSource takes, so the names are read afresh for
    // each connect.
    const QStringList names = m_port->sourceNames();
    if (m_source == QLatin1String(kAllSources)) {
        for (int i = 0; i < names.size(); ++i) {
            // One failure does not end the loop: with three sources and the second failing, one
            // error is reported and the count grows by 2.
            const int status = m_port->connectSource(i);
            if (status != 0)
                reportMIDIError(QStringLiteral("MIDI connect all source error %1").arg(status));
            else
                ++m_connectedSources;
        }
        return;
    }
    const int index = int(names.indexOf(m_source));
    // A source that is not present is skipped without an error, and connectedSourceCount shows
    // that nothing was added.
    if (index < 0)
        return;
    const int status = m_port->connectSource(index);
    if (status != 0)
        reportMIDIError(QStringLiteral("MIDI connect source error %1").arg(status));
    else
        ++m_connectedSources;
}

void QZMIDIListener::disconnect()
{
    m_port->disconnectAll();
    m_connectedSources = 0;
}

void QZMIDIListener::connectSource(const QString &source)
{
    // This has to come first, because connect adds to the existing connections and to their count.
    disconnect();
    setSource(source);
    connect();
}

void QZMIDIListener::processMIDIPacket(const std::uint8_t *bytes, std::size_t length)
{
    m_parser.processMIDIPacket(bytes, length);
}

} // namespace tessaline
