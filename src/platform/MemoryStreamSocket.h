#pragma once

#include "platform/CopyUnderLock.h"
#include "platform/StreamSocket.h"

#include <QByteArray>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <utility>

namespace tessaline {

// One end of an in-memory byte stream, for tests: pair() makes two connected
// ends; what one sends the other receives, in order, in whatever pieces the
// reader asks for. Closing either end ends the stream for both.
// Threads: any thread; the shared pipe is guarded by its mutex.
class MemoryStreamSocket final : public StreamSocket
{
public:
    struct Pipe;

    static std::pair<std::unique_ptr<MemoryStreamSocket>, std::unique_ptr<MemoryStreamSocket>>
    pair(quint32 peerAddress = 0x0100007f, quint16 peerPort = 40000);

    MemoryStreamSocket(std::shared_ptr<Pipe> pipe, int side, quint32 peerAddress, quint16 peerPort);
    ~MemoryStreamSocket() override;

    // A memory socket cannot reach anything: connect() answers ECONNREFUSED.
    int connect(quint32 address, quint16 port, std::chrono::milliseconds timeout) override;
    qint64 send(const void *data, std::size_t size) override;
    qint64 receive(void *buffer, std::size_t capacity, std::chrono::milliseconds timeout) override;
    void close() override;
    bool isOpen() const override;
    quint32 peerAddress() const override { return m_peerAddress; }
    quint16 peerPort() const override { return m_peerPort; }

    // Everything received so far, waiting up to the timeout for at least
    // count bytes: a test reads what the transport sent this way.
    QByteArray readAll(qsizetype count, std::chrono::milliseconds timeout);

private:
    std::shared_ptr<Pipe> m_pipe;
    int m_side;
    quint32 m_peerAddress;
    quint16 m_peerPort;
};

// A listener whose connections a test makes: connectClient() queues a new
// connection for accept() and returns the client's end.
// Threads: any thread; guarded by its own mutex.
class MemoryStreamListener final : public StreamListener
{
public:
    class Queue
    {
    public:
        std::unique_ptr<MemoryStreamSocket> connectClient(quint32 fromAddress = 0x0100007f, quint16 fromPort = 40000);
        bool isListening() const { return copyUnderLock(m_mutex, m_listening); }
        quint32 address() const { return copyUnderLock(m_mutex, m_address); }
        quint16 port() const { return copyUnderLock(m_mutex, m_port); }

    private:
        friend class MemoryStreamListener;
        mutable std::mutex m_mutex;
        std::condition_variable m_changed;
        std::deque<std::unique_ptr<MemoryStreamSocket>> m_pending;
        bool m_listening = false;
        quint32 m_address = 0;
        quint16 m_port = 0;
    };

    explicit MemoryStreamListener(std::shared_ptr<Queue> queue = std::make_shared<Queue>());
    ~MemoryStreamListener() override;

    const std::shared_ptr<Queue> &queue() const { return m_queue; }
    static StreamListenerFactory factory(const std::shared_ptr<Queue> &queue);

    int listen(quint32 address, quint16 port, int backlog) override;
    std::unique_ptr<StreamSocket> accept(std::chrono::milliseconds timeout) override;
    void close() override;
    bool isListening() const override;
    quint16 localPort() const override;

private:
    std::shared_ptr<Queue> m_queue;
};

} // namespace tessaline
