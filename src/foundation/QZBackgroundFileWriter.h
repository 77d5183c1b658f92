#pragma once

#include <QByteArray>
#include <QString>

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

namespace tessaline {

// Writes small files that the console keeps up to date as it runs (the
// temporary copy of a show, the record of its live state) on a thread of its
// own, so no caller waits on the disk. Each file is written whole through a
// temporary file renamed over the old one, so a crash leaves the old file or
// the new one, never half of either. Requests for one file coalesce: only the
// newest bytes are written. A failed write is logged with its reason.
//
// Threads: write, remove and waitUntilIdle from any thread; the files are
// written on the writer's own thread, which the destructor (or
// shutdownShared) joins once every pending request has been carried out.
class QZBackgroundFileWriter
{
public:
    QZBackgroundFileWriter();
    ~QZBackgroundFileWriter();
    QZBackgroundFileWriter(const QZBackgroundFileWriter &) = delete;
    QZBackgroundFileWriter &operator=(const QZBackgroundFileWriter &) = delete;

    // The process's writer, started at first use.
    static QZBackgroundFileWriter &shared();
    // Carries out what is pending and ends the shared writer's thread (quit).
    static void shutdownShared();

    // Told on the writer's thread how a write ended: an empty reason when
    // the bytes are on disk, else why they are not.
    using Done = std::function<void(const QString &failure)>;

    // The file's folder is made when missing. done, when given, is told
    // how the write of these bytes ended (a newer write of the same file
    // before they went out takes its place, with its own done).
    void write(const QString &path, const QByteArray &bytes, Done done = {});
    void remove(const QString &path);
    // Returns once every request made before the call has been carried out.
    void waitUntilIdle();

private:
    void run();

    std::mutex m_lock;
    std::condition_variable m_wake;
    struct Request
    {
        // None means remove the file.
        std::optional<QByteArray> bytes;
        Done done;
    };
    // Per file, the newest request.
    std::map<QString, Request> m_pending;
    quint64 m_requested = 0;
    quint64 m_done = 0;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace tessaline
