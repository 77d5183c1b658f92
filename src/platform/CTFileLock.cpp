#include "platform/CTFileLock.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>

namespace tessaline {

CTFileLock::CTFileLock(const QString &file)
    : m_file(file)
    , m_lock(std::make_unique<QLockFile>(lockPathForFile(file)))
{
    // Never stale by age: a show stays open for days.
    m_lock->setStaleLockTime(0);
    if (m_lock->tryLock(0) || m_lock->error() != QLockFile::LockFailedError)
        return;
    qint64 pid = 0;
    QString host, application;
    if (m_lock->getLockInfo(&pid, &host, &application))
        m_heldElsewhere = QStringLiteral("process %1 on %2").arg(pid).arg(host.isEmpty() ? QStringLiteral("this computer") : host);
    else
        m_heldElsewhere = QStringLiteral("another process (%1)").arg(lockPathForFile(file));
}

CTFileLock::~CTFileLock() = default;

bool CTFileLock::isTaken() const
{
    return m_lock->isLocked();
}

QString CTFileLock::lockPathForFile(const QString &file)
{
    const QFileInfo info(file);
    return QDir(info.absolutePath()).filePath(QStringLiteral(".~lock.%1#").arg(info.fileName()));
}

} // namespace tessaline
