/*
 * Writes, makes and removes files in the background, holding at most one pending request per path.
 * Callers queue through request(); one run() thread takes requests with ready bytes and removals,
 * another those whose bytes must first be made, and a third thread flushes files written by
 * writeShownFirst(). All three share the maps and request numbers under m_lock and sleep on
 * m_wake. A number stays in m_outstanding while its request is unfinished, which is what
 * waitUntilIdle() watches.
 */
#include "foundation/QZBackgroundFileWriter.h"

#include "foundation/CTLog.h"
#include "foundation/CTStatusMessage.h"
#include "platform/CTSafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>
#include <utility>

namespace tessaline {

namespace {

std::mutex g_sharedLock;
std::unique_ptr<QZBackgroundFileWriter> g_shared;

} // namespace

// The threads start here and use the lock, the condition and the maps at once, so those members
// must be constructed before them.
QZBackgroundFileWriter::QZBackgroundFileWriter()
    : m_thread([this] { run(false); })
    , m_makeThread([this] { run(true); })
    , m_flushThread([this] { flush(); })
{
}

QZBackgroundFileWriter::~QZBackgroundFileWriter()
{
    {
        std::lock_guard guard(m_lock);
        // Set under the lock so that a thread about to sleep cannot miss it. The joins below
        // return after the queued work is carried out and flushed, not dropped.
        m_stopping = true;
    }
    m_wake.notify_all();
    m_thread.join();
    m_makeThread.join();
    m_flushThread.join();
}

QZBackgroundFileWriter &QZBackgroundFileWriter::shared()
{
    std::lock_guard guard(g_sharedLock);
    if (!g_shared)
        g_shared = std::make_unique<QZBackgroundFileWriter>();
    return *g_shared;
}

void QZBackgroundFileWriter::shutdownShared()
{
    std::unique_ptr<QZBackgroundFileWriter> writer;
    {
        std::lock_guard guard(g_sharedLock);
        // Moved out so that the destructor, which waits for all queued work, runs after the lock
        // is released; a callback calling shared() meanwhile would otherwise block for good.
        writer = std::move(g_shared);
    }
}

void QZBackgroundFileWriter::write(const QString &path, const QByteArray &bytes, Done done)
{
    request(path, Request{bytes, {}, std::move(done)});
}

void QZBackgroundFileWriter::writeShownFirst(const QString &path, const QByteArray &bytes, Done done)
{
    Request request{bytes, {}, std::move(done)};
    request.shownFirst = true;
    this->request(path, std::move(request));
}

void QZBackgroundFileWriter::writeMade(const QString &path, Make make, Done done)
{
    request(path, Request{std::nullopt, std::move(make), std::move(done)});
}

void QZBackgroundFileWriter::remove(const QString &path)
{
    // A request with neither bytes nor a make function means removal. It also replaces a write
    // still pending for the path.
    request(path, Request{});
}

void QZBackgroundFileWriter::request(const QString &path, Request request)
{
    {
        std::lock_guard guard(m_lock);
        request.number = ++m_requested;
        m_outstanding.insert(request.number);
        Request &pending = m_pending[path];
        // A fresh map entry has number 0, meaning nothing was pending. A replaced request leaves
        // the outstanding set, and its done callback is not called.
        if (pending.number != 0)
            m_outstanding.erase(pending.number);
        // The request replaced goes after the lock (below): what its make
        // owns may be large, and the writer's threads wait for the lock.
        std::swap(pending, request);
    }
    m_wake.notify_all();
}

void QZBackgroundFileWriter::waitUntilIdle()
{
    std::unique_lock guard(m_lock);
    const quint64 target = m_requested;
    // Later requests do not prolong the wait: with target 7, outstanding numbers 5 and 9 keep it
    // waiting, 9 alone ends it.
    m_wake.wait(guard, [&] { return m_outstanding.empty() || *m_outstanding.begin() > target; });
}

void QZBackgroundFileWriter::run(bool makes)
{
    std::unique_lock guard(m_lock);
    for (;;) {
        // A file another thread has in hand waits until it is done with it.
        auto next = m_pending.end();
        bool mine = false;
        m_wake.wait(guard, [&] {
            mine = false;
            next = m_pending.end();
            for (auto it = m_pending.begin(); it != m_pending.end(); ++it) {
                if (bool(it->second.make) != makes)
                    continue;
                mine = true;
                if (!m_inHand.contains(it->first)) {
                    next = it;
                    break;
                }
            }
            // When stopping, a request of this thread's kind whose file is in another thread's
            // hands still keeps it alive, or that request would be lost.
            return next != m_pending.end() || (m_stopping && !mine);
        });
        if (next == m_pending.end())
            return; // stopping, nothing left for this thread
        const QString path = next->first;
        Request request = std::move(next->second);
        m_pending.erase(next);
        // A newer request for this path can now be queued, but waits until the path leaves
        // m_inHand, so two threads do not write one file at once.
        m_inHand.insert(path);
        guard.unlock();
        const bool unflushed = carryOut(path, request);
        const quint64 number = request.number;
        // Frees the bytes and callbacks before the lock is taken again, as their destruction may
        // take long.
        request = Request{};
        guard.lock();
        m_inHand.erase(path);
        if (unflushed) {
            // One flush serves an older write of the file not flushed yet.
            auto [entry, added] = m_unflushed.try_emplace(path, number);
            if (!added)
                m_outstanding.erase(std::exchange(entry->second, number));
        } else {
            m_outstanding.erase(number);
        }
        m_wake.notify_all();
    }
}

void QZBackgroundFileWriter::flush()
{
    std::unique_lock guard(m_lock);
    for (;;) {
        // Ends once the writing threads have nothing left that may need a flush.
        m_wake.wait(guard, [&] {
            return !m_unflushed.empty() || (m_stopping && m_pending.empty() && m_inHand.empty());
        });
        if (m_unflushed.empty())
            return;
        // A copy, because the next line erases the entry. Erasing before the flush lets a write
        // that finishes meanwhile enter the path again and get its own flush.
        const auto [path, number] = *m_unflushed.begin();
        m_unflushed.erase(m_unflushed.begin());
        guard.unlock();
        if (const QString failure = syncFileToDisk(path); !failure.isEmpty())
            CTLog::reportStatusLevel(QStringLiteral("Could not flush %1 to the disk: %2").arg(path, failure),
                                     StatusLevelError);
        guard.lock();
        // Done after a failed flush too, so the failure is reported but does not hold up
        // waitUntilIdle().
        m_outstanding.erase(number);
        m_wake.notify_all();
    }
}

// Runs without the lock on a writing thread and returns true when the file still needs a flush.
bool QZBackgroundFileWriter::carryOut(const QString &path, Request &request)
{
    if (request.make) {
        request.bytes = request.make();
        // What it owned goes now, before the disk is waited on.
        request.make = nullptr;
        // A make function that yields nothing leaves the file as it is and done uncalled. Without
        // this return the missing bytes would be taken for a removal below.
        if (!request.bytes)
            return false;
    }
    if (!request.bytes) {
        if (QFileInfo::exists(path) && !QFile::remove(path))
            CTLog::log(QStringLiteral("Could not remove %1").arg(path));
        return false;
    }
    QString failure;
    const QString folder = QFileInfo(path).absolutePath();
    CTError error;
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder))
        failure = QStringLiteral("Could not create the folder %1").arg(folder);
    else if (!(request.shownFirst ? writeFileShownFirst(path, *request.bytes, &error)
                                  : writeFileSafely(path, *request.bytes, &error)))
        failure = error.description();
    if (!failure.isEmpty())
        CTLog::reportStatusLevel(failure, StatusLevelError);
    // Called on the writing thread, with an empty text for success, and before the flush of a file
    // shown first. The request still counts as outstanding here, so a callback that calls
    // waitUntilIdle() would wait for itself.
    if (request.done)
        request.done(failure);
    return request.shownFirst && failure.isEmpty();
}

} // namespace tessaline
