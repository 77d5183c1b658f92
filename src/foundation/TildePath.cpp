/*
 * Replaces a leading tilde with a home folder, the current user's from Qt or a named user's from
 * the system's user database.
 */
#include "foundation/TildePath.h"

#include <QDir>

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace tessaline {

namespace {

QString homeOfUser(const QString &name)
{
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf answers -1 when the system names no limit, and the buffer still needs a size.
    if (size <= 0)
        size = 16384;
    std::vector<char> buffer(static_cast<std::size_t>(size));
    passwd entry{};
    passwd *found = nullptr;
    const QByteArray user = name.toLocal8Bit();
    if (getpwnam_r(user.constData(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr
        || found->pw_dir == nullptr)
        return QString();
    return QString::fromLocal8Bit(found->pw_dir);
}

} // namespace

QString stringByExpandingTildeInPath(const QString &path)
{
    if (!path.startsWith(u'~'))
        return path;
    qsizetype slash = path.indexOf(u'/');
    if (slash < 0)
        slash = path.size();
    const QString user = path.mid(1, slash - 1);
    QString home = user.isEmpty() ? QDir::homePath() : homeOfUser(user);
    if (home.isEmpty())
        return path;
    // The rest of the path brings its own slash, so "/home/u/" and "/x" join as "/home/u/x".
    if (home.size() > 1 && home.endsWith(u'/'))
        home.chop(1);
    return home + path.mid(slash);
}

} // namespace tessaline
