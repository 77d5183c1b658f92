#pragma once

#include <QString>

#include <memory>

class QLockFile;

namespace tessaline {

// Who has a file open to write it, across processes: a lock file beside it
// (".~lock.<name>#", as office programs on Linux leave beside the files they
// have open), holding the holder's process id and host. A lock whose process
// is gone from this host (a crash, a power cut) is taken over; one of another
// host is believed. A folder where no lock can be written (read-only) holds
// no lock: nobody can save there either.
// Main thread.
class CTFileLock
{
public:
    // Tries to take the lock of the file; held by this object while it lives.
    explicit CTFileLock(const QString &file);
    ~CTFileLock();
    CTFileLock(const CTFileLock &) = delete;
    CTFileLock &operator=(const CTFileLock &) = delete;

    const QString &file() const { return m_file; }
    bool isTaken() const;
    // Where another process holds it ("process 1234 on stage-pc"); empty
    // when it is taken here or nobody holds it.
    const QString &heldElsewhere() const { return m_heldElsewhere; }

    static QString lockPathForFile(const QString &file);

private:
    QString m_file;
    std::unique_ptr<QLockFile> m_lock;
    QString m_heldElsewhere;
};

} // namespace tessaline
