#include "playback/QZLiveRecordQuickCopy.h"

#include "foundation/CTLog.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPair>
#include <QSet>

namespace tessaline {

namespace {

// Whole through a renamed temporary file: a crash leaves the old copy or the new.
bool writeWhole(const QString &path, const QByteArray &bytes)
{
    const QString temporary = path + QStringLiteral(".new");
    QFile file(temporary);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        file.remove();
        return false;
    }
    file.close();
    QFile::remove(path);
    return QFile::rename(temporary, path);
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

QString QZLiveRecordQuickCopy::folderFor(const QString &recordFolder)
{
    QString base = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // Each record written asks for its folder: worked out once per record
    // folder and runtime folder, not with a hash and file checks each time.
    static QHash<QPair<QString, QString>, QString> known;
    const QPair<QString, QString> key(base, recordFolder);
    if (const auto found = known.constFind(key); found != known.cend())
        return *found;
    if (base.isEmpty() || !QFileInfo(base).isDir())
        base = QStringLiteral("/dev/shm");
    QString folder;
    if (QFileInfo(base).isDir() && QFileInfo(base).isWritable()) {
        // One folder per record folder (each data folder its own), private to the user.
        const QByteArray absolute = QFileInfo(recordFolder).absoluteFilePath().toUtf8();
        const QString id =
            QString::fromLatin1(QCryptographicHash::hash(absolute, QCryptographicHash::Sha1).toHex().left(12));
        folder = QDir(base).filePath(QStringLiteral("tessaline-live-") + id);
    }
    known.insert(key, folder);
    return folder;
}

QString QZLiveRecordQuickCopy::copyPath(const QString &recordPath)
{
    const QFileInfo record(recordPath);
    const QString folder = folderFor(record.absolutePath());
    return folder.isEmpty() ? QString() : QDir(folder).filePath(record.fileName());
}

bool QZLiveRecordQuickCopy::write(const QString &recordPath, const QByteArray &bytes)
{
    const QString path = copyPath(recordPath);
    if (path.isEmpty())
        return false;
    const QString folder = QFileInfo(path).absolutePath();
    if (!QFileInfo(folder).isDir()) {
        if (!QDir().mkpath(folder))
            return false;
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    return writeWhole(path, bytes);
}

void QZLiveRecordQuickCopy::remove(const QString &recordPath)
{
    const QString path = copyPath(recordPath);
    if (path.isEmpty() || !QFile::remove(path))
        return;
    // The folder goes with its last copy (every data folder has one of its own).
    QDir().rmdir(QFileInfo(path).absolutePath());
}

void QZLiveRecordQuickCopy::takeBack(const QString &recordFolder)
{
    // Asked at each record written: the folder's copies are put back once.
    static QSet<QString> taken;
    if (taken.contains(recordFolder))
        return;
    taken.insert(recordFolder);
    const QString folder = folderFor(recordFolder);
    if (folder.isEmpty())
        return;
    const QFileInfoList copies = QDir(folder).entryInfoList({QStringLiteral("*.xml")}, QDir::Files);
    for (const QFileInfo &copy : copies) {
        const QFileInfo record(QDir(recordFolder).filePath(copy.fileName()));
        const QByteArray bytes = readAll(copy.absoluteFilePath());
        if (bytes.isEmpty() || (record.exists() && record.lastModified() > copy.lastModified()))
            continue;
        if (record.exists() && readAll(record.absoluteFilePath()) == bytes)
            continue;
        if (!QDir().mkpath(recordFolder) || !writeWhole(record.absoluteFilePath(), bytes))
            CTLog::log(QStringLiteral("Could not put the live-state record %1 back from its copy in %2")
                           .arg(record.absoluteFilePath(), folder));
    }
}

} // namespace tessaline
