#include "platform/CTSafeFile.h"

#include "platform/LocalFileNames.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace tessaline {

namespace {

// Writes every byte and, when asked, flushes it to the disk; 0, or the errno
// of the failure (a disk that fills on the flush, as network disks do, is a
// failure too).
int writeAll(int fd, const QByteArray &bytes, bool sync)
{
    if (fd < 0)
        return EBADF;
    const char *next = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, next, size_t(std::min<qint64>(left, qint64(1) << 30)));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (written == 0)
            return ENOSPC;
        next += written;
        left -= written;
    }
    if (!sync)
        return 0;
    return ::fsync(fd) == 0 ? 0 : errno;
}

// The folder part of a path's bytes ("." when it names none).
QByteArray folderOf(const QByteArray &localPath)
{
    const qsizetype slash = localPath.lastIndexOf('/');
    return slash > 0 ? localPath.left(slash) : QByteArray(slash == 0 ? "/" : ".");
}

// A name for the new file beside the one it replaces: the file's own name
// in it where that fits the folder's limit (so a stray one says whose it
// is), else a short one: a name as long as the disk allows has no room
// for more.
QByteArray temporaryNameBeside(const QByteArray &localPath)
{
    const QByteArray unique = '.' + QUuid::createUuid().toString(QUuid::Id128).toLatin1() + ".saving";
    const QByteArray named = '.' + localPath.mid(localPath.lastIndexOf('/') + 1) + unique;
    return named.size() <= longestLocalFileName(folderOf(localPath)) ? named : unique;
}

// Whether QSaveFile's own temporary name (the file's name and 7 more
// bytes, beside it) fits the folder.
bool saveFileNameFits(const QString &path)
{
    constexpr qsizetype kSaveFileSuffix = 7; // ".XXXXXX"
    const QByteArray local = QFile::encodeName(path);
    const qsizetype name = local.size() - local.lastIndexOf('/') - 1;
    return name + kSaveFileSuffix <= longestLocalFileName(folderOf(local));
}

QString systemReason(int failure)
{
    return QString::fromStdString(std::error_code(failure, std::generic_category()).message());
}

// Says why the file at the path was not saved; false.
bool failedToSave(CTError *error, const QString &path, const QString &reason)
{
    if (error) {
        error->domain = QString::fromLatin1(kCTDocumentErrorDomain);
        error->code = kCTDocumentErrorParam;
        error->localizedDescription =
            QStringLiteral("The file \u201c%1\u201d could not be saved.").arg(QDir::toNativeSeparators(path));
        error->localizedFailureReason = reason;
    }
    return false;
}

} // namespace

bool writeFileSafely(const QString &path, const QByteArray &bytes, CTError *error,
                     const std::function<void(QSaveFile &)> &beforeCommit)
{
    QSaveFile file(path);
    file.setDirectWriteFallback(false);
    auto fail = [&](const QString &reason) { return failedToSave(error, path, reason); };
    if (path.isEmpty())
        return fail(QStringLiteral("No file name was given."));
    // Qt follows a link by its text, which cannot name such a file.
    if (const QByteArray target = unnameableLinkTarget(path); !target.isEmpty())
        return writeLocalFileSafely(target, bytes, error, beforeCommit);
    // A name too long for QSaveFile's temporary one beside it: written
    // under a short name in the same folder, renamed over it just the same
    // (over the file a link leads to, as QSaveFile does, not the link).
    if (!saveFileNameFits(path))
        return writeLocalFileSafely(finalLinkTarget(QFile::encodeName(path)), bytes, error, beforeCommit);
    // The bytes go straight to the temporary file's descriptor, where the
    // system's reason ("No space left on device") is still known: Qt's own
    // write loses it when part of the data was written and says "Unknown error".
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fail(file.errorString());
    if (const int failure = writeAll(file.handle(), bytes, true)) {
        file.cancelWriting();
        return fail(systemReason(failure));
    }
    if (beforeCommit)
        beforeCommit(file);
    if (!file.commit())
        return fail(file.errorString().isEmpty() ? QStringLiteral("The write was cancelled.") : file.errorString());
    return true;
}

bool writeLocalFileSafely(const QByteArray &localPath, const QByteArray &bytes, CTError *error,
                          const std::function<void(QSaveFile &)> &beforeCommit)
{
    // The file as a person knows it: never the descriptor path written through.
    const QString shown = QFile::decodeName(localPath);
    const QByteArray name = localPath.mid(localPath.lastIndexOf('/') + 1);
    const int directory = ::open(folderOf(localPath).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (directory < 0)
        return failedToSave(error, shown, systemReason(errno));
    // Plain, short and new: QSaveFile needs room beside it for its own.
    const QString temporary = QStringLiteral(".%1.saving").arg(QUuid::createUuid().toString(QUuid::Id128));
    const QString through = QStringLiteral("/proc/self/fd/%1/%2").arg(directory).arg(temporary);
    CTError failure;
    bool written = writeFileSafely(through, bytes, &failure, beforeCommit);
    if (!written)
        failedToSave(error, shown, failure.localizedFailureReason.replace(through, shown));
    else if (::renameat(directory, QFile::encodeName(temporary).constData(), directory, name.constData()) != 0) {
        const int reason = errno;
        ::unlinkat(directory, QFile::encodeName(temporary).constData(), 0);
        written = failedToSave(error, shown, systemReason(reason));
    }
    ::close(directory);
    return written;
}

bool writeFileShownFirst(const QString &path, const QByteArray &bytes, CTError *error)
{
    // Not through QSaveFile: its commit flushes the bytes before the rename.
    const QByteArray local = QFile::encodeName(path);
    const QByteArray temporary = local.left(local.lastIndexOf('/') + 1) + temporaryNameBeside(local);
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return failedToSave(error, path, systemReason(errno));
    int failure = writeAll(fd, bytes, false);
    if (::close(fd) != 0 && failure == 0)
        failure = errno;
    if (failure == 0 && ::rename(temporary.constData(), local.constData()) != 0)
        failure = errno;
    if (failure != 0) {
        ::unlink(temporary.constData());
        return failedToSave(error, path, systemReason(failure));
    }
    return true;
}

QString syncFileToDisk(const QString &path)
{
    const QByteArray local = QFile::encodeName(path);
    const int fd = ::open(local.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? QString() : systemReason(errno); // gone: nothing left to flush
    int failure = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    // The rename is the folder's: flushed with it.
    if (const int directory = ::open(folderOf(local).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        directory >= 0) {
        if (::fsync(directory) != 0 && failure == 0)
            failure = errno;
        ::close(directory);
    }
    return failure == 0 ? QString() : systemReason(failure);
}

} // namespace tessaline
