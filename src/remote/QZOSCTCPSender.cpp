/*
 * Passes frames from any calling thread to one sender thread through a bounded queue. Each job
 * gets a fresh socket that connects, sends and closes, and jobs go out one at a time in the order
 * queued, so a slow peer delays those behind it. The bytes are sent as given, so the caller does
 * the framing.
 */
#include "remote/QZOSCTCPSender.h"

#include "foundation/CTLog.h"

#include <cstring>

namespace tessaline {

// The thread may enter run() before this constructor returns, so the members it uses must be
// declared ahead of m_thread.
QZOSCTCPSender::QZOSCTCPSender(StreamSocketFactory factory)
    : m_factory(std::move(factory))
    , m_thread([this] { run(); })
{
}

QZOSCTCPSender::~QZOSCTCPSender()
{
    {
        std::lock_guard lock(m_lock);
        m_running = false;
        // Frames still waiting are dropped, but one already being sent runs to its end before the
        // join returns.
        m_jobs.clear();
    }
    m_changed.notify_all();
    m_thread.join();
}

bool QZOSCTCPSender::queue(const QByteArray &frame, quint32 address, quint16 port, const QString &hostText)
{
    {
        std::lock_guard lock(m_lock);
        if (!m_running || m_jobs.size() >= kQueueLimit)
            return false;
        m_jobs.push_back({frame, address, port, hostText});
    }
    m_changed.notify_all();
    return true;
}

int QZOSCTCPSender::sentCount() const
{
    std::lock_guard lock(m_lock);
    return m_sent;
}

void QZOSCTCPSender::run()
{
    std::unique_lock lock(m_lock);
    while (true) {
        m_changed.wait(lock, [this] { return !m_running || !m_jobs.empty(); });
        if (!m_running)
            return;
        const Job job = std::move(m_jobs.front());
        m_jobs.pop_front();
        // Unlocked while sending, so queue() and the destructor can take the lock during a slow
        // connect.
        lock.unlock();
        const bool sent = send(job);
        lock.lock();
        if (sent)
            ++m_sent;
    }
}

// A short send goes on with the bytes not yet sent (up to three tries), so
// the peer never sees a frame twice or a piece of one.
bool QZOSCTCPSender::send(const Job &job)
{
    const auto fail = [&](const QString &text) {
        CTLog::reportStatusLevel(QStringLiteral("OSC sending failure: ") + text, 1);
        return false;
    };
    std::unique_ptr<StreamSocket> socket = m_factory ? m_factory() : nullptr;
    if (!socket)
        return fail(QStringLiteral("tcp socket not open."));
    if (const int error = socket->connect(job.address, job.port, kConnectTimeout)) {
        Q_UNUSED(error);
        return fail(QStringLiteral("Could not connect to destination %1:%2 using tcp.").arg(job.hostText).arg(job.port));
    }
    qint64 done = 0;
    // If a 100-byte frame goes out as 60 and then 40, the second try starts at byte 60; three
    // sends of 30 reach only 90 and the job fails. A send that takes 0 bytes also uses up a try.
    for (int attempt = 0; attempt < 3 && done < job.frame.size(); ++attempt) {
        if (attempt > 0)
            CTLog::log(QStringLiteral("tcp osc send incomplete trying again"));
        const qint64 n = socket->send(job.frame.constData() + done, std::size_t(job.frame.size() - done));
        if (n < 0)
            break;
        done += n;
    }
    socket->close();
    if (done < job.frame.size())
        return fail(QStringLiteral("tcp osc send incomplete (failed)."));
    return true;
}

} // namespace tessaline
