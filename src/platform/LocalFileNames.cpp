/*
 * Bridges file paths held as raw bytes and Qt's text paths. The test for everything is whether a
 * path survives decoding to text and encoding back; a path that does not is given a symlink with a
 * readable name, which openableFilePath makes or reuses. In the other direction, links are
 * followed by hand at byte level, so a target Qt cannot spell is still found.
 */
#include "platform/LocalFileNames.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <climits>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace tessaline {

bool isNameableByQt(const QByteArray &localPath)
{
    // Bytes that are not UTF-8 decode to U+FFFD, which encodes as three other bytes, so the round
    // trip no longer matches.
    return QFile::encodeName(QFile::decodeName(localPath)) == localPath;
}

QByteArray finalLinkTarget(const QByteArray &localPath)
{
    QByteArray path = localPath;
    std::vector<char> buffer(PATH_MAX + 1);
    // The bound ends a cycle of links; the path reached by then is returned.
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info = {};
        if (::lstat(path.constData(), &info) != 0 || !S_ISLNK(info.st_mode))
            return path;
        const ssize_t length = ::readlink(path.constData(), buffer.data(), buffer.size());
        // readlink cuts a long target without an error, so a full buffer counts as possibly cut
        // and the link itself is returned.
        if (length <= 0 || size_t(length) >= buffer.size())
            return path;
        QByteArray target(buffer.data(), qsizetype(length));
        // A relative target counts from the link's own folder: /a/b/link leading to ../c becomes
        // /a/b/../c, which is left unnormalized.
        if (!target.startsWith('/')) {
            const qsizetype slash = path.lastIndexOf('/');
            target = (slash >= 0 ? path.left(slash + 1) : QByteArray()) + target;
        }
        path = target;
    }
    return path;
}

QByteArray unnameableLinkTarget(const QString &path)
{
    if (path.isEmpty())
        return {};
    const QByteArray local = QFile::encodeName(path);
    const QByteArray target = finalLinkTarget(local);
    return target != local && !isNameableByQt(target) ? target : QByteArray();
}

QString openableFilePath(const QByteArray &localPath, const QString &linkFolder)
{
    if (isNameableByQt(localPath) || localPath.isEmpty() || linkFolder.isEmpty())
        return QFile::decodeName(localPath);
    QByteArray absolute = localPath;
    if (!absolute.startsWith('/')) {
        std::vector<char> cwd(PATH_MAX + 1);
        if (!::getcwd(cwd.data(), cwd.size()))
            return QFile::decodeName(localPath);
        // The path must be absolute, since a relative symlink target would be resolved from the
        // link's folder rather than the working directory. It is also what the folder key is
        // hashed from.
        absolute = QByteArray(cwd.data()) + '/' + localPath;
    }
    // One folder per file, so two files whose names read alike keep apart.
    const QString key =
        QString::fromLatin1(QCryptographicHash::hash(absolute, QCryptographicHash::Sha1).toHex().left(12));
    const QString folder = QDir(linkFolder).filePath(key);
    QString name = QString::fromUtf8(absolute.mid(absolute.lastIndexOf('/') + 1));
    // The name is empty when the path ends in a slash.
    if (name.isEmpty() || !QDir().mkpath(folder))
        return QFile::decodeName(localPath);
    const QString link = QDir(folder).filePath(name);
    const QByteArray linkBytes = QFile::encodeName(link);
    std::vector<char> buffer(PATH_MAX + 1);
    const ssize_t length = ::readlink(linkBytes.constData(), buffer.data(), buffer.size());
    // A link from an earlier call is reused only if it leads to the same bytes; otherwise it is
    // removed first, because symlink fails on an existing name.
    if (length > 0 && QByteArray(buffer.data(), qsizetype(length)) == absolute)
        return link;
    ::unlink(linkBytes.constData());
    if (::symlink(absolute.constData(), linkBytes.constData()) != 0)
        return QFile::decodeName(localPath);
    return link;
}

qsizetype longestLocalFileName(const QByteArray &localFolder)
{
    constexpr qsizetype kUsualNameMax = 255;
    const long limit = localFolder.isEmpty() ? -1 : ::pathconf(localFolder.constData(), _PC_NAME_MAX);
    // pathconf answers -1 both for an error and for no fixed limit.
    return limit > 0 ? qsizetype(limit) : kUsualNameMax;
}

} // namespace tessaline
