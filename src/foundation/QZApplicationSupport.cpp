/*
 * Finds the shared and the user's support folders. The named getters pass a fixed key to
 * localizedPathString(), the one place that holds the paths. For the shared folder
 * appSupportPath() then looks at the disk to choose between the current and the old location,
 * while the user's folder is returned without such a check.
 */
#include "foundation/QZApplicationSupport.h"

#include "foundation/TildePath.h"
#include "platform/UserSupportFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace tessaline {

namespace {

bool somethingExistsAt(const QString &path)
{
    // exists() follows links and is false for a link whose target is gone; the second test makes
    // such a link count as present.
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

} // namespace

QString QZApplicationSupport::localizedPathString(const QString &key)
{
    // A program in "/opt/t/bin" gets "/opt/t/share/tessaline", the ".." being folded away by
    // cleanPath().
    if (key == QLatin1String(kAppSupportPathKey))
        return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/tessaline"));
    if (key == QLatin1String(kOldAppSupportPathKey))
        return QStringLiteral("/usr/share/tessaline");
    if (key == QLatin1String(kUserAppSupportPathKey))
        return userSupportFolderPath();
    if (key == QLatin1String(kOldUserAppSupportPathKey))
        return QStringLiteral("~/.tessaline");
    return key;
}

QString QZApplicationSupport::updatedAppSupportPath()
{
    return localizedPathString(QLatin1String(kAppSupportPathKey));
}

QString QZApplicationSupport::oldAppSupportPath()
{
    return localizedPathString(QLatin1String(kOldAppSupportPathKey));
}

QString QZApplicationSupport::appSupportPath()
{
    return chooseSupportPath(updatedAppSupportPath(), oldAppSupportPath());
}

QString QZApplicationSupport::chooseSupportPath(const QString &updatedPath, const QString &oldPath)
{
    if (somethingExistsAt(updatedPath))
        return updatedPath;
    if (somethingExistsAt(oldPath))
        return oldPath;
    // With neither present the result is a path where nothing exists yet, so callers must not take
    // it as proof of a folder.
    return updatedPath;
}

QString QZApplicationSupport::_userAppSupportPath()
{
    return localizedPathString(QLatin1String(kUserAppSupportPathKey));
}

QString QZApplicationSupport::_oldUserAppSupportPath()
{
    return localizedPathString(QLatin1String(kOldUserAppSupportPathKey));
}

QString QZApplicationSupport::userSupportPath()
{
    return stringByExpandingTildeInPath(_userAppSupportPath());
}

} // namespace tessaline
