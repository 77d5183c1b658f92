#pragma once

#include <QByteArray>
#include <QString>

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

namespace tessaline {

// Writes small files that the console keeps up to date as it runs (the
// temporary copy of a show, the record of its live state) on a thread of its
// own, so no caller waits on the disk. Each file is written whole through a
// temporary file renamed over the old one, so a crash leaves the old file or
// the new one, never half of either. Requests for one file coalesce: only the
// newest bytes are written. A failed write is logged with its reason.
// Bytes that take long to make (a big show's copy) are made by a thread of
// their own, so the small files (a live-state record) never wait behind
// them; the requests for one file are still carried out one at a time, in
// the order they were made.
//
// A file written shown first (writeShownFirst) takes its place before its
// bytes are flushed, and a third thread flushes it, so a process killed a
// moment after asking finds it however slow the disk is.
//
// Threads: write, writeShownFirst, writeMade, remove and waitUntilIdle from
// any thread; the files are written on the writer's two threads and flushed
// on its third (m_lock guards the requests, what is in hand and what waits
// for its flush), which the destructor (or shutdownShared) joins once every
// pending request has been carried out and flushed.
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
    // As write, the file in place before it is flushed (done is told once
    // it is in place); waitUntilIdle waits for the flush too.
    void writeShownFirst(const QString &path, const QByteArray &bytes, Done done = {});
    // Makes the bytes on the writer's thread for made bytes, then writes
    // them as write does (make owns what it needs, taken by the caller).
    // When make answers none, nothing is written and done is not told. A
    // newer request for the file before make ran takes its place.
    using Make = std::function<std::optional<QByteArray>()>;
    void writeMade(const QString &path, Make make, Done done = {});
    void remove(const QString &path);
    // Returns once every request made before the call has been carried out.
    void waitUntilIdle();

private:
    struct Request
    {
        // Neither bytes nor make means remove the file.
        std::optional<QByteArray> bytes;
        Make make;
        Done done;
        quint64 number = 0;
        bool shownFirst = false;
    };
    void request(const QString &path, Request request);
    // The thread that carries out the requests with (or without) a make.
    void run(bool makes);
    // The thread that flushes the files written shown first, so no write
    // waits behind a slow disk's flush.
    void flush();
    // True when the file was written shown first and waits for its flush.
    static bool carryOut(const QString &path, Request &request);

    std::mutex m_lock;
    std::condition_variable m_wake;
    // Per file, the newest request not yet taken.
    std::map<QString, Request> m_pending;
    // The files whose request a thread has in hand.
    std::set<QString> m_inHand;
    // Files written shown first and not flushed yet, with their request's number.
    std::map<QString, quint64> m_unflushed;
    // The numbers of the requests not yet carried out (or flushed) nor replaced.
    std::set<quint64> m_outstanding;
    quint64 m_requested = 0;
    bool m_stopping = false;
    std::thread m_thread;
    std::thread m_makeThread;
    std::thread m_flushThread;
};

} // namespace tessaline
