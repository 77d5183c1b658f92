#pragma once

#include "platform/StreamSocket.h"

#include <QByteArray>
#include <QString>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

// Sends OSC frames over TCP off the caller's thread: each queued frame gets
// its own connection (connect with a timeout, send all of it, close), in
// queue order. The queue is bounded; a full queue refuses the frame.
// Threads: queue() from any thread; m_lock guards the queue and the run flag;
// the worker thread alone uses the sockets; the destructor stops and joins it,
// dropping frames not yet sent.
namespace tessaline {

class QZOSCTCPSender
{
public:
    static constexpr std::size_t kQueueLimit = 64;
    static constexpr std::chrono::milliseconds kConnectTimeout{2000};

    explicit QZOSCTCPSender(StreamSocketFactory factory);
    ~QZOSCTCPSender();
    QZOSCTCPSender(const QZOSCTCPSender &) = delete;
    QZOSCTCPSender &operator=(const QZOSCTCPSender &) = delete;

    bool queue(const QByteArray &frame, quint32 address, quint16 port, const QString &hostText);
    // Frames sent whole so far (for tests and status).
    int sentCount() const;

private:
    struct Job
    {
        QByteArray frame;
        quint32 address;
        quint16 port;
        QString hostText;
    };
    void run();
    bool send(const Job &job);

    StreamSocketFactory m_factory;
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<Job> m_jobs;
    bool m_running = true;
    int m_sent = 0;
    std::thread m_thread;
};

} // namespace tessaline
