/*
 * Talks to a DMX USB widget through FTDI's D2XX library, whose functions are looked up by name at
 * run time. An open connection is represented by a non-null m_handle, which reading, writing and
 * flushing require and closing clears. Opening tries known product descriptions before falling
 * back to the first device, and sets timeouts once it succeeds. A missing library or function is
 * handled as a failed or skipped operation, so the program can run without the driver.
 */
#include "dmx/QZDMXD2XXConnection.h"

#include "foundation/CTLog.h"

#include <QStringList>

#include <thread>

namespace tessaline {

namespace {

constexpr std::uint32_t kOpenByDescription = 2;
constexpr std::uint32_t kPurgeReceive = 1;
constexpr std::uint32_t kPurgeTransmit = 2;
constexpr std::uint32_t kReadTimeoutMs = 500;
constexpr std::uint32_t kWriteTimeoutMs = 100;
constexpr int kOpenAttempts = 3;
constexpr quint64 kLevelConnection = 19;

using OpenEx = std::uint32_t (*)(void *arg, std::uint32_t flags, void **handle);
using Open = std::uint32_t (*)(int device, void **handle);
using Close = std::uint32_t (*)(void *handle);
using ReadWrite = std::uint32_t (*)(void *handle, void *buffer, std::uint32_t count, std::uint32_t *done);
using Purge = std::uint32_t (*)(void *handle, std::uint32_t mask);
using QueueStatus = std::uint32_t (*)(void *handle, std::uint32_t *waiting);
using SetTimeouts = std::uint32_t (*)(void *handle, std::uint32_t read, std::uint32_t write);

} // namespace

QZDMXD2XXConnection::QZDMXD2XXConnection(QString libraryPath) : m_library(std::move(libraryPath)) {}

QZDMXD2XXConnection::~QZDMXD2XXConnection()
{
    // Destroying the object releases the device; closing does nothing if no handle is open.
    closeConnection();
}

QString QZDMXD2XXConnection::ftErrorString(quint32 status)
{
    static const QStringList names = {
        QStringLiteral("FT_INVALID_HANDLE"),         QStringLiteral("FT_DEVICE_NOT_FOUND"),
        QStringLiteral("FT_DEVICE_NOT_OPENED"),      QStringLiteral("FT_IO_ERROR"),
        QStringLiteral("FT_INSUFFICIENT_RESOURCES"), QStringLiteral("FT_INVALID_PARAMETER"),
        QStringLiteral("FT_INVALID_BAUD_RATE"),
    };
    // Status codes start at 1 while the list starts at 0: 1 gives FT_INVALID_HANDLE, 7 gives
    // FT_INVALID_BAUD_RATE, and 8 falls through to "FT_STATUS 8".
    if (status >= 1 && status <= quint32(names.size()))
        return names[int(status) - 1];
    return QString::asprintf("FT_STATUS %i", int(status));
}

bool QZDMXD2XXConnection::openConnection()
{
    if (m_handle)
        return true;
    const auto openEx = m_library.load() ? m_library.symbol<OpenEx>("FT_OpenEx") : nullptr;
    const auto open = m_library.symbol<Open>("FT_Open");
    if (!openEx || !open) {
        // The alert is shown once per run of failures, so a caller that keeps retrying does not
        // flood the user. A successful open rearms it.
        if (!m_reportedError)
            CTLog::alertUserToStatusLevel(QStringLiteral("d2xx connection error: %1").arg(ftErrorString(1)), StatusLevelError);
        m_reportedError = true;
        return false;
    }
    Status status = 0;
    // Each round tries both descriptions, then device 0. Every failed round sleeps 100 ms, the
    // last included, so a complete failure blocks the calling thread for at least 300 ms.
    for (int attempt = 0; attempt < kOpenAttempts && !m_handle; ++attempt) {
        for (const char *description : {"DMX USB PRO", "DMX USB PRO Mk2"}) {
            if (openEx(const_cast<char *>(description), kOpenByDescription, &m_handle) == 0 && m_handle) {
                CTLog::reportStatusLevel(QStringLiteral("Connection open to %1").arg(QLatin1String(description)), kLevelConnection);
                break;
            }
            // The handle is cleared after each failed try, since both loops and the later checks
            // take a non-null value to mean an open device.
            m_handle = nullptr;
        }
        if (m_handle)
            break;
        // Device 0 is whichever D2XX device is listed first, so this can open an adapter with
        // another description. Its status is the one shown if all attempts fail.
        status = open(0, &m_handle);
        if (status == 0 && m_handle) {
            CTLog::reportStatusLevel(QStringLiteral("D2XX connection opened by device"), kLevelConnection);
            break;
        }
        m_handle = nullptr;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (!m_handle) {
        if (!m_reportedError)
            CTLog::alertUserToStatusLevel(QStringLiteral("d2xx connection error: %1").arg(ftErrorString(status)), StatusLevelError);
        m_reportedError = true;
        return false;
    }
    // Bounded waits on every open, so that the device thread never hangs on a silent widget.
    if (const auto setTimeouts = m_library.symbol<SetTimeouts>("FT_SetTimeouts"))
        setTimeouts(m_handle, kReadTimeoutMs, kWriteTimeoutMs);
    m_reportedError = false;
    return true;
}

void QZDMXD2XXConnection::closeConnection()
{
    if (!m_handle)
        return;
    if (const auto close = m_library.symbol<Close>("FT_Close"); close && close(m_handle) != 0)
        CTLog::log(QStringLiteral("Error closing D2XX Connection"));
    // The handle is dropped even when closing reports an error, so the next openConnection starts
    // afresh instead of returning early with the old handle.
    m_handle = nullptr;
}

bool QZDMXD2XXConnection::writeBytes(std::span<const quint8> bytes)
{
    const auto write = m_library.symbol<ReadWrite>("FT_Write");
    if (!m_handle || !write)
        return false;
    std::uint32_t done = 0;
    const Status status = write(m_handle, const_cast<quint8 *>(bytes.data()), std::uint32_t(bytes.size()), &done);
    // A short write counts as a failure even with status 0, in which case the log reads "FT_STATUS
    // 0". Part of the data may already have been accepted by then.
    if (status != 0 || done != bytes.size()) {
        CTLog::log(QStringLiteral("d2xx send error %1").arg(ftErrorString(status)));
        return false;
    }
    return true;
}

qint64 QZDMXD2XXConnection::readBytes(std::span<quint8> buffer)
{
    const auto queueStatus = m_library.symbol<QueueStatus>("FT_GetQueueStatus");
    const auto read = m_library.symbol<ReadWrite>("FT_Read");
    if (!m_handle || !queueStatus || !read)
        return -1;
    std::uint32_t waiting = 0;
    if (queueStatus(m_handle, &waiting) != 0)
        return -1;
    // An empty queue returns 0 at once, distinct from -1 for an error, so polling does not sit out
    // the read timeout.
    if (waiting == 0)
        return 0;
    std::uint32_t done = 0;
    // Asking only for bytes already queued keeps the read from waiting for more. With 700 waiting
    // and room for 512, it takes 512 and leaves 188 for the next call.
    const auto want = std::uint32_t(std::min<size_t>(waiting, buffer.size()));
    if (read(m_handle, buffer.data(), want, &done) != 0)
        return -1;
    return qint64(std::min(done, want));
}

void QZDMXD2XXConnection::flushConnection()
{
    const auto purge = m_library.symbol<Purge>("FT_Purge");
    if (m_handle && purge) {
        // Both directions are emptied: unread input and output not yet sent are discarded. The
        // results are ignored, so a caller does not learn of a failed purge.
        purge(m_handle, kPurgeReceive);
        purge(m_handle, kPurgeTransmit);
    }
}

} // namespace tessaline
