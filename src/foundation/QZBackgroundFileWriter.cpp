#include "foundation/QZBackgroundFileWriter.h"

#include "foundation/CTLog.h"
#include "foundation/CTStatusMessage.h"
#include "platform/CTSafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>

namespace tessaline {

namespace {

std::mutex g_sharedLock;
std::unique_ptr<QZBackgroundFileWriter> g_shared;

} // namespace

QZBackgroundFileWriter::QZBackgroundFileWriter()
    : m_thread([this] { run(); })
{
}

QZBackgroundFileWriter::~QZBackgroundFileWriter()
{
    {
        std::lock_guard guard(m_lock);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_thread.join();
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
        writer = std::move(g_shared);
    }
}

void QZBackgroundFileWriter::write(const QString &path, const QByteArray &bytes, Done done)
{
    {
        std::lock_guard guard(m_lock);
        m_pending[path] = Request{bytes, std::move(done)};
        ++m_requested;
    }
    m_wake.notify_all();
}

void QZBackgroundFileWriter::remove(const QString &path)
{
    {
        std::lock_guard guard(m_lock);
        m_pending[path] = Request{};
        ++m_requested;
    }
    m_wake.notify_all();
}

void QZBackgroundFileWriter::waitUntilIdle()
{
    std::unique_lock guard(m_lock);
    const quint64 target = m_requested;
    m_wake.wait(guard, [&] { return m_done >= target; });
}

void QZBackgroundFileWriter::run()
{
    std::unique_lock guard(m_lock);
    for (;;) {
        m_wake.wait(guard, [this] { return m_stopping || !m_pending.empty(); });
        if (m_pending.empty())
            return; // stopping, nothing left
        std::map<QString, Request> work;
        work.swap(m_pending);
        const quint64 taken = m_requested;
        guard.unlock();
        for (const auto &[path, request] : work) {
            if (!request.bytes) {
                if (QFileInfo::exists(path) && !QFile::remove(path))
                    CTLog::log(QStringLiteral("Could not remove %1").arg(path));
                continue;
            }
            QString failure;
            const QString folder = QFileInfo(path).absolutePath();
            CTError error;
            if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder))
                failure = QStringLiteral("Could not create the folder %1").arg(folder);
            else if (!writeFileSafely(path, *request.bytes, &error))
                failure = error.description();
            if (!failure.isEmpty())
                CTLog::reportStatusLevel(failure, StatusLevelError);
            if (request.done)
                request.done(failure);
        }
        guard.lock();
        m_done = taken;
        m_wake.notify_all();
    }
}

} // namespace tessaline
