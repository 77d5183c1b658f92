#pragma once

#include <QString>

#include <memory>

class QLockFile;

namespace tessaline {

// Tells whether another Tessaline of the same user already runs: both would
// want the same UDP ports (Art-Net, sACN, OSC), and the second one's services
// would then fail or fight for them. The lock is a file in the user's support
// folder, held while this object lives and freed by the system if the holder dies.
// Main thread.
class QZInstanceLock
{
public:
    explicit QZInstanceLock(const QString &folder);
    ~QZInstanceLock();
    QZInstanceLock(const QZInstanceLock &) = delete;
    QZInstanceLock &operator=(const QZInstanceLock &) = delete;

    // False when another running process holds the lock; its process id then.
    bool isFirstInstance() const { return m_first; }
    qint64 otherProcessId() const { return m_otherPid; }

private:
    std::unique_ptr<QLockFile> m_lock;
    bool m_first = true;
    qint64 m_otherPid = 0;
};

} // namespace tessaline
