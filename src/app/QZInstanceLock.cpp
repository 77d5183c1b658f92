/*
 * Tries once, without waiting, to take the lock file in the given folder, and notes the holder's
 * process id when another process has it.
 */
#include "app/QZInstanceLock.h"

#include <QLockFile>

namespace tessaline {

QZInstanceLock::QZInstanceLock(const QString &folder)
    : m_lock(std::make_unique<QLockFile>(folder + QStringLiteral("/tessaline.lock")))
{
    // Zero turns off expiry by age, so a show that runs for days keeps its lock.
    m_lock->setStaleLockTime(0);
    if (m_lock->tryLock(0))
        return;
    QString host, app;
    // Other errors, such as a folder that cannot be written, still count as first instance.
    m_first = m_lock->error() != QLockFile::LockFailedError;
    if (!m_first)
        m_lock->getLockInfo(&m_otherPid, &host, &app);
}

QZInstanceLock::~QZInstanceLock() = default;

} // namespace tessaline
