#include "platform/CTFileLock.h"

#include "platform/LocalFileNames.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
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
    // Beside the file itself: a show reached through a link is the same show.
    QFileInfo info(file);
    if (const QString real = info.canonicalFilePath(); !real.isEmpty())
        info.setFile(real);
    const QString folder = info.absolutePath();
    const QString name = info.fileName();
    // Room for the name QLockFile gives its own lock while it takes over a
    // stale one (".rmlock" after the lock's name): without it a lock left by
    // a crash could never be taken over.
    const qsizetype room = longestLocalFileName(QFile::encodeName(folder)) - qsizetype(sizeof(".rmlock") - 1);
    const QString whole = QStringLiteral(".~lock.%1#").arg(name);
    if (QFile::encodeName(whole).size() <= room)
        return QDir(folder).filePath(whole);
    // A name as long as the disk allows: cut short, and told apart from
    // others cut alike by a hash of the whole name.
    const QString ending = QStringLiteral("~%1#").arg(QString::fromLatin1(
        QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha1).toHex().left(12)));
    QString stem = QStringLiteral(".~lock.") + name;
    const qsizetype stemRoom = room - QFile::encodeName(ending).size();
    while (!stem.isEmpty() && QFile::encodeName(stem).size() > stemRoom)
        stem.chop(stem.size() >= 2 && stem.back().isLowSurrogate() && stem.at(stem.size() - 2).isHighSurrogate() ? 2 : 1);
    return QDir(folder).filePath(stem + ending);
}

} // namespace tessaline
